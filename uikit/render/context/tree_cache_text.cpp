/*
 * Draws a text node's layout through a text mesh provider bound to the HAL's glyph cache. The item
 * handler's Emit calls DrawText, which builds the meshes through BuildMeshes and then queues one
 * draw per layer. Quad layers are drawn through primitives made at build time; the other layers go
 * through the shared ComplexLayerDraw, which has the mesh cache prepare each mesh and then draws
 * it with the layer's matrix. UpdateChanges and UpdateMatrixHandle only mark the meshes stale, so
 * the rebuild waits for the next draw. GetCacheNode gives no node while no maker is installed
 * through TreeText::SetCacheMaker, and ApplyReleaseRenderData drops the provider, the primitives
 * and the glyph cache reference together.
 */
#include "uikit/render/context/tree_cache_text.h"

#include "uikit/render/color.h"

#include "uikit/render/context/render_item.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/text_mesh_provider.h"

#include <atomic>
#include <cmath>

namespace Calyxa::Render {

namespace {

// Never merged with other items: a text queues its own layers' draws.
class TextItemHandler final : public CountedItemHandler {
 public:
  TextItemHandler() : CountedItemHandler(Id_Text, 0) {}
  bool PrepareOwnerList(HAL* hal, RenderItem* item, const ItemRange* range) const override {
    (void)hal, (void)range;
    // An item is only claimed when its handler is this one, so a text item is never drawn as part
    // of another handler's range.
    return item && item->Handler == this;
  }
  void Emit(HAL* hal, RenderItem* item) const override {
    if (hal && item && item->Node) static_cast<TreeCacheText*>(item->Node)->DrawText(hal);
  }
};
const TextItemHandler kTextHandler;

// Written with release and read with acquire, so a node made through the maker sees everything the
// installing code wrote before it stored the maker.
std::atomic<TreeText::TextCacheMaker> gTextCacheMaker{nullptr};

}  // namespace

const RenderItemHandler& TreeCacheText::Handler = kTextHandler;

TextShadowFilter MakeTextShadowFilter(const TreeText::Shadow& shadow) {
  TextShadowFilter f;
  // Worked numbers: Size 20 gives min(1, 3) * 18 = 18; Size 100 gives 5, capped at 3, so 54. A
  // size of 0 or below leaves the filter disabled.
  f.Enabled = shadow.Size > 0;
  f.Strength = std::min(shadow.Size * 0.05f, 3.0f) * 18.0f;
  // Offsets are scaled by 0.05 and negated: (60, 80) becomes (-3, -4). That is 5 long, above 2, so
  // both are scaled by 2/5 to (-1.2, -1.6). An offset of (20, 0) gives -1, which is short enough
  // to stay.
  float x = -(shadow.OffsetX * 0.05f), y = -(shadow.OffsetY * 0.05f);
  const float length = std::sqrt(x * x + y * y);
  if (length > 2) {
    x *= 2 / length;
    y *= 2 / length;
  }
  f.OffsetX = x;
  f.OffsetY = y;
  Orl::Color(shadow.Color).GetRGBAFloats(f.Color);
  return f;
}

// At 90 degrees the first entry is cos 90, about -4e-8, which is below 1e-6, so snapping is
// allowed. At 45 or 30 degrees both entries are clearly nonzero, so it is refused.
bool AllowsPixelSnap(const Matrix2x4& m) { return !(std::fabs(m.M[0][0]) > 1e-6f && std::fabs(m.M[1][0]) > 1e-6f); }

Matrix2x4 SnapTranslation(const Matrix2x4& m) {
  Matrix2x4 snapped = m;
  snapped.M[0][3] = std::round(m.M[0][3]);
  snapped.M[1][3] = std::round(m.M[1][3]);
  return snapped;
}

void TreeText::SetCacheMaker(TextCacheMaker maker) { gTextCacheMaker.store(maker, std::memory_order_release); }

TreeCacheNode* TreeText::GetCacheNode(HAL* hal, TreeCacheNode* parent, TreeCacheNode* previous, TreeNode* node, uint16_t depth) const {
  if (!gTextCacheMaker.load(std::memory_order_acquire)) return nullptr;
  return FindOrMakeCacheNode(hal, parent, previous, node, depth, [](const TreeNodeData* data, TreeCacheNode* p, TreeNode* n, uint16_t flags) -> TreeCacheNode* {
    // The maker is loaded again here because it can be replaced or cleared between the check above
    // and the moment the node is made.
    TextCacheMaker maker = gTextCacheMaker.load(std::memory_order_acquire);
    return maker ? maker(static_cast<const TreeText*>(data), p, n, flags) : nullptr;
  });
}

TreeCacheText::TreeCacheText(TreeNode* node, uint16_t flags, const TreeText* data)
    : TreeCacheMeshNode(node, flags, &kTextHandler, data ? reinterpret_cast<uintptr_t>(data->Layout) : 0) {
  if (data) shadow_ = MakeTextShadowFilter(data->TextShadow);
}

uint32_t TreeCacheText::GetBuildFlags() const {
  // Inside a mask, solid meshes win over any edge mode. Otherwise edge smoothing is used only when
  // the masked mode bits equal exactly 4.
  if (GetFlags() & Flag_InMask) return TextMeshProvider::Build_Solid;
  return (GetFlags() & Flag_EdgeAAMask) == 4 ? uint32_t(TextMeshProvider::Build_EdgeAA) : 0u;
}

void TreeCacheText::UpdateShadow() {
  const TreeNodeData* data = GetData();
  shadow_ = data && data->Type == TreeNodeData::Type_Text ? MakeTextShadowFilter(static_cast<const TreeText*>(data)->TextShadow)
                                                           : TextShadowFilter();
}

TreeCacheText::~TreeCacheText() {
  ReleaseMeshes();
  if (provider_) delete provider_;
}

uintptr_t TreeCacheText::ItemDataFor(const TreeNodeData* data) const {
  return data && data->Type == TreeNodeData::Type_Text ? reinterpret_cast<uintptr_t>(static_cast<const TreeText*>(data)->Layout) : 0;
}

void TreeCacheText::UpdateChanges(HAL* hal, uint32_t changeBits) {
  TreeCacheMeshNode::UpdateChanges(hal, changeBits);
  // Content and value changes only mark the meshes stale; they are rebuilt at the next draw. The
  // shadow is recomputed on every change.
  if (changeBits & (Change_Content | Change_Value)) stale_ = true;
  UpdateShadow();
}

void TreeCacheText::UpdateMatrixHandle(const TransformState& state, MatrixPool* pool, uint32_t passFlags) {
  // A text that asks for it is placed on whole pixels, unless turned by other than right angles
  // or shown in 3D.
  const TreeNodeData* data = GetData();
  const bool snap = data && data->Type == TreeNodeData::Type_Text && static_cast<const TreeText*>(data)->PixelSnap &&
                    !(passFlags & Pass_3DValid) && !(GetFlags() & Flag_3D) && AllowsPixelSnap(state.M2D);
  // With snapping, a move from 10.3 to 10.4 still rounds to 10. The built matrix is then
  // unchanged, so the meshes are kept; without snapping, any move rebuilds them.
  const Matrix2x4 m2 = snap ? SnapTranslation(state.M2D) : state.M2D;
  if (snap) {
    TransformState snapped = state;
    snapped.M2D = m2;
    TreeCacheMeshNode::UpdateMatrixHandle(snapped, pool, passFlags);
  } else {
    TreeCacheMeshNode::UpdateMatrixHandle(state, pool, passFlags);
  }
  // Glyph positions are snapped to pixels and vector glyphs placed and tinted under the matrix
  // and colour transform the meshes were built with: others build them again.
  if (!(m2 == builtMatrix_) || !(state.Cx == builtCx_)) stale_ = true;
  builtMatrix_ = m2;
  builtCx_ = state.Cx;
}

void TreeCacheText::ApplyReleaseRenderData() {
  // The HAL that made the meshes and glyphs goes away with the render data.
  ReleaseMeshes();
  // ReleaseMeshes must run while provider_ is still set, because it only tells MeshesReleased when
  // a provider exists.
  if (provider_) delete provider_;
  provider_ = nullptr;
  cache_ = nullptr;
  stale_ = true;
  TreeCacheMeshNode::ApplyReleaseRenderData();
}

void TreeCacheText::ReleaseMeshes() {
  // Holders outside the node are told before the primitives that use the provider's meshes are
  // released.
  if (provider_) MeshesReleased();
  for (Primitive* p : primitives_) {
    if (p) p->Release();
  }
  primitives_.clear();
}

bool TreeCacheText::BuildMeshes(HAL* hal) {
  const TreeNodeData* data = GetData();
  if (!hal || !data || data->Type != TreeNodeData::Type_Text || handle_.IsNull()) return false;
  const TextMeshLayout* layout = GetMeshLayout(static_cast<const TreeText*>(data)->Layout);
  GlyphCache* cache = hal->GetGlyphCache();
  if (!layout || !cache) return false;
  // Meshes and glyphs belong to one glyph cache. When the HAL hands out a different one, the old
  // provider and its primitives are dropped and the meshes are rebuilt.
  if (provider_ && cache_ != cache) {
    ReleaseMeshes();
    delete provider_;
    provider_ = nullptr;
  }
  if (!provider_) {
    provider_ = new TextMeshProvider(cache);
    if (!provider_) return false;
    cache_ = cache;
    stale_ = true;
  }
  const uint32_t buildFlags = GetBuildFlags();
  // Built meshes are thrown away when they are stale, when the mask or edge mode changed the build
  // flags, or when the provider reports the matrix handle or layout parameters out of range.
  if (provider_->IsBuilt() && (stale_ || buildFlags != builtFlags_ || provider_->NeedsRebuild(handle_, layout->GetParams()))) {
    ReleaseMeshes();
    provider_->Clear();
  }
  if (!provider_->IsBuilt()) {
    if (!provider_->Build(hal, *layout, handle_, buildFlags)) return false;
    builtFlags_ = buildFlags;
    stale_ = false;
    // The list has one entry per layer, in layer order. It stays null for complex layers and for
    // quad layers whose primitive could not be made or filled, and DrawText skips those.
    primitives_.assign(provider_->GetLayerCount(), nullptr);
    for (uint32_t i = 0; i < provider_->GetLayerCount(); ++i) {
      const TextMeshProvider::Layer& layer = provider_->GetLayer(i);
      if (!layer.Simple || !layer.Mesh || !layer.Fill) continue;
      Primitive* primitive = Primitive::Create(layer.Fill);
      if (primitive && !primitive->Insert(hal, 0, static_cast<Mesh*>(layer.Mesh), layer.Matrix)) {
        primitive->Release();
        primitive = nullptr;
      }
      primitives_[i] = primitive;
    }
  }
  return true;
}

void TreeCacheText::DrawText(HAL* hal) {
  if (!BuildMeshes(hal)) return;
  GlyphCache* cache = hal->GetGlyphCache();
  // The glyph pixels reach their textures before the draws that sample them.
  cache->CommitTextures();
  // Bounded by both counts, so a layer without a matching primitive entry is never indexed.
  for (uint32_t i = 0; i < provider_->GetLayerCount() && i < primitives_.size(); ++i) {
    const TextMeshProvider::Layer& layer = provider_->GetLayer(i);
    if (!layer.Mesh) continue;
    if (layer.Simple) {
      // The primitive serves both as the queue interface and as the entry's data.
      if (primitives_[i]) hal->Draw(primitives_[i], primitives_[i]);
    } else {
      // All complex layers share complexDraw_; each queued entry carries a pointer into the
      // provider's layer, which must remain in place until the queue is processed.
      hal->Draw(&complexDraw_, const_cast<TextMeshProvider::Layer*>(&layer));
    }
  }
  provider_->LinkToFrame();
}

int TreeCacheText::ComplexLayerDraw::Prepare(RenderQueueItem& entry, RenderQueueProcessor* processor, bool waitFlag) {
  const auto* layer = static_cast<const TextMeshProvider::Layer*>(entry.Data);
  MeshCache* meshes = processor->GetHAL()->GetMeshCache();
  // Skipped layers and a missing mesh cache still report done, so the queue does not wait on them.
  if (processor->SkipCachedLayer || !meshes || !layer->Mesh) return RenderQueueItem::Prepare_Done;
  auto* mesh = static_cast<ComplexMesh*>(layer->Mesh);
  // A mesh that finds no room is not drawn this time (Emit looks for its cache item).
  meshes->PrepareComplexMesh(processor->GetHAL(), mesh, waitFlag);
  return RenderQueueItem::Prepare_Done;
}

void TreeCacheText::ComplexLayerDraw::Emit(RenderQueueItem& entry, RenderQueueProcessor* processor) {
  const auto* layer = static_cast<const TextMeshProvider::Layer*>(entry.Data);
  if (processor->SkipCachedLayer || !layer->Mesh) return;
  auto* mesh = static_cast<ComplexMesh*>(layer->Mesh);
  // No cache item means PrepareComplexMesh found no room. A failed mesh is skipped too, so only
  // meshes that are really in the cache are drawn.
  if (!mesh->GetCacheItem() || mesh->IsFailed()) return;
  processor->GetHAL()->DrawProcessedComplexMeshes(mesh, &layer->Matrix, 1, sizeof(MatrixHandle), 0);
}

}  // namespace Calyxa::Render
