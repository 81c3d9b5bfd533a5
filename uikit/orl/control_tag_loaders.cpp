// The loaders of control and bookkeeping tags: frame labels, exports and imports, metadata,
// scaling grids, scenes, attributes, and the tags this system reads only through optional states
// (ActionScript 2, sound, video) or not at all.

#include "uikit/kernel/log.h"
#include "uikit/orl/display/button_def.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/import_tag.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/media_support.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/script_support.h"
#include "uikit/orl/tag_loaders.h"

#include <new>

namespace Calyxa::Orl {

namespace {

// The stream stands before the end of its tag: counts read from a tag stop there.
bool ControlTagHasMore(MovieLoadTask* task) { return task->GetBytesLeftInTag() > 0; }

}  // namespace

void NullTagLoader(MovieLoadTask*, const TagInfo&) {}

// A label read while a sprite's tag list is loading belongs to that sprite; otherwise it goes to
// the movie's own frames.
void FrameLabelLoader(MovieLoadTask* task, const TagInfo&) {
  String label;
  task->GetStream().ReadString(&label);
  if (task->GetTagListSelector() == MovieLoadTask::List_Sprite && task->GetLoadingSprite()) {
    task->GetLoadingSprite()->AddFrameName(label, task->GetLoadStates()->GetLog());
  } else {
    task->GetLoadData()->AddFrameName(label);
  }
}

void ExportLoader(MovieLoadTask* task, const TagInfo&) {
  Stream& stream = task->GetStream();
  const uint32_t count = stream.ReadU16();
  // Stopping at the tag's end keeps an overstated count from reading into the next tag.
  for (uint32_t i = 0; i < count && ControlTagHasMore(task); ++i) {
    const uint32_t id = stream.ReadU16();
    String name;
    stream.ReadString(&name);
    ResourceHandle handle;
    if (task->GetDataDef()->GetResourceHandle(id, &handle)) {
      task->GetDataDef()->AddExport(name, id, handle);
    } else {
      // An unknown id is logged and skipped, and the remaining exports are still read.
      task->GetLoadStates()->LogError("Don't know how to export Resource '%s'", name.ToCStr());
    }
  }
}

void ImportLoader(MovieLoadTask* task, const TagInfo& info) {
  Stream& stream = task->GetStream();
  MovieLoadData* data = task->GetLoadData();
  String url;
  stream.ReadString(&url);
  // Only tag type 71 carries the extra reserved field before the count.
  if (info.TagType == 71) stream.ReadU16();  // reserved
  uint32_t count = stream.ReadU16();
  // An item takes at least three bytes (an id and a name's terminator).
  const uint32_t fits = task->GetBytesLeftInTag() / 3;
  if (count > fits) count = fits;

  void* memory = data->AllocTagMemory(sizeof(ImportRecord));
  if (!memory) return;
  auto* record = new (memory) ImportRecord;
  record->URL = url;
  record->Frame = data->GetLoadedFrames();
  // Items stays null when the count is 0 or the allocation fails, and the loop below then reads
  // nothing.
  record->Items = count ? static_cast<ImportItem*>(data->AllocTagMemory(sizeof(ImportItem) * count)) : nullptr;
  for (uint32_t i = 0; record->Items && i < count && ControlTagHasMore(task); ++i) {
    ImportItem* item = new (&record->Items[i]) ImportItem;
    // The count is raised before the item is read, so ItemCount covers every item constructed so
    // far.
    record->ItemCount = i + 1;
    // Past the end of a short file an item is three zero bytes, id 0 without a name; the tag
    // may still announce thousands of them, and the stream steps over their bytes at once.
    // The last one may find fewer than three before the tag's end, and takes those.
    if (stream.SkipZerosPastFileEnd(3) > 0) {
      item->Name.Clear();
    } else {
      item->Id = stream.ReadU16();
      stream.ReadString(&item->Name);
    }
    ResourceHandle handle;
    // Every item gets a binding index, including the nameless ones past the file end.
    data->AllocBindingIndex(&handle, item->Id);
    item->BindingIndex = handle.GetBindingIndex();
  }
  task->AddImport(record);
  // The ImportTag is built from the record's SequenceNumber as it stands after AddImport, and is
  // queued among the init actions.
  if (void* tagMemory = data->AllocTagMemory(sizeof(ImportTag))) {
    task->AddInitActionTag(new (tagMemory) ImportTag(record->SequenceNumber));
  }
}

void MetadataLoader(MovieLoadTask* task, const TagInfo&) {
  uint32_t length = 0;
  // Takes every remaining byte of the tag; length reports how many were actually read.
  const uint8_t* bytes = task->ReadTagBytes(task->GetBytesLeftInTag(), &length);
  task->GetDataDef()->SetMetadata(bytes, length);
}

void Scale9GridLoader(MovieLoadTask* task, const TagInfo&) {
  Stream& stream = task->GetStream();
  const uint32_t id = stream.ReadU16();
  RectF grid;
  stream.ReadRect(&grid);
  // A zero width is rejected as well, and the message shows the difference divided by 20.
  if (grid.x1 >= grid.x2) {
    task->GetLoadStates()->LogWarning("Scale9Grid for resource=%d has negative width %f", int(id),
                                      double(grid.x2 - grid.x1) / 20);
    return;
  }
  if (grid.y1 >= grid.y2) {
    task->GetLoadStates()->LogWarning("Scale9Grid for resource=%d has negative height %f", int(id),
                                      double(grid.y2 - grid.y1) / 20);
    return;
  }
  ResourceHandle handle;
  if (!task->GetDataDef()->GetResourceHandle(id, &handle) || !handle.GetResource()) return;
  Resource* resource = handle.GetResource();
  // The low byte is masked off so that any resource in the sprite or button category matches;
  // other kinds ignore the grid.
  const uint32_t type = resource->GetResourceTypeCode() & 0xFF00;
  if (type == ResourceType_SpriteDef) {
    static_cast<SpriteDef*>(resource)->SetScale9Grid(grid);
  } else if (type == ResourceType_ButtonDef) {
    static_cast<ButtonDef*>(resource)->SetScale9Grid(grid);
  }
}

void SceneAndFrameLabelDataLoader(MovieLoadTask* task, const TagInfo&) {
  MovieDataDef* dataDef = task->GetDataDef();
  uint32_t existing = 0;
  dataDef->GetScenes(&existing);
  // Only the first such tag takes effect; later ones find scenes already present and read nothing.
  if (existing > 0) return;
  Stream& stream = task->GetStream();
  const uint32_t frames = dataDef->GetFrameCount();
  // No file has more scenes than frames.
  const uint32_t sceneCount = stream.ReadEncodedU32();
  // At most one scene per frame, or one when the frame count is 0, and never past the tag's end.
  for (uint32_t i = 0; i < sceneCount && i < (frames > 0 ? frames : 1) && ControlTagHasMore(task); ++i) {
    const uint32_t offset = stream.ReadEncodedU32();
    String name;
    stream.ReadString(&name);
    dataDef->AddScene(name, offset);
  }
  uint32_t count = 0;
  SceneInfo* scenes = dataDef->GetScenes(&count);
  if (!scenes) return;
  const uint32_t labelCount = stream.ReadEncodedU32();
  uint32_t scene = 0;
  for (uint32_t i = 0; i < labelCount && ControlTagHasMore(task); ++i) {
    SceneLabel label;
    label.Frame = stream.ReadEncodedU32();
    stream.ReadString(&label.Name);
    while (scene + 1 < count && scenes[scene + 1].Offset <= label.Frame) ++scene;
    scenes[scene].Labels.PushBack(label);
  }
  // Offsets out of order or past the last frame give empty scenes, not wrapped counts.
  for (uint32_t i = 0; i < count; ++i) {
    // E.g. 10 frames with offsets 0 and 4 give 4 and 6 frames; offsets 5 then 3 give 0 and 7.
    uint32_t next = i + 1 < count ? scenes[i + 1].Offset : frames;
    if (next > frames) next = frames;
    scenes[i].FrameCount = next > scenes[i].Offset ? next - scenes[i].Offset : 0;
  }
}

void DefineBinaryDataLoader(MovieLoadTask* task, const TagInfo&) {
  task->GetLoadStates()->LogError(
      "Tag 'DefineBinaryData' (87) is not supported, potentially 'TLF text' fields are used. Switch to 'Classic "
      "Text'.");
  // Only the id and the reserved word are read; the binary payload is not.
  const uint32_t id = task->ReadU16();
  task->ReadU32();  // reserved
  // References to the id find an empty character.
  auto* empty = new (task->GetLoadData()->GetHeap()) ButtonDef;
  if (!empty) return;
  empty->SetId(id);
  // It is registered only for the root tag list; Release then drops the reference that new gave
  // the loader.
  if (task->GetTagListSelector() == MovieLoadTask::List_Root) task->GetDataDef()->AddResource(id, empty);
  empty->Release();
}

void DebugIDLoader(MovieLoadTask* task, const TagInfo&) {
  uint8_t id[16];
  task->GetStream().ReadToBuffer(id, int32_t(sizeof(id)));
  char text[2 * sizeof(id) + 1];
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < sizeof(id); ++i) {
    // The high nibble comes first; e.g. byte 0xA7 becomes "a7", giving 32 characters for the 16
    // bytes.
    text[2 * i] = kHex[id[i] >> 4];
    text[2 * i + 1] = kHex[id[i] & 15];
  }
  text[2 * sizeof(id)] = 0;
  task->GetStream().LogParse("  DebugID = %s\n", text);
}

void SetTabIndexLoader(MovieLoadTask* task, const TagInfo&) {
  // Both fields are read and discarded.
  task->ReadU16();  // depth
  task->ReadU16();  // tab index
}

void FileAttributesLoader(MovieLoadTask* task, const TagInfo&) {
  task->GetLoadData()->SetFileAttributes(task->ReadU16());
}

void DefineGradientMapLoader(MovieLoadTask* task, const TagInfo&) {
  task->GetLoadStates()->LogWarning("Deprecated tag 1004 - DefineGradientMapLoader encountered, ignored");
}

// ActionScript 2 tags: only for ActionScript 2 movies, through the ActionScript 2 support.

void Orl_DoActionLoader(MovieLoadTask* task, const TagInfo& info) {
  LoadStates* states = task->GetLoadStates();
  // DoAction is refused in ActionScript 3 movies and otherwise handled by the installed
  // ActionScript 2 support; each refusal is logged.
  if (task->IsActionScript3()) {
    states->LogError("Orl_DoActionLoader - DoAction tag shouldn't appear in AS3 swf. Tag is skipped.");
  } else if (auto* as2 = static_cast<AS2Support*>(states->GetAS2Support())) {
    as2->ReadDoAction(task, info);
  } else {
    states->LogError("Orl_DoActionLoader - AS2 support is not installed. Tag is skipped.");
  }
}

void Orl_DoInitActionLoader(MovieLoadTask* task, const TagInfo& info) {
  LoadStates* states = task->GetLoadStates();
  if (task->IsActionScript3()) {
    states->LogError("Orl_DoInitActionLoader - DoInitAction tag shouldn't appear in AS3 swf. Tag is skipped.");
  } else if (auto* as2 = static_cast<AS2Support*>(states->GetAS2Support())) {
    as2->ReadDoInitAction(task, info);
  } else {
    states->LogError("Orl_DoInitActionLoader - AS2 support is not installed. Tag is skipped.");
  }
}

// Sound and video: through the audio and video states, else skipped (the texts go to the parse
// trace only).

namespace {

SoundTagLoader* ControlSoundLoader(MovieLoadTask* task, const char* missing) {
  auto* audio = static_cast<AudioSupport*>(task->GetLoadStates()->GetAudio());
  // Null when there is no audio support or it offers no sound tag loader; only then is the missing
  // text written to the parse trace.
  SoundTagLoader* loader = audio ? audio->GetSoundTagLoader() : nullptr;
  if (!loader) task->GetStream().LogParse("%s", missing);
  return loader;
}

}  // namespace

void Orl_DefineSoundLoader(MovieLoadTask* task, const TagInfo& info) {
  // Each sound loader below follows this pattern: forward to the sound tag loader, or leave the
  // tag unread after the trace note.
  if (SoundTagLoader* l = ControlSoundLoader(task, "Orl_DefineSoundLoader: Audio library is not set.\n")) {
    l->DefineSound(task, info);
  }
}

void Orl_StartSoundLoader(MovieLoadTask* task, const TagInfo& info) {
  if (SoundTagLoader* l = ControlSoundLoader(task, "Orl_StartSoundLoader: Audio library is not set.\n")) {
    l->StartSound(task, info);
  }
}

void Orl_SoundStreamHeadLoader(MovieLoadTask* task, const TagInfo& info) {
  if (SoundTagLoader* l = ControlSoundLoader(task, "Orl_SoundStreamHeadLoader: Audio library is not set.\n")) {
    l->SoundStreamHead(task, info);
  }
}

void Orl_SoundStreamBlockLoader(MovieLoadTask* task, const TagInfo& info) {
  if (SoundTagLoader* l = ControlSoundLoader(task, "Orl_SoundStreamBlockLoader: Audio library is not set.\n")) {
    l->SoundStreamBlock(task, info);
  }
}

void Orl_DefineExternalSoundLoader(MovieLoadTask* task, const TagInfo& info) {
  if (SoundTagLoader* l = ControlSoundLoader(task, "Orl_DefineExternalSoundLoader: Audio library is not set.\n")) {
    l->DefineExternalSound(task, info);
  }
}

void Orl_DefineExternalStreamSoundLoader(MovieLoadTask* task, const TagInfo& info) {
  if (SoundTagLoader* l =
          ControlSoundLoader(task, "Orl_DefineExternalStreamSoundLoader: Audio library is not set.\n")) {
    l->DefineExternalStreamSound(task, info);
  }
}

void Orl_DefineVideoStream(MovieLoadTask* task, const TagInfo& info) {
  // Without video support the tag is not read, and only the parse trace notes it.
  if (auto* video = static_cast<VideoSupport*>(task->GetLoadStates()->GetVideo())) {
    video->ReadDefineVideoStream(task, info);
  } else {
    task->GetStream().LogParse("Orl_DefineVideoStream: Video library is not set.\n");
  }
}

}  // namespace Calyxa::Orl
