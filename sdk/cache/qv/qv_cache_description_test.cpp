/*
 * Tests the cache description against files in a scratch folder, covering round trips through
 * Write and Read, agreement with xmllint and Python's parser, which files are refused, and how odd
 * values are read. Each test builds descriptions through the public setters or writes raw XML with
 * a small helper. Read cases reuse one file name, which each case overwrites.
 */
#include "sdk/cache/qv/qv_cache_description.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "sdk/cache/qv/qv_test_text.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_test_tool.h"

namespace {

// A description file with the given children of the root.
std::string File(const ZnxTestFolder& folder, const std::string& body, const char* root = "Quarnell_Cache_File") {
  // Always writes "d.xml", so each call overwrites the previous case's file.
  return folder.WriteFile("d.xml", std::string("<?xml version=\"1.0\"?>\n<") + root + ">" + body + "</" + root + ">\n");
}

// A valid regular channel from 0 to 500 stepping by 250, used as the baseline that reads.
constexpr const char* kChannel =
    "<channel0 ChannelName=\"pts\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"Points\" "
    "SamplingType=\"Regular\" SamplingRate=\"250\" StartTime=\"0\" EndTime=\"500\"/>";

bool Reads(const ZnxTestFolder& folder, const std::string& body, const char* root = "Quarnell_Cache_File") {
  qvCacheDescription d(QvText(File(folder, body, root).c_str()));
  return d.Read();
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

// Setters are called in a mixed order to show that Write's element order does not depend on it.
TEST(QvCacheDescription, WrittenAndReadBack) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("cache.xml");
  qvCacheDescription out(QvText(path.c_str()));
  // Filled out of order: the file's order is fixed.
  out.AddChannel(QvText("b\xC3\xA9zier"), 6, QvText("Points"), 1, 0, -10, 35);
  out.AddExtra(QvText("first <&> extra"));
  out.SetVersion(QvText("2.0"));
  out.AddChannel(QvText("floats"), 5, QvText("Weights"), 0, 125, 250, 500);
  out.SetTimeRange(-10, 500);
  out.SetFormat(QvText("vcx"));
  out.SetCacheType(qvCacheDescription::kOneFile);
  out.SetTimePerFrame(200);
  out.AddExtra(QvText("second"));
  ASSERT_TRUE(out.Write());

  qvCacheDescription in(QvText(path.c_str()));
  ASSERT_TRUE(in.Read());
  EXPECT_EQ(in.GetCacheType(), qvCacheDescription::kOneFile);
  EXPECT_EQ(QvUtf8(in.GetFormat()), "vcx");
  EXPECT_EQ(QvUtf8(in.GetVersion()), "2.0");
  EXPECT_TRUE(in.HasTimeRange());
  EXPECT_EQ(in.GetRangeStart(), -10);
  EXPECT_EQ(in.GetRangeEnd(), 500);
  EXPECT_EQ(in.GetTimePerFrame(), 200);
  ASSERT_EQ(in.GetExtraCount(), 2);
  qvWString text;
  EXPECT_TRUE(in.GetExtra(0, text));
  EXPECT_EQ(QvUtf8(text), "first <&> extra");
  EXPECT_FALSE(in.GetExtra(2, text));
  // A failed GetExtra leaves the earlier text in place.
  EXPECT_EQ(QvUtf8(text), "first <&> extra");
  ASSERT_EQ(in.GetChannelCount(), 2);
  int32_t type = -1;
  EXPECT_TRUE(in.GetChannelName(0, text));
  EXPECT_EQ(QvUtf8(text), "b\xC3\xA9zier");
  EXPECT_TRUE(in.GetChannelDataType(0, type));
  EXPECT_EQ(type, 6);
  EXPECT_EQ(in.GetChannelSamplingType(0), 1);
  EXPECT_EQ(in.GetChannelStartTime(0), -10);
  EXPECT_EQ(in.GetChannelEndTime(0), 35);
  EXPECT_TRUE(in.GetChannelDataType(1, type));
  EXPECT_EQ(type, 0);  // the float array has no name of its own
  EXPECT_TRUE(in.GetChannelInterpretation(1, text));
  EXPECT_EQ(QvUtf8(text), "Weights");
  EXPECT_EQ(in.GetChannelSamplingType(1), 0);
  EXPECT_EQ(in.GetChannelSamplingRate(1), 125);
  // Index 2 is past the two channels, so the fallbacks appear: 1 for the sampling type, -1 for the
  // rate and times, and false for names.
  EXPECT_EQ(in.GetChannelSamplingType(2), 1);
  EXPECT_EQ(in.GetChannelSamplingRate(2), -1);
  EXPECT_EQ(in.GetChannelStartTime(-1), -1);
  EXPECT_FALSE(in.GetChannelName(2, text));
}

// What we write is well-formed for xmllint and holds the fields, in the fixed order, for
// Python's own parser.
TEST(QvCacheDescription, IndependentReadersAgree) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("cache.xml");
  qvCacheDescription out(QvText(path.c_str()));
  out.AddChannel(QvText("pts"), 3, QvText("Points"), 0, 250, 0, 500);
  // An irregular channel ending before it starts is still written; Write checks only the sampling
  // type's value.
  out.AddChannel(QvText("ids"), 4, QvText("Ids"), 1, 0, 0, -5);
  out.AddExtra(QvText("a & b"));
  out.SetVersion(QvText("2.0"));
  // Start 0 and end -5 are written as "0--5", which the expected output below repeats.
  out.SetTimeRange(0, -5);
  ASSERT_TRUE(out.Write());
  std::string ignored;
  // A missing xmllint fails the test, while a missing Python only skips the rest.
  if (access("/usr/bin/xmllint", X_OK) == 0) {
    EXPECT_TRUE(ZnxRunTool({"/usr/bin/xmllint", "--noout", "--nonet", path}, ignored));
  } else {
    ADD_FAILURE() << "xmllint (libxml2-utils) is needed";
  }
  if (!ZnxHasPythonModules("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is needed";
  std::string fields;
  ASSERT_TRUE(ZnxRunTool({"/usr/bin/python3", VISTREL_TESTDATA_DIR "/description_fields.py", path}, fields));
  // Defaults the test never set still appear: OneFilePerFrame, format vcc and 250 ticks per frame.
  // "a & b" comes back decoded by an independent parser.
  EXPECT_EQ(fields,
            "Quarnell_Cache_File\n"
            "cacheType|Type=OneFilePerFrame|Format=vcc\n"
            "time|Range=0--5\n"
            "cacheTimePerFrame|TimePerFrame=250\n"
            "cacheVersion|Version=2.0\n"
            "extra|text=a & b\n"
            "Channels\n"
            "channel0|ChannelName=pts|ChannelType=DoubleVectorArray|ChannelInterpretation=Points|"
            "SamplingType=Regular|SamplingRate=250|StartTime=0|EndTime=500\n"
            "channel1|ChannelName=ids|ChannelType=Int32Array|ChannelInterpretation=Ids|"
            "SamplingType=Irregular|SamplingRate=0|StartTime=0|EndTime=-5\n");
  // Elements without content close themselves, one a line, indented by two spaces.
  const std::string text = folder.ReadFile(path);
  // rfind at 0 checks the declaration is at the very start, with no encoding attribute.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n  <cacheTimePerFrame TimePerFrame=\"250\"/>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n    <channel0 "), std::string::npos) << text;
}

TEST(QvCacheDescription, WhatWritesAndWhatDoesNot) {
  ZnxTestFolder folder;
  const std::string bare = folder.Sub("bare.xml");
  // A default description writes, with no time element and an empty, self-closing Channels.
  ASSERT_TRUE(qvCacheDescription(QvText(bare.c_str())).Write());
  const std::string text = folder.ReadFile(bare);
  EXPECT_EQ(text.find("<time"), std::string::npos);  // no range set
  EXPECT_NE(text.find("<Channels/>"), std::string::npos) << text;

  qvCacheDescription badType(QvText(folder.Sub("type.xml").c_str()));
  // 3 is neither kOneFile nor kOneFilePerFrame, so the write fails before any file is created.
  badType.SetCacheType(3);
  EXPECT_FALSE(badType.Write());
  EXPECT_FALSE(FileExists(folder.Sub("type.xml")));
  qvCacheDescription badSampling(QvText(folder.Sub("sampling.xml").c_str()));
  // Sampling type 2 has no name, so Write stops inside the channel loop before saving.
  badSampling.AddChannel(QvText("c"), 3, QvText("Points"), 2, 1, 0, 1);
  EXPECT_FALSE(badSampling.Write());
  EXPECT_FALSE(FileExists(folder.Sub("sampling.xml")));
  // fopen fails for a folder that does not exist, and Write reports it.
  EXPECT_FALSE(qvCacheDescription(QvText(folder.Sub("no/such/folder/d.xml").c_str())).Write());
  // A path written the Windows way reaches the same file.
  const std::string windows = std::string(folder.Path()) + "\\win.xml";
  ASSERT_TRUE(qvCacheDescription(QvText(windows.c_str())).Write());
  EXPECT_TRUE(FileExists(folder.Sub("win.xml")));
}

TEST(QvCacheDescription, ReadRules) {
  ZnxTestFolder folder;
  const std::string channels = std::string("<Channels>") + kChannel + "</Channels>";
  struct Case {
    const char* what;
    std::string body;
    bool reads;
  } const cases[] = {
      {"channels", channels, true},
      {"a type that differs in case", "<cacheType Type=\"onefileperframe\"/>", false},
      {"no Type", "<cacheType Format=\"vcc\"/>", false},
      {"no Version", "<cacheVersion/>", false},
      {"no Range", "<time/>", false},
      {"no TimePerFrame", "<cacheTimePerFrame/>", false},
      {"ticks per frame 0", "<cacheTimePerFrame TimePerFrame=\"0\"/>", false},
      {"ticks per frame below 0", "<cacheTimePerFrame TimePerFrame=\"-250\"/>", false},
      {"a comment under the root", "<!-- note -->" + channels, true},
      {"an unknown element", "<other a=\"1\"/>", true},
      {"a comment among the channels", std::string("<Channels>") + kChannel + "<!-- c -->" + "</Channels>", false},
      {"a channel without EndTime",
       "<Channels><c ChannelName=\"a\" ChannelType=\"Double\" ChannelInterpretation=\"i\" SamplingType=\"Regular\" "
       "SamplingRate=\"1\" StartTime=\"0\"/></Channels>",
       false},
      {"a regular channel over a range without a step",
       "<Channels><c ChannelName=\"a\" ChannelType=\"Double\" ChannelInterpretation=\"i\" SamplingType=\"Regular\" "
       "SamplingRate=\"0\" StartTime=\"0\" EndTime=\"10\"/></Channels>",
       false},
      {"a regular channel of one sample without a step",
       "<Channels><c ChannelName=\"a\" ChannelType=\"Double\" ChannelInterpretation=\"i\" SamplingType=\"Regular\" "
       "SamplingRate=\"0\" StartTime=\"10\" EndTime=\"10\"/></Channels>",
       true},
      {"not well-formed", "<cacheType", false},
  };
  // Every case goes through the same d.xml, rewritten before each read.
  for (const Case& c : cases) EXPECT_EQ(Reads(folder, c.body), c.reads) << c.what;
  EXPECT_TRUE(Reads(folder, channels, "Vorul_Cache_File"));
  // The root name must match case exactly, unlike the accepted "Vorul_Cache_File".
  EXPECT_FALSE(Reads(folder, channels, "quarnell_cache_file"));
  EXPECT_FALSE(qvCacheDescription(QvText(folder.Sub("missing.xml").c_str())).Read());
}

TEST(QvCacheDescription, ReadValues) {
  ZnxTestFolder folder;
  // Each value exercises a fallback. "5-" has no end, the empty extra counts, "Mystery" maps to 0,
  // "irregular" is not "Regular", "x" does not scan, and the end exceeds 32 bits. The newlines
  // around the channel are text nodes that are skipped.
  qvCacheDescription d(QvText(File(folder,
                                   "<cacheType Type=\"OneFile\"/><time Range=\"5-\"/><extra/><extra>x</extra>"
                                   "<Channels>\n  <any ChannelName=\"n\" ChannelType=\"Mystery\" "
                                   "ChannelInterpretation=\"i\" SamplingType=\"irregular\" SamplingRate=\"x\" "
                                   "StartTime=\"3\" EndTime=\"99999999999\"/>\n</Channels>")
                                  .c_str()));
  ASSERT_TRUE(d.Read());
  EXPECT_EQ(d.GetCacheType(), qvCacheDescription::kOneFile);
  EXPECT_EQ(QvUtf8(d.GetFormat()), "vcc");  // no Format
  EXPECT_TRUE(d.HasTimeRange());
  EXPECT_EQ(d.GetRangeStart(), 5);
  // The end was never scanned, so it keeps its constructor value of 0.
  EXPECT_EQ(d.GetRangeEnd(), 0);  // left as it was
  EXPECT_EQ(d.GetTimePerFrame(), 250);  // none in the file
  ASSERT_EQ(d.GetExtraCount(), 2);
  qvWString extra;
  d.GetExtra(0, extra);
  EXPECT_TRUE(extra.isEmpty());
  ASSERT_EQ(d.GetChannelCount(), 1);
  int32_t type = -1;
  d.GetChannelDataType(0, type);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(d.GetChannelSamplingType(0), 1);
  EXPECT_EQ(d.GetChannelStartTime(0), 3);
  EXPECT_EQ(d.GetChannelEndTime(0), 0);  // beyond 32 bits: not read
}

TEST(QvCacheDescription, OutsideReferencesAreNotFollowed) {
  ZnxTestFolder folder;
  // The secret file exists, so an empty result shows the external entity was not followed rather
  // than missing.
  const std::string secret = folder.WriteFile("secret.txt", "SECRET");
  const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Quarnell_Cache_File [\n"
                           "<!ENTITY outside SYSTEM \"file://" + secret + "\">\n"
                           "<!ENTITY inside \"INSIDE\">\n]>\n"
                           "<Quarnell_Cache_File><extra>a&outside;b&inside;c</extra></Quarnell_Cache_File>\n";
  qvCacheDescription d(QvText(folder.WriteFile("entities.xml", text).c_str()));
  ASSERT_TRUE(d.Read());
  qvWString extra;
  ASSERT_TRUE(d.GetExtra(0, extra));
  // Both the outside and inside references are dropped, leaving only the literal text around them.
  EXPECT_EQ(QvUtf8(extra), "abc");
}
