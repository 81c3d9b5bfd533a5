#pragma once
// The display-list tags of a timeline as the loaders store them: a place tag keeps the tag's
// bytes as the file holds them, a remove tag its character id and depth, a background tag its
// colour. Unpacking them and running them against a container belong to the display list.

#include "uikit/orl/display/execute_tag.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;

// The bytes follow the object in the same block of tag memory.
class StoredBytesTag : public ExecuteTag {
 public:
  static size_t AllocSize(size_t objectSize, uint32_t length) { return objectSize + length; }
  uint32_t GetDataLength() const { return length_; }

 protected:
  explicit StoredBytesTag(uint32_t length) : length_(length) {}

  uint32_t length_;
};

// PlaceObject (4): character id, depth, MATRIX and, when `hasCxform`, a CXFORM.
class PlaceObjectTag : public StoredBytesTag {
 public:
  PlaceObjectTag(uint32_t length, bool hasCxform) : StoredBytesTag(length), hasCxform_(hasCxform) {}
  uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this + 1); }
  bool HasCxform() const { return hasCxform_; }

 private:
  bool hasCxform_;
};

// PlaceObject2 (26): the body; with clip actions, the flags byte, room for the event handlers
// (zeroed) and the rest of the body. `swfVersion` is 6 for movies of version 6 and up, else 3.
class PlaceObject2Tag : public StoredBytesTag {
 public:
  PlaceObject2Tag(uint32_t length, uint8_t swfVersion) : StoredBytesTag(length), swfVersion_(swfVersion) {}
  uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t GetSwfVersion() const { return swfVersion_; }

 private:
  uint8_t swfVersion_;
};

// PlaceObject3 (70): stored as PlaceObject2, the second flag byte after the first.
class PlaceObject3Tag : public StoredBytesTag {
 public:
  explicit PlaceObject3Tag(uint32_t length) : StoredBytesTag(length) {}
  uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// RemoveObject (5).
class RemoveObjectTag : public ExecuteTag {
 public:
  void Read(MovieLoadTask* task);
  uint16_t CharacterId = 0;
  uint16_t Depth = 0;
};

// RemoveObject2 (28).
class RemoveObject2Tag : public ExecuteTag {
 public:
  void Read(MovieLoadTask* task);
  uint16_t Depth = 0;
};

// SetBackgroundColor (9): an RGB colour with alpha 255.
class SetBackgroundColorTag : public ExecuteTag {
 public:
  explicit SetBackgroundColorTag(uint32_t color) : Color(color) {}
  uint32_t Color;
};

}  // namespace Calyxa::Orl
