#pragma once
// The GPU objects a device creates. Each is reference-counted like a COM interface: the
// creator holds the first reference, every further holder takes one with AddRef, and the last
// Release deletes the GL object (the device's context must still be current then).
#include <cstdint>

#include "platform/gpu/gpu_types.h"

class GpuObject {
 public:
  GpuObject(const GpuObject&) = delete;
  GpuObject& operator=(const GpuObject&) = delete;
  void AddRef() { ++mRefs; }
  // Deletes the object with the last reference; returns the references left.
  int32_t Release();
  // The objects of every device that are not deleted yet: zero once a shutdown released all
  // it created. Programs on a real driver cannot rely on the leak checker (the driver keeps
  // allocations of its own until the process ends), so this count shows a forgotten reference.
  static int32_t GetLiveCount();

 protected:
  GpuObject();
  virtual ~GpuObject();

 private:
  int32_t mRefs = 1;
};

// Releases the object when there is one and empties the holder.
template <typename T>
void GpuRelease(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

class GpuBuffer : public GpuObject {
 public:
  GpuBuffer(uint32_t name, uint32_t size, GpuBufferKind kind, GpuUsage usage, bool storage)
      : mName(name), mSize(size), mKind(kind), mUsage(usage), mStorage(storage) {}
  uint32_t GetName() const { return mName; }
  uint32_t GetSize() const { return mSize; }
  GpuBufferKind GetKind() const { return mKind; }
  GpuUsage GetUsage() const { return mUsage; }
  // A constant buffer past what one uniform block is guaranteed to hold is a storage buffer.
  bool IsStorage() const { return mStorage; }
  // A dynamic constant buffer's contents live in the context's streaming ring after each
  // write-discard map: the range its slots bind.
  bool IsStreamed() const { return mStreamed; }
  uint32_t GetStreamOffset() const { return mStreamOffset; }
  void SetStreamOffset(uint32_t offset) {
    mStreamOffset = offset;
    mStreamed = true;
  }

 protected:
  ~GpuBuffer() override;

 private:
  uint32_t mName;
  uint32_t mSize;
  GpuBufferKind mKind;
  GpuUsage mUsage;
  bool mStorage;
  bool mStreamed = false;
  uint32_t mStreamOffset = 0;
};

class GpuTexture : public GpuObject {
 public:
  GpuTexture(uint32_t name, uint32_t target, GpuFormat format, int32_t width, int32_t height,
             int32_t mipLevels)
      : mName(name), mTarget(target), mFormat(format), mWidth(width), mHeight(height),
        mMipLevels(mipLevels) {}
  uint32_t GetName() const { return mName; }
  uint32_t GetTarget() const { return mTarget; }
  GpuFormat GetFormat() const { return mFormat; }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  int32_t GetMipLevels() const { return mMipLevels; }

 protected:
  ~GpuTexture() override;

 private:
  uint32_t mName;
  uint32_t mTarget;
  GpuFormat mFormat;
  int32_t mWidth;
  int32_t mHeight;
  int32_t mMipLevels;
};

// A framebuffer over colour and depth textures: a render-target view and a depth-stencil view
// in one, since GL binds them together.
class GpuRenderTarget : public GpuObject {
 public:
  GpuRenderTarget(uint32_t framebuffer, GpuTexture* color, GpuTexture* depth);
  uint32_t GetName() const { return mFramebuffer; }
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  GpuTexture* GetColor() const { return mColor; }
  GpuTexture* GetDepth() const { return mDepth; }

 protected:
  ~GpuRenderTarget() override;

 private:
  uint32_t mFramebuffer;
  GpuTexture* mColor;
  GpuTexture* mDepth;
};

class GpuSampler : public GpuObject {
 public:
  explicit GpuSampler(uint32_t name) : mName(name) {}
  uint32_t GetName() const { return mName; }

 protected:
  ~GpuSampler() override;

 private:
  uint32_t mName;
};

// A compiled, separable program of one stage.
class GpuProgram : public GpuObject {
 public:
  GpuProgram(uint32_t name, GpuStage stage) : mName(name), mStage(stage) {}
  uint32_t GetName() const { return mName; }
  GpuStage GetStage() const { return mStage; }

 protected:
  ~GpuProgram() override;

 private:
  uint32_t mName;
  GpuStage mStage;
};

// An input layout: a vertex-array object holding the attribute formats of input slot 0.
class GpuInputLayout : public GpuObject {
 public:
  explicit GpuInputLayout(uint32_t name) : mName(name) {}
  uint32_t GetName() const { return mName; }

 protected:
  ~GpuInputLayout() override;

 private:
  uint32_t mName;
};

// Fixed-function state objects keep their description; the context applies it when bound.
template <typename Desc>
class GpuStateObject : public GpuObject {
 public:
  explicit GpuStateObject(const Desc& desc) : mDesc(desc) {}
  const Desc& GetDesc() const { return mDesc; }

 private:
  Desc mDesc;
};
using GpuDepthStencilState = GpuStateObject<GpuDepthStencilDesc>;
using GpuRasterizerState = GpuStateObject<GpuRasterizerDesc>;
using GpuBlendState = GpuStateObject<GpuBlendDesc>;

// An event query used as a frame fence.
class GpuFence : public GpuObject {
 public:
  explicit GpuFence(void* sync) : mSync(sync) {}
  // True once the GPU passed the point where the fence was set.
  bool IsSignalled() const;
  // Flushes the commands before the fence and waits (up to ten seconds) for the GPU to pass
  // it; true once it has.
  bool Wait() const;
  // Sets the fence again at this point of the command stream (the old point is forgotten), so
  // that a frame fence needs no new object each frame; false when GL gives no fence.
  bool Rearm();

 protected:
  ~GpuFence() override;

 private:
  void* mSync;
};
