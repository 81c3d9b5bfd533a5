#pragma once
// A movie clip of an ActionScript 3 movie with its script companion embedded in its own block:
// the companion makes and keeps the clip's ActionScript instance. The main timeline is one.

#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/display/sprite.h"

#include <cstdint>
#include <new>

namespace Calyxa::Orl::AS3 {

class AS3Sprite : public Sprite {
 public:
  AS3Sprite(CharacterDef* definition, MovieDefImpl* movieDef, MovieRoot* movieRoot, DisplayObject* parent,
            const int32_t& id, bool isMovieRoot, const char* defaultClass)
      : Sprite(definition, movieDef, movieRoot, parent, id, isMovieRoot) {
    // The display object destroys the companion through its offset, before this block's members
    // would go: the companion lives in raw storage.
    SetScriptPartOffset(new (partStorage_) ContainerScriptPart(this, defaultClass));
  }

  ContainerScriptPart* GetContainerScriptPart() { return static_cast<ContainerScriptPart*>(GetScriptPart()); }

 private:
  alignas(ContainerScriptPart) unsigned char partStorage_[sizeof(ContainerScriptPart)];
};

}  // namespace Calyxa::Orl::AS3
