#pragma once
// Morph shapes: the start and end outlines rewritten into two path streams of one structure
// (the same paths, edges and commands in the same order, so one byte position serves both),
// and the reader that walks the pair at a ratio, handing out the blended points and styles.

#include "uikit/orl/shape/shape_path_data.h"

namespace Calyxa::Orl {

class MorphShapeData : public RefCountBase {
 public:
  // Keeps a reference to `end` and makes the two empty streams.
  explicit MorphShapeData(ShapeData* end);

  ShapeData* GetEnd() const { return end_; }
  ShapePathData* GetA() const { return a_; }
  ShapePathData* GetB() const { return b_; }
  bool IsValid() const { return a_ && b_; }

 protected:
  ~MorphShapeData() override;

 private:
  ShapeData* end_;
  ShapePathData* a_;
  ShapePathData* b_;
};

// Writes `start` into stream A and `end` into stream B in step: a path of one side with more
// edges than the other's goes on in the other side's next path, a line against a quadratic curve
// becomes a curve with its control at the line's middle, and any pairing with a cubic is made of
// two cubics. A takes the start shape's style tables, B the end shape's. Each gradient of the
// start shape (fills and line fills) that differs from the end shape's at the same index gets
// that one as its morph end; the answer tells whether any did.
bool PrepareMorph(const ShapeData& start, const ShapeData& end, MorphShapeData* morph);

// A walk over a start shape at a ratio: without morph data it is the start shape itself; with
// it, paths come from both streams, blended as a + (b - a) * ratio, and styles from the start
// shape, solid colours and line widths blended with the end shape's. Lives for one walk.
class MorphShapeReader : public ShapeData {
 public:
  // `initial` is where stream B starts (a layer's position serves both streams).
  MorphShapeReader(const ShapeData* start, MorphShapeData* morph, float ratio, const ShapePathState& initial = {});
  ~MorphShapeReader() override;
  MorphShapeReader(const MorphShapeReader&) = delete;
  MorphShapeReader& operator=(const MorphShapeReader&) = delete;

  uint32_t GetFillStyleCount() const override { return start_->GetFillStyleCount(); }
  uint32_t GetStrokeStyleCount() const override { return start_->GetStrokeStyleCount(); }
  bool GetFillStyle(uint32_t index, FillStyle* out) const override;
  bool GetStrokeStyle(uint32_t index, StrokeStyle* out) const override;
  int ReadPathInfo(ShapePathState* state, float start[2], uint32_t styles[3]) const override;
  int ReadEdge(ShapePathState* state, float* coords) const override;
  void SkipPathData(ShapePathState* state) const override;
  void Rewind() const override { bCurrent_ = bStart_; }
  bool Read(MovieLoadTask*, uint32_t, uint32_t, bool) override { return false; }
  ShapeData* Clone() const override { return nullptr; }

 private:
  bool Morphing() const { return morph_ && morph_->IsValid(); }
  // Exact at both ends: ratio 0 gives a, ratio 1 gives b.
  float Blend(float a, float b) const { return a * (1.0f - ratio_) + b * ratio_; }

  const ShapeData* start_;
  MorphShapeData* morph_;
  float ratio_;
  mutable ShapePathState bCurrent_;
  ShapePathState bStart_;
};

}  // namespace Calyxa::Orl
