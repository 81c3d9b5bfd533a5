/*
 * Holds the frame logic shared by all renderers: the grid and axis line vertices built at
 * construction, draw lists sorted from the drawn nodes' display-object attributes, the per-time
 * update of display objects, and the order of a frame's passes, run through pure virtual state
 * calls that a concrete renderer supplies. BuildDrawLists must run before RenderFrame reads the
 * lists. Both InvalidateDisplayObjects and BuildDrawLists set mLastUpdateTime to infinite, so the
 * next Update evaluates every drawn node. RenderFrame reads mViewOptions and rewrites its shading
 * and tessellation for the length of the wireframe overlay, then puts them back.
 */
#include "viewer/scene_renderer.h"

#include <unordered_set>
#include <utility>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "viewer/display_object.h"
#include "viewer/frame_clock.h"
#include "viewer/node_display_object.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/vertex_cache_display_object.h"
#include "viewer/vertex_format.h"
#include "viewer/viewer_core.h"

namespace {

// The loop in MakeGridLines runs k from -500 to 500 in steps of 20, which is 51 values, and writes
// 4 vertices for each: 51 × 4 = 204.
constexpr int32_t kGridVertexCount = 204;
// Three axis segments of two vertices each.
constexpr int32_t kAxisVertexCount = 6;

// Writes one line vertex as six floats, position then RGB colour, so v needs room for six floats.
void PutLineVertex(float* v, float x, float y, float z, float r, float g, float b) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = r;
  v[4] = g;
  v[5] = b;
}

// 102 lines of length 1000 in the XZ plane, one every 20 units, darker every 100 units.
VertexData* MakeGridLines() {
  VertexData* data = ZnxNew<VertexData>(LineVertexFormat, nullptr, kGridVertexCount, nullptr, 0);
  if (!data) return nullptr;
  // The writes below assume exactly this many vertices, so any other count drops the data and
  // returns nullptr.
  if (data->GetVertexCount() != static_cast<uint32_t>(kGridVertexCount)) {
    ZnxDelete(data);
    return nullptr;
  }
  uint32_t index = 0;
  for (int32_t k = -500; k <= 500; k += 20) {
    // Multiples of 100 get the darker grey. For example, k = -500 gives 0.3, and k = -480 gives
    // 0.4.
    float c = (k % 100 == 0) ? 0.3f : 0.4f;
    float f = static_cast<float>(k);
    // Each k adds one line parallel to Z at x = k and one line parallel to X at z = k.
    PutLineVertex(data->GetVertex(index++), f, 0, -500, c, c, c);
    PutLineVertex(data->GetVertex(index++), f, 0, 500, c, c, c);
    PutLineVertex(data->GetVertex(index++), -500, 0, f, c, c, c);
    PutLineVertex(data->GetVertex(index++), 500, 0, f, c, c, c);
  }
  return data;
}

VertexData* MakeAxisLines() {
  VertexData* data = ZnxNew<VertexData>(LineVertexFormat, nullptr, kAxisVertexCount, nullptr, 0);
  if (!data) return nullptr;
  if (data->GetVertexCount() != static_cast<uint32_t>(kAxisVertexCount)) {
    ZnxDelete(data);
    return nullptr;
  }
  // X is red, Y is green and Z is blue, each running 30 units from the origin.
  PutLineVertex(data->GetVertex(0), 0, 0, 0, 1, 0, 0);
  PutLineVertex(data->GetVertex(1), 30, 0, 0, 1, 0, 0);
  PutLineVertex(data->GetVertex(2), 0, 0, 0, 0, 1, 0);
  PutLineVertex(data->GetVertex(3), 0, 30, 0, 0, 1, 0);
  PutLineVertex(data->GetVertex(4), 0, 0, 0, 0, 0, 1);
  PutLineVertex(data->GetVertex(5), 0, 0, 30, 0, 0, 1);
  return data;
}

}  // namespace

SceneRenderer::SceneRenderer(ViewerCore* core) : mCore(core) {
  // Until Initialize takes the caller's description: full-screen and vertical sync on.
  mStartupDesc.fullScreen = true;
  mStartupDesc.verticalSync = true;
  // Either line set can be nullptr if building it failed, and GetGridLines and GetAxisLines then
  // return nullptr.
  mGridLines = MakeGridLines();
  mAxisLines = MakeAxisLines();
}

SceneRenderer::~SceneRenderer() {
  ZnxDelete(mGridLines);
  mGridLines = nullptr;
  ZnxDelete(mAxisLines);
  mAxisLines = nullptr;
  for (auto& list : mDrawLists) list.Clear();
}

void SceneRenderer::SetTessellationSupported(bool on) {
  mTessellationSupported = on;
  // Tessellation stays off while support is off. Turning support back on leaves TessellationEnable
  // as it is.
  if (!on) mViewOptions.TessellationEnable = false;
}

bool SceneRenderer::IsShadowsActive() const {
  // Shadows need lights and shading mode 3, the "Textured" entry of the settings list.
  return mViewOptions.ShadowsEnable && mViewOptions.LightsEnable && mViewOptions.ShadingMode == 3;
}

bool SceneRenderer::IsTessellationActive() const {
  // Mode 1 ("Faceted") never tessellates, whatever the enable flag says.
  return mTessellationSupported && mViewOptions.TessellationEnable &&
         mViewOptions.ShadingMode != 1;
}

void SceneRenderer::InvalidateDisplayObjects() {
  // An infinite last time never equals a real frame time, so the next Update passes its early
  // return and evaluates every drawn node.
  mLastUpdateTime = ZnxTime(ZnxTime::kInfinite);
  ZnxScene* scene = mCore ? mCore->GetScene() : nullptr;
  if (!scene) return;
  int32_t count = scene->GetSourceObjectCount<ZnxNode>();
  for (int32_t i = 0; i < count; ++i) {
    ZnxNode* node = scene->GetSourceObject<ZnxNode>(i);
    // Nodes that have no display object yet are skipped.
    SceneDisplayObject* display = FindDisplayObject(node);
    if (display) static_cast<NodeDisplayObject*>(display)->Invalidate();
  }
}

void SceneRenderer::BuildDrawLists() {
  mLastUpdateTime = ZnxTime(ZnxTime::kInfinite);
  // The lists are emptied before the core check, so a renderer without a core ends up with empty
  // lists. The unused list 0 always stays empty.
  for (auto& list : mDrawLists) list.Clear();
  if (!mCore) return;
  // An attribute instanced by several nodes is listed once; a set per list keeps that check
  // constant-time for scenes of many nodes.
  std::unordered_set<SceneDisplayObject*> listed[kDrawListCount];
  auto addOnce = [&](int32_t index, SceneDisplayObject* object) {
    // insert().second is true only on the first insertion, so a repeated attribute is appended
    // just once and keeps the position of its first appearance.
    if (listed[index].insert(object).second) mDrawLists[index].Add(object);
  };
  for (ZnxNode* node : mCore->GetDrawnNodes()) {
    SceneDisplayObject* display = GetDisplayObject(node);
    if (!display) continue;
    NodeDisplayObject* nodeDisplay = static_cast<NodeDisplayObject*>(display);
    for (int32_t i = 0; i < nodeDisplay->GetAttributeCount(); ++i) {
      SceneDisplayObject* attribute = nodeDisplay->GetAttribute(i);
      // The tests run in this order, so the first category that matches wins. Attributes that are
      // none of the three are not listed.
      if (attribute->IsLight()) {
        addOnce(kDrawListLights, attribute);
      } else if (attribute->IsGeometry()) {
        addOnce(attribute->IsTransparent() ? kDrawListTransparent : kDrawListOpaque, attribute);
      } else if (attribute->IsOverlay()) {
        addOnce(kDrawListOverlays, attribute);
      }
    }
  }
  // Each list is rebuilt as a new array sized to its count and moved into place.
  for (auto& list : mDrawLists) {
    ZnxArray<SceneDisplayObject*> exact;
    if (list.GetCount() > 0) {
      exact.Resize(list.GetCount());
      for (int32_t i = 0; i < list.GetCount(); ++i) exact[i] = list[i];
    }
    list = std::move(exact);
  }
}

void SceneRenderer::DrawList(const ZnxArray<SceneDisplayObject*>& list) {
  for (SceneDisplayObject* object : list) {
    // Each instance is drawn first and then the object itself, once per instance. An object with
    // zero instances draws nothing.
    for (int32_t i = 0; i < object->GetInstanceCount(); ++i) {
      object->GetInstance(i)->Draw();
      object->Draw();
    }
  }
}

SceneDisplayObject* SceneRenderer::GetDisplayObject(ZnxObject* object) {
  // Vertex-cache deformers; a renderer's own factory falls back to this for them. Made once
  // and found again through the deformer.
  if (!object || !mCore || !ZnxObjectCast<ZnxVertexCacheDeformer>(object)) return nullptr;
  if (HasDisplayObject(object)) return FindDisplayObject(object);
  return ZnxNew<VertexCacheDisplayObject>(static_cast<ZnxVertexCacheDeformer*>(object), mCore);
}

void SceneRenderer::Update(const ZnxTime& time) {
  // No ready scene means no update at all, not even of the camera.
  if (!mCore || !mCore->IsSceneReady()) return;
  // The camera node every frame, so that camera moves show even while the scene stands still.
  if (mCamera) {
    if (SceneDisplayObject* cameraNode = GetDisplayObject(mCamera->GetNode(0))) {
      cameraNode->Update(time);
    }
  }
  // When the time repeats, for example Update(t) called twice while paused, the second call
  // updates only the camera node.
  if (time == mLastUpdateTime) return;
  for (ZnxNode* node : mCore->GetDrawnNodes()) {
    if (SceneDisplayObject* display = GetDisplayObject(node)) display->Update(time);
  }
  // The time is stored only after all drawn nodes have updated for it.
  mLastUpdateTime = time;
}

void SceneRenderer::RenderFrame() {
  // Even when the device is not ready, the statistics still tick, but there is no present.
  if (!IsReady()) {
    FrameClock::UpdateStatistics(mFramesPerSecond, mFrameMilliseconds);
    return;
  }
  ViewOptions& options = mViewOptions;
  SetPass(0);
  BeginFrame();
  SetDepthState(0);
  // Wireframe (mode 0) uses state 3. Otherwise culling on gives 0 and culling off gives 2. For
  // example, mode 2 with culling off gives 2.
  SetRasterizerState(options.ShadingMode == 0 ? 3 : options.CullingEnable ? 0 : 2);
  if (mCore && mCore->IsSceneReady() && mCamera) {
    // Only opaque geometry is drawn into each light's shadow map. Transparent objects cast no
    // shadow.
    if (IsShadowsActive() && mDrawLists[kDrawListLights].GetCount() > 0) {
      SetPass(1);
      for (SceneDisplayObject* light : mDrawLists[kDrawListLights]) {
        // A light that cast its shadow map has bound it as the target.
        if (light->Draw()) DrawList(mDrawLists[kDrawListOpaque]);
      }
    }
    // The main target is bound again after the shadow pass, because a light may have left its own
    // map bound.
    BindMainTarget();
    UpdateLights();
    // The camera's display object comes through the virtual factory, and nothing is drawn if it
    // returns null.
    if (SceneDisplayObject* camera = GetDisplayObject(mCamera)) camera->Draw();
    SetPass(2);
    DrawList(mDrawLists[kDrawListOpaque]);
    // DisplayMode 0 ("Presentation") hides the grid and axis, and overlays need mode 2 ("All").
    if (options.DisplayMode > 0 && options.ShowGrid) {
      SetPass(4);
      DrawGrid();
    }
    const ZnxArray<SceneDisplayObject*>& transparent = mDrawLists[kDrawListTransparent];
    if (transparent.GetCount() > 0) {
      SetPass(3);
      // In wireframe the transparent list draws once without blending. Otherwise it draws twice
      // with blending and depth state 1: first with rasterizer state 1, then with 0. Both states
      // are reset afterwards.
      if (options.ShadingMode == 0) {
        DrawList(transparent);
      } else {
        SetBlendEnabled(true);
        SetDepthState(1);
        SetRasterizerState(1);
        DrawList(transparent);
        SetRasterizerState(0);
        DrawList(transparent);
        SetDepthState(0);
        SetBlendEnabled(false);
      }
    }
    // The overlay draws both lists again with ShadingMode forced to 0, so display objects that
    // read the options draw as wireframe. Tessellation is also turned off when the saved mode is
    // 1, matching IsTessellationActive. Both values are restored at the end, so with shading mode
    // 3 the frame shows shaded surfaces with wire edges on top.
    if (options.WireframeOverlayEnable && options.ShadingMode != 0) {
      int32_t shadingMode = options.ShadingMode;
      bool tessellation = options.TessellationEnable;
      options.ShadingMode = 0;
      mCurrentPass = 2;
      if (shadingMode == 1) options.TessellationEnable = false;
      SetPass(2);
      SetRasterizerState(options.CullingEnable ? 4 : 3);
      DrawList(mDrawLists[kDrawListOpaque]);
      DrawList(transparent);
      SetRasterizerState(options.CullingEnable ? 0 : 2);
      options.ShadingMode = shadingMode;
      options.TessellationEnable = tessellation;
    }
    if (options.DisplayMode > 1 && mDrawLists[kDrawListOverlays].GetCount() > 0) {
      SetPass(4);
      // Depth is cleared so that overlays draw over the scene regardless of its depth.
      ClearDepth();
      DrawList(mDrawLists[kDrawListOverlays]);
    }
    if (options.DisplayMode > 0 && options.ShowAxis) {
      SetPass(4);
      DrawAxis();
    }
  } else {
    // Without a scene or camera, only the main target is bound, so the UI below still has a
    // target.
    BindMainTarget();
  }
  // The UI movies render after the scene on every ready frame, before the statistics and the
  // present.
  if (ViewerCore* core = GetViewerCore()) {
    if (UiMovieManager* screens = core->GetUiMovieManager()) screens->Render();
  }
  FrameClock::UpdateStatistics(mFramesPerSecond, mFrameMilliseconds);
  Present();
}
