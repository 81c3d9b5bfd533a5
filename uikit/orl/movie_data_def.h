#pragma once
// The shareable result of reading one movie file, independent of any binding: one lives in the
// resource library per file key {URL, modification time, file opener, image creator} and may be
// bound several times. It owns its MovieLoadData, on a heap of its own.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/resource.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class FileOpener;
class MemoryHeap;

namespace Render {
class ImageCreator;
}

namespace Orl {

class Font;

// The file formats the loader tells apart by their first bytes.
enum FileFormat : int32_t {
  FileFormat_None = 0,
  FileFormat_Unknown = 1,
  FileFormat_SWF = 2,
  FileFormat_OwnMovie = 3,
  FileFormat_JPEG = 10,
  FileFormat_PNG = 11,
  FileFormat_GIF = 12,
  FileFormat_TGA = 13,
  FileFormat_DDS = 14,
  FileFormat_PVR = 21,
  FileFormat_GXT = 24,
  FileFormat_KTX = 27,
};

// The key data of a movie file.
class MovieDataKeyData : public RefCountBase {
 public:
  // Keeps references to the opener and the creator; either may be null.
  MovieDataKeyData(const char* url, int64_t modifyTime, FileOpener* opener, Render::ImageCreator* creator);

  String URL;
  int64_t ModifyTime;
  FileOpener* Opener;
  Render::ImageCreator* Creator;

 protected:
  ~MovieDataKeyData() override;
};

ResourceKey MakeMovieDataKey(const char* url, int64_t modifyTime, FileOpener* opener, Render::ImageCreator* creator);

class MovieDataDef : public CharacterDef, public ResourceReport {
 public:
  // A heap of its own named after the file, flagged for debugging when asked, in `arena`. Check
  // IsValid: memory may be short.
  MovieDataDef(const ResourceKey& key, int32_t fileFormat, const char* url, bool debugHeap, size_t arena);

  bool IsValid() const { return loadData_ && loadData_->IsValid(); }

  ResourceKey GetKey() override { return key_; }
  uint32_t GetResourceTypeCode() const override { return ResourceType_MovieDataDef; }
  ResourceReport* GetResourceReport() override { return this; }
  uint32_t GetCharacterKind() const override { return CharacterKind_MovieData; }
  // The report: the file-name part of the URL, and the definition's heap.
  const char* GetResourceName() override;
  MemoryHeap* GetResourceHeap() override { return loadData_ ? loadData_->GetHeap() : nullptr; }

  MovieLoadData* GetLoadData() const { return loadData_; }
  int32_t GetFileFormat() const { return fileFormat_; }
  const char* GetFileURL() const { return loadData_ ? loadData_->GetURL().ToCStr() : ""; }
  const MovieHeaderInfo& GetHeader() const { return loadData_->GetHeader(); }
  int32_t GetVersion() const { return GetHeader().Version; }
  uint32_t GetFrameCount() const { return GetHeader().FrameCount; }
  float GetFrameRate() const { return GetHeader().FrameRate; }
  const RectF& GetFrameRect() const { return GetHeader().FrameRect; }
  uint32_t GetSWFFlags() const { return GetHeader().Flags; }
  uint32_t GetFileAttributes() const { return loadData_->GetFileAttributes(); }
  uint32_t GetLoadingFrame() const { return loadData_->GetLoadedFrames(); }
  // Null unless the file carried exporter information.
  const ExporterInfo* GetExporterInfo() const { return GetHeader().Exporter.Format ? &GetHeader().Exporter : nullptr; }

  FrameTagList GetPlaylist(uint32_t frame) { return loadData_->GetPlaylist(frame); }
  bool GetInitActions(uint32_t frame, FrameTagList* out) { return loadData_->GetInitActions(frame, out); }
  uint32_t GetInitActionFrameCount() { return loadData_->GetInitActionFrameCount(); }
  // A label names a frame; with numbers allowed, a label of digits names frame number - 1.
  bool GetLabeledFrame(const char* label, int32_t* frame, bool allowNumber) {
    return loadData_->GetLabeledFrame(label, frame, allowNumber);
  }
  // The label of the nearest labelled frame at or before `frame`.
  bool GetFrameLabel(uint32_t frame, String* label, uint32_t* labelFrame) {
    return loadData_->GetFrameLabel(frame, label, labelFrame);
  }
  bool GetFrameLabels(uint32_t frame, ArrayBuf<String>* out) { return loadData_->GetFrameLabels(frame, out); }
  RefCountBaseNTS* GetAttachedObject() const { return loadData_->GetAttachedObject(); }
  void SetAttachedObject(RefCountBaseNTS* object) { loadData_->SetAttachedObject(object); }

  bool AddResource(uint32_t id, Resource* resource) { return loadData_->AddResource(id, resource); }
  bool AllocBindingIndex(ResourceHandle* handle, uint32_t id) { return loadData_->AllocBindingIndex(handle, id); }
  bool AddExport(const String& name, uint32_t id, const ResourceHandle& handle) {
    return loadData_->AddExport(name, id, handle);
  }
  bool GetResourceHandle(uint32_t id, ResourceHandle* handle) { return loadData_->GetResourceHandle(id, handle); }
  // The ActionScript class SymbolClass linked to a character id (0: the main timeline).
  bool GetLinkedClassName(uint32_t id, String* name) { return loadData_->GetLinkedClassName(id, name); }
  // The character SymbolClass linked to the class of that qualified name ("pkg.Name").
  bool FindSymbolOfClass(const char* name, uint32_t* id) { return loadData_->FindSymbolOfClass(name, id); }
  // The font of the first font record with the id (the load task alone asks).
  Font* FindFont(uint32_t id);
  void* AllocTagMemory(size_t size) { return loadData_->AllocTagMemory(size); }
  void SetMetadata(const uint8_t* bytes, uint32_t length) { loadData_->SetMetadata(bytes, length); }
  bool AddScene(const String& name, uint32_t offset) { return loadData_->AddScene(name, offset); }
  SceneInfo* GetScene(uint32_t index) { return loadData_->GetScene(index); }
  SceneInfo* GetScenes(uint32_t* count) { return loadData_->GetScenes(count); }
  MemoryHeap* GetImageHeap() { return loadData_->GetImageHeap(); }

 protected:
  // A load still running stops at its next tag.
  ~MovieDataDef() override;

 private:
  ResourceKey key_;
  int32_t fileFormat_;
  MovieLoadData* loadData_ = nullptr;
};

}  // namespace Orl
}  // namespace Calyxa
