// describeType on native classes and the special values, value printing, and the display names
// of native methods. Descriptions are printed as XML text by a test XML support and compared,
// as trees, with XML written by hand from the rules in testdata, by Python's xml.etree.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/test_text_xml_support.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// The empty body serves every thunk in these tables, because the tests only describe, print or
// name the methods and never call them.
void DescribeNoop(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) {}

// A sealed native class: a constant, a variable, a method of one to three arguments, a variadic
// one, a getter, and a method outside the public namespace.
const ClassTypeRecord* const kPlayArgs[4] = {&kNumberType, &kIntType, nullptr, &kStringType};
// Each argument-type list has one entry more than its method's maximum argument count. play takes
// up to 3 arguments and lists 4 types, and the getter takes none and lists 1.
const ClassTypeRecord* const kCountArgs[1] = {&kIntType};
// log accepts any number of arguments. hidden is the only entry with a namespace URI and
// NS_Explicit, which keeps it outside the public namespace.
const MethodThunkEntry kGadgetMethods[] = {
    {&DescribeNoop, kPlayArgs, "play", nullptr, PackMethod(MethodThunkEntry::Code_Method, 1, 3), nullptr},
    {&DescribeNoop, kUntypedArgs, "log", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&DescribeNoop, kCountArgs, "count", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&DescribeNoop, kUntypedArgs, "hidden", "urn:other", PackMethod(MethodThunkEntry::Code_Method, 0, 0, false, 0, NS_Explicit), nullptr},
};
// LIMIT is packed with Int storage and a third argument of true, and speed with Number storage.
// Their offsets, 64 and 72, lie below the 80 in kGadgetType.
const MemberSlotEntry kGadgetMembers[] = {
    {"LIMIT", nullptr, PackMember(64, Storage_Int, true)},
    {"speed", nullptr, PackMember(72, Storage_Number)},
};
// The 4 and the 2 equal the lengths of kGadgetMethods and kGadgetMembers, so change them together.
// The class derives from kObjectType and has no interfaces.
const ClassTypeRecord kGadgetType = {ClassTypeRecord::Flag_Present, 80, 0, 0, 4, 2, "Gadget", "test", &kObjectType, kNoInterfaces};
// The factory template is instantiated on this same record.
const ClassInfoRecord kGadgetInfo = {&kGadgetType, &CanonicalFactory<kGadgetInfo>, nullptr, nullptr, kGadgetMethods, kGadgetMembers};
const ClassInfoRecord* const kGadgetClasses[] = {&kGadgetInfo};

class DescribeTypeTest : public Testing::VMTest {
 protected:
  // Gadget is registered before the test XML support is adopted. A failed registration stops the
  // fixture, so no test runs against a VM that lacks the class.
  void SetUp() override {
    VMTest::SetUp();
    ASSERT_TRUE(vm->GetGlobalObject()->RegisterClassList(kGadgetClasses, std::size(kGadgetClasses)));
    xml = new (vm->GetHeap()) Testing::TextXMLSupport(*vm);
    vm->AdoptXMLSupport(xml);
  }
  // The description's text, and whether it equals the hand-written file.
  std::string Describe(const Value& v) {
    Value result;
    EXPECT_TRUE(xml->DescribeType(result, v));
    EXPECT_FALSE(vm->IsExceptionPending());
    // The description comes back as a UInt value, which Text turns into its string. Any other kind
    // gives "", and that then fails the comparison.
    return result.GetKind() == Value::Kind_UInt ? xml->Text(result) : std::string();
  }
  // Each description beside its hand-written file, compared by one run of the script; what
  // differs, with the texts, or "".
  std::string Compare(const std::vector<std::pair<const char*, std::string>>& cases) {
    // Every pair goes to one run of xml_equal.py. Each text is written to <expected>.actual in a
    // temporary folder, and the argument list grows by the testdata file and then that path, so
    // two cases give the script four arguments after its own path.
    Calyxa::Testing::TestFolder folder("describe_type");
    std::vector<std::string> args{Calyxa::Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/xml_equal.py"};
    std::string texts;
    for (const auto& [expected, text] : cases) {
      const std::string path = folder.PathOf((std::string(expected) + ".actual").c_str());
      std::ofstream(path) << text;
      args.push_back(std::string(VISTREL_TESTDATA_DIR) + "/" + expected);
      args.push_back(path);
      texts += text;
    }
    const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess(args);
    // A nonzero exit gives the script's output followed by all the texts, so a failing EXPECT_EQ
    // shows both the differences and the descriptions.
    return r.ExitCode == 0 ? "" : r.Output + texts;
  }

  // Points at the support adopted in SetUp, which is allocated on the VM's heap.
  Testing::TextXMLSupport* xml = nullptr;
};

// An instance and the class object from the same traits are matched against separate files, and so
// are null and undefined.
TEST_F(DescribeTypeTest, NullUndefinedAndANativeClass) {
  ClassTraits* gadget = vm->GetClassTraitsForType(kGadgetType);
  ASSERT_NE(gadget, nullptr);
  Value instance;
  gadget->GetInstanceTraits()->MakeInstance(instance);
  Value classObject(gadget->GetInstanceTraits()->GetClass());
  EXPECT_EQ(Compare({{"describe_null.xml", Describe(Value::GetNull())},
                     {"describe_undefined.xml", Describe(Value())},
                     {"describe_gadget.xml", Describe(instance)},
                     {"describe_gadget_class.xml", Describe(classObject)}}),
            "");
}

// The base XMLSupport stands in for the XML classes. result starts as 5 so that the test can see
// it replaced by null, the call still reports success, and the only sign is the message in the
// output lines.
TEST_F(DescribeTypeTest, WithoutXMLClassesDescribeTypeIsNotImplemented) {
  XMLSupport* stub = new (vm->GetHeap()) XMLSupport(*vm);
  vm->AdoptXMLSupport(stub);
  Value result(int32_t(5));
  EXPECT_TRUE(stub->DescribeType(result, Value(int32_t(1))));
  EXPECT_TRUE(result.IsNullObject());
  ASSERT_FALSE(output.lines.empty());
  EXPECT_EQ(output.lines.back().text, "The method describeType() is not implemented\n");
}

// There is one row per value kind. 4000000000 lies above the int32 range, so that row checks
// unsigned printing, and the namespace with an empty URI prints only its kind.
TEST_F(DescribeTypeTest, DebugStrings) {
  BuiltinStrings& b = vm->GetBuiltins();
  GcPtr<Namespace> uri = vm->MakeInternedNamespace(NS_Protected, "urn:x");
  GcPtr<Namespace> bare = vm->MakeInternedNamespace(NS_Private, "");
  Value method;
  method.SetMethodInd(7, vm->GetObjectInstanceTraits());
  Value thunk;
  thunk.SetThunk(&kGadgetMethods[0]);
  Value uriValue, bareValue;
  uriValue.PickNamespace(uri.Get());
  bareValue.PickNamespace(bare.Get());
  ClassTraits* gadget = vm->GetClassTraitsForType(kGadgetType);
  Value instance;
  gadget->GetInstanceTraits()->MakeInstance(instance);
  struct Row {
    Value v;
    const char* text;
  } rows[] = {
      {Value(), "undefined"},
      {Value(true), "true"},
      {Value(int32_t(-3)), "-3"},
      {Value(uint32_t(4000000000u)), "4000000000"},
      {Value(0.5), "0.5"},
      {thunk, "thunk"},
      {method, "Method ind: 7"},
      {StrValue("text"), "text"},
      {Value::GetNull(), "null"},
      {uriValue, "protected urn:x"},
      {bareValue, "private"},
      {instance, "[object Gadget]"},
      {Value(gadget->GetInstanceTraits()->GetClass()), "[class Gadget]"},
  };
  // The expected text is streamed after a failure to show which row broke.
  for (const Row& r : rows) EXPECT_STREQ(r.v.ToDebugString(b).ToCStr(), r.text) << r.text;
}

// Each row builds a fresh entry named "name" that differs only in its URI. The AS3 and proxy URIs
// print as short prefixes, the vector URI, null and "" print no prefix, and any other URI is its
// own prefix.
TEST_F(DescribeTypeTest, DisplayNamesOfNativeMethods) {
  struct Row {
    const char* ns;
    bool dotted;
    const char* text;
  } rows[] = {
      {kAS3NamespaceURI, false, "AS3::name()"},
      {kAS3NamespaceURI, true, "AS3.name()"},
      {kProxyNamespaceURI, false, "flash_proxy::name()"},
      {"__AS3__.vec", false, "name()"},
      {nullptr, false, "name()"},
      {"", true, "name()"},
      {"flash.display", false, "flash.display::name()"},
  };
  for (const Row& r : rows) {
    const MethodThunkEntry entry = {&DescribeNoop, kUntypedArgs, "name", r.ns, PackMethod(0, 0, 0), nullptr};
    // As the two AS3 rows show, dotted replaces the "::" separator with ".". A null URI is
    // labelled "(none)" in the failure message.
    EXPECT_STREQ(entry.GetDisplayName(*vm, r.dotted).ToCStr(), r.text) << (r.ns ? r.ns : "(none)");
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
