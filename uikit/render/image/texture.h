#pragma once
// Textures, the GPU copies of images, and the manager that makes them for one device. These are
// the device-neutral bases: a back end derives both and supplies the resources. The bases own the
// threading (textures are made and filled on the render thread; other threads queue requests and
// wait), the queue of images and update objects, mapping bookkeeping and losing the device or
// the manager.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/mutex.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/thread_command.h"
#include "uikit/render/image/image_format.h"

#include <atomic>
#include <cstdint>

namespace Calyxa::Render {

class Image;
class ImageBase;
class PixelAccess;
class RenderSync;
class Texture;
class TextureManager;

// The lock and the queue's mutex and condition, shared by a manager and all its textures; the
// back pointer goes when the manager does.
class TextureManagerLocks : public RefCountBase {
 public:
  explicit TextureManagerLocks(TextureManager* manager) : Manager(manager) {}

  TextureManager* Manager;
  Lock TextureLock;
  Mutex QueueMutex;
  MutexCondition QueueCondition;
};

// Work for the render thread that an image queues on its manager (a texture update).
class UpdateObject : public RefCountBase {
 public:
  virtual void Execute(TextureManager* manager) = 0;
};

// The manager's queue of images to re-upload and update objects to run.
class UpdateQueue {
 public:
  virtual ~UpdateQueue() = default;
  virtual void QueueUpdateObject(UpdateObject* object) = 0;
  virtual void QueueImage(Image* image) = 0;
};

// One texture format the device supports.
class TextureFormatEntry {
 public:
  virtual ~TextureFormatEntry() = default;
  virtual ImageFormat GetImageFormat() const = 0;
  // The row function that brings the image format's rows into the texture's layout; a plain
  // copy unless the device stores the format otherwise.
  virtual ScanlineFunc GetUploadConverter() const;
};

// A rectangle of source pixels for Texture::UpdateRegions: the source plane and where its
// pixels go in the destination plane.
struct TextureUpdateDesc {
  uint32_t Plane = 0;
  ImagePlane Source;
  int32_t DestX = 0;
  int32_t DestY = 0;
  uint32_t Width = 0;
  uint32_t Height = 0;
};

// Told about texture events; the slots do nothing unless overridden.
class TextureManagerListener : public RefCountBase {
 public:
  virtual void OnBeginFrame() {}
  virtual void OnEndFrame() {}
  virtual void OnTextureValid(Texture* texture) { (void)texture; }
  virtual void OnTextureApplied(Texture* texture) { (void)texture; }
  virtual void OnTextureDestroyed(Texture* texture) { (void)texture; }
};

// Work that must run on the render thread; another thread waits until Done is set.
class RenderThreadRequest {
 public:
  virtual ~RenderThreadRequest() = default;
  // Runs on the render thread; sets Done when finished.
  virtual void Execute() = 0;

  std::atomic<int32_t> Done{0};

 private:
  friend class TextureManager;
  RenderThreadRequest* nextRequest_ = nullptr;
};

// A texture's mapped levels. LevelCount is also the claim word of the manager's shared
// mapping: 0 free, -1 claimed, the level count once a map succeeded.
class MappedTexture {
 public:
  virtual ~MappedTexture() = default;
  // A back end describes the mapped memory in Data (per-level entries), then calls this, which
  // ties the record and the texture together.
  virtual bool Map(Texture* texture, uint32_t firstLevel, uint32_t levelCount);
  // A back end writes back (when applying) and then calls this, which frees the record (the
  // shared one for the next claim).
  virtual void Unmap(bool apply);
  // Returns the mapped texture, clearing its Mapping and this record.
  Texture* Detach();

  Texture* MappedTex = nullptr;
  uint32_t FirstLevel = 0;
  int32_t LevelCount = 0;
  ImageData Data;
};

class Texture : public RefCountBase {
 public:
  enum State : uint32_t { State_Pending = 0, State_Failed = 1, State_Valid = 2, State_Lost = 3, State_ManagerLost = 4 };
  enum UpdateFlags : uint8_t { Update_Rescale = 0x1, Update_SoftwareMips = 0x2, Update_WrapsDevice = 0x4 };

  // For `image` (a plain back pointer, may be none) of `size`, in the manager of `locks`.
  Texture(TextureManagerLocks* locks, Image* image, const ImageSize& size, uint32_t mipLevels, uint32_t use,
          TextureFormatEntry* format);

  // Creates the device resource; sets State 2 on success, 1 on failure.
  virtual bool Initialize() = 0;
  virtual bool Prepare() = 0;
  virtual Image* GetImage() const { return image_; }
  virtual ImageFormat GetFormat() const = 0;
  // The code of the format entry, 0 without one.
  virtual ImageFormat GetImageFormat() const;
  // The device planes' size, which may be larger than the image's.
  virtual ImageSize GetSize() const = 0;
  // Scale by (1 / Width, 1 / Height).
  virtual void GetUVGenMatrix(Matrix2x4* out) const;
  // The image is gone: forget it.
  virtual void ImageLost();
  // The manager is gone: detach, drop the device resource, make the image drop this texture.
  virtual void LoseManager();
  // The device lost the contents; the texture is re-created when next applied.
  virtual void LoseTextureData();
  virtual void ReleaseHWTextures(bool keepStaging) = 0;
  virtual void ApplyTexture(uint32_t stage, uint32_t samplerMode) = 0;
  virtual bool Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount);
  virtual bool Unmap();
  // Fills the texture from its image: decoded into the texture's own layout (into mapped memory
  // when it can), rescaled to the planes' size and given software mips when the texture asks.
  // False without an image or for a texture that wraps a device texture.
  virtual bool Update();
  // What the device takes for an update: the resample filter (0: the format's default), the
  // format the texture takes image data in, and whether image data copies byte for byte.
  virtual void GetUpdateFormats(bool rescale, bool buildMips, ImageFormat format, uint32_t* filter, ImageFormat* updateFormat,
                                bool* direct) const {
    (void)rescale, (void)buildMips;
    *filter = 0;
    *updateFormat = format;
    *direct = true;
  }
  // Copies source rectangles into level `level` of the texture.
  virtual bool UpdateRegions(const TextureUpdateDesc* descs, uint32_t count, uint32_t level) {
    (void)descs, (void)count, (void)level;
    return false;
  }
  // The size of one device plane (chroma planes are smaller).
  virtual ImageSize GetPlaneSize(uint32_t plane) const {
    (void)plane;
    return GetSize();
  }
  // Bytes of the image's level 0; *count = 1.
  virtual uint64_t GetSizeInBytes(uint32_t* count) const;
  virtual void UploadImageData(const ImageData& data) { (void)data; }

  // Called by back ends around drawing and creation.
  void NotifyApplied();
  void NotifyValid();
  void NotifyDestroyed();

  TextureManager* GetManager() const { return locks_ ? locks_->Manager : nullptr; }
  TextureManagerLocks* GetLocks() const { return locks_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  uint32_t GetState() const { return state_.load(); }
  void SetState(uint32_t state) { state_.store(state); }
  uint32_t GetMipLevels() const { return mipLevels_; }
  uint32_t GetUse() const { return use_; }
  uint8_t GetPlaneCount() const { return planeCount_; }
  TextureFormatEntry* GetFormatEntry() const { return format_; }
  MappedTexture* GetMapping() const { return mapping_; }
  void SetMapping(MappedTexture* mapping) { mapping_ = mapping; }
  uint8_t UpdateFlagBits = 0;

 protected:
  ~Texture() override;
  // Clears the image pointer under the texture lock and returns the old one.
  Image* TakeImage();
  void SetMipLevels(uint32_t levels) { mipLevels_ = uint8_t(levels); }
  void SetSize(const ImageSize& size) {
    width_ = size.Width;
    height_ = size.Height;
  }

  uint8_t planeCount_ = 1;

 private:
  friend class TextureManager;

  Texture* prev_ = nullptr;
  Texture* next_ = nullptr;
  bool linked_ = false;
  TextureManagerLocks* locks_;
  Image* image_;
  uint32_t width_;
  uint32_t height_;
  std::atomic<uint32_t> state_{State_Pending};
  uint8_t mipLevels_;
  uint16_t use_;
  MappedTexture* mapping_ = nullptr;
  TextureFormatEntry* format_;
};

class TextureManager : public RefCountBase, public UpdateQueue {
 public:
  // Support flags of GetFormatSupport.
  enum Support : uint32_t { Support_MapRead = 0x40, Support_MapWrite = 0x80, Support_Immediate = 0x100 };

  // renderThreadId 0 lets every thread act as the render thread; the queue may be none.
  TextureManager(uint32_t renderThreadId = 0, ThreadCommandQueue* queue = nullptr);
  ~TextureManager() override;

  virtual Texture* CreateTexture(ImageFormat format, uint32_t levels, const ImageSize& size, uint32_t use, ImageBase* source,
                                 void* extra) = 0;
  // Bit 0: ".dds" twins are tried, bit 3 ".pvr", bit 4 ".yif".
  virtual uint32_t GetSupportedFileFormats() const { return 0; }
  virtual uint32_t GetFormatSupport(ImageFormat format) const = 0;
  // Whether textures of the format and use may have sides that are not powers of two.
  virtual bool IsNonPowerOfTwoSupported(ImageFormat format, uint32_t use) const {
    (void)format, (void)use;
    return true;
  }
  // A depth-stencil buffer of the size for the render-target pool; none when the device has none.
  virtual RefCountBase* CreateDepthStencilSurface(const ImageSize& size) {
    (void)size;
    return nullptr;
  }
  virtual bool CanCreateTextureNow() const;
  virtual void ProcessQueues();
  virtual void DetachAllTextures();
  virtual void BeginFrame();
  virtual void EndFrame();
  virtual void BeginScene() {}
  virtual void EndScene() {}
  virtual void UnbindTextures() {}
  virtual ImageFormat GetRenderTargetFormat() const { return Format_R8G8B8A8; }
  virtual PixelAccess* GetPixelAccess();
  virtual void ProcessReleaseList() {}
  // The back end makes the textures of the creation list and runs the waiting requests here
  // (ServeCreationLists does both).
  virtual void ProcessCreationRequests() {}
  virtual TextureFormatEntry* FindFormat(ImageFormat code) const;
  virtual bool CanMapFormat(TextureFormatEntry* entry) const {
    (void)entry;
    return true;
  }
  virtual MappedTexture* MapTextureAll(Texture* texture);
  virtual MappedTexture* MapTexture(Texture* texture, uint32_t firstLevel, uint32_t levelCount);
  virtual void UnmapTexture(Texture* texture, bool apply);
  virtual MappedTexture* GetSharedMapping() = 0;
  virtual MappedTexture* CreateMapping() = 0;

  // The update queue: on any thread; the entries are served by ProcessQueues.
  void QueueUpdateObject(UpdateObject* object) override;
  void QueueImage(Image* image) override;

  // Initialises the texture on the render thread (waiting for it on another); none when it
  // fails. With ImageUse_Immediate a raw image's pixels are freed: the texture holds them now.
  Texture* InitTexture(Texture* texture, uint32_t use);
  RenderThreadRequest* ExecuteOnRenderThread(RenderThreadRequest* request);
  // The format entry for a texture of code and use from source (may be none), or none.
  TextureFormatEntry* SelectTextureFormat(ImageFormat code, uint32_t use, const ImageBase* source) const;

  // Holds a reference to the render sync whose pending fence marks the textures drawn with.
  void SetRenderSync(RenderSync* sync);
  RenderSync* GetRenderSync() const { return renderSync_; }
  void SetListener(TextureManagerListener* listener);
  TextureManagerListener* GetListener() const { return listener_; }
  uint32_t GetRenderThreadId() const { return renderThreadId_; }
  void SetRenderThreadId(uint32_t id) { renderThreadId_ = id; }
  ThreadCommandQueue* GetThreadCommandQueue() const { return commandQueue_; }
  TextureManagerLocks* GetLocks() const { return locks_; }
  size_t GetUpdateQueueSize() const { return updateQueue_.GetSize(); }
  size_t GetUpdateQueueCapacity() const { return updateQueue_.GetCapacity(); }
  size_t GetLiveTextureCount() const;
  bool IsSharedMapping(const MappedTexture* mapping) { return mapping == GetSharedMapping(); }

 protected:
  // Takes ownership of a format entry; false when memory is short.
  bool AddFormat(TextureFormatEntry* entry);
  // For back ends, with QueueMutex held: initialise every texture of the creation list (moving
  // those that succeed to the live list), run every waiting request, then wake the waiters.
  // Nothing, not even the wake-up, when both lists are empty.
  void ServeCreationLists();
  void LinkLive(Texture* texture);
  void Unlink(Texture* texture);

 private:
  friend class Texture;

  class ServiceCommand : public ThreadCommand {
   public:
    explicit ServiceCommand(TextureManager* owner) : owner_(owner) {}
    void Execute() override { owner_->ProcessQueues(); }

   private:
    TextureManager* owner_;
  };

  void PushServiceCommand();
  static void LinkInto(Texture** head, Texture* texture);
  static void UnlinkFrom(Texture** head, Texture* texture);

  uint32_t renderThreadId_;
  ThreadCommandQueue* commandQueue_;
  TextureManagerListener* listener_ = nullptr;
  RenderSync* renderSync_ = nullptr;
  ServiceCommand serviceCommand_{this};
  // Tagged entries: bit 0 set for an image, clear for an update object.
  ArrayBuf<uintptr_t> updateQueue_;
  ArrayBuf<TextureFormatEntry*> formats_;
  Texture* liveTextures_ = nullptr;
  Texture* creationList_ = nullptr;
  RenderThreadRequest* firstRequest_ = nullptr;
  RenderThreadRequest* lastRequest_ = nullptr;
  TextureManagerLocks* locks_;
};

}  // namespace Calyxa::Render
