// The specialised pixel programs: which features a draw asks for, the keys that share a
// program, and frames drawn with them against the same frames drawn with the general programs.
#include "viewer/pixel_program_cache.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/scene/znx_camera_manipulator.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/error_text.h"
#include "viewer/material_display_object.h"
#include "viewer/render_test_support.h"
#include "viewer/scene_constant_buffers.h"
#include "viewer/viewer_app.h"

namespace {

using namespace render_test;

TEST(PixelProgramFeaturesTest, MaterialFlagsBecomeFeatureBits) {
  struct Case {
    uint32_t CbPerMaterial::*flag;
    uint32_t bit;
  } const cases[] = {
      {&CbPerMaterial::gHasDiffuseTexture, kPixelDiffuseTexture},
      {&CbPerMaterial::gHasEmissiveTexture, kPixelEmissiveTexture},
      {&CbPerMaterial::gHasSpecularTexture, kPixelSpecularTexture},
      {&CbPerMaterial::gHasNormalTexture, kPixelNormalTexture},
      {&CbPerMaterial::gHasOpacityMaskTexture, kPixelOpacityMaskTexture},
      {&CbPerMaterial::gFacetedShading, kPixelFaceted},
  };
  CbPerMaterial none{};
  EXPECT_EQ(PixelMaterialFeatures(none), 0u);
  CbPerMaterial all{};
  for (const Case& c : cases) {
    CbPerMaterial one{};
    one.*c.flag = 1u;
    EXPECT_EQ(PixelMaterialFeatures(one), c.bit);
    all.*c.flag = 1u;
  }
  // Flags the programs never branch on make no program of their own.
  all.gHasReflectionCubeTexture = all.gHasLightMapTexture = all.gTwoSidedLighting = 1u;
  EXPECT_EQ(PixelMaterialFeatures(all), kPixelTextureFeatures | kPixelFaceted);
}

TEST(PixelProgramFeaturesTest, LightKindsUpToTheFirstEmptyEntry) {
  struct Case {
    std::vector<int32_t> types;
    bool enabled;
    uint32_t expected;
  } const cases[] = {
      {{}, true, 0},
      {{0}, true, kPixelLights | kPixelPointLights},
      {{1, 1}, true, kPixelLights | kPixelSpotLights},
      {{2, 0}, true, kPixelLights | kPixelDirectionalLights | kPixelPointLights},
      {{0, 1, 2, 2, 2, 2, 2, 2}, true, kPixelLightFeatures},
      // Entries after the first empty one are stale and do not count.
      {{1, -1, 2}, true, kPixelLights | kPixelSpotLights},
      {{2}, false, 0},
  };
  for (const Case& c : cases) {
    CbPerUpdateLights lights{};
    for (CbLight& light : lights.gLights) light.Type = -1;
    for (size_t i = 0; i < c.types.size(); ++i) lights.gLights[i].Type = c.types[i];
    EXPECT_EQ(PixelLightFeatures(lights, c.enabled), c.expected) << c.types.size() << " lights";
  }
}

TEST(PixelProgramFeaturesTest, KeysDropWhatTheModeNeverReads) {
  const uint32_t all = kPixelTextureFeatures | kPixelFaceted | kPixelLightFeatures;
  const uint32_t lit = kPixelLights | kPixelSpotLights;
  struct Case {
    int32_t mode;
    bool shadows;
    uint32_t features;
    uint32_t key;
  } const cases[] = {
      {0, false, all, 0},
      {4, false, all, 0},
      {-1, true, 0, 0},
      {1, true, all, (kPixelLightFeatures << 3) | 1},
      {2, true, all, ((kPixelLightFeatures | kPixelFaceted) << 3) | 2},
      {3, false, all, (all << 3) | 3},
      {3, true, lit, (lit << 3) | 4 | 3},
      // Shadow lookups need scene lights to look up for.
      {3, true, kPixelDiffuseTexture, (kPixelDiffuseTexture << 3) | 3},
      {3, false, 0, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelProgramKey(c.mode, c.shadows, c.features), c.key) << c.mode << " " << c.shadows << " " << c.features;
  }
}

// A floor quad of side 400 in the XZ plane facing up, with UVs by control point.
ZnxNode* ProgramsAddFloor(ZnxScene* scene, const char* name) {
  ZnxNode* node = ZnxNode::Create(scene, name);
  ZnxMesh* mesh = ZnxMesh::Create(scene, (std::string(name) + "Mesh").c_str());
  const double corners[4][3] = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200}, {-200, 0, -200}};
  mesh->InitControlPoints(4);
  for (int32_t i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(corners[i][0], corners[i][1], corners[i][2], 1), i);
  mesh->BeginPolygon();
  for (int32_t i = 0; i < 4; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  ZnxLayerElementUV* uv = mesh->CreateElementUV("uv");
  uv->SetMappingMode(1);
  uv->SetReferenceMode(0);
  for (const ZnxVector2& v : {ZnxVector2(0, 0), ZnxVector2(1, 0), ZnxVector2(1, 1), ZnxVector2(0, 1)}) {
    uv->GetDirectArray().Add(v);
  }
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return node;
}

ZnxLight* ProgramsAddLight(ZnxScene* scene, const char* name, ZnxLight::EType type, double x, double y, double z) {
  ZnxNode* node = ZnxNode::Create(scene, name);
  ZnxLight* light = ZnxLight::Create(scene, (std::string(name) + "Light").c_str());
  light->LightType.Set(int32_t(type));
  light->InnerAngle.Set(30.0);
  light->OuterAngle.Set(70.0);
  light->Intensity.Set(70.0);
  light->Color.Set(ZnxVector3(1, 0.9, 0.8));
  light->CastLightOnObject.Set(true);
  node->SetNodeAttribute(light);
  node->LclTranslation.Set(ZnxVector3(x, y, z));
  scene->GetRootNode()->AddChild(node);
  return light;
}

// A shading implementation whose parameters name every texture the programs sample, each
// switched on by its use flag, with the diffuse texture's alpha as opacity.
ZnxSurfacePhong* ProgramsTexturedMaterial(ZnxScene* scene, const std::string& colour, const std::string& normal) {
  ZnxSurfacePhong* material = ZnxSurfacePhong::Create(scene, "Textured");
  ZnxImplementation* implementation = ZnxImplementation::Create(scene, "Hlsl");
  implementation->RenderAPI.Set(ZnxString("DirectX"));
  implementation->ShaderLanguage.Set(ZnxString("HLSL"));
  implementation->RootBindingName.Set(ZnxString("root"));
  ZnxBindingTable* table = implementation->AddNewTable("root", "shader");
  auto bind = [&](const char* name) {
    ZnxBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource(name);
    entry.SetDestination(name);
  };
  struct {
    const char* texture;
    const char* use;
    const std::string* file;
  } const slots[] = {{"DiffuseTexture", "UseDiffuseTexture", &colour},
                     {"EmissiveTexture", "UseEmissiveTexture", &colour},
                     {"SpecularTexture", "UseSpecularTexture", &colour},
                     {"NormalTexture", "UseNormalTexture", &normal},
                     {"OpacityMaskTexture", "UseOpacityMaskTexture", &colour}};
  for (const auto& slot : slots) {
    ZnxFileTexture* texture = ZnxFileTexture::Create(scene, (std::string(slot.texture) + "File").c_str());
    texture->SetFileName(slot.file->c_str());
    ZnxProperty::Create(material, ZnxReferenceDT, slot.texture).ConnectSource(texture);
    ZnxProperty::Create(material, ZnxBoolDT, slot.use).Set(true);
    bind(slot.texture);
    bind(slot.use);
  }
  ZnxProperty::Create(material, ZnxBoolDT, "UseDiffuseTextureAlpha").Set(true);
  ZnxProperty::Create(material, ZnxFloatDT, "EmissiveIntensity").Set(0.3f);
  ZnxProperty::Create(material, ZnxFloatDT, "NormalHeight").Set(1.0f);
  ZnxProperty::Create(material, ZnxFloatDT, "SpecPower").Set(12.0f);
  for (const char* name : {"UseDiffuseTextureAlpha", "EmissiveIntensity", "NormalHeight", "SpecPower"}) bind(name);
  material->AttachImplementation(implementation);
  return material;
}

// A material whose only texture displaces the tessellated surface: the pixel program samples
// nothing, the domain program reads the texture coordinates.
ZnxSurfacePhong* ProgramsDisplacedMaterial(ZnxScene* scene, const std::string& heights) {
  ZnxSurfacePhong* material = ZnxSurfacePhong::Create(scene, "Displaced");
  ZnxImplementation* implementation = ZnxImplementation::Create(scene, "HlslDisplaced");
  implementation->RenderAPI.Set(ZnxString("DirectX"));
  implementation->ShaderLanguage.Set(ZnxString("HLSL"));
  implementation->RootBindingName.Set(ZnxString("root"));
  ZnxBindingTable* table = implementation->AddNewTable("root", "shader");
  ZnxFileTexture* texture = ZnxFileTexture::Create(scene, "Heights");
  texture->SetFileName(heights.c_str());
  ZnxProperty::Create(material, ZnxReferenceDT, "DisplacementTexture").ConnectSource(texture);
  ZnxProperty::Create(material, ZnxBoolDT, "UseDisplacementMap").Set(true);
  ZnxProperty::Create(material, ZnxFloatDT, "DisplacementHeight").Set(40.0f);
  for (const char* name : {"DisplacementTexture", "UseDisplacementMap", "DisplacementHeight"}) {
    ZnxBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource(name);
    entry.SetDestination(name);
  }
  material->AttachImplementation(implementation);
  return material;
}

// A scene of the comparison: what it holds and the view options it is drawn under.
struct ProgramsSetup {
  const char* name;
  bool textured;       // the floor in the textured material, else in none
  bool cube;           // a cube floating over the floor (it throws the spot light's shadow)
  bool point, spot, directional;
  int32_t shading;
  bool lights, shadows, faceted;
  bool tessellation = false;  // patches: the full vertex program feeds the hull program
  bool displaced = false;     // the floor in a material with a displacement map alone
};

// Draws the scene twice, with the general programs and with specialised ones, and compares.
std::string ProgramsCompare(const ProgramsSetup& setup) {
  ZnxTestFolder folder;
  // A colour checker with an alpha ramp, and a normal map of slopes in four directions.
  std::vector<uint8_t> colour(32 * 32 * 4), normal(32 * 32 * 3);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* c = &colour[(y * 32 + x) * 4];
      const bool odd = (x / 8 + y / 8) % 2 != 0;
      c[0] = odd ? 230 : 40, c[1] = uint8_t(x * 8), c[2] = odd ? 60 : 200, c[3] = uint8_t(128 + y * 4);
      uint8_t* n = &normal[(y * 32 + x) * 3];
      n[0] = x < 16 ? 90 : 165, n[1] = y < 16 ? 90 : 165, n[2] = 230;
    }
  }
  const std::string colourFile = folder.Sub("colour.png");
  const std::string normalFile = folder.Sub("normal.png");
  RENDER_CHECK(stbi_write_png(colourFile.c_str(), 32, 32, 4, colour.data(), 32 * 4) != 0, "writing a texture");
  RENDER_CHECK(stbi_write_png(normalFile.c_str(), 32, 32, 3, normal.data(), 32 * 3) != 0, "writing a texture");

  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  RenderResize(core, 192, 160);
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  ZnxScene* scene = core.GetScene();
  ZnxNode* floor = ProgramsAddFloor(scene, "Floor");
  if (setup.textured) floor->AddMaterial(ProgramsTexturedMaterial(scene, colourFile, normalFile));
  if (setup.displaced) floor->AddMaterial(ProgramsDisplacedMaterial(scene, colourFile));
  if (setup.cube) RenderAddCube(scene, 15.0)->LclTranslation.Set(ZnxVector3(0, 50, 0));
  if (setup.point) {
    // Linear decay over about 100 units: a hundred times the others' intensity.
    ZnxLight* point = ProgramsAddLight(scene, "Point", ZnxLight::ePoint, -60, 80, 40);
    point->DecayType.Set(int32_t(ZnxLight::eLinear));
    point->Intensity.Set(7000.0);
  }
  if (setup.spot) ProgramsAddLight(scene, "Spot", ZnxLight::eSpot, 0, 120, 0);
  if (setup.directional) ProgramsAddLight(scene, "Sun", ZnxLight::eDirectional, 0, 300, 0);
  core.OnSceneLoaded();
  RENDER_CHECK(core.IsSceneReady(), "scene not ready");
  ZnxCamera* camera = core.GetSelectedCamera();
  camera->GetNode(0)->LclTranslation.Set(ZnxVector3(0, 250, 300));
  camera->InterestPosition.Set(ZnxVector3(0, 0, 0));
  // The manipulator takes the placement as its own, or it would ease the camera back to where
  // it was, frame by frame and by the clock.
  RENDER_CHECK(core.GetCameraManipulator(), "a camera manipulator");
  core.GetCameraManipulator()->SyncFromCamera();
  ViewOptions& options = renderer->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  options.ShadingMode = setup.shading;
  options.LightsEnable = setup.lights;
  options.ShadowsEnable = setup.shadows;
  options.TessellationEnable = setup.tessellation;
  RENDER_CHECK(renderer->IsTessellationActive() == setup.tessellation, "tessellation as asked");
  if (setup.faceted) {
    auto* display = static_cast<MaterialDisplayObject*>(renderer->GetDisplayObject(floor->GetMaterial(0)));
    RENDER_CHECK(display, "the floor's material");
    display->SetFaceted(true);
  }

  renderer->SetProgramSpecialisation(false);
  app->Run(app->GetFrameCount() + 2);
  RenderFrame general = RenderRead(renderer);
  RENDER_CHECK(renderer->GetSpecialisedPrograms().GetCount() == 0, "nothing specialised while it is off");
  renderer->SetProgramSpecialisation(true);
  app->Run(app->GetFrameCount() + 2);
  RenderFrame specialised = RenderRead(renderer);
  const int32_t programs = renderer->GetSpecialisedPrograms().GetCount();
  // The view stood still: the general programs draw the same frame again.
  renderer->SetProgramSpecialisation(false);
  app->Run(app->GetFrameCount() + 2);
  RenderFrame again = RenderRead(renderer);
  ViewerApp::Destroy(app);
  RENDER_CHECK(RenderCountDifferences(again, general.pixels, 0) == 0, "the frame is steady");

  RENDER_CHECK(setup.shading == 0 || programs > 0, "specialised programs drew the frame");
  uint32_t covered = 0;
  for (uint32_t y = 0; y < general.height; ++y) {
    for (uint32_t x = 0; x < general.width; ++x) covered += general.IsBackground(x, y) ? 0 : 1;
  }
  RENDER_CHECK(setup.shading == 0 || covered > general.width * general.height / 4, "the floor fills the view");
  // Rounding may move a channel by one step; nothing more.
  const uint32_t differing = RenderCountDifferences(specialised, general.pixels, 1);
  if (differing > 0) {
    RenderWritePng(general, RenderOutputPath((std::string("programs_general_") + setup.name).c_str()));
    RenderWritePng(specialised, RenderOutputPath((std::string("programs_specialised_") + setup.name).c_str()));
  }
    RENDER_CHECK(differing == 0, std::string(setup.name) + ": " + std::to_string(differing) + " pixels differ");
  return "";
}

const ProgramsSetup kProgramsSetups[] = {
    // name, textured, cube, point, spot, directional, shading, lights, shadows, faceted
    {"head_light_full", false, true, false, false, false, 3, true, true, false},
    {"head_light_flat", false, true, false, false, false, 1, true, true, false},
    {"faceted", true, true, true, false, false, 2, true, true, true},
    {"textures_head_light", true, false, false, false, false, 3, true, true, false},
    {"textures_lights_off", true, true, true, true, false, 3, false, true, false},
    {"textures_point_and_sun", true, false, true, false, true, 3, true, true, false},
    {"textures_spot_shadow", true, true, false, true, false, 3, true, true, false},
    {"all_kinds_shadowed", true, true, true, true, true, 3, true, true, false},
    {"all_kinds_unshadowed", false, true, true, true, true, 3, true, false, false},
    {"sun_only", false, true, false, false, true, 3, true, true, false},
    {"all_kinds_flat", true, true, true, true, true, 1, true, true, false},
    // The wireframe colour reads nothing of the surface: the lean vertex programs draw it.
    {"wireframe", true, true, true, true, false, 0, true, true, false},
    {"tessellated_head_light", false, true, false, false, false, 3, true, true, false, true},
    {"tessellated_textures_point", true, true, true, false, false, 3, true, true, false, true},
    {"displaced", false, false, true, false, false, 3, true, true, false, true, true},
};

std::string RunProgramComparisons() {
  for (const ProgramsSetup& setup : kProgramsSetups) {
    std::string failure = ProgramsCompare(setup);
    if (!failure.empty()) return std::string(setup.name) + ": " + failure;
  }
  return "";
}

// Programs are built once per key; a key that cannot be built is asked once and answered
// null from then on, as is any new key once the cache is full; release empties it and tells
// remembered choices they are stale.
std::string RunCacheScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  GpuDevice* device = &static_cast<D3D11SceneRenderer*>(app->GetCore().GetRenderer())->GetDevice();
  PixelProgramCache cache;
  const uint32_t lit = PixelProgramKey(3, false, kPixelDiffuseTexture | kPixelLights | kPixelPointLights);
  GpuProgram* first = cache.Find(device, lit);
  RENDER_CHECK(first != nullptr && cache.Find(device, lit) == first && cache.GetCount() == 1, "built once");
  RENDER_CHECK(cache.Find(device, 0) == nullptr && cache.Find(nullptr, lit + 8) == nullptr && cache.GetCount() == 1,
               "no key or no device: nothing asked");
  // Mode bits 0: no such program.
  RENDER_CHECK(cache.Find(device, 4) == nullptr && cache.GetCount() == 2, "a failed build is remembered");
  RENDER_CHECK(cache.Find(device, 4) == nullptr && cache.GetCount() == 2, "and not tried again");
  // Every set of textures and faceted shading in mode 3 is a key of its own.
  for (uint32_t f = 0; f <= (kPixelTextureFeatures | kPixelFaceted) && cache.GetCount() < 64; ++f) {
    cache.Find(device, PixelProgramKey(3, false, f));
  }
  RENDER_CHECK(cache.GetCount() == 64, "the cache filled");
  RENDER_CHECK(cache.Find(device, PixelProgramKey(3, true, kPixelTextureFeatures | kPixelLights)) == nullptr &&
                   cache.GetCount() == 64,
               "a new key once it is full: the general program stays");
  RENDER_CHECK(cache.Find(device, lit) == first, "old keys still answer");
  const uint32_t generation = cache.GetGeneration();
  cache.Release();
  RENDER_CHECK(cache.GetCount() == 0 && cache.GetGeneration() != generation, "released");
  ViewerApp::Destroy(app);
  return "";
}

TEST(PixelProgramCacheTest, BuiltOnceFailuresRememberedFullAndReleased) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunCacheScenario), ::testing::ExitedWithCode(0), "");
}

TEST(PixelProgramCacheTest, SpecialisedProgramsDrawWhatTheGeneralProgramsDraw) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunProgramComparisons), ::testing::ExitedWithCode(0), "");
}

}  // namespace
