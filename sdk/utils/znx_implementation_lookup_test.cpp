/*
 * Tests ZnxGetImplementation against description files written into a fresh temporary folder for
 * each test. The fixture owns a manager and one Phong material. PointAt creates a string property
 * named after the target that holds a file path, which is where the lookup reads descriptions
 * from. kWorkedExample carries edge cases: out-of-range colour channels, unparsable values, an
 * unknown constant element, an empty file between bars and a bindings element without attributes.
 * The tests cover loading and reuse of one file, constant conversion, the target table, rejection
 * with miss caching, and confinement of file scenes to their folder.
 */
#include "sdk/utils/znx_implementation_lookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_binding_entry_views.h"

namespace {

// Reaches every branch of the loader. HLSL on DirectX makes the ImplementationHLSL filter accept
// it, and the constants cover each type plus an unknown element that adds nothing. One table has
// both file lists and two entries, a second bindings element is empty, and the operator has one
// constant entry.
const char kWorkedExample[] = R"(<?xml version="1.0"?>
<implementation render="Glossy">
  <language name="HLSL" version="5.0"/>
  <api name="DirectX" version="11"/>
  <root_bindings name="Surface"/>
  <constants>
    <float name="gain" val="0.5"/>
    <color name="tint" valR="2.5" valG="0.25" valB="-1"/>
    <boolean name="loud" val="YES"/>
    <boolean name="odd" val="maybe"/>
    <integer name="count" val="7"/>
    <float name="broken" val="abc"/>
    <string name="label" val="hello"/>
    <unknown name="skipped"/>
  </constants>
  <bindings name="Surface" target="pixel">
    <desc val="glossy.fx" tag="effect"/>
    <code val="a.fx||b.fx"/>
    <map_interface destination="TEXCOORD1" source="DiffuseColor"/>
    <map_operator destination="angle" source="Angle"/>
  </bindings>
  <bindings/>
  <operator name="Angle" function="ToRadians">
    <map_constant destination="value" source="gain"/>
  </operator>
</implementation>
)";

class ImplementationLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "implXXXXXX";
    // mkdtemp replaces the Xs in place, so the buffer then holds the name of the created folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    mFolder = pattern;
    mManager = ZnxManager::Create();
    mMaterial = ZnxSurfacePhong::Create(mManager, "material");
  }
  void TearDown() override {
    mManager->Destroy();
    std::system(("rm -rf '" + mFolder + "'").c_str());
  }

  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = mFolder + "/" + name;
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete when the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  void PointAt(ZnxObject* object, const char* target, const std::string& path) {
    // The property is named after the target, since the lookup reads the description path from the
    // property of that name.
    ZnxProperty::Create(object, ZnxWqStringDT, target).Set(ZnxString(path.c_str()));
  }
  // Counts the manager's objects of a class, used to check that rejected descriptions leave
  // nothing behind.
  int32_t CountOf(const ZnxClassId& classId) const {
    int32_t count = 0;
    for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
      if (mManager->GetObject(i)->GetClassId().Is(classId)) ++count;
    }
    return count;
  }
  int32_t ImplementationCount() const { return CountOf(ZnxImplementation::ClassId); }

  std::string mFolder;
  ZnxManager* mManager = nullptr;
  ZnxSurfacePhong* mMaterial = nullptr;
};

TEST_F(ImplementationLookup, LoadsTheWorkedExampleOnce) {
  const std::string path = Write("glossy.xml", kWorkedExample);
  // glossy.fx must exist so the desc list resolves against the description's folder; a.fx and b.fx
  // are left missing.
  Write("glossy.fx", "");
  PointAt(mMaterial, "ImplementationHLSL", path);

  ZnxImplementation* found = ZnxGetImplementation(mMaterial, "ImplementationHLSL");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->GetName(), "Glossy");
  EXPECT_EQ(found->GetRenderName(), "Glossy");
  EXPECT_EQ(found->ShaderLanguageVersion.Get<ZnxString>(), "5.0");
  // The loaded implementation is attached to the material as a source.
  EXPECT_EQ(mMaterial->GetSourceObject<ZnxImplementation>(), found);

  ZnxBindingTable* root = found->GetRootTable();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->TargetType.Get<ZnxString>(), "pixel");
  // The relative and absolute URLs receive the same resolved list.
  EXPECT_EQ(root->DescRelativeURL.Get<ZnxString>(), (mFolder + "/glossy.fx").c_str());
  EXPECT_EQ(root->DescAbsoluteURL.Get<ZnxString>(), (mFolder + "/glossy.fx").c_str());
  EXPECT_EQ(root->DescTAG.Get<ZnxString>(), "effect");
  // Two missing files, separated by two bars, are stored joined by one.
  EXPECT_EQ(root->CodeAbsoluteURL.Get<ZnxString>(), "a.fx|b.fx");
  // Only the map_interface and map_operator children become entries; desc and code do not.
  ASSERT_EQ(root->GetEntryCount(), 2u);
  ZnxBindingTableEntry& entry = root->GetEntry(0);
  EXPECT_STREQ(entry.GetSource(), "DiffuseColor");
  EXPECT_STREQ(entry.GetEntryType(true), "ZnxPropertyEntry");
  EXPECT_STREQ(entry.GetDestination(), "TEXCOORD1");
  EXPECT_STREQ(entry.GetEntryType(false), "ZnxSemanticEntry");
  // The source side of the second entry names an operator.
  EXPECT_STREQ(root->GetEntry(1).GetEntryType(true), "ZnxOperatorEntry");

  // A bindings element without attributes.
  ASSERT_EQ(found->GetTableCount(), 2);
  EXPECT_EQ(found->GetTable(1)->TargetName.Get<ZnxString>(), "");
  EXPECT_EQ(found->GetTable(1)->TargetType.Get<ZnxString>(), "default");

  ZnxBindingOperator* op = found->GetOperatorByTargetName("Angle");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->FunctionName.Get<ZnxString>(), "ToRadians");
  ASSERT_EQ(op->GetEntryCount(), 1u);
  // map_constant inside an operator gives a constant source.
  EXPECT_STREQ(op->GetEntry(0).GetEntryType(true), "ZnxConstantEntry");

  // The second call finds the connected source and reads nothing.
  std::remove(path.c_str());
  EXPECT_EQ(ZnxGetImplementation(mMaterial, "ImplementationHLSL"), found);
  // No second implementation was created.
  EXPECT_EQ(ImplementationCount(), 1);
}

TEST_F(ImplementationLookup, ConstantsConvertTheirValues) {
  // glossy.fx is not written here; a missing desc file does not stop the load.
  PointAt(mMaterial, "ImplementationHLSL", Write("glossy.xml", kWorkedExample));
  ZnxImplementation* found = ZnxGetImplementation(mMaterial, "ImplementationHLSL");
  ASSERT_NE(found, nullptr);
  const ZnxProperty constants = found->GetConstants();
  EXPECT_FLOAT_EQ(constants.Find("gain").Get<float>(), 0.5f);
  // An unparsable float falls back to the default of 0 passed to the reader.
  EXPECT_FLOAT_EQ(constants.Find("broken").Get<float>(), 0.0f);
  // "YES" reads as true and "maybe" as false.
  EXPECT_TRUE(constants.Find("loud").Get<bool>());
  EXPECT_FALSE(constants.Find("odd").Get<bool>());
  EXPECT_EQ(constants.Find("count").Get<int32_t>(), 7);
  EXPECT_EQ(constants.Find("label").Get<ZnxString>(), "hello");
  const ZnxVector3 tint = constants.Find("tint").Get<ZnxVector3>();
  // tint traced through DescriptionUnit: 2.5 clamps to 1, 0.25 stays, and -1 clamps to 0.
  EXPECT_DOUBLE_EQ(tint[0], 1.0);
  EXPECT_DOUBLE_EQ(tint[1], 0.25);
  EXPECT_DOUBLE_EQ(tint[2], 0.0);
  // The unknown element creates no constant.
  EXPECT_FALSE(constants.Find("skipped").IsValid());
}

TEST_F(ImplementationLookup, TargetsSelectTheirFilters) {
  struct Case {
    const char* target;
    const char* api;
    const char* language;
    bool found;
  };
  // HLSL needs both DirectX and HLSL, while CGFX and VKL ignore the API. The lower-case target and
  // the GLSL target have no row and give null.
  const Case cases[] = {
      {"ImplementationHLSL", "DirectX", "HLSL", true},
      {"ImplementationHLSL", "OpenGL", "HLSL", false},
      {"ImplementationCGFX", "anything", "CGFX", true},
      {"ImplementationPreview", "PreviewColorAPI", "x", true},
      {"ImplementationMentalRay", "MentalRay", "MentalRaySL", true},
      {"ImplementationVKL", "x", "VKL", true},
      {"implementationhlsl", "DirectX", "HLSL", false},
      {"ImplementationGLSL", "OpenGL", "GLSL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // A fresh material and implementation per case, so an earlier case cannot supply a match.
    ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(mManager, "m");
    ZnxImplementation* implementation = ZnxImplementation::Create(mManager, "i");
    implementation->RenderAPI.Set(ZnxString(c.api));
    implementation->ShaderLanguage.Set(ZnxString(c.language));
    // Connected as a destination of the material: found without any file.
    material->GetRootProperty().ConnectDestination(implementation);
    EXPECT_EQ(ZnxGetImplementation(material, c.target), c.found ? implementation : nullptr);
  }
  // A null object is refused before any target lookup.
  EXPECT_EQ(ZnxGetImplementation(nullptr, "ImplementationHLSL"), nullptr);
}

TEST_F(ImplementationLookup, RejectedOrMissingDescriptionsLeaveNothing) {
  // A description for another language: the material only asks for HLSL.
  const std::string path = Write("cg.xml", R"(<i render="cg"><language name="CGFX"/>
      <bindings name="b"/><operator name="o"/></i>)");
  // The root element's name is not checked. This file is parsed, but its CGFX language and missing
  // API fail the HLSL filter.
  PointAt(mMaterial, "ImplementationHLSL", path);
  // The first call loads and rejects; the later ones are answered from the miss set.
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(ZnxGetImplementation(mMaterial, "ImplementationHLSL"), nullptr);
  }
  // The rejected implementation was destroyed together with its table and operator.
  EXPECT_EQ(ImplementationCount(), 0);
  EXPECT_EQ(CountOf(ZnxBindingTableBase::ClassId), 0);

  ZnxSurfaceLambert* missing = ZnxSurfaceLambert::Create(mManager, "missing");
  // This material is not in a file scene, so its path is not confined and the reader itself
  // reports the missing file.
  PointAt(missing, "ImplementationHLSL", mFolder + "/none.xml");
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZnxGetImplementation(missing, "ImplementationHLSL"), nullptr);
  EXPECT_EQ(ZnxGetImplementation(missing, "ImplementationHLSL"), nullptr);
  const std::string printed = testing::internal::GetCapturedStdout();
  // One error line for two calls: the second is answered from the miss set.
  EXPECT_EQ(printed, "Error: Cannot read file " + mFolder + "/none.xml\n");

  // Without a property for the target there is nothing to load.
  ZnxSurfaceLambert* bare = ZnxSurfaceLambert::Create(mManager, "bare");
  EXPECT_EQ(ZnxGetImplementation(bare, "ImplementationHLSL"), nullptr);
}

// A scene read from a file may only point at descriptions beside it.
TEST_F(ImplementationLookup, FileScenesReadDescriptionsFromTheirOwnFolder) {
  const std::string outside = Write("outside.xml", kWorkedExample);
  ASSERT_EQ(mkdir((mFolder + "/scene").c_str(), 0700), 0);
  const std::string inside = Write("scene/inside.xml", kWorkedExample);
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  // The document URL puts the scene's folder at scene/, which confines the materials created under
  // it.
  scene->GetDocumentInfo()->DocumentUrl.Set(ZnxString((mFolder + "/scene/a.znx").c_str()));

  ZnxSurfacePhong* far = ZnxSurfacePhong::Create(scene, "far");
  // Cleaning turns this into outside.xml in the parent folder, so the folder check refuses it.
  PointAt(far, "ImplementationHLSL", mFolder + "/scene/../outside.xml");
  testing::internal::CaptureStdout();
  EXPECT_EQ(ZnxGetImplementation(far, "ImplementationHLSL"), nullptr);
  // The captured refusal message is discarded.
  testing::internal::GetCapturedStdout();

  ZnxSurfacePhong* near = ZnxSurfacePhong::Create(scene, "near");
  PointAt(near, "ImplementationHLSL", inside);
  // The same content inside the scene's folder loads.
  EXPECT_NE(ZnxGetImplementation(near, "ImplementationHLSL"), nullptr);
  (void)outside;
}

}  // namespace
