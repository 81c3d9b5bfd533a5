#pragma once
// The ActionScript 3 support (state 40): what the loader and the movie layer ask of the script
// runtime for ActionScript 3 movies. Constructing it registers the loaders of the two tags that
// carry ActionScript 3 (SymbolClass, 76, and DoABC, 82) in the process-wide tag table. It makes
// the heap and the movie object of a movie instance. Running the ABC code, binding classes to
// symbols and the display objects' script side come with the script runtime, which builds on it.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/display/execute_tag.h"
#include "uikit/orl/script_support.h"

#include <cstdint>

namespace Calyxa::Orl {

class CharacterDef;
class DisplayObject;
class MovieDefImpl;
class MovieLoadTask;
struct TagInfo;

namespace AS3 {

class ImeMovieBridge;
class MemoryContext;
class MovieRoot;

// The ABC code of one DoABC tag: its name, flags and bytes, and the URL of its movie.
class AbcDataBlob : public RefCountBase {
 public:
  String Name;
  String URL;
  uint8_t Flags = 0;
  uint32_t Size = 0;
  uint8_t* Bytes = nullptr;  // Size bytes, after the object in the same block

 protected:
  ~AbcDataBlob() override = default;
};

// The frame tag of a DoABC tag: it hands its ABC code to the movie's script root when its frame
// runs.
class AbcFrameTag : public ExecuteTag {
 public:
  // Keeps a reference to the blob.
  explicit AbcFrameTag(AbcDataBlob* blob) : blob_(blob) { blob_->AddRef(); }
  ~AbcFrameTag() override { blob_->Release(); }
  AbcDataBlob* GetBlob() const { return blob_; }
  // Hands the code to the script root of the sprite's movie; logs "Can't execute ABC from <url>"
  // when it cannot run.
  void Execute(TimelineContainer* container) override;

 private:
  AbcDataBlob* blob_;
};

class AS3Support : public ScriptSupport {
 public:
  AS3Support();

  // The movie heap: the parameters' description with flags 3 (0x1003 for a debug heap), its
  // limit the initial limit (128 KiB when -1) and heap id 3, owned by the calling thread.
  MemoryHeap* CreateMovieHeap(const char* name, const MemoryParams& params, bool debugHeap) override;
  // The memory context of a movie: the movie heap as CreateMovieHeap makes it, its string manager
  // and its collector set up with the parameters' collector settings, and the heap's limit
  // handler keeping the parameters' user limit and growth factor. Counted; null when memory runs
  // out.
  static MemoryContext* CreateMemoryContext(const char* name, const MemoryParams& params, bool heapOption);
  // A movie on the context's heap with its script root attached, or null.
  static MovieImpl* CreateMovie(MemoryContext* context);
  // A movie on the heap with its script root attached: the heap's memory context is made with
  // the collector's default settings.
  MovieImpl* CreateMovie(MemoryHeap* heap) override;
  // CreateMovieHeap, then CreateMovie: the memory context made for the movie's root takes the
  // parameters' collector settings.
  MovieImpl* CreateMovieInstance(const char* name, const MemoryParams& params, bool debugHeap) override;
  // Makes the script root of a movie just constructed (on the movie's heap, with the context's
  // string manager and collector; without a context, one is made for the movie's heap, its
  // collector set up as the movie being made by CreateMovieInstance asks, else by default) and
  // attaches it; the movie, or null (the movie released) when memory runs out.
  static MovieImpl* AttachScriptRoot(MovieImpl* movie, MemoryContext* context = nullptr);
  // The display object for a character (kind 0: the character's own), on the movie's heap,
  // with `parent` and `id`; `owner` is the definition the character comes from. Sprites are
  // movie clips: their timelines run. An image (kind 8) shows the image resource bound to `id`
  // in `owner` when there is one, else the character when it is an image. Null for other kinds,
  // for an image without an image resource, and when memory runs out.
  static DisplayObject* CreateCharacterInstance(MovieRoot* root, CharacterDef* character, MovieDefImpl* owner,
                                                DisplayObject* parent, int32_t id, uint32_t kind);

  // The character kinds that CreateCharacterInstance is asked for beyond the definitions' own: a
  // character the runtime has no class for (made by the loader's character creator, state 33,
  // when it has one), an image bound to a resource, and a sprite whose timeline is not played.
  static constexpr uint32_t kKindOther = 7;
  static constexpr uint32_t kKindImage = 8;
  static constexpr uint32_t kKindPlainSprite = 9;
  // The display object of a flash.display.Loader: a container for the loaded content.
  static constexpr uint32_t kKindLoader = 10;
  // The ActionScript class a display object of that kind gets when no class is linked to its
  // character: "flash.display.Shape", ".MovieClip", "flash.text.TextField", ".StaticText",
  // "flash.display.SimpleButton", ".Bitmap", ".Sprite" or ".Loader"; null for the other kinds.
  static const char* GetDefaultClassName(uint32_t kind);

  // A new bridge for a host's input-method service, on the global heap (one reference for the
  // caller).
  static ImeMovieBridge* CreateIMEManager();
  static void SymbolClassLoader(MovieLoadTask* task, const TagInfo& info);
  static void DoAbcLoader(MovieLoadTask* task, const TagInfo& info);
};

}  // namespace AS3
}  // namespace Calyxa::Orl
