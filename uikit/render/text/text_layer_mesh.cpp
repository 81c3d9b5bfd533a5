// The vertices and indices of a text's layers: quads of glyphs, prerendered glyphs and images
// (clipped against the clip rectangle with their texture rectangles), the clip mask, and the
// tessellated layers (backgrounds, selections, cursors, underlines), which are built in pixels
// so that tolerances, the one-pixel border and the underline patterns measure in pixels.

#include "uikit/render/text/text_mesh_provider.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/image/image.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/outline_stroker.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/vertex_format.h"
#include "uikit/render/text/glyph_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Calyxa::Render {

namespace {

// The element offsets 0, 8 and 12 line up with GlyphVertex's position, colour and UV fields, and
// the format sizes 20 and 16 equal the sizes of GlyphVertex and TexturedVertex, so QuadWriter's
// arrays can be handed to the output byte for byte.
const VertexElement kQuadGlyphElements[] = {{0, 0x162}, {8, 0x251}, {12, 0x362}, {0, 0}};
const VertexElement kQuadTexturedElements[] = {{0, 0x162}, {8, 0x362}, {0, 0}};
const VertexFormat kQuadGlyphFormat{20, kQuadGlyphElements};
const VertexFormat kQuadTexturedFormat{16, kQuadTexturedElements};

// The width of the edge fringe of anti-aliased layers, in pixels, before halving.
constexpr float kLayerEdgeAAScale = 1.0f;
// Quads held by QuadWriter before a flush (256 vertices and 384 indices); the same number is
// passed to WriteTessellation as its batch size.
constexpr uint32_t kQuadBatch = 64;
// Dots or waves of one underline at most.
constexpr uint32_t kMaxPatternSteps = 65536;

// Layout of one vertex of kQuadGlyphFormat; the static_assert keeps it at the format's 20-byte
// stride.
struct GlyphVertex {
  float X, Y;
  uint32_t Color;
  float U, V;
};
static_assert(sizeof(GlyphVertex) == 20, "the glyph vertex is 20 bytes");
struct TexturedVertex {
  float X, Y, U, V;
};
struct MaskVertex {
  int16_t X, Y;
};

// A screen rectangle (X1,Y1)-(X2,Y2), the texture rectangle mapped onto it corner to corner, and a
// colour used only in coloured mode.
struct Quad {
  float X1, Y1, X2, Y2;
  float U1, V1, U2, V2;
  uint32_t Color;
};

// Clips the quad to the rectangle, cutting its texture rectangle in proportion; a quad outside
// collapses to the rectangle's top-left corner.
void ClipQuad(Quad* q, const RectF& clip) {
  // The intersection of quad and clip; each cut edge moves its texture coordinate by the same
  // fraction of the quad's width or height. Example: X1=0, X2=10, U1=0.2, U2=0.4, clip.x1=5 gives
  // x1=5 and u1 = 0.2 + 5*0.2/10 = 0.3.
  const float x1 = std::max(q->X1, clip.x1), y1 = std::max(q->Y1, clip.y1);
  const float x2 = std::min(q->X2, clip.x2), y2 = std::min(q->Y2, clip.y2);
  // Written as a negation so a NaN edge also collapses; the quad keeps its four vertices but
  // covers no area, so vertex and index counts stay as planned.
  if (!(x1 < x2) || !(y1 < y2)) {
    q->X1 = q->X2 = clip.x1;
    q->Y1 = q->Y2 = clip.y1;
    q->U2 = q->U1;
    q->V2 = q->V1;
    return;
  }
  // w and h are positive whenever this point is reached, since x1 >= X1 and x2 <= X2 with x1 < x2,
  // so the divisions below cannot be by zero.
  const float du = q->U2 - q->U1, dv = q->V2 - q->V1;
  const float w = q->X2 - q->X1, h = q->Y2 - q->Y1;
  float u1 = q->U1, u2 = q->U2, v1 = q->V1, v2 = q->V2;
  if (x1 != q->X1) u1 += (x1 - q->X1) * du / w;
  if (x2 != q->X2) u2 -= (q->X2 - x2) * du / w;
  if (y1 != q->Y1) v1 += (y1 - q->Y1) * dv / h;
  if (y2 != q->Y2) v2 -= (q->Y2 - y2) * dv / h;
  q->X1 = x1, q->Y1 = y1, q->X2 = x2, q->Y2 = y2;
  q->U1 = u1, q->U2 = u2, q->V1 = v1, q->V2 = v2;
}

// Collects quads and writes them in batches: glyph vertices (with colour), textured vertices,
// or, for solid drawing, 16-bit positions spread by `fit` over the 16-bit range.
class QuadWriter {
 public:
  // Picks which of the three vertex arrays Add fills and Flush sends; it is fixed for the writer's
  // lifetime.
  enum Mode { Colored, Textured, Solid };
  QuadWriter(TextMeshOutput* out, Mode mode, const Matrix2x4& fit) : out_(out), mode_(mode), fit_(fit) {}
  void Add(const Quad& q) {
    // Corners go top-left, top-right, bottom-right, bottom-left, and each quad becomes the
    // triangles (0,1,2) and (2,3,0) over them.
    const float xs[4] = {q.X1, q.X2, q.X2, q.X1}, ys[4] = {q.Y1, q.Y1, q.Y2, q.Y2};
    const float us[4] = {q.U1, q.U2, q.U2, q.U1}, vs[4] = {q.V1, q.V1, q.V2, q.V2};
    for (int c = 0; c < 4; ++c) {
      const uint32_t i = count_ * 4 + uint32_t(c);
      if (mode_ == Colored) {
        glyph_[i] = GlyphVertex{xs[c], ys[c], q.Color, us[c], vs[c]};
      } else if (mode_ == Textured) {
        textured_[i] = TexturedVertex{xs[c], ys[c], us[c], vs[c]};
      } else {
        // Only the fit's scale and translation are applied, then rounded to 16 bits; WriteQuads
        // builds the fit so that every corner lands within plus or minus 32764.
        solid_[i] = MaskVertex{RoundToShort(fit_.M[0][0] * xs[c] + fit_.M[0][3]), RoundToShort(fit_.M[1][1] * ys[c] + fit_.M[1][3])};
      }
    }
    // Indices count across all quads of the layer, not just this batch, because the vertices of
    // earlier batches already sit at lower offsets in the output.
    const uint16_t b = uint16_t((written_ + count_) * 4);
    const uint16_t pattern[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
    std::memcpy(indices_ + count_ * 6, pattern, sizeof(pattern));
    // Flushing when the batch is full keeps the fixed-size arrays from overflowing; the caller
    // must still call Flush for the last partial batch.
    if (++count_ == kQuadBatch) Flush();
  }
  void Flush() {
    // An empty batch writes nothing, so a layer of zero quads only gets Begin and End.
    if (!count_) return;
    const void* vertices = mode_ == Colored    ? static_cast<const void*>(glyph_)
                           : mode_ == Textured ? static_cast<const void*>(textured_)
                                               : static_cast<const void*>(solid_);
    // Each batch goes right after the previous one: vertex offset 4 and index offset 6 per quad
    // already written.
    out_->WriteVertices(written_ * 4, vertices, count_ * 4);
    out_->WriteIndices(written_ * 6, indices_, count_ * 6);
    written_ += count_;
    count_ = 0;
  }

 private:
  TextMeshOutput* out_;
  Mode mode_;
  Matrix2x4 fit_;
  // count_ is the number of quads in the current batch; written_ is the number already sent to the
  // output.
  uint32_t count_ = 0, written_ = 0;
  // All three arrays exist whatever the mode; only the one matching mode_ is filled and sent.
  GlyphVertex glyph_[kQuadBatch * 4];
  TexturedVertex textured_[kQuadBatch * 4];
  MaskVertex solid_[kQuadBatch * 4];
  uint16_t indices_[kQuadBatch * 6];
};

// Writes `count` quads made by `make`: for solid drawing in 16-bit positions spread over the
// quads' bounds (the vertex matrix maps them back), else in the layer's own format.
template <typename MakeQuad>
bool WriteQuads(TextMeshOutput* out, uint32_t count, bool solid, bool colored, MakeQuad make) {
  // fit maps layout positions to 16-bit ones and vertexMatrix maps them back; both stay identity
  // unless drawing solid.
  Matrix2x4 fit, vertexMatrix;
  fit.SetIdentity();
  vertexMatrix.SetIdentity();
  QuadWriter::Mode mode = colored ? QuadWriter::Colored : QuadWriter::Textured;
  const VertexFormat* format = colored ? &kQuadGlyphFormat : &kQuadTexturedFormat;
  if (solid) {
    mode = QuadWriter::Solid;
    format = GetPositionVertexFormat();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // In solid mode `make` runs twice per quad, once here for the bounds and once when writing, so
    // it must return the same quad both times.
    for (uint32_t i = 0; i < count; ++i) {
      const Quad q = make(i);
      if (i == 0) x1 = q.X1, y1 = q.Y1, x2 = q.X2, y2 = q.Y2;
      x1 = std::min(x1, q.X1), y1 = std::min(y1, q.Y1), x2 = std::max(x2, q.X2), y2 = std::max(y2, q.Y2);
    }
    // The bounds are stretched over -32764..32764. Example: x1=10, x2=20 gives sx=6552.8 and
    // offset -98292, so x=10 maps to -32764 and x=20 to 32764. A zero-width span keeps scale 1.
    const float sx = x2 > x1 ? 65528.0f / (x2 - x1) : 1.0f, sy = y2 > y1 ? 65528.0f / (y2 - y1) : 1.0f;
    fit.M[0][0] = sx, fit.M[0][3] = -32764.0f - x1 * sx;
    fit.M[1][1] = sy, fit.M[1][3] = -32764.0f - y1 * sy;
    vertexMatrix.SetInverse(fit);
  }
  // When the output refuses, nothing is written and End is not called.
  if (!out->Begin(4 * count, 6 * count, format, vertexMatrix)) return false;
  QuadWriter writer(out, mode, fit);
  for (uint32_t i = 0; i < count; ++i) writer.Add(make(i));
  writer.Flush();
  out->End();
  return true;
}

// The corner B of A -> B -> C moved inward by d along both edges' normals (dy, -dx).
void InsetCorner(float ax, float ay, float bx, float by, float cx, float cy, float d, float* x, float* y) {
  // Moves a segment sideways by d along its normal (dy, -dx); a zero-length segment is not moved.
  auto offset = [d](float x1, float y1, float x2, float y2, float* o) {
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    const float nx = len > 0 ? dy / len * d : 0, ny = len > 0 ? -dx / len * d : 0;
    o[0] = x1 + nx, o[1] = y1 + ny, o[2] = x2 + nx, o[3] = y2 + ny;
  };
  float first[4], second[4];
  offset(ax, ay, bx, by, first);
  offset(bx, by, cx, cy, second);
  // Meets the two shifted edges; when they do not cross (parallel edges), B itself is used.
  // Example: A=(x2,y1), B=(x1,y1), C=(x1,y2) with y down shifts the top edge to y1+1 and the left
  // edge to x1+1, giving (x1+1, y1+1).
  if (!OutlineStroker::IntersectLines(first[0], first[1], first[2], first[3], second[0], second[1], second[2], second[3], x, y, 0.001f)) {
    *x = bx, *y = by;
  }
}

}  // namespace

const VertexFormat* TextMeshProvider::GetGlyphVertexFormat() { return &kQuadGlyphFormat; }
const VertexFormat* TextMeshProvider::GetTexturedVertexFormat() { return &kQuadTexturedFormat; }

// Reports both the fill and the vertex format a layer's mesh uses. An out-of-range index gives
// null with the default format; solid drawing always uses positions only and the owner's mask
// fill.
PrimitiveFill* TextMeshProvider::GetLayerFill(uint32_t index, uint32_t flags, const VertexFormat** format) const {
  *format = GetDefaultVertexFormat();
  if (index >= layers_.GetSize()) return nullptr;
  const Layer& layer = layers_[index];
  if (flags & Build_Solid) {
    *format = GetPositionVertexFormat();
    return owner_ ? owner_->GetFill(Layer_Mask, 0) : nullptr;
  }
  switch (layer.Type) {
    case Layer_Shadow:
    case Layer_ShadowAndText:
    case Layer_Raster: *format = &kQuadGlyphFormat; break;
    // The first entry's AlphaOnly decides the format for the whole layer, matching the choice
    // WriteLayer makes for it.
    case Layer_TextureGlyph: *format = entries_[layer.First].TexGlyph.AlphaOnly ? &kQuadGlyphFormat : &kQuadTexturedFormat; break;
    case Layer_TextureGlyphFill: *format = &kQuadGlyphFormat; break;
    case Layer_Image: *format = &kQuadTexturedFormat; break;
    case Layer_Mask: *format = GetPositionVertexFormat(); break;
    default: break;
  }
  return layer.Fill;
}

// The mesh's provider value is its layer index; a mesh that is no longer the one stored for that
// layer is refused. The variant is passed on as WriteLayer's flags.
bool TextMeshProvider::GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) {
  if (!hal || !mesh || !request) return false;
  const uint32_t index = mesh->GetProviderValue();
  if (index >= layers_.GetSize() || layers_[index].Mesh != mesh) return false;
  if (layers_[index].Simple) {
    PlainMeshOutput out(static_cast<MeshRequest*>(request));
    return WriteLayer(index, hal->GetFillWorkspace(), hal->GetTolerances(), variant, &out);
  }
  ComplexMeshOutput out(static_cast<ComplexMeshRequest*>(request));
  return WriteLayer(index, hal->GetFillWorkspace(), hal->GetTolerances(), variant, &out);
}

bool TextMeshProvider::WriteLayer(uint32_t index, MeshWorkspace* workspace, const MeshTolerances& tolerances, uint32_t flags,
                                  TextMeshOutput* out) const {
  if (index >= layers_.GetSize()) return false;
  const Layer& layer = layers_[index];
  const Entry* entries = entries_.GetData() + layer.First;
  const bool clipped = (flags_ & Flag_Clipped) != 0;
  Matrix2x4 identity;
  identity.SetIdentity();
  const float s = pixelScale_;
  const bool solid = (flags & Build_Solid) != 0;
  const bool aa = (flags & Build_EdgeAA) && !solid;

  switch (layer.Type) {
    case Layer_Shadow:
    case Layer_ShadowAndText:
    case Layer_Raster:
    case Layer_TextureGlyph:
    case Layer_TextureGlyphFill: {
      // Types up to Layer_Raster take texture coordinates from their glyph cache node; the
      // texture-glyph types carry their own rectangle.
      const bool raster = layer.Type <= Layer_Raster;
      const bool colored = raster || layer.Type == Layer_TextureGlyphFill || entries[0].TexGlyph.AlphaOnly;
      // Reciprocal texture size, or 0 when there is no owner or its size is zero, which makes
      // every coordinate 0 instead of dividing by zero.
      const float tw = owner_ && owner_->GetTextureWidth() ? 1.0f / float(owner_->GetTextureWidth()) : 0.0f;
      const float th = owner_ && owner_->GetTextureHeight() ? 1.0f / float(owner_->GetTextureHeight()) : 0.0f;
      return WriteQuads(out, layer.Count, solid, colored, [&](uint32_t i) {
        const Entry& e = entries[i];
        Quad q{e.X1, e.Y1, e.X2, e.Y2, 0, 0, 0, 0, e.Color};
        // A raster entry without a node keeps its texture rectangle at zero.
        if (raster && e.Node) {
          // The node is shrunk by one texel on each side. Example: X=10, Width=12 in a 256-wide
          // texture gives U1=11/256 and U2=21/256.
          q.U1 = (float(e.Node->X) + 1) * tw;
          q.V1 = (float(e.Node->Y) + 1) * th;
          q.U2 = q.U1 + (float(e.Node->Width) - 2) * tw;
          q.V2 = q.V1 + (float(e.Node->Height) - 2) * th;
        } else if (!raster) {
          q.U1 = e.TexGlyph.U1, q.V1 = e.TexGlyph.V1, q.U2 = e.TexGlyph.U2, q.V2 = e.TexGlyph.V2;
        }
        if (clipped) ClipQuad(&q, clipRect_);
        return q;
      });
    }
    case Layer_Image: {
      const Entry& e = entries[0];
      Matrix2x4 t;
      t.SetIdentity();
      HAL* hal = owner_ ? owner_->GetHal() : nullptr;
      // Without a picture or a HAL, t stays identity and the quad runs from (X1,Y1) to (X2,Y2)
      // with UVs 0 to 1.
      if (e.Picture && hal) e.Picture->GetUVNormMatrix(&t, hal->GetTextureManager());
      const float w = e.X2 - e.X1, h = e.Y2 - e.Y1;
      auto tx = [&](float x, float y) { return t.M[0][0] * x + t.M[0][1] * y + t.M[0][3]; };
      auto ty = [&](float x, float y) { return t.M[1][0] * x + t.M[1][1] * y + t.M[1][3]; };
      Quad q{e.X1 + tx(0, 0), e.Y1 + ty(0, 0), e.X1 + tx(w, h), e.Y1 + ty(w, h), tx(0, 0), ty(0, 0), tx(1, 1), ty(1, 1), 0};
      if (clipped) ClipQuad(&q, clipRect_);
      return WriteQuads(out, 1, solid, false, [&](uint32_t) { return q; });
    }
    case Layer_Mask: {
      const Entry& e = entries[0];
      Matrix2x4 m;
      m.SetIdentity();
      // Scales the fixed ±32764 square to the entry's size and centres it. Example: X1=10, X2=30
      // gives scale 20/65528 and centre 20, so -32764 maps to 10 and 32764 to 30.
      m.M[0][0] = (e.X2 - e.X1) / 65528.0f;
      m.M[1][1] = (e.Y2 - e.Y1) / 65528.0f;
      m.M[0][3] = (e.X1 + e.X2) * 0.5f;
      m.M[1][3] = (e.Y1 + e.Y2) * 0.5f;
      if (!out->Begin(4, 6, GetPositionVertexFormat(), m)) return false;
      const MaskVertex v[4] = {{-32764, -32764}, {32764, -32764}, {32764, 32764}, {-32764, 32764}};
      const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
      out->WriteVertices(0, v, 4);
      out->WriteIndices(0, indices, 6);
      out->End();
      return true;
    }
    case Layer_Background:
    case Layer_Cursor:
    case Layer_Selection: {
      if (!workspace) return false;
      Tessellator& tess = workspace->Tess;
      tess.Clear();
      // Tessellation works in pixels (coordinates times s), so tolerances and the half-pixel
      // anti-aliasing fringe measure in pixels; the `back` matrix below divides by s.
      tess.SetToleranceParams(tolerances);
      tess.SetEdgeAAWidth(aa ? kLayerEdgeAAScale * 0.5f : 0.0f);
      TextStyleColors styles;
      auto addRect = [&](float x1, float y1, float x2, float y2, uint32_t left, uint32_t right) {
        tess.AddVertex(x1, y1);
        tess.AddVertex(x2, y1);
        tess.AddVertex(x2, y2);
        tess.AddVertex(x1, y2);
        tess.ClosePath();
        tess.FinalizePath(left, right, false, false);
      };
      // Every entry adds its colour, even one clipped away, so entry i keeps style i+1 and its
      // rectangle uses that style on its right side.
      if (layer.Type == Layer_Selection) {
        const RectF limit = clipped ? clipRect_ : layoutRect_;
        for (uint32_t i = 0; i < layer.Count; ++i) {
          const Entry& e = entries[i];
          styles.Add(e.Color);
          const float x1 = std::max(e.X1, limit.x1), y1 = std::max(e.Y1, limit.y1);
          const float x2 = std::min(e.X2, limit.x2), y2 = std::min(e.Y2, limit.y2);
          if (x1 < x2 && y1 < y2) addRect(x1 * s, y1 * s, x2 * s, y2 * s, 0, i + 1);
        }
      } else {
        const Entry& e = entries[0];
        const float x1 = e.X1 * s, y1 = e.Y1 * s, x2 = e.X2 * s, y2 = e.Y2 * s;
        // The border colour is added even when zero, so style 1 is always the fill and style 2 the
        // border.
        styles.Add(e.Color);
        const uint32_t border = layer.Type == Layer_Background ? e.BorderColor : 0;
        styles.Add(border);
        if (e.Color) addRect(x1, y1, x2, y2, 0, 1);
        if (border) {
          // The outer rectangle, then the one a pixel inside it, the other way round.
          addRect(x1, y1, x2, y2, 0, 2);
          float p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y;
          // The inset corners are taken one pixel in: p1 at top-left, p2 top-right, p3
          // bottom-right, p4 bottom-left.
          InsetCorner(x2, y1, x1, y1, x1, y2, 1, &p1x, &p1y);
          InsetCorner(x1, y1, x1, y2, x2, y2, 1, &p4x, &p4y);
          InsetCorner(x1, y2, x2, y2, x2, y1, 1, &p3x, &p3y);
          InsetCorner(x2, y2, x2, y1, x1, y1, 1, &p2x, &p2y);
          tess.AddVertex(p1x, p1y);
          tess.AddVertex(p4x, p4y);
          tess.AddVertex(p3x, p3y);
          tess.AddVertex(p2x, p2y);
          tess.ClosePath();
          tess.FinalizePath(0, 2, false, false);
        }
      }
      tess.Tessellate();
      Matrix2x4 back;
      back.SetIdentity();
      back.M[0][0] = back.M[1][1] = 1.0f / s;
      const bool written = WriteTessellation(&tess, back, out, kQuadBatch, TextStyleColors::VertexColor, &styles);
      // Clearing again leaves the shared workspace tessellator empty for its next user.
      tess.Clear();
      return written;
    }
    case Layer_Underline:
    case Layer_ClippedUnderline: {
      if (!workspace) return false;
      AntiAliasedStroker& stroker = workspace->EdgeAAStroker;
      stroker.Clear();
      stroker.SetTolerances(tolerances);
      stroker.JoinKind = AntiAliasedStroker::Join_MiterClip;
      stroker.StartCap = stroker.EndCap = AntiAliasedStroker::Cap_Butt;
      TextStyleColors styles;
      for (uint32_t i = 0; i < layer.Count; ++i) {
        const Entry& e = entries[i];
        // Style 0 or 1 draws a solid line, 2 or 3 dots, and 4 or higher a wave; 4 is the small
        // wave.
        const uint16_t style = e.UnderlineStyle;
        styles.Add(e.Color);
        stroker.Style1 = stroker.Style2 = int32_t(i + 1);
        float solid, fringe;
        if (!aa) {
          // Without anti-aliasing, styles 1 and 3 are one pixel thick, style 5 three quarters and
          // the rest half a pixel; with it, a thinner core plus a fringe gives the width.
          solid = (style == 1 || style == 3) ? 1.0f : style == 5 ? 0.75f : 0.5f;
          fringe = 0;
        } else {
          solid = (style == 1 || style == 3) ? 1.0f : style == 5 ? 0.25f : 0.0f;
          fringe = style == 4 ? 0.5f : 0.96f;
        }
        stroker.SolidWidth1 = stroker.SolidWidth2 = solid;
        stroker.AAWidth1 = stroker.AAWidth2 = fringe;
        // The entry's X2 is the underline's length, so the line runs from X1 to X1+X2 along the
        // row Y1.
        const float X1 = e.X1 * s, Y1 = e.Y1 * s, X2 = (e.X1 + e.X2) * s, Y2 = e.Y1 * s;
        if (!std::isfinite(X1) || !std::isfinite(X2) || !std::isfinite(Y1)) continue;  // keeps its style number
        auto segment = [&](float ax, float ay, float bx, float by) {
          stroker.AddVertex(ax, ay);
          stroker.AddVertex(bx, by);
          stroker.FinalizePath(0, 0, false, false);
        };
        // The steps of a pattern that starts at `start` and repeats every `period` pixels up to
        // `last`: only those that can be seen (within the clip or layout rectangle), and never
        // more than kMaxPatternSteps, however long the line.
        auto steps = [&](double start, double period, double last, auto&& step) {
          double first = start;
          const RectF& limit = clipped ? clipRect_ : layoutRect_;
          if (limit.x2 > limit.x1) {
            const double visible = double(limit.x1) * s - period;
            // Skips whole periods so the pattern keeps its phase. Example: start 9.5, period 5,
            // visible 95 gives first = 9.5 + 17*5 = 94.5.
            if (visible > first) first = start + std::floor((visible - start) / period) * period;
            last = std::min(last, double(limit.x2) * s + period);
          }
          for (uint32_t n = 0; n < kMaxPatternSteps; ++n) {
            const double at = first + double(n) * period;
            // Written as a negation so a NaN position also ends the loop.
            if (!(at <= last)) break;
            step(float(at));
          }
        };
        if (style <= 1) {
          // Half a pixel below the floored row puts a one-pixel line on one pixel row. Example:
          // Y1=20.3 gives y=20.5.
          segment(X1, std::floor(Y1) + 0.5f, X2, std::floor(Y2) + 0.5f);
        } else if (style <= 3) {
          // Two-pixel dots every five pixels from floor(X1) - 0.5. Example: X1=10.2, length 12
          // gives dots at 9.5, 14.5 and 19.5, the last ending at 21.5.
          steps(std::floor(X1) - 0.5, 5, std::floor(X2) + 0.5,
                [&](float u) { segment(u, std::floor(Y1) + 0.5f, u + 2, std::floor(Y2) + 0.5f); });
        } else {
          // One polyline zigzags between the rows floor(Y1)+a and floor(Y1)-a, with a peak every
          // period p and a trough half a period later; it is finalized only if a step was added.
          const float a = style == 4 ? 0.75f : 1.25f, p = style == 4 ? 4.0f : 6.0f;
          bool started = false;
          steps(std::floor(X1), p, std::floor(X2) + 1.0, [&](float t) {
            stroker.AddVertex(t, std::floor(Y1) + a);
            stroker.AddVertex(t + p / 2, std::floor(Y2) - a);
            started = true;
          });
          if (started) stroker.FinalizePath(0, 0, false, false);
        }
      }
      stroker.Style1 = stroker.Style2 = 1;
      Matrix2x4 back;
      back.SetIdentity();
      back.M[0][0] = back.M[1][1] = 1.0f / s;
      const bool written = WriteTessellation(&stroker, back, out, kQuadBatch, TextStyleColors::VertexColor, &styles);
      stroker.Clear();
      return written;
    }
    // Types without a case here, such as vector glyph layers, write nothing and return false.
    default: return false;
  }
}

}  // namespace Calyxa::Render
