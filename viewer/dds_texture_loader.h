#pragma once
// DirectDraw Surface files: the header, the DX10 extension, the legacy pixel formats, and the
// layout of every subresource inside the file, checked against the file's end before the
// texture is created from it.
#include <cstdint>
#include <vector>

class GpuDevice;
class GpuTexture;

struct DdsSubresource {
  uint64_t offset = 0;  // from the start of the file
  uint32_t rowPitch = 0;
  uint64_t slicePitch = 0;  // one depth slice
  int32_t width = 0, height = 0, depth = 0;
};

struct DdsTextureLayout {
  uint32_t format = 0;     // DXGI
  uint32_t dimension = 0;  // 2 1D, 3 2D, 4 3D
  bool cube = false;
  bool luminance = false;  // a legacy one-channel luminance (grey) format
  int32_t width = 0, height = 0, depth = 0;
  int32_t arraySize = 0;   // cube maps: faces (6 a cube)
  int32_t mipCount = 0;    // in the file
  int32_t keptMips = 0;    // after the maximum size
  std::vector<DdsSubresource> subresources;  // array item by array item, mip by mip (kept only)
};

// Reads the header and lays the kept levels out; the HRESULT-style codes of
// texture_result_codes.h. A maximum size of 0 keeps every level.
int32_t ReadDdsLayout(const uint8_t* data, uint64_t size, uint32_t maxSize, DdsTextureLayout* layout);

// The texture and its view (one object here, each output with its own reference), from a whole
// DDS file in memory.
int32_t CreateDdsTextureFromMemory(GpuDevice* device, const uint8_t* data, uint64_t size, GpuTexture** texture,
                                   GpuTexture** view, uint32_t maxSize);
