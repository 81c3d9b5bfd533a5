/*
 * Implements textures, their mapping records and the texture manager that creates, links, updates
 * and maps them. A texture sits in one of two intrusive doubly linked lists, a creation list
 * waiting for the render thread or a live list, both guarded by the shared locks' QueueMutex.
 * Creations and render-thread requests run at once when the caller may create textures; otherwise
 * they are queued, a service command is pushed and the caller waits on QueueCondition until
 * ServeCreationLists handles them. Images and update objects queued for update are tagged pointers
 * handled by ProcessQueues at BeginFrame.
 */
#include "uikit/render/image/texture.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/thread.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/hal/render_sync.h"

namespace Calyxa::Render {

ScanlineFunc TextureFormatEntry::GetUploadConverter() const { return CopyScanline; }

// Resetting LevelCount to 0 also frees a shared record for the next claim in MapTexture.
Texture* MappedTexture::Detach() {
  Texture* texture = MappedTex;
  if (texture) texture->SetMapping(nullptr);
  MappedTex = nullptr;
  FirstLevel = 0;
  LevelCount = 0;
  return texture;
}

bool MappedTexture::Map(Texture* texture, uint32_t firstLevel, uint32_t levelCount) {
  MappedTex = texture;
  FirstLevel = firstLevel;
  LevelCount = int32_t(levelCount);
  texture->SetMapping(this);
  return true;
}

// apply is ignored here; the data is cleared before the texture is detached.
void MappedTexture::Unmap(bool apply) {
  (void)apply;
  Data.Clear();
  Detach();
}

Texture::Texture(TextureManagerLocks* locks, Image* image, const ImageSize& size, uint32_t mipLevels, uint32_t use,
                 TextureFormatEntry* format)
    : locks_(locks),
      image_(image),
      width_(size.Width),
      height_(size.Height),
      mipLevels_(uint8_t(mipLevels)),
      use_(uint16_t(use)),
      format_(format) {
  // Each texture holds a reference on the shared locks, which the manager's destructor leaves
  // without a manager.
  if (locks_) locks_->AddRef();
}

Texture::~Texture() {
  // An open mapping is closed without applying; with no manager only the mapping's link to this
  // texture is cut.
  if (mapping_) {
    if (TextureManager* manager = GetManager()) {
      manager->UnmapTexture(this, false);
    } else {
      mapping_->Detach();
    }
  }
  if (TextureManager* manager = GetManager()) {
    // Unlinking edits the manager's lists, so it runs under QueueMutex.
    Mutex::Locker lock(&locks_->QueueMutex);
    if (linked_) manager->Unlink(this);
  }
  if (locks_) locks_->Release();
}

ImageFormat Texture::GetImageFormat() const { return format_ ? format_->GetImageFormat() : 0; }

// Maps pixel coordinates to 0..1: a 256-wide texture gets 1/256; a zero side gives 0 instead of
// dividing by zero.
void Texture::GetUVGenMatrix(Matrix2x4* out) const {
  out->SetIdentity();
  out->M[0][0] = width_ ? 1.0f / float(width_) : 0.0f;
  out->M[1][1] = height_ ? 1.0f / float(height_) : 0.0f;
}

Image* Texture::TakeImage() {
  Lock::Locker lock(locks_ ? &locks_->TextureLock : nullptr);
  Image* image = image_;
  image_ = nullptr;
  return image;
}

void Texture::ImageLost() { TakeImage(); }

// Unlinks the texture, releases its device textures, clears the format so GetImageFormat returns
// 0, and tells the image with keep 0 after dropping it.
void Texture::LoseManager() {
  Lock::Locker lock(locks_ ? &locks_->TextureLock : nullptr);
  if (TextureManager* manager = GetManager(); manager && linked_) manager->Unlink(this);
  ReleaseHWTextures(true);
  state_ = State_ManagerLost;
  format_ = nullptr;
  if (Image* image = image_) {
    image_ = nullptr;
    image->TextureLost(0);
  }
}

// Unlike LoseManager the texture stays linked and keeps its image; the Lost state lets
// NotifyApplied re-initialize it, and the image hears keep 1.
void Texture::LoseTextureData() {
  if (image_ && image_->GetImageType() == ImageKind_Drawable) image_->Unmap();
  Lock::Locker lock(locks_ ? &locks_->TextureLock : nullptr);
  ReleaseHWTextures(false);
  state_ = State_Lost;
  if (image_) image_->TextureLost(1);
}

bool Texture::Map(ImageData* out, uint32_t firstLevel, uint32_t levelCount) {
  // A count of 0 means every level from firstLevel: 5 levels from level 2 maps 3; a firstLevel
  // past the end gives 0.
  if (levelCount == 0) levelCount = firstLevel < mipLevels_ ? mipLevels_ - firstLevel : 0;
  TextureManager* manager = GetManager();
  MappedTexture* mapping = manager ? manager->MapTexture(this, firstLevel, levelCount) : nullptr;
  if (!mapping) return false;
  out->Clear();
  out->Format = GetImageFormat();
  // The planes point into the mapping's record, which Unmap clears; a single plane is also copied
  // inline.
  out->Flags |= ImageData::Flag_PerLevelPlanes;
  out->Levels = uint8_t(levelCount);
  out->Planes = mapping->Data.Planes;
  out->PlaneCount = mapping->Data.PlaneCount;
  if (out->PlaneCount == 1) out->InlinePlane = *out->Planes;
  out->Use = use_;
  return true;
}

// Fails when nothing is mapped or the manager is gone; otherwise the mapping is applied and
// released.
bool Texture::Unmap() {
  TextureManager* manager = GetManager();
  if (!mapping_ || !manager) return false;
  manager->UnmapTexture(this, true);
  return true;
}

// Counts one block, the top level only.
uint64_t Texture::GetSizeInBytes(uint32_t* count) const {
  *count = 1;
  return GetLevelSize(GetImageFormat(), {width_, height_});
}

void Texture::NotifyApplied() {
  if (state_ == State_Lost) Initialize();
  TextureManager* manager = GetManager();
  // The fence handle of the frame that draws with the texture comes with the render sync's
  // fences; until then only the listener hears of it.
  if (manager && manager->GetListener()) manager->GetListener()->OnTextureApplied(this);
}

void Texture::NotifyValid() {
  TextureManager* manager = GetManager();
  // Only textures in state Valid are announced.
  if (state_ == State_Valid && manager && manager->GetListener()) manager->GetListener()->OnTextureValid(this);
}

void Texture::NotifyDestroyed() {
  TextureManager* manager = GetManager();
  if (manager && manager->GetListener()) manager->GetListener()->OnTextureDestroyed(this);
}

TextureManager::TextureManager(uint32_t renderThreadId, ThreadCommandQueue* queue)
    : renderThreadId_(renderThreadId), commandQueue_(queue), locks_(new TextureManagerLocks(this)) {}

TextureManager::~TextureManager() {
  // The manager owns its format entries and deletes them.
  for (size_t i = 0; i < formats_.GetSize(); ++i) delete formats_[i];
  formats_.Clear();
  // Low bit set tags an Image, clear an UpdateObject; each entry holds the reference taken when it
  // was queued.
  for (size_t i = 0; i < updateQueue_.GetSize(); ++i) {
    const uintptr_t entry = updateQueue_[i];
    if (entry & 1) {
      reinterpret_cast<Image*>(entry & ~uintptr_t(1))->Release();
    } else {
      reinterpret_cast<UpdateObject*>(entry)->Release();
    }
  }
  updateQueue_.Clear();
  // Textures that outlive the manager find no manager through the shared locks.
  if (locks_) {
    Mutex::Locker lock(&locks_->QueueMutex);
    // linked_ false keeps a later texture destructor from touching these lists, and the null
    // format makes GetImageFormat return 0.
    for (Texture* list : {liveTextures_, creationList_}) {
      for (Texture* t = list; t; t = t->next_) {
        t->linked_ = false;
        t->format_ = nullptr;
      }
    }
    liveTextures_ = creationList_ = nullptr;
    locks_->Manager = nullptr;
  }
  if (locks_) locks_->Release();
  SetRenderSync(nullptr);
  SetListener(nullptr);
}

// AddRef before Release keeps setting the same object again from freeing it.
void TextureManager::SetRenderSync(RenderSync* sync) {
  if (sync) sync->AddRef();
  if (renderSync_) renderSync_->Release();
  renderSync_ = sync;
}

void TextureManager::SetListener(TextureManagerListener* listener) {
  if (listener) listener->AddRef();
  if (listener_) listener_->Release();
  listener_ = listener;
}

// Ownership passes only when the push succeeds; on false the entry stays with the caller.
bool TextureManager::AddFormat(TextureFormatEntry* entry) { return entry && formats_.PushBack(entry); }

// Linear search; the first entry with the code wins.
TextureFormatEntry* TextureManager::FindFormat(ImageFormat code) const {
  for (size_t i = 0; i < formats_.GetSize(); ++i) {
    if (formats_[i]->GetImageFormat() == code) return formats_[i];
  }
  return nullptr;
}

// A render thread id of 0 lets any thread create textures.
bool TextureManager::CanCreateTextureNow() const { return renderThreadId_ == 0 || renderThreadId_ == Thread::CurrentId(); }

PixelAccess* TextureManager::GetPixelAccess() { return PixelAccess::GetDefault(); }

// Pushes at the head, whose prev_ is null; Unlink relies on that to find the list.
void TextureManager::LinkInto(Texture** head, Texture* texture) {
  texture->prev_ = nullptr;
  texture->next_ = *head;
  if (*head) (*head)->prev_ = texture;
  *head = texture;
  texture->linked_ = true;
}

void TextureManager::UnlinkFrom(Texture** head, Texture* texture) {
  if (texture->prev_) {
    texture->prev_->next_ = texture->next_;
  } else if (*head == texture) {
    *head = texture->next_;
  }
  if (texture->next_) texture->next_->prev_ = texture->prev_;
  texture->prev_ = texture->next_ = nullptr;
  texture->linked_ = false;
}

void TextureManager::LinkLive(Texture* texture) { LinkInto(&liveTextures_, texture); }

void TextureManager::Unlink(Texture* texture) {
  if (!texture->linked_) return;
  // A texture is in one list at a time; find which by walking back to the head.
  Texture* first = texture;
  while (first->prev_) first = first->prev_;
  // Any list not headed by the creation list's head is taken to be the live list.
  UnlinkFrom(first == creationList_ ? &creationList_ : &liveTextures_, texture);
}

size_t TextureManager::GetLiveTextureCount() const {
  Mutex::Locker lock(&locks_->QueueMutex);
  size_t n = 0;
  for (Texture* t = liveTextures_; t; t = t->next_) ++n;
  return n;
}

// Callers hold QueueMutex; it is dropped around the push and retaken, so the caller's lock state
// is unchanged on return.
void TextureManager::PushServiceCommand() {
  if (!commandQueue_) return;
  locks_->QueueMutex.Unlock();
  commandQueue_->PushThreadCommand(&serviceCommand_);
  locks_->QueueMutex.Lock();
}

void TextureManager::ServeCreationLists() {
  if (!creationList_ && !firstRequest_) return;
  while (Texture* texture = creationList_) {
    UnlinkFrom(&creationList_, texture);
    // A failure that leaves the state Pending is marked Failed so waiters in InitTexture stop
    // waiting.
    if (texture->Initialize()) {
      LinkLive(texture);
    } else if (texture->GetState() == Texture::State_Pending) {
      texture->SetState(Texture::State_Failed);
    }
  }
  // Requests run first in, first out; Done is set after Execute, which releases the waiter in
  // ExecuteOnRenderThread.
  while (RenderThreadRequest* request = firstRequest_) {
    firstRequest_ = request->nextRequest_;
    if (!firstRequest_) lastRequest_ = nullptr;
    request->nextRequest_ = nullptr;
    request->Execute();
    request->Done.store(1);
  }
  // Wakes all waiters; each rechecks its own texture state or Done flag.
  locks_->QueueCondition.NotifyAll();
}

void TextureManager::ProcessQueues() {
  Mutex::Locker lock(&locks_->QueueMutex);
  ProcessReleaseList();
  ProcessCreationRequests();
  // Entries queued while serving go on to the next round: an update may queue another.
  for (size_t i = 0; i < updateQueue_.GetSize(); ++i) {
    const uintptr_t entry = updateQueue_[i];
    if (entry & 1) {
      Image* image = reinterpret_cast<Image*>(entry & ~uintptr_t(1));
      // Updates the image's texture for this manager if it has one, then drops the queue's
      // reference.
      if (Texture* texture = image->GetTexture(this)) texture->Update();
      image->Release();
    } else {
      UpdateObject* object = reinterpret_cast<UpdateObject*>(entry);
      object->Execute(this);
      object->Release();
    }
  }
  // A buffer that grew past one slot is freed and re-reserved at 4 entries.
  const bool large = updateQueue_.GetCapacity() > 1;
  updateQueue_.Resize(0);
  if (large) {
    updateQueue_.Reserve(0);
    updateQueue_.Reserve(4);
  }
}

void TextureManager::DetachAllTextures() {
  Mutex::Locker lock(&locks_->QueueMutex);
  while (Texture* texture = liveTextures_) {
    // LoseManager unlinks the texture; keep it alive while it does.
    texture->AddRef();
    texture->LoseManager();
    // Ensures the loop advances when LoseManager found no manager to unlink through.
    if (texture->linked_) UnlinkFrom(&liveTextures_, texture);
    texture->Release();
  }
  ProcessReleaseList();
}

// Updates run before the listener hears of the frame.
void TextureManager::BeginFrame() {
  ProcessQueues();
  if (listener_) listener_->OnBeginFrame();
}

void TextureManager::EndFrame() {
  if (listener_) listener_->OnEndFrame();
}

void TextureManager::QueueUpdateObject(UpdateObject* object) {
  if (!object) return;
  Mutex::Locker lock(&locks_->QueueMutex);
  // The reference is taken only when the push succeeds, matching the Release in ProcessQueues or
  // the destructor.
  if (updateQueue_.PushBack(reinterpret_cast<uintptr_t>(object))) object->AddRef();
}

void TextureManager::QueueImage(Image* image) {
  if (!image) return;
  Mutex::Locker lock(&locks_->QueueMutex);
  // The tag uses the low bit, which an Image pointer's alignment leaves zero.
  if (updateQueue_.PushBack(reinterpret_cast<uintptr_t>(image) | 1)) image->AddRef();
}

// On the creation thread, pending releases and creations are served first and the request runs at
// once; elsewhere it joins the queue and the caller blocks until Done. The caller keeps ownership.
RenderThreadRequest* TextureManager::ExecuteOnRenderThread(RenderThreadRequest* request) {
  if (!request) return nullptr;
  Mutex::Locker lock(&locks_->QueueMutex);
  if (CanCreateTextureNow()) {
    ProcessReleaseList();
    ProcessCreationRequests();
    request->Execute();
    request->Done.store(1);
    return request;
  }
  request->nextRequest_ = nullptr;
  if (lastRequest_) {
    lastRequest_->nextRequest_ = request;
  } else {
    firstRequest_ = request;
  }
  lastRequest_ = request;
  PushServiceCommand();
  while (request->Done.load() == 0) locks_->QueueCondition.Wait(&locks_->QueueMutex);
  return request;
}

// Takes the caller's reference: when preparation or initialization fails the texture is released
// and null returned.
Texture* TextureManager::InitTexture(Texture* texture, uint32_t use) {
  if (!texture) return nullptr;
  if (!texture->Prepare()) {
    texture->Release();
    return nullptr;
  }
  Mutex::Locker lock(&locks_->QueueMutex);
  if (CanCreateTextureNow()) {
    ProcessReleaseList();
    ProcessCreationRequests();
    if (texture->Initialize()) {
      LinkLive(texture);
    } else if (texture->GetState() == Texture::State_Pending) {
      texture->SetState(Texture::State_Failed);
    }
  } else {
    LinkInto(&creationList_, texture);
    PushServiceCommand();
    while (texture->GetState() == Texture::State_Pending) locks_->QueueCondition.Wait(&locks_->QueueMutex);
  }
  if (use & ImageUse_Immediate) {
    Image* image = texture->TakeImage();
    // The texture holds the only copy of the pixels now.
    if (image && image->GetImageType() == ImageKind_Raw) static_cast<RawImage*>(image)->FreePixels();
  }
  // A failed texture drops its image, leaves any list and is released.
  if (texture->GetState() == Texture::State_Failed) {
    texture->TakeImage();
    if (texture->linked_) Unlink(texture);
    texture->Release();
    return nullptr;
  }
  return texture;
}

// Refuses a source whose base format code differs or a source-kind image without
// ImageUse_Immediate; with no source the use needs a bit of 0x4F0. The code must be registered,
// codes 50 to 99 refuse 0x4E2 bits, and mapping uses need a mappable format.
TextureFormatEntry* TextureManager::SelectTextureFormat(ImageFormat code, uint32_t use, const ImageBase* source) const {
  if (source) {
    if (FormatCode(source->GetFormat()) != FormatCode(code)) return nullptr;
    if (source->GetImageType() == ImageKind_Source && !(use & ImageUse_Immediate)) return nullptr;
  } else if (!(use & 0x4F0)) {
    return nullptr;
  }
  TextureFormatEntry* entry = FindFormat(code);
  if (!entry) return nullptr;
  const uint32_t c = FormatCode(code);
  if (c >= 50 && c <= 99 && (use & 0x4E2)) return nullptr;
  if ((use & ImageUse_MapMask) && !CanMapFormat(entry)) return nullptr;
  return entry;
}

MappedTexture* TextureManager::MapTextureAll(Texture* texture) { return MapTexture(texture, 0, texture->GetMipLevels()); }

MappedTexture* TextureManager::MapTexture(Texture* texture, uint32_t firstLevel, uint32_t levelCount) {
  // The shared record is claimed by swapping LevelCount from 0 to -1; when it is busy or absent a
  // new record is made, e.g. for a second map while the first is open.
  MappedTexture* shared = GetSharedMapping();
  MappedTexture* mapping = shared;
  if (!shared || !CompareAndSet(&shared->LevelCount, 0, -1)) {
    mapping = CreateMapping();
    if (!mapping) return nullptr;
  }
  if (mapping->Map(texture, firstLevel, levelCount)) return mapping;
  // A shared mapping whose map failed stays claimed; later maps use their own records.
  if (mapping != shared) delete mapping;
  return nullptr;
}

void TextureManager::UnmapTexture(Texture* texture, bool apply) {
  MappedTexture* mapping = texture->GetMapping();
  if (!mapping) return;
  mapping->Unmap(apply);
  // Only records from CreateMapping are deleted; the shared one stays for reuse.
  if (mapping != GetSharedMapping()) delete mapping;
}

}  // namespace Calyxa::Render
