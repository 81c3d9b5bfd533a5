/*
 * Tests for the XML reader and writer. They cover walk order and pruning, the element finders,
 * typed attribute parsing with defaults, and the error line for a missing file. They also check
 * that external entities and the depth limit hold whatever options are passed. On the writer side
 * they cover where elements nest, escaping, sticky failures and the rules of SetRoot. Each parsed
 * document is released with FreeDocumentOf and each writer with Destroy.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_xml_reader.h"
#include "sdk/foundation/znx_xml_writer.h"

namespace {

// Files go under the test temporary directory with a common prefix, so tests that share a
// directory do not clash on names.
std::string XmlTempPath(const char* name) { return testing::TempDir() + "znx_xml_" + name; }

std::string ReadXmlFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records element names, and other nodes as "#" plus libxml2's node type number (3 is text, 8 is
// comment). Returning false at "skip" records that element but stops the walk from entering its
// children.
bool Collect(xmlNode* node, void* context) {
  auto* seen = static_cast<std::vector<std::string>*>(context);
  seen->push_back(node->type == XML_ELEMENT_NODE ? reinterpret_cast<const char*>(node->name)
                                                 : "#" + std::to_string(node->type));
  return !ZnxXmlReader::IsElementNamed(node, "skip");
}

TEST(ZnxXmlReader, WalkIsDepthFirstAndVisitorPrunes) {
  xmlNode* root = ZnxXmlReader::ReadText(
      "<a><b>t<c/></b><skip><hidden/></skip><!--n--><d/></a>", 0, nullptr);
  ASSERT_NE(root, nullptr);
  std::vector<std::string> seen;
  ZnxXmlReader::Walk(root, Collect, &seen);
  // "hidden" is missing because the visitor pruned "skip". The text "t" appears before "c" because
  // the walk is depth first in document order.
  const std::vector<std::string> expected = {"a", "b", "#3", "c", "skip", "#8", "d"};
  EXPECT_EQ(seen, expected);

  EXPECT_EQ(ZnxXmlReader::FindElement(root, "a"), root);
  xmlNode* b = ZnxXmlReader::FindElement(root, "b");
  ASSERT_NE(b, nullptr);
  // "c" is a grandchild of the root, and FindChildElement looks only one level down.
  EXPECT_EQ(ZnxXmlReader::FindChildElement(root, "c"), nullptr);  // only direct children
  EXPECT_NE(ZnxXmlReader::FindChildElement(b, "c"), nullptr);
  // A text node's name is "text", and the name test does not look at the type.
  EXPECT_TRUE(ZnxXmlReader::IsElementNamed(b->children, "text"));
  // FindChildElement also requires an element node, so the text node is not found by its name.
  EXPECT_EQ(ZnxXmlReader::FindChildElement(b, "text"), nullptr);
  ZnxXmlReader::FreeDocumentOf(root);
  // A null node is accepted and does nothing.
  ZnxXmlReader::FreeDocumentOf(nullptr);

  // Mismatched tags fail to parse, and ReadText returns null without printing.
  EXPECT_EQ(ZnxXmlReader::ReadText("<a><b></a>", 0, nullptr), nullptr);
  EXPECT_EQ(ZnxXmlReader::ReadText(nullptr, 0, nullptr), nullptr);
}

TEST(ZnxXmlReader, TypedAttributes) {
  xmlNode* e = ZnxXmlReader::ReadText(
      "<e yes='YES' dis='Disabled' one='1' on='On' n12='12abc' letters='abc' neg=' -7'"
      " big='99999999999' f='2.5x' plus='+3' txt='v' xml:lang='fr'/>",
      0, nullptr);
  ASSERT_NE(e, nullptr);
  struct BoolCase {
    const char* name;
    bool whenDefaultFalse;
    bool whenDefaultTrue;
  };
  // "1" is in neither word list, so the default comes back. "YES" and "Disabled" match regardless
  // of letter case.
  for (BoolCase c : {BoolCase{"yes", true, true}, BoolCase{"dis", false, false},
                     BoolCase{"one", false, true}, BoolCase{"on", true, true},
                     BoolCase{"missing", false, true}}) {
    EXPECT_EQ(ZnxXmlReader::GetAttributeBool(e, c.name, false), c.whenDefaultFalse) << c.name;
    EXPECT_EQ(ZnxXmlReader::GetAttributeBool(e, c.name, true), c.whenDefaultTrue) << c.name;
  }
  struct IntCase {
    const char* name;
    int32_t expected;
  };
  // from_chars stops at the first non-digit, so "12abc" gives 12. " -7" and "+3" parse because
  // NumberStart skips white space and one plus sign. "big" overflows 32 bits and falls back to the
  // default.
  for (IntCase c : {IntCase{"n12", 12}, IntCase{"letters", -1}, IntCase{"neg", -7},
                    IntCase{"big", -1}, IntCase{"plus", 3}, IntCase{"missing", -1}}) {
    EXPECT_EQ(ZnxXmlReader::GetAttributeInt(e, c.name, -1), c.expected) << c.name;
  }
  // Float parsing likewise takes the leading "2.5" and ignores the trailing "x".
  EXPECT_EQ(ZnxXmlReader::GetAttributeFloat(e, "f", 0.0f), 2.5f);
  EXPECT_EQ(ZnxXmlReader::GetAttributeFloat(e, "letters", 9.0f), 9.0f);
  EXPECT_EQ(ZnxXmlReader::GetAttribute(e, "txt", "d"), "v");
  EXPECT_EQ(ZnxXmlReader::GetAttribute(e, "missing", "d"), "d");
  // A null default yields an empty string, not a failure.
  EXPECT_TRUE(ZnxXmlReader::GetAttribute(e, "missing", nullptr).IsEmpty());
  EXPECT_TRUE(ZnxXmlReader::HasAttribute(e, "txt"));
  // "xml:lang" is looked up under its local name in the XML namespace, which is where the parser
  // files it.
  EXPECT_TRUE(ZnxXmlReader::HasAttribute(e, "xml:lang"));
  EXPECT_EQ(ZnxXmlReader::GetAttribute(e, "xml:lang", nullptr), "fr");
  EXPECT_FALSE(ZnxXmlReader::HasAttribute(e, "xml:space"));
  EXPECT_FALSE(ZnxXmlReader::HasAttribute(e, "missing"));
  // SetAttribute replaces an existing value here and adds a new attribute on the next line.
  EXPECT_TRUE(ZnxXmlReader::SetAttribute(e, "txt", "w"));
  EXPECT_TRUE(ZnxXmlReader::SetAttribute(e, "new", "x"));
  EXPECT_EQ(ZnxXmlReader::GetAttribute(e, "txt", nullptr), "w");
  EXPECT_EQ(ZnxXmlReader::GetAttribute(e, "new", nullptr), "x");
  ZnxXmlReader::FreeDocumentOf(e);
}

TEST(ZnxXmlReader, MissingFileIsReportedOnStandardOutput) {
  std::string path = XmlTempPath("absent.xml");
  // Removing the file first makes sure it is absent, so the read fails.
  std::remove(path.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZnxXmlReader::ReadFile(path.c_str(), 0, nullptr), nullptr);
  // The error line goes to standard output, not standard error, and names the path.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: Cannot read file " + path + "\n");
}

TEST(ZnxXmlReader, FilesNeverReachOutsideThemselvesWhateverTheOptions) {
  std::string secret = XmlTempPath("secret.txt");
  std::ofstream(secret) << "TOP-SECRET";
  std::string doc = XmlTempPath("xxe.xml");
  // The document declares an external entity that points at the secret file and uses it as the
  // root's content.
  std::ofstream(doc) << "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" << secret
                     << "'>]>\n<r>&x;</r>\n";
  const int unsafe = XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_HUGE;
  // Standard output is captured because ReadFile prints an error line if the entity makes the
  // parse fail.
  testing::internal::CaptureStdout();
  xmlParserCtxt* context = xmlNewParserCtxt();
  // ReadFile uses a different libxml2 call with and without a parser context, so both paths are
  // run.
  for (xmlParserCtxt* ctx : {static_cast<xmlParserCtxt*>(nullptr), context}) {
    xmlNode* root = ZnxXmlReader::ReadFile(doc.c_str(), unsafe, ctx);
    // Either outcome is accepted, no root or a root without the secret; the check is only that the
    // secret text never appears.
    if (root) {
      xmlChar* text = xmlNodeGetContent(root);
      EXPECT_EQ(std::string(text ? reinterpret_cast<const char*>(text) : "").find("TOP-SECRET"),
                std::string::npos);
      xmlFree(text);
      ZnxXmlReader::FreeDocumentOf(root);
    }
  }
  xmlFreeParserCtxt(context);
  testing::internal::GetCapturedStdout();

  // Without the huge option the parser's depth limit holds.
  std::string deep;
  // This nesting is deeper than the parser's default depth limit. XML_PARSE_HUGE would lift that
  // limit, but SafeOptions strips it, so the parse fails.
  for (int i = 0; i < 5000; ++i) deep += "<d>";
  for (int i = 0; i < 5000; ++i) deep += "</d>";
  EXPECT_EQ(ZnxXmlReader::ReadText(deep.c_str(), XML_PARSE_HUGE, nullptr), nullptr);

  // NOBLANKS does not reach outside the input, so it survives next to the added NONET while every
  // unsafe bit is removed.
  int options = ZnxXmlReader::SafeOptions(unsafe | XML_PARSE_NOBLANKS);
  EXPECT_EQ(options & unsafe, 0);
  EXPECT_NE(options & XML_PARSE_NONET, 0);
  EXPECT_NE(options & XML_PARSE_NOBLANKS, 0);
}

TEST(ZnxXmlWriter, TopLevelElementsNestUnderTheFirstAndTextRoundTrips) {
  ZnxXmlWriter* w = ZnxXmlWriter::Create();
  ASSERT_TRUE(w->IsOk());
  EXPECT_TRUE(w->BeginElement("first"));
  // The value holds a quote and a "<", so saving must escape both for the read-back to match.
  EXPECT_TRUE(w->SetAttribute("q", "a\"<b"));
  EXPECT_TRUE(w->EndElement());
  // "first" was closed, so nothing is open and "second" goes under the root "first".
  EXPECT_TRUE(w->BeginElement("second"));
  // AddElement escapes its text, so the saved file holds "&lt;" and "&amp;", while reading it back
  // gives the original text.
  EXPECT_TRUE(w->AddElement("item", "x < y & z"));
  // Null text gives an empty element, not a failure.
  EXPECT_TRUE(w->AddElement("empty", nullptr));
  // The text goes into "second", the element on top of the stack.
  EXPECT_TRUE(w->AddText("tail&"));
  EXPECT_TRUE(w->EndElement());
  std::string path = XmlTempPath("written.xml");
  ASSERT_TRUE(w->Save(path.c_str()));
  ZnxXmlWriter::Destroy(w);

  std::string saved = ReadXmlFile(path);
  EXPECT_NE(saved.find("encoding=\"utf-8\""), std::string::npos);
  EXPECT_NE(saved.find("x &lt; y &amp; z"), std::string::npos);
  // Save switches on indentation, so the nested "second" starts on its own line with two spaces.
  EXPECT_NE(saved.find("\n  <second>"), std::string::npos) << saved;

  xmlNode* root = ZnxXmlReader::ReadFile(path.c_str(), 0, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(ZnxXmlReader::IsElementNamed(root, "first"));
  EXPECT_EQ(ZnxXmlReader::GetAttribute(root, "q", nullptr), "a\"<b");
  xmlNode* second = ZnxXmlReader::FindChildElement(root, "second");
  ASSERT_NE(second, nullptr);
  xmlNode* item = ZnxXmlReader::FindChildElement(second, "item");
  ASSERT_NE(item, nullptr);
  xmlChar* text = xmlNodeGetContent(item);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "x < y & z");
  xmlFree(text);
  text = xmlNodeGetContent(second);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(text)).find("tail&"), std::string::npos);
  xmlFree(text);
  ZnxXmlReader::FreeDocumentOf(root);
}

// Each case first builds a valid root and then makes one failing call. After that every operation,
// including Save, must return false and leave no file behind.
TEST(ZnxXmlWriter, FailuresAreStickyAndNothingIsSaved) {
  std::string path = XmlTempPath("never.xml");
  struct Case {
    const char* what;
    bool (*fail)(ZnxXmlWriter*);
  };
  const Case cases[] = {
      {"end with nothing open", [](ZnxXmlWriter* w) { return w->EndElement(); }},
      {"text with nothing open", [](ZnxXmlWriter* w) { return w->AddText("t"); }},
      {"attribute with nothing open", [](ZnxXmlWriter* w) { return w->SetAttribute("a", "b"); }},
      {"element without a name", [](ZnxXmlWriter* w) { return w->BeginElement(nullptr); }},
  };
  for (const Case& c : cases) {
    // The file is removed before each case, so the ifstream check shows that this Save wrote
    // nothing.
    std::remove(path.c_str());
    ZnxXmlWriter* w = ZnxXmlWriter::Create();
    ASSERT_TRUE(w->BeginElement("root")) << c.what;
    ASSERT_TRUE(w->EndElement()) << c.what;
    EXPECT_FALSE(c.fail(w)) << c.what;
    EXPECT_FALSE(w->IsOk()) << c.what;
    EXPECT_FALSE(w->BeginElement("more")) << c.what;
    EXPECT_FALSE(w->SetRoot(nullptr)) << c.what;
    EXPECT_FALSE(w->Save(path.c_str())) << c.what;
    EXPECT_FALSE(std::ifstream(path).good()) << c.what;
    ZnxXmlWriter::Destroy(w);
  }

  ZnxXmlWriter* w = ZnxXmlWriter::Create();
  // A fresh writer has no root, so Save fails.
  EXPECT_FALSE(w->Save(path.c_str()));  // no root
  // SetRoot(nullptr) with no root sets the writer's state to failed and returns false.
  EXPECT_FALSE(w->SetRoot(nullptr));
  ZnxXmlWriter::Destroy(w);
}

TEST(ZnxXmlWriter, SetRootAcceptsOnlyAFreeElementOfItsDocument) {
  ZnxXmlWriter* w = ZnxXmlWriter::Create();
  // The node belongs to the writer's document and has no parent, which is what SetRoot requires.
  xmlNode* own = xmlNewDocNode(w->GetDocument(), nullptr, BAD_CAST "own", nullptr);
  EXPECT_TRUE(w->SetRoot(own));
  EXPECT_EQ(w->GetRoot(), own);
  EXPECT_TRUE(w->BeginElement("child"));
  // With a root set, BeginElement attaches under it.
  EXPECT_EQ(own->children, w->GetRoot()->children);
  ASSERT_NE(own->children, nullptr);
  xmlNode* other = xmlNewDocNode(w->GetDocument(), nullptr, BAD_CAST "other", nullptr);
  // A root already exists, so the call leaves everything as it is and still returns true. "other"
  // stays free and is freed by the test.
  EXPECT_TRUE(w->SetRoot(other));  // a root exists: nothing changes
  EXPECT_EQ(w->GetRoot(), own);
  xmlFreeNode(other);
  ZnxXmlWriter::Destroy(w);

  xmlDoc* foreign = xmlNewDoc(nullptr);
  xmlNode* stranger = xmlNewDocNode(foreign, nullptr, BAD_CAST "s", nullptr);
  w = ZnxXmlWriter::Create();
  // A node of another document is rejected and stays owned by the test, which frees it along with
  // its document.
  EXPECT_FALSE(w->SetRoot(stranger));
  ZnxXmlWriter::Destroy(w);
  xmlFreeNode(stranger);
  xmlFreeDoc(foreign);
}

}  // namespace
