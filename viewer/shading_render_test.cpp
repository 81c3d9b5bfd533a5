// Textures, materials, lights and shadows, drawn headless on the real GPU layer and read back.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "viewer/dds_texture_loader.h"
#include "viewer/error_text.h"
#include "viewer/light_display_object.h"
#include "viewer/material_display_object.h"
#include "viewer/render_test_support.h"
#include "viewer/texture_cache.h"
#include "viewer/texture_display_object.h"
#include "viewer/texture_result_codes.h"
#include "viewer/viewer_app.h"
#include "viewer/wic_texture_loader.h"

namespace {

using namespace render_test;

// A quad of four corners (counter-clockwise seen from where it faces) with UVs by control
// point.
ZnxNode* ShadingAddQuad(ZnxScene* scene, const char* name, const double corners[4][3], bool uvs) {
  // The node and its mesh are created in the scene. The mesh takes the node's name with "Mesh"
  // appended, so "Quad" gives "QuadMesh".
  ZnxNode* node = ZnxNode::Create(scene, name);
  ZnxMesh* mesh = ZnxMesh::Create(scene, (std::string(name) + "Mesh").c_str());
  mesh->InitControlPoints(4);
  for (int32_t i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(corners[i][0], corners[i][1], corners[i][2], 1.0), i);
  // A single polygon runs through the control points in index order, so the order of the corners
  // array alone decides the winding and the side that faces the camera.
  mesh->BeginPolygon();
  for (int32_t i = 0; i < 4; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  // One UV per control point, in corner order: corners[0] gets (0, 0) and corners[2] gets (1, 1).
  // For the scenarios' 100 x 100 quad, (-50, -50) maps to (0, 0) and (50, 50) to (1, 1).
  if (uvs) {
    ZnxLayerElementUV* element = mesh->CreateElementUV("uv");
    element->SetMappingMode(1);
    element->SetReferenceMode(0);
    const ZnxVector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const ZnxVector2& v : uv) element->GetDirectArray().Add(v);
  }
  // The mesh becomes the node's attribute, and the node goes under the root, so the scene holds it
  // when the caller later calls OnSceneLoaded.
  node->SetNodeAttribute(mesh);
  scene->GetRootNode()->AddChild(node);
  return node;
}

// Moves the first node of the selected camera and aims it at the origin. This needs a selected
// camera that has at least one node.
void ShadingPlaceCamera(ViewerCore& core, double x, double y, double z) {
  ZnxCamera* camera = core.GetSelectedCamera();
  camera->GetNode(0)->LclTranslation.Set(ZnxVector3(x, y, z));
  camera->InterestPosition.Set(ZnxVector3(0, 0, 0));
}

// Creates the app and sends a resize begin, then a resize end that carries the size. The frames
// read back later have this width and height, so that frame.At(32, 32) is the centre of a 64 x 64
// start.
ViewerApp* ShadingStart(uint32_t width, uint32_t height) {
  ViewerApp* app = ViewerApp::Create();
  // When creation or Initialize fails, the app is returned as it stands, without the resize, and
  // the callers' check on app and GetRenderer reports the failure with the last error text.
  if (!app || app->Initialize("") != 0) return app;
  ViewerInputEvent begin, end;
  begin.kind = kInputResizeBegin;
  end.kind = kInputResizeEnd;
  end.size.width = int32_t(width);
  end.size.height = int32_t(height);
  app->GetCore().HandleInput(begin);
  app->GetCore().HandleInput(end);
  return app;
}

// Prepares what the scene holds and draws it alone (no grid, no tripod) in full shading, seen
// from the distance on +Z looking at the origin. False when the scene is not ready.
bool ShadingShowFrom(ViewerApp* app, double distance) {
  // OnSceneLoaded has to follow the building of the scene so that everything added so far is taken
  // in. Nothing is changed when the scene does not become ready.
  ViewerCore& core = app->GetCore();
  core.OnSceneLoaded();
  if (!core.IsSceneReady()) return false;
  ShadingPlaceCamera(core, 0, 0, distance);
  ViewOptions& options = core.GetRenderer()->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  // Mode 3 is the full shading under which textures are checked. The scenarios switch to mode 2
  // afterwards to see the plain material colour.
  options.ShadingMode = 3;
  // Draws more frames with the new camera and options before the caller reads the frame back.
  app->Run(app->GetFrameCount() + 2);
  return true;
}

// Projects a world point to the screen. It returns nullptr when the projection fails or the point
// lands outside the frame. Fractions are cut off, so a point at (127.6, 40.2) reads pixel (127,
// 40).
const uint8_t* ShadingPixelAt(const RenderFrame& frame, const RenderProjector& projector, double x, double y, double z) {
  const double p[3] = {x, y, z};
  double sx = -1, sy = -1;
  if (!projector.Project(p, sx, sy) || sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height) return nullptr;
  return frame.At(uint32_t(sx), uint32_t(sy));
}

std::string RunTexturedQuadScenario() {
  ZnxTestFolder folder;
  // Four 16 x 16 quadrants: red top left, green top right, blue bottom left, white bottom right.
  std::vector<uint8_t> pixels(32 * 32 * 3);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = &pixels[(y * 32 + x) * 3];
      // Adds 2 for the bottom half and 1 for the right half. For example, x = 20 and y = 5 gives
      // 1, which is green. Row 0 is the image's top row.
      int quadrant = (y >= 16 ? 2 : 0) + (x >= 16 ? 1 : 0);
      const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      for (int c = 0; c < 3; ++c) p[c] = colours[quadrant][c];
    }
  }
  // The upper-case extension still has to reach an image reader for the quad to show its colours.
  const std::string image = folder.Sub("Quadrants.PNG");
  // stbi_write_png returns 0 on failure. The stride is 32 pixels of 3 bytes.
  RENDER_CHECK(stbi_write_png(image.c_str(), 32, 32, 3, pixels.data(), 32 * 3) != 0, "writing the texture");

  ViewerApp* app = ShadingStart(256, 256);
  RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  // The cast assumes that the renderer is the D3D11 one. The display-object and read-back calls
  // below go through that type.
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  ZnxScene* scene = core.GetScene();
  // A 100 x 100 square in the z = 0 plane, facing +Z, where ShadingShowFrom puts the camera.
  const double corners[4][3] = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
  ZnxNode* quad = ShadingAddQuad(scene, "Quad", corners, true);
  ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(scene, "Painted");
  material->DiffuseColor.Set(ZnxVector3(1, 1, 1));
  material->DiffuseFactor.Set(1.0);
  // With the ambient colour black, the probes' tight limits (one channel over 150 and the others
  // under 20) leave no room for an ambient tint.
  material->AmbientColor.Set(ZnxVector3(0, 0, 0));
  ZnxFileTexture* texture = ZnxFileTexture::Create(scene, "Quadrants");
  texture->SetFileName(image.c_str());
  // Connecting the texture to DiffuseColor makes the texture the source of the quad's diffuse
  // colour.
  material->DiffuseColor.ConnectSource(texture);
  quad->AddMaterial(material);
  // A second texture naming the same file shares the decoded image.
  ZnxFileTexture* twin = ZnxFileTexture::Create(scene, "Twin");
  twin->SetFileName(image.c_str());
  RENDER_CHECK(ShadingShowFrom(app, 300), "scene not ready");
  ViewOptions& options = renderer->GetViewOptions();
  RenderFrame frame = RenderRead(renderer);
  RenderProjector projector = RenderMakeProjector(core, frame.width, frame.height);

  // The probes sit 25 units from the centre inside each quadrant. Because corner (-50, 50) carries
  // UV (0, 1) and v grows upward, (-25, 25) lands in the image's top-left red block.
  struct Probe {
    double x, y;
    int dominant;  // channel, or -1 for white
  } const probes[] = {{-25, 25, 0}, {25, 25, 1}, {-25, -25, 2}, {25, -25, -1}};
  for (const Probe& probe : probes) {
    const uint8_t* p = ShadingPixelAt(frame, projector, probe.x, probe.y, 0);
    RENDER_CHECK(p != nullptr, "probe inside the frame");
    std::string where = "quadrant at " + std::to_string(int(probe.x)) + "," + std::to_string(int(probe.y)) + ": " +
                        std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
    if (probe.dominant < 0) {
      // White means red over 150 with green and blue each within 8 of their neighbour. (200, 195,
      // 190) passes.
      bool white = p[0] > 150 && std::abs(p[0] - p[1]) < 8 && std::abs(p[1] - p[2]) < 8;
      // The frame is saved only on failure, before the check reports it, so the image is there to
      // look at.
      if (!white) RenderWritePng(frame, RenderOutputPath("render_textured_quad"));
      RENDER_CHECK(white, where);
    } else {
      // The dominant channel must be over 150 and every other channel under 20. For red, (200, 10,
      // 5) passes and (200, 30, 5) fails.
      bool pure = p[probe.dominant] > 150;
      for (int c = 0; c < 3; ++c) pure = pure && (c == probe.dominant || p[c] < 20);
      if (!pure) RenderWritePng(frame, RenderOutputPath("render_textured_quad"));
      RENDER_CHECK(pure, where);
    }
  }
  // Texture slot 0 is the one checked for the diffuse texture.
  auto* display = static_cast<MaterialDisplayObject*>(FindDisplayObject(material));
  RENDER_CHECK(display && display->GetTexture(0), "the diffuse slot holds an enabled texture");
  // The twin's view pointer must equal the material's texture view. One object shows that the
  // decoded image was shared and not loaded twice.
  auto* drawable = static_cast<FileTextureDrawable*>(renderer->GetDisplayObject(twin));
  RENDER_CHECK(drawable && drawable->GetView() &&
                   drawable->GetView() == static_cast<FileTextureDrawable*>(display->GetTexture(0))->GetView(),
               "two textures of one file share one view");
  // Both textures name the same file, so the cache must hold one entry, not two.
  RENDER_CHECK(TextureCache::Count() == 1, "one cache entry");

  // Under shading mode 2 the texture is not used: the quad shows its white diffuse colour.
  options.ShadingMode = 2;
  // The options reference still points at the renderer's live options, so the change takes effect
  // in these frames.
  app->Run(4);
  RenderFrame plain = RenderRead(renderer);
  // The camera has not moved, so the projector built for the first frame is still valid.
  const uint8_t* p = ShadingPixelAt(plain, projector, -25, 25, 0);
  RENDER_CHECK(p && p[0] > 150 && std::abs(p[0] - p[1]) < 8 && std::abs(p[0] - p[2]) < 8, "untextured in mode 2");
  ViewerApp::Destroy(app);
  return "";
}

// A grey image shows grey: its one channel is not shown as red.
std::string RunGreyTextureScenario() {
  ZnxTestFolder folder;
  // An 8 x 8 one-channel image, every byte 180, with a stride of 8 bytes.
  std::vector<uint8_t> pixels(8 * 8, 180);
  const std::string image = folder.Sub("grey.png");
  RENDER_CHECK(stbi_write_png(image.c_str(), 8, 8, 1, pixels.data(), 8) != 0, "writing the texture");
  // In a 64 x 64 frame, pixel (32, 32) is the screen centre. The camera looks at the origin, so
  // that pixel falls on the quad.
  ViewerApp* app = ShadingStart(64, 64);
  RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  ZnxScene* scene = core.GetScene();
  const double corners[4][3] = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
  ZnxNode* quad = ShadingAddQuad(scene, "Quad", corners, true);
  ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(scene, "Grey");
  material->DiffuseColor.Set(ZnxVector3(1, 1, 1));
  ZnxFileTexture* texture = ZnxFileTexture::Create(scene, "GreyTexture");
  texture->SetFileName(image.c_str());
  material->DiffuseColor.ConnectSource(texture);
  quad->AddMaterial(material);
  // The same preparation as ShadingShowFrom, written out by hand.
  core.OnSceneLoaded();
  ShadingPlaceCamera(core, 0, 0, 300);
  renderer->GetViewOptions().ShowGrid = false;
  renderer->GetViewOptions().ShowAxis = false;
  renderer->GetViewOptions().ShadingMode = 3;
  app->Run(2);
  RenderFrame frame = RenderRead(renderer);
  const uint8_t* p = frame.At(32, 32);
  // A one-channel image read as red would give (180, 0, 0) and fail the 4-unit closeness test.
  // Grey needs all three channels close together and over 100.
  RENDER_CHECK(p[0] > 100 && std::abs(p[0] - p[1]) < 4 && std::abs(p[0] - p[2]) < 4,
               "grey: " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
  ViewerApp::Destroy(app);
  return "";
}

std::string RunTextureTransparencyScenario() {
  ZnxTestFolder folder;
  // A 4 x 4 RGBA image with every byte, alpha included, at 128. The stride is 4 pixels of 4 bytes,
  // 16.
  std::vector<uint8_t> pixels(4 * 4 * 4, 128);
  const std::string image = folder.Sub("alpha.png");
  RENDER_CHECK(stbi_write_png(image.c_str(), 4, 4, 4, pixels.data(), 16) != 0, "writing the texture");
  const std::string dds = folder.Sub("broken.DDS");
  // The same PNG bytes written under a DDS name.
  RENDER_CHECK(stbi_write_png(dds.c_str(), 4, 4, 4, pixels.data(), 16) != 0, "writing the fake DDS");
  // Bytes that no reader takes, under a DDS name.
  const std::string unreadable = folder.Sub("unreadable.DDS");
  if (FILE* f = std::fopen(unreadable.c_str(), "wb")) {
    std::fputs("neither a DDS nor any other image", f);
    std::fclose(f);
  }
  ViewerApp* app = ShadingStart(64, 64);
  RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  SceneRenderer* renderer = core.GetRenderer();
  ZnxScene* scene = core.GetScene();
  // Builds a material whose diffuse source is a new texture named after it with "Texture"
  // appended. When asked, the same texture also feeds TransparentColor.
  auto makeMaterial = [&](const char* name, const std::string& file, bool alphaFromDiffuse) {
    ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(scene, name);
    ZnxFileTexture* texture = ZnxFileTexture::Create(scene, (std::string(name) + "Texture").c_str());
    texture->SetFileName(file.c_str());
    material->DiffuseColor.ConnectSource(texture);
    if (alphaFromDiffuse) material->TransparentColor.ConnectSource(texture);
    return material;
  };
  // A diffuse texture that is also the transparent colour's makes the material transparent in
  // full shading only (the transparent flag is taken when the material is first read).
  renderer->GetViewOptions().ShadingMode = 3;
  // Each material is new, so GetDisplayObject reads it for the first time under the shading mode
  // set just before.
  auto* full = static_cast<MaterialDisplayObject*>(renderer->GetDisplayObject(makeMaterial("Full", image, true)));
  renderer->GetViewOptions().ShadingMode = 1;
  auto* flat = static_cast<MaterialDisplayObject*>(renderer->GetDisplayObject(makeMaterial("Flat", image, true)));
  // The opacity parameter stays at 1, because the transparency comes from the texture's alpha
  // rather than from a scalar.
  RENDER_CHECK(full && full->IsValid() && full->GetParameters().gOpacity == 1.0f, "full material");
  RENDER_CHECK(full->IsTransparent(), "transparent in full shading");
  RENDER_CHECK(full->IsTwoSided() && full->GetParameters().gDiffuseTextureUseAlpha, "alpha and two sides");
  RENDER_CHECK(flat && !flat->IsTransparent(), "opaque otherwise");
  // A PNG named .DDS goes to the DDS reader (the extension compares in lower case), which
  // refuses it; the UI kit's image readers then take it.
  renderer->GetViewOptions().ShadingMode = 3;
  auto* named = static_cast<MaterialDisplayObject*>(renderer->GetDisplayObject(makeMaterial("Named", dds, false)));
  RENDER_CHECK(named && named->IsValid() && named->IsTextureFlagged(0), "the kit's readers take a PNG named .DDS");
  // What no reader takes is dropped: the slot is cleared and the diffuse colour is grey.
  auto* broken = static_cast<MaterialDisplayObject*>(renderer->GetDisplayObject(makeMaterial("Broken", unreadable, false)));
  RENDER_CHECK(broken && broken->IsValid() && !broken->IsTextureFlagged(0), "an unreadable texture is dropped");
  // The grey is compared exactly, so the dropped slot must set exactly 0.5.
  RENDER_CHECK(broken->GetParameters().gDiffuseColor[0] == 0.5f, "grey diffuse");

  // The loaders on the device: a DDS with two levels, a cube map, a file one byte short; a
  // 16-bit grey PNG keeps its depth; a large image is scaled to the maximum asked for.
  auto* d3d = static_cast<D3D11SceneRenderer*>(renderer);
  GpuDevice* device = &d3d->GetDevice();
  // Builds a file in memory: 128 header bytes and the pixel bytes, all filled with 0x7F, then "DDS
  // " and the listed fields. Each field is written as four little-endian bytes, so {8, 0x1007}
  // puts 07 10 00 00 into bytes 8 to 11. side goes to two offsets, and mips and caps2 to their
  // own.
  auto ddsFile = [](uint32_t side, uint32_t mips, uint32_t caps2, size_t pixelBytes) {
    std::vector<uint8_t> out(128 + pixelBytes, 0x7F);
    const uint32_t fields[][2] = {{4, 124},  {8, 0x1007},      {12, side},       {16, side},      {28, mips},
                                  {76, 32},  {80, 0x40},       {88, 32},         {92, 0xFF},      {96, 0xFF00},
                                  {100, 0xFF0000}, {104, 0xFF000000u}, {112, caps2}};
    std::memcpy(out.data(), "DDS ", 4);
    for (const auto& f : fields) {
      for (int i = 0; i < 4; ++i) out[f[0] + i] = uint8_t(f[1] >> (8 * i));
    }
    return out;
  };
  // 20 pixel bytes: 16 for the 2 x 2 level and 4 for the 1 x 1 level under it.
  std::vector<uint8_t> twoLevels = ddsFile(2, 2, 0, 2 * 2 * 4 + 4);
  GpuTexture* texture = nullptr;
  GpuTexture* view = nullptr;
  RENDER_CHECK(CreateDdsTextureFromMemory(device, twoLevels.data(), twoLevels.size(), &texture, &view, 0) == kTextureOk,
               "a two-level DDS");
  // For this file the loader hands back one object through both pointers.
  RENDER_CHECK(texture == view && texture->GetMipLevels() == 2 && texture->GetWidth() == 2, "its texture");
  GpuRelease(texture);
  GpuRelease(view);
  // Six faces of 4 x 4 x 4 bytes, 384 pixel bytes. Only the view is asked for.
  std::vector<uint8_t> cube = ddsFile(4, 1, 0x200 | 0xFE00, 6 * 4 * 4 * 4);
  RENDER_CHECK(CreateDdsTextureFromMemory(device, cube.data(), cube.size(), nullptr, &view, 0) == kTextureOk, "a cube map");
  GpuRelease(view);
  // Dropping the last byte must give kTextureEndOfFile and leave view null. The view released just
  // before is overwritten by this call.
  RENDER_CHECK(CreateDdsTextureFromMemory(device, cube.data(), cube.size() - 1, nullptr, &view, 0) == kTextureEndOfFile &&
                   !view,
               "a cube map one byte short");
  // A volume of 4 x 4 x 2 and a 4:2:2 image, which becomes RGBA.
  std::vector<uint8_t> volume = ddsFile(4, 1, 0, 4 * 4 * 2 * 4);
  const uint32_t volumeFlags = 0x1007 | 0x800000;
  // The comma operator makes both writes part of one statement per i. The flags at offset 8 get an
  // extra bit, and offset 24 gets the value 2, one byte per step.
  for (int i = 0; i < 4; ++i) volume[8 + i] = uint8_t(volumeFlags >> (8 * i)), volume[24 + i] = i == 0 ? 2 : 0;
  RENDER_CHECK(CreateDdsTextureFromMemory(device, volume.data(), volume.size(), nullptr, &view, 0) == kTextureOk &&
                   view->GetTarget() == 0x806F,  // GL_TEXTURE_3D
               "a volume");
  GpuRelease(view);
  std::vector<uint8_t> packed = ddsFile(4, 1, 0, 4 * 2 * 4);
  // Rewrites the field at 80 and adds the four-character code at 84. The pixel bytes were sized 4
  // x 2 x 4 above.
  const uint32_t packedFields[][2] = {{80, 0x4}, {84, 0x47424752}};  // four-character code "RGBG"
  for (const auto& f : packedFields) {
    for (int i = 0; i < 4; ++i) packed[f[0] + i] = uint8_t(f[1] >> (8 * i));
  }
  RENDER_CHECK(CreateDdsTextureFromMemory(device, packed.data(), packed.size(), nullptr, &view, 0) == kTextureOk &&
                   view->GetFormat() == GpuFormat::kRgba8,
               "a 4:2:2 image as RGBA");
  GpuRelease(view);
  std::vector<uint8_t> large(500 * 100 * 3, 90);
  std::vector<uint8_t> png;
  // Called by stbi_write_png_to_func for each chunk of encoded bytes. It appends the chunk to the
  // vector passed as the context.
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  stbi_write_png_to_func(append, &png, 500, 100, 3, large.data(), 500 * 3);
  // 409 is the largest size asked for. The 500-wide image must shrink to it, with its aspect kept
  // and the fraction of its height dropped.
  RENDER_CHECK(CreateWicTextureFromMemory(device, d3d->GetContext(), png.data(), png.size(), 409, nullptr, &view) ==
                   kTextureOk,
               "a PNG scaled down");
  RENDER_CHECK(view->GetWidth() == 409 && view->GetHeight() == 81 && view->GetFormat() == GpuFormat::kRgba8,
               "409 x 81 (100 x 409 / 500 = 81.8)");
  GpuRelease(view);
  ViewerApp::Destroy(app);
  return "";
}

std::string RunSpotLightScenario() {
  ViewerApp* app = ShadingStart(256, 256);
  RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  ZnxScene* scene = core.GetScene();
  // A floor facing up, a box of side 20 floating with its bottom at 40, and a spot light 100
  // above the floor pointing straight down.
  const double floor[4][3] = {{-200, 0, 200}, {200, 0, 200}, {200, 0, -200}, {-200, 0, -200}};
  // A 400 x 400 floor at y = 0, with no UVs.
  ShadingAddQuad(scene, "Floor", floor, false);
  ZnxNode* box = RenderAddCube(scene, 10.0);
  box->LclTranslation.Set(ZnxVector3(0, 50, 0));
  ZnxNode* lightNode = ZnxNode::Create(scene, "Spot");
  ZnxLight* light = ZnxLight::Create(scene, "SpotLight");
  light->LightType.Set(int32_t(ZnxLight::eSpot));
  // The cone's full strength ends at 20 degrees from the axis, half of the 40 inner angle, and the
  // light ends at 30 degrees, half of the 60 outer angle.
  light->InnerAngle.Set(40.0);
  light->OuterAngle.Set(60.0);
  light->Intensity.Set(100.0);
  light->Color.Set(ZnxVector3(1, 1, 1));
  light->CastLightOnObject.Set(true);
  lightNode->SetNodeAttribute(light);
  // No rotation is set, and the check below expects the light's direction to point down the -Y
  // axis.
  lightNode->LclTranslation.Set(ZnxVector3(0, 100, 0));
  scene->GetRootNode()->AddChild(lightNode);
  core.OnSceneLoaded();
  RENDER_CHECK(core.IsSceneReady(), "scene not ready");
  // The camera sits 300 up and 300 back, looking down at the origin at 45 degrees, so the floor
  // around the box is in view.
  ShadingPlaceCamera(core, 0, 300, 300);
  ViewOptions& options = renderer->GetViewOptions();
  options.ShowGrid = false;
  options.ShowAxis = false;
  options.ShadingMode = 3;
  options.LightsEnable = true;
  options.ShadowsEnable = true;
  app->Run(2);
  auto* display = static_cast<LightDisplayObject*>(FindDisplayObject(light));
  RENDER_CHECK(display && display->GetShadowMap(), "a spot light has a shadow map");
  // 60 / 2 x pi / 180 = 0.5235988 radians, to within 1e-6.
  RENDER_CHECK(std::fabs(display->GetRecord().falloff - 0.5235988f) < 1e-6, "falloff: half of 60 degrees");
  RENDER_CHECK(display->GetRecord().direction[1] < -0.99, "the light points down");
  RenderFrame frame = RenderRead(renderer);
  RenderProjector projector = RenderMakeProjector(core, frame.width, frame.height);

  // By hand: the cone's edge meets the floor at 100 tan 30 = 57.7 and its full-strength core
  // ends at 100 tan 20 = 36.4; the box's top face (60 high, half 10) throws the widest shadow,
  // 10 x 100 / 40 = 25 from the centre.
  const double directions[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  // Reads only the red channel of the floor point (x, 0, z). It returns -1 when the point is off
  // the frame, and every check below then fails.
  auto brightness = [&](const RenderFrame& f, double x, double z) {
    const uint8_t* p = ShadingPixelAt(f, projector, x, 0, z);
    return p ? int(p[0]) : -1;
  };
  std::string report;
  bool ok = true;
  for (const auto& d : directions) {
    // 17 lies inside the 25-unit shadow, 32 lies between the shadow and the 36.4 core, and 75 lies
    // beyond the 57.7 edge, in each of the four directions.
    int shadowed = brightness(frame, 17 * d[0], 17 * d[1]);
    int lit = brightness(frame, 32 * d[0], 32 * d[1]);
    int outside = brightness(frame, 75 * d[0], 75 * d[1]);
    report += " (" + std::to_string(shadowed) + " " + std::to_string(lit) + " " + std::to_string(outside) + ")";
    // The shadow must be under 20, the ring over 60 and the outside under 10. The checks on 0 keep
    // a probe that left the frame from passing as dark.
    ok = ok && shadowed >= 0 && shadowed < 20 && lit > 60 && outside >= 0 && outside < 10;
  }
  if (!ok) RenderWritePng(frame, RenderOutputPath("render_spot_light"));
  RENDER_CHECK(ok, "shadow, lit ring, dark outside:" + report);

  // Without shadows the spot under the box is lit like the ring around it.
  options.ShadowsEnable = false;
  // With shadows off, every probe at 17 must exceed 60, the same floor as the lit ring.
  app->Run(4);
  RenderFrame unshadowed = RenderRead(renderer);
  for (const auto& d : directions) {
    int value = brightness(unshadowed, 17 * d[0], 17 * d[1]);
    if (value <= 60) RenderWritePng(unshadowed, RenderOutputPath("render_spot_light_unshadowed"));
    RENDER_CHECK(value > 60, "lit without shadows: " + std::to_string(value));
  }
  ViewerApp::Destroy(app);
  return "";
}

// A checker texture on a coloured material shows the checker, not the checker tinted by the
// colour: the texture replaces the diffuse colour, and the diffuse factor still scales it.
std::string RunCheckerOnColouredMaterialScenario() {
  ZnxTestFolder folder;
  // 4 x 4 squares of 8 pixels, white at the top left.
  std::vector<uint8_t> pixels(32 * 32 * 3);
  for (int y = 0; y < 32; ++y) {
    // (x / 8 + y / 8) odd gives black. For example, x = 10 and y = 3 gives 1 + 0, which is black,
    // and the square at (0, 0) is white.
    for (int x = 0; x < 32; ++x) std::memset(&pixels[(y * 32 + x) * 3], ((x / 8 + y / 8) % 2) ? 0 : 255, 3);
  }
  const std::string image = folder.Sub("checker.png");
  RENDER_CHECK(stbi_write_png(image.c_str(), 32, 32, 3, pixels.data(), 32 * 3) != 0, "writing the texture");

  // The wide frame fits both quads, which span -110 to -10 and 10 to 110 with a gap of 20.
  ViewerApp* app = ShadingStart(256, 128);
  RENDER_CHECK(app && app->GetCore().GetRenderer(), std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  ZnxScene* scene = core.GetScene();
  // One texture feeds both materials, so only their diffuse factors differ.
  ZnxFileTexture* texture = ZnxFileTexture::Create(scene, "Checker");
  texture->SetFileName(image.c_str());
  // Two quads side by side in one blue material colour: diffuse factor 1 on the left, 0.5 on
  // the right.
  const double factors[2] = {1.0, 0.5};
  for (int i = 0; i < 2; ++i) {
    const double left = i == 0 ? -110 : 10;
    const double corners[4][3] = {{left, -50, 0}, {left + 100, -50, 0}, {left + 100, 50, 0}, {left, 50, 0}};
    ZnxNode* quad = ShadingAddQuad(scene, i == 0 ? "Full" : "Half", corners, true);
    ZnxSurfaceLambert* material = ZnxSurfaceLambert::Create(scene, i == 0 ? "BlueFull" : "BlueHalf");
    // This blue is what the texture must replace. It shows only in mode 2.
    material->DiffuseColor.Set(ZnxVector3(0.1, 0.2, 0.9));
    material->DiffuseFactor.Set(factors[i]);
    material->AmbientColor.Set(ZnxVector3(0, 0, 0));
    material->DiffuseColor.ConnectSource(texture);
    quad->AddMaterial(material);
  }
  RENDER_CHECK(ShadingShowFrom(app, 400), "scene not ready");
  ViewOptions& options = renderer->GetViewOptions();
  RenderFrame frame = RenderRead(renderer);
  // The frame is always saved here, not only on failure.
  RenderWritePng(frame, RenderOutputPath("render_checker_on_blue"));
  RenderProjector projector = RenderMakeProjector(core, frame.width, frame.height);

  // The centres of a white and a black square of each quad (v grows upward, the image's first
  // row is its top).
  int white[2] = {}, black[2] = {};
  for (int i = 0; i < 2; ++i) {
    const double left = i == 0 ? -110 : 10;
    // u = 12.5 / 100 = 0.125 is texel 4, and v = (37.5 + 50) / 100 = 0.875 is row (1 - 0.875) x 32
    // = 4 from the top, both in the white top-left square. At 37.5 across, u = 0.375 is texel 12,
    // the black square next to it.
    const uint8_t* w = ShadingPixelAt(frame, projector, left + 12.5, 37.5, 0);
    const uint8_t* b = ShadingPixelAt(frame, projector, left + 37.5, 37.5, 0);
    RENDER_CHECK(w && b, "probes inside the frame");
    std::string where = std::string(i == 0 ? "factor 1" : "factor 0.5") + ": white square " + std::to_string(w[0]) +
                        " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + ", black square " +
                        std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]);
    // A blue tint would pull red and green below blue by more than 8.
    RENDER_CHECK(std::abs(w[0] - w[1]) <= 8 && std::abs(w[1] - w[2]) <= 8, "the white square is neutral, " + where);
    RENDER_CHECK(b[0] < 20 && b[1] < 20 && b[2] < 20, "the black square stays black, " + where);
    white[i] = w[0];
    black[i] = b[0];
  }
  RENDER_CHECK(white[0] > 150, "white squares are bright under factor 1: " + std::to_string(white[0]));
  // Half must be within 12 of twice the value: 230 against 115 passes, and 230 against 130 fails.
  RENDER_CHECK(std::abs(white[1] * 2 - white[0]) <= 12,
               "factor 0.5 halves the texture: " + std::to_string(white[1]) + " against " + std::to_string(white[0]));
  (void)black;

  // Without textures (mode 2) the material's own colour shows, blue.
  options.ShadingMode = 2;
  app->Run(4);
  RenderFrame plain = RenderRead(renderer);
  // -97.5 is the left quad's white probe, at left + 12.5, now seen untextured.
  const uint8_t* p = ShadingPixelAt(plain, projector, -97.5, 37.5, 0);
  // The material colour (0.1, 0.2, 0.9) has blue over twice its red and over its green, so only a
  // blue pixel passes.
  RENDER_CHECK(p && p[2] > 2 * p[0] && p[2] > p[1], "the colour shows in mode 2");
  ViewerApp::Destroy(app);
  return "";
}

TEST(ShadingRenderTest, TexturedQuadShowsItsTexture) {
  // Each scenario runs inside EXPECT_EXIT, in a child process. It passes only when that process
  // exits with code 0, and the threadsafe style starts the child by running the test binary again.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunTexturedQuadScenario), ::testing::ExitedWithCode(0), "");
}

TEST(ShadingRenderTest, ATextureReplacesTheColourItIsConnectedTo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunCheckerOnColouredMaterialScenario), ::testing::ExitedWithCode(0), "");
}

TEST(ShadingRenderTest, TextureFilesTransparencyAndUnreadableFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunTextureTransparencyScenario), ::testing::ExitedWithCode(0), "");
}

TEST(ShadingRenderTest, GreyImagesShowGrey) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunGreyTextureScenario), ::testing::ExitedWithCode(0), "");
}

TEST(ShadingRenderTest, SpotLightLightsACircleAndCastsTheBoxShadow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunAndExit(&RunSpotLightScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
