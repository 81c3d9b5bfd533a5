#pragma once
// The least of the GPU layer the viewer needs today: one device with its immediate context
// and swap chain over the SDL window's OpenGL 4.5 core context. Frames are drawn into a
// framebuffer object with Direct3D's top-left origin and 0..1 depth (glClipControl) and
// presented by blitting them to the window with a vertical flip.
#include <cstdint>
#include <string>

class PlatformWindow;

class GpuDevice {
 public:
  GpuDevice() = default;
  ~GpuDevice();
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;

  // Creates the context on the window and the frame targets of the given size. False with the
  // failing GL or SDL call in GetError().
  bool Create(PlatformWindow& window, int32_t width, int32_t height);
  void Destroy();
  bool IsCreated() const { return mContext != nullptr; }

  // Releases and rebuilds the frame targets (the swap chain's ResizeBuffers).
  void ReleaseTargets();
  bool CreateTargets(int32_t width, int32_t height);
  bool HasTargets() const { return mFramebuffer != 0; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }

  // Binds the frame target with a full viewport and clears colour and depth. GL honours the
  // colour mask and the scissor during a clear, Direct3D does not, so both are reset first.
  void BeginFrame(float red, float green, float blue, float alpha);
  void ClearDepth();
  // Blits the frame to the window and swaps; the swap interval changes only when asked to.
  void Present(bool sync);
  // Copies the top-left width x height pixels of the frame, top row first, 4 bytes a pixel.
  bool ReadBack(void* destination, uint32_t width, uint32_t height);

  int32_t GetMaxTextureSize() const { return mMaxTextureSize; }
  const std::string& GetError() const { return mError; }

 private:
  PlatformWindow* mWindow = nullptr;
  void* mContext = nullptr;
  uint32_t mFramebuffer = 0;
  uint32_t mColor = 0;
  uint32_t mDepth = 0;
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mSwapInterval = -2;
  int32_t mMaxTextureSize = 0;
  std::string mError;
};
