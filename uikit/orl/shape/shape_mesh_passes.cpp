/*
 * Turns one layer of a shape, at a given matrix and morph ratio, into meshes for the renderer.
 * CreateShapeMeshData sends the layer to the image-layer pass, the stroke pass or the fill pass.
 * The fill pass feeds the layer's paths to the tessellator. The stroke pass plans a width,
 * collects polylines and hands them to one of three stroke builders. Both then end in
 * BuildShapeMeshes, which maps the result back to shape space, packs it into 16-bit vertices,
 * colours the vertices and streams them to the ShapeMeshOutput between Begin and End.
 * EmptyMeshPass stands in wherever nothing can be drawn. The workspace's tools are shared, so each
 * pass clears them before and after use.
 */
#include "uikit/orl/shape/shape_mesh_passes.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/shape/shape_bounds.h"
#include "uikit/orl/shape/shape_image_layer.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_morph.h"
#include "uikit/orl/shape/shape_stroke_paths.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/mesh/scale9_grid.h"
#include "uikit/render/mesh/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Calyxa::Orl {

namespace {

// Edge factor codes 0..3 as vertex bytes.
constexpr uint8_t kFactors[4] = {0, 127, 255, 255};
// A tessellator vertex flag: a vertex carrying it gets colour 0.
constexpr uint16_t kNoColor = 0x8000;

// To the nearest integer, halves away from zero, held in 16 bits.
int16_t ToBox(float v) {
  // NaN is the only value not equal to itself, so NaN packs to 0.
  if (!(v == v)) return 0;
  const float r = std::round(v);
  return int16_t(std::clamp(r, -32768.0f, 32767.0f));
}

// Index 0 means no fill. A style counts as complex only when its fill style resolves to a non-null
// paint fill; solid colours do not.
bool HasComplexFill(const ShapeData& shape, uint32_t index) {
  FillStyle style;
  return index != 0 && shape.GetFillStyle(index, &style) && style.Fill;
}

// A fill layer's shape style index to its layer-local one: solid colours share the position of
// entry 0; indices outside the table give 0. Worked out per style asked for: a drawing made by
// script has a fill style per beginFill and a layer per fill, so a table over every style of
// the shape for each layer would cost the square of the fills.
class StyleRemap {
 public:
  // count_ covers index 0 plus every fill style, so a shape with 3 fill styles accepts indices 0
  // to 3.
  StyleRemap(const ShapeMeshProvider& provider, const ShapeLayerRecord& layer)
      : shape_(provider.GetShape()), count_(shape_ ? shape_->GetFillStyleCount() + 1 : 1) {
    const std::vector<uint32_t>& entries = provider.GetStyleMap();
    for (uint32_t i = 0; i < layer.StyleCount && layer.StyleMapStart + i < entries.size(); ++i) {
      const uint32_t key = entries[layer.StyleMapStart + i];
      // A later entry for the solid colour replaces an earlier one, so the last solid entry gives
      // the position.
      if (key == 0) solid_ = i;
      // Entries naming styles outside the table are dropped, so looking them up falls back to 0.
      if (key < count_) keys_.push_back({key, i});
    }
    // By style, in entry order within one: the last entry of a style is its position.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) { return a.style < b.style; });
  }
  // Runs in log time on the sorted keys for each style asked for.
  uint32_t operator()(uint32_t style) const {
    if (style >= count_) return 0;
    // Every solid-colour style maps to the one shared solid position, whatever its index.
    if (style != 0 && !HasComplexFill(*shape_, style)) return solid_;
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), style, [](uint32_t s, const Key& k) { return s < k.style; });
    // upper_bound lands just past the last entry of the style, so (after - 1) is its last
    // position. Style 0 is looked up here too, and resolves to the entry holding 0.
    return after != keys_.begin() && (after - 1)->style == style ? (after - 1)->position : 0;
  }

 private:
  struct Key {
    uint32_t style, position;
  };
  const ShapeData* shape_;
  uint32_t count_;
  uint32_t solid_ = 0;
  std::vector<Key> keys_;
};

}  // namespace

// A single degenerate triangle (one zero vertex, indices 0, 0, 0) marked Kind_Empty, so the output
// always receives a mesh. It is false only when the output refuses it.
bool EmptyMeshPass(ShapeMeshOutput* out) {
  ShapeMeshRecord record;
  record.VertexCount = 1;
  record.IndexCount = 3;
  record.Format = Render::GetDefaultVertexFormat();
  record.MeshKind = ShapeMeshRecord::Kind_Empty;
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  if (!out->Begin(&record, 1, identity)) return false;
  const ShapeMeshVertex zero{};
  const uint16_t indices[3] = {0, 0, 0};
  out->SetVertices(0, 0, 1, &zero);
  out->SetIndices(0, 0, 3, indices);
  out->End();
  return true;
}

// lineStyle 0 builds a fill layer with per-vertex style colours; any other value builds a stroke
// coloured with that line's colour at `ratio`.
bool BuildShapeMeshes(const ShapeMeshProvider& provider, Render::TessBase* tess, const Render::Matrix2x4& matrix,
                      ShapeMeshOutput* out, uint32_t layer, uint32_t lineStyle, float ratio) {
  if (tess->GetMeshCount() == 0 || tess->GetVertexCount() == 0 || !provider.GetShape() ||
      layer >= provider.LayerCount()) {
    return EmptyMeshPass(out);
  }
  const ShapeLayerRecord& record = provider.GetLayer(layer);
  const bool fill = lineStyle == 0;
  const StyleRemap remap(provider, record);
  uint32_t lineColor = 0;
  if (!fill) {
    StrokeStyle line;
    // A line style that cannot be read leaves the colour at 0.
    if (provider.GetLineStyleAt(lineStyle, &line, ratio)) lineColor = line.Color;
  }

  // Back into shape space, then spread over the 16-bit box.
  Render::Matrix2x4 inverse, vertexMatrix;
  // The tessellator's points are in the space `matrix` mapped them to, so its inverse takes them
  // back to shape space before packing.
  inverse.SetInverse(matrix);
  tess->Transform(inverse);
  // StretchTo fits the points into ±32764 and sets vertexMatrix to carry them back; this matrix
  // goes to Begin with the records.
  tess->StretchTo(&vertexMatrix, -32764, -32764, 32764, 32764);

  std::vector<ShapeMeshRecord> records;
  uint64_t total = 0;
  for (unsigned i = 0; i < tess->GetMeshCount(); ++i) {
    Render::TessMesh mesh;
    tess->GetMesh(i, &mesh);
    const unsigned vertices = tess->GetMeshVertexCount(i), triangles = tess->GetMeshTriCount(i);
    // Meshes with no vertices or triangles get no record. MeshIndex keeps the tessellator's own
    // index, so records can skip numbers.
    if (!vertices || !triangles) continue;
    ShapeMeshRecord r;
    r.VertexCount = vertices;
    r.IndexCount = 3 * triangles;
    r.Format = Render::GetDefaultVertexFormat();
    if (fill) {
      r.StyleA = remap(mesh.Style1);
      r.StyleB = remap(mesh.Style2);
    }
    r.MeshKind = (mesh.Flags1 & Render::TessMesh::kComplex) ? ShapeMeshRecord::Kind_Complex : ShapeMeshRecord::Kind_Plain;
    r.MeshIndex = i;
    records.push_back(r);
    total += vertices;
  }
  if (records.empty()) return EmptyMeshPass(out);
  // Indices are 16-bit, so a layer totalling more vertices than the limit is drawn as an empty
  // mesh rather than in part.
  if (total > kMaxShapeLayerVertices) {
    Log::LogGlobalMessage(LogMessageId::Warning,
                          "Render_ShapeMeshProvider: More than 65535 vertices, the shape cannot be displayed");
    return EmptyMeshPass(out);
  }
  if (!out->Begin(records.data(), uint32_t(records.size()), vertexMatrix)) return false;

  // The last colour of each style position stays, so runs of one style fetch once.
  uint32_t cachedStyle[2] = {0xFFFFFFFFu, 0xFFFFFFFFu}, cachedColor[2] = {0, 0};
  // Each slot caches its last style, so a run of vertices sharing a style fetches its colour once.
  // The starting style 0xFFFFFFFF forces the first fetch.
  auto colorOf = [&](uint32_t slot, uint32_t style) {
    if (style != cachedStyle[slot]) {
      cachedStyle[slot] = style;
      cachedColor[slot] = style == Render::TessVertex::kNoStyle ? 0 : provider.GetFillColorAt(style, ratio);
    }
    return cachedColor[slot];
  };
  Render::TessVertex in[256];
  ShapeMeshVertex vertices[256];
  uint16_t indices[768];
  for (uint32_t r = 0; r < records.size(); ++r) {
    Render::TessMesh mesh;
    tess->GetMesh(records[r].MeshIndex, &mesh);
    uint32_t at = 0;
    // Vertices arrive 256 at a time; the loop stops early once the record's VertexCount is
    // reached.
    for (unsigned n; (n = tess->GetVertices(&mesh, in, 256)) != 0 && at < records[r].VertexCount;) {
      // Trims the last batch so that no more than the record's count is written.
      n = std::min<unsigned>(n, records[r].VertexCount - at);
      for (unsigned k = 0; k < n; ++k) {
        const Render::TessVertex& v = in[k];
        ShapeMeshVertex& o = vertices[k];
        o.X = ToBox(v.x);
        o.Y = ToBox(v.y);
        if (!fill) {
          o.Color = lineColor;
        } else if (v.Flags & kNoColor) {
          o.Color = 0;
        } else if (v.Flags & Render::TessVertex::Flag_MeanOfStyles) {
          o.Color = ((colorOf(1, v.Styles[1]) | colorOf(0, v.Styles[0])) >> 1) & 0x7f7f7f7fu;
        } else {
          // Flag bit 5 selects which of the vertex's two styles gives its colour.
          const uint32_t slot = (v.Flags >> 5) & 1;
          o.Color = colorOf(slot, v.Styles[slot]);
        }
        // Flag bits 0-1 and 2-3 carry the two edge factor codes: code 0 gives 0, code 1 gives 127,
        // and codes 2 and 3 give 255.
        o.FactorA = kFactors[v.Flags & 3];
        o.FactorB = kFactors[(v.Flags >> 2) & 3];
        o.Unused[0] = o.Unused[1] = 0;
      }
      out->SetVertices(r, at, n, vertices);
      at += n;
    }
    const uint32_t triangles = records[r].IndexCount / 3;
    // Indices go out 256 triangles at a time to fit the 768-entry buffer; batch t starts at index
    // offset 3t.
    for (uint32_t t = 0; t < triangles; t += 256) {
      const uint32_t n = std::min<uint32_t>(256, triangles - t);
      tess->GetTrianglesI16(records[r].MeshIndex, indices, t, n);
      out->SetIndices(r, 3 * t, 3 * n, indices);
    }
  }
  out->End();
  return true;
}

void AddFillPaths(Render::TessBase* tess, const Render::MeshTolerances& tol, const PointTransformer& map,
                  const ShapeData& shape, const ShapePathState& position) {
  ShapePathState state = position;
  float start[2], c[6];
  uint32_t styles[3];
  // Reads from the layer's position until the shape ends or a new style block begins after the
  // first path, which ends the layer.
  for (bool first = true;; first = false) {
    const int r = shape.ReadPathInfo(&state, start, styles);
    if (r == ShapeData::Path_End || (r == ShapeData::Path_NewStyles && !first)) break;
    // A path with the same fill on both sides bounds nothing, so its edges are skipped.
    if (styles[0] == styles[1]) {
      shape.SkipPathData(&state);
      continue;
    }
    map.Transform(&start[0], &start[1]);
    tess->AddVertex(start[0], start[1]);
    for (int kind; (kind = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      const int n = kind == ShapeData::Edge_Cubic ? 3 : kind == ShapeData::Edge_Curve ? 2 : 1;
      for (int i = 0; i < n; ++i) map.Transform(&c[2 * i], &c[2 * i + 1]);
      if (n == 1) {
        tess->AddVertex(c[0], c[1]);
      } else if (n == 2) {
        Render::QuadTo(tess, tol, c[0], c[1], c[2], c[3]);
      } else {
        Render::CubicTo(tess, tol, c[0], c[1], c[2], c[3], c[4], c[5]);
      }
    }
    // Both styles travel with the path so that the tessellator can tell plain fills from complex
    // ones on either side.
    tess->FinalizePath(styles[0], styles[1], HasComplexFill(shape, styles[0]), HasComplexFill(shape, styles[1]));
  }
}

StrokePlan PlanStroke(const StrokeStyle& line, const Render::Matrix2x4& matrix, bool withTransformer, uint32_t flags) {
  StrokePlan plan;
  plan.Matrix = matrix;
  const bool hinted = (line.Flags & StrokeStyle::Flag_PixelHinting) != 0;
  if (hinted) {
    // A hinted line's translation is rounded to whole pixels, so its strokes start on the pixel
    // grid.
    plan.Matrix.M[0][3] = std::round(plan.Matrix.M[0][3]);
    plan.Matrix.M[1][3] = std::round(plan.Matrix.M[1][3]);
  }
  const Render::Matrix2x4& m = plan.Matrix;
  float u = line.Units;
  // Under a scale-9 grid the line keeps its loaded Units. Otherwise the units come from the
  // matrix, according to which axes the line scales with.
  if (!withTransformer) {
    switch (line.Flags & (StrokeStyle::Flag_NoVScale | StrokeStyle::Flag_NoHScale)) {
      case 0: {
        const float s = 0.70710677f;
        // This is the length of the image of the unit diagonal (1, 1) / √2. A plain scale of 2
        // gives x = y = 1.414, so u = 2.
        const float x = (m.M[0][0] + m.M[0][1]) * s, y = (m.M[1][0] + m.M[1][1]) * s;
        u = std::sqrt(x * x + y * y);
        break;
      }
      case StrokeStyle::Flag_NoVScale:
        u = m.GetXScale();
        break;
      case StrokeStyle::Flag_NoHScale:
        u = m.GetYScale();
        break;
      default:
        break;
    }
  }
  // The width in pixels. Without edge AA it is floored and increased by one, so 2.3 becomes 3, and
  // there is no fringe.
  float v = line.Width * u;
  float w = 0.5f;
  const bool aa = (flags & MeshFlag_EdgeAA) && !(flags & MeshFlag_NoEdgeAA);
  if (!aa) {
    v = std::floor(v) + 1;
    w = 0;
  }
  // An unhinted line moves by a quarter pixel. A hinted one moves by half a pixel when it is thin
  // or ceil(v - 0.25) is odd: v = 3 gives ceil(2.75) = 3, so the offset is 0.5, while v = 2 gives
  // 2, so the offset is 0.
  plan.HintOffset = !hinted ? 0.25f : (v < 1.26f || int64_t(std::ceil(v - 0.25f)) % 2 != 0) ? 0.5f : 0.0f;
  // Only lines with alpha of at least 0xF0, without a fill and with edge AA allowed go to the
  // solid edge-AA stroker.
  const bool solidOpaque = (line.Color >> 24) >= 0xF0 && !line.Fill && !(flags & MeshFlag_NoEdgeAA);
  if (v < 1.25f && !solidOpaque && w > 0) {
    plan.StrokeKind = StrokePlan::Kind_Hairline;
    // A hairline's width is its core plus the fringe on both sides: v = 1.1 gives 2 * (0.1 + 0.5)
    // = 1.2, and any v below 1 gives 1.0.
    plan.Width = 2 * (v < 1 ? w : v - 1 + w);
    plan.Fringe = w;
    return plan;
  }
  // The fringe on both sides comes out of the width: 3 pixels with a 0.5 fringe leave a core of 2.
  v -= 2 * w;
  // A core under 0.1 pixels is kept at 0.1 for the outline stroker, taking 0.05 from the fringe; a
  // solid line drops its core and draws its fringes only.
  if (v < 0.1f) {
    if (!solidOpaque) {
      v = 0.1f;
      w -= 0.05f;
    } else {
      v = 0;
    }
  }
  plan.StrokeKind = solidOpaque ? StrokePlan::Kind_SolidEdgeAA : StrokePlan::Kind_Outline;
  plan.Width = v;
  plan.Fringe = w;
  return plan;
}

std::vector<StrokePolyline> CollectStrokePaths(const ShapeData& shape, const ShapePathState& position, uint32_t lineStyle,
                                               const PointTransformer& map, float tolerance, bool snap, float offset,
                                               const StrokePathModifier* modifier) {
  std::vector<StrokePolyline> paths;
  if (modifier) {
    // The modifier sees shape space: collected unmapped, curves as fine there as they will be
    // on screen, mapped afterwards. Its points are not snapped.
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    const float scale = map.GetScale();
    // Divides the tolerance by the map's scale so that flattening in shape space is as fine as on
    // screen: a tolerance of 0.5 at scale 4 becomes 0.125.
    const float shapeTolerance = scale > 0 && std::isfinite(scale) ? tolerance / scale : tolerance;
    paths = CollectStrokePolylines(shape, position, lineStyle, true, MatrixPointTransformer(identity), shapeTolerance);
    modifier->Modify(&paths, shapeTolerance);
    for (StrokePolyline& p : paths) {
      for (size_t i = 0; i + 1 < p.Points.size(); i += 2) map.Transform(&p.Points[i], &p.Points[i + 1]);
    }
    // A hinted line's points stay where the modifier put them; others move by the offset.
    if (snap || !(offset > 0)) offset = 0;
    // The modifier's points are never rounded to pixels.
    snap = false;
  } else {
    paths = CollectStrokePolylines(shape, position, lineStyle, true, map, tolerance);
  }
  // Both coordinates of each point move by the same offset, after rounding when snapping.
  if (snap || offset != 0) {
    for (StrokePolyline& p : paths) {
      for (float& v : p.Points) v = (snap ? std::round(v) : v) + offset;
    }
  }
  return paths;
}

namespace {

// A zero or non-finite determinant, or a non-finite translation, would make the inverse taken in
// BuildShapeMeshes unusable.
bool Invertible(const Render::Matrix2x4& m) {
  const float det = m.M[0][0] * m.M[1][1] - m.M[0][1] * m.M[1][0];
  return det != 0 && std::isfinite(det) && std::isfinite(m.M[0][3]) && std::isfinite(m.M[1][3]);
}

bool FillPass(const ShapeMeshProvider& provider, Render::MeshWorkspace* ws, const ShapeMeshSettings& settings,
              const PointTransformer& map, const ShapeMeshKey& key, ShapeMeshOutput* out, uint32_t flags) {
  const ShapeLayerRecord& layer = provider.GetLayer(key.Layer);
  Render::MeshTolerances tol = settings.Tolerances;
  Render::Tessellator& tess = ws->Tess;
  // Up to four tries, each with coarser curves when the result has too many vertices.
  for (int attempt = 0; attempt < 4; ++attempt) {
    tess.Clear();
    tess.SetFillRule(Render::Tessellator::FillRule_EvenOdd);
    tess.SetToleranceParams(tol);
    const bool aa = (flags & MeshFlag_EdgeAA) && !(flags & MeshFlag_NoEdgeAA);
    // Half of the configured AA width is used for fills.
    tess.SetEdgeAAWidth(aa ? settings.EdgeAAWidth * 0.5f : 0.0f);
    MorphShapeReader reader(provider.GetShape(), provider.GetMorphData(), key.Ratio, layer.Position);
    AddFillPaths(&tess, tol, map, reader, layer.Position);
    if (aa && tess.GetInputVertexCount() >= 0x8000) {
      // Edge AA would about double the vertices: this many go without it.
      tess.Clear();
      tess.SetEdgeAAWidth(0);
      // The first pass consumed the reader, so it must be rewound before the paths are read again.
      reader.Rewind();
      AddFillPaths(&tess, tol, map, reader, layer.Position);
      flags &= ~uint32_t(MeshFlag_EdgeAA);
    }
    tess.Tessellate();
    // On success the tessellator is cleared before returning so that the shared workspace is left
    // empty.
    if (tess.GetVertexCount() < kMaxShapeLayerVertices) {
      const bool ok = BuildShapeMeshes(provider, &tess, key.Matrix, out, key.Layer, 0, key.Ratio);
      tess.Clear();
      return ok;
    }
    // Curves 4 times coarser and no edge AA: by the fourth try the tolerance is 64 times the
    // starting one.
    tol.CurveTolerance *= 4;
    tol.SecondCurveTolerance *= 4;
    flags &= ~uint32_t(MeshFlag_EdgeAA);
  }
  tess.Clear();
  Log::LogGlobalMessage(LogMessageId::Warning,
                        "Render_ShapeMeshProvider: More than 65535 vertices, the shape cannot be displayed");
  return EmptyMeshPass(out);
}

bool StrokePass(const ShapeMeshProvider& provider, Render::MeshWorkspace* ws, const ShapeMeshSettings& settings,
                const ShapeMeshKey& key, ShapeMeshOutput* out, uint32_t flags) {
  const ShapeLayerRecord& layer = provider.GetLayer(key.Layer);
  StrokeStyle line;
  if (!provider.GetLineStyleAt(layer.LineStyle, &line, key.Ratio)) return EmptyMeshPass(out);
  // A miter limit below 1, or NaN, becomes 1.
  if (!(line.MiterLimit >= 1)) line.MiterLimit = 1;
  // A grid passes withTransformer, so the width keeps the line's own units instead of the
  // matrix's.
  const StrokePlan plan = PlanStroke(line, key.Matrix, key.Grid != nullptr, flags);
  // A layer under a grid is placed by the grid, so only the plain matrix must be invertible.
  if (!key.Grid && !Invertible(plan.Matrix)) return EmptyMeshPass(out);
  const bool hinted = (line.Flags & StrokeStyle::Flag_PixelHinting) != 0;
  // A line whose second style is a StrokePathModifier gets its paths changed in shape space before
  // they are mapped.
  const auto* modifier = dynamic_cast<const StrokePathModifier*>(line.Second);
  MorphShapeReader reader(provider.GetShape(), provider.GetMorphData(), key.Ratio, layer.Position);
  std::vector<StrokePolyline> paths;
  // Unhinted lines move by a quarter pixel, hinted ones onto the pixel grid and by their offset.
  const float offset = plan.HintOffset;
  if (key.Grid) {
    paths = CollectStrokePaths(reader, layer.Position, layer.LineStyle, Scale9PointTransformer(*key.Grid),
                               settings.Tolerances.CurveTolerance, hinted, offset, modifier);
  } else {
    paths = CollectStrokePaths(reader, layer.Position, layer.LineStyle, MatrixPointTransformer(plan.Matrix),
                               settings.Tolerances.CurveTolerance, hinted, offset, modifier);
  }

  // Each polyline goes in as its own path, with fill styles 0 on both sides.
  auto feed = [&paths](Render::TessBase* target) {
    for (const StrokePolyline& p : paths) {
      for (size_t i = 0; i + 1 < p.Points.size(); i += 2) target->AddVertex(p.Points[i], p.Points[i + 1]);
      if (p.Closed) target->ClosePath();
      target->FinalizePath(0, 0, false, false);
    }
  };
  // Join code from flag bits 4-5: 1 for bevel, 2 for miter clip, anything else for round.
  const uint32_t join = (line.Flags & StrokeStyle::Flag_JoinMask) >> 4;
  // Cap codes: 1 for butt, 2 for square, anything else for round. The start cap comes from bits
  // 6-7 and the end cap from bits 8-9.
  auto capOf = [](uint32_t code) {
    return code == 1 ? Render::AntiAliasedStroker::Cap_Butt
           : code == 2 ? Render::AntiAliasedStroker::Cap_Square
                       : Render::AntiAliasedStroker::Cap_Round;
  };
  bool ok;
  if (plan.StrokeKind == StrokePlan::Kind_Hairline) {
    // Thin lines: one graph of every line piece, ringed by a fringe.
    Render::HairlineTessellator& hair = ws->Hairliner;
    hair.Clear();
    hair.SetTolerances(settings.Tolerances);
    // The hairline fringe is half the planned width, which already includes the fringes on both
    // sides.
    hair.FringeWidth = plan.Width * 0.5f;
    feed(&hair);
    hair.Tessellate();
    ok = BuildShapeMeshes(provider, &hair, plan.Matrix, out, key.Layer, layer.LineStyle, key.Ratio);
    hair.Clear();
  } else if (plan.StrokeKind == StrokePlan::Kind_SolidEdgeAA) {
    // Opaque solid lines: solid bands with fading edges, without the tessellator.
    Render::AntiAliasedStroker& solid = ws->EdgeAAStroker;
    solid.Clear();
    solid.SetTolerances(settings.Tolerances);
    solid.JoinKind = join == 1 ? Render::AntiAliasedStroker::Join_Bevel
                     : join == 2 ? Render::AntiAliasedStroker::Join_MiterClip
                                 : Render::AntiAliasedStroker::Join_Round;
    solid.StartCap = capOf((line.Flags & StrokeStyle::Flag_StartCapMask) >> 6);
    solid.EndCap = capOf((line.Flags & StrokeStyle::Flag_EndCapMask) >> 8);
    solid.MiterLimit = line.MiterLimit;
    solid.SolidWidth1 = solid.SolidWidth2 = plan.Width * 0.5f;
    // The AA width doubles the plan's fringe and scales it by the configured AA width.
    solid.AAWidth1 = solid.AAWidth2 = 2 * plan.Fringe * settings.EdgeAAWidth;
    feed(&solid);
    ok = BuildShapeMeshes(provider, &solid, plan.Matrix, out, key.Layer, layer.LineStyle, key.Ratio);
    solid.Clear();
  } else {
    Render::Tessellator& tess = ws->Tess;
    Render::OutlineStroker& stroker = ws->Stroker;
    tess.Clear();
    tess.SetToleranceParams(settings.Tolerances);
    tess.SetFillRule(Render::Tessellator::FillRule_Strokes);
    tess.SetEdgeAAWidth(plan.Fringe * settings.EdgeAAWidth);
    // The stroker takes half the core width on each side of the path.
    ConfigureStroker(&stroker, line, plan.Width * 0.5f, settings.Tolerances);
    for (const StrokePolyline& p : paths) {
      for (size_t i = 0; i + 1 < p.Points.size(); i += 2) stroker.AddVertex(p.Points[i], p.Points[i + 1]);
      if (p.Closed) stroker.ClosePath();
      // Each polyline's outline goes into the tessellator on its own, and the strokes fill rule
      // merges them.
      stroker.GenerateStroke(&tess);
    }
    tess.Tessellate();
    ok = BuildShapeMeshes(provider, &tess, plan.Matrix, out, key.Layer, layer.LineStyle, key.Ratio);
    tess.Clear();
    stroker.Clear();
  }
  return ok;
}

}  // namespace

bool CreateShapeMeshData(const ShapeMeshProvider& provider, Render::MeshWorkspace* workspace,
                         const ShapeMeshSettings& settings, const ShapeMeshKey& key, ShapeMeshOutput* out, uint32_t flags) {
  // A missing shape or an out-of-range layer draws as an empty mesh.
  if (!provider.GetShape() || key.Layer >= provider.LayerCount()) return EmptyMeshPass(out);
  // A scale-9 key without a mapper is expanded once: the recursive call carries a Grid, so it does
  // not come back here.
  if (key.Scale9 && !key.Grid) {
    Render::Matrix2x4 identity;
    identity.SetIdentity();
    // Image layers are cut in shape space with an identity mapper. Normal layers get a mapper that
    // places them on the device through key.Matrix.
    if (provider.GetLayer(key.Layer).LayerMode != ShapeLayerRecord::Mode_Normal) {
      const Render::Scale9GridMapper inShape(*key.Scale9, identity);
      return ImageLayerPass(provider, inShape, out, key.Layer);
    }
    // toDevice stays on the stack for the whole recursive call that points at it.
    const Render::Scale9GridMapper toDevice(*key.Scale9, key.Matrix);
    ShapeMeshKey gridKey = key;
    gridKey.Grid = &toDevice;
    return CreateShapeMeshData(provider, workspace, settings, gridKey, out, flags);
  }
  // A layer with a line style is stroked, whatever its fill.
  if (provider.GetLayer(key.Layer).LineStyle != 0) return StrokePass(provider, workspace, settings, key, out, flags);
  if (key.Grid) return FillPass(provider, workspace, settings, Scale9PointTransformer(*key.Grid), key, out, flags);
  // Without a grid, the fill's points are placed by the matrix, which BuildShapeMeshes must
  // invert.
  if (!Invertible(key.Matrix)) return EmptyMeshPass(out);
  return FillPass(provider, workspace, settings, MatrixPointTransformer(key.Matrix), key, out, flags);
}

}  // namespace Calyxa::Orl
