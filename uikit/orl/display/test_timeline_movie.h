#pragma once
// Test support: movies whose timelines exercise the display lists, written with the project's
// SWF writer. The timeline check, the fuzz seeds and the robustness tests share them.

#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"

#include <vector>

namespace Calyxa::Testing {

// PlaceObject2 with a translation; a negative id leaves the character out (a move with `move`).
inline SwfBytes SwfPlaceAt(uint16_t depth, int32_t id, int32_t tx, bool move = false, int32_t clipDepth = -1) {
  SwfPlace p;
  p.depth = depth;
  p.id = id;
  p.matrix = true;
  p.tx = tx;
  p.move = move;
  p.clipDepth = clipDepth;
  return SwfPlaceTag(p);
}

// Three DefineShape3, a two-frame DefineSprite (id 4) moving a shape, then six frames of the
// main timeline: place, move, replace by character (frame 2, labelled "intro"), remove,
// another place, move and remove.
inline SwfMovie SwfTimelineMovie() {
  SwfMovie m;
  m.FrameCount = 6;
  m.FrameRate = 0x0C00;
  m.Tags.push_back(SwfFileAttributesTag(0x08));
  for (uint16_t id = 1; id <= 3; ++id) m.Tags.push_back(SwfSquareShapeTag(id, 0, 0, 100 * id));
  m.Tags.push_back(SwfDefineSpriteTag(
      4, 2, {SwfPlaceAt(1, 1, 10), SwfShowFrameTag(), SwfPlaceAt(1, -1, 30, true), SwfShowFrameTag(), SwfEndTag()}));
  const std::vector<std::vector<SwfBytes>> frames = {
      {SwfPlaceAt(1, 1, 100), SwfPlaceAt(2, 4, 200)},
      {SwfPlaceAt(1, -1, 150, true), SwfPlaceAt(3, 2, 300)},
      {SwfFrameLabelTag("intro"), SwfPlaceAt(3, 3, 320, true)},
      {SwfRemoveObject2Tag(1), SwfPlaceAt(5, 1, 50)},
      {SwfPlaceAt(2, -1, 250, true)},
      {SwfRemoveObject2Tag(3)},
  };
  for (const auto& frame : frames) {
    for (const SwfBytes& tag : frame) m.Tags.push_back(tag);
    m.Tags.push_back(SwfShowFrameTag());
  }
  m.Tags.push_back(SwfEndTag());
  return m;
}

// Sprite 1 places itself; sprites 2 and 3 place each other; a clip layer at depth 1 masks
// depths 2 and 3 and goes away on the second frame.
inline SwfMovie SwfNestingMovie() {
  SwfMovie m;
  m.FrameCount = 2;
  m.Tags.push_back(SwfFileAttributesTag(0x08));
  m.Tags.push_back(SwfSquareShapeTag(5, 0, 0, 100));
  m.Tags.push_back(SwfDefineSpriteTag(1, 1, {SwfPlaceAt(1, 1, 5), SwfShowFrameTag(), SwfEndTag()}));
  m.Tags.push_back(SwfDefineSpriteTag(2, 1, {SwfPlaceAt(1, 3, 5), SwfShowFrameTag(), SwfEndTag()}));
  m.Tags.push_back(SwfDefineSpriteTag(3, 1, {SwfPlaceAt(1, 2, 5), SwfShowFrameTag(), SwfEndTag()}));
  m.Tags.push_back(SwfPlaceAt(1, 5, 0, false, 3));
  m.Tags.push_back(SwfPlaceAt(2, 1, 0));
  m.Tags.push_back(SwfPlaceAt(3, 2, 0));
  m.Tags.push_back(SwfShowFrameTag());
  m.Tags.push_back(SwfRemoveObject2Tag(1));
  m.Tags.push_back(SwfShowFrameTag());
  m.Tags.push_back(SwfEndTag());
  return m;
}

}  // namespace Calyxa::Testing
