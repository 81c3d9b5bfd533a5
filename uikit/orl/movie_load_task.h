#pragma once
// Reads one movie file into its MovieLoadData: the loader creates it once the file is open, lets
// it check the header, and then runs it on the calling thread or hands it to the task manager.
// Running, it reads the tags frame by frame through the tag loader table; the tag loaders get the
// task as their context and register what they read through it. A bind task attached to it binds
// each frame as soon as the frame is complete.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/stream.h"
#include "uikit/orl/load_task.h"
#include "uikit/orl/movie_header.h"

#include <cstdint>

namespace Calyxa {

class File;

namespace Render {
class ImageBase;
}

namespace Orl {

class ExecuteTag;
class Font;
class JPEGTablesData;
class MovieBindTask;
class MovieDataDef;
class MovieLoadData;
class ResourceHandle;
class SpriteDef;
struct FontRecord;
struct FrameBindRecord;
struct ImportRecord;
struct ResourceData;
struct ResourceDataRecord;

// Image ids of repeating bitmap fills, which an image packer must not pack (an id may be added
// twice).
using RepeatedImageSet = HashTable<uint32_t, uint8_t, IntHash4>;

class MovieLoadTask : public LoadTask {
 public:
  // Which frame tag list execute tags go to.
  enum TagList : uint32_t { List_Root = 0, List_Sprite = 1, List_InitActions = 2 };

  // Keeps a reference to the definition's load data; the definition itself is not counted.
  MovieLoadTask(MovieDataDef* dataDef, LoadStates* loadStates, uint32_t loadFlags);

  bool IsValid() const { return loadData_ != nullptr; }
  // The header check on the open file with the load's log, zlib support and parse control; on
  // success the header and file attributes go to the load data, whose load state becomes 1.
  bool ReadHeader(File* file);
  // Reads the frames (MovieLoadData::LoadFrames).
  void Execute() override;
  // Before it ran: the load is cancelled (and an attached binding with it). While it runs: the
  // load is asked to stop at its next tag.
  void OnAbandon(bool started) override;
  // The bind task binds each frame as soon as it is loaded (counted).
  void AttachBindTask(MovieBindTask* bindTask);
  MovieBindTask* GetBindTask() const { return bindTask_; }
  // The set that the shape readers fill (the bind task's; not counted); null without one.
  void SetRepeatedImageSet(RepeatedImageSet* set) { repeatedImages_ = set; }
  RepeatedImageSet* GetRepeatedImageSet() const { return repeatedImages_; }

  // The stream the tag loaders read: the replacement stream while one is set, else the file's.
  Stream& GetStream() { return overrideStream_ ? *overrideStream_ : stream_; }
  Stream& GetFileStream() { return stream_; }
  // Readers of data kept in memory (a shape's records) read from there for a while; null goes back.
  void SetOverrideStream(Stream* stream) { overrideStream_ = stream; }
  Stream* GetOverrideStream() const { return overrideStream_; }
  const MovieHeaderInfo& GetHeader() const { return header_; }
  const MovieBodyInfo& GetBody() const { return body_; }
  MovieLoadData* GetLoadData() const { return loadData_; }
  MovieDataDef* GetDataDef() const { return dataDef_; }
  uint32_t GetLoadFlags() const { return loadFlags_; }
  uint32_t GetParseFlags() const { return parseFlags_; }
  // The file attributes mark an ActionScript 3 movie (0x08).
  bool IsActionScript3() const;

  // Bytes of the current tag from the stream's position, at most `length` and never more than the
  // data holds: they are read in steps into the task's scratch buffer, which grows only as bytes
  // arrive. Valid until the next call; *got receives the count read.
  const uint8_t* ReadTagBytes(uint32_t length, uint32_t* got);
  // The bytes from the stream's position to the end of the open tag.
  uint32_t GetBytesLeftInTag();

  uint8_t ReadU8() { return GetStream().ReadU8(); }
  uint16_t ReadU16() { return GetStream().ReadU16(); }
  uint32_t ReadU32() { return GetStream().ReadU32(); }
  // RGBA for tag types above 22, else RGB with alpha 255.
  uint32_t ReadColor(uint32_t tagType);

  // Which list execute tags go to: the main timeline (0) or the sprite being read (1).
  uint32_t GetTagListSelector() const { return selector_; }
  SpriteDef* GetLoadingSprite() const { return sprite_; }
  // The sprite whose tags are being read (selector 1), or none (selector 0).
  void SetLoadingSprite(SpriteDef* sprite);
  // Execute tags (in tag memory) for the current frame; a tag that cannot be kept is destroyed.
  void AddExecuteTag(ExecuteTag* tag);
  void AddInitActionTag(ExecuteTag* tag);
  uint32_t GetPendingTagCount(uint32_t list) const { return lists_[list].Count; }
  // Hands the collected tags to the frame being read: the sprite's frame for selector 1, else the
  // movie's playlist and init-action frames.
  void FlushFrameTags();
  // Destroys the collected tags of an unfinished frame.
  void DiscardFrameTags();
  // The per-frame counts and first records, as the record of the frame just finished (in tag
  // memory), then cleared; null when memory is short.
  FrameBindRecord* TakeFrameBindRecord();

  // Resource data made per binding, under a new binding index for the id.
  bool AddDataResource(ResourceHandle* out, uint32_t id, const ResourceData& data);
  // A font made into a resource per binding, and listed with the movie's fonts.
  bool AddFontResource(ResourceHandle* out, uint32_t id, Font* font);
  // An image tag's picture (a source or an image; the caller keeps its reference). Made into an
  // image now by the image creator when there is one, else registered for each binding to make.
  bool AddImageResource(uint32_t id, Render::ImageBase* image);
  // The movie's JPEG tables, which DefineBits images decode after; a later JPEGTables tag
  // replaces them. Counted; null before any.
  JPEGTablesData* GetJpegTables() const { return jpegTables_; }
  void SetJpegTables(JPEGTablesData* tables);
  // Numbers the import and lists it with the movie's imports.
  void AddImport(ImportRecord* record);
  // The DoABC tags this load has kept so far (unnamed ones are named by it).
  uint32_t GetAbcTagCount() const { return abcTagCount_; }
  void CountAbcTag() { ++abcTagCount_; }

 protected:
  ~MovieLoadTask() override;

 private:
  struct TagArray {
    ExecuteTag** Tags = nullptr;
    uint32_t Count = 0;
    uint32_t Capacity = 0;
  };
  bool PushTag(TagArray& array, ExecuteTag* tag);
  // The array's tags copied into tag memory, and the array emptied.
  ExecuteTag** TakeTags(TagArray& array, uint32_t* count);
  void EmptyTagArray(TagArray& array);

  uint32_t parseFlags_ = 0;
  MovieBindTask* bindTask_ = nullptr;
  MovieLoadData* loadData_ = nullptr;
  MovieDataDef* dataDef_;
  Stream stream_;
  MovieHeaderInfo header_;
  MovieBodyInfo body_;
  uint32_t loadFlags_;
  uint32_t importSequence_ = 0;
  uint32_t abcTagCount_ = 0;
  uint32_t frameImports_ = 0, frameResourceData_ = 0, frameFonts_ = 0;
  RepeatedImageSet* repeatedImages_ = nullptr;
  ImportRecord* firstImport_ = nullptr;
  ResourceDataRecord* firstResourceData_ = nullptr;
  FontRecord* firstFont_ = nullptr;
  uint32_t selector_ = List_Root;
  SpriteDef* sprite_ = nullptr;
  TagArray lists_[3];
  Stream* overrideStream_ = nullptr;
  ArrayBuf<uint8_t> scratch_;
  JPEGTablesData* jpegTables_ = nullptr;
};

}  // namespace Orl
}  // namespace Calyxa
