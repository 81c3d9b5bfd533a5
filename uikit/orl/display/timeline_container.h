#pragma once
// What a timeline's display-list tags drive: the display-object container that plays the
// timeline (a sprite or the movie's root) and, for the background colour, the movie it belongs
// to. The movie layer's containers implement it.

#include <cstdint>

namespace Calyxa::Orl {

struct PlaceData;

class TimelineContainer {
 public:
  // How a child came to be placed: normal playback, or a snapshot element that a remove
  // tag made.
  enum PlaceFlags : uint32_t { Placed_Normal = 4, Placed_AfterRemove = 6 };
  static constexpr uint32_t kAnyCharacter = 0x40000;

  virtual ~TimelineContainer() = default;

  // `name` is never null (the empty text without a name); `createFrame` is -1 in normal
  // playback, else the frame the snapshot element was made in.
  virtual void AddDisplayObject(const PlaceData& data, const char* name, void* eventHandlers, int32_t createFrame,
                                uint32_t placeFlags) = 0;
  virtual void MoveDisplayObject(const PlaceData& data) = 0;
  virtual void ReplaceDisplayObject(const PlaceData& data, const char* name, void* eventHandlers) = 0;
  virtual void RemoveDisplayObject(int32_t depth, uint32_t characterId) = 0;

  // The movie's background: its alpha (0..1), whether a background tag set it already, and
  // setting it (which also marks it set).
  virtual float GetBackgroundAlpha() const = 0;
  virtual bool IsBackgroundSet() const = 0;
  virtual void SetBackgroundColor(uint32_t color) = 0;
};

}  // namespace Calyxa::Orl
