#include "viewer/sliced_draw.h"

#include <algorithm>

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"

SlicedDraw::~SlicedDraw() {
  for (GpuFence*& fence : mFences) GpuRelease(fence);
}

uint32_t SlicedDraw::Draw(GpuDevice* device, GpuContext* context, uint32_t count, bool indexed,
                          uint32_t sliceTriangles) {
  if (!context || count == 0) return 0;
  auto draw = [&](uint32_t first, uint32_t n) {
    if (indexed) context->DrawIndexed(n, first, 0);
    else context->Draw(n, first);
  };
  const uint64_t slice = uint64_t(sliceTriangles) * 3;
  for (GpuFence*& fence : mFences) {
    if (!fence && slice > 0 && count > slice && device) device->CreateFence(&fence);
  }
  if (slice == 0 || count <= slice || !mFences[0] || !mFences[1]) {
    draw(0, count);
    return 1;
  }
  uint32_t draws = 0;
  for (uint64_t first = 0; first < count; first += slice, ++draws) {
    draw(static_cast<uint32_t>(first), static_cast<uint32_t>(std::min<uint64_t>(slice, count - first)));
    // The wait hands this slice to the rasteriser (it flushes) and lets the next one be
    // binned only once the slice before is done. An explicit flush per slice cost more CPU
    // and wall time than the wait's own.
    mFences[draws % 2]->Rearm();
    if (draws > 0) mFences[(draws + 1) % 2]->Wait();
  }
  return draws;
}
