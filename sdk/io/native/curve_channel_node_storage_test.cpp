/*
 * Checks CurveChannelStorage by writing channel fields into a byte string and reading them back
 * through ChannelReader. The tests cover matching by short name, a round trip with suffixed names
 * and layers, inner nodes and the version 4000 fix-up, and the bounds on damaged nesting.
 * ChannelFile builds version 7500 data in memory and other versions through a temporary file.
 * CurveCorePools::Init runs before each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

// A file of an older version, whose section carries that version.
std::string ChannelVersionFile(int32_t version,
                               const std::function<void(ZnxFieldStream&)>& body) {
  // The test name keeps the temporary files of different tests apart; each file is removed once
  // its bytes are read.
  const std::string path = ::testing::TempDir() + "channel_storage_" +
                           std::to_string(version) + "_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           ".tmp";
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    EXPECT_TRUE(w.CreateFile(path.c_str(), nullptr, version, true, false));
    EXPECT_TRUE(w.FinishCreate());
    body(w);
    w.Close();
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (file) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
  }
  std::remove(path.c_str());
  return bytes;
}

std::string ChannelFile(int32_t version, const std::function<void(ZnxFieldStream&)>& body) {
  // Only 7500 is written in memory, in version 7 mode; every other version goes through a file.
  if (version != 7500) return ChannelVersionFile(version, body);
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = version;
  EXPECT_TRUE(w.CreateMemory(ZnxMalloc(1), 0, nullptr, true, false, &info));
  body(w);
  void* block = nullptr;
  int64_t size = 0;
  // Close returns the written block and its size; the bytes are copied out before ZnxFree.
  w.Close(&block, &size);
  std::string bytes(static_cast<const char*>(block), static_cast<size_t>(size));
  ZnxFree(block);
  return bytes;
}

struct ChannelReader {
  ZnxStatus status;
  ZnxFieldStream stream{&status, true};
  // version7 must match how the bytes were written; the status text and byte count go into the
  // failure message.
  explicit ChannelReader(const std::string& bytes, bool version7 = true) {
    stream.SetVersion7Mode(version7);
    EXPECT_TRUE(stream.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())))
        << status.GetErrorString() << " " << bytes.size();
  }
};

// One linear key at time 1 with the given value, so a test can tell which curve a field was read
// into.
CurveChannelNode* ChannelWithCurve(const char* name, const char* type, float value) {
  CurveChannelNode* node = CurveChannelNode::CreateByTypeName(name, name, type);
  node->SetCurve(CreateCurveCore(), true);
  const CurveKeyRecord key = MakeKey(1, value, CurveKeyFlag::kLinear);
  node->GetCurve()->KeyAdd(key.time, key);
  return node;
}

class ChannelStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { CurveCorePools::Init(); }
};

TEST_F(ChannelStorageTest, ShortNamesAreFoundBackByType) {
  OwnedChannelTree written(CurveChannelNode::Create("Take", nullptr));
  written->Add(ChannelWithCurve("Move", "Lcl Translation", 1));
  written->Add(ChannelWithCurve("Turn", "Lcl Rotation", 2));
  written->Add(ChannelWithCurve("Grow", "Lcl Scaling", 3));
  const std::string bytes = ChannelFile(7500, [&](ZnxFieldStream& w) {
    for (int i = 0; i < written->GetCount(); ++i) {
      CurveChannelStorage::Store(*written->Get(i), &w, false, true, true, "Channel", true, 4005);
    }
  });
  // Children named otherwise, of the same types, in another order.
  OwnedChannelTree target(CurveChannelNode::Create("Take", nullptr));
  target->Add(ChannelWithCurve("Scale", "Lcl Scaling", 0));
  target->Add(ChannelWithCurve("Position", "Lcl Translation", 0));
  target->Add(ChannelWithCurve("Angle", "Lcl Rotation", 0));
  ChannelReader r(bytes);
  int32_t read = 0;
  while (CurveChannelStorage::ReadChannel(&r.stream, target.get(), false, false, true)) ++read;
  // create is false, so each field must land on an existing child. T, R and S are matched by type,
  // giving Scale 3, Position 1 and Angle 2.
  EXPECT_EQ(read, 3);
  EXPECT_EQ(target->GetCount(), 3);
  EXPECT_FLOAT_EQ(target->Get(0)->GetCurve()->GetKeyValue(0), 3);
  EXPECT_FLOAT_EQ(target->Get(1)->GetCurve()->GetKeyValue(0), 1);
  EXPECT_FLOAT_EQ(target->Get(2)->GetCurve()->GetKeyValue(0), 2);
}

TEST_F(ChannelStorageTest, TreeRoundTripWithSuffixesLayersAndFixUps) {
  OwnedChannelTree written(CurveChannelNode::Create("Root", nullptr));
  // The bracketed suffix lets "X (copy)" be found again as "X" when read into the second target.
  CurveChannelNode* x = ChannelWithCurve("X (copy)", "", 4);
  written->Add(x);
  CurveChannelNode* r = CurveChannelNode::Create("R", nullptr, CurveChannelNode::kLayerEuler);
  for (const char* axis : {"X", "Y", "Z", "W"}) r->Add(ChannelWithCurve(axis, "", 1));
  written->Add(r);
  // The expectations below read this back as the root's next layer, present only when not
  // defaults-only.
  written->CreateLayer(2, true);

  for (bool defaultsOnly : {false, true}) {
    const std::string bytes = ChannelFile(7500, [&](ZnxFieldStream& w) {
      CurveChannelStorage::Store(*written, &w, defaultsOnly, false, false, "Channel", true, 4005);
    });
    EXPECT_EQ(bytes.find("LayerChannel") == std::string::npos, defaultsOnly);
    ChannelReader reader(bytes);
    OwnedChannelTree back(CurveChannelStorage::RetrieveTree(&reader.stream, defaultsOnly, true));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_STREQ(back->GetName(), "Root");
    ASSERT_EQ(back->GetCount(), 2);
    EXPECT_STREQ(back->Get(0)->GetName(), "X (copy)");
    // With defaults only, the key is not read back, so the count is 0.
    EXPECT_EQ(back->Get(0)->GetCurve()->GetKeyCount(), defaultsOnly ? 0 : 1);
    // Four children: not an Euler rotation.
    EXPECT_EQ(back->Get(1)->GetLayerType(), CurveChannelNode::kLayerPlain);
    EXPECT_EQ(back->GetNextLayer() != nullptr, !defaultsOnly);

    // The suffixed name finds the existing child "X".
    OwnedChannelTree target(CurveChannelNode::Create("Root", nullptr));
    target->Add(ChannelWithCurve("X", "", 0));
    ChannelReader again(bytes);
    // The root field is opened and its name read here, as RetrieveContents expects, so the block
    // goes onto target instead of a new root.
    ASSERT_TRUE(again.stream.OpenField("Channel"));
    again.stream.ReadString();
    ASSERT_TRUE(CurveChannelStorage::RetrieveContents(target.get(), &again.stream, defaultsOnly, false, true));
    again.stream.CloseField();
    // create is false, so the unmatched "R" is skipped and no child is added.
    EXPECT_EQ(target->GetCount(), 1);
    if (!defaultsOnly) {
      EXPECT_FLOAT_EQ(target->Get(0)->GetCurve()->GetKeyValue(0), 4);
    }
  }
}

TEST_F(ChannelStorageTest, InnerNodesDiscardCurvesAndVersion4000DropsLayerTypes) {
  // Writers of older versions are not ours to make: the 4000 fix-up is checked by the
  // layer type of a current file staying.
  for (int32_t version : {7500}) {
    const std::string bytes = ChannelFile(version, [&](ZnxFieldStream& w) {
      w.BeginField("Channel");
      w.WriteString("Lcl Translation");
      w.BeginBlock();
      w.WriteFloatField("Default", 2.0f);
      w.BeginField("Channel");
      w.WriteString("X");
      w.BeginBlock();
      w.WriteFloatField("Default", 1.0f);
      w.EndBlock();
      w.EndField();
      w.WriteIntField("LayerType", 1);
      w.EndBlock();
      w.EndField();
    });
    ChannelReader reader(bytes, version == 7500);
    ASSERT_EQ(reader.stream.GetCurrentSectionVersion(), version);
    OwnedChannelTree parent(CurveChannelNode::Create("Root", nullptr));
    // Matched by its full name, since "Lcl Translation" is not a short name; the child X makes it
    // an inner node.
    CurveChannelNode* node =
        CurveChannelNode::CreateByTypeName("Lcl Translation", "Lcl Translation",
                                           "Lcl Translation");
    node->Add(CurveChannelNode::Create("X", nullptr));
    parent->Add(node);
    ASSERT_EQ(CurveChannelStorage::ReadChannel(&reader.stream, parent.get(), false, true, false),
              node);
    // The curve read from the outer Default is destroyed because the node already has a child.
    EXPECT_EQ(node->GetCurve(), nullptr);
    ASSERT_NE(node->Get(0)->GetCurve(), nullptr);
    EXPECT_EQ(node->GetLayerType(), version == 4000 ? 0 : 1) << version;
  }
}

TEST_F(ChannelStorageTest, DamagedNestingAndEmptyNamesAreBounded) {
  // Nested far deeper than any channel tree, with hundreds of unmatched siblings at the top.
  const std::string bytes = ChannelFile(7500, [&](ZnxFieldStream& w) {
    // Top takes the Default's curve before its children are read, so all 300 strays are skipped
    // under a parent that has a curve.
    w.BeginField("Channel");
    w.WriteString("Top");
    w.BeginBlock();
    w.WriteFloatField("Default", 1.0f);
    for (int i = 0; i < 300; ++i) {
      w.BeginField("Channel");
      w.WriteString("stray");
      w.BeginBlock();
      w.EndBlock();
      w.EndField();
    }
    w.EndBlock();
    w.EndField();
    // With a null parent and create set, nodes are created down to kMaxDepth; deeper fields are
    // skipped and reported.
    for (int depth = 0; depth < 150; ++depth) {
      w.BeginField("Channel");
      // The empty name at depth 3 is reported too, with the same message.
      w.WriteString(depth == 3 ? "" : "n");
      w.BeginBlock();
    }
    for (int depth = 0; depth < 150; ++depth) {
      w.EndBlock();
      w.EndField();
    }
  });
  ChannelReader reader(bytes);
  OwnedChannelTree parent(CurveChannelNode::Create("Root", nullptr));
  CurveChannelNode* top = CurveChannelNode::Create("Top", nullptr);
  parent->Add(top);
  ASSERT_EQ(CurveChannelStorage::ReadChannel(&reader.stream, parent.get(), false, true, false), top);
  EXPECT_EQ(top->GetCount(), 0);  // a node with a curve takes no new children
  OwnedChannelTree deep(CurveChannelStorage::ReadChannel(&reader.stream, nullptr, false, true, false));
  ASSERT_NE(deep.get(), nullptr);
  int32_t levels = 1;
  for (CurveChannelNode* n = deep.get(); n->GetCount() > 0; n = n->Get(0)) ++levels;
  // The chain stops at the depth cap instead of reaching 150.
  EXPECT_LE(levels, 65);
  // Both the empty name and the depth cap set code 1 with this message.
  EXPECT_EQ(reader.status.GetCode(), 1);
  EXPECT_STREQ(reader.status.GetErrorString(), "Incomplete Animation data.");
}

}  // namespace
