#pragma once
// The engine behind the kit's loader object: it turns a URL, or a block of bytes, into a bound
// movie definition. It owns the loader's states, shares every definition through the resource
// library, opens files or fetches URLs, recognises the file format from its first bytes, creates
// the movie data definition, reads its header, starts its load and waits as the caller asked.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/kernel/url_builder.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class File;
class MemoryBuffer;

namespace Orl {

class LoadStates;
class LoadTask;
class MovieBindTask;
class MovieDataDef;
class MovieDefImpl;
class ResourceKey;
class ResourceLib;
class ResourceLibHolder;
class ResourceSlot;

class LoaderImpl : public RefCountBase {
 public:
  enum LoadFlags : uint32_t {
    Load_WaitCompletion = 0x1,   // load and bind on this thread; return after the last frame
    Load_WaitFrame1 = 0x2,       // return after the first frame
    Load_BindSeparately = 0x10,  // the bind task is not attached to the load task
    Load_Marker = 0x40,
    Load_NoImageCreatorKey = 0x80,
    Load_ImageFiles = 0x10000,    // image files load as one-frame movies
    Load_OwnFormatOnly = 0x80000,  // a plain SWF is refused
    Load_QuietOpen = 0x200000,
    Load_DebugHeap = 0x10000000,
  };

  // The chain of movies whose imports are being bound, from the first importer to the latest.
  struct ImportStack {
    MovieDefImpl* Def = nullptr;
    ImportStack* Next = nullptr;
  };

  // Keeps a reference to the holder's library and installs the default log, image creator, text
  // clipboard and text key map.
  LoaderImpl(ResourceLibHolder* holder, bool debugHeap);

  StateBag* GetStateBag() { return &states_; }
  ResourceLib* GetResourceLib() const { return lib_; }
  bool IsDebugHeap() const { return debugHeap_; }

  // A counted definition, or null (the reason is logged). `arena` is the memory arena of a new
  // definition's heap.
  MovieDefImpl* CreateMovie(const char* url, uint32_t loadFlags, size_t arena = 0);
  MovieDefImpl* CreateMovieFromURL(LoadStates* loadStates, const URLBuilder::LocationInfo& location, uint32_t loadFlags,
                                   ImportStack* importStack, size_t arena);
  // The bytes are copied: the caller may drop them once this returns.
  MovieDefImpl* CreateMovieFromBytes(LoadStates* loadStates, const uint8_t* data, size_t size, uint32_t loadFlags,
                                     ImportStack* importStack, size_t arena);
  // The definition binding `dataDef` with the load states' bind states, found or made. A new
  // one comes with its bind task when `bindTaskOut` asks for it (counted, for the caller to run).
  MovieDefImpl* BindMovieData(LoadStates* loadStates, MovieDataDef* dataDef, uint32_t loadFlags,
                              MovieBindTask** bindTaskOut, ImportStack* importStack, size_t arena);
  // Runs a bind task that no load task carries, refuses a recursive import and waits as the
  // flags ask; releases `movieDef` when it fails.
  MovieDefImpl* CheckImportRecursion(MovieDefImpl* movieDef, MovieBindTask* bindTask, LoadStates* loadStates,
                                     uint32_t loadFlags, ImportStack* importStack);

  // The format code of the file's first bytes; the file's position is left where it was.
  static int32_t DetectFileFormat(File* file);

  // The bytes of a network URL with a reference for the caller, fetched on first use and cached
  // until ReleaseURLData; null when the fetch failed.
  MemoryBuffer* FetchURL(const String& url);
  void ReleaseURLData(const String& url);
  size_t GetURLCacheSize();

  void RegisterLoadTask(LoadTask* task);
  void UnregisterLoadTask(LoadTask* task);
  size_t GetLoadTaskCount();
  // Asks the task manager to drop every live load task.
  void CancelLoadTasks();

 protected:
  ~LoaderImpl() override;

 private:
  struct URLHash {
    uint64_t operator()(const String& url) const { return String::BernsteinHash(url.ToCStr(), url.GetSize(), 5381); }
  };

  MovieDefImpl* ProduceMovie(LoadStates* loadStates, ResourceSlot* slot, const ResourceKey& key,
                             File* file, const String& url, const String& shownUrl, uint32_t loadFlags,
                             ImportStack* importStack, size_t arena, bool fromBytes);
  // The importing movie waits for `imported`: false when that wait closes a circle of movies
  // waiting for each other's imports on other threads (the import stack of one thread cannot
  // see those).
  bool BeginImportWait(MovieDefImpl* importer, MovieDefImpl* imported);
  void EndImportWait(MovieDefImpl* importer);

  StateBagImpl states_;
  ResourceLib* lib_ = nullptr;
  ArrayBuf<LoadTask*> tasks_;
  Lock lock_;
  bool debugHeap_;
  HashTable<String, MemoryBuffer*, URLHash> urlCache_;
  // Importing movie -> the import it waits for, under lock_.
  HashTable<const void*, MovieDefImpl*, PointerHash8> importWaits_;
};

}  // namespace Orl
}  // namespace Calyxa
