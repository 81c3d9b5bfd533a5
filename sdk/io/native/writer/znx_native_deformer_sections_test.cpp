/*
 * Tests for the deformer sections. Each test builds a few skins, clusters and blend-shape
 * channels, exports them, and reads back the "Deformer" fields under "Objects". ExportAndRead
 * writes to a fresh numbered file on each call and parses it into mFile, which Section searches by
 * deformer name. Doubles reopens the last file with a field stream to get exact double arrays, and
 * it is used after exports with writer 0, which its own comment calls binary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

class NativeDeformerSections : public NativeWriterScene {
 protected:
  // Value 1 of each "Deformer" field is its name. The text after the first "::" is compared, or
  // the whole name when there is none. Returns the first match, or nullptr when there is no
  // "Objects" field.
  const WrittenField* Section(const std::string& name) {
    const WrittenField* objects = mFile.Get("Objects");
    if (!objects) return nullptr;
    for (const WrittenField* field : objects->All("Deformer")) {
      const std::string written = field->Value(1);
      const size_t separator = written.find("::");
      if ((separator == std::string::npos ? written : written.substr(separator + 2)) == name) return field;
    }
    return nullptr;
  }
  void ExportAndRead(const char* version, int32_t writer = 1) {
    // The counter gives each export its own file: deformers0.znx, deformers1.znx, and so on.
    ASSERT_TRUE(Export(std::string("deformers") + std::to_string(mFiles++) + ".znx", writer, version))
        << ExportStatus();
    mFile = ReadWrittenFile(mPath);
  }
  // The double array of a field of a deformer section of the last binary file.
  std::vector<double> Doubles(const char* deformer, const char* field) {
    std::vector<double> values;
    ZnxStatus status;
    ZnxFieldStream r(&status, true);
    // The reader is set to version-7 mode before opening, and an open that fails gives an empty
    // result.
    r.SetVersion7Mode(true);
    if (!r.OpenFile(mPath.c_str(), nullptr, false, true, nullptr)) return values;
    if (r.OpenField("Objects") && r.EnterBlock()) {
      const int32_t count = r.GetFieldCount("Deformer");
      for (int32_t k = 0; k < count; ++k) {
        if (!r.OpenFieldOccurrence("Deformer", k)) break;
        // The first value comes before the name and is skipped.
        r.ReadInt64();
        const std::string name = r.ReadString();
        const size_t separator = name.find("::");
        const std::string bare = separator == std::string::npos ? name : name.substr(separator + 2);
        // Only the matching deformer's block is entered. Every occurrence is closed, so the loop
        // can open the next one.
        if (bare == deformer && r.EnterBlock()) {
          if (r.OpenField(field)) {
            int32_t n = 0;
            if (const double* d = r.ReadDoubleArray(&n)) values.assign(d, d + n);
            r.CloseField();
          }
          r.LeaveBlock();
        }
        r.CloseField();
      }
    }
    r.Close();
    return values;
  }
  WrittenField mFile;
  int32_t mFiles = 0;
};

// At 201600 every skin writes "Indexes". "SkinningType" appears only for types 1 and 3, and
// "BlendWeights" only for type 3. At 201100 all three are gone, and Rigid keeps its default type,
// which writes no "SkinningType".
TEST_F(NativeDeformerSections, SkinsFollowTheirVersionAndSkinningType) {
  ZnxSkin* rigid = ZnxSkin::Create(mScene, "Rigid");
  rigid->AddControlPointIndex(0, 1.0);
  ZnxSkin* blend = ZnxSkin::Create(mScene, "Blended");
  blend->SetSkinningType(3);
  for (int32_t i = 0; i < 4; ++i) blend->AddControlPointIndex(i, 0.25 * i);
  ZnxSkin* linear = ZnxSkin::Create(mScene, "Linear");
  linear->SetSkinningType(1);
  linear->AddControlPointIndex(2, 0.5);
  struct Case {
    const char* version;
    const char* skin;
    std::vector<std::string> fields;  // sorted, as the reader gives them
  };
  const Case cases[] = {
      {"ZNX201600", "Rigid", {"Indexes", "Link_DeformAcuracy", "Version"}},
      {"ZNX201600", "Blended", {"BlendWeights", "Indexes", "Link_DeformAcuracy", "SkinningType", "Version"}},
      {"ZNX201600", "Linear", {"Indexes", "Link_DeformAcuracy", "SkinningType", "Version"}},
      {"ZNX201100", "Blended", {"Link_DeformAcuracy", "Version"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.skin);
    ExportAndRead(c.version);
    const WrittenField* skin = Section(c.skin);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->Value(2), "Skin");
    std::vector<std::string> names;
    for (const WrittenField& child : skin->mChildren)
      if (child.mName != "Properties70") names.push_back(child.mName);
    EXPECT_EQ(names, c.fields);
    EXPECT_EQ(skin->Get("Version")->Value(0), "101");
    EXPECT_EQ(skin->Get("Link_DeformAcuracy")->Value(0), "50");
  }
  ExportAndRead("ZNX201600", 0);
  // The blend weights are 0.25 * i for i = 0..3, which gives 0, 0.25, 0.5, 0.75.
  EXPECT_EQ(Doubles("Blended", "BlendWeights"), (std::vector<double>{0, 0.25, 0.5, 0.75}));
}

// Bone has link mode 0, so it has no "Mode", and with no source model it has no "AssociateModel".
// Parented has mode 2, which writes "Total1", and with no points it has no "Indexes". Smile has no
// target shapes, so its weight count is 0 and it has no "FullWeights".
TEST_F(NativeDeformerSections, ClustersAndChannelsWriteTheirFields) {
  ZnxCluster* cluster = ZnxCluster::Create(mScene, "Bone");
  ZnxAffineMatrix transform;
  transform.SetTranslation(ZnxVector4(1, 2, 3, 0));
  cluster->SetTransformMatrix(transform);
  cluster->AddControlPointIndex(7, 0.5);
  cluster->SetLinkMode(0);
  ZnxCluster* parented = ZnxCluster::Create(mScene, "Parented");
  parented->SetLinkMode(2);
  parented->SetUserData("id", "data");
  parented->SetTransformParentMatrix(transform);
  ZnxBlendShapeChannel::Create(mScene, "Smile");
  ExportAndRead("ZNX201600");
  const WrittenField* bone = Section("Bone");
  ASSERT_NE(bone, nullptr);
  EXPECT_EQ(bone->Value(2), "Cluster");
  EXPECT_EQ(bone->Get("Mode"), nullptr);
  ASSERT_NE(bone->Get("UserData"), nullptr);
  EXPECT_EQ(bone->Get("UserData")->mValues, (std::vector<std::string>{"", ""}));
  EXPECT_NE(bone->Get("Indexes"), nullptr);
  EXPECT_NE(bone->Get("Weights"), nullptr);
  EXPECT_EQ(bone->Get("AssociateModel"), nullptr);
  EXPECT_EQ(bone->Get("TransformParent"), nullptr);
  const WrittenField* parentedField = Section("Parented");
  ASSERT_NE(parentedField, nullptr);
  EXPECT_EQ(parentedField->Get("Mode")->Value(0), "Total1");
  EXPECT_EQ(parentedField->Get("UserData")->mValues, (std::vector<std::string>{"id", "data"}));
  EXPECT_EQ(parentedField->Get("Indexes"), nullptr);
  EXPECT_NE(parentedField->Get("TransformParent"), nullptr);
  const WrittenField* smile = Section("Smile");
  ASSERT_NE(smile, nullptr);
  EXPECT_EQ(smile->Value(2), "BlendShapeChannel");
  EXPECT_NE(smile->Get("DeformPercent"), nullptr);
  EXPECT_EQ(smile->Get("FullWeights"), nullptr);

  // With the identity as link the transform goes out as it is, row by row.
  ExportAndRead("ZNX201600", 0);
  // The translation (1, 2, 3) appears as the 13th to 15th values, in the last row.
  const std::vector<double> expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  EXPECT_EQ(Doubles("Bone", "Transform"), expected);
  EXPECT_EQ(Doubles("Bone", "TransformLink"), (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}  // namespace
