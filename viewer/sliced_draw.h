#pragma once
// A large triangle list drawn in slices, at most two of them queued at once. A software
// rasteriser (llvmpipe) bins the triangles of everything queued while its threads work through
// it: one draw of a million small triangles held 100 to 125 MB of bins at its peak, more than
// its vertex and index buffers together. A fence after each slice bounds what is binned to about
// two slices; the triangles and their order, and so the pixels, are those of the one draw.
#include <cstdint>

class GpuContext;
class GpuDevice;
class GpuFence;

class SlicedDraw {
 public:
  static constexpr uint32_t kSliceTriangles = 131072;

  SlicedDraw() = default;
  ~SlicedDraw();
  SlicedDraw(const SlicedDraw&) = delete;
  SlicedDraw& operator=(const SlicedDraw&) = delete;

  // The first `count` vertices of the bound triangle list (indexed: its first `count`
  // indices) with the bound input, programs and states, in slices of `sliceTriangles`; one
  // draw when it fits in a slice, when the slice is 0 or when no fence can be made. Returns
  // the draws made.
  uint32_t Draw(GpuDevice* device, GpuContext* context, uint32_t count, bool indexed,
                uint32_t sliceTriangles = kSliceTriangles);

 private:
  GpuFence* mFences[2] = {};
};
