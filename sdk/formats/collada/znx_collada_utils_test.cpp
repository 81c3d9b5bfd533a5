// Document helpers, numbers and sources, on small documents parsed here with libxml2.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"

namespace {

using namespace ZnxColladaUtils;
using collada_test::Snippet;

// Each row gives a text, whether the parse should succeed and the value it should leave; nonzero
// finite values are checked to a relative 1e-15, a few units in the last place.
TEST(ColladaNumbersTest, ParseDoubleMatchesCorrectRounding) {
  // Expected values are C++ literals, which the compiler rounds as Python's float() does.
  struct Row {
    const char* text;
    bool ok;
    double value;
  };
  // Rows expecting infinity check that the value left behind is infinite even though the parse
  // reports failure.
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {"  -1.5e2", true, -150.0},
      {".5", true, 0.5},
      {"5.", true, 5.0},
      {"1e308", true, 1e308},
      {"1e-400", true, 0.0},
      {"0.1", true, 0.1},
      {"3.14159265358979323846", true, 3.14159265358979323846},
      {"123456789.123456789", true, 123456789.123456789},
      {"2.2250738585072014e-308", true, 2.2250738585072014e-308},
      {"-7E+3", true, -7000.0},
      {"+", false, 0.0},
      {"", false, 0.0},
      {"x1", false, 0.0},
      {"1e400", false, inf},
      {"1e-1100", false, inf},
  };
  for (const Row& row : rows) {
    // Starting at -1 shows that a failing row expecting 0 had its value written by the parser, not
    // left alone.
    double value = -1.0;
    EXPECT_EQ(ParseDouble(row.text, value), row.ok) << row.text;
    // Infinity and zero are compared exactly: a tolerance scaled by infinity makes EXPECT_NEAR
    // meaningless, and one scaled by zero is zero anyway.
    if (std::isinf(row.value)) {
      EXPECT_EQ(value, inf) << row.text;
    } else if (row.value == 0.0) {
      EXPECT_EQ(value, 0.0) << row.text;
    } else {
      EXPECT_NEAR(value, row.value, std::fabs(row.value) * 1e-15) << row.text;
    }
  }
}

TEST(ColladaNumbersTest, ParseDoubleRoundsAsTheCLibrary) {
  // glibc's strtod rounds correctly; the test runs in the "C" locale.
  std::mt19937_64 random(97);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  std::uniform_int_distribution<int> precision(1, 19);
  // Each of the 20000 rounds parses two texts drawn from the seeded generator, so every run checks
  // the same 40000 texts.
  for (int i = 0; i < 20000; ++i) {
    char text[64];
    // Mantissas in [-1, 1) scaled by 10^-30 to 10^30, written in exponent form with 1 to 19 digits
    // after the point; each parse must equal strtod bit for bit.
    std::snprintf(text, sizeof text, "%.*e", precision(random), mantissa(random) * std::pow(10.0, exponent(random)));
    double value = 0.0;
    ASSERT_TRUE(ParseDouble(text, value)) << text;
    EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
    // Then a fixed-point text of a value in [-1000, 1000) with 0 to 9 decimals, the precision
    // taken modulo 10.
    std::snprintf(text, sizeof text, "%.*f", precision(random) % 10, mantissa(random) * 1000.0);
    ASSERT_TRUE(ParseDouble(text, value)) << text;
    EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
  }
}

TEST(ColladaNumbersTest, ParsersReportWhereTheyStopped) {
  const char* text = "+";
  const char* end = nullptr;
  double value = 1.0;
  EXPECT_FALSE(ParseDouble(text, value, &end));
  // The failed parse of "+" still consumes the sign, so `end` lands one past it.
  EXPECT_EQ(end, text + 1);
  // An exponent without digits belongs to the number.
  text = "2e next";
  EXPECT_TRUE(ParseDouble(text, value, &end));
  EXPECT_EQ(value, 2.0);
  // `end` lands after the 'e', at the space, so a following read starts at " next".
  EXPECT_EQ(end, text + 2);

  int32_t number = 0;
  EXPECT_TRUE(ParseInt(" +12", number));
  EXPECT_EQ(number, 12);
  // One above the int32 maximum still succeeds and clamps to the maximum; the twenty-digit
  // negative clamps to the minimum.
  EXPECT_TRUE(ParseInt("2147483648", number));
  EXPECT_EQ(number, std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(ParseInt("-99999999999999999999", number));
  EXPECT_EQ(number, std::numeric_limits<int32_t>::min());
  EXPECT_FALSE(ParseInt("-", number));
  EXPECT_EQ(number, 0);

  ZnxVector4 vector(9.0, 9.0, 9.0, 9.0);
  EXPECT_TRUE(ParseVector("1 2 3", vector));
  // Three numbers fill x, y and z and set w to 1.
  EXPECT_EQ(vector, ZnxVector4(1.0, 2.0, 3.0, 1.0));
  vector.Set(9.0, 9.0, 9.0, 9.0);
  EXPECT_FALSE(ParseVector("1 2", vector));
  // With only two numbers the parse fails: x and y are read, z becomes 0 and w keeps its 9.
  EXPECT_EQ(vector, ZnxVector4(1.0, 2.0, 0.0, 9.0));
}

TEST(ColladaNumbersTest, MatricesTurnIntoTheRowVectorFormAndBack) {
  const std::string numbers = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16";
  ZnxMatrix matrix;
  // The text lists the matrix row by row; ParseMatrix transposes it, so matrix[0] holds the first
  // column 1 5 9 13 and matrix[3] the last.
  ASSERT_TRUE(ParseMatrix(numbers.c_str(), matrix));
  EXPECT_EQ(matrix[0], ZnxVector4(1.0, 5.0, 9.0, 13.0));
  EXPECT_EQ(matrix[3], ZnxVector4(4.0, 8.0, 12.0, 16.0));
  std::string expected;
  // Builds "1.000000 2.000000 ... 16.000000": MatrixToText writes the numbers back in the text's
  // order with six decimals, and MatrixToLine adds a line break.
  for (int i = 1; i <= 16; ++i) expected += std::to_string(i) + ".000000" + (i < 16 ? " " : "");
  EXPECT_EQ(std::string(MatrixToText(matrix).CStr()), expected);
  EXPECT_EQ(std::string(MatrixToLine(matrix).CStr()), expected + "\n");
  // The COLLADA translation column lands in the SDK's translation row.
  ZnxAffineMatrix affine;
  // 7, 8 and 9 sit in the last column of the text.
  ASSERT_TRUE(ParseMatrix("1 0 0 7 0 1 0 8 0 0 1 9 0 0 0 1", affine));
  EXPECT_EQ(affine.GetTranslation(), ZnxVector4(7.0, 8.0, 9.0, 1.0));
  EXPECT_EQ(std::string(Vector4ToText(ZnxVector4(1.0, -0.5, 0.0, 2.0)).CStr()),
            "1.000000 -0.500000 0.000000 2.000000");
}

TEST(ColladaUtilsTest, UrlsTargetsAndEscapes) {
  Snippet doc(
      "<r><a url=\"#box\" source=\"#src\" target=\"box/translate.X\"/>"
      "<b url=\"box\" target=\"#box/scale\"/><c/></r>");
  _xmlNode* a = FindChildElement(doc.Root(), "a");
  _xmlNode* b = FindChildElement(doc.Root(), "b");
  _xmlNode* c = FindChildElement(doc.Root(), "c");
  // a's url "#box" gives "box"; b's "box" has no '#', so its url id is empty, while a's target
  // without '#' is kept whole.
  EXPECT_STREQ(GetUrlId(a).CStr(), "box");
  EXPECT_STREQ(GetUrlId(b).CStr(), "");
  EXPECT_STREQ(GetSourceId(a).CStr(), "src");
  EXPECT_STREQ(GetTargetId(a).CStr(), "box/translate.X");
  EXPECT_STREQ(GetTargetId(b).CStr(), "box/scale");
  EXPECT_STREQ(GetTargetId(c).CStr(), "");
  EXPECT_STREQ(MakeUrl("box").CStr(), "#box");
  EXPECT_STREQ(DecodePercentEscapes("a%20b").CStr(), "a b");
  // A cut-short or non-hexadecimal escape empties the whole result rather than leaving "a".
  EXPECT_STREQ(DecodePercentEscapes("a%2").CStr(), "");
  EXPECT_STREQ(DecodePercentEscapes("a%zz").CStr(), "");
  EXPECT_STREQ(GetAttribute(nullptr, "id").CStr(), "");
  EXPECT_EQ(FindChildElement(nullptr, "a"), nullptr);
}

// n1 holds x and n2, and n2 holds n3; a text node lies between n1 and n4, and only the first
// technique has a profile.
TEST(ColladaUtilsTest, NavigationFollowsDocumentOrder) {
  Snippet doc(
      "<r><n id=\"1\"><x/><n id=\"2\"><n id=\"3\"/></n></n>text<n id=\"4\"/>"
      "<technique profile=\"A\"/><technique/><m name=\"q\"/></r>");
  std::vector<_xmlNode*> found;
  CollectDescendantElements(doc.Root(), "n", found);
  std::vector<std::string> ids;
  for (_xmlNode* node : found) ids.push_back(GetAttribute(node, "id").CStr());
  // n1 comes before its nested n2 and n3, and n4 after them: matches precede their descendants, in
  // document order.
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
  _xmlNode* first = FindChildElement(doc.Root(), "n");
  // Passing n1 as `after` skips it and its subtree, since n2 and n3 are not children of the root,
  // so the next child named n is n4.
  EXPECT_STREQ(GetAttribute(FindChildElement(doc.Root(), "n", first), "id").CStr(), "4");
  // A child without the attribute is judged by the default value.
  EXPECT_TRUE(IsNamed(FindChildElementByAttribute(doc.Root(), "profile", "", ""), "n"));
  // m is the only child with a "name" attribute; the others have none, and the default "" does not
  // equal "q".
  EXPECT_TRUE(IsNamed(FindChildElementByAttribute(doc.Root(), "name", "q"), "m"));
  EXPECT_STREQ(GetAttribute(FindTechniqueByProfile(doc.Root(), "A"), "profile").CStr(), "A");
  // The second technique has no profile, which reads as "", so the empty profile finds it.
  EXPECT_NE(FindTechniqueByProfile(doc.Root(), ""), nullptr);
}

TEST(ColladaUtilsTest, DescendantWalkSurvivesDeepDocuments) {
  // Deeper than any call stack would allow a recursive walk under the sanitizers.
  constexpr int kDepth = 200000;
  xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr node = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("node"));
  xmlDocSetRootElement(document, node);
  // After the loop `node` is the deepest element, 200000 levels below the root.
  for (int i = 0; i < kDepth; ++i) node = xmlNewChild(node, nullptr, reinterpret_cast<const xmlChar*>("node"), nullptr);
  std::vector<_xmlNode*> found;
  CollectDescendantElements(xmlDocGetRootElement(document), "node", found);
  // The root itself is not collected, so exactly kDepth matches come back.
  EXPECT_EQ(found.size(), size_t(kDepth));
  // xmlFreeDoc frees the tree recursively; unlink the chain from the bottom up instead.
  while (node->parent && node->parent->type == XML_ELEMENT_NODE) {
    xmlNodePtr parent = node->parent;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    node = parent;
  }
  // The root left after the loop has no element children, so freeing the document no longer
  // recurses through the chain.
  xmlFreeDoc(document);
}

TEST(ColladaUtilsTest, UnitsAndNames) {
  Snippet doc("<r><unit meter=\"0.01\"/><unit/><unit meter=\"none\"/></r>");
  _xmlNode* centimetre = FindChildElement(doc.Root(), "unit");
  _xmlNode* plain = FindChildElement(doc.Root(), "unit", centimetre);
  _xmlNode* broken = FindChildElement(doc.Root(), "unit", plain);
  // 0.01 m is one centimetre, scale factor 1; a missing meter reads as one metre, 100; "none"
  // parses to 0 and gives 0.
  EXPECT_DOUBLE_EQ(ReadUnit(centimetre).GetScaleFactor(), 1.0);
  EXPECT_DOUBLE_EQ(ReadUnit(plain).GetScaleFactor(), 100.0);
  EXPECT_DOUBLE_EQ(ReadUnit(broken).GetScaleFactor(), 0.0);

  ZnxManager* manager = ZnxManager::Create();
  ZnxNode* byId = ZnxNode::Create(manager, "");
  // The empty name falls back to the id, which is also stored as COLLADA_ID.
  SetNameAndColladaId(byId, "", "box");
  EXPECT_STREQ(byId->GetName(), "box");
  EXPECT_STREQ(byId->FindProperty("COLLADA_ID").Get<ZnxString>().CStr(), "box");
  ZnxNode* byName = ZnxNode::Create(manager, "");
  // An empty id names nothing and makes no COLLADA_ID property.
  SetNameAndColladaId(byName, "named", "");
  EXPECT_STREQ(byName->GetName(), "named");
  EXPECT_FALSE(byName->FindProperty("COLLADA_ID").IsValid());
  manager->Destroy();

  const int32_t records[2] = {3, 5};
  // Each int32 is a one-integer record; a null pointer compares equal to anything.
  EXPECT_EQ(CompareLeadingInt(&records[0], &records[1]), -1);
  EXPECT_EQ(CompareLeadingInt(&records[1], &records[0]), 1);
  EXPECT_EQ(CompareLeadingInt(&records[0], nullptr), 0);
}

TEST(ColladaSourceTest, AccessorsSelectComponentsAndFill) {
  Snippet doc(
      "<mesh>"
      "<source id=\"uv\"><float_array count=\"9\">0 1 2 3 4 5 6 7 8</float_array>"
      "<technique_common><accessor count=\"3\" stride=\"3\"/></technique_common></source>"
      "<source id=\"rgba\"><float_array count=\"8\">0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8</float_array>"
      "<technique_common><accessor count=\"2\" stride=\"4\"/></technique_common></source>"
      "</mesh>");
  ZnxColladaSource uv(FindChildElementByAttribute(doc.Root(), "id", "uv"), ZnxColladaSource::eFloatArray);
  EXPECT_EQ(uv.GetCount(), 3);
  EXPECT_EQ(uv.GetStride(), 3);
  EXPECT_TRUE(uv.IsUsable());
  double pairs[6] = {};
  // Two numbers of every three are taken: 0 1, skip 2, 3 4, skip 5, 6 7, skip 8.
  EXPECT_EQ(ReadNumbers(uv.GetText(), pairs, 6, 0, 2, 3, 0, 2, 2, 1.0), 6);
  EXPECT_EQ(std::vector<double>(pairs, pairs + 6), (std::vector<double>{0, 1, 3, 4, 6, 7}));
  // One number of every three goes into pairs whose second slot is filled with 1.0, overwriting
  // the 1, 4 and 7 of the previous read; 3 is returned, the numbers actually read.
  EXPECT_EQ(ReadNumbers(uv.GetText(), pairs, 3, 0, 1, 3, 0, 1, 2, 1.0), 3);
  EXPECT_EQ(std::vector<double>(pairs, pairs + 6), (std::vector<double>{0, 1, 3, 1, 6, 1}));
  // One selected number more than the capacity reads nothing.
  double all[9] = {};
  EXPECT_EQ(ReadNumbers(uv.GetText(), all, 8, 0, 1, 1, 0, 1, 1, 0.0), 0);
  // A group of no components never advances: nothing is read.
  EXPECT_EQ(ReadNumbers(uv.GetText(), all, 9, 0, 1, 0, 0, 1, 1, 0.0), 0);

  ZnxColladaSource rgba(FindChildElementByAttribute(doc.Root(), "id", "rgba"), ZnxColladaSource::eFloatArray);
  double colours[8] = {};
  // Three of every four colour numbers are read into groups of four filled with 1.0, so 0.4 and
  // 0.8 are replaced and 6 numbers are counted.
  EXPECT_EQ(ReadNumbers(rgba.GetText(), colours, 6, 0, 3, rgba.GetStride(), 0, 3, 4, 1.0), 6);
  EXPECT_EQ(std::vector<double>(colours, colours + 8),
            (std::vector<double>{0.1, 0.2, 0.3, 1.0, 0.5, 0.6, 0.7, 1.0}));
}

TEST(ColladaSourceTest, CountsStridesAndArrays) {
  Snippet doc(
      "<lib>"
      "<source id=\"no-accessor\"><float_array count=\"3\">1 2 3</float_array><technique_common/></source>"
      "<source id=\"no-technique\"><float_array count=\"3\">1 2 3</float_array></source>"
      "<source id=\"idref\"><IDREF_array count=\"2\">a b</IDREF_array></source>"
      "<source id=\"zero-stride\"><float_array count=\"3\">1 2 3</float_array>"
      "<technique_common><accessor count=\"3\" stride=\"0\"/></technique_common></source>"
      "<source id=\"negative\"><float_array count=\"3\">1 2 3</float_array>"
      "<technique_common><accessor count=\"-1\"/></technique_common></source>"
      "<source id=\"too-many\"><float_array count=\"3\">1 2 3</float_array>"
      "<technique_common><accessor count=\"2\" stride=\"3\"/></technique_common></source>"
      "<source id=\"huge\"><float_array>1 2 3</float_array>"
      "<technique_common><accessor count=\"2000000000\"/></technique_common></source>"
      "</lib>");
  auto source = [&](const char* id, ZnxColladaSource::EArray array) {
    return ZnxColladaSource(FindChildElementByAttribute(doc.Root(), "id", id), array);
  };
  // A technique_common without an accessor gives count 0, while a source with no technique_common
  // takes its count of 3 from the float_array.
  EXPECT_EQ(source("no-accessor", ZnxColladaSource::eFloatArray).GetCount(), 0);
  EXPECT_EQ(source("no-technique", ZnxColladaSource::eFloatArray).GetCount(), 3);
  ZnxColladaSource names = source("idref", ZnxColladaSource::eNameArray);
  EXPECT_EQ(names.GetCount(), 2);
  EXPECT_STREQ(names.GetText(), "a b");
  // Asking an IDREF source for a float array finds no text.
  EXPECT_EQ(source("idref", ZnxColladaSource::eFloatArray).GetText(), nullptr);
  // A zero stride, a negative count, two groups of three from only three numbers, and a count of
  // two billion each make the source unusable.
  for (const char* id : {"zero-stride", "negative", "too-many", "huge"}) {
    EXPECT_FALSE(source(id, ZnxColladaSource::eFloatArray).IsUsable()) << id;
  }
  ZnxString tokens[2];
  // Tokens are read one per slot, so the second name "b" lands in tokens[1].
  EXPECT_EQ(ReadTokens(names.GetText(), tokens, 2, 0, 1, 1, 0, 1, 1, ""), 2);
  EXPECT_STREQ(tokens[1].CStr(), "b");
  // The array reports its length of 3, and each slot can be assigned before FreeStringArray
  // releases it.
  ZnxString* strings = NewStringArray(3);
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(GetStringArrayCount(strings), 3);
  strings[2] = "kept";
  FreeStringArray(strings);
}

TEST(ColladaSourceTest, InputsAndSemantics) {
  Snippet doc(
      "<lib><source id=\"s1\"/><source id=\"s2\"/>"
      "<sampler><input semantic=\"OUTPUT\" source=\"#unknown\"/><input semantic=\"OUTPUT\" source=\"#s2\"/>"
      "<input semantic=\"INPUT\" source=\"#s1\"/></sampler></lib>");
  ZnxColladaSourceMap sources;
  for (_xmlNode* child : ChildElements(doc.Root())) {
    if (IsNamed(child, "source")) sources[GetAttribute(child, "id").CStr()] = child;
  }
  _xmlNode* sampler = FindChildElement(doc.Root(), "sampler");
  // INPUT has a single input, whose source s1 is in the map.
  EXPECT_EQ(FindInputSource(sampler, "INPUT", sources), sources["s1"]);
  // Only the first input of a semantic counts, even when its source is unknown.
  EXPECT_EQ(FindInputSource(sampler, "OUTPUT", sources), nullptr);
  EXPECT_EQ(SemanticToLayerElement("TEXCOORD"), std::make_pair(6, 2));
  EXPECT_EQ(SemanticToLayerElement("NORMAL"), std::make_pair(1, 3));
  EXPECT_EQ(SemanticToLayerElement("TEXBINORMAL"), std::make_pair(2, 3));
  EXPECT_EQ(SemanticToLayerElement("TANGENT"), std::make_pair(0, 0));
}

TEST(ColladaSourceWriterTest, SourcesReadBackThroughTheirAccessors) {
  xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr mesh = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("mesh"));
  xmlDocSetRootElement(document, mesh);

  const ZnxVector4 points[2] = {ZnxVector4(1.0, 2.0, 3.0, 1.0), ZnxVector4(-4.5, 0.0, 6.25, 1.0)};
  // Two points are written as a "points" source under mesh and read back through an ordinary
  // ZnxColladaSource.
  _xmlNode* vectors = WriteVector4Source(mesh, "points", points, 2);
  ZnxColladaSource read(vectors, ZnxColladaSource::eFloatArray);
  EXPECT_EQ(read.GetCount(), 2);
  EXPECT_EQ(read.GetStride(), 3);
  // Each point takes one line of x, y and z with six decimals; w is not written, matching the
  // stride of 3.
  EXPECT_STREQ(read.GetText(), "\n1.000000 2.000000 3.000000\n-4.500000 0.000000 6.250000\n");
  std::vector<_xmlNode*> params;
  CollectDescendantElements(vectors, "param", params);
  ASSERT_EQ(params.size(), 3u);
  // The accessor's three params are found as descendants; the third is named "Z".
  EXPECT_STREQ(GetAttribute(params[2], "name").CStr(), "Z");

  std::vector<double> values(17);
  for (size_t i = 0; i < values.size(); ++i) values[i] = double(i);
  _xmlNode* floats = WriteFloatSource(mesh, "times", {ZnxString("TIME")}, values.data(), 17, true);
  ZnxColladaSource times(floats, ZnxColladaSource::eFloatArray);
  EXPECT_EQ(times.GetCount(), 17);
  double back[17] = {};
  // All 17 values read back, one number per group of one.
  EXPECT_EQ(ReadNumbers(times.GetText(), back, 17, 0, 1, 1, 0, 1, 1, 0.0), 17);
  EXPECT_EQ(back[16], 16.0);
  // A line break before every sixteenth value.
  const std::string text = times.GetText();
  EXPECT_EQ(text.substr(0, 10), "\n0.000000 ");
  // Sixteen values, 0 to 15, fill the first line, and 16 starts the next.
  EXPECT_NE(text.find(" 15.000000\n16.000000"), std::string::npos);

  // 30 names of three characters: the running total passes 70 at the 24th name.
  std::vector<ZnxString> names;
  for (int i = 0; i < 30; ++i) names.push_back(ZnxString(("n" + std::to_string(10 + i)).c_str()));
  _xmlNode* joints = WriteNameSource(mesh, "joints", names, "name", true);
  ZnxColladaSource nameSource(joints, ZnxColladaSource::eNameArray);
  const std::string nameText = nameSource.GetText();
  // n10 through n33 are the first 24 names, and the first line break past the start falls right
  // before n33.
  EXPECT_EQ(nameText.find('\n', 1), nameText.find("n33") - 1);
  // Thirty names hold two line breaks in all.
  EXPECT_EQ(std::count(nameText.begin(), nameText.end(), '\n'), 2);
  EXPECT_STREQ(ArrayElementName("IDREF"), "IDREF_array");
  // "double" has no array element name, so the answer is empty.
  EXPECT_STREQ(ArrayElementName("double"), "");

  _xmlNode* input = WriteInput(mesh, "VERTEX", "verts", 0, -1);
  // Offset 0 is written; a set of -1 writes no "set" attribute, and the source id gets its '#'.
  EXPECT_STREQ(GetAttribute(input, "offset").CStr(), "0");
  EXPECT_FALSE(HasAttribute(input, "set"));
  EXPECT_STREQ(GetAttribute(input, "source").CStr(), "#verts");
  // Freeing the document frees every source and input written under mesh.
  xmlFreeDoc(document);
}

}  // namespace
