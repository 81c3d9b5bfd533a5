// readObject and writeObject against a Python AMF 3 codec written from the published format
// (testdata/amf3_model.py) and byte sequences from the format's own rules: what the writer makes
// equals the model's bytes, what the model makes reads back, and hostile bytes end in the
// format's errors without large allocations.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/date_class.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/utils/amf3.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/classes/utils/dictionary.h"
#include "uikit/orl/as3/classes/vec/vector_base.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// Writes each byte as two lowercase hex digits, high nibble first, so 0x0A 0xFF becomes "0aff".
// This is the same form the model scripts print, which lets their output be compared as strings.
std::string Hex(const uint8_t* data, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Reads two characters at a time. A trailing odd character is dropped because the loop needs i + 1
// < size. A pair that is not hex makes std::stoi throw.
std::vector<uint8_t> Unhex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Runs the Python model with a mode ("encode" or "decode") and its JSON or hex argument. A nonzero
// exit is recorded but the test goes on. Trailing CR and LF are stripped so the output compares
// equal to Hex's.
std::string Model(const char* mode, const std::string& arg) {
  const Calyxa::Testing::ChildResult r =
      Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/amf3_model.py", mode, arg});
  EXPECT_EQ(r.ExitCode, 0) << mode << " " << arg;
  std::string out = r.Output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Every helper passes what it makes through Keep. This leaves the created values referenced from
// held for the whole test.
class Amf3Test : public Testing::VMTest {
 protected:
  // held is emptied before the base teardown runs, so no kept value is still held once the VM
  // fixture is torn down.
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  // Returns the object pointer so a helper can keep a value and return its object in one step.
  Object* Keep(const Value& v) {
    held.push_back(v);
    return v.GetObject();
  }
  ByteArrayInstance* NewBytes(const std::vector<uint8_t>& content = {}) {
    GcPtr<Object> made;
    vm->MakeByteArray(made);
    auto* b = dynamic_cast<ByteArrayInstance*>(made.Get());
    Keep(Value(made.Get()));
    // AssignBytes is skipped for empty content, which leaves a fresh empty array.
    if (!content.empty()) b->AssignBytes(content.data(), content.size());
    return b;
  }
  Object* NewObject() {
    GcPtr<Object> made;
    vm->MakeObject(made);
    return Keep(Value(made.Get()));
  }
  ArrayInstance* NewArray(std::vector<Value> items) {
    GcPtr<Object> made;
    vm->MakeArray(made);
    auto* a = dynamic_cast<ArrayInstance*>(made.Get());
    // Items are appended in order as dense elements 0, 1, ...
    for (const Value& v : items) a->Append(v);
    Keep(Value(made.Get()));
    return a;
  }
  // A failed construction is recorded by EXPECT_TRUE, but whatever was made is still kept and
  // returned.
  Value Construct(const ClassTypeRecord& type, std::vector<Value> args) {
    bool ok = false;
    Value made;
    vm->ConstructByTypeRecord(ok, type, made, unsigned(args.size()), args.data());
    EXPECT_TRUE(ok);
    Keep(made);
    return made;
  }
  // Each item is coerced to the vector's element type before it is pushed. The fixed flag is set
  // only after all pushes, because an AS3 fixed vector cannot grow.
  VectorBase* NewVector(InstanceTraits* traits, std::vector<Value> items, bool fixed) {
    Value made;
    traits->GetClass()->Construct(made, 0, nullptr);
    auto* vec = dynamic_cast<VectorBase*>(made.GetObject());
    for (const Value& v : items) {
      Value coerced;
      vec->CheckCoerce(v, coerced);
      vec->PushValue(coerced);
    }
    vec->SetFixed(fixed);
    Keep(made);
    return vec;
  }
  // Adds a dynamic attribute with flags 0.
  void Set(Object* o, const char* name, const Value& v) { o->AddDynamicAttr(vm->MakeString(name), v, 0); }
  // Gives undefined for a non-object or a null object, so a chain such as Get(Get(o, "p"), "q") on
  // missing data yields undefined instead of crashing.
  Value Get(const Value& o, const char* name) {
    Value out;
    if (o.IsObject() && o.GetObject()) o.GetObject()->GetProperty(Public(name), out);
    return out;
  }
  // writeObject's bytes, in hex.
  std::string Written(const Value& v) {
    // Uses a fresh array for every call, so the output holds only this value and starts with empty
    // reference tables. writeObject is called through the script-visible property, as a movie
    // would call it.
    ByteArrayInstance* b = NewBytes();
    Value arg = v, result;
    b->CallProperty(Public("writeObject"), result, 1, &arg);
    EXPECT_FALSE(vm->IsExceptionPending());
    return Hex(b->GetData(), b->GetLength());
  }
  // readObject of the bytes; the position it left in *position.
  Value Read(const std::vector<uint8_t>& bytes, uint32_t* position = nullptr) {
    // The pending error is left in place, so the caller inspects it with TakeError.
    ByteArrayInstance* b = NewBytes(bytes);
    Value result;
    b->CallProperty(Public("readObject"), result, 0, nullptr);
    if (position) *position = b->GetPosition();
    Keep(result);
    return result;
  }
  // The pending error's class name and id ("" when none), cleared.
  std::string TakeError() {
    // Formats a pending error as "RangeError 1506". A thrown object that is not an ErrorInstance
    // gives only its class name, and a null object gives "?".
    if (!vm->IsExceptionPending()) return "";
    const Value e = vm->GetException();
    vm->ClearException();
    auto* error = dynamic_cast<ErrorInstance*>(e.GetObject());
    std::string name = e.GetObject() ? e.GetObject()->GetTraits()->GetName().ToCStr() : "?";
    return error ? name + " " + std::to_string(error->GetErrorID()) : name;
  }
  std::string Text(const Value& v) { return vm->ValueToString(v).ToCStr(); }

  std::vector<Value> held;
};

#ifdef VISTREL_PYTHON3

// The model encodes a JSON description of the value. The writer must produce exactly those bytes,
// including the order of the dynamic members.
TEST_F(Amf3Test, WriterMatchesTheModelsBytes) {
  // {a: 1, b: "x", c: [1, 2], d: new Date(0)}
  Object* o = NewObject();
  Set(o, "a", Value(int32_t(1)));
  Set(o, "b", StrValue("x"));
  Set(o, "c", Value(NewArray({Value(int32_t(1)), Value(int32_t(2))})));
  Set(o, "d", Construct(kDateType, {Value(0.0)}));
  EXPECT_EQ(Written(Value(o)),
            Model("encode", R"({"object":{"dynamic":[["a",{"int":1}],["b",{"str":"x"}],["c",{"array":[{"int":1},{"int":2}]}],["d",{"date":0}]]}})"));

  struct Case {
    Value value;
    const char* description;
  };
  // The int rows sit on the format's 29-bit integer range. 268435455 (2^28 − 1) and −268435456
  // (−2^28) stay ints, while one step past either end becomes a double. A uint above the range
  // also becomes a double.
  const std::vector<Case> cases = {
      {Value(int32_t(268435455)), R"({"int":268435455})"},
      {Value(int32_t(268435456)), R"({"double":268435456})"},
      {Value(int32_t(-1)), R"({"int":-1})"},
      {Value(int32_t(-268435456)), R"({"int":-268435456})"},
      {Value(int32_t(-268435457)), R"({"double":-268435457})"},
      {Value(uint32_t(4294967295u)), R"({"double":4294967295})"},
      {Value(uint32_t(268435455u)), R"({"int":268435455})"},
      {Value(2.0), R"({"double":2})"},
      {Value(true), "true"},
      {Value(), R"({"undefined":1})"},
      {StrValue("h\xC3\xA9"), R"({"str":"hé"})"},
      {Value(NewArray({StrValue("ab"), StrValue("ab")})), R"({"array":[{"str":"ab"},{"str":"ab"}]})"},
      {Value(NewArray({StrValue(""), StrValue("")})), R"({"array":[{"str":""},{"str":""}]})"},
      {Value(NewArray({Value(NewArray({Value(NewArray({}))})), Value(1.5)})), R"({"array":[{"array":[{"array":[]}]},{"double":1.5}]})"},
      {Value(NewBytes({1, 2, 0xFF})), R"({"bytes":"0102ff"})"},
      {Value(NewVector(vm->GetVectorIntInstanceTraits(), {Value(int32_t(1)), Value(int32_t(-2))}, true)),
       R"({"vector":"int","fixed":1,"items":[1,-2]})"},
      {Value(NewVector(vm->GetVectorUIntInstanceTraits(), {Value(uint32_t(4000000000u))}, false)),
       R"({"vector":"uint","fixed":0,"items":[4000000000]})"},
      {Value(NewVector(vm->GetVectorNumberInstanceTraits(), {Value(0.5)}, false)), R"({"vector":"double","fixed":0,"items":[0.5]})"},
      {Value(NewVector(vm->GetVectorStringInstanceTraits(), {StrValue("a"), StrValue("a")}, false)),
       R"({"vector":"String","fixed":0,"items":["a","a"]})"},
  };
  // On a mismatch the description is printed, so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(Written(c.value), Model("encode", c.description)) << c.description;

  // The table rows in bytes, as the format's rules give them.
  EXPECT_EQ(Written(Value(int32_t(268435455))), "04bfffffff");
  // −1 in 29-bit two's complement is all ones, written in the four-byte form as ff ff ff ff after
  // the 04 integer marker.
  EXPECT_EQ(Written(Value(int32_t(-1))), "04ffffffff");
  // 09 is the array marker and 05 means two dense elements (2<<1|1, inline). The next 01 is the
  // empty name that ends the associative part. The first string is 06 05 "ab", and the second is
  // 06 00, a reference to string 0.
  EXPECT_EQ(Written(Value(NewArray({StrValue("ab"), StrValue("ab")}))), "090501060561620600");
  // The empty string is written inline as 06 01 each time and is never entered in the string
  // table, so no reference to it appears.
  EXPECT_EQ(Written(Value(NewArray({StrValue(""), StrValue("")}))), "09050106010601");

  // A sparse element goes by its index text before the dense part; named properties stay out.
  ArrayInstance* sparse = NewArray({Value(int32_t(7))});
  // Index 5 lies past the dense length of 1, so it is stored sparsely and written in the
  // associative part under the key "5".
  sparse->SetProperty(Public("5"), StrValue("x"));
  // A non-index name is not written; the expected description has only the "5" entry.
  sparse->SetProperty(Public("name"), StrValue("y"));
  EXPECT_EQ(Written(Value(sparse)), Model("encode", R"({"array":[{"int":7}],"assoc":[["5",{"str":"x"}]]})"));
}

TEST_F(Amf3Test, CyclesAndSharedObjectsWriteAsReferences) {
  Object* o = NewObject();
  Set(o, "self", Value(o));
  // 0a is the object marker. 0b means inline object, inline traits, not externalizable, dynamic,
  // and no sealed members. 01 is the empty class name and 09 "self" is the member name. 0a 00 is a
  // reference to object 0, the object itself. The final 01 ends the dynamic members.
  EXPECT_EQ(Written(Value(o)), "0a0b010973656c660a0001");
  // Reading back only resolves the self reference if the object enters the object table before its
  // members are read.
  const Value back = Read(Unhex("0a0b010973656c660a0001"));
  ASSERT_TRUE(back.IsObject() && back.GetObject());
  EXPECT_EQ(Get(back, "self").GetObject(), back.GetObject());

  // One array twice: the second occurrence is a reference to object 1.
  ArrayInstance* shared = NewArray({Value(int32_t(3))});
  const std::string hex = Written(Value(NewArray({Value(shared), Value(shared)})));
  // 0905 01 is the outer array of two with an empty associative part. 0903 01 0403 is the inner
  // array holding int 3. 0902 is the reference to object 1, which is the inner array, since the
  // outer array took index 0.
  EXPECT_EQ(hex, "0905010903010403" "0902");
  const Value pair = Read(Unhex(hex));
  // Both elements read back as the same object, not as two copies.
  EXPECT_EQ(Get(pair, "0").GetObject(), Get(pair, "1").GetObject());
}

TEST_F(Amf3Test, TypedObjectsByRegisteredNameAndUnregisteredAsObject) {
  // The class is looked up by its qualified name with no explicit domain.
  Class* pointClass = vm->GetClassTraits(vm->MakeString("flash.geom.Point"), nullptr);
  ASSERT_TRUE(pointClass);
  ClassTraits* point = pointClass->GetClassTraits();
  Value args[2] = {Value(1.5), Value(-2.0)};
  Value p;
  point->GetInstanceTraits()->GetClass()->Construct(p, 2, args);
  Keep(p);
  // Unregistered: no class name, the public variables as sealed members; reads back as Object.
  const std::string plain = Written(p);
  const std::string decoded = Model("decode", plain);
  EXPECT_NE(decoded.find(R"("class": "")"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find(R"(["x", {"double": 1.5}])"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find(R"(["y", {"double": -2.0}])"), std::string::npos) << decoded;
  Value back = Read(Unhex(plain));
  // The empty class name makes the reader build a plain Object, not a Point.
  EXPECT_EQ(Text(back.GetObject() ? Value(back.GetObject()->GetTraits()->GetName()) : Value()), "Object");
  EXPECT_EQ(Get(back, "x").AsNumber(), 1.5);

  // Registered: the name travels and the class is made again.
  ASSERT_TRUE(vm->RegisterClassName(vm->MakeString("geom.pt"), point));
  const std::string typed = Written(p);
  EXPECT_NE(Model("decode", typed).find(R"("class": "geom.pt")"), std::string::npos);
  uint32_t consumed = 0;
  back = Read(Unhex(typed), &consumed);
  // A sealed class's members end without the empty name that ends a dynamic object's.
  EXPECT_EQ(size_t(consumed) * 2, typed.size());
  ASSERT_TRUE(back.GetObject());
  EXPECT_EQ(back.GetObject()->GetTraits(), p.GetObject()->GetTraits());
  EXPECT_EQ(Get(back, "y").AsNumber(), -2.0);
}

TEST_F(Amf3Test, ReaderTakesTheModelsBytes) {
  // The "c" array has two dense elements and associative keys "3" and "k". Index 3 extends its
  // length to 4, while "k" is set as a named property.
  const Value o = Read(Unhex(Model(
      "encode",
      R"({"object":{"dynamic":[["a",{"int":-5}],["b",{"str":"x"}],["c",{"array":[{"int":1},{"array":[]}],"assoc":[["3",{"str":"far"}],["k",true]]}],)"
      R"(["d",{"date":86400000}],["e",{"bytes":"00ff"}],["f",{"vector":"int","fixed":1,"items":[1,2]}],)"
      R"(["g",{"dict":[[{"str":"k"},{"int":1}]],"weak":1}],["h",{"vector":"String","items":["p","q"]}],["i",{"xml":"<a b=\"1\"/>"}],)"
      R"(["j",{"object":{"class":"nobody","sealed":[["m",{"double":0.25}]]}}]]}})")));
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(Get(o, "a").AsInt(), -5);
  EXPECT_EQ(Text(Get(o, "b")), "x");
  const Value c = Get(o, "c");
  EXPECT_EQ(Text(Get(c, "length")), "4");
  EXPECT_EQ(Text(Get(c, "3")), "far");
  EXPECT_TRUE(Get(c, "k").ToBoolean());
  auto* date = dynamic_cast<DateInstance*>(Get(o, "d").GetObject());
  ASSERT_TRUE(date);
  EXPECT_EQ(date->GetTime(), 86400000.0);
  auto* bytes = AsByteArray(Get(o, "e"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Hex(bytes->GetData(), bytes->GetLength()), "00ff");
  // A byte array read from the data starts at position 0, not at the end of its contents.
  EXPECT_EQ(bytes->GetPosition(), 0u);
  auto* vec = dynamic_cast<VectorBase*>(Get(o, "f").GetObject());
  ASSERT_TRUE(vec);
  EXPECT_TRUE(vec->IsFixed());
  EXPECT_EQ(vec->GetTraits()->GetTypeCode(), uint32_t(Traits::Type_VectorInt));
  EXPECT_EQ(Text(Get(Get(o, "f"), "1")), "2");
  auto* dict = dynamic_cast<DictionaryInstance*>(Get(o, "g").GetObject());
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->HasWeakKeys());
  EXPECT_EQ(Text(Get(Get(o, "g"), "k")), "1");
  EXPECT_EQ(Get(o, "h").GetObject()->GetTraits()->GetTypeCode(), uint32_t(Traits::Type_VectorString));
  EXPECT_EQ(Text(Get(Get(o, "h"), "1")), "q");
  EXPECT_EQ(Get(o, "i").GetObject()->GetTraits()->GetTypeCode(), uint32_t(Traits::Type_XML));
  // An unregistered class name gives a plain Object with the members.
  EXPECT_EQ(Get(o, "j").GetObject()->GetTraits()->GetName(), vm->MakeString("Object"));
  EXPECT_EQ(Get(Get(o, "j"), "m").AsNumber(), 0.25);

  // Round trip: what the writer made decodes in the model to the same description.
  const std::string again = Written(o);
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(Model("decode", again), Model("decode", Model("encode",
      R"({"object":{"dynamic":[["a",{"int":-5}],["b",{"str":"x"}],["c",{"array":[{"int":1},{"array":[]}],"assoc":[["3",{"str":"far"}]]}],)"
      R"(["d",{"date":86400000}],["e",{"bytes":"00ff"}],["f",{"vector":"int","fixed":1,"items":[1,2]}],)"
      R"(["g",{"dict":[[{"str":"k"},{"int":1}]],"weak":1}],["h",{"vector":"String","items":["p","q"]}],["i",{"xml":"<a b=\"1\"/>"}],)"
      R"(["j",{"object":{"dynamic":[["m",{"double":0.25}]]}}]]}})")));
}

#endif  // VISTREL_PYTHON3

#ifdef VISTREL_NODE

// What the npm codec made of the table: its encodings by name, and its readings of our bytes by hex.
struct NpmCodec {
  // present is true when the script exited with 0. why keeps the whole output for the skip
  // message.
  bool present = false;
  std::string why;
  std::map<std::string, std::string> encoded, decoded;
};

// The script takes the module directory and then the hexes to decode.
NpmCodec RunNpmCodec(const std::vector<std::string>& hexes) {
  std::vector<std::string> args = {VISTREL_NODE, std::string(VISTREL_TESTDATA_DIR) + "/amf3_npm_check.js", VISTREL_NPM_MODULES};
  args.insert(args.end(), hexes.begin(), hexes.end());
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess(args);
  NpmCodec codec;
  codec.present = r.ExitCode == 0;
  codec.why = r.Output;
  std::istringstream lines(r.Output);
  std::string kind, key, rest;
  // Each output line is "kind key rest". Lines of kind "encode" are keyed by value name and all
  // others by hex. Parsing stops at the first line without two words.
  while (lines >> kind >> key && std::getline(lines, rest)) {
    rest.erase(0, rest.find_first_not_of(' '));
    (kind == "encode" ? codec.encoded : codec.decoded)[key] = rest;
  }
  return codec;
}

TEST_F(Amf3Test, AnIndependentCodecReadsTheWriterAndIsRead) {
  Class* pointClass = vm->GetClassTraits(vm->MakeString("flash.geom.Point"), nullptr);
  ASSERT_TRUE(pointClass);
  ASSERT_TRUE(vm->RegisterClassName(vm->MakeString("geom.pt"), pointClass->GetClassTraits()));
  auto point = [&](double x, double y) {
    Value args[2] = {Value(x), Value(y)}, p;
    pointClass->GetClassTraits()->GetInstanceTraits()->GetClass()->Construct(p, 2, args);
    Keep(p);
    return p;
  };
  ArrayInstance* named = NewArray({Value(int32_t(7))});
  named->SetProperty(Public("5"), StrValue("x"));
  named->SetProperty(Public("name"), StrValue("y"));
  // The expected reading of a registered Point: class "geom.pt" with sealed x and y.
  const char* pt = R"({"object":{"class":"geom.pt","sealed":[["x",{"double":1.5}],["y",{"double":-2}]],"dynamic":[]}})";

  // writeObject's bytes and how the codec reads them.
  struct WriteRow {
    Value value;
    std::string expected;
  };
  const std::vector<WriteRow> written = {
      {Value(int32_t(1)), R"({"int":1})"},
      {Value(int32_t(16384)), R"({"int":16384})"},
      {Value(int32_t(2097151)), R"({"int":2097151})"},  // the top of the three-byte form
      {Value(int32_t(268435456)), R"({"double":268435456})"},
      {Value(int32_t(-268435457)), R"({"double":-268435457})"},
      {Value(uint32_t(4294967295u)), R"({"double":4294967295})"},
      {Value(2.5), R"({"double":2.5})"},
      {StrValue("h\xC3\xA9"), "{\"str\":\"h\xC3\xA9\"}"},
      {Value(NewArray({StrValue(""), StrValue("")})), R"({"array":[{"str":""},{"str":""}],"assoc":[]})"},
      {Value(NewArray({Value(NewArray({Value(int32_t(1)), Value(int32_t(2))})), Value(NewArray({}))})),
       R"({"array":[{"array":[{"int":1},{"int":2}],"assoc":[]},{"array":[],"assoc":[]}],"assoc":[]})"},
      // Named array properties are not written, only index keys past the dense part: ours, not
      // the codec's, where the two differ.
      {Value(named), R"({"array":[{"int":7}],"assoc":[["5",{"str":"x"}]]})"},
      {Construct(kDateType, {Value(0.0)}), R"({"date":0})"},
      {Construct(kDateType, {Value(-86400000.0)}), R"({"date":-86400000})"},
      {Value(NewVector(vm->GetVectorIntInstanceTraits(), {Value(int32_t(1)), Value(int32_t(-2))}, true)), R"({"vector":[1,-2]})"},
      {Value(NewVector(vm->GetVectorUIntInstanceTraits(), {Value(uint32_t(4000000000u))}, false)), R"({"vector":[4000000000]})"},
      {point(1.5, -2), pt},
  };
  std::vector<std::string> hexes;
  // The hexes are produced before the codec runs, because the script receives all of them at once.
  for (const WriteRow& w : written) hexes.push_back(Written(w.value));

  const NpmCodec codec = RunNpmCodec(hexes);
  // The skip comes after the writing, so the writer still runs when the codec is missing.
  if (!codec.present) GTEST_SKIP() << "node or @astronautlabs/amf 0.0.6 is not installed (tools/install-deps.sh installs it): " << codec.why;

  // A hex the codec did not report is compared as "(none)" and shows as a failing row.
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(codec.decoded.count(hexes[i]) ? codec.decoded.at(hexes[i]) : "(none)", written[i].expected) << hexes[i];

  // The codec's bytes read back by readObject.
  struct ReadRow {
    const char* name;
    std::string expected;  // the value's text, or its members' texts
  };
  // The names are the codec's encoded values, and each is compared by its text after readObject.
  const std::vector<ReadRow> readRows = {
      {"int0", "0"}, {"int127", "127"}, {"int16383", "16383"}, {"int2097151", "2097151"},
      {"double268435456", "268435456"}, {"doubleUint", "4294967295"}, {"doubleHalf", "-2.5"},
      {"string", "h\xC3\xA9"}, {"empty", ""},
  };
  for (const ReadRow& row : readRows) {
    ASSERT_TRUE(codec.encoded.count(row.name)) << row.name;
    const Value v = Read(Unhex(codec.encoded.at(row.name)));
    EXPECT_EQ(TakeError(), "") << row.name;
    EXPECT_EQ(Text(v), row.expected) << row.name;
  }
  // Anonymous objects with sealed members, as the codec writes them: plain Objects.
  const Value o = Read(Unhex(codec.encoded.at("object")));
  EXPECT_EQ(TakeError(), "");
  ASSERT_TRUE(o.GetObject());
  EXPECT_EQ(o.GetObject()->GetTraits()->GetName(), vm->MakeString("Object"));
  EXPECT_EQ(Get(o, "a").AsNumber(), 1.0);
  EXPECT_EQ(Text(Get(o, "b")), "x");
  const Value nested = Read(Unhex(codec.encoded.at("nested")));
  EXPECT_EQ(TakeError(), "");
  EXPECT_EQ(Text(Get(Get(nested, "p"), "q")), "deep");
  EXPECT_EQ(Get(nested, "r").AsNumber(), 0.25);
  auto* date = dynamic_cast<DateInstance*>(Read(Unhex(codec.encoded.at("date"))).GetObject());
  ASSERT_TRUE(date);
  EXPECT_EQ(date->GetTime(), 86400000.0);
}

#else

// Stands in when node was not configured, so the skip is reported, not silent.
TEST(Amf3NpmCodec, NeedsNode) { GTEST_SKIP() << "node was not found when the build was configured: the npm AMF 3 codec check is skipped"; }

#endif  // VISTREL_NODE

TEST_F(Amf3Test, TraitsReferencesKeepTheirMemberNames) {
  // [{x: 1}, {x: 2}] with the second object's traits by reference (U29 01 = traits 0), sealed
  // member x, as another encoder may write them.
  const Value a = Read({0x09, 0x05, 0x01, 0x0A, 0x13, 0x01, 0x03, 0x78, 0x04, 0x01, 0x0A, 0x01, 0x04, 0x02});
  ASSERT_FALSE(vm->IsExceptionPending()) << TakeError();
  EXPECT_EQ(Get(Get(a, "0"), "x").AsInt(), 1);
  EXPECT_EQ(Get(Get(a, "1"), "x").AsInt(), 2);
}

TEST_F(Amf3Test, HostileBytesEndInTheFormatsErrors) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* error;
  };
  // 04 80 sets the continuation bit with no byte after it. 06 02 is string reference 1 and 09 04
  // is array reference 2, both into empty tables. The long U29s claim lengths the remaining bytes
  // cannot hold, and must fail before anything is allocated. 0A 07 marks externalizable traits
  // under an empty class name.
  const std::vector<Case> cases = {
      {{}, "EOFError 2030"},
      {{0x04, 0x80}, "EOFError 2030"},
      {{0x06, 0x02}, "RangeError 1506"},                          // string reference past the table
      {{0x0A, 0x00}, "RangeError 1506"},                          // object reference past the table
      {{0x0A, 0x01}, "RangeError 1506"},                          // traits reference past the table
      {{0x09, 0x04}, "RangeError 1506"},
      {{0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, "EOFError 2030"},     // 2^28 elements claimed, none there
      {{0x0C, 0xFF, 0xFF, 0xFF, 0xFF}, "EOFError 2030"},
      {{0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0, 0, 0, 0}, "EOFError 2030"},
      {{0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, "EOFError 2030"},
      {{0x0A, 0xFF, 0xFF, 0xFF, 0xF3, 0x01}, "EOFError 2030"},     // 2^24 sealed names claimed
      {{0x0A, 0x07, 0x01}, "ArgumentError 1508"},                  // externalizable without a class
  };
  for (const Case& c : cases) {
    Read(c.bytes);
    // Only the class name before the space is compared, so the ids in the table document the
    // expected error but are not checked.
    EXPECT_EQ(TakeError().substr(0, std::string(c.error).find(' ')), std::string(c.error).substr(0, std::string(c.error).find(' ')))
        << Hex(c.bytes.data(), c.bytes.size());
  }
  // Nesting deeper than the cap: a clear error, no exhausted stack.
  std::vector<uint8_t> deep;
  // Each 09 03 01 opens an array of one element with an empty associative part, and its element is
  // the next array. This gives kAmf3MaxDepth + 10 levels, closed by a null (01).
  for (unsigned i = 0; i < kAmf3MaxDepth + 10; ++i) deep.insert(deep.end(), {0x09, 0x03, 0x01});
  deep.push_back(0x01);
  Read(deep);
  // Here the full text, with its id, is compared.
  EXPECT_EQ(TakeError(), "Error 1023");
}

TEST_F(Amf3Test, UnknownMarkersAndXMLDocument) {
  uint32_t position = 0;
  // 0x12 is no marker of the format. It reads as undefined without an error and consumes only its
  // own byte, leaving position 1 and the following bytes unread.
  EXPECT_TRUE(Read({0x12, 0x04, 0x01}, &position).IsUndefined());
  EXPECT_EQ(position, 1u);
  EXPECT_FALSE(vm->IsExceptionPending());
  // 0x07 is the format's XMLDocument: its text follows, and is read past.
  const Value doc = Read({0x07, 0x09, '<', 'a', '/', '>'}, &position);
  EXPECT_EQ(position, 6u);
  EXPECT_EQ(Text(doc), "<a/>");
}

TEST_F(Amf3Test, KindsWithoutAnEncodingAreRefused) {
  ByteArrayInstance* b = NewBytes();
  Value method;
  // A thunk value with no function has no AMF 3 encoding. Amf3Write is called directly, so its
  // false return can be checked alongside the pending error.
  method.SetThunk(nullptr);
  EXPECT_FALSE(Amf3Write(*b, method));
  EXPECT_EQ(TakeError(), "ArgumentError 1508");
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
