// The movie layer's display objects make their children through their root's hook.

#include "uikit/orl/as3/runtime/movie_root.h"

#include "uikit/orl/as3/runtime/as3_support.h"

namespace Calyxa::Orl::AS3 {

DisplayObject* MovieRoot::CreateCharacterInstance(CharacterDef* character, MovieDefImpl* owner, DisplayObject* parent,
                                                  int32_t id, uint32_t kind) {
  return AS3Support::CreateCharacterInstance(this, character, owner, parent, id, kind);
}

}  // namespace Calyxa::Orl::AS3
