#pragma once
// The loaded form of a vector outline: shapes, morph shapes and font glyphs. The shape records
// stay in their compact SWF bit form, copied into one block of the movie's linear page memory
// after a validating pass that replaces the style arrays inside the records with style-base
// markers; a path reader walks the block on demand, path by path and edge by edge, for the mesh
// providers, hit tests, bounds and glyph readers. Shapes carry their fill and stroke style
// tables and their bounds; glyph outlines carry neither.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/stream.h"
#include "uikit/orl/shape/shape_styles.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;
class ResourceBinding;
struct ShapeStyleTables;

// A caller's walk over a record block. Zero it to start; the reader resumes from it.
struct ShapePathState {
  // Byte offset << 11 | fill index bits << 7 | line index bits << 3 | bits used of that byte.
  uint32_t Packed = 0;
  uint32_t Reserved[2] = {0, 0};
  int32_t X = 0, Y = 0;  // the pen, in record units
  uint32_t FillBase = 0, LineBase = 0;
  uint32_t FillBits = 0, LineBits = 0;
  uint32_t Fill0 = 0, Fill1 = 0, Line = 0;  // of the current path, bases added; 0 = none
  float Scale = 1.0f;
  bool Started = false;
};

class ShapeData : public RefCountBase {
 public:
  enum Flags : uint8_t {
    Flag_HasImage = 0x01,     // a fill has an image or an image still to bind
    Flag_GlyphUnits = 0x02,   // DefineFont3 outlines, 20 times finer: read back times 0.05
    Flag_ImageToBind = 0x04,  // a fill has an image still to bind per movie
    Flag_WithStyles = 0x10,
  };
  enum PathResult : int { Path_End = 0, Path_Next = 1, Path_NewStyles = 2 };
  // Loaded records give lines and quadratic curves only; run-time paths also give cubics.
  enum EdgeResult : int { Edge_End = 0, Edge_Line = 1, Edge_Curve = 2, Edge_Cubic = 3 };
  // The longest record block: a byte offset takes 21 bits of the packed position.
  static constexpr uint32_t kMaxRecordBytes = 0x1FFFFF;

  const uint8_t* GetRecords() const { return records_; }
  uint32_t GetRecordsSize() const { return recordsSize_; }
  uint8_t GetFlags() const { return flags_; }

  virtual uint32_t GetFillStyleCount() const { return 0; }
  virtual uint32_t GetStrokeStyleCount() const { return 0; }
  // Indices count from 1; false (and `out` untouched) for an index outside the table.
  virtual bool GetFillStyle(uint32_t index, FillStyle* out) const { return (void)index, (void)out, false; }
  virtual bool GetStrokeStyle(uint32_t index, StrokeStyle* out) const { return (void)index, (void)out, false; }

  // The next path: its start point and styles (fill 0, fill 1, line). Path_End when no path
  // remains; Path_NewStyles when the path starts a new layer of styles.
  virtual int ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const;
  // The next edge of the path, absolute: Edge_Line (x, y), Edge_Curve (control x, y, anchor
  // x, y) or Edge_Cubic (two controls, anchor); Edge_End when the path has ended. Callers that
  // may meet run-time paths pass room for six floats.
  virtual int ReadEdge(ShapePathState* state, float coords[4]) const;
  virtual void SkipPathData(ShapePathState* state) const;
  // Returns a walk's private state to the shape's start (readers that keep one: the morph reader).
  virtual void Rewind() const {}

  virtual RectF GetBounds() const { return RectF(); }
  virtual void SetBounds(const RectF& rect) { (void)rect; }
  virtual RectF GetEdgeBounds() const { return RectF(); }
  virtual void SetEdgeBounds(const RectF& rect) { (void)rect; }

  // Reads a shape from the task's stream: with styles, the bounds and the style arrays, then
  // `byteCount` bytes from where the reading began of shape records. False, with an empty shape,
  // when the records are damaged.
  virtual bool Read(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles) = 0;
  // A copy whose images may be bound apart from this one; null when memory is short.
  virtual ShapeData* Clone() const = 0;
  // Gives fills whose image is bound per movie the image of `binding`.
  virtual void BindImages(ResourceBinding* binding) { (void)binding; }

 protected:
  ShapeData() { SetEmptyRecords(); }
  ~ShapeData() override = default;
  // The shared empty block: index bit counts 0 and an end record.
  void SetEmptyRecords();

  // The shared reading: bounds, style arrays and the record block. `fills` and `strokes` collect
  // the styles (null for a glyph outline, whose style arrays are read and dropped).
  bool ReadShape(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles,
                 ShapeStyleTables* tables);

  const uint8_t* records_;  // in the movie's page memory, or the shared empty block
  uint32_t recordsSize_;
  uint8_t flags_ = 0;
};

class StyledShapeData : public ShapeData {
 public:
  StyledShapeData() = default;

  uint32_t GetFillStyleCount() const override { return fillCount_; }
  uint32_t GetStrokeStyleCount() const override { return strokeCount_; }
  bool GetFillStyle(uint32_t index, FillStyle* out) const override;
  bool GetStrokeStyle(uint32_t index, StrokeStyle* out) const override;
  RectF GetBounds() const override { return bounds_; }
  void SetBounds(const RectF& rect) override { bounds_ = rect; }
  RectF GetEdgeBounds() const override { return edgeBounds_; }
  void SetEdgeBounds(const RectF& rect) override { edgeBounds_ = rect; }
  bool Read(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles) override;
  ShapeData* Clone() const override;
  void BindImages(ResourceBinding* binding) override;
  // Styles read apart from the records (a morph's start or end side): each fill a new PaintFill
  // sharing image and gradient, in a block on the global heap; `flags` are added to the shape's.
  bool SetStyles(const ShapeStyleTables& tables, uint8_t flags);

 protected:
  ~StyledShapeData() override;

 private:
  FillStyle* Fills() const { return static_cast<FillStyle*>(styles_); }
  StrokeStyle* Strokes() const { return reinterpret_cast<StrokeStyle*>(Fills() + fillCount_); }
  // The styles block for the counts, from `heap`; false when memory is short.
  bool AllocStyles(MemoryHeap* heap, uint32_t fills, uint32_t strokes);
  void FreeStyles();

  void* styles_ = nullptr;
  uint32_t fillCount_ = 0;
  uint32_t strokeCount_ = 0;
  RectF bounds_;
  RectF edgeBounds_;
};

class GlyphShapeData : public ShapeData {
 public:
  GlyphShapeData() = default;

  bool Read(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles) override;
  ShapeData* Clone() const override;
};

// The exact bounds of the filled outline (paths with exactly one fill), curve extremes included;
// {1e30, 1e30, -1e30, -1e30} for a shape without filled paths.
RectF ComputeBounds(const ShapeData& shape);

}  // namespace Calyxa::Orl
