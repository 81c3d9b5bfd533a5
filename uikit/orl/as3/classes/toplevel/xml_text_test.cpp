// The XML reader and writer against Python's XML libraries (C14N of what we write equals that of
// the text we read, lxml's names, pyexpat's errors through the reader's table), and the places
// where the tree stays sound: the depth cap, moved nodes, and text that must not end a construct.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/classes/toplevel/xml_reader.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

class XMLTextTest : public Testing::VMTest {
 protected:
  // The node that XML(text) gives, with its count; null with the error id in error.
  GcPtr<XML> Read(const std::string& text, int& error) {
    GcPtr<XML> node;
    node.Adopt(ConvertToXML(*vm, Value(ASString(strings->CreateString(text.data(), text.size())))));
    error = vm->IsExceptionPending() ? TakeErrorId(&kTypeErrorType) : 0;
    return error ? nullptr : node;
  }
  GcPtr<XML> Read(const std::string& text) {
    int error = 0;
    GcPtr<XML> node = Read(text, error);
    EXPECT_EQ(error, 0) << text;
    return node;
  }
  std::string Write(XML* node) {
    const ASString s = ToXMLStringOf(*vm, node);
    return std::string(s.ToCStr(), s.GetSize());
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static std::string Temp(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/xml_text_test_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Model() { return std::string(VISTREL_TESTDATA_DIR) + "/xml_model.py"; }
  // Debian's python3, which python3-lxml serves.
  static const char* Python() {
#ifdef VISTREL_XML_PYTHON3
    return VISTREL_XML_PYTHON3;
#else
    return "/usr/bin/python3";
#endif
  }
};

// Every element's and attribute's "{uri}local" in document order.
std::string NameList(XML* root) {
  std::string out;
  auto add = [&](XML* node) {
    const ASString& uri = node->GetNamespace()->GetUri();
    if (!uri.IsEmpty()) out += "{" + std::string(uri.ToCStr(), uri.GetSize()) + "}";
    out += std::string(node->GetName().ToCStr(), node->GetName().GetSize()) + "\n";
  };
  std::vector<XML*> pending{root};
  while (!pending.empty()) {
    XML* node = pending.back();
    pending.pop_back();
    XMLElementNode* e = node->AsElement();
    if (!e) continue;
    add(e);
    for (size_t i = 0; i < e->Attributes().GetSize(); ++i) add(e->Attributes()[i].Get());
    for (size_t i = e->GetChildCount(); i-- > 0;) pending.push_back(e->GetChild(i));
  }
  return out;
}

TEST_F(XMLTextTest, TheCorpusReadsAndWritesAsPythonReadsIt) {
  for (const char* name : {"namespaces", "text", "attributes", "deep"}) {
    SCOPED_TRACE(name);
    const std::string original = std::string(VISTREL_TESTDATA_DIR) + "/xml/" + name + ".xml";
    GcPtr<XML> root = Read(Slurp(original));
    ASSERT_TRUE(root);
    XMLSettings& settings = XMLSettingsOf(*vm);
    settings.prettyPrinting = 0;
    const std::string plain = Temp(std::string(name) + ".plain", Write(root.Get()));
    settings.prettyPrinting = 1;
    const std::string pretty = Temp(std::string(name) + ".pretty", Write(root.Get()));
    const std::string names = Temp(std::string(name) + ".names", NameList(root.Get()));
    Calyxa::Testing::ChildResult same = Calyxa::Testing::RunChildProcess({Python(), Model(), "same", original, plain, pretty});
    EXPECT_EQ(same.ExitCode, 0) << same.Output;
    Calyxa::Testing::ChildResult listed = Calyxa::Testing::RunChildProcess({Python(), Model(), "names", original, names});
    EXPECT_EQ(listed.ExitCode, 0) << listed.Output;
  }
}

TEST_F(XMLTextTest, MalformedTextRaisesWhatPyexpatsErrorMapsTo) {
  const std::vector<std::string> inputs = {
      "<a>",          "<a/><b/>",        "<a x=\"1\" x=\"2\"/>", "<a><![CDATA[x</a>", "<a>&</a>", "<p:a/>",
      "<a></b>",      "<a><b></a>",      "<a x=1/>",             "<a>\xff</a>",       "<a/>junk", "<a><!-- x",
      "<a><b/></a><", "<?xml version='1.0'?><a/>",
  };
  std::vector<std::string> args = {Python(), Model(), "errors"};
  for (const std::string& text : inputs) {
    std::string hex;
    for (unsigned char c : text) {
      char pair[3];
      std::snprintf(pair, sizeof(pair), "%02x", c);
      hex += pair;
    }
    args.push_back(hex);
  }
  const Calyxa::Testing::ChildResult model = Calyxa::Testing::RunChildProcess(args);
  ASSERT_EQ(model.ExitCode, 0) << model.Output;
  std::istringstream expected(model.Output);
  for (const std::string& text : inputs) {
    int want = -1;
    expected >> want;
    int error = 0;
    Read(text, error);
    EXPECT_EQ(error, want) << text;
  }
}

TEST_F(XMLTextTest, NestingPastTheCapIsMalformed) {
  const size_t depth = XMLTextReader::kMaxDepth + 1;
  std::string text;
  for (size_t i = 0; i < depth; ++i) text += "<d>";
  for (size_t i = 0; i < depth; ++i) text += "</d>";
  int error = 0;
  Read(text, error);
  EXPECT_EQ(error, 1090);
  text = text.substr(3, text.size() - 7);
  EXPECT_TRUE(Read(text));
}

// Names that read without namespaces but that no writer could give back (a second ":", an empty
// part) are refused as a name beginning with ":" is.
TEST_F(XMLTextTest, NamesThatCannotBeWrittenBackAreRefused) {
  for (const char* text : {"<:a/>", "<p::x xmlns:p=\"u\"/>", "<a:/>", "<a p::x=\"1\"/>", "<a xmlns::p=\"u\"/>", "<a xmlns:=\"u\"/>", "<p:1 xmlns:p=\"u\"/>", "<a q:8=\"1\"/>"}) {
    int error = 0;
    Read(text, error);
    EXPECT_EQ(error, 1084) << text;
  }
  EXPECT_TRUE(Read("<p:x xmlns:p=\"u\" p:y=\"1\"/>"));
  // An unbound attribute prefix reads as none: with the same name unprefixed, a duplicate.
  int error = 0;
  Read("<a x=\"1\" q:x=\"2\"/>", error);
  EXPECT_EQ(error, 1104);
}

TEST_F(XMLTextTest, AMovedNodeLeavesItsFormerParent) {
  GcPtr<XML> a = Read("<a><b/></a>");
  GcPtr<XML> c = Read("<c/>");
  XML* b = a->AsElement()->GetChild(0);
  ASSERT_TRUE(c->AsElement()->AppendChild(Value(static_cast<Object*>(b))));
  EXPECT_EQ(a->AsElement()->GetChildCount(), 0u);
  EXPECT_EQ(b->GetParent(), c.Get());
  // Now c holds b: putting c under b would make a loop.
  EXPECT_FALSE(b->AsElement()->AppendChild(Value(static_cast<Object*>(c.Get()))));
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1118);
  EXPECT_EQ(Write(c.Get()), "<c>\n  <b/>\n</c>");
}

TEST_F(XMLTextTest, WrittenTextAlwaysReadsBack) {
  // A namespace URI that holds a quote and markup; comment and instruction texts that would end
  // their construct early.
  GcPtr<XML> a = Read("<a/>");
  ASSERT_TRUE(a->SetNamespaceValue(StrValue("u\"<&")));
  a->AsElement()->AddInScopeNamespace(MakeXMLNamespace(*vm, Str("v\"x"), StrValue("p")).Get());
  GcPtr<XML> comment;
  comment.Adopt(MakeCommentNode(*vm, Str("a--b-"), nullptr));
  GcPtr<XML> instruction;
  instruction.Adopt(MakeProcessingInstruction(*vm, Str("t"), Str("x?>y"), nullptr));
  ASSERT_TRUE(a->AsElement()->AppendChild(Value(static_cast<Object*>(comment.Get()))));
  ASSERT_TRUE(a->AsElement()->AppendChild(Value(static_cast<Object*>(instruction.Get()))));
  const std::string written = Write(a.Get());
  XMLSettings& settings = XMLSettingsOf(*vm);
  settings.ignoreComments = 0;
  settings.ignoreProcessingInstructions = 0;
  GcPtr<XML> again = Read(written);
  ASSERT_TRUE(again) << written;
  EXPECT_EQ(std::string(again->GetNamespace()->GetUri().ToCStr()), "u\"<&");
  EXPECT_EQ(Write(again.Get()), written);
}

TEST_F(XMLTextTest, EqualityComparesTreesWithoutRecursion) {
  // Deeper than the reader's cap: trees this deep are built by appends.
  GcPtr<XML> left = Read("<d/>");
  GcPtr<XML> right = Read("<d/>");
  for (GcPtr<XML>* root : {&left, &right}) {
    XMLElementNode* tip = (*root)->AsElement();
    for (int i = 0; i < 3000; ++i) {
      GcPtr<XMLElementNode> child;
      child.Adopt(MakeElement(*vm, vm->GetPublicNamespace(), Str("d"), nullptr));
      ASSERT_TRUE(tip->AppendChild(Value(static_cast<Object*>(child.Get()))));
      tip = child.Get();
    }
  }
  EXPECT_EQ(left->Equals(right.Get()), 1);
  GcPtr<XML> copy;
  copy.Adopt(left->DeepCopy(nullptr));
  EXPECT_EQ(copy->Equals(left.Get()), 1);
  EXPECT_EQ(Write(copy.Get()).size(), Write(left.Get()).size());
  XMLList* all = MakeList(*vm, nullptr, nullptr, nullptr);
  left->GetDescendants(*all, Multiname(vm->GetPublicNamespace(), StrValue("d")));
  EXPECT_EQ(all->GetLength(), 3000u);
  all->Release();
  // The trees hold their parents: the collector reclaims them.
  left = nullptr;
  right = nullptr;
  copy = nullptr;
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
