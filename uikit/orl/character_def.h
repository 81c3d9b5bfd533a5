#pragma once
// The base of every definition a movie's character table can hold: shapes, sprites, buttons,
// texts, and the movie data itself. Each answers its kind and, where it has a shape, its bounds
// and point tests; the base answers as a definition with nothing to show.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/stream.h"
#include "uikit/orl/resource.h"

#include <cstdint>
#include <new>

namespace Calyxa::Orl {

enum CharacterKind : uint32_t {
  CharacterKind_None = 0,
  CharacterKind_Shape = 1,  // shapes and morphs
  CharacterKind_MovieData = 2,
  CharacterKind_Sprite = 3,
  CharacterKind_TextField = 4,
  CharacterKind_StaticText = 5,
  CharacterKind_Button = 6,
  CharacterKind_Empty = 7,
};

class CharacterDef : public Resource {
 public:
  virtual uint32_t GetCharacterKind() const = 0;
  // Whether the point (twips, the definition's own space) hits what it shows.
  virtual bool DefPointTestLocal(float x, float y, bool testShape) const {
    (void)x, (void)y, (void)testShape;
    return false;
  }
  // The same for a morph shown at a ratio; definitions that do not morph test as above.
  virtual bool DefPointTestLocalAt(float x, float y, bool testShape, float morphRatio) const {
    (void)morphRatio;
    return DefPointTestLocal(x, y, testShape);
  }
  virtual RectF GetBoundsLocal(float morphRatio = 0) const { return (void)morphRatio, RectF(); }
  virtual RectF GetRectBoundsLocal(float morphRatio = 0) const { return (void)morphRatio, RectF(); }
};

// A definition's scaling grid (sprites and buttons): a rectangle on the global heap, made on
// first use.
inline void StoreScale9Grid(RectF** slot, const RectF& grid) {
  if (!*slot) {
    void* block = GlobalHeap->Alloc(sizeof(RectF));
    if (!block) return;
    *slot = new (block) RectF;
  }
  **slot = grid;
}

}  // namespace Calyxa::Orl
