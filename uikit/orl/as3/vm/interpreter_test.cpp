#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/script_test_support.h"
#include "uikit/orl/as3/vm/xml_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;

class InterpreterTest : public ScriptTest {
 protected:
  // The error id of an Error object value; -1 for anything else.
  static int32_t ErrorIdOf(const Value& v) {
    auto* error = v.IsObject() ? dynamic_cast<ErrorInstance*>(v.GetObject()) : nullptr;
    return error ? error->GetErrorID() : -1;
  }
};

TEST_F(InterpreterTest, LookupswitchTakesTheDefaultOutsideItsCases) {
  Function f;
  f.params = 1;
  // switch (a) { case 0: return 10; case 1: return 11; default: return 99 }; offsets from the
  // lookupswitch opcode at 1: default at 12, case 0 at 16, case 1 at 20.
  f.code = Bytes{0xD1, 0x1B} + S24(11) + Bytes{1} + S24(15) + S24(19) +  // 0..11
           Bytes{0x24, 99, 0x48, 0x02} +                                   // 12: default
           Bytes{0x24, 10, 0x48, 0x02} +                                   // 16: case 0
           Bytes{0x24, 11, 0x48};                                          // 20: case 1
  Add("sw", f);
  Load();
  const struct {
    Value arg;
    const char* result;
  } rows[] = {
      {Value(int32_t(0)), "int 10"},   {Value(int32_t(1)), "int 11"},     {Value(int32_t(-1)), "int 99"},
      {Value(int32_t(2)), "int 99"},   {Value(uint32_t(1)), "int 11"},    {Value(1.0), "int 11"},
      {Value(std::nan("")), "int 10"}, {Value::GetUndefined(), "int 99"},
  };
  for (const auto& row : rows) EXPECT_EQ(Run("sw", {row.arg}), row.result) << Describe(row.arg);
}

TEST_F(InterpreterTest, OperatorsOnUntypedValuesFollowTheLanguage) {
  struct Row {
    const char* name;
    uint8_t op;
    Value a;
    Value b;
    const char* result;
  };
  const double nan = std::nan("");
  const std::vector<Row> rows = {
      {"addStrings", 0xA0, StrValue("a"), Value(int32_t(1)), "String a1"},
      {"addBoolean", 0xA0, Value(int32_t(1)), Value(true), "Number 2"},
      {"addNull", 0xA0, Value::GetNull(), Value(int32_t(1)), "Number 1"},
      {"addNullString", 0xA0, Value::GetNull(), StrValue("a"), "String nulla"},
      {"addInts", 0xA0, Value(int32_t(2)), Value(int32_t(3)), "Number 5"},
      {"addUndefined", 0xA0, Value::GetUndefined(), Value(int32_t(3)), "Number NaN"},
      {"subtract", 0xA1, StrValue("7"), Value(int32_t(2)), "Number 5"},
      {"modulo", 0xA4, Value(-7.5), Value(int32_t(2)), "Number -1.5"},
      {"urshift", 0xA7, Value(int32_t(-1)), Value(int32_t(28)), "uint 15"},
      {"rshift", 0xA6, Value(int32_t(-16)), Value(int32_t(2)), "int -4"},
      {"lshift", 0xA5, Value(int32_t(1)), Value(int32_t(31)), "int -2147483648"},
      {"addI", 0xC5, Value(int32_t(0x7FFFFFFF)), Value(int32_t(1)), "int -2147483648"},
      {"multiplyI", 0xC7, Value(int32_t(0x10000)), Value(int32_t(0x10000)), "int 0"},
      {"bitxor", 0xAA, Value(4.9), Value(int32_t(1)), "int 5"},
      {"equalsNumbers", 0xAB, Value(int32_t(1)), Value(1.0), "Boolean true"},
      {"equalsStringNumber", 0xAB, StrValue("1"), Value(int32_t(1)), "Boolean true"},
      {"equalsNullUndefined", 0xAB, Value::GetNull(), Value::GetUndefined(), "Boolean true"},
      {"strictNullUndefined", 0xAC, Value::GetNull(), Value::GetUndefined(), "Boolean false"},
      {"strictIntNumber", 0xAC, Value(int32_t(1)), Value(1.0), "Boolean true"},
      {"lessNaN", 0xAD, Value(1.0), Value(nan), "Boolean false"},
      {"greaterEqualsNaN", 0xB0, Value(nan), Value(1.0), "Boolean false"},
      {"lessStrings", 0xAD, StrValue("a"), StrValue("b"), "Boolean true"},
      {"lessEqualsMixed", 0xAE, StrValue("10"), Value(int32_t(9)), "Boolean false"},
  };
  for (const Row& row : rows) {
    Function f;
    f.params = 2;
    f.code = {0xD1, 0xD2, row.op, 0x48};
    Add(row.name, f);
  }
  Function f;
  f.params = 1;
  f.code = {0xD1, 0x95, 0x48};
  Add("typeOf", f);
  // NaN: ifnlt branches, iflt falls through.
  f.params = 2;
  f.code = Bytes{0xD1, 0xD2, 0x0C} + S24(3) + Bytes{0x24, 0, 0x48, 0x24, 1, 0x48};
  Add("ifnlt", f);
  f.code = Bytes{0xD1, 0xD2, 0x15} + S24(3) + Bytes{0x24, 0, 0x48, 0x24, 1, 0x48};
  Add("iflt", f);
  Load();
  for (const Row& row : rows) EXPECT_EQ(Run(row.name, {row.a, row.b}), row.result) << row.name;
  const struct {
    Value v;
    const char* type;
  } types[] = {{Value::GetUndefined(), "String undefined"}, {Value::GetNull(), "String object"},
               {Value(true), "String boolean"},             {Value(uint32_t(3)), "String number"},
               {StrValue("x"), "String string"},            {NewObject(), "String object"}};
  for (const auto& row : types) EXPECT_EQ(Run("typeOf", {row.v}), row.type) << Describe(row.v);
  EXPECT_EQ(Run("ifnlt", {Value(1.0), Value(nan)}), "int 1");
  EXPECT_EQ(Run("iflt", {Value(1.0), Value(nan)}), "int 0");
  EXPECT_EQ(Run("ifnlt", {Value(1.0), Value(2.0)}), "int 0");
  EXPECT_EQ(Run("iflt", {Value(1.0), Value(2.0)}), "int 1");
}

TEST_F(InterpreterTest, PushnamespacePushesTheFilesNamespace) {
  Function f;
  f.code = {0x31, uint8_t(pub), 0x48};
  Add("ns", f);
  f.code = {0x31, uint8_t(pub), 0x95, 0x48};
  Add("nsType", f);
  f.code = {0x31, 90, 0x48};
  Add("badIndex", f);
  Load();
  Value result;
  ASSERT_TRUE(Call("ns", {}, result));
  EXPECT_EQ(result.GetKind(), Value::Kind_Namespace);
  EXPECT_EQ(Run("nsType"), "String object");
  EXPECT_EQ(Run("badIndex"), "error 1032");
}

// Two Strings compare by node under the String tag: texts made at run time are the same node as
// the constant of the same text.
TEST_F(InterpreterTest, StringTaggedComparisonsSeeEqualTexts) {
  const uint8_t a = uint8_t(w.String("a")), ab = uint8_t(w.String("ab"));
  Function f;
  f.params = 1;
  // if ("a" + String(x) == "ab") return 1; return 2
  f.code = Bytes{0x2C, a, 0xD1, 0x70, 0xA0, 0x2C, ab, 0x13} + S24(3) + Bytes{0x24, 2, 0x48, 0x24, 1, 0x48};
  const uint32_t eq = Add("eq", f);
  // ("a" + String(x)) === "ab"
  f.code = {0x2C, a, 0xD1, 0x70, 0xA0, 0x2C, ab, 0xAC, 0x48};
  Add("strict", f);
  Load();
  const std::vector<uint64_t> words = WordsOf(eq);
  EXPECT_NE(std::find(words.begin(), words.end(), uint64_t(0x13 | (WordOp::TagString << 8))), words.end());
  EXPECT_EQ(Run("eq", {StrValue("b")}), "int 1");
  EXPECT_EQ(Run("eq", {StrValue("c")}), "int 2");
  EXPECT_EQ(Run("strict", {StrValue("b")}), "Boolean true");
  EXPECT_EQ(Run("strict", {Value(int32_t(1))}), "Boolean false");
}

// The VM's XML hooks as the XML classes install them (the comparisons stay unhandled).
class EnabledXMLSupport : public XMLSupport {
 public:
  using XMLSupport::XMLSupport;
  bool IsEnabled() const override { return true; }
};

// dxns and dxnslate set the default XML namespace of the running frame only; they are translated
// only with the XML classes behind the VM, in a method that declares it sets the namespace.
TEST_F(InterpreterTest, DefaultXmlNamespaceLastsForTheFrame) {
  const uint8_t uri = uint8_t(w.String("http://example.org/ns"));
  Function f;
  f.params = 1;
  f.flags = 0x40;
  f.code = {0x06, uri, 0x24, 1, 0x48};
  Add("dxns", f);
  f.code = {0xD1, 0x07, 0x24, 2, 0x48};
  Add("dxnslate", f);
  f.code = {0x06, 120, 0x47};
  Add("dxnsStringIndex", f);
  f.flags = 0;
  f.code = {0x06, uri, 0x24, 1, 0x48};
  Add("undeclared", f);
  Load();
  vm->AdoptXMLSupport(NewOnVMHeap<EnabledXMLSupport>(*vm, StatMV_VM_AS3VM_Mem, *vm));
  EXPECT_EQ(Run("dxns", {Value::GetUndefined()}), "int 1");
  EXPECT_EQ(vm->GetDefaultNamespace(), nullptr);
  EXPECT_EQ(Run("dxnslate", {StrValue("urn:x")}), "int 2");
  EXPECT_EQ(vm->GetDefaultNamespace(), nullptr);
  EXPECT_EQ(Run("dxnsStringIndex", {Value::GetUndefined()}), "error 1032");
  EXPECT_EQ(Run("undeclared", {Value::GetUndefined()}), "error 1001");
}

// The XML escapes with the XML classes behind the VM (the machine installs them): element
// content keeps XML values' own text and leaves numbers alone; attribute values escape the same
// five characters. checkfilter takes XML values only; coerce_s makes undefined null.
TEST_F(InterpreterTest, XmlEscapesFilterAndStringCoercion) {
  Function f;
  f.params = 1;
  f.code = {0xD1, 0x71, 0x48};
  Add("element", f);
  f.code = {0xD1, 0x72, 0x48};
  Add("attribute", f);
  f.code = {0xD1, 0x78, 0x48};
  Add("filter", f);
  f.code = {0xD1, 0x85, 0x48};
  Add("coerceString", f);
  Load();
  ASSERT_TRUE(vm->GetXMLSupport()->IsEnabled());
  EXPECT_EQ(Run("element", {StrValue("a<b&'\"c\">")}), "String a&lt;b&amp;&apos;&quot;c&quot;&gt;");
  EXPECT_EQ(Run("element", {Value(int32_t(3))}), "String 3");
  EXPECT_EQ(Run("element", {Value::GetUndefined()}), "error 1010");
  EXPECT_EQ(Run("element", {Value::GetNull()}), "error 1009");
  EXPECT_EQ(Run("attribute", {StrValue("say \"hi\"\t>")}), "String say &quot;hi&quot;\t&gt;");
  EXPECT_EQ(Run("attribute", {Value(true)}), "String true");
  Value node;
  node.AdoptObject(ConvertToXML(*vm, StrValue("<a x=\"1\">t&amp;</a>")));
  ASSERT_FALSE(vm->IsExceptionPending());
  EXPECT_EQ(Run("element", {node}), "String <a x=\"1\">t&amp;</a>");
  EXPECT_EQ(Run("filter", {node}), "Object");
  EXPECT_EQ(Run("filter", {Value(int32_t(1))}), "error 1123");
  EXPECT_EQ(Run("filter", {NewObject()}), "error 1123");
  EXPECT_EQ(Run("coerceString", {Value::GetUndefined()}), "null");
  EXPECT_EQ(Run("coerceString", {Value::GetNull()}), "null");
  EXPECT_EQ(Run("coerceString", {Value(int32_t(5))}), "String 5");
}

// with (x) { ... }: a child or attribute of the XML on the with-scope is found there, and read as
// the list for the name (findpropstrict + getproperty, and getlex); a name the XML does not hold
// falls through to the global scope, and a child of a global's name shadows it.
TEST_F(InterpreterTest, WithScopeOfAnXmlValueFindsItsChildrenAndAttributes) {
  const uint8_t b = uint8_t(Name("b")), parseIntName = uint8_t(Name("parseInt"));
  const uint8_t attr = uint8_t(w.Multiname(0x0D, {pub, w.String("x")}));
  Function f;
  f.params = 1;
  f.code = {0xD1, 0x1C, 0x5D, b, 0x66, b, 0x85, 0x48};
  Add("findChild", f);
  f.code = {0xD1, 0x1C, 0x60, b, 0x85, 0x48};
  Add("lexChild", f);
  f.code = {0xD1, 0x1C, 0x5D, attr, 0x66, attr, 0x85, 0x48};
  Add("findAttribute", f);
  f.code = {0xD1, 0x1C, 0x60, attr, 0x85, 0x48};
  Add("lexAttribute", f);
  f.code = {0xD1, 0x1C, 0x60, b, 0x95, 0x48};
  Add("typeOfChild", f);
  f.code = {0xD1, 0x1C, 0x60, parseIntName, 0x95, 0x48};
  Add("typeOfGlobal", f);
  f.code = {0xD1, 0x1C, 0x5D, parseIntName, 0xD1, 0xAC, 0x48};
  Add("xmlHolds", f);
  Load();
  auto xml = [&](const char* text) {
    Value node;
    node.AdoptObject(ConvertToXML(*vm, StrValue(text)));
    EXPECT_FALSE(vm->IsExceptionPending());
    return node;
  };
  const Value plain = xml("<r x=\"7\"><b>t</b><c>u</c><b>v</b></r>");
  EXPECT_EQ(Run("findChild", {plain}), "String <b>t</b>\n<b>v</b>");
  EXPECT_EQ(Run("lexChild", {plain}), "String <b>t</b>\n<b>v</b>");
  EXPECT_EQ(Run("typeOfChild", {plain}), "String xml");
  EXPECT_EQ(Run("findAttribute", {plain}), "String 7");
  EXPECT_EQ(Run("lexAttribute", {plain}), "String 7");
  EXPECT_EQ(Run("typeOfGlobal", {plain}), "String function");
  EXPECT_EQ(Run("xmlHolds", {plain}), "Boolean false");
  // Nothing matches: no child b, and no attribute x (a child named x is not an attribute).
  const Value other = xml("<r><x>1</x></r>");
  EXPECT_EQ(Run("findChild", {other}), "error 1065");
  EXPECT_EQ(Run("lexChild", {other}), "error 1065");
  EXPECT_EQ(Run("lexAttribute", {other}), "error 1065");
  // The same code, now with an XML that holds the global's name: the child wins.
  const Value shadowing = xml("<r><parseInt>9</parseInt></r>");
  EXPECT_EQ(Run("typeOfGlobal", {shadowing}), "String xml");
  EXPECT_EQ(Run("xmlHolds", {shadowing}), "Boolean true");
  EXPECT_EQ(Run("typeOfGlobal", {plain}), "String function");
}

// The type tests on classes the global scope names: astypelate and astype keep a subclass
// instance (compiled casts to a base class rely on it), instanceof walks the class chain and
// refuses types that are neither classes nor functions, and null is an instance of nothing.
TEST_F(InterpreterTest, TypeTestsOnClassesFromTheGlobalScope) {
  const uint8_t error = uint8_t(Name("Error"));
  const uint8_t typeError = uint8_t(Name("TypeError"));
  const uint8_t parseIntName = uint8_t(Name("parseInt"));
  const uint8_t functionName = uint8_t(Name("Function"));
  Function f;
  f.params = 1;
  f.code = {0x60, typeError, 0x42, 0, 0x60, error, 0x87, 0x48};
  Add("subclassAsBaseLate", f);
  f.code = {0x60, error, 0x42, 0, 0x60, typeError, 0x87, 0x48};
  Add("baseAsSubclassLate", f);
  f.code = {0x60, error, 0x42, 0, 0xD1, 0x87, 0x48};
  Add("asTypeLate", f);
  f.code = {0x60, error, 0x42, 0, 0x60, parseIntName, 0x87, 0x48};
  Add("asFunctionLate", f);
  f.code = {0x60, typeError, 0x42, 0, 0x86, error, 0x48};
  Add("subclassAsBase", f);
  f.code = {0x60, error, 0x42, 0, 0x86, typeError, 0x48};
  Add("baseAsSubclass", f);
  f.code = {0x60, typeError, 0x42, 0, 0xD1, 0xB1, 0x48};
  Add("typeErrorInstanceOf", f);
  f.code = {0xD1, 0x60, error, 0xB1, 0x48};
  Add("instanceOfError", f);
  f.code = {0x60, typeError, 0x42, 0, 0x60, error, 0xB1, 0x48};
  Add("typeErrorIsError", f);
  f.code = {0x60, error, 0x42, 0, 0x60, typeError, 0xB1, 0x48};
  Add("errorIsTypeError", f);
  f.code = {0xD1, 0x60, parseIntName, 0xB1, 0x48};
  Add("instanceOfParseInt", f);
  f.code = {0x60, parseIntName, 0x60, parseIntName, 0xB1, 0x48};
  Add("parseIntInstanceOfItself", f);
  f.code = {0xD1, 0x60, functionName, 0x42, 0, 0xB1, 0x48};
  Add("instanceOfNewFunction", f);
  Load();
  EXPECT_EQ(Run("subclassAsBaseLate", {Value::GetUndefined()}), "Object");
  EXPECT_EQ(Run("baseAsSubclassLate", {Value::GetUndefined()}), "null");
  EXPECT_EQ(Run("asTypeLate", {Value::GetUndefined()}), "error 1010");
  EXPECT_EQ(Run("asTypeLate", {Value::GetNull()}), "error 1009");
  EXPECT_EQ(Run("asTypeLate", {NewObject()}), "error 1041");
  EXPECT_EQ(Run("asFunctionLate", {Value::GetUndefined()}), "error 1041");
  EXPECT_EQ(Run("subclassAsBase", {Value::GetUndefined()}), "Object");
  EXPECT_EQ(Run("baseAsSubclass", {Value::GetUndefined()}), "null");

  EXPECT_EQ(Run("typeErrorIsError", {Value::GetUndefined()}), "Boolean true");
  EXPECT_EQ(Run("errorIsTypeError", {Value::GetUndefined()}), "Boolean false");
  EXPECT_EQ(Run("instanceOfError", {Value::GetNull()}), "Boolean false");
  EXPECT_EQ(Run("instanceOfError", {Value::GetUndefined()}), "Boolean false");
  EXPECT_EQ(Run("instanceOfError", {NewObject()}), "Boolean false");
  EXPECT_EQ(Run("typeErrorInstanceOf", {Value(int32_t(5))}), "error 1040");
  EXPECT_EQ(Run("typeErrorInstanceOf", {NewObject()}), "error 1040");
  // A function type is no error; it holds only a value one of whose classes has for prototype the
  // class object of the function's traits, which no object, function or class here has.
  EXPECT_EQ(Run("instanceOfParseInt", {NewObject()}), "Boolean false");
  EXPECT_EQ(Run("instanceOfParseInt", {Value(int32_t(5))}), "Boolean false");
  EXPECT_EQ(Run("instanceOfParseInt", {Value::GetNull()}), "Boolean false");
  EXPECT_EQ(Run("parseIntInstanceOfItself", {Value::GetUndefined()}), "Boolean false");
  EXPECT_EQ(Run("instanceOfNewFunction", {NewObject()}), "Boolean false");
  EXPECT_EQ(Run("instanceOfNewFunction", {Value::GetNull()}), "Boolean false");
}

// for (k in new Namespace("p", "urn:a")) s += k + "=" + ns[k] + ";" — a Namespace value
// enumerates its uri and prefix, as a QName does its uri and localName.
TEST_F(InterpreterTest, ANamespaceValueEnumeratesItsUriAndPrefix) {
  const uint8_t ns = uint8_t(Name("Namespace"));
  const uint8_t empty = uint8_t(w.String("")), eq = uint8_t(w.String("=")), semi = uint8_t(w.String(";"));
  const uint8_t p = uint8_t(w.String("p")), uri = uint8_t(w.String("urn:a"));
  Function f;
  f.code = Bytes{0x60, ns, 0x2C, p, 0x2C, uri, 0x42, 2, 0xD5} +  // 0: r1 = new Namespace(p, uri)
           Bytes{0x2C, empty, 0xD7, 0x24, 0, 0xD6} +              // 9: r3 = "", r2 = 0
           Bytes{0x32, 1, 2, 0x12} + S24(20) +                    // 15: while (hasnext2 r1, r2)
           Bytes{0xD3, 0xD1, 0xD2, 0x1E, 0xA0, 0x2C, eq, 0xA0} +  // 22: r3 + name + "="
           Bytes{0xD1, 0xD2, 0x23, 0xA0, 0x2C, semi, 0xA0, 0xD7} + //    + value + ";"
           Bytes{0x10} + S24(-27) +                               // 38: loop
           Bytes{0xD3, 0x48};
  Add("enumerate", f);
  Load();
  EXPECT_EQ(Run("enumerate"), "String uri=urn:a;prefix=p;");
}

TEST_F(InterpreterTest, RegistersWrapAsTheirFormsSay) {
  Function f;
  f.params = 1;
  // a = int(a); a++ (inclocal_i); return a
  f.code = {0xD1, 0x73, 0xD5, 0xC2, 1, 0xD1, 0x48};
  Add("incI", f);
  // a = Number(a); a-- (declocal); return a
  f.code = {0xD1, 0x75, 0xD5, 0x94, 1, 0xD1, 0x48};
  Add("decNumber", f);
  // inclocal on a String register gives a Number; kill makes it undefined.
  f.code = {0x92, 1, 0xD1, 0x08, 1, 0x48};
  Add("incKill", f);
  Load();
  EXPECT_EQ(Run("incI", {Value(int32_t(0x7FFFFFFF))}), "int -2147483648");
  EXPECT_EQ(Run("incI", {Value(uint32_t(0xFFFFFFFF))}), "int 0");
  EXPECT_EQ(Run("decNumber", {Value(0.5)}), "Number -0.5");
  EXPECT_EQ(Run("incKill", {StrValue("41")}), "Number 42");
}

TEST_F(InterpreterTest, ExceptionsFindTheirHandlers) {
  const uint32_t error = Type("Error");
  const uint32_t thrower = Name("thrower");
  Function f;
  f.params = 1;
  f.code = {0xD1, 0x03};
  Add("thrower", f);
  // try { thrower(a) } catch (e:Error) { return 1 } catch (e) { return 2 }; the typed handler
  // is first in the table.
  // 0: findpropstrict thrower  2: getlocal1  3: callproperty thrower 1  6: returnvalue
  // 7: pop, pushbyte 1, returnvalue  11: pop, pushbyte 2, returnvalue
  f.code = {0x5D, uint8_t(thrower), 0xD1, 0x46, uint8_t(thrower), 1, 0x48, 0x29, 0x24, 1, 0x48, 0x29, 0x24, 2, 0x48};
  f.exceptions = {{0, 7, 7, error, 0}, {0, 7, 11, 0, 0}};
  Add("caller", f);
  // Only a typed handler: undefined passes it by.
  f.exceptions = {{0, 7, 7, error, 0}};
  Add("typedOnly", f);
  Load();
  Value made;
  vm->ThrowError(VM::Error(*vm, 1234));
  made = vm->GetException();
  vm->ClearException();
  EXPECT_EQ(Run("caller", {made}), "int 1");
  EXPECT_EQ(Run("caller", {Value(int32_t(5))}), "int 2");
  EXPECT_EQ(Run("caller", {Value::GetUndefined()}), "int 2");
  Value result;
  EXPECT_FALSE(Call("typedOnly", {Value::GetUndefined()}, result));
  ASSERT_TRUE(vm->IsExceptionPending());
  EXPECT_TRUE(vm->GetException().IsUndefined());
  vm->ClearException();
  EXPECT_EQ(vm->GetCallDepth(), 0u);
}

// setglobalslot on a full stack holds the global object in the frame's one spare slot.
TEST_F(InterpreterTest, GlobalSlotsOnAFullStack) {
  Function f;
  f.params = 1;
  f.maxStack = 1;
  f.code = {0xD1, 0x6F, 1, 0x6E, 1, 0x48};
  Add("global", f);
  traits.push_back(SlotTrait(Name("g"), 1));
  Load();
  EXPECT_EQ(Run("global", {StrValue("kept")}), "String kept");
}

// The handler of a compiled catch block keeps the exception in a catch scope's slot.
TEST_F(InterpreterTest, ACatchScopeHoldsTheException) {
  Function f;
  f.params = 1;
  // try { throw a } catch (e) { return e }: newcatch, dup, pushscope, swap, setslot 1,
  // getscopeobject 0, getslot 1, returnvalue.
  f.code = {0xD1, 0x03, 0x5A, 0, 0x2A, 0x30, 0x2B, 0x6D, 1, 0x65, 0, 0x6C, 1, 0x48};
  f.exceptions = {{0, 2, 2, 0, Name("e")}};
  Add("caught", f);
  Load();
  EXPECT_EQ(Run("caught", {Value(int32_t(42))}), "int 42");
  EXPECT_EQ(Run("caught", {StrValue("boom")}), "String boom");
}

TEST_F(InterpreterTest, DeepRecursionEndsInError1023ForTheOuterHandler) {
  const uint32_t deep = Name("deep");
  Function f;
  f.code = {0x5D, uint8_t(deep), 0x4F, uint8_t(deep), 0, 0x47};
  Add("deep", f);
  // try { deep() } catch (e) { return e }
  f.code = {0x5D, uint8_t(deep), 0x4F, uint8_t(deep), 0, 0x20, 0x48, 0x48};
  f.exceptions = {{0, 5, 7, 0, 0}};
  Add("outer", f);
  Load();
  Value result;
  ASSERT_TRUE(Call("outer", {}, result));
  EXPECT_EQ(ErrorIdOf(result), 1023);
  EXPECT_EQ(vm->GetCallDepth(), 0u);
}

TEST_F(InterpreterTest, ALoopRunsUnderItsBudgetAndAnEndlessOneIsStopped) {
  Function f;
  f.params = 1;
  // var s = 0, i = 0; while (i < a) { s = s + i; i++ } return s  (int locals, add_i)
  f.code = Bytes{0x24, 0, 0xD6, 0x24, 0, 0xD7, 0x10} + S24(6) +  // 0..9
           Bytes{0xD2, 0xD3, 0xC5, 0xD6, 0xC2, 3} +             // 10: s += i; i++
           Bytes{0xD3, 0xD1, 0x73, 0x15} + S24(-13) +             // 16: if (i < int(a)) loop
           Bytes{0xD2, 0x48};
  Add("sum", f);
  f.code = Bytes{0x10} + S24(-4);
  Add("endless", f);
  Load();
  EXPECT_EQ(Run("sum", {Value(int32_t(1000))}), "int 499500");
  Interpreter::SetInstructionBudget(100000);
  EXPECT_EQ(Run("endless"), "error 1502");
  EXPECT_EQ(Run("sum", {Value(int32_t(10))}), "int 45");
}

// The host's time limit ends a run that never returns, however its code loops, and no handler of
// the run catches the error (a try around the loop is passed over); the next run has its own time.
TEST_F(InterpreterTest, AnEndlessRunEndsAtTheHostsTimeLimit) {
  const uint32_t endless = Name("endless");
  Function f;
  f.code = Bytes{0x10} + S24(-4);
  Add("endless", f);
  // try { endless() } catch (e) { return e }
  f.code = {0x5D, uint8_t(endless), 0x4F, uint8_t(endless), 0, 0x20, 0x48, 0x48};
  f.exceptions = {{0, 5, 7, 0, 0}};
  Add("guarded", f);
  f = Function();
  f.code = {0x24, 7, 0x48};
  Add("seven", f);
  Load();
  EXPECT_EQ(vm->GetScriptTimeLimit(), std::chrono::seconds(15));
  vm->SetScriptTimeLimit(std::chrono::milliseconds(50));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run("endless"), "error 1502");
  EXPECT_EQ(Run("guarded"), "error 1502");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << "each run had its 50 ms";
  EXPECT_EQ(Run("seven"), "int 7");
  EXPECT_EQ(vm->GetCallDepth(), 0u);
}

// A script's global variables without an initialiser start at their declared type's default:
// int and uint 0, Number NaN, Boolean false, a class (String, Array, a class not defined) null,
// and an untyped one undefined.
TEST_F(InterpreterTest, ScriptVariablesStartAtTheirTypesDefault) {
  struct Row {
    const char* name;
    const char* type;  // null: untyped
    const char* reads;
  };
  const Row rows[] = {{"i", "int", "int 0"},         {"u", "uint", "uint 0"},     {"n", "Number", "Number NaN"},
                      {"b", "Boolean", "Boolean false"}, {"a", "Array", "null"}, {"o", "Object", "null"},
                      {"g", "Gadget", "null"},       {"x", nullptr, "undefined"}};
  uint32_t id = 1;
  for (const Row& row : rows) {
    AbcWriter::Trait slot = SlotTrait(Name(row.name), id++);
    slot.index = row.type ? Type(row.type) : 0;
    traits.push_back(slot);
    Function read;
    read.code = {0x60, uint8_t(Name(row.name)), 0x48};
    Add((std::string("read_") + row.name).c_str(), read);
  }
  Load();
  for (const Row& row : rows) EXPECT_EQ(Run((std::string("read_") + row.name).c_str()), row.reads) << row.name;
}

// Word code the translator never writes: an opcode without an entry is stepped over as one word.
TEST_F(InterpreterTest, OpcodesWithoutAnEntryAreSteppedOver) {
  Function f;
  f.code = {0x47};
  const uint32_t body = Add("skips", f);
  Load();
  MethodBodyCode* code = file->GetMethodBodyCode(body);
  ASSERT_NE(code, nullptr);
  code->wordCode->words = {0xD4, 0xF2, 0x00, 0x2D, 5, 0x48};
  code->code = code->wordCode->words.data();
  EXPECT_EQ(Run("skips"), "int 5");
}

// A type probe counts the traits its register holds; the second value of the same traits asks
// for another translation, once; six records at most.
TEST_F(InterpreterTest, TypeProbesAskForARetranslationOnce) {
  Function f;
  f.params = 1;
  f.code = {0x47};
  const uint32_t body = Add("probed", f);
  Load();
  MethodBodyCode* code = file->GetMethodBodyCode(body);
  ASSERT_NE(code, nullptr);
  TypeProbeRecord first;
  code->wordCode->words = {WordOp::RecordType, reinterpret_cast<uintptr_t>(&first), 1, 0x47};
  code->code = code->wordCode->words.data();
  EXPECT_EQ(Run("probed", {Value(int32_t(1))}), "undefined");
  EXPECT_EQ(first.count, 1u);
  EXPECT_FALSE(code->retranslate);
  EXPECT_EQ(Run("probed", {Value(int32_t(2))}), "undefined");
  EXPECT_EQ(first.count, 2u);
  EXPECT_TRUE(code->retranslate);
  code->retranslate = false;
  EXPECT_EQ(Run("probed", {Value(int32_t(3))}), "undefined");
  EXPECT_EQ(first.count, 3u);
  EXPECT_FALSE(code->retranslate) << "only the second hit asks";
  // Other traits get records of their own, up to six.
  for (const Value& v : {StrValue("a"), Value(true), Value(1.5), NewObject(), Value(uint32_t(1)), Value::GetNull()}) {
    Run("probed", {v});
  }
  unsigned records = 0;
  for (const TypeProbeRecord* r = &first; r; r = r->next) ++records;
  EXPECT_EQ(records, 6u);
}

// Frames pushed without running (as constructors' frames wait) run top first when the
// interpreter is given their count; an exception that leaves the first ends the others before
// their first instruction and stays pending.
TEST_F(InterpreterTest, OwnedFramesRunTopFirstAndAnUncaughtExceptionEndsThemAll) {
  Function f;
  f.code = {0x24, 1, 0x48};
  Add("one", f);
  f.code = {0x24, 2, 0x48};
  Add("two", f);
  f.code = {0x24, 3, 0x03};
  Add("raises", f);
  Load();
  const Value global(file->GetScriptObject(file->GetScriptObjectCount() - 1));
  auto push = [&](const char* name, Value& result) {
    Value function;
    bool ok = false;
    vm->GetPropertyOfValue(ok, global, Public(name), function);
    ASSERT_TRUE(ok) << name;
    vm->ExecuteValue(function, global, result, 0, nullptr, false, false);
    ASSERT_FALSE(vm->IsExceptionPending()) << name;
  };
  Value results[3];
  push("one", results[0]);
  push("two", results[1]);
  ASSERT_EQ(vm->GetCallDepth(), 2u);
  EXPECT_EQ(Interpreter::Execute(*vm, 2), 0u);
  EXPECT_EQ(Describe(results[0]), "int 1");
  EXPECT_EQ(Describe(results[1]), "int 2");
  EXPECT_EQ(vm->GetCallDepth(), 0u);
  for (Value& r : results) r.SetUndefined();
  push("one", results[0]);
  push("two", results[1]);
  push("raises", results[2]);
  EXPECT_EQ(Interpreter::Execute(*vm, 3), 0u);
  EXPECT_EQ(vm->GetCallDepth(), 0u);
  ASSERT_TRUE(vm->IsExceptionPending());
  EXPECT_EQ(Describe(vm->GetException()), "int 3");
  vm->ClearException();
  EXPECT_EQ(Describe(results[0]), "undefined");
  EXPECT_EQ(Describe(results[1]), "undefined");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
