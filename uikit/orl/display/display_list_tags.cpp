#include "uikit/orl/display/display_list_tags.h"

#include "uikit/orl/movie_load_task.h"

namespace Calyxa::Orl {

void RemoveObjectTag::Read(MovieLoadTask* task) {
  CharacterId = task->ReadU16();
  Depth = task->ReadU16();
}

void RemoveObject2Tag::Read(MovieLoadTask* task) { Depth = task->ReadU16(); }

}  // namespace Calyxa::Orl
