// flash.xml's shells: new instances' variables, assignments read back, the stubs' lines.

#include "uikit/orl/as3/classes/xml/xml_shells.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// held keeps each constructed instance referenced for the whole test. TearDown clears it before
// the VM's own teardown runs.
class XmlShellsTest : public Testing::VMTest {
 protected:
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }
  // Looks a class up by its qualified name, such as "flash.xml.XMLDocument".
  Class* ClassOf(const char* name) { return vm->GetClassTraits(vm->MakeString(name), nullptr); }
  // Constructs with no arguments, so every variable holds the constructor's default.
  Value Make(const char* name) {
    Value made;
    ClassOf(name)->Construct(made, 0, nullptr);
    held.push_back(made);
    return made;
  }
  Value Get(const Value& on, const char* name) {
    Value out;
    on.GetObject()->GetProperty(Public(name), out);
    return out;
  }
  std::vector<Value> held;
};

// Setting firstChild and parentNode makes the document and the node point at each other.
TEST_F(XmlShellsTest, DocumentsCarryTheirVariablesAndStubEverythingElse) {
  const Value doc = Make("flash.xml.XMLDocument");
  ASSERT_TRUE(doc.GetObject());
  EXPECT_EQ(Get(doc, "nodeType").AsUInt(), 0u);
  EXPECT_STREQ(vm->ValueToString(Get(doc, "nodeName")).ToCStr(), "");
  EXPECT_FALSE(Get(doc, "ignoreWhite").ToBoolean());
  EXPECT_TRUE(Get(doc, "firstChild").IsNullObject());

  const Value node = Make("flash.xml.XMLNode");
  doc.GetObject()->SetProperty(Public("firstChild"), node);
  doc.GetObject()->SetProperty(Public("nodeName"), StrValue("root"));
  doc.GetObject()->SetProperty(Public("ignoreWhite"), Value(true));
  node.GetObject()->SetProperty(Public("parentNode"), doc);
  EXPECT_EQ(Get(doc, "firstChild").GetObject(), node.GetObject());
  EXPECT_STREQ(vm->ValueToString(Get(doc, "nodeName")).ToCStr(), "root");
  EXPECT_TRUE(Get(doc, "ignoreWhite").ToBoolean());

  // Clearing the output first means exactly one line is expected, the stub's report.
  output.lines.clear();
  Value result, text = StrValue("<a/>");
  doc.GetObject()->CallProperty(Public("parseXML"), result, 1, &text);
  // parseXML is a stub, so firstChild still points to the node assigned earlier.
  EXPECT_TRUE(Get(doc, "firstChild").GetObject() == node.GetObject());
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_EQ(output.lines[0].text, "The method parseXML() is not implemented\n");

  Value v;
  ClassOf("flash.xml.XMLNodeType")->GetProperty(Public("ELEMENT_NODE"), v);
  EXPECT_EQ(v.AsUInt(), 1u);
  ClassOf("flash.xml.XMLNodeType")->GetProperty(Public("TEXT_NODE"), v);
  EXPECT_EQ(v.AsUInt(), 3u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
