// The loaders of display-list tags (stored as execute tags of the frame being read), of shapes
// and of sprites.

#include "uikit/orl/display/display_list_tags.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/tag_loaders.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl {

namespace {

// Room for the execute tag and `length` bytes after it, in tag memory.
template <typename T>
void* DisplayTagMemory(MovieLoadTask* task, uint32_t length) {
  // The size goes through StoredBytesTag::AllocSize, so the tag and its trailing bytes share one
  // block of tag memory; every caller drops the tag when this returns null.
  return task->GetLoadData()->AllocTagMemory(StoredBytesTag::AllocSize(sizeof(T), length));
}

// The first byte of the tag body, left unread.
uint8_t DisplayPeekU8(MovieLoadTask* task) {
  Stream& stream = task->GetStream();
  const int32_t position = stream.GetPosition();
  const uint8_t b = stream.ReadU8();
  // Restoring the position leaves the whole body, flag byte included, for the ReadTagBytes call
  // that follows.
  stream.SetPosition(position);
  return b;
}

// PlaceObject2 and PlaceObject3 share their storage: without clip actions the body as it is;
// with them (ActionScript 3 movies ignore them) the flag bytes, eight zero bytes where the event
// handlers will go, and the rest of the body.
template <typename T, typename Make>
void DisplayLoadPlaceObject(MovieLoadTask* task, const TagInfo& info, uint32_t flagBytes, const char* noAs2, Make make) {
  // The high bit of the first body byte marks clip actions.
  const bool clipActions = (DisplayPeekU8(task) & 0x80) != 0;
  // ActionScript 2 movies with clip actions get their tag built entirely by the AS2 support;
  // without that support the tag is logged and skipped.
  if (clipActions && !task->IsActionScript3()) {
    auto* as2 = static_cast<AS2Support*>(task->GetLoadStates()->GetAS2Support());
    if (!as2) {
      task->GetLoadStates()->LogError("%s", noAs2);
      return;
    }
    task->AddExecuteTag(as2->CreatePlaceTag(task, info, info.TagType));
    return;
  }
  uint32_t length = 0;
  // Takes everything left in the tag; `length` receives the count actually returned.
  const uint8_t* body = task->ReadTagBytes(task->GetBytesLeftInTag(), &length);
  // Clip actions that reach this point belong to ActionScript 3 movies, so only room for the eight
  // zero bytes is added.
  const uint32_t stored = clipActions ? length + 8 : length;
  void* memory = DisplayTagMemory<T>(task, stored);
  if (!memory) return;
  T* tag = make(memory, stored);
  uint8_t* data = tag->GetData();
  if (clipActions) {
    // With flagBytes 1 and a 10-byte body: data[0] is body[0], data[1..8] are zero, data[9..17]
    // are body[1..9], and stored is 18.
    const uint32_t head = length < flagBytes ? length : flagBytes;
    std::memcpy(data, body, head);
    std::memset(data + head, 0, 8);
    std::memcpy(data + head + 8, body + head, length - head);
  } else if (length > 0) {
    std::memcpy(data, body, length);
  }
  data[stored] = 0;
  task->AddExecuteTag(tag);
}

}  // namespace

void PlaceObjectLoader(MovieLoadTask* task, const TagInfo&) {
  uint32_t length = 0;
  const uint8_t* body = task->ReadTagBytes(task->GetBytesLeftInTag(), &length);
  // The colour-transform flag is taken from the raw body before it is copied into tag memory.
  const bool hasCxform = PlaceObjectHasCxform(body, length);
  void* memory = DisplayTagMemory<PlaceObjectTag>(task, length);
  if (!memory) return;
  auto* tag = new (memory) PlaceObjectTag(length, hasCxform);
  if (length > 0) std::memcpy(tag->GetData(), body, length);
  tag->GetData()[length] = 0;
  task->AddExecuteTag(tag);
}

void Orl_PlaceObject2Loader(MovieLoadTask* task, const TagInfo& info) {
  // A movie of version 6 or later gives the tag version 6; an earlier movie, say version 5, gives
  // 3.
  const uint8_t version = task->GetDataDef()->GetVersion() >= 6 ? 6 : 3;
  DisplayLoadPlaceObject<PlaceObject2Tag>(
      task, info, 1, "Orl_PlaceObject2Loader - AS2 support is not installed. Tag is skipped.",
      [version](void* memory, uint32_t length) { return new (memory) PlaceObject2Tag(length, version); });
}

void Orl_PlaceObject3Loader(MovieLoadTask* task, const TagInfo& info) {
  DisplayLoadPlaceObject<PlaceObject3Tag>(
      task, info, 1, "Orl_PlaceObject3Loader - AS2 support is not installed. Tag is skipped.",
      [](void* memory, uint32_t length) { return new (memory) PlaceObject3Tag(length); });
}

void Orl_RemoveObjectLoader(MovieLoadTask* task, const TagInfo& info) {
  // ActionScript 3 movies read the fields themselves into a RemoveObjectTag; ActionScript 2 movies
  // have the tag built by the AS2 support.
  if (task->IsActionScript3()) {
    void* memory = task->GetLoadData()->AllocTagMemory(sizeof(RemoveObjectTag));
    if (!memory) return;
    auto* tag = new (memory) RemoveObjectTag;
    tag->Read(task);
    task->AddExecuteTag(tag);
  } else if (auto* as2 = static_cast<AS2Support*>(task->GetLoadStates()->GetAS2Support())) {
    task->AddExecuteTag(as2->CreateRemoveTag(task, info, info.TagType));
  } else {
    task->GetLoadStates()->LogError("Orl_RemoveObjectLoader - AS2 support is not installed. Tag is skipped.");
  }
}

void RemoveObject2Loader(MovieLoadTask* task, const TagInfo& info) {
  // Same split as RemoveObject, except that when AS2 support is absent the tag is dropped with no
  // message logged.
  if (task->IsActionScript3()) {
    void* memory = task->GetLoadData()->AllocTagMemory(sizeof(RemoveObject2Tag));
    if (!memory) return;
    auto* tag = new (memory) RemoveObject2Tag;
    tag->Read(task);
    task->AddExecuteTag(tag);
  } else if (auto* as2 = static_cast<AS2Support*>(task->GetLoadStates()->GetAS2Support())) {
    task->AddExecuteTag(as2->CreateRemoveTag(task, info, info.TagType));
  }
}

void SetBackgroundColorLoader(MovieLoadTask* task, const TagInfo&) {
  void* memory = task->GetLoadData()->AllocTagMemory(sizeof(SetBackgroundColorTag));
  if (!memory) return;
  // The colour is read only after memory has been found; when tag memory is short its bytes stay
  // unread.
  task->AddExecuteTag(new (memory) SetBackgroundColorTag(task->GetStream().ReadRgb()));
}

void ShapeLoader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  auto* shape = new (heap) StyledShapeData;
  if (!shape) return;
  shape->Read(task, info.TagType, task->GetBytesLeftInTag(), true);
  auto* def = new (heap) ShapeCharacterDef(shape);
  // The loader's own reference to the shape data is released whether or not the definition was
  // made.
  shape->Release();
  if (!def) return;
  def->SetId(id);
  // A shape inside a sprite is read but names no character of the movie.
  if (task->GetTagListSelector() == MovieLoadTask::List_Root) task->GetDataDef()->AddResource(id, def);
  def->Release();
}

void SpriteLoader(MovieLoadTask* task, const TagInfo&) {
  const uint32_t id = task->ReadU16();
  auto* sprite = new (task->GetLoadData()->GetHeap()) SpriteDef(task->GetDataDef());
  if (!sprite) return;
  // Frames are read before the id is set and the sprite registered; unlike shapes, sprites are
  // registered whichever tag list is being read.
  ReadSpriteFrames(sprite, task, id);
  sprite->SetId(id);
  task->GetDataDef()->AddResource(id, sprite);
  sprite->Release();
}

}  // namespace Calyxa::Orl
