#pragma once
// Test support: a back end that draws nothing and appends each device operation, with its
// arguments, to a log; and the host's side of a frame (a context, a root with a viewport, a
// display handle) around it.

#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/image/texture.h"

#include <string>
#include <vector>

namespace Calyxa::Render::Testing {

// A texture that is only a size: what a temporary render target needs here.
class SizedTexture : public Texture {
 public:
  explicit SizedTexture(const ImageSize& size) : Texture(nullptr, nullptr, size, 1, 0, nullptr) {}
  bool Initialize() override { return true; }
  bool Prepare() override { return true; }
  ImageFormat GetFormat() const override { return Format_R8G8B8A8; }
  ImageSize GetSize() const override { return {GetWidth(), GetHeight()}; }
  void ReleaseHWTextures(bool) override {}
  void ApplyTexture(uint32_t, uint32_t) override {}
};

class RecordingHal : public HAL {
 public:
  explicit RecordingHal(ThreadCommandQueue* queue = nullptr) : HAL(queue) {}

  RenderTarget* CreateRenderTarget(Texture* texture, bool needsStencil) override {
    Log("CreateRenderTarget", needsStencil);
    return texture ? new RenderTarget(RenderTarget::Kind_Temporary, int32_t(texture->GetWidth()), int32_t(texture->GetHeight()), texture) : nullptr;
  }
  RenderTarget* CreateTempRenderTarget(int32_t width, int32_t height, bool needsStencil) override {
    Log("CreateTempRenderTarget", width, height, needsStencil);
    auto* texture = new SizedTexture({uint32_t(width > 0 ? width : 1) * 2, uint32_t(height > 0 ? height : 1) * 2});
    auto* target = new RenderTarget(RenderTarget::Kind_Temporary, width, height, texture);
    texture->Release();
    return target;
  }
  void ClearSolidRectangle(const RectI& r, uint32_t color, bool blend) override { Log("ClearSolidRectangle", r.x1, r.y1, r.x2, r.y2, color, blend); }
  TextureManager* GetTextureManager() const override { return nullptr; }
  MeshCache* GetMeshCache() const override { return nullptr; }
  void DrawProcessedPrimitive(Primitive*, PrimitiveBatch*, PrimitiveBatch*) override { Log("DrawProcessedPrimitive"); }
  void DrawProcessedComplexMeshes(ComplexMesh*, const void*, unsigned count, unsigned, unsigned first) override {
    Log("DrawProcessedComplexMeshes", count, first);
  }
  void PushMask_BeginSubmit(MaskPrimitive*) override { Log("PushMask_BeginSubmit"); }
  void PushBlendMode(BlendPrimitive* p) override { Log("PushBlendMode", p ? p->Mode : 0u); }
  void PopBlendMode() override { Log("PopBlendMode"); }
  void PrepareCachedPrimitive(MatrixQueueItem*, bool isEnd, bool waitFlag) override { Log("PrepareCachedPrimitive", isEnd, waitFlag); }
  void PushFilters(FilterPrimitive*) override { Log("PushFilters"); }
  void PopFilters() override { Log("PopFilters"); }
  void DrawableCopyback(Texture*, const Matrix2x4& m, const Matrix2x4& t) override {
    Log("DrawableCopyback", m.M[0][0], m.M[0][3], t.M[0][0], t.M[1][1], t.M[1][3]);
  }
  void MapVertexFormat(uint32_t, const VertexFormat*, const VertexFormat** a, const VertexFormat** b, const VertexFormat** c, uint32_t) override {
    *a = *b = *c = nullptr;
  }
  unsigned GetBatchLimit(Primitive*) const override { return 1; }
  void beginDisplay(BeginDisplayItem* item) override {
    Log("beginDisplay");
    HAL::beginDisplay(item);
  }
  void endDisplay() override {
    Log("endDisplay");
    HAL::endDisplay();
  }
  void DrawBundleEntries(ItemRange* range) override {
    Log("DrawBundleEntries", range->Count());
    HAL::DrawBundleEntries(range);
  }
  void updateViewport() override { Log("updateViewport", GetViewport().Left, GetViewport().Top, GetViewport().Width, GetViewport().Height); }
  bool createDefaultRenderBuffer() override {
    Log("createDefaultRenderBuffer");
    if (!hasTarget) return false;
    auto* target = new RenderTarget(RenderTarget::Kind_Default, 800, 600);
    const bool ok = SetRenderTarget(target, false);
    target->Release();
    return ok;
  }
  void setRenderTargetImpl(RenderTarget* target, uint32_t flags, uint32_t color) override {
    Log("setRenderTargetImpl", target ? target->GetKind() : 0u, flags, color);
  }
  void applyBlendModeImpl(uint32_t mode, bool premultiplied, bool forceAlpha) override { Log("applyBlendModeImpl", mode, premultiplied, forceAlpha); }
  void applyDepthStencilMode(uint32_t mode, uint32_t ref) override { Log("applyDepthStencilMode", mode, ref); }
  bool checkDepthStencilBufferCaps() override { return true; }
  void drawMaskClearRectangles(const Matrix2x4*, unsigned count) override { Log("drawMaskClearRectangles", count); }
  void applyRasterModeImpl(uint32_t mode) override { Log("applyRasterModeImpl", mode); }

  // The back end's own queue items call into the HAL like the tree's would.
  using HAL::Draw;

  // Whether the host has a render target bound when the HAL asks for one.
  bool hasTarget = true;
  bool logging = true;
  std::vector<std::string> log;

  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (const std::string& e : log) n += e == name || e.rfind(name + "(", 0) == 0;
    return n;
  }
  // The entries that start with `name`, in order.
  std::vector<std::string> Entries(const std::string& name) const {
    std::vector<std::string> out;
    for (const std::string& e : log) {
      if (e == name || e.rfind(name + "(", 0) == 0) out.push_back(e);
    }
    return out;
  }

 protected:
  static std::string Text(bool v) { return v ? "1" : "0"; }
  static std::string Text(float v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  }
  template <typename T>
  static std::string Text(T v) {
    return std::to_string(v);
  }
  template <typename... Args>
  void Log(const char* name, Args... args) {
    if (!logging) return;
    std::string e = name;
    if constexpr (sizeof...(args) > 0) {
      e += "(";
      bool first = true;
      ((e += (first ? "" : ","), e += Text(args), first = false), ...);
      e += ")";
    }
    log.push_back(e);
  }
};

// A movie's side of the frame: a context with a root, and the host's display handle.
struct TestMovie {
  explicit TestMovie(int32_t width = 800, int32_t height = 600) {
    context = Context::Create(GlobalHeap);
    auto* data = new (GlobalHeap) TreeRoot();
    data->View.BufferWidth = width, data->View.BufferHeight = height;
    data->View.Width = width, data->View.Height = height;
    data->BackgroundColor = 0xFF102030;
    root = context->CreateEntry(data);
    handle = context->CreateDisplayHandle(root);
  }
  ~TestMovie() {
    handle->Release();
    root->Release();
    context->Shutdown(false);
    context->Release();
  }
  TestMovie(const TestMovie&) = delete;
  TestMovie& operator=(const TestMovie&) = delete;

  // Captures the movie's changes and has the HAL draw it as the host does each frame.
  bool Frame(HAL* hal) {
    context->Capture();
    if (!hal->BeginFrame()) return false;
    if (Context::NextCapture(handle, hal->GetContextNotify())) hal->Display(handle->GetRoot());
    hal->EndFrame();
    return true;
  }
  TreeRoot* WritableRoot(uint32_t bits) { return static_cast<TreeRoot*>(root->GetWritableData(bits)); }

  Context* context;
  TreeNode* root;
  DisplayHandle* handle;
};

// Starts `hal`, a frame and a display of size x size pixels under no transform, for tests that
// draw through the render queue; false where the HAL or its frame would not start.
inline bool BeginSquareDisplay(HAL* hal, int size) {
  HalInitParams params;
  if (!hal->InitHAL(params) || !hal->BeginFrame()) return false;
  Matrix2x4 m;
  m.SetIdentity();
  Viewport v;
  v.BufferWidth = v.Width = size, v.BufferHeight = v.Height = size;
  hal->BeginDisplay(0, v, false, m);
  return true;
}

}  // namespace Calyxa::Render::Testing
