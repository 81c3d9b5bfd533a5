// A block recycled for the next nested block keeps its names when the next one has the same:
// every block must still list exactly its own names, spelled as its file spells them.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

using FieldNamesList = std::vector<std::string>;

// The records of consecutive nested blocks, by name, in file order.
const std::vector<FieldNamesList> kFieldNamesBlocks = {
    {"Version", "Weight"},
    {"Version", "Weight"},             // the same again
    {"Version", "Other"},              // the second differs
    {"version", "Other"},              // the first differs in case only
    {"Weight", "Version"},             // the same names in another order
    {"Version"},                       // fewer
    {"Version", "Weight", "Extra"},    // more
    {"N0", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"},  // more than a few
    {"N0", "N1"},
    {"A", "A", "B", "A"},              // one name twice in a row, and again later
    {},                                // none
    {"Weightier", "Version"},          // a longer name starting as a kept one
    {"Weigh", "Version"},              // a shorter one
};

TEST(ZnxFieldStreamNamesTest, ConsecutiveBlocksListExactlyTheirOwnNames) {
  std::set<std::string> allNames;
  for (const FieldNamesList& block : kFieldNamesBlocks) allNames.insert(block.begin(), block.end());
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    ZnxTestFolder folder;
    const std::string path = folder.Sub(wide ? "namesW.znx" : "namesN.znx");
    {
      ZnxStatus status;
      ZnxFieldStream w(&status, wide);
      w.SetVersion7Mode(true);
      ZnxFileHeaderInfo info;
      info.mFileVersion = wide ? 7500 : 7400;
      ASSERT_TRUE(w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info)) << status.GetErrorString();
      w.BeginField("Objects");
      w.BeginBlock();
      for (size_t b = 0; b < kFieldNamesBlocks.size(); ++b) {
        w.BeginField("Model");
        w.WriteInt(static_cast<int32_t>(b));
        w.BeginBlock();
        for (size_t j = 0; j < kFieldNamesBlocks[b].size(); ++j)
          w.WriteIntField(kFieldNamesBlocks[b][j].c_str(), static_cast<int32_t>(100 * b + j));
        w.EndBlock();
        w.EndField();
      }
      w.EndBlock();
      w.EndField();
      ASSERT_TRUE(w.Close());
    }
    ZnxStatus status;
    ZnxFieldStream r(&status, wide);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) << status.GetErrorString();
    ASSERT_TRUE(r.OpenField("Objects"));
    ASSERT_TRUE(r.EnterBlock());
    for (size_t b = 0; b < kFieldNamesBlocks.size(); ++b) {
      SCOPED_TRACE(b);
      const FieldNamesList& names = kFieldNamesBlocks[b];
      ASSERT_TRUE(r.OpenField("Model"));
      EXPECT_EQ(r.ReadInt(), static_cast<int32_t>(b));
      ASSERT_TRUE(r.EnterBlock());
      // The distinct names, in the case-insensitive order GetFieldName walks them.
      FieldNamesList expected;
      for (const std::string& n : names)
        if (std::find(expected.begin(), expected.end(), n) == expected.end()) expected.push_back(n);
      std::sort(expected.begin(), expected.end(),
                [](const std::string& x, const std::string& y) { return ZnxStricmp(x.c_str(), y.c_str()) < 0; });
      FieldNamesList listed;
      for (int32_t i = 0; i < r.GetFieldNameCount(); ++i) listed.push_back(r.GetFieldName(i));
      EXPECT_EQ(listed, expected);
      // Names of the other blocks are absent (unless they differ only in case).
      for (const std::string& n : allNames) {
        int32_t count = 0;
        for (const std::string& m : names) count += ZnxStricmp(n.c_str(), m.c_str()) == 0;
        EXPECT_EQ(r.GetFieldCount(n.c_str()), count) << n;
      }
      for (size_t j = 0; j < names.size(); ++j) {
        ASSERT_TRUE(r.OpenField(names[j].c_str())) << names[j];
        EXPECT_EQ(r.ReadInt(), static_cast<int32_t>(100 * b + j)) << names[j];
        r.CloseField();
      }
      EXPECT_TRUE(r.LeaveBlock());
      r.CloseField();
    }
    EXPECT_TRUE(r.LeaveBlock());
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
  }
}

}  // namespace
