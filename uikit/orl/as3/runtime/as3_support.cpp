/*
 * Implements the ActionScript 3 script support. The constructor registers the SymbolClass and
 * DoABC tag loaders, the CreateMovie family places a movie on a heap or memory context and
 * attaches a MovieRoot to it, and CreateCharacterInstance picks a display object class for a
 * character kind. While loading, SymbolClassLoader records class names by character id, and
 * DoAbcLoader copies each DoABC payload into a counted AbcDataBlob wrapped in an AbcFrameTag. When
 * that frame runs, AbcFrameTag::Execute passes the blob to the sprite's MovieRoot.
 * CreateMovieInstance hands its parameters to AttachScriptRoot through a thread-local pointer, so
 * the collector settings reach a context made several calls down inside CreateMovie(heap).
 */
#include "uikit/orl/as3/runtime/as3_support.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/image_object.h"
#include "uikit/orl/as3/runtime/ime_movie_bridge.h"
#include "uikit/orl/as3/runtime/memory_context.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/display/button_def.h"
#include "uikit/orl/display/button_display_object.h"
#include "uikit/orl/display/character_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/tag_loader_table.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/static_text_character.h"
#include "uikit/orl/text/text_character.h"
#include "uikit/orl/text/text_field.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// These are tag codes as read from the movie stream, and the constructor binds each one to its
// static loader.
constexpr uint32_t kSymbolClassTag = 76;
constexpr uint32_t kDoAbcTag = 82;

}  // namespace

AS3Support::AS3Support() : ScriptSupport(State_AS3Support) {
  RegisterTagLoader(kSymbolClassTag, SymbolClassLoader);
  RegisterTagLoader(kDoAbcTag, DoAbcLoader);
}

MemoryHeap* AS3Support::CreateMovieHeap(const char* name, const MemoryParams& params, bool debugHeap) {
  return MemoryContext::CreateMovieHeap(name, params, debugHeap);
}

MemoryContext* AS3Support::CreateMemoryContext(const char* name, const MemoryParams& params, bool heapOption) {
  return MemoryContext::Create(name, params, heapOption);
}

// A null context returns null without touching any heap. Otherwise the movie goes on the context's
// heap, and AttachScriptRoot takes its own reference to the context, so the caller still owns
// theirs.
MovieImpl* AS3Support::CreateMovie(MemoryContext* context) {
  if (!context) return nullptr;
  MemoryHeap* heap = context->GetHeap();
  return AttachScriptRoot(new (heap) MovieImpl(heap), context);
}

// This calls AttachScriptRoot without a context, so a context is made for the heap. Its collector
// settings come from tMovieParams while CreateMovieInstance is on the stack, and from default
// MemoryParams otherwise; the test sees a default root threshold of 1000.
MovieImpl* AS3Support::CreateMovie(MemoryHeap* heap) { return heap ? AttachScriptRoot(new (heap) MovieImpl(heap)) : nullptr; }

namespace {

// The parameters of the movie CreateMovieInstance is making on this thread: the collector of the
// context that AttachScriptRoot makes for it takes their settings, whichever CreateMovie runs.
thread_local const MemoryParams* tMovieParams = nullptr;

}  // namespace

MovieImpl* AS3Support::CreateMovieInstance(const char* name, const MemoryParams& params, bool debugHeap) {
  MemoryHeap* heap = CreateMovieHeap(name, params, debugHeap);
  if (!heap) return nullptr;
  // The previous pointer is saved and restored rather than cleared, so a nested
  // CreateMovieInstance on the same thread gives the outer call its own parameters back.
  const MemoryParams* outer = tMovieParams;
  tMovieParams = &params;
  MovieImpl* movie = CreateMovie(heap);
  tMovieParams = outer;
  // This releases the reference CreateMovieHeap returned on both paths, including when CreateMovie
  // gave null.
  heap->Release();
  return movie;
}

MovieImpl* AS3Support::AttachScriptRoot(MovieImpl* movie, MemoryContext* context) {
  if (!movie) return nullptr;
  MemoryHeap* heap = movie->GetHeap();
  // A caller's context is AddRef'd here so that the single Release below balances both branches,
  // including the reference ForHeap returns.
  if (context) {
    context->AddRef();
  } else {
    context = MemoryContext::ForHeap(heap, tMovieParams ? *tMovieParams : MemoryParams());
  }
  // The log and the root are made only when a context exists. If ForHeap returned null, control
  // falls through to releasing the movie.
  Log* log = context ? movie->GetStateBag()->GetLog() : nullptr;
  auto* root = context ? new (heap) MovieRoot(context, log) : nullptr;
  if (log) log->Release();
  if (context) context->Release();
  // On failure the caller's movie is consumed: it is released and null is returned, so callers
  // must not release it again.
  if (!root) {
    movie->Release();
    return nullptr;
  }
  root->AttachMovie(movie);
  // The local reference to the root is dropped after AttachMovie. The test still reaches the root
  // through movie->GetScriptRoot(), so attaching is what ties its lifetime to the movie.
  root->Release();
  return movie;
}

// Reads a 16-bit count, then that many pairs of a 16-bit id and a string. The loop also stops once
// the tag has no bytes left, so a count larger than the tag body cannot read past it.
void AS3Support::SymbolClassLoader(MovieLoadTask* task, const TagInfo&) {
  Stream& stream = task->GetStream();
  const uint32_t count = stream.ReadU16();
  stream.LogParse("  SymbolClassLoader: num = %d\n", int(count));
  for (uint32_t i = 0; i < count && task->GetBytesLeftInTag() > 0; ++i) {
    const uint32_t id = stream.ReadU16();
    String name;
    stream.ReadString(&name);
    stream.LogParse("       id = %d, symbol = '%s'\n", int(id), name.ToCStr());
    // Id 0 is the main timeline, which has no resource to look up.
    ResourceHandle handle;
    // An id without a resource is logged and skipped, and the remaining pairs are still recorded.
    if (id != 0 && !task->GetDataDef()->GetResourceHandle(id, &handle)) {
      task->GetLoadStates()->LogError("SymbolClassLoader can't find Resource with id = %d, name = '%s'", int(id),
                                      name.ToCStr());
      continue;
    }
    task->GetLoadData()->AddSymbolClass(name, id);
  }
}

void AS3Support::DoAbcLoader(MovieLoadTask* task, const TagInfo& info) {
  Stream& stream = task->GetStream();
  // Reads the 32-bit flags and the name, then copies the rest of the tag into one global-heap
  // block that holds the AbcDataBlob followed by its bytes.
  const uint32_t flags = stream.ReadU32();
  String name;
  stream.ReadString(&name);
  // The first unnamed tag keeps its empty name; later ones are named by the count of tags before.
  const uint32_t count = task->GetAbcTagCount();
  if (name.IsEmpty() && count > 0) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u", count);
    name = text;
  }
  const uint32_t wanted = task->GetBytesLeftInTag();
  uint32_t size = 0;
  const uint8_t* bytes = task->ReadTagBytes(wanted, &size);
  // A short read abandons the tag with nothing queued, so partial ABC code is never run.
  if (size < wanted) {
    task->GetLoadStates()->LogError("Can't read completely ABCData at offset %d", int(info.TagOffset));
    return;
  }
  void* block = GlobalHeap->Alloc(sizeof(AbcDataBlob) + size);
  if (!block) return;
  auto* blob = new (block) AbcDataBlob;
  blob->Name = name;
  blob->URL = task->GetDataDef()->GetFileURL();
  // Only the low 8 bits of the 32-bit flags are kept.
  blob->Flags = uint8_t(flags);
  blob->Size = size;
  // Bytes points just past the object, inside the same allocation that was sized as
  // sizeof(AbcDataBlob) + size.
  blob->Bytes = reinterpret_cast<uint8_t*>(blob + 1);
  if (size > 0) std::memcpy(blob->Bytes, bytes, size);
  if (void* memory = task->GetLoadData()->AllocTagMemory(sizeof(AbcFrameTag))) {
    // It runs with the frame's other tags, in their order.
    task->AddExecuteTag(new (memory) AbcFrameTag(blob));
    task->CountAbcTag();
  }
  // This drops the creation reference. The AbcFrameTag constructor took its own, so the blob lives
  // as long as the tag; if the tag could not be allocated, this was the only reference.
  blob->Release();
}

const char* AS3Support::GetDefaultClassName(uint32_t kind) {
  switch (kind) {
    case CharacterKind_Shape:
      return "flash.display.Shape";
    case CharacterKind_Sprite:
      return "flash.display.MovieClip";
    case CharacterKind_TextField:
      return "flash.text.TextField";
    case CharacterKind_StaticText:
      return "flash.text.StaticText";
    case CharacterKind_Button:
      return "flash.display.SimpleButton";
    case kKindImage:
      return "flash.display.Bitmap";
    case kKindPlainSprite:
      return "flash.display.Sprite";
    case kKindLoader:
      return "flash.display.Loader";
    default:
      return nullptr;
  }
}

ImeMovieBridge* AS3Support::CreateIMEManager() { return new ImeMovieBridge; }

void AbcFrameTag::Execute(TimelineContainer* container) {
  // Only a container that is a DisplayObject with a movie root can run code. Any other container
  // does nothing and logs nothing, and an error is logged only when ExecuteAbc returns false.
  auto* sprite = dynamic_cast<DisplayObject*>(container);
  MovieRoot* root = sprite ? sprite->GetMovieRoot() : nullptr;
  if (!root || root->ExecuteAbc(blob_, sprite)) return;
  MovieImpl* movie = root->GetMovieImpl();
  Log* log = movie ? movie->GetLog() : nullptr;
  MovieDefImpl* def = sprite->GetResourceMovieDef();
  // For the message, the file URL of the sprite's resource definition is preferred over the URL
  // recorded in the blob at load time.
  const char* url = def && def->GetDataDef() ? def->GetDataDef()->GetFileURL() : blob_->URL.ToCStr();
  if (log) Log::LogError(log, "Can't execute ABC from %s", url);
}

namespace {

// The image an image character shows: the resource bound to the id when there is one, else the
// character itself; only resources of the image types qualify.
Resource* ImageResourceOf(CharacterDef* character, MovieDefImpl* owner, int32_t id) {
  // With kNoCharacterId, or an id that `owner` cannot resolve to a resource, the character itself
  // is tested instead. The test's ResourceType_Image | 0x01 falls inside the accepted range, while
  // its empty character gives null.
  Resource* resource = character;
  CharacterLookup lookup;
  if (owner && uint32_t(id) != kNoCharacterId && owner->LookupCharacter(uint32_t(id), &lookup) &&
      lookup.Entry.GetResource()) {
    resource = lookup.Entry.GetResource();
  }
  const uint32_t type = resource ? resource->GetResourceTypeCode() : 0;
  return type >= 0x100 && type <= 0x1FF ? resource : nullptr;
}

DisplayObject* CreateOtherInstance(MovieRoot* root, CharacterDef* character, MovieDefImpl* owner,
                                   DisplayObject* parent, int32_t id) {
  MovieImpl* movie = root->GetMovieImpl();
  // The character creator sits in the movie's state bag under State_Video. The AddRef'd state is
  // released after use, and a state that is not a CharacterCreator gives null.
  State* state = movie ? movie->GetStateBag()->GetStateAddRef(State_Video) : nullptr;
  auto* creator = dynamic_cast<CharacterCreator*>(state);
  DisplayObject* object = creator ? creator->CreateCharacterInstance(root, character, owner, parent, id) : nullptr;
  if (state) state->Release();
  return object;
}

}  // namespace

DisplayObject* AS3Support::CreateCharacterInstance(MovieRoot* root, CharacterDef* character, MovieDefImpl* owner,
                                                   DisplayObject* parent, int32_t id, uint32_t kind) {
  if (!root) return nullptr;
  // Kind 0 means the character's own kind. With no character it becomes CharacterKind_None, which
  // ends in the default null.
  if (kind == 0) kind = character ? character->GetCharacterKind() : CharacterKind_None;
  MemoryHeap* heap = root->GetHeap();
  // Images and loaders are handled before the null-character check, because an image can come from
  // the id alone and a loader takes no character.
  if (kind == kKindImage) {
    Resource* image = ImageResourceOf(character, owner, id);
    return image ? new (heap) AS3Bitmap(image, root, parent, id) : nullptr;
  }
  if (kind == kKindLoader) return new (heap) AS3Container(GetDefaultClassName(kind), owner, root, parent, id);
  if (!character) return nullptr;
  switch (kind) {
    case CharacterKind_Shape:
      return new (heap) AS3Shape(GetDefaultClassName(kind), character, root, parent, id);
    case CharacterKind_StaticText:
      // A static text without a TextCharacter definition falls back to a plain AS3Shape with that
      // kind's default class. Text fields and buttons whose definitions have the wrong type do the
      // same below.
      if (auto* text = dynamic_cast<TextCharacter*>(character)) return new (heap) AS3StaticText(text, owner, root, parent, id);
      return new (heap) AS3Shape(GetDefaultClassName(kind), character, root, parent, id);
    case CharacterKind_TextField:
      if (auto* edit = dynamic_cast<EditTextChar*>(character)) {
        auto* field = new (heap) AS3TextField(edit, owner, root, parent, id);
        // The field's script part comes with it: an HTML field with an editor from the start,
        // whatever its definition says.
        if (field) field->OnScriptPartCreated();
        return field;
      }
      return new (heap) AS3Shape(GetDefaultClassName(kind), character, root, parent, id);
    case CharacterKind_Sprite: {
      // The default class of a timeline symbol is flash.display.MovieClip, whose set-up lets
      // the timeline run.
      auto* sprite = new (heap) AS3Sprite(character, owner, root, parent, id, false, GetDefaultClassName(kind));
      // Flag_TimelineRuns is the only difference between this and kKindPlainSprite below, which
      // builds the same AS3Sprite without it.
      if (sprite) sprite->SetFlags(DisplayObject::Flag_TimelineRuns, true);
      return sprite;
    }
    case kKindPlainSprite:
      // flash.display.Sprite: the symbol's first frame shows, its timeline does not advance.
      return new (heap) AS3Sprite(character, owner, root, parent, id, false, GetDefaultClassName(kind));
    case CharacterKind_Button:
      if (character->GetResourceTypeCode() == ResourceType_ButtonDef) {
        auto* button = new (heap) AS3Button(static_cast<ButtonDef*>(character), owner, root, parent, id);
        // Button states are built from the ButtonDef right after construction, and only when
        // allocation succeeded.
        if (button) button->BuildStatesFromDefinition();
        return button;
      }
      return new (heap) AS3Shape(GetDefaultClassName(kind), character, root, parent, id);
    case kKindOther:
      // Kind 7 is handed to the state-bag creator, and is null when there is none.
      return CreateOtherInstance(root, character, owner, parent, id);
    default:
      return nullptr;
  }
}

}  // namespace Calyxa::Orl::AS3
