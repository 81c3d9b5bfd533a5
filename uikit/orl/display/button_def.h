#pragma once
// A button's definition: its records of characters per state, read from DefineButton tags. Every
// movie also holds an empty one for scripts, and a DefineBinaryData tag leaves one in its id's
// place. Reading buttons belongs to the button loader; the scaling grid is set by a
// DefineScalingGrid tag.

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/character_def.h"

namespace Calyxa::Orl {

class ButtonDef : public CharacterDef {
 public:
  uint32_t GetResourceTypeCode() const override { return ResourceType_ButtonDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Button; }

  // The scaling grid in twips, null until set.
  const RectF* GetScale9Grid() const { return scale9Grid_; }
  void SetScale9Grid(const RectF& grid) { StoreScale9Grid(&scale9Grid_, grid); }

 protected:
  ~ButtonDef() override {
    if (scale9Grid_) GlobalHeap->Free(scale9Grid_);
  }

 private:
  RectF* scale9Grid_ = nullptr;
};

}  // namespace Calyxa::Orl
