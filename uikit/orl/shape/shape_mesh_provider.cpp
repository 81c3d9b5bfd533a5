/*
 * Turns a shape, optionally morphing towards an end shape, into the layers, bounds, hit tests,
 * fill descriptions and meshes the renderer asks for. SetShapes takes a reference on the shapes
 * and builds the morph, then AnalyzeLayers splits the paths into layers. Each layer remembers
 * where its paths start, and fill layers own a slice of styleMap_. GetLayerFill, the fill-matrix
 * methods and GenerateMesh all read back through that layer table, so it must be rebuilt whenever
 * the shapes change. RequestOutput adapts the mesh passes to the HAL's request types, and a
 * replaceable services table holds the provider factory and the area test.
 */
#include "uikit/orl/shape/shape_mesh_provider.h"

#include "uikit/orl/shape/shape_bounds.h"
#include "uikit/orl/shape/shape_cache_node.h"
#include "uikit/orl/shape/shape_image_layer.h"
#include "uikit/orl/shape/shape_mesh_passes.h"
#include "uikit/orl/shape/shape_morph.h"
#include "uikit/render/context/tree_shape.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/paint_fill.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/scale9_grid.h"
#include "uikit/render/mesh/vertex_format.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

// The function-local static runs its initializer once, on the first construction, so the cache
// maker is installed once no matter how many providers are made.
ShapeMeshProvider::ShapeMeshProvider(ShapeData* shape, ShapeData* end) {
  // The render tree makes the shape layer nodes once providers exist.
  static const bool makerInstalled = (Render::TreeShape::SetCacheMaker(&MakeShapeCacheNode), true);
  (void)makerInstalled;
  SetShapes(shape, end);
}

// Drops the references SetShapes took on the morph and the shape.
ShapeMeshProvider::~ShapeMeshProvider() {
  if (morph_) morph_->Release();
  if (shape_) shape_->Release();
}

// Each call takes a fresh stamp. That stamp keys the per-thread cut cache in GetFillMatrix, so a
// provider that was reshaped, or a new one at a reused address, never hits a stale entry.
void ShapeMeshProvider::SetShapes(ShapeData* shape, ShapeData* end) {
  // Never 0, never repeated: a provider at a freed one's address is another.
  static std::atomic<uint64_t> stamps{0};
  // The counter is pre-incremented, so the first stamp is 1 and never matches the 0 that an unused
  // cache starts with.
  stamp_ = ++stamps;
  // The new shape gains its reference before the old one loses its own, so passing the current
  // shape again never drops its count to zero in between.
  if (shape) shape->AddRef();
  if (shape_) shape_->Release();
  shape_ = shape;
  if (end && shape_) {
    auto* morph = new MorphShapeData(end);
    if (morph && morph->IsValid()) {
      // The morph replaces the previous one only when it is valid. An invalid one is released at
      // once and any earlier morph stays in place.
      morphGradientsDiffer_ = PrepareMorph(*shape_, *end, morph);
      if (morph_) morph_->Release();
      morph_ = morph;
    } else if (morph) {
      morph->Release();
    }
  }
  // Layers and bounds are derived from the new shapes, so every layer-based query depends on this
  // running last.
  AnalyzeLayers();
}

// Index 0 names no style. Only a style that resolves and carries a PaintFill counts, so solid
// colours report false.
bool ShapeMeshProvider::IsComplexFill(uint32_t index) const {
  FillStyle style;
  return index != 0 && shape_->GetFillStyle(index, &style) && style.Fill;
}

// Reads every path once and tags each with a layer number that grows at each style change. It then
// hands runs of equal numbers to AddLayerRecords and finishes with the bounds and the special
// image modes.
void ShapeMeshProvider::AnalyzeLayers() {
  layers_.clear();
  styleMap_.clear();
  hasStrokeLayers_ = false;
  bounds_ = RectF();
  if (!shape_) return;
  // While morphing, the paths are read from the morph's start shape. The style counts still come
  // from shape_.
  const ShapeData* reader = morph_ ? static_cast<const ShapeData*>(morph_->GetA()) : shape_;
  const uint32_t fillCount = shape_->GetFillStyleCount(), lineCount = shape_->GetStrokeStyleCount();

  std::vector<PathRecord> records;
  ShapePathState state;
  float start[2], c[6];
  uint32_t styles[3];
  uint32_t layer = 0;
  for (bool first = true;; first = false) {
    // The state is kept from before ReadPathInfo, so a layer can later re-read from its first
    // path, header included.
    const ShapePathState position = state;
    const int r = reader->ReadPathInfo(&state, start, styles);
    if (r == ShapeData::Path_End) break;
    // The first path always reports new styles, so it does not bump the count. Paths reporting
    // new, same, new get layers 0, 0, 1.
    if (r == ShapeData::Path_NewStyles && !first) ++layer;
    uint32_t edges = 0;
    while (reader->ReadEdge(&state, c) != ShapeData::Edge_End) ++edges;
    // Indices outside the tables name no style.
    const uint32_t f0 = styles[0] <= fillCount ? styles[0] : 0;
    // Example: with 4 fill styles, an index of 7 becomes 0 and the path side is treated as
    // unfilled.
    const uint32_t f1 = styles[1] <= fillCount ? styles[1] : 0;
    const uint32_t line = styles[2] <= lineCount ? styles[2] : 0;
    // Paths with no edges or no usable style add nothing. A layer whose paths all drop out gets no
    // layer records at all.
    if (edges == 0 || (f0 == 0 && f1 == 0 && line == 0)) continue;
    records.push_back({layer, position, f0, f1, line, edges});
  }
  // Layer numbers never decrease, so each run of equal numbers holds all of that layer's records.
  for (size_t first = 0; first < records.size();) {
    size_t end = first + 1;
    while (end < records.size() && records[end].Layer == records[first].Layer) ++end;
    AddLayerRecords(records, first, end);
    first = end;
  }

  Render::Matrix2x4 identity;
  identity.SetIdentity();
  const RectF b = GetBoundsUnder(identity);
  // A zero-width or zero-height result is stored as an empty RectF rather than as a degenerate
  // box.
  bounds_ = (b.x2 > b.x1 && b.y2 > b.y1) ? b : RectF();

  // A nine-slice image collapses to one layer drawn in single-fill mode. The other eight records
  // are dropped.
  if (IsNineSliceImage()) {
    layers_.resize(1);
    layers_[0].LayerMode = ShapeLayerRecord::Mode_SingleFill;
    return;
  }
  for (ShapeLayerRecord& record : layers_) {
    // Only fill layers, those with no line style, are tested for the clipped-bitmap mode.
    if (record.LineStyle == 0 && IsSingleClippedBitmapPath(record)) record.LayerMode = ShapeLayerRecord::Mode_ClippedBitmap;
  }
}

// Emits at most one fill layer for the group, then one stroke layer for each distinct line style
// in order of first appearance. Every layer emitted here shares the group's first path position.
void ShapeMeshProvider::AddLayerRecords(const std::vector<PathRecord>& records, size_t first, size_t end) {
  const ShapePathState& position = records[first].Position;
  // Line styles seen, by index; indices were bounded by the style count before.
  std::vector<uint8_t> lines(shape_->GetStrokeStyleCount() + 1, 0);
  bool hasFill = false;
  for (size_t i = first; i < end; ++i) {
    const PathRecord& r = records[i];
    // A path with the same style on both sides adds no style here, and a group made only of such
    // paths gets no fill layer.
    if (r.Fill0 != r.Fill1 && !hasFill) {
      ShapeLayerRecord fill;
      fill.Position = position;
      fill.StyleMapStart = uint32_t(styleMap_.size());
      fill.StyleCount = 0;
      std::vector<uint8_t> seen(shape_->GetFillStyleCount() + 1, 0);
      for (size_t k = first; k < end; ++k) {
        if (records[k].Fill0 == records[k].Fill1) continue;
        // Example: records with fills (1,2), (2,0) and (3,3), where 1 and 2 are solid, give one
        // key 0. The (3,3) record is skipped, so StyleCount is 1.
        for (uint32_t f : {records[k].Fill0, records[k].Fill1}) {
          if (f == 0) continue;
          // Solid colours share entry 0: their colour travels in the vertices.
          const uint32_t key = IsComplexFill(f) ? f : 0;
          if (seen[key]) continue;
          seen[key] = 1;
          styleMap_.push_back(key);
          ++fill.StyleCount;
        }
      }
      layers_.push_back(fill);
      hasFill = true;
    }
    // Duplicate line indices collapse into one mark.
    if (r.Line) lines[r.Line] = 1;
  }
  for (size_t i = first; i < end; ++i) {
    const uint32_t line = records[i].Line;
    // Clearing the mark after emitting keeps a repeated line style to a single stroke layer.
    if (!line || !lines[line]) continue;
    ShapeLayerRecord stroke;
    stroke.Position = position;
    stroke.LineStyle = line;
    StrokeStyle style;
    // Flags are taken at ratio 0, the start shape's style.
    if (GetLineStyleAt(line, &style, 0)) stroke.LineFlags = style.Flags;
    layers_.push_back(stroke);
    lines[line] = 0;
    hasStrokeLayers_ = true;
  }
}

// Requires no morph, exactly nine layers, nine fill styles and no strokes. Every style must also
// be a PaintFill showing one and the same image.
bool ShapeMeshProvider::IsNineSliceImage() const {
  if (morph_ || layers_.size() != 9 || shape_->GetFillStyleCount() != 9 || shape_->GetStrokeStyleCount() != 0) return false;
  const Render::Image* image = nullptr;
  for (uint32_t i = 1; i <= 9; ++i) {
    FillStyle style;
    if (!shape_->GetFillStyle(i, &style) || !style.Fill || !style.Fill->GetImage()) return false;
    if (i == 1) image = style.Fill->GetImage();
    if (style.Fill->GetImage() != image) return false;
  }
  return true;
}

// True when the layer's first path has exactly one filled side and no line, that fill is a clamped
// image, and at least one of M[0][0] or M[1][0] is within 1e-6 of zero. The path must also be the
// layer's only one.
bool ShapeMeshProvider::IsSingleClippedBitmapPath(const ShapeLayerRecord& layer) const {
  if (morph_) return false;
  ShapePathState state = layer.Position;
  float start[2];
  uint32_t styles[3];
  if (shape_->ReadPathInfo(&state, start, styles) == ShapeData::Path_End) return false;
  // Comparing the two "is set" tests rejects both-set and neither-set, so exactly one side must be
  // filled.
  if ((styles[0] != 0) == (styles[1] != 0) || styles[2] != 0) return false;
  FillStyle style;
  if (!shape_->GetFillStyle(styles[0] ? styles[0] : styles[1], &style)) return false;
  const Render::PaintFill* fill = style.Fill;
  if (!fill || !fill->GetImage() || !(fill->FillMode & Render::PaintFill::Mode_Clamp)) return false;
  if (!(std::fabs(fill->FillMatrix.M[0][0]) <= 1e-6f || std::fabs(fill->FillMatrix.M[1][0]) <= 1e-6f)) return false;
  shape_->SkipPathData(&state);
  const int next = shape_->ReadPathInfo(&state, start, styles);
  // The next path must start another layer or end the shape, otherwise the layer has more than
  // this path.
  return next == ShapeData::Path_End || next == ShapeData::Path_NewStyles;
}

// With a morph, the result is the union of both end shapes' fill bounds. Strokes are not included.
RectF ShapeMeshProvider::GetBoundsUnder(const Render::Matrix2x4& matrix) const {
  if (!shape_) return kEmptyBounds;
  if (!morph_) return FillBounds(*shape_, matrix);
  RectF a = FillBounds(*morph_->GetA(), matrix);
  const RectF b = FillBounds(*morph_->GetB(), matrix);
  a.x1 = std::fmin(a.x1, b.x1);
  a.y1 = std::fmin(a.y1, b.y1);
  a.x2 = std::fmax(a.x2, b.x2);
  a.y2 = std::fmax(a.y2, b.y2);
  return a;
}

// Reads the shape interpolated at the given ratio. Without a workspace only fills are bounded.
// With one, exact stroke bounds are added into the same rectangle.
RectF ShapeMeshProvider::GetCorrectBoundsAt(const Render::Matrix2x4& matrix, float ratio,
                                            Render::StrokeWorkspace* workspace) const {
  if (!shape_) return kEmptyBounds;
  MorphShapeReader reader(shape_, morph_, ratio);
  if (!workspace) return FillBounds(reader, matrix);
  const MatrixPointTransformer map(matrix);
  RectF out = FillBounds(reader, map, false);
  if (reader.GetStrokeStyleCount() != 0) {
    // The fill pass read the reader to its end, so it must be rewound before the stroke pass.
    reader.Rewind();
    StrokeBoundsExact(reader, map, workspace, Render::MeshTolerances(), &out);
  }
  return out;
}

// A grid, when given, replaces the matrix as the point mapping. Strokes are tested only when asked
// for, exactly if a workspace is given and approximately otherwise.
bool ShapeMeshProvider::HitTest(const Render::Matrix2x4& matrix, float x, float y, float ratio,
                                const Render::Scale9GridMapper* grid, bool strokes,
                                Render::StrokeWorkspace* workspace) const {
  if (!shape_) return false;
  MorphShapeReader reader(shape_, morph_, ratio);
  auto test = [&](const PointTransformer& map) {
    if (FillHitTest(reader, map, x, y)) return true;
    if (!strokes || reader.GetStrokeStyleCount() == 0) return false;
    // The fill test consumed the reader, so it must be rewound first.
    reader.Rewind();
    return workspace ? StrokeHitTestExact(reader, map, x, y, workspace, Render::MeshTolerances())
                     : StrokeHitTest(reader, map, x, y);
  };
  if (grid) return test(Scale9PointTransformer(*grid));
  return test(MatrixPointTransformer(matrix));
}

bool ShapeMeshProvider::GetLineStyleAt(uint32_t index, StrokeStyle* out, float ratio) const {
  if (!shape_) return false;
  MorphShapeReader reader(shape_, morph_, ratio);
  return reader.GetStrokeStyle(index, out);
}

// Returns 0 both for a missing style and for a style whose colour is 0.
uint32_t ShapeMeshProvider::GetFillColorAt(uint32_t index, float ratio) const {
  if (!shape_) return 0;
  MorphShapeReader reader(shape_, morph_, ratio);
  FillStyle style;
  return reader.GetFillStyle(index, &style) ? style.Color : 0;
}

// A stroke layer's fill comes from its line style. A fill layer reads entry `style` of its
// styleMap_ slice, so StyleMapStart 3 with style 1 reads styleMap_[4]. Entry 0 is the shared solid
// key and yields null, with outIndex left at 0.
Render::PaintFill* ShapeMeshProvider::GetLayerFill(uint32_t layer, uint32_t style, uint32_t* outIndex) const {
  if (outIndex) *outIndex = 0;
  if (!shape_ || layer >= layers_.size()) return nullptr;
  const ShapeLayerRecord& record = layers_[layer];
  if (record.LineStyle) {
    StrokeStyle line;
    return shape_->GetStrokeStyle(record.LineStyle, &line) ? line.Fill : nullptr;
  }
  // Guards both the layer's own slice and the whole map.
  if (style >= record.StyleCount || record.StyleMapStart + style >= styleMap_.size()) return nullptr;
  const uint32_t index = styleMap_[record.StyleMapStart + style];
  FillStyle fill;
  if (index == 0 || !shape_->GetFillStyle(index, &fill)) return nullptr;
  if (outIndex) *outIndex = index;
  // The shape keeps its own reference; the copy's goes with it.
  return fill.Fill;
}

// Returns the bounds cached by AnalyzeLayers. The last argument is ignored.
RectF* ShapeMeshProvider::GetIdentityBounds(RectF* out, uint32_t) {
  *out = bounds_;
  return out;
}

RectF* ShapeMeshProvider::GetBounds(RectF* out, const Render::Matrix2x4& matrix, uint32_t) {
  *out = GetBoundsUnder(matrix);
  return out;
}

RectF* ShapeMeshProvider::GetCorrectBounds(RectF* out, const Render::Matrix2x4& matrix, uint32_t value) {
  *out = GetCorrectBoundsAt(matrix, float(value) / 65535.0f);
  return out;
}

bool ShapeMeshProvider::IsImageLayer(uint32_t layer, uint32_t meshFlags) const {
  // A layer is an image layer only under the Scale9 mesh flag, and only when AnalyzeLayers gave it
  // a non-normal mode.
  return (meshFlags & MeshFlag_Scale9) && layer < layers_.size() && layers_[layer].LayerMode != ShapeLayerRecord::Mode_Normal;
}

uint32_t ShapeMeshProvider::GetFillMatrixCount(uint32_t variant, uint32_t value) {
  // An image layer under a grid: one style per triangle of the cut image.
  return IsImageLayer(variant, value) ? kMaxImageLayerTriangles : GetLayerStyleCount(variant);
}

void ShapeMeshProvider::GetFillData(Render::FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) {
  // With bit 0x2 set, the layer is described as vertex-coloured and its fills are not consulted.
  if (value & 0x2) {
    *out = Render::FillData(Render::FillData::Kind_VertexColor);
    return;
  }
  const Render::PaintFill* fill =
      IsImageLayer(variant, value) ? GetImageLayerFill(*this, variant, nullptr) : GetLayerFill(variant, styleIndex, nullptr);
  // A null fill (solid colour or a missing style) maps to Kind_FillType. A gradient is checked
  // before the image.
  if (!fill) {
    *out = Render::FillData(Render::FillData::Kind_FillType);
  } else if (fill->GetGradient()) {
    *out = Render::FillData::ForGradient(fill->GetGradient());
  } else {
    *out = Render::FillData::ForImage(fill->GetImage(), fill->FillMode);
  }
}

// Walks the layer's paths from its stored position to the next style change. It bounds,
// untransformed, the paths with fillStyle on either side, or any filled path when fillStyle is 0.
// With no match, the result stays kEmptyBounds.
RectF ShapeMeshProvider::GetLayerFillBounds(uint32_t layer, uint32_t fillStyle) const {
  RectF out = kEmptyBounds;
  if (!shape_ || layer >= layers_.size()) return out;
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  const MatrixPointTransformer map(identity);
  PathBoundsAccumulator acc(map, &out);
  ShapePathState state = layers_[layer].Position;
  float start[2], c[6];
  uint32_t styles[3];
  for (bool first = true;; first = false) {
    const int r = shape_->ReadPathInfo(&state, start, styles);
    // The layer's first path may itself report new styles, so only later ones stop the walk.
    if (r == ShapeData::Path_End || (r == ShapeData::Path_NewStyles && !first)) break;
    const bool filled = fillStyle ? (styles[0] == fillStyle || styles[1] == fillStyle) : (styles[0] || styles[1]);
    if (!filled) {
      shape_->SkipPathData(&state);
      continue;
    }
    acc.Start(start[0], start[1]);
    for (int kind; (kind = shape_->ReadEdge(&state, c)) != ShapeData::Edge_End;) acc.Edge(kind, c);
  }
  return out;
}

// Fits one affine map through three corners of the fill bounds and their grid-mapped positions.
// Example: (0,0), (10,0), (10,10) going to (0,0), (30,0), (30,10) scales x by 3. Degenerate bounds
// give identity.
Render::Matrix2x4 ShapeMeshProvider::GetFillAdjustmentMatrix(const Render::Scale9GridMapper& grid, uint32_t layer,
                                                            uint32_t fillStyle) const {
  Render::Matrix2x4 m;
  m.SetIdentity();
  const RectF b = GetLayerFillBounds(layer, fillStyle);
  if (!(b.x2 > b.x1 && b.y2 > b.y1)) return m;
  const float from[6] = {b.x1, b.y1, b.x2, b.y1, b.x2, b.y2};
  float to[6] = {b.x1, b.y1, b.x2, b.y1, b.x2, b.y2};
  for (int i = 0; i < 3; ++i) grid.Transform(&to[2 * i], &to[2 * i + 1]);
  m.SetTriangleMap(from, to);
  return m;
}

// A non-zero fillIndex picks that style directly. Otherwise the style comes through the layer's
// map.
Render::Matrix2x4 ShapeMeshProvider::GetFillMatrixAt(uint32_t layer, uint32_t style, float ratio,
                                                     const Render::Scale9GridMapper* grid, uint32_t fillIndex) const {
  Render::Matrix2x4 m;
  m.SetIdentity();
  uint32_t index = 0;
  const Render::PaintFill* fill = nullptr;
  FillStyle named;
  if (fillIndex != 0) {
    if (shape_ && shape_->GetFillStyle(fillIndex, &named)) fill = named.Fill;
    index = fillIndex;
  } else {
    fill = GetLayerFill(layer, style, &index);
  }
  if (!fill) return m;
  m = fill->FillMatrix;
  FillStyle end;
  // At ratio 0, or when the end shape lacks the style or a PaintFill, the start matrix is used
  // unchanged. At ratio 0.25 each inverse entry is 0.75·a + 0.25·b.
  if (morph_ && ratio != 0 && morph_->GetEnd() && index != 0 && morph_->GetEnd()->GetFillStyle(index, &end) && end.Fill) {
    // Blended as inverses (fill space to shape space), where a linear blend stays meaningful.
    Render::Matrix2x4 a, b, blend;
    a.SetInverse(fill->FillMatrix);
    b.SetInverse(end.Fill->FillMatrix);
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 4; ++c) blend.M[r][c] = a.M[r][c] * (1 - ratio) + b.M[r][c] * ratio;
    }
    m.SetInverse(blend);
  }
  if (grid) {
    // Shape space as the grid distorts it, back to the undistorted space, then the fill's map.
    Render::Matrix2x4 undo, adjusted;
    undo.SetInverse(GetFillAdjustmentMatrix(*grid, layer, index));
    adjusted.SetToProduct(undo, m);
    m = adjusted;
  }
  return m;
}

void ShapeMeshProvider::GetFillMatrix(Render::HAL* hal, Render::MeshBase* mesh, Render::Matrix2x4* out, uint32_t variant,
                                      uint32_t index, uint32_t value) {
  // Without a mesh, the ratio is 0 and no grid applies.
  const float ratio = mesh ? mesh->GetParameter() : 0.0f;
  const Render::Scale9Data* scale9 = mesh ? mesh->GetScale9() : nullptr;
  const Render::PaintFill* fill = nullptr;
  if (scale9 && IsImageLayer(variant, value)) {
    // Triangle `index` of the cut image: back to the unstretched rectangle, then the bitmap. A
    // mesh's matrices are asked one after the other: the cut is made once for them (and only its
    // plain results are kept, no heap block outlives the call).
    struct LastCut {
      uint64_t stamp = 0;
      uint32_t layer = 0;
      Render::Scale9Data record;
      uint32_t count = 0;
      uint32_t fillIndex = 0;
      Render::Matrix2x4 back[kMaxImageLayerTriangles];
    };
    thread_local LastCut last;
    // The cut is rebuilt only when the provider stamp, the layer or the exact Scale9Data bytes
    // differ. Being thread_local, each thread keeps its own cut.
    if (last.stamp != stamp_ || last.layer != variant || std::memcmp(&last.record, scale9, sizeof(*scale9)) != 0) {
      Render::Matrix2x4 identity;
      identity.SetIdentity();
      const Render::Scale9GridMapper grid(*scale9, identity);
      ImageLayerMesh cut;
      last.stamp = stamp_;
      last.layer = variant;
      last.record = *scale9;
      // A failed build leaves a count of 0, so every index then gets identity.
      last.count = cut.Build(*this, grid, variant) ? cut.GetTriangleCount() : 0;
      last.fillIndex = cut.GetFillIndex();
      for (uint32_t t = 0; t < last.count; ++t) last.back[t] = cut.GetUndistortMatrix(t);
    }
    out->SetIdentity();
    // Indices past the cut's triangle count get identity.
    if (index >= last.count) return;
    fill = GetImageLayerFill(*this, variant, nullptr);
    out->SetToProduct(last.back[index], GetFillMatrixAt(variant, 0, ratio, nullptr, last.fillIndex));
  } else if (scale9) {
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    const Render::Scale9GridMapper grid(*scale9, identity);
    *out = GetFillMatrixAt(variant, index, ratio, &grid);
    fill = GetLayerFill(variant, index, nullptr);
  } else {
    *out = GetFillMatrixAt(variant, index, ratio);
    fill = GetLayerFill(variant, index, nullptr);
  }
  // Bitmap pixels on to the image's texture coordinates in this renderer.
  Render::Image* image = fill && !fill->GetGradient() ? fill->GetImage() : nullptr;
  if (image && hal) {
    Render::Matrix2x4 uv, shapeToPixels = *out;
    if (image->GetUVGenMatrix(&uv, hal->GetTextureManager())) out->SetToProduct(shapeToPixels, uv);
  }
}

namespace {

// Hands the passes' meshes to the HAL's generation request. A complex-mesh request takes them as
// its layers; a plain one (a layer drawn with one fill) takes them one after the other as one
// mesh, with the box-to-shape matrix for the cache to map the positions through.
class RequestOutput : public ShapeMeshOutput {
 public:
  // A request that is neither complex nor plain leaves both pointers null, and Begin then fails.
  RequestOutput(Render::MeshGenerationRequest* request, uint32_t mergeFlags)
      : request_(request), mergeFlags_(mergeFlags), complex_(dynamic_cast<Render::ComplexMeshRequest*>(request)),
        plain_(complex_ ? nullptr : dynamic_cast<Render::MeshRequest*>(request)) {}

  // A complex request gets one layer description per record. A plain one gets a single mesh with
  // each record placed after the previous ones.
  bool Begin(const ShapeMeshRecord* records, uint32_t count, const Render::Matrix2x4& vertexMatrix) override {
    if (complex_) {
      // The request keeps the descriptions while the layers are written.
      layers_.assign(count, Render::ComplexLayerDesc());
      for (uint32_t i = 0; i < count; ++i) {
        layers_[i].VertexCount = records[i].VertexCount;
        layers_[i].IndexCount = records[i].IndexCount;
        layers_[i].Format = records[i].Format;
        layers_[i].StyleA = records[i].StyleA;
        layers_[i].StyleB = records[i].StyleB;
        layers_[i].MergeFlags = mergeFlags_;
      }
      return complex_->Begin(layers_.data(), count, vertexMatrix);
    }
    // A plain request needs a source format and at least one record.
    if (!plain_ || !plain_->SourceFormat || count == 0) return false;
    uint64_t vertices = 0, indices = 0;
    vertexBase_.assign(count, 0);
    indexBase_.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
      // The mesh is written in the fill's format, which must be the shape vertices' own.
      if (!records[i].Format || !records[i].Format->Equals(*plain_->SourceFormat) ||
          records[i].Format->Size != plain_->SourceFormat->Size) {
        return false;
      }
      // Example: records of 100 and 50 vertices get vertex bases 0 and 100. Their 300 and 150
      // indices get index bases 0 and 300.
      vertexBase_[i] = uint32_t(vertices);
      indexBase_[i] = uint32_t(indices);
      vertices += records[i].VertexCount;
      indices += records[i].IndexCount;
    }
    // 16-bit indices address the whole mesh.
    if (vertices > 0x10000 || indices > 0xFFFFFFFFu) return false;
    return plain_->Begin(uint32_t(vertices), uint32_t(indices), nullptr, &vertexMatrix);
  }
  // A complex request writes into layer `mesh`. A plain one writes into mesh 0 at the record's
  // base. Unknown record numbers are dropped.
  void SetVertices(uint32_t mesh, uint32_t first, uint32_t count, const ShapeMeshVertex* vertices) override {
    if (complex_) {
      request_->WriteVertices(vertices, first, count, mesh);
    } else if (mesh < vertexBase_.size()) {
      request_->WriteVertices(vertices, vertexBase_[mesh] + first, count, 0);
    }
  }
  void SetIndices(uint32_t mesh, uint32_t first, uint32_t count, const uint16_t* indices) override {
    if (complex_) {
      request_->WriteIndices(indices, first, count, mesh);
      return;
    }
    if (mesh >= indexBase_.size()) return;
    const uint16_t base = uint16_t(vertexBase_[mesh]);
    if (base == 0) {
      request_->WriteIndices(indices, indexBase_[mesh] + first, count, 0);
      return;
    }
    // Each record's indices count from its own first vertex.
    uint16_t rebased[768];
    for (uint32_t done = 0; done < count;) {
      const uint32_t n = std::min<uint32_t>(count - done, 768);
      // Example: with base 100, index 5 becomes 105.
      for (uint32_t i = 0; i < n; ++i) rebased[i] = uint16_t(indices[done + i] + base);
      request_->WriteIndices(rebased, indexBase_[mesh] + first + done, n, 0);
      done += n;
    }
  }
  void End() override {}

 private:
  Render::MeshGenerationRequest* request_;
  uint32_t mergeFlags_;
  Render::ComplexMeshRequest* complex_;
  Render::MeshRequest* plain_;
  std::vector<Render::ComplexLayerDesc> layers_;
  std::vector<uint32_t> vertexBase_, indexBase_;
};

}  // namespace

// Builds the mesh key from the mesh's creation matrix, morph parameter, layer and grid. The merge
// flags come from the mesh's provider value.
bool ShapeMeshProvider::GenerateMesh(Render::MeshWorkspace* workspace, const Render::MeshTolerances& tolerances,
                                     Render::MeshBase* mesh, Render::MeshGenerationRequest* request,
                                     uint32_t variant) const {
  if (!workspace || !mesh || !request || variant >= layers_.size()) return false;
  ShapeMeshSettings settings;
  settings.Tolerances = tolerances;
  ShapeMeshKey key;
  key.Matrix = mesh->GetCreationMatrix();
  key.Ratio = mesh->GetParameter();
  key.Layer = variant;
  key.Scale9 = mesh->GetScale9();
  RequestOutput out(request, ShapeMeshMergeFlags(mesh->GetProviderValue()));
  return CreateShapeMeshData(*this, workspace, settings, key, &out, mesh->GetProviderValue());
}

// Uses the HAL's own fill workspace and tolerances.
bool ShapeMeshProvider::GetMeshData(Render::HAL* hal, Render::MeshBase* mesh, Render::MeshGenerationRequest* request,
                                    uint32_t variant) {
  if (!hal) return false;
  return GenerateMesh(hal->GetFillWorkspace(), hal->GetTolerances(), mesh, request, variant);
}

namespace {

ShapeMeshProvider* MakeShapeProvider(ShapeData* shape) { return new ShapeMeshProvider(shape); }

// Tests in the shape's own coordinates, or through the grid when one is given. Fills are tried
// before strokes.
bool PointInShapeArea(const ShapeData& shape, const Render::Scale9GridMapper* grid, float x, float y) {
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  const MatrixPointTransformer byMatrix(identity);
  if (!grid) return FillHitTest(shape, byMatrix, x, y) || StrokeHitTest(shape, byMatrix, x, y);
  const Scale9PointTransformer byGrid(*grid);
  return FillHitTest(shape, byGrid, x, y) || StrokeHitTest(shape, byGrid, x, y);
}

// The function-local static starts as the defaults on first use and holds any replacement set
// later.
ShapeServices& Services() {
  static ShapeServices services = GetDefaultShapeServices();
  return services;
}

}  // namespace

ShapeServices GetDefaultShapeServices() { return ShapeServices{&MakeShapeProvider, &PointInShapeArea}; }

// Returns the previous table so a caller can put it back.
ShapeServices SetShapeServices(const ShapeServices& services) {
  const ShapeServices old = Services();
  Services() = services;
  return old;
}

const ShapeServices& GetShapeServices() { return Services(); }

}  // namespace Calyxa::Orl
