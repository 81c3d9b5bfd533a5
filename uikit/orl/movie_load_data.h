#pragma once
// Everything one movie file's load produces, independent of any binding: the header, the frames
// as lists of execute tags, the character table, exports, labels, scenes and metadata, with the
// records the binding reads. The load task fills it, possibly on another thread, while binding
// and playing movies read the frames already complete: until loading ends (load state 2 or more)
// readers take its locks and wait through its sync object; afterwards nothing changes.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/frame_table.h"
#include "uikit/orl/linear_page_allocator.h"
#include "uikit/orl/movie_header.h"
#include "uikit/orl/movie_load_records.h"
#include "uikit/orl/resource_handle.h"

#include <atomic>
#include <cstdint>

namespace Calyxa {

class Log;
class MemoryHeap;

namespace Orl {

class ExecuteTag;
class MovieBindTask;
class MovieDataDef;
class MovieLoadSync;
class MovieLoadTask;


struct StringEqualNoCase {
  bool operator()(const String& a, const String& b) const {
    return a.GetSize() == b.GetSize() && String::CompareNoCase(a.ToCStr(), b.ToCStr()) == 0;
  }
};

// Character ids and other 32-bit ids.
struct CharacterIdHash {
  uint64_t operator()(uint32_t id) const { return (id >> 8) ^ id; }
};

class MovieLoadData : public RefCountBase {
 public:
  enum LoadState : int32_t {
    Load_Created = 0,
    Load_Loading = 1,  // header read, frames loading
    Load_Finished = 2,
    Load_Cancelled = 3,
    Load_Failed = 4,
  };
  // Requests above this get a tag-memory block of their own.
  static constexpr uint32_t kTagPageSize = 8184;
  static constexpr uint32_t kTagPageUsable = kTagPageSize - 8;
  static constexpr uint32_t kTagOwnBlockAbove = 4088;
  // The ids of the built-in definitions every movie holds.
  static constexpr uint32_t kEmptySpriteId = 0x10001;
  static constexpr uint32_t kDefaultTextFieldId = 0x10002;
  static constexpr uint32_t kEmptyButtonId = 0x10003;
  static constexpr uint32_t kEmptyShapeId = 0x10004;
  static constexpr uint32_t kEmptyDefId = 0x10005;

  // Lives on `heap`, the definition's heap. No sync object for a definition read at once, in one
  // go (an image named by an image protocol URL).
  MovieLoadData(MovieDataDef* owner, const char* url, MemoryHeap* heap, bool withSync);

  bool IsValid() const { return builtInsOk_; }
  MemoryHeap* GetHeap() const { return heap_; }
  // The "_Images" child heap, made on first request.
  MemoryHeap* GetImageHeap();
  const String& GetURL() const { return url_; }

  // Tag memory: tag objects, frame tag arrays and records, freed all at once with the data. Sizes
  // are rounded up to 8 bytes; null when memory is short.
  void* AllocTagMemory(size_t size);
  LinearPageAllocator& GetPageAllocator() { return pageAllocator_; }
  // Pages and own blocks taken so far, for tests of the allocator.
  uint32_t GetTagPageCount() const { return tagPageCount_; }
  uint32_t GetTagOwnBlockCount() const { return tagOwnBlockCount_; }

  // The header values; SetHeader also moves the load to state 1.
  const MovieHeaderInfo& GetHeader() const { return header_; }
  void SetHeader(const MovieHeaderInfo& header);
  uint32_t GetFileAttributes() const { return fileAttributes_; }
  void SetFileAttributes(uint32_t attributes) { fileAttributes_ = attributes; }
  const uint8_t* GetMetadata() const { return metadata_; }
  uint32_t GetMetadataLength() const { return metadataLength_; }
  void SetMetadata(const uint8_t* bytes, uint32_t length);

  // The frame loop: reads the task's tags frame by frame up to the end of the data, a cancel or a
  // failure, binding each finished frame through `bindTask` when one is given.
  void LoadFrames(MovieLoadTask* task, MovieBindTask* bindTask);
  // Hands the collected tags to the frame, records it for the binding and counts it loaded;
  // `last` ends the load (state 2). False (state 4) when memory is short.
  bool FinishFrame(MovieLoadTask* task, bool last);
  // How often loaders waiting for frames were woken while frames loaded (tests follow the batched
  // wake-ups through it).
  uint32_t GetWakeCount() const { return wakeCount_.load(std::memory_order_acquire); }

  // Load state and progress.
  int32_t GetLoadState() const { return loadState_.load(std::memory_order_acquire); }
  bool IsLoading() const { return GetLoadState() < Load_Finished; }
  uint32_t GetLoadedFrames() const { return loadedFrames_.load(std::memory_order_acquire); }
  MovieLoadSync* GetSync() const { return sync_; }
  // Stores both under the sync mutex and wakes every waiter.
  void SetLoadState(uint32_t loadedFrames, int32_t state);
  // Returns once the frame is loaded or loading has ended.
  void WaitForFrame(uint32_t frame);
  // Returns once loading has ended and the task that filled the data is gone.
  void WaitForLoadFinish();
  // The task that filled the data is gone: WaitForLoadFinish returns.
  void SetLoadTaskFinished();
  // Only while loading (state 0 or 1).
  void RequestCancel();
  bool IsCancelRequested() const { return cancel_.load(std::memory_order_acquire); }
  uint32_t GetTagCount() const { return tagCount_; }
  void SetTagCount(uint32_t count) { tagCount_ = count; }

  // Character table, exports and export names (resource lock while loading).
  bool AddResource(uint32_t id, Resource* resource);
  bool AllocBindingIndex(ResourceHandle* handle, uint32_t id);
  bool AddExport(const String& name, uint32_t id, const ResourceHandle& handle);
  bool GetResourceHandle(uint32_t id, ResourceHandle* handle);
  bool GetExport(const String& name, ResourceHandle* handle);
  // The export name of a character; false when it has none.
  bool GetExportName(uint32_t id, String* name);
  // The ActionScript class linked to a character (id 0: the main timeline) by SymbolClass; a later
  // entry for the same id replaces it.
  bool AddSymbolClass(const String& name, uint32_t id);
  bool GetLinkedClassName(uint32_t id, String* name);
  // The character SymbolClass linked to the class of that qualified name; false when none is.
  bool FindSymbolOfClass(const char* name, uint32_t* id);
  uint32_t GetNextBindingIndex() const { return nextBindingIndex_; }
  // Calls visit(id, handle) for every entry of the character table, shadowed ones included.
  template <typename F>
  void VisitResources(F&& visit) {
    Lock::Locker hold(&resourceLock_);
    resources_.ForEach([&](const uint32_t& id, ResourceHandle& handle) { visit(id, handle); });
    for (size_t i = 0; i < shadowed_.GetSize(); ++i) visit(shadowed_[i].Id, shadowed_[i].Handle);
  }
  // Calls visit(name, handle) for every export.
  template <typename F>
  void VisitExports(F&& visit) {
    Lock::Locker hold(&resourceLock_);
    exports_.ForEach([&](const String& name, ResourceHandle& handle) { visit(name, handle); });
  }

  // Frames (frames lock while loading).
  // Sizes both frame lists to the header's frame count; new entries hold no tags.
  bool ResizeFrameLists(uint32_t frames);
  uint32_t GetPlaylistSize();
  // Empty for a frame the list does not hold.
  FrameTagList GetPlaylist(uint32_t frame);
  bool GetInitActions(uint32_t frame, FrameTagList* out);
  uint32_t GetInitActionFrameCount();
  uint32_t GetInitActionFramesWithTags();
  // Maps the label to the frame being read, replacing an earlier mapping of it.
  virtual bool AddFrameName(const String& label);
  virtual bool SetPlaylistFrame(const FrameTagList& tags, Log* log);
  virtual bool SetInitActionFrame(const FrameTagList& tags, Log* log);
  // See MovieDataDef.
  bool GetLabeledFrame(const char* label, int32_t* frame, bool allowNumber);
  bool GetFrameLabel(uint32_t frame, String* label, uint32_t* labelFrame);
  bool GetFrameLabels(uint32_t frame, ArrayBuf<String>* out);

  // Records for the binding, written by the load task alone.
  RecordList<FrameBindRecord>& GetFrameBindRecords() { return frameRecords_; }
  RecordList<ImportRecord>& GetImportRecords() { return importRecords_; }
  RecordList<FontRecord>& GetFontRecords() { return fontRecords_; }
  RecordList<ResourceDataRecord>& GetResourceDataRecords() { return resourceDataRecords_; }

  // Scenes.
  bool AddScene(const String& name, uint32_t offset);
  SceneInfo* GetScene(uint32_t index);
  SceneInfo* GetScenes(uint32_t* count);

  // Objects kept for other layers, released with the data.
  RefCountBaseNTS* GetAttachedObject() const { return attached_; }
  void SetAttachedObject(RefCountBaseNTS* object);
  void SetExtraResource(Resource* resource);

 protected:
  ~MovieLoadData() override;

 private:
  struct TagPage {
    TagPage* next;
  };
  using ResourceTable = HashTable<uint32_t, ResourceHandle, CharacterIdHash>;
  using ExportTable = HashTable<String, ResourceHandle, StringHashNoCase, StringEqualNoCase>;
  using ExportNameTable = HashTable<uint32_t, String, CharacterIdHash>;
  using LabelTable = HashTable<String, uint32_t, StringHashNoCase, StringEqualNoCase>;

  void RegisterBuiltIns(MovieDataDef* owner);
  // Under the resource lock: the id names the handle from now on. An earlier entry of the id is
  // kept aside rather than chained beside it: files that repeat an id thousands of times would
  // otherwise make every insertion walk all the earlier ones.
  bool SetResourceHandle(uint32_t id, const ResourceHandle& handle);
  bool SetFrame(FrameTable& list, const FrameTagList& tags, Log* log, const char* format);

  // Tag memory.
  uint8_t* tagCurrent_ = nullptr;
  uint32_t tagLeft_ = 0;
  TagPage* tagPages_ = nullptr;
  uint32_t tagPageCount_ = 0;
  uint32_t tagOwnBlockCount_ = 0;
  LinearPageAllocator pageAllocator_;
  MemoryHeap* heap_;
  MemoryHeap* imageHeap_ = nullptr;
  String url_;
  MovieHeaderInfo header_;
  uint32_t fileAttributes_ = 0;
  uint8_t* metadata_ = nullptr;
  uint32_t metadataLength_ = 0;
  std::atomic<int32_t> loadState_{Load_Created};
  std::atomic<uint32_t> loadedFrames_{0};
  std::atomic<bool> cancel_{false};
  uint32_t tagCount_ = 0;
  std::atomic<uint32_t> wakeCount_{0};
  MovieLoadSync* sync_ = nullptr;
  RecordList<FrameBindRecord> frameRecords_;
  RecordList<ImportRecord> importRecords_;
  RecordList<FontRecord> fontRecords_;
  RecordList<ResourceDataRecord> resourceDataRecords_;
  uint32_t nextBindingIndex_ = 0;
  Lock resourceLock_;
  Resource* extraResource_ = nullptr;
  ResourceTable resources_;
  struct ShadowedEntry {
    uint32_t Id;
    ResourceHandle Handle;
  };
  ArrayBuf<ShadowedEntry> shadowed_;
  ExportTable exports_;
  ExportNameTable exportNames_;
  ExportNameTable symbolClasses_;
  Lock framesLock_;
  FrameTable playlist_;
  FrameTable initActions_;
  uint32_t initActionFrames_ = 0;
  LabelTable labels_;
  RefCountBaseNTS* attached_ = nullptr;
  ArrayBuf<SceneInfo>* scenes_ = nullptr;
  bool ownsScenes_ = false;
  bool builtInsOk_ = false;
};

}  // namespace Orl
}  // namespace Calyxa
