// The text mesh provider's build (record walk, clip mask and bounds, sorting, layers and their
// meshes), its glyph slot bookkeeping with the glyph cache, and its mesh provider answers. Glyph
// and image entries are made in text_mesh_glyphs.cpp, layer meshes in text_layer_mesh.cpp.

#include "uikit/render/text/text_mesh_provider.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/mesh_cache_item.h"
#include "uikit/render/hal/render_sync.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/mesh_key.h"
#include "uikit/render/mesh/mesh_key_manager.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/text/glyph_cache.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

// Releases and also nulls the pointer, so a later pass over the same entry or layer finds nothing
// left to release.
template <typename T>
void ReleaseRef(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

TextMeshProvider::TextMeshProvider(GlyphCache* owner) : owner_(owner) {
  // Held, so that a text outliving its HAL's cache (which resets it) still finds it.
  if (owner_) owner_->AddRef();
  // Both start as identity; Build replaces them with the text's 2D matrix and its inverse before
  // any snapping reads them.
  matrix_.SetIdentity();
  inverse_.SetIdentity();
}

TextMeshProvider::~TextMeshProvider() {
  // Clear runs while owner_ is still held, because it calls into the owner to unlink the text and
  // to remove slot users from the packer; the owner is released last.
  Clear();
  users_.Clear();
  entries_.Clear();
  layers_.Clear();
  if (owner_) owner_->Release();
}

// Column 0 is the image of the x axis and column 1 the image of (0, 1); |det| / |column 0| is the
// parallelogram's height over the x axis. A uniform scale of 2 gives det 4 and length 2, so s = 2.
// A skew with columns (1, 0) and (1, 1) gives 1, because skew leaves that height alone. A zero x
// column falls back to |column 1|.
float TextMeshProvider::ComputePixelScale(const Matrix2x4& m) {
  const float ax = m.M[0][0], ay = m.M[1][0];
  const float bx = m.M[0][1], by = m.M[1][1];
  const float length = std::sqrt(ax * ax + ay * ay);
  float s = length > 0 ? std::fabs(ax * by - ay * bx) / length : std::sqrt(bx * bx + by * by);
  // Written as a negated comparison so that NaN is also clamped up to 1e-8.
  if (!(s >= 1e-8f)) s = 1e-8f;
  return s;
}

float TextMeshProvider::ComputePixelScale(const MatrixHandle& m, const TextMeshView* view) {
  // A 2D handle, or a 3D one with no view to project through, uses the 2D part.
  if (!m.Is3D() || !view) return ComputePixelScale(m.GetMatrix2D());
  Matrix4x4 full;
  full.SetProduct(view->ViewProjection, m.GetMatrix3D());
  float p[8];
  full.ProjectToViewport(p, RectF{0, 0, 1, 1}, view->Width, view->Height);
  // a is the projected edge from (0, 0) to (1, 0) and b the edge from (1, 0) to (1, 1), both in
  // viewport pixels.
  const float a = std::hypot(p[2] - p[0], p[3] - p[1]), b = std::hypot(p[4] - p[2], p[5] - p[3]);
  const float s = std::max(a, b);
  return s >= 1e-5f ? s : 1e-5f;
}

bool TextMeshProvider::NeedsRebuild(const MatrixHandle& matrix, const TextMeshParams& params, const TextMeshView* view) const {
  const float s = ComputePixelScale(matrix, view);
  // The band is [built × f, built / f]. Built at 2, a new scale of 2.3 stays inside 2 / 0.85 ≈
  // 2.353 and keeps the build, but with Flag_FineSize the limit is 2 / 0.99 ≈ 2.02 and it
  // rebuilds. A NaN scale always rebuilds.
  const float f = (params.Flags & TextMeshParams::Flag_FineSize) ? 0.99f : 0.85f;
  return !(s >= pixelScale_ * f && s <= pixelScale_ / f);
}

void TextMeshProvider::AddSlotUser(GlyphSlotUser* user) {
  // The slot's use is counted only once the user is recorded, so each later UnpinSlots decrement
  // matches a user in users_.
  if (!user || !users_.PushBack(user)) return;
  ++user->Slot->UseCount;
}

void TextMeshProvider::PinSlots() {
  for (size_t i = 0; i < users_.GetSize(); ++i) ++users_[i]->Slot->UseCount;
}

void TextMeshProvider::UnpinSlots() {
  for (size_t i = 0; i < users_.GetSize(); ++i) {
    GlyphSlot* slot = users_[i]->Slot;
    // Never decrements below zero, so an extra unpin cannot wrap the count.
    if (slot->UseCount) --slot->UseCount;
  }
}

void TextMeshProvider::OnSlotLost() {
  // The users are given up at once (the packer frees them); a build in progress goes on but
  // ends unbuilt, to be made again.
  const bool building = (flags_ & Flag_Building) != 0;
  // Clear sees Flag_Building, so it undoes the build's use of each slot before giving the users
  // up, and then clears the flag. It is set again so that later AddSlotUser calls and Build's
  // closing UnpinSlots still pair up. lostSlot_ makes Build discard the result.
  Clear();
  if (building) {
    flags_ |= Flag_Building;
    lostSlot_ = true;
  }
}

void TextMeshProvider::OfferFences() {
  if (!owner_) return;
  FenceHandle* newest = nullptr;
  auto consider = [&](const MeshCacheItem* item) {
    FenceHandle* fence = item ? item->GetFence() : nullptr;
    // IsLaterThan picks the newest of all fences found across every layer.
    if (fence && (!newest || fence->IsLaterThan(*newest))) newest = fence;
  };
  for (size_t i = 0; i < layers_.GetSize(); ++i) {
    MeshBase* mesh = layers_[i].Mesh;
    if (!mesh) continue;
    if (layers_[i].Simple) {
      // Batch items that merged the mesh with others, or an item of its own.
      const auto* simple = static_cast<const Mesh*>(mesh);
      // A plain mesh merged into batches has one holder per batch item, and each of them may carry
      // a fence.
      for (size_t k = 0; k < simple->GetHolderCount(); ++k) consider(simple->GetHolder(k));
    }
    consider(mesh->GetCacheItem());
  }
  if (!newest) return;
  for (size_t i = 0; i < users_.GetSize(); ++i) {
    GlyphSlot* slot = users_[i]->Slot;
    // A slot keeps its own fence when that one is already later than the text's newest.
    if (!slot->Fence || newest->IsLaterThan(*slot->Fence)) owner_->GetPacker().SetFence(slot, newest);
  }
}

void TextMeshProvider::LinkToFrame() {
  if (owner_) owner_->LinkFrameText(this);
}

uint32_t TextMeshProvider::UseState() const {
  // Draw batches holding the provider outrank every cache rank.
  if (BatchUseCount) return 5;
  uint32_t state = 0;
  for (size_t i = 0; i < layers_.GetSize(); ++i) {
    const Layer& layer = layers_[i];
    // layers_ follows the sorted entry order, so types ascend: the first layer past Layer_Raster
    // ends the scan, and only Shadow, ShadowAndText and Raster are read.
    if (layer.Type > Layer_Raster) break;
    if (layer.Type < Layer_Shadow) continue;
    if (layer.Simple) {
      // For a Simple layer the mesh is a plain Mesh, because MakeMeshes created it with
      // Mesh::Create.
      state = std::max(state, static_cast<const Mesh*>(layer.Mesh)->GetMaxHolderValue());
      continue;
    }
    MeshCacheItem* item = layer.Mesh ? layer.Mesh->GetCacheItem() : nullptr;
    if (item && item->GetCache()) state = std::max(state, item->GetCache()->GetListRank(item));
  }
  return state;
}

void TextMeshProvider::ReleaseSlotUsers() {
  for (size_t i = 0; i < users_.GetSize(); ++i) {
    // Without an owner the users are simply forgotten.
    if (owner_) owner_->GetPacker().RemoveUser(users_[i]);
  }
  users_.Truncate(0);
}

void TextMeshProvider::ReleaseEntries(ArrayBuf<Entry>& entries) {
  for (size_t i = 0; i < entries.GetSize(); ++i) {
    Entry& e = entries[i];
    ReleaseRef(e.Fill);
    ReleaseRef(e.Picture);
    ReleaseRef(e.Font);
  }
  entries.Truncate(0);
}

void TextMeshProvider::ReleaseLayers() {
  for (size_t i = 0; i < layers_.GetSize(); ++i) {
    Layer& l = layers_[i];
    ReleaseRef(l.Fill);
    // A cache item may keep the mesh past the text: it must not call back.
    if (l.Mesh && l.Mesh->GetProvider() == this) l.Mesh->DetachProvider();
    ReleaseRef(l.Mesh);
    // The key holds one use from CreateMatchingKey in MakeVectorLayerMesh, which is given back
    // here.
    if (l.Key) l.Key->Release();
    l.Key = nullptr;
    ReleaseRef(l.Shape);
    l.Matrix.Release();
  }
  layers_.Truncate(0);
}

void TextMeshProvider::Clear() {
  // Only a text on one of the cache's lists has anything to unlink.
  if (owner_ && (flags_ & (Flag_FrameList | Flag_PinnedList))) {
    if (flags_ & Flag_PinnedList) {
      // A text on the pinned list first hands its layers' newest fence to its slots, then drops
      // one use per slot, and only then leaves the lists.
      OfferFences();
      UnpinSlots();
    }
    owner_->UnlinkText(this);
  }
  flags_ &= ~uint32_t(Flag_FrameList | Flag_PinnedList);
  BatchUseCount = 0;
  // A build holds its slots until it ends.
  if (flags_ & Flag_Building) UnpinSlots();
  ReleaseSlotUsers();
  ReleaseEntries(entries_);
  ReleaseLayers();
  maskMatrix_.Release();
  // Flag_Clipped and Flag_TextureGlyphFill survive; Build sets Flag_Clipped again itself.
  flags_ &= ~uint32_t(Flag_Built | Flag_VectorGlyphs | Flag_Underlines | Flag_Bounds | Flag_Building);
}

TextMeshProvider::Entry* TextMeshProvider::NewEntry(uint16_t type, PrimitiveFill* fill) {
  // Returns null when the array cannot grow; callers then drop the record.
  if (!entries_.Resize(entries_.GetSize() + 1)) return nullptr;
  Entry* e = &entries_[entries_.GetSize() - 1];
  *e = Entry();
  e->Type = type;
  e->Fill = fill;
  if (fill) fill->AddRef();
  // The running sequence number keeps record order as the last sort key, so equal entries draw in
  // layout order.
  e->Sequence = sequence_++;
  return e;
}

void TextMeshProvider::SnapBaseline(RunState& run) {
  const Matrix2x4& m = matrix_;
  // The pen is mapped to screen, only the screen y is rounded to a whole pixel (10.4 becomes 10,
  // 10.5 becomes 11), and the result is mapped back; run.X is left untouched.
  const float sx = m.M[0][0] * run.X + m.M[0][1] * run.Y + m.M[0][3];
  const float sy = std::floor(m.M[1][0] * run.X + m.M[1][1] * run.Y + m.M[1][3] + 0.5f);
  run.Y = inverse_.M[1][0] * sx + inverse_.M[1][1] * sy + inverse_.M[1][3];
}

float TextMeshProvider::SnapX(const RunState& run, float x) const {
  const Matrix2x4& m = matrix_;
  // The mirror image of SnapBaseline: screen x is rounded at the run's baseline, and the layout x
  // of that pixel column is returned.
  const float sx = std::floor(m.M[0][0] * x + m.M[0][1] * run.Y + m.M[0][3] + 0.5f);
  const float sy = m.M[1][0] * x + m.M[1][1] * run.Y + m.M[1][3];
  return inverse_.M[0][0] * sx + inverse_.M[0][1] * sy + inverse_.M[0][3];
}

bool TextMeshProvider::Build(HAL* hal, const TextMeshLayout& layout, const MatrixHandle& matrix, uint32_t buildFlags,
                             const TextMeshView* view) {
  // A built provider is reused as is; a change of scale has to come through NeedsRebuild and
  // Clear.
  if (flags_ & Flag_Built) return true;
  Clear();
  matrix_ = matrix.GetMatrix2D();
  inverse_.SetInverse(matrix_);
  pixelScale_ = ComputePixelScale(matrix, view);
  // Snapping is done only for a 2D matrix whose x axis maps straight along a screen axis (no
  // rotation other than by a quarter turn), where a whole pixel in one screen coordinate is a line
  // in layout space.
  snap_ = !matrix.Is3D() && (std::fabs(matrix_.M[0][0]) <= 1e-6f || std::fabs(matrix_.M[1][0]) <= 1e-6f);
  layoutRect_ = layout.GetRect();
  clipRect_ = layout.GetClipRect();
  // A clip rectangle with zero or negative width or height means no clipping.
  if (clipRect_.x2 - clipRect_.x1 > 0 && clipRect_.y2 - clipRect_.y1 > 0) flags_ |= Flag_Clipped;
  else flags_ &= ~uint32_t(Flag_Clipped);
  flags_ |= Flag_Building;
  lostSlot_ = false;
  sequence_ = 0;
  bounds_ = RectF();

  RunState run;
  run.Params = &layout.GetParams();
  run.BuildFlags = buildFlags;
  TextMeshRecord record;
  size_t position = 0;
  while (true) {
    // Reset for each record so that fields of the previous record cannot leak into this one.
    record = TextMeshRecord();
    if (!layout.ReadRecord(&position, &record)) break;
    switch (record.Type) {
      case TextMeshRecord::Kind_Glyph:
        // Invisible glyphs make no entry but still move the pen.
        if (!(record.GlyphFlagBits & TextMeshRecord::Glyph_Invisible)) AddGlyph(run, record);
        run.X += record.Advance;
        break;
      case TextMeshRecord::Kind_Color: run.Color = record.Color; break;
      case TextMeshRecord::Kind_Background:
        if (Entry* e = NewEntry(Layer_Background, owner_ ? owner_->GetFill(Layer_Background, 0) : nullptr)) {
          // A background always covers the whole layout rectangle, not a rectangle from the
          // record.
          e->X1 = layoutRect_.x1, e->Y1 = layoutRect_.y1, e->X2 = layoutRect_.x2, e->Y2 = layoutRect_.y2;
          e->Color = record.Color;
          e->BorderColor = record.BorderColor;
        }
        break;
      case TextMeshRecord::Kind_Position:
        run.X = record.X, run.Y = record.Y;
        if (snap_ && ((FontFlagsOf(run.Font) & TextMeshFont::Flag_SnapHint) || (run.Params->Flags & TextMeshParams::Flag_FineSize))) {
          SnapBaseline(run);
        }
        break;
      case TextMeshRecord::Kind_Font:
        run.Font = record.Font;
        run.Handle = record.Font && owner_ ? record.Font->GetHandle(owner_) : nullptr;
        run.Size = record.Size;
        run.TextureGlyphHeight = record.Font ? record.Font->GetTextureGlyphHeight() : 0;
        if (snap_ && (FontFlagsOf(run.Font) & TextMeshFont::Flag_SnapHint)) SnapBaseline(run);
        break;
      case TextMeshRecord::Kind_Selection:
      case TextMeshRecord::Kind_Cursor: {
        const uint16_t type = record.Type == TextMeshRecord::Kind_Selection ? Layer_Selection : Layer_Cursor;
        if (Entry* e = NewEntry(type, owner_ ? owner_->GetFill(type, 0) : nullptr)) {
          e->X1 = record.Rect.x1, e->Y1 = record.Rect.y1, e->X2 = record.Rect.x2, e->Y2 = record.Rect.y2;
          e->Color = record.Color;
        }
        break;
      }
      case TextMeshRecord::Kind_Underline:
        if (Entry* e = NewEntry(Layer_Underline, owner_ ? owner_->GetFill(Layer_Underline, 0) : nullptr)) {
          e->Color = record.Color;
          e->UnderlineStyle = record.UnderlineStyle;
          // Underlines reuse the rectangle fields: x and y of the start, and the length in X2.
          e->X1 = record.X, e->Y1 = record.Y, e->X2 = record.Length;
          flags_ |= Flag_Underlines;
        }
        break;
      case TextMeshRecord::Kind_Image:
        AddImage(run, record);
        run.X += record.Advance;
        break;
    }
  }

  // Runs before the sort because it appends the mask entry and retypes vector glyphs and
  // underlines into their clipped types, which sort later.
  FinishClipAndBounds();
  // The build's hold on the slots ends; no layer has a mesh yet, so no fence is offered.
  UnpinSlots();
  flags_ &= ~uint32_t(Flag_Building);
  // The order is type, then fill pointer, then texture index, then sequence. Because sequences are
  // unique the order is total, and MakeLayers relies on equal keys being adjacent.
  std::sort(entries_.GetData(), entries_.GetData() + entries_.GetSize(), [](const Entry& a, const Entry& b) {
    if (a.Type != b.Type) return a.Type < b.Type;
    if (a.Fill != b.Fill) return std::less<const PrimitiveFill*>()(a.Fill, b.Fill);
    // Entries without a fill (none could be made) still keep their textures apart.
    if (a.TextureIndex != b.TextureIndex) return a.TextureIndex < b.TextureIndex;
    return a.Sequence < b.Sequence;
  });
  // A slot was emptied during the walk, so entries may point at lost glyphs; everything is dropped
  // and the caller must build again.
  if (lostSlot_) {
    lostSlot_ = false;
    Clear();
    return false;
  }
  MakeLayers();
  MakeMeshes(hal, matrix, buildFlags);
  flags_ |= Flag_Built;
  return true;
}

void TextMeshProvider::FinishClipAndBounds() {
  // Nothing is masked unless there is a positive clip rectangle and vector glyphs or underlines to
  // clip; quads are not masked.
  if (!(flags_ & Flag_Clipped) || !(flags_ & (Flag_VectorGlyphs | Flag_Underlines))) return;
  if (Entry* mask = NewEntry(Layer_Mask, owner_ ? owner_->GetFill(Layer_Mask, 0) : nullptr)) {
    mask->X1 = clipRect_.x1, mask->Y1 = clipRect_.y1, mask->X2 = clipRect_.x2, mask->Y2 = clipRect_.y2;
  }
  bool any = false;
  RectF bounds;
  auto add = [&](const RectF& r) {
    if (!any) bounds = r;
    else bounds.Union(r);
    any = true;
  };
  for (size_t i = 0; i < entries_.GetSize(); ++i) {
    Entry& e = entries_[i];
    switch (e.Type) {
      case Layer_Raster:
      case Layer_TextureGlyph:
      case Layer_Image: add(RectF{e.X1, e.Y1, e.X2, e.Y2}); break;
      case Layer_Vector: {
        const RectF g = e.Font->GetGlyphBounds(e.GlyphIndex);
        const float nominal = e.Font->GetNominalGlyphHeight();
        // Outline bounds are scaled from nominal height to font size: size 24 with a nominal
        // height of 2048 gives k ≈ 0.0117. A zero nominal height collapses the glyph onto its pen.
        const float k = nominal > 0 ? e.FontSize / nominal : 0.0f;
        add(RectF{g.x1 * k + e.PenX, g.y1 * k + e.PenY, g.x2 * k + e.PenX, g.y2 * k + e.PenY});
        e.Type = Layer_ClippedVector;
        break;
      }
      case Layer_Underline: e.Type = Layer_ClippedUnderline; break;
      default: break;
    }
  }
  // Grows the bounds by one pixel on each side in layout units: at pixel scale 2 that is 0.5. With
  // no entries to add, the default RectF is grown.
  const float grow = 1.0f / pixelScale_;
  bounds.x1 -= grow, bounds.y1 -= grow, bounds.x2 += grow, bounds.y2 += grow;
  bounds_ = bounds;
  flags_ |= Flag_Bounds;
}

void TextMeshProvider::MakeLayers() {
  for (size_t i = 0; i < entries_.GetSize();) {
    const Entry& first = entries_[i];
    size_t end = i + 1;
    // A run shares type, fill and texture, so one layer draws with a single fill.
    while (end < entries_.GetSize() && entries_[end].Type == first.Type && entries_[end].Fill == first.Fill &&
           entries_[end].TextureIndex == first.TextureIndex) {
      ++end;
    }
    const bool single = first.Type == Layer_Image || first.Type == Layer_Vector || first.Type == Layer_ClippedVector;
    // Images and vector glyphs get a layer each; the rest are cut at kMaxLayerEntries. 40000
    // raster quads with one fill become layers of 16382, 16382 and 7236.
    const size_t cut = single ? 1 : kMaxLayerEntries;
    for (size_t start = i; start < end; start += cut) {
      // When the array cannot grow, the remaining entries get no layers.
      if (!layers_.Resize(layers_.GetSize() + 1)) return;
      Layer& layer = layers_[layers_.GetSize() - 1];
      layer = Layer();
      layer.Type = first.Type;
      layer.First = uint32_t(start);
      layer.Count = uint32_t(std::min(end - start, cut));
      layer.Fill = first.Fill;
      if (layer.Fill) layer.Fill->AddRef();
    }
    i = end;
  }
}

void TextMeshProvider::MakeMeshes(HAL* hal, const MatrixHandle& matrix, uint32_t buildFlags) {
  // Without a HAL the layers exist but have no meshes.
  if (!hal) return;
  for (size_t i = 0; i < layers_.GetSize(); ++i) {
    Layer& layer = layers_[i];
    if (layer.Type == Layer_Vector || layer.Type == Layer_ClippedVector) {
      MakeVectorLayerMesh(hal, layer, entries_[layer.First], matrix, buildFlags);
      flags_ |= Flag_VectorGlyphs;
      continue;
    }
    layer.Matrix = matrix;
    MemoryHeap* heap = owner_ ? owner_->GetHeap() : nullptr;
    // Simple layers get a plain Mesh, the others a ComplexMesh; the layer index i is handed to the
    // mesh.
    layer.Simple = HasSimpleMesh(layer.Type, buildFlags);
    if (layer.Simple) {
      layer.Mesh = Mesh::Create(this, matrix_, 0, buildFlags, uint32_t(i), heap);
    } else {
      layer.Mesh = ComplexMesh::Create(this, hal->GetFillManager(), matrix_, 0, buildFlags, uint32_t(i), heap);
    }
  }
}

void TextMeshProvider::MakeVectorLayerMesh(HAL* hal, Layer& layer, const Entry& entry, const MatrixHandle& matrix,
                                           uint32_t buildFlags) {
  if (!owner_ || !entry.Font) return;
  GlyphRequest request;
  const void* handle = entry.Font->GetHandle(owner_);
  const float nominal = entry.Font->GetNominalGlyphHeight();
  // Bits of KeyFlags choose the glyph shape variant: 0x8 and 0x10 as two switches and the top four
  // bits as a small value.
  layer.Shape = owner_->GetGlyphShape(&request, handle, entry.Font->GetOutlineSource(), entry.GlyphIndex, nominal,
                                      (entry.KeyFlags & 0x8) != 0, (entry.KeyFlags & 0x10) != 0, uint16_t(entry.KeyFlags >> 12));
  float outlineSize = request.ShapeNominalSize ? float(request.ShapeNominalSize) : request.NominalSize;
  // A plain glyph's outline is the font's: its shape is kept too, so that its meshes (and their
  // keys) last from one build of the text to the next.
  if (!layer.Shape) layer.Shape = owner_->GetPlainShape(handle, entry.Font->GetOutlineSource(), entry.GlyphIndex);
  if (!layer.Shape) return;
  MeshProvider* source = layer.Shape;
  // A missing or non-positive outline size falls back to 1024.
  if (!(outlineSize > 0)) outlineSize = 1024;
  // h maps outline units to layout units: size 16 over 1024 gives 0.015625.
  const float h = entry.FontSize / outlineSize;
  layer.Scale = h;
  Matrix2x4 place;
  place.SetIdentity();
  place.M[0][0] = place.M[1][1] = h;
  place.M[0][3] = entry.PenX, place.M[1][3] = entry.PenY;
  Matrix2x4 m;
  // place puts the outline at the pen in layout space, and the product then applies the text
  // matrix.
  m.SetToProduct(place, matrix_);
  Cxform cx = matrix.GetCxform();
  Cxform tint;
  // Colour bytes at bits 16, 8, 0 and 24 become the multipliers of channels 0 to 3: 0xFF336699
  // gives 0x33/255, 0x66/255, 0x99/255 and 1.
  for (int c = 0; c < 4; ++c) tint.M[Cxform::Mult][c] = float((entry.Color >> (c == 3 ? 24 : 16 - 8 * c)) & 0xFF) / 255.0f;
  cx.Append(tint);
  MatrixPool* pool = hal->GetMatrixPool();
  if (!pool) return;
  if (matrix.Is3D()) {
    Matrix3x4 m3;
    m3.SetProductWith2D(matrix.GetMatrix3D(), place);
    layer.Matrix = pool->CreateMatrix3D(m3, cx, uint8_t(MatrixElement::Has_3D | MatrixElement::Has_Cxform));
  } else {
    layer.Matrix = pool->CreateMatrix2D(m, cx, MatrixElement::Has_Cxform);
  }

  // Pixels per outline unit; the key matches within a scale band, so texts and builds at similar
  // scales share one mesh.
  const float scale = h * pixelScale_;
  const float values[MeshKey::kValues2D] = {scale, scale, 0, 0};
  MeshKeyManager* keys = hal->GetMeshKeyManager();
  if (!keys) return;
  layer.Key = keys->CreateMatchingKey(source, buildFlags, MeshKey::Kind_Fill | MeshKey::Key_ScaleBand, values, hal->GetTolerances());
  if (!layer.Key) return;
  if (!layer.Key->GetMesh()) {
    Matrix2x4 meshMatrix;
    meshMatrix.SetIdentity();
    meshMatrix.M[0][0] = meshMatrix.M[1][1] = scale;
    // The mesh is created once per key with the scale as its matrix, and stays with the key set.
    ComplexMesh* mesh = ComplexMesh::Create(layer.Key->GetKeySet(), hal->GetFillManager(), meshMatrix, 0, buildFlags, 0);
    if (!mesh) return;
    layer.Key->SetMesh(mesh);
  }
  layer.Mesh = layer.Key->GetMesh();
  // The layer holds its own reference, released in ReleaseLayers.
  layer.Mesh->AddRef();
}

MatrixHandle TextMeshProvider::GetMaskMatrix(MatrixPool* pool, const MatrixHandle& textMatrix) {
  Matrix2x4 unit;
  unit.SetIdentity();
  // Maps the unit square onto bounds_: with bounds (10, 20) to (110, 70), the corner (1, 1) lands
  // on (110, 70), before the text matrix is applied.
  unit.M[0][0] = bounds_.x2 - bounds_.x1;
  unit.M[1][1] = bounds_.y2 - bounds_.y1;
  unit.M[0][3] = bounds_.x1;
  unit.M[1][3] = bounds_.y1;
  if (textMatrix.Is3D()) {
    Matrix3x4 product;
    product.SetProductWith2D(textMatrix.GetMatrix3D(), unit);
    // The existing handle is updated in place when it has the same dimension; otherwise a new one
    // is taken from the pool. Without a pool the previous handle, possibly null, is returned.
    if (maskMatrix_.IsNull() || !maskMatrix_.Is3D()) {
      if (pool) maskMatrix_ = pool->CreateMatrix3D(product);
    } else {
      maskMatrix_.SetMatrix3D(product);
    }
  } else {
    Matrix2x4 product;
    product.SetToProduct(unit, textMatrix.GetMatrix2D());
    if (maskMatrix_.IsNull() || maskMatrix_.Is3D()) {
      if (pool) maskMatrix_ = pool->CreateMatrix2D(product);
    } else {
      maskMatrix_.SetMatrix2D(product);
    }
  }
  return maskMatrix_;
}

RectF* TextMeshProvider::GetIdentityBounds(RectF* out, uint32_t value) {
  Matrix2x4 identity;
  identity.SetIdentity();
  return GetBounds(out, identity, value);
}

// Both bounds queries return an empty rectangle whatever the matrix and value.
RectF* TextMeshProvider::GetBounds(RectF* out, const Matrix2x4&, uint32_t) {
  *out = RectF();
  return out;
}

RectF* TextMeshProvider::GetCorrectBounds(RectF* out, const Matrix2x4&, uint32_t) {
  *out = RectF();
  return out;
}

void TextMeshProvider::GetFillData(FillData* out, uint32_t variant, uint32_t, uint32_t value) {
  const VertexFormat* format = nullptr;
  // The value is read as the layer number and the variant as the request flags, which picks the
  // fill and the vertex format together.
  PrimitiveFill* fill = GetLayerFill(value, variant, &format);
  *out = FillData::ForReadyFill(fill);
  out->Format = format;
}

// One fill matrix per layer (GetFillMatrixCount), and it is always the identity.
void TextMeshProvider::GetFillMatrix(HAL*, MeshBase*, Matrix2x4* out, uint32_t, uint32_t, uint32_t) { out->SetIdentity(); }

}  // namespace Calyxa::Render
