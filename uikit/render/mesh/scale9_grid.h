#pragma once
// Scale9 grids. A display object whose ancestor carries a scale9 grid is drawn with its corners
// unscaled: the grid splits the ancestor's bounds into 3 x 3 cells; corner cells keep their size
// in the ancestor's parent space, edge cells stretch one way, the centre both ways.
//
// Scale9GridMapper holds one affine matrix per cell and maps a point of the child's space to a
// pre-distorted point of the same space, so that drawing the result through the child's normal
// matrices shows the effect. Scale9ImageMesh cuts an image-filled rectangle along the grid lines
// into at most 24 vertices, fans each piece into triangles and maps it through the mapper.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>
#include <cstring>

namespace Calyxa::Render {

// What the display list keeps for a shape under a scale9 owner.
struct Scale9Data {
  RectF Grid;
  RectF Bounds;
  Matrix2x4 ChildToOwner;
  Matrix2x4 Owner;
  Matrix2x4 Third;
};

class Scale9GridMapper : public RefCountBase {
 public:
  // Cells in row order.
  enum Cell : unsigned { Cell_TopLeft, Cell_Top, Cell_TopRight, Cell_Left, Cell_Centre, Cell_Right, Cell_BottomLeft,
                         Cell_Bottom, Cell_BottomRight, Cell_Count };
  // Margins narrower than this (owner units) are widened to it.
  static constexpr float kMinMargin = 0.9f;

  // `grid` and `bounds` in the owner's space; `owner` maps it to the owner's parent space;
  // `childToOwner` the child's space to the owner's.
  Scale9GridMapper(const RectF& grid, const Matrix2x4& owner, const Matrix2x4& childToOwner, const RectF& bounds);
  // From the display list's record, with `extra` appended to the back matrix.
  Scale9GridMapper(const Scale9Data& data, const Matrix2x4& extra);

  // Maps a point of the child's space in place; answers its region code.
  unsigned Transform(float* x, float* y) const;
  // The same for a point already in the owner's space.
  unsigned MapVertex(float* x, float* y) const;
  RectF TransformBounds(const RectF& r) const;
  float GetScale() const;
  float GetXScale() const;
  float GetYScale() const;

  // Region code of an owner-space point: 8 above, 4 left, 2 below, 1 right of the grid; a point
  // on a grid line belongs to the inner side.
  unsigned RegionCode(float x, float y) const;
  static unsigned CellOfCode(unsigned code);

  const Matrix2x4& GetCellMatrix(unsigned cell) const { return cells_[cell]; }
  const Matrix2x4& GetChildToOwner() const { return childToOwner_; }
  const RectF& GetGrid() const { return grid_; }

 private:
  void Compute();

  RectF grid_;
  Matrix2x4 owner_;
  Matrix2x4 childToOwner_;
  RectF bounds_;
  RectF region_;
  Matrix2x4 back_;
  Matrix2x4 cells_[Cell_Count];
};

// An array that keeps its first N elements inline and moves to a heap block of 2N elements when
// it outgrows them, doubling from then on. For plain element types only.
template <typename T, uint32_t N>
class InlineGrowArray {
 public:
  InlineGrowArray() = default;
  InlineGrowArray(const InlineGrowArray&) = delete;
  InlineGrowArray& operator=(const InlineGrowArray&) = delete;
  ~InlineGrowArray() { Reset(); }

  // Grown storage comes from `heap`.
  void SetHeap(MemoryHeap* heap) { heap_ = heap; }
  // False, unchanged, when the heap refuses.
  bool Push(const T& value);
  void Clear() { size_ = 0; }
  // Empty again, with the heap block given back.
  void Reset();
  uint32_t Size() const { return size_; }
  T* Data() { return data_; }
  const T* Data() const { return data_; }
  T& operator[](uint32_t i) { return data_[i]; }
  const T& operator[](uint32_t i) const { return data_[i]; }
  bool OnHeap() const { return data_ != inline_; }

 private:
  MemoryHeap* heap_ = nullptr;
  T inline_[N] = {};
  T* data_ = inline_;
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

// The mesh of an image-filled rectangle under a scale9 owner: built in the caller's frame.
class Scale9ImageMesh {
 public:
  struct Vertex {
    float x, y, u, v;
  };
  static constexpr unsigned kMaxVertices = 24;
  static constexpr unsigned kInlineEntries = 72;

  Scale9ImageMesh() = default;
  Scale9ImageMesh(const Scale9ImageMesh&) = delete;
  Scale9ImageMesh& operator=(const Scale9ImageMesh&) = delete;

  // `rect` in the child's space; `textureMatrix` maps the rectangle's unit square to texture
  // coordinates after the orientation flip that `orientation` gives. Grown storage comes from
  // `heap` (the global heap when null). False for want of memory (the mesh is then empty).
  bool Build(MemoryHeap* heap, const Scale9GridMapper& mapper, const RectF& rect, const Matrix2x4& textureMatrix,
             const Matrix2x4& orientation);

  unsigned GetVertexCount() const { return vertexCount_; }
  const Vertex* GetVertices() const { return vertices_; }
  uint32_t GetIndexCount() const { return indices_.Size(); }
  const uint16_t* GetIndices() const { return indices_.Data(); }
  bool IndicesOnHeap() const { return indices_.OnHeap(); }

 private:
  struct SortEntry {
    uint32_t code;
    uint32_t vertex;
    float key;
  };
  uint32_t AddVertex(float x, float y, float u, float v);

  Vertex vertices_[kMaxVertices] = {};
  unsigned vertexCount_ = 0;
  InlineGrowArray<uint16_t, kInlineEntries> indices_;
  InlineGrowArray<SortEntry, kInlineEntries> entries_;
};

template <typename T, uint32_t N>
bool InlineGrowArray<T, N>::Push(const T& value) {
  if (size_ == capacity_) {
    MemoryHeap* heap = heap_ ? heap_ : GlobalHeap;
    const uint32_t grown = capacity_ * 2;
    void* block = OnHeap() ? heap->Realloc(data_, grown * sizeof(T)) : heap->Alloc(grown * sizeof(T));
    if (!block) return false;
    if (!OnHeap()) std::memcpy(block, inline_, size_ * sizeof(T));
    data_ = static_cast<T*>(block);
    capacity_ = grown;
  }
  data_[size_++] = value;
  return true;
}

template <typename T, uint32_t N>
void InlineGrowArray<T, N>::Reset() {
  if (OnHeap()) (heap_ ? heap_ : GlobalHeap)->Free(data_);
  data_ = inline_;
  size_ = 0;
  capacity_ = N;
}

}  // namespace Calyxa::Render
