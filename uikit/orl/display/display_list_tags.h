#pragma once
// The display-list tags of a timeline as the loaders store them: a place tag keeps the tag's
// bytes as the file holds them, a remove tag its character id and depth, a background tag its
// colour. At run time they either act on a container one by one (normal playback), or merge
// into a timeline snapshot for a frame jump.
//
// Stored bodies are file bytes: unpacking reads them through a reader that knows their length
// (bits past it read as zeros), and the loaders store one zero byte after every body, so a name
// whose terminating zero the file lost still ends inside the tag.

#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/display/place_data.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;

// The SWF place flags of PlaceObject2 (snapshots merge by them).
enum PlaceFlagBits : uint16_t {
  PlaceFlag_Move = 0x01,
  PlaceFlag_HasCharacter = 0x02,
  PlaceFlag_HasMatrix = 0x04,
  PlaceFlag_HasCxform = 0x08,
  PlaceFlag_HasRatio = 0x10,
  PlaceFlag_HasFilters = 0x20,
  PlaceFlag_HasClipDepth = 0x40,
  PlaceFlag_HasBlendMode = 0x80,
  PlaceFlag_HasClassName = 0x100,
};

class PlaceTag : public ExecuteTag {
 public:
  // Fills `out` from the tag; true when the tag names a character or moves one.
  virtual bool Unpack(PlaceData* out) const = 0;
  virtual uint16_t GetPlaceFlags() const = 0;
  // Clip-event handlers (an ActionScript 2 feature): none in this kit.
  virtual void* GetEventHandlers() const { return nullptr; }

  void Execute(TimelineContainer* container) override;
};

// The bytes follow the object in the same block of tag memory, with one zero byte after them.
class StoredBytesTag : public PlaceTag {
 public:
  static size_t AllocSize(size_t objectSize, uint32_t length) { return objectSize + length + 1; }
  uint32_t GetDataLength() const { return length_; }
  virtual uint8_t* GetData() = 0;
  const uint8_t* GetBytes() const { return const_cast<StoredBytesTag*>(this)->GetData(); }

 protected:
  explicit StoredBytesTag(uint32_t length) : length_(length) {}

  uint32_t length_;
};

// Whether a PlaceObject body holds a CXFORM after its id, depth and MATRIX: at least two more
// bytes.
bool PlaceObjectHasCxform(const uint8_t* body, uint32_t length);

// PlaceObject (4): character id, depth, MATRIX and, when `hasCxform`, a CXFORM.
class PlaceObjectTag : public StoredBytesTag {
 public:
  PlaceObjectTag(uint32_t length, bool hasCxform) : StoredBytesTag(length), hasCxform_(hasCxform) {}
  uint8_t* GetData() override { return reinterpret_cast<uint8_t*>(this + 1); }
  bool HasCxform() const { return hasCxform_; }

  bool Unpack(PlaceData* out) const override;
  uint16_t GetPlaceFlags() const override;
  void AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) override;

 private:
  bool hasCxform_;
};

// PlaceObject2 (26) and PlaceObject3 (70): the body; with clip actions, the first flag byte,
// room for the event handlers (zeroed) and the rest of the body. PlaceObject3's second flag
// byte follows the room, or the first byte without it.
class PlaceObject23Tag : public StoredBytesTag {
 public:
  static constexpr uint32_t kHandlerSlotSize = 8;

  bool Unpack(PlaceData* out) const override;
  uint16_t GetPlaceFlags() const override;
  void AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) override;
  bool IsPlaceObject3() const { return placeObject3_; }

 protected:
  PlaceObject23Tag(uint32_t length, bool placeObject3) : StoredBytesTag(length), placeObject3_(placeObject3) {}

 private:
  // The flag bytes, where the handler slot is, and where the depth starts.
  void ReadHead(uint8_t* first, uint8_t* second, uint32_t* bodyStart) const;

  bool placeObject3_;
};

// `swfVersion` is 6 for movies of version 6 and up, else 3 (clip actions differ between them).
class PlaceObject2Tag : public PlaceObject23Tag {
 public:
  PlaceObject2Tag(uint32_t length, uint8_t swfVersion) : PlaceObject23Tag(length, false), swfVersion_(swfVersion) {}
  uint8_t* GetData() override { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t GetSwfVersion() const { return swfVersion_; }

 private:
  uint8_t swfVersion_;
};

class PlaceObject3Tag : public PlaceObject23Tag {
 public:
  explicit PlaceObject3Tag(uint32_t length) : PlaceObject23Tag(length, true) {}
  uint8_t* GetData() override { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A complete placement made in code (an image shown as a movie).
class PreparedPlaceTag : public PlaceTag {
 public:
  // Copies `data`; the copy holds its own reference to the filters.
  explicit PreparedPlaceTag(const PlaceData& data) : data_(data) {}

  bool Unpack(PlaceData* out) const override;
  uint16_t GetPlaceFlags() const override { return PlaceFlag_HasCharacter | PlaceFlag_HasMatrix; }
  void Execute(TimelineContainer* container) override;
  void AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) override;

 private:
  PlaceData data_;
};

// RemoveObject (5).
class RemoveObjectTag : public ExecuteTag {
 public:
  void Read(MovieLoadTask* task);
  bool IsRemoveTag() const override { return true; }
  void Execute(TimelineContainer* container) override;
  void AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) override;

  uint16_t CharacterId = 0;
  uint16_t Depth = 0;
};

// RemoveObject2 (28).
class RemoveObject2Tag : public ExecuteTag {
 public:
  void Read(MovieLoadTask* task);
  bool IsRemoveTag() const override { return true; }
  void Execute(TimelineContainer* container) override;
  void AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) override;

  uint16_t Depth = 0;
};

// SetBackgroundColor (9): an RGB colour with alpha 255. Only the first one a movie runs counts.
class SetBackgroundColorTag : public ExecuteTag {
 public:
  explicit SetBackgroundColorTag(uint32_t color) : Color(color) {}
  void Execute(TimelineContainer* container) override;
  uint32_t Color;
};

}  // namespace Calyxa::Orl
