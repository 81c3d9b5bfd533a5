#pragma once
// Turns one laid-out text into what the renderer draws: per glyph a quad sampling the glyph
// cache (or a prerendered font texture), or a vector glyph mesh; and backgrounds, selections,
// cursors, underlines, images and a clip mask. Build walks the layout once into entries, sorts
// them by layer type and fill and cuts them into layers of at most 16382 quads, so that every
// layer's indices stay 16-bit; each layer gets a mesh whose vertices the provider writes on
// demand (text_layer_mesh.cpp).
//
// The provider keeps the glyph slots it draws from as slot users: a slot the cache empties
// clears the text, which is then rebuilt. One provider lives in each text node, built on first
// draw and kept while the text's pixel scale stays within a band (NeedsRebuild).

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/mesh/mesh_provider.h"
#include "uikit/render/text/text_mesh_layout.h"
#include "uikit/render/text/text_mesh_output.h"

#include <cstdint>

namespace Calyxa::Render {

class GlyphCache;
struct GlyphNode;
class GlyphShape;
class HAL;
class MeshBase;
class MeshKey;
struct MeshWorkspace;
class PrimitiveFill;
struct GlyphSlotUser;
struct GlyphRequest;
struct MeshTolerances;
struct VertexFormat;

// Where a text in 3D lands: the view and projection matrix and the viewport's size in pixels.
struct TextMeshView {
  Matrix4x4 ViewProjection;
  float Width = 0, Height = 0;
};

class TextMeshProvider : public MeshProvider {
 public:
  enum Flags : uint32_t {
    Flag_FrameList = 0x2,
    Flag_PinnedList = 0x4,
    Flag_Clipped = 0x8,
    Flag_Building = 0x10,
    Flag_Built = 0x20,
    Flag_VectorGlyphs = 0x40,
    Flag_Underlines = 0x80,
    Flag_Bounds = 0x100,
    Flag_TextureGlyphFill = 0x200,
  };
  enum LayerType : uint16_t {
    Layer_Background = 0,
    Layer_Selection = 1,
    Layer_Shadow = 2,
    Layer_ShadowAndText = 3,
    Layer_Raster = 4,
    Layer_TextureGlyph = 5,
    Layer_TextureGlyphFill = 6,
    Layer_Image = 7,
    Layer_Vector = 8,
    Layer_Underline = 9,
    Layer_Cursor = 10,
    Layer_Mask = 11,
    Layer_ClippedVector = 12,
    Layer_ClippedUnderline = 13,
  };
  enum BuildFlags : uint32_t { Build_EdgeAA = 0x1, Build_Solid = 0x2 };
  // Quads of one layer at most: four vertices each keep the indices 16-bit.
  static constexpr uint32_t kMaxLayerEntries = 16382;

  struct Entry {
    uint16_t Type = 0;
    uint16_t TextureIndex = 0;
    uint32_t Color = 0;
    uint32_t BorderColor = 0;       // backgrounds
    PrimitiveFill* Fill = nullptr;  // counted
    // A rectangle x1, y1, x2, y2 in layout units; underlines: x, y, length in x1, y1, x2.
    float X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    uint16_t UnderlineStyle = 0;
    GlyphNode* Node = nullptr;  // raster glyphs
    TextureGlyphInfo TexGlyph;  // texture glyphs
    Image* Picture = nullptr;   // images, counted
    // Vector glyphs.
    TextMeshFont* Font = nullptr;  // counted
    uint16_t GlyphIndex = 0;
    uint16_t KeyFlags = 0;
    float FontSize = 0;
    float PenX = 0, PenY = 0;
    uint32_t Sequence = 0;
  };

  struct Layer {
    uint32_t Type = 0;
    uint32_t First = 0, Count = 0;
    PrimitiveFill* Fill = nullptr;  // counted
    // Counted: a plain `Mesh` for the quad layers (2-7) of a text not drawn solid, drawn in
    // primitives with the layer's fill and batched across texts; a `ComplexMesh` for the others,
    // whose vertices need a vertex matrix.
    MeshBase* Mesh = nullptr;
    bool Simple = false;
    MeshKey* Key = nullptr;         // vector glyphs: one use of the shape's key
    GlyphShape* Shape = nullptr;    // counted
    MatrixHandle Matrix;
    float Scale = 1.0f;
  };

  // The provider's arrays come from the cache's heap (the global heap without a cache).
  explicit TextMeshProvider(GlyphCache* owner);
  ~TextMeshProvider() override;

  // Walks the layout into entries and layers, and makes the layers' meshes when a HAL is given.
  // `matrix` places the text on screen. Only while not built; false when a slot of the text
  // was emptied during the build (the provider stays unbuilt).
  // `view` places a text whose matrix is 3D.
  bool Build(HAL* hal, const TextMeshLayout& layout, const MatrixHandle& matrix, uint32_t buildFlags,
             const TextMeshView* view = nullptr);
  // Whether the text's pixel scale under `matrix` left the band the provider was built for.
  bool NeedsRebuild(const MatrixHandle& matrix, const TextMeshParams& params, const TextMeshView* view = nullptr) const;
  // Forgets everything built, gives the glyph slots up and leaves the cache's text lists.
  void Clear();

  // The pixel scale of layout units under the matrix (the distance of the image of (0, 1) from
  // the image of the x axis); at least 1e-8.
  static float ComputePixelScale(const Matrix2x4& m);
  // The same for a handle: a 3D one with a view projects the unit square's corners (0, 0),
  // (1, 0), (1, 1) onto the viewport and takes the longer of its two edges (at least 1e-5).
  static float ComputePixelScale(const MatrixHandle& m, const TextMeshView* view);

  // Glyph slot bookkeeping with the cache.
  void AddSlotUser(GlyphSlotUser* user);
  void PinSlots();
  void UnpinSlots();
  // A slot the text draws from was emptied: the text is cleared, to be rebuilt.
  void OnSlotLost();
  // The cache's list membership (Flag_FrameList or Flag_PinnedList, or 0).
  void SetListFlags(uint32_t flags) { flags_ = (flags_ & ~uint32_t(Flag_FrameList | Flag_PinnedList)) | flags; }
  // Hands the newest fence of the layers' meshes to every slot the text uses.
  void OfferFences();
  void LinkToFrame();
  // 5 while draw batches hold the provider, else the highest cache rank of its raster layers'
  // meshes.
  uint32_t UseState() const;
  uint32_t BatchUseCount = 0;
  // The glyph cache's text lists.
  TextMeshProvider* ListPrev = nullptr;
  TextMeshProvider* ListNext = nullptr;

  // The unit square onto the text bounds as drawn by `textMatrix` (2D), in the provider's mask
  // handle, made from the pool on first use.
  MatrixHandle GetMaskMatrix(MatrixPool* pool, const MatrixHandle& textMatrix);
  MatrixHandle MaskMatrixHandle() const { return maskMatrix_; }

  // Layer mesh generation: the layer's vertices and indices into `out`; false for vector glyph
  // layers, unknown layers and when the output refuses.
  bool WriteLayer(uint32_t layer, MeshWorkspace* workspace, const MeshTolerances& tolerances, uint32_t flags,
                  TextMeshOutput* out) const;
  // The layer's fill and the vertex format its vertices are written in (solid requests: the
  // glyph cache's mask fill and the position format). The fill is not counted.
  PrimitiveFill* GetLayerFill(uint32_t layer, uint32_t flags, const VertexFormat** format) const;
  // Whether a layer of the type gets a plain mesh under the build flags.
  static bool HasSimpleMesh(uint32_t type, uint32_t buildFlags) {
    return type >= Layer_Shadow && type <= Layer_Image && !(buildFlags & Build_Solid);
  }
  static const VertexFormat* GetGlyphVertexFormat();
  static const VertexFormat* GetTexturedVertexFormat();

  // MeshProvider.
  bool GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) override;
  RectF* GetIdentityBounds(RectF* out, uint32_t value) override;
  RectF* GetBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) override;
  RectF* GetCorrectBounds(RectF* out, const Matrix2x4& matrix, uint32_t value) override;
  uint32_t GetLayerCount() override { return uint32_t(layers_.GetSize()); }
  uint32_t GetFillMatrixCount(uint32_t, uint32_t) override { return 1; }
  void GetFillData(FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) override;
  void GetFillMatrix(HAL* hal, MeshBase* mesh, Matrix2x4* out, uint32_t variant, uint32_t index, uint32_t value) override;

  uint32_t GetFlags() const { return flags_; }
  bool IsBuilt() const { return (flags_ & Flag_Built) != 0; }
  float GetPixelScale() const { return pixelScale_; }
  const RectF& GetClipRect() const { return clipRect_; }
  const RectF& GetLayoutRect() const { return layoutRect_; }
  const RectF& GetTextBounds() const { return bounds_; }
  size_t GetEntryCount() const { return entries_.GetSize(); }
  const Entry& GetEntry(size_t i) const { return entries_[i]; }
  size_t GetSlotUserCount() const { return users_.GetSize(); }
  const Layer& GetLayer(size_t i) const { return layers_[i]; }
  GlyphCache* GetOwner() const { return owner_; }

 private:
  // What the build carries from record to record.
  struct RunState {
    const TextMeshParams* Params = nullptr;
    TextMeshFont* Font = nullptr;
    const void* Handle = nullptr;
    float Size = 0;
    float TextureGlyphHeight = 0;
    uint32_t Color = 0xFF000000u;
    float X = 0, Y = 0;
    uint32_t BuildFlags = 0;
  };
  static uint32_t FontFlagsOf(const TextMeshFont* font) { return font ? font->GetFlags() : 0; }

  void AddGlyph(RunState& run, const TextMeshRecord& record);
  bool AddRasterEntry(RunState& run, GlyphNode* node, uint16_t type, float factor, float dx, float dy, uint32_t color);
  void AddTextureGlyph(RunState& run, const TextureGlyphInfo& glyph);
  void AddVectorEntry(RunState& run, uint16_t glyphIndex, uint16_t keyFlags);
  void AddImage(RunState& run, const TextMeshRecord& record);
  Entry* NewEntry(uint16_t type, PrimitiveFill* fill);
  GlyphNode* FindOrMakeGlyph(const struct GlyphKey& key, const GlyphRequest& request, float size, bool effect);
  void SnapBaseline(RunState& run);
  float SnapX(const RunState& run, float x) const;
  void FinishClipAndBounds();
  void MakeLayers();
  void MakeMeshes(HAL* hal, const MatrixHandle& matrix, uint32_t buildFlags);
  void MakeVectorLayerMesh(HAL* hal, Layer& layer, const Entry& entry, const MatrixHandle& matrix, uint32_t buildFlags);
  void ReleaseSlotUsers();
  void ReleaseEntries(ArrayBuf<Entry>& entries);
  void ReleaseLayers();

  GlyphCache* owner_;
  uint32_t flags_ = 0;
  ArrayBuf<GlyphSlotUser*> users_;
  ArrayBuf<Entry> entries_;
  ArrayBuf<Layer> layers_;
  float pixelScale_ = 1.0f;
  RectF clipRect_, bounds_, layoutRect_;
  MatrixHandle maskMatrix_;
  Matrix2x4 matrix_, inverse_;
  bool snap_ = false;
  bool lostSlot_ = false;
  uint32_t sequence_ = 0;
};

}  // namespace Calyxa::Render
