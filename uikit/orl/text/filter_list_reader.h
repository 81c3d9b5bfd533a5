#pragma once
// Reads a SWF FILTERLIST (drop shadow, blur, glow, bevel, gradient glow, convolution, colour
// matrix, gradient bevel) into render filters of a FilterSet. Placements keep their tag bodies
// in memory and read the list from there; button records read it from the movie stream.
//
// The list is file bytes: a record cut short by the end of the body or tag adds no filter, and
// nothing is read past that end. A record of an unknown kind ends the list, right after its id.

namespace Calyxa::Render {
class FilterSet;
}

namespace Calyxa::Orl {

class MemoryBitReader;
class Stream;

struct FilterListReader {
  // Reads the count byte and that many records from the current position (byte-aligned
  // first), adding each filter made to `set` (which takes its own reference). True when at
  // least one filter was added; with no set the list is only read past.
  static bool ReadFilters(MemoryBitReader* reader, Render::FilterSet* set);
  static bool ReadFilters(Stream* stream, Render::FilterSet* set);
};

}  // namespace Calyxa::Orl
