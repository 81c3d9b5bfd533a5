#pragma once
// The vector drawing of one sprite, as script "Graphics" calls make it: moves, lines, curves,
// fills and line styles recorded into a DrawingShape, and committed to the render tree as shape
// nodes (each with a ShapeMeshProvider) under the drawing's own container node. Coordinates are
// twips; colours 0xAARRGGBB.
//
// What is drawn since the last Clear lives in one shape node: each Commit (and every bounds or
// hit query, which commits first) replaces that node's provider with one over a snapshot of the
// drawing instead of adding a node, so that querying while drawing does not grow the tree. A
// Clear leaves the old node on screen until the next Commit removes it. A drawing stops growing
// at DrawingShape::kMaxBytes, with one warning.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/shape/drawing_shape.h"
#include "uikit/orl/shape/shape_styles.h"

#include <cstdint>

namespace Calyxa::Render {
class Context;
class Image;
class TreeNode;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class DrawingContext;

// A movie's drawings, which it commits after each advance; not counted: a drawing leaves the
// list when it goes, and the list lets go of all of them when the movie does.
class DrawingContextList {
 public:
  DrawingContextList() = default;
  DrawingContextList(const DrawingContextList&) = delete;
  DrawingContextList& operator=(const DrawingContextList&) = delete;
  ~DrawingContextList() { UnlinkAll(); }

  void Append(DrawingContext* drawing);
  void Remove(DrawingContext* drawing);
  void UnlinkAll();
  // Commits every drawing that changed since its last commit.
  void CommitChanged();
  size_t GetSize() const { return size_; }

 private:
  DrawingContext* head_ = nullptr;
  DrawingContext* tail_ = nullptr;
  size_t size_ = 0;
};

class DrawingContext : public RefCountBase {
 public:
  enum DrawFlags : uint8_t {
    Draw_NewLayerNext = 0x01,
    Draw_LineStylePending = 0x02,
    Draw_FillPending = 0x04,
    Draw_PathOpen = 0x08,
    Draw_FillOpen = 0x10,
    Draw_Dirty = 0x80,
  };
  // Line flag words as the script layer gives them.
  enum LineFlags : uint32_t {
    Line_PixelHinting = 0x01,
    Line_ScaleHorizontal = 0x02,
    Line_ScaleVertical = 0x04,
    Line_ScaleNone = 0x06,
    Line_CapsNone = 0x140,
    Line_CapsSquare = 0x280,
    Line_JointBevel = 0x10,
    Line_JointMiter = 0x20,
  };

  // Makes the render container on `context` (not counted; it must outlive the drawing).
  explicit DrawingContext(Render::Context* context);

  void Clear();
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void CurveTo(float cx, float cy, float ax, float ay);

  void BeginSolidFill(uint32_t color);
  // `kind` is the movie format's bitmap fill type (0x40 - 0x43); `matrix` maps bitmap pixels to
  // the drawing's pixels. Without an image the fill is recorded empty, with a warning.
  void BeginBitmapFill(uint32_t kind, Render::Image* image, const Render::Matrix2x4& matrix);
  // The record of a new gradient fill for the caller to fill in, then CommitFill.
  Render::PaintFill* BeginGradientFill();
  void CommitFill();
  void EndFill();

  void SetLineStyle(float width, uint32_t color, bool pixelHinting, uint32_t scaleFlags, uint32_t capFlags,
                    uint32_t jointFlags, float miterLimit);
  // The fill record of the current line (a new line style unless one was just added).
  Render::PaintFill* SetLineFill();

  // Ends the open path; false (nothing changed) while nothing is recorded.
  bool FinishPath(bool newLayer);
  // Closes the outline of the active fill back to where it began.
  void ClosePath();

  void Commit();
  // The union of the committed shapes' bounds; false (and `out` untouched) when there is none.
  // Without `strokes`, lines count by their centre, not their width.
  bool GetBounds(RectF* out, bool strokes = true);
  // Whether the point lies in a committed shape's bounds, or, with `testShape`, in its area.
  bool HitTest(float x, float y, bool testShape);

  Render::TreeNode* GetRenderContainer() const { return container_; }
  DrawingShape* GetShape() const { return shape_; }
  uint8_t GetDrawFlags() const { return flags_; }
  bool IsDirty() const { return (flags_ & Draw_Dirty) != 0; }
  uint32_t GetLineIndex() const { return lineIndex_; }
  uint32_t GetFillIndex() const { return fillIndex0_; }

  // The unset fill start: the smallest positive normal float.
  static constexpr float kUnset = 1.1754944e-38f;

 protected:
  ~DrawingContext() override;

 private:
  friend class DrawingContextList;

  // A layer holding this many outline points goes on in a new one at the next path: one layer is
  // meshed within 16-bit indices (65535 vertices, edge anti-aliasing about doubling the points),
  // and a layer past them would draw nothing. A curve counts as about what flattening gives.
  static constexpr uint32_t kMaxLayerPoints = 0x4000;
  // The same for a layer with a line style, whose stroke takes about four vertices a point; a
  // line with no fill open is cut there even within a path (a new path goes on from the pen).
  static constexpr uint32_t kMaxStrokeLayerPoints = 0x2000;
  static constexpr uint32_t kCurvePoints = 8;

  // The point count past which the current layer goes on in a new one.
  uint32_t LayerPointLimit() const { return lineIndex_ ? kMaxStrokeLayerPoints : kMaxLayerPoints; }
  // Within a path of a line alone, a new path (and layer) from the pen once the layer is full.
  void CutFullLine();

  void StartPath(float x, float y);
  void NewShape();
  void EndOpenPath();
  void NoteOverflow();
  // Puts a new shape node in the current one's place (its cache node cannot show the next shape).
  void ReplaceCurrentNode();
  uint32_t AddEmptyFillEntry();

  Render::Context* context_;
  Render::TreeNode* container_ = nullptr;
  // The node showing what was drawn since the last Clear, once committed.
  Render::TreeNode* current_ = nullptr;
  DrawingShape* shape_ = nullptr;
  FillStyle currentFill_;
  StrokeStyle currentLine_;
  uint32_t lineIndex_ = 0, fillIndex0_ = 0, fillIndex1_ = 0;
  uint32_t pendingRemovalCount_ = 0;
  Render::PathWriteState encoder_;
  float penX_ = 0, penY_ = 0;
  float fillStartX_ = kUnset, fillStartY_ = kUnset;
  uint8_t flags_ = 0;
  bool warnedOverflow_ = false;
  // An edge was drawn since the fill began.
  bool fillDrawn_ = false;
  // Outline points of the current drawing layer, a curve counted as kCurvePoints.
  uint32_t layerPoints_ = 0;
  DrawingContextList* list_ = nullptr;
  DrawingContext* prev_ = nullptr;
  DrawingContext* next_ = nullptr;
};

}  // namespace Calyxa::Orl
