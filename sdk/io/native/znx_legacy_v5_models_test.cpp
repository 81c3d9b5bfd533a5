// Models of version-5 files with their attributes, properties, user properties and channel
// defaults, the objects and connections of the new layout, and the global transforms that
// come out of both layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"
#include "sdk/shading/znx_constraint_parent.h"

namespace {

// Path of a stored test file under VISTREL_TESTDATA_DIR/v5.
std::string Fixture(const char* name) { return std::string(VISTREL_TESTDATA_DIR) + "/v5/" + name; }

// Reads all four components of a property; ExpectXYZ checks only the first three.
ZnxVector4 Vector(const ZnxProperty& property) { return property.GetDouble4(); }

void ExpectXYZ(const ZnxVector4& v, double x, double y, double z) {
  EXPECT_DOUBLE_EQ(v[0], x);
  EXPECT_DOUBLE_EQ(v[1], y);
  EXPECT_DOUBLE_EQ(v[2], z);
}

class LegacyV5ModelsTest : public LegacyV5ReaderFixture {
 protected:
  // Looks a node up by name starting at the root. The tests also use it for nested nodes such as
  // Arm and Bone, and for the first of two nodes with the same name.
  ZnxNode* Node(const char* name) { return mScene->GetRootNode()->FindChild(name); }
  // Holds the files that the tests write themselves; the stored test files are read from the test
  // data folder instead.
  ZnxTestFolder mFolder;
};

TEST_F(LegacyV5ModelsTest, OldLayoutModelsWithTheirAttributesAndUserProperties) {
  // The stored file's layout and the expected tree are given by the dump below.
  ASSERT_TRUE(ReadFile(Fixture("old_layout_models.znx"))) << mStatus.GetErrorString();
  // Children by name below their parents; models no model names below the root.
  EXPECT_EQ(DumpScene(mScene),
            "RootNode\n"
            "  Orphan [ZnxNull ]\n"
            "  Rig [ZnxNull ] T=1,2,3\n"
            "    Arm [ZnxSkeleton ]\n"
            "    Leg [ZnxMarker ]\n"
            "  Target\n");
  ZnxNode* rig = Node("Rig");
  EXPECT_DOUBLE_EQ(rig->GetNull()->Size.Get<double>(), 20.0);
  // The messages here and for Arm and Leg name each model's version in the file. Versions 231 and
  // "none" leave the fix-up pending, and version 232 does not.
  EXPECT_TRUE(rig->GetInheritFixUpPending()) << "version 231";
  // The look-at target is read and the up target is left empty.
  EXPECT_EQ(rig->GetTarget(), Node("Target"));
  EXPECT_EQ(rig->GetTargetUp(), nullptr);

  // A user property that the file declares with its label, value, limits and flags; it must come
  // back user-defined and animatable.
  ZnxProperty speed = rig->FindProperty("Speed (Number)");
  ASSERT_TRUE(speed.IsValid());
  EXPECT_STREQ(speed.GetLabel().CStr(), "Top speed");
  EXPECT_DOUBLE_EQ(speed.Get<double>(), 4.5);
  EXPECT_DOUBLE_EQ(speed.GetMinLimit(), 0.0);
  EXPECT_DOUBLE_EQ(speed.GetMaxLimit(), 10.0);
  EXPECT_TRUE(speed.HasFlag(ZnxPropertyFlags::eUserDefined));
  EXPECT_TRUE(speed.HasFlag(ZnxPropertyFlags::eAnimatable));
  // Both the Color user property and a plain vector property read back as three components.
  const ZnxVector4 tint = Vector(rig->FindProperty("Tint (Color)"));
  ExpectXYZ(tint, 1, 0, 0);
  ExpectXYZ(Vector(rig->FindProperty("Heading")), 0, 1, 0);
  // A user property cannot take the place of one the node has.
  ExpectXYZ(Vector(rig->LclTranslation), 1, 2, 3);

  ZnxNode* arm = Node("Arm");
  EXPECT_FALSE(arm->GetInheritFixUpPending()) << "version 232";
  // Visibility and Show are read separately, and both are off for Arm.
  EXPECT_FALSE(arm->GetVisibility());
  EXPECT_FALSE(arm->Show.Get<bool>());
  EXPECT_EQ(arm->GetShadingMode(), 1);
  EXPECT_EQ(arm->GetCullingMode(), ZnxNode::eCullingOnCW);
  ASSERT_NE(arm->GetSkeleton(), nullptr);
  EXPECT_EQ(arm->GetSkeleton()->GetSkeletonType(), ZnxSkeleton::eLimbNode);
  EXPECT_DOUBLE_EQ(arm->GetSkeleton()->Size.Get<double>(), 50.0) << "sized in hundredths";

  ZnxNode* leg = Node("Leg");
  EXPECT_TRUE(leg->GetInheritFixUpPending()) << "no version reads as 100";
  EXPECT_TRUE(leg->GetVisibility());
  EXPECT_EQ(leg->GetShadingMode(), 0);
  EXPECT_EQ(leg->GetCullingMode(), ZnxNode::eCullingOff);
  // Marker color components come from the file; only the first three are checked.
  const ZnxColor color = leg->GetMarker()->GetColor();
  EXPECT_DOUBLE_EQ(color[0], 0.25);
  EXPECT_DOUBLE_EQ(color[1], 0.5);
  EXPECT_DOUBLE_EQ(color[2], 0.75);

  // A kind the format never wrote: no attribute, and no user properties either.
  EXPECT_EQ(Node("Target")->GetNodeAttribute(), nullptr);
  // The Target model carries a user property in the file, but it must not be created.
  EXPECT_FALSE(Node("Target")->FindProperty("Ignored (Number)").IsValid());
}

TEST_F(LegacyV5ModelsTest, NewLayoutObjectsAndConnections) {
  // A new-layout file; the dump shows only the connected tree.
  ASSERT_TRUE(ReadFile(Fixture("new_layout_scene.znx"))) << mStatus.GetErrorString();
  EXPECT_EQ(DumpScene(mScene),
            "RootNode\n"
            "  Twin [ZnxNull ] T=1,2,3\n"
            "    Bone [ZnxSkeleton ]\n"
            "      Eye [ZnxCamera ]\n");
  // Two models of one name are two nodes; connections name the first.
  std::vector<ZnxNode*> twins;
  // Scans every node, because Node returns only one of the two models named Twin.
  for (int32_t i = 0; i < mScene->GetNodeCount(); ++i) {
    if (std::string(mScene->GetNode(i)->GetName()) == "Twin") twins.push_back(mScene->GetNode(i));
  }
  ASSERT_EQ(twins.size(), 2u);
  ZnxNode* first = Node("Twin");
  // The other twin is whichever one was not found from the root.
  ZnxNode* second = twins[0] == first ? twins[1] : twins[0];
  // The second twin has no parent, so no connection reached it.
  EXPECT_EQ(second->GetParent(), nullptr);
  ExpectXYZ(Vector(second->LclTranslation), 4, 5, 6);
  // The first one's block fills the node and its attribute; the second's is too old to read.
  EXPECT_DOUBLE_EQ(first->GetNull()->Size.Get<double>(), 7.0);
  EXPECT_FALSE(first->Show.Get<bool>());
  // The rotation offset at the source pivot comes from the first twin's properties block.
  ExpectXYZ(first->GetRotationOffset(ZnxNode::eSourcePivot), 1, 2, 3);
  // The null reads its size from the block whatever its version.
  EXPECT_DOUBLE_EQ(second->GetNull()->Size.Get<double>(), 8.0);
  EXPECT_TRUE(second->Show.Get<bool>());
  EXPECT_EQ(Node("Bone")->GetParent()->GetChildCount(), 1) << "a repeated connection is made once";
  // The skeleton's size has the same value as the old-layout Arm.
  EXPECT_DOUBLE_EQ(Node("Bone")->GetSkeleton()->Size.Get<double>(), 50.0);

  ZnxConstraintParent* hold = nullptr;
  ZnxGenericNode* tag = nullptr;
  // Looks for the constraint and the generic node among all scene members, keeping the last match
  // of each.
  for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
    if (auto* c = ZnxObjectCast<ZnxConstraintParent>(mScene->GetMember(i))) hold = c;
    if (auto* g = ZnxObjectCast<ZnxGenericNode>(mScene->GetMember(i))) tag = g;
  }
  ASSERT_NE(hold, nullptr);
  // Animatable properties come as channels, never from the properties block.
  EXPECT_DOUBLE_EQ(hold->Weight.Get<double>(), 100.0);
  // Lock is also read from the channels.
  EXPECT_TRUE(hold->Lock.Get<bool>());
  // The constraint's constrained-object connection points at Bone.
  EXPECT_EQ(hold->ConstrainedObjectChild.GetSource(0), Node("Bone"));
  ASSERT_NE(tag, nullptr);
  // The generic node's root property is connected as a source of the first twin's translation.
  EXPECT_TRUE(tag->GetRootProperty().IsConnectedSourceProperty(first->LclTranslation));
  // A type the definitions do not list is not read.
  EXPECT_EQ(mScene->GetTextureCount(), 0);
}

TEST_F(LegacyV5ModelsTest, ConnectionsThatLoopAreRefusedOrCut) {
  const std::string path = mFolder.Sub("loop.znx");
  // Version 5801 means the new layout, with Definitions, Objects and Connections.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5801, true, nullptr}, [](ZnxFieldStream& w) {
    // Only the Model type is defined, so both objects below are read.
    WriteLegacyV5Object(w, "Definitions", "", nullptr,
                        [&] { WriteLegacyV5Object(w, "ObjectType", "Model", nullptr, nullptr); });
    WriteLegacyV5Object(w, "Objects", "", nullptr, [&] {
      for (const char* name : {"Model::A", "Model::B"}) {
        WriteLegacyV5Object(w, "Model", name, "Null", [&] { w.WriteStringField("Type", "Null"); });
      }
    });
    // The connections put A under the scene, B under A, and then A under B, which closes the loop
    // A→B→A.
    WriteLegacyV5Object(w, "Connections", "", nullptr, [&] {
      for (const auto& link : {std::pair{"Model::A", "Model::Scene"}, std::pair{"Model::B", "Model::A"},
                               std::pair{"Model::A", "Model::B"}}) {
        w.BeginField("Connect");
        w.WriteString("OO");
        w.WriteString(link.first);
        w.WriteString(link.second);
        w.EndField();
      }
    });
  }));
  // The default, strict check refuses the file with a MalformedScene status and the cycle message.
  EXPECT_FALSE(ReadFile(path));
  EXPECT_EQ(mStatus.GetCode(), ZnxStatus::MalformedScene);
  EXPECT_STREQ(mStatus.GetErrorString(), "Cycle(s) detected in the scene graph");
  // The relaxed check lets the read succeed, but the status still reports MalformedScene.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", true);
  // The same file is read again after the option changes.
  EXPECT_TRUE(ReadFile(path));
  EXPECT_EQ(mStatus.GetCode(), ZnxStatus::MalformedScene);
  // The walk ends: no node is its own ancestor any more.
  EXPECT_EQ(mScene->GetRootNode()->GetChildCount(true), 2);
}

TEST_F(LegacyV5ModelsTest, VersionOneHundredOneParentConstraintsKeepTheirOffsets) {
  const std::string path = mFolder.Sub("constraint.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5801, true, nullptr}, [](ZnxFieldStream& w) {
    // A version-101 Hold block with six offsets. The expectations below read the first three as
    // the rotation offset and the last three as the translation offset for the source.
    WriteLegacyV5Object(w, "Hold", "", nullptr, [&] {
      w.WriteIntField("Version", 101);
      const double offsets[] = {10, 20, 30, 1, 2, 3};
      w.WriteDoublesField("Offset", offsets, 6);
    });
  }));
  // Both objects are created by hand so that ReadConstraint can be called on its own, with a
  // source already attached.
  ZnxConstraintParent* hold = ZnxConstraintParent::Create(mManager, "Hold");
  ZnxNode* source = ZnxNode::Create(mManager, "Pin");
  hold->AddSource(source);
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  // A stream of the test's own, opened on the written file and then moved into the Hold block
  // before the reader sees it.
  ZnxFieldStream stream(&mStatus, false);
  ASSERT_TRUE(stream.OpenFile(path.c_str()));
  ASSERT_TRUE(stream.OpenField("Hold") && stream.EnterBlock());
  // The reader's own stream is swapped out and put back before the local stream is closed.
  // Otherwise the reader would keep a pointer to a stream that has gone away.
  ZnxFieldStream* own = reader->SwapStream(&stream);
  EXPECT_TRUE(reader->ReadConstraint(hold));
  ExpectXYZ(hold->GetRotationOffset(source), 10, 20, 30);
  ExpectXYZ(hold->GetTranslationOffset(source), 1, 2, 3);
  // With the Constraint option off, the same call returns false.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Constraint", false);
  EXPECT_FALSE(reader->ReadConstraint(hold)) << "constraints are not imported";
  reader->SwapStream(own);
  stream.Close();
}

// ---- Global transforms against an independent model (python3-numpy)

struct TransformNode {
  // The node's name, used both in the file and in the model's output.
  const char* mName;
  // The parent's name, or null for a node directly under the scene.
  const char* mParent;
  // Translation, rotation and scaling, written as the T, R and S channels.
  double mT[3], mR[3], mS[3];
  // Offsets and pivots go into the properties block (new layout) or the Pivots package (old
  // layout).
  double mRotationOffset[3], mRotationPivot[3], mScalingOffset[3], mScalingPivot[3];
  // Pre- and post-rotation are written only in the new layout.
  double mPre[3], mPost[3];
  // mOrder and mActive are written as RotationOrder and RotationActive, in the new layout only.
  int32_t mOrder;
  bool mActive;
};

// Parents scale uniformly, so that every inheritance type gives the plain product.
const TransformNode kTransformNodes[] = {
    {"Base", nullptr, {1, 2, 3}, {10, -20, 30}, {2, 2, 2}, {0.5, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
     {0, 0, 0}, 0, false},
    {"Arm", "Base", {0, 4, 0}, {15, 25, 35}, {1.5, 1.5, 1.5}, {0, 0, 0.25}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0},
     {0, 0, 45}, {10, 0, 0}, 4, true},
    {"Hand", "Arm", {0, 2, 1}, {-30, 5, 60}, {1, 0.5, 3}, {0, 0, 0}, {0, 0, 0}, {0.1, 0.2, 0.3}, {1, 0, -2},
     {5, 5, 0}, {0, 0, 12}, 5, true},
};

// Seventeen significant digits let every double pass through the JSON text to the model unchanged.
std::string JsonTriple(const double* v) {
  std::ostringstream out;
  out.precision(17);
  out << "[" << v[0] << "," << v[1] << "," << v[2] << "]";
  return out.str();
}

// Builds one JSON array of node objects for the model script. A comma goes before every object
// except the first; the check works because json starts as "[" of size 1.
std::string TransformJson(bool newLayout) {
  std::string json = "[";
  for (const TransformNode& n : kTransformNodes) {
    if (json.size() > 1) json += ",";
    json += std::string("{\"name\":\"") + n.mName + "\"";
    // The root node has no parent key at all.
    if (n.mParent) json += std::string(",\"parent\":\"") + n.mParent + "\"";
    json += ",\"t\":" + JsonTriple(n.mT) + ",\"r\":" + JsonTriple(n.mR) + ",\"s\":" + JsonTriple(n.mS);
    json += ",\"roff\":" + JsonTriple(n.mRotationOffset) + ",\"rp\":" + JsonTriple(n.mRotationPivot);
    json += ",\"sp\":" + JsonTriple(n.mScalingPivot);
    // The old layout has no scaling offset and no rotation settings that act on the transform.
    if (newLayout) {
      // These keys are left out for the old layout so that the model computes what that layout can
      // hold.
      json += ",\"soff\":" + JsonTriple(n.mScalingOffset);
      json += ",\"pre\":" + JsonTriple(n.mPre) + ",\"post\":" + JsonTriple(n.mPost);
      json += ",\"order\":" + std::to_string(n.mOrder) + std::string(",\"active\":") + (n.mActive ? "true" : "false");
    }
    json += "}";
  }
  return json + "]";
}

// The model's matrices by node name; empty with the reason when it could not run.
std::map<std::string, std::vector<double>> ExpectedMatrices(const ZnxTestFolder& folder, bool newLayout,
                                                             std::string* why) {
  // Returns an empty map with a reason whenever the model cannot give results, and the callers
  // then skip.
  std::map<std::string, std::vector<double>> out;
  // Only this fixed path is checked for Python.
  const char* python = "/usr/bin/python3";
  if (!ZnxFileUtils::Exist(python)) {
    *why = "python3 is not installed";
    return out;
  }
  // The nodes go to nodes.json. Both paths are single-quoted in the command, and stderr is merged
  // into the output so that a failure carries Python's message.
  const std::string nodes = folder.WriteFile("nodes.json", TransformJson(newLayout));
  const std::string command = std::string(python) + " '" + Fixture("global_matrices.py") + "' '" + nodes + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *why = "python3 could not be started";
    return out;
  }
  std::string text;
  char buffer[4096];
  while (size_t got = fread(buffer, 1, sizeof(buffer), pipe)) text.append(buffer, got);
  // A nonzero exit status turns the whole output into the reason.
  const int status = pclose(pipe);
  if (status != 0) {
    *why = "the model did not run (python3-numpy missing?): " + text;
    return out;
  }
  // The output is read as repeated pairs of a name and 16 numbers in row-major order, matching the
  // index r*4+c in ExpectGlobalMatrices.
  std::istringstream lines(text);
  std::string name;
  while (lines >> name) {
    std::vector<double>& values = out[name];
    values.resize(16);
    for (double& v : values) lines >> v;
  }
  return out;
}

// Only the animated values go into channels; pivots and offsets are written by the callers in each
// layout's own place.
void WriteTransformChannels(ZnxFieldStream& w, const TransformNode& n) {
  WriteLegacyV5Channel(w, "T", {n.mT[0], n.mT[1], n.mT[2]});
  WriteLegacyV5Channel(w, "R", {n.mR[0], n.mR[1], n.mR[2]});
  WriteLegacyV5Channel(w, "S", {n.mS[0], n.mS[1], n.mS[2]});
}

void ExpectGlobalMatrices(ZnxScene* scene, const std::map<std::string, std::vector<double>>& expected) {
  // The model must return exactly one matrix per node, so a partial output fails here instead of
  // passing on fewer nodes.
  ASSERT_EQ(expected.size(), std::size(kTransformNodes));
  for (const auto& [name, values] : expected) {
    SCOPED_TRACE(name);
    ZnxNode* node = scene->GetRootNode()->FindChild(name.c_str());
    ASSERT_NE(node, nullptr);
    // Every element of the evaluated global matrix must match the model's within 1e-9.
    const ZnxAffineMatrix global = node->EvaluateGlobalTransform();
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 4; ++c) EXPECT_NEAR(global.Get(r, c), values[static_cast<size_t>(r * 4 + c)], 1e-9);
    }
  }
}

// Channel defaults are single precision: the model gets the values as the file holds them.
TEST_F(LegacyV5ModelsTest, NewLayoutGlobalTransformsMatchTheModel) {
  // Guards the test data: each T, R and S value must survive a round trip through float, or the
  // file and the model would disagree. For example, 1.5 and 0.25 are exact, while 0.1 would not
  // be; it appears only in a scaling offset, which is written as a double.
  for (const TransformNode& n : kTransformNodes) {
    for (int32_t i = 0; i < 3; ++i) {
      ASSERT_EQ(static_cast<double>(static_cast<float>(n.mT[i])), n.mT[i]) << n.mName;
      ASSERT_EQ(static_cast<double>(static_cast<float>(n.mR[i])), n.mR[i]) << n.mName;
      ASSERT_EQ(static_cast<double>(static_cast<float>(n.mS[i])), n.mS[i]) << n.mName;
    }
  }
  std::string why;
  const auto expected = ExpectedMatrices(mFolder, true, &why);
  // Without Python or numpy the test is skipped, not failed.
  if (expected.empty()) GTEST_SKIP() << why;
  const std::string path = mFolder.Sub("transforms.znx");
  // A new-layout file written with the second option false, unlike the other files in this test.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5801, false, nullptr}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Definitions", "", nullptr,
                        [&] { WriteLegacyV5Object(w, "ObjectType", "Model", nullptr, nullptr); });
    WriteLegacyV5Object(w, "Objects", "", nullptr, [&] {
      for (const TransformNode& n : kTransformNodes) {
        WriteLegacyV5Object(w, "Model", (std::string("Model::") + n.mName).c_str(), "Null", [&] {
          w.WriteStringField("Type", "Null");
          WriteLegacyV5Object(w, "Properties", "", nullptr, [&] {
            // Every value that acts on the transform, except T, R and S, is written into a
            // version-100 properties block.
            w.WriteIntField("Version", 100);
            w.WriteDoublesField("RotationOffset", n.mRotationOffset, 3);
            w.WriteDoublesField("RotationPivot", n.mRotationPivot, 3);
            w.WriteDoublesField("ScalingOffset", n.mScalingOffset, 3);
            w.WriteDoublesField("ScalingPivot", n.mScalingPivot, 3);
            w.WriteDoublesField("PreRotation", n.mPre, 3);
            w.WriteDoublesField("PostRotation", n.mPost, 3);
            w.WriteIntField("RotationOrder", n.mOrder);
            w.WriteIntField("RotationActive", n.mActive ? 1 : 0);
          });
          WriteTransformChannels(w, n);
        });
      }
    });
    // Each node is connected to its parent, or to Model::Scene when it has none.
    WriteLegacyV5Object(w, "Connections", "", nullptr, [&] {
      for (const TransformNode& n : kTransformNodes) {
        w.BeginField("Connect");
        w.WriteString("OO");
        w.WriteString((std::string("Model::") + n.mName).c_str());
        w.WriteString((std::string("Model::") + (n.mParent ? n.mParent : "Scene")).c_str());
        w.EndField();
      }
    });
  }));
  ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  ExpectGlobalMatrices(mScene, expected);
}

TEST_F(LegacyV5ModelsTest, OldLayoutGlobalTransformsMatchTheModel) {
  std::string why;
  const auto expected = ExpectedMatrices(mFolder, false, &why);
  if (expected.empty()) GTEST_SKIP() << why;
  const std::string path = mFolder.Sub("transforms.znx");
  // Version 5700, the old layout, where the hierarchy comes from Children names instead of
  // connections.
  ASSERT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [](ZnxFieldStream& w) {
    for (const TransformNode& n : kTransformNodes) {
      WriteLegacyV5Object(w, "Model", n.mName, nullptr, [&] {
        w.WriteStringField("Type", "Null");
        // Lists the names of every node whose parent is this one; for example, Base lists Arm.
        w.BeginField("Children");
        for (const TransformNode& child : kTransformNodes) {
          if (child.mParent && std::string(child.mParent) == n.mName) w.WriteString(child.mName);
        }
        w.EndField();
        // The rotation offset is written under the name TranslationOffset. Scaling offset, pre-
        // and post-rotation, order and active are not written, which matches TransformJson(false).
        WriteLegacyV5Object(w, "Pivots", "", nullptr, [&] {
          WriteLegacyV5Object(w, "Package", "", nullptr, [&] {
            w.WriteIntField("PivotEnabled", 1);
            w.WriteDoublesField("TranslationOffset", n.mRotationOffset, 3);
            w.WriteDoublesField("RotationPivot", n.mRotationPivot, 3);
            w.WriteDoublesField("ScalingPivot", n.mScalingPivot, 3);
          });
        });
        WriteTransformChannels(w, n);
      });
    }
  }));
  ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  ExpectGlobalMatrices(mScene, expected);
}

TEST(LegacyV5Names, ProducerCamerasAndTypePrefixes) {
  // The expected results: the prefix is removed for Producer Top and Camera Switcher, and kept for
  // a plain Camera and for Producer Bottom.
  EXPECT_STREQ(ZnxLegacyV5Reader::MapProducerCameraName("Model::Producer Top").CStr(), "Producer Top");
  EXPECT_STREQ(ZnxLegacyV5Reader::MapProducerCameraName("Model::Camera Switcher").CStr(), "Camera Switcher");
  EXPECT_STREQ(ZnxLegacyV5Reader::MapProducerCameraName("Model::Camera").CStr(), "Model::Camera");
  EXPECT_STREQ(ZnxLegacyV5Reader::MapProducerCameraName("Model::Producer Bottom").CStr(), "Model::Producer Bottom");
  // Only the first "Type::" prefix is removed, and a name without one comes back unchanged.
  EXPECT_STREQ(ZnxLegacyV5Reader::StripTypePrefix("Model::A::B"), "A::B");
  EXPECT_STREQ(ZnxLegacyV5Reader::StripTypePrefix("Plain"), "Plain");
  const std::vector<ZnxString> names = {ZnxString("a"), ZnxString("b")};
  // FindNameIndex gives the position of an exact match, or -1.
  EXPECT_EQ(ZnxLegacyV5Reader::FindNameIndex(names, "b"), 1);
  EXPECT_EQ(ZnxLegacyV5Reader::FindNameIndex(names, "c"), -1);
}

TEST_F(LegacyV5ModelsTest, MediaPathsStayLocal) {
  // Creates the file, then overwrites it with an empty version-5 file written with default
  // options.
  const std::string scene = mFolder.WriteFile("scene.znx", "");
  mFolder.WriteFile("maps/wood.png", "png");
  ASSERT_TRUE(WriteLegacyV5TestFile(scene, {}, nullptr));
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  // Opening the file gives the reader the scene's folder, which relative names are resolved
  // against.
  ASSERT_TRUE(reader->FileOpen(scene.c_str()));
  const std::string beside = mFolder.Sub("maps/wood.png");
  // The file name where a file is, else the relative name beside the scene where one is.
  EXPECT_EQ(std::string(reader->ResolveMediaPath("/nowhere/wood.png", "maps/wood.png").CStr()), beside);
  // A file name that exists is returned as it is, and the relative name is ignored.
  EXPECT_EQ(std::string(reader->ResolveMediaPath(beside.c_str(), "other.png").CStr()), beside);
  // When neither name exists, the file name is returned as written.
  EXPECT_EQ(std::string(reader->ResolveMediaPath("/nowhere/wood.png", "gone.png").CStr()), "/nowhere/wood.png");
  // Drive, network and URL names are never resolved.
  EXPECT_EQ(std::string(reader->ResolveMediaPath("\\\\server\\share\\wood.png", "maps/wood.png").CStr()), beside);
  // A drive name with an empty relative name resolves to an empty string.
  EXPECT_EQ(std::string(reader->ResolveMediaPath("C:\\maps\\wood.png", "").CStr()), "");
  // A URL with a network-style relative name also resolves to an empty string.
  EXPECT_EQ(std::string(reader->ResolveMediaPath("file://host/wood.png", "//host/wood.png").CStr()), "");
}

}  // namespace
