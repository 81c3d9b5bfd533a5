/*
 * Turns a URL or a byte block into a bound movie definition through a shared resource library. A
 * data definition, keyed by URL, modify time, opener and image creator, is produced once and
 * shared; a movie definition, keyed by that data and the load's bind states, is bound on top of
 * it. A caller that gets a fresh library slot detects the format, reads the header, resolves the
 * slot and runs or submits the load, image and bind tasks, while a caller that finds the slot
 * taken waits for it. Import chains are checked for recursion and for circles of importers waiting
 * on each other. One lock guards the URL cache, the import-wait map and the list of live load
 * tasks.
 */
#include "uikit/orl/loader_impl.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/http_request.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/timer.h"
#include "uikit/orl/image/image_load_task.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_bind_task.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_lib.h"
#include "uikit/orl/task_manager.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_key_map.h"
#include "uikit/render/image/image_creator.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Calyxa::Orl {

namespace {

template <typename T>
void LoaderInstallState(StateBag* bag, StateType type, T* state) {
  // A null state is skipped; otherwise the bag takes the state and the creation reference is
  // released.
  if (!state) return;
  bag->SetState(type, state);
  state->Release();
}

// A URL as messages show it: credentials written into it ("user:password@") are not repeated.
String LoaderRedactURL(const String& url) {
  const char* text = url.ToCStr();
  const char* scheme = std::strstr(text, "://");
  if (!scheme) return url;
  const char* authority = scheme + 3;
  // The authority ends at the first '/', '?' or '#', so an '@' in the path or query is not taken
  // as credentials.
  const char* authorityEnd = authority + std::strcspn(authority, "/?#");
  const char* at = nullptr;
  for (const char* p = authority; p < authorityEnd; ++p) {
    if (*p == '@') at = p;
  }
  if (!at) return url;
  String shown(text, size_t(authority - text));
  shown.AppendText("***");
  shown.AppendText(at);
  return shown;
}

// "<prefix>" URL "<suffix>", the loader's message shape.
String LoaderMessage(const char* prefix, const String& url, const char* suffix) {
  String text(prefix);
  text.AppendString(url);
  text.AppendText(suffix);
  return text;
}

bool LoaderIsNetworkProtocol(const String& url) {
  const String protocol = url.GetProtocol();
  return protocol == String("http://") || protocol == String("https://") || protocol == String("file://");
}

// The time stamp that names a byte block: the raw counter, but never the same twice in a process,
// so that two blocks handed over in one tick never share a key.
uint64_t LoaderNextBytesTick() {
  // The shared last value is advanced by compare-exchange, so concurrent callers each get a
  // distinct, rising stamp; e.g. with last 100 and counter 100 the result is 101, and a failed
  // exchange reloads previous and retries.
  static std::atomic<uint64_t> last{0};
  uint64_t now = Timer::GetCounter();
  uint64_t previous = last.load();
  for (;;) {
    const uint64_t next = now > previous ? now : previous + 1;
    if (last.compare_exchange_weak(previous, next)) return next;
  }
}

// A file name that a movie gives (an import, an image) stays in the movie's folder: no absolute,
// drive or UNC path, no ".." part. Names with a protocol are judged by their protocol.
bool LoaderIsConfinedName(const String& name) {
  const char* text = name.ToCStr();
  if (std::strstr(text, "://")) return true;
  if (text[0] == '/' || text[0] == '\\') return false;
  // A letter followed by ':' is taken as a drive, e.g. "C:foo".
  if (((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) && text[1] == ':') return false;
  // Each part between '/' or '\' separators is checked, so "a/../b" and "a\..\b" are refused,
  // while "a..b", "..." and an empty name pass.
  for (const char* part = text; *part;) {
    const size_t length = std::strcspn(part, "/\\");
    if (length == 2 && part[0] == '.' && part[1] == '.') return false;
    part += length;
    if (*part) ++part;
  }
  return true;
}

bool LoaderIsMovieFormat(int32_t format) { return format == FileFormat_SWF || format == FileFormat_OwnMovie; }

bool LoaderIsImageFormat(int32_t format, bool fromBytes) {
  // KTX counts only for a source opened by path, never for a byte block.
  return (format >= 10 && format <= 19) || (format >= 21 && format <= 24) || (!fromBytes && format == FileFormat_KTX);
}

}  // namespace

LoaderImpl::LoaderImpl(ResourceLibHolder* holder, bool debugHeap) : debugHeap_(debugHeap) {
  lib_ = holder ? holder->GetLib() : nullptr;
  if (lib_) lib_->AddRef();
  // Every loader's bag holds a log state, so kit code always finds one; until the host gives
  // its own log, messages go to the process-wide one.
  if (Log* log = new ProcessLog) {
    states_.SetLog(log);
    log->Release();
  }
  LoaderInstallState(&states_, State_ImageCreator, new Render::ImageCreator(nullptr));
  LoaderInstallState(&states_, State_TextClipboard, new TextClipboard);
  if (auto* keys = new TextKeyMap) {
    // The key map gets its defaults before it is installed.
    keys->InitDefault();
    LoaderInstallState(&states_, State_TextKeyMap, keys);
  }
}

LoaderImpl::~LoaderImpl() {
  // Queued tasks are abandoned first; then each cached URL buffer loses the cache's reference
  // before the cache is cleared, and the library reference goes last.
  CancelLoadTasks();
  urlCache_.ForEach([](const String&, MemoryBuffer*& buffer) { buffer->Release(); });
  urlCache_.Clear();
  if (lib_) lib_->Release();
}

// ---------------------------------------------------------------------------------------------
// Movies

MovieDefImpl* LoaderImpl::CreateMovie(const char* url, uint32_t loadFlags, size_t arena) {
  // Each call takes its own LoadStates from this loader, and the local reference is released
  // whatever the outcome.
  auto* loadStates = new LoadStates(this);
  if (!loadStates) return nullptr;
  if (loadFlags & Load_Marker) loadStates->SetMarker(true);
  MovieDefImpl* result = nullptr;
  if (loadStates->GetResourceLib()) {
    URLBuilder::LocationInfo location;
    // Use 0 marks a request from the host rather than a name a movie gives: it skips the folder
    // check and is the only case that may fetch from the network.
    location.Use = 0;
    location.FileName = url ? url : "";
    result = CreateMovieFromURL(loadStates, location, loadFlags, nullptr, arena);
  }
  loadStates->Release();
  return result;
}

MovieDefImpl* LoaderImpl::CreateMovieFromURL(LoadStates* loadStates, const URLBuilder::LocationInfo& location,
                                             uint32_t loadFlags, ImportStack* importStack, size_t arena) {
  ResourceLib* lib = loadStates->GetResourceLib();
  if (!lib) return nullptr;
  if (location.Use != 0 && !LoaderIsConfinedName(location.FileName)) {
    loadStates->LogError("Loader refused to open \"%s\" named by a movie: it lies outside the movie's folder",
                         LoaderRedactURL(location.FileName).ToCStr());
    return nullptr;
  }
  String url;
  loadStates->BuildURL(&url, location);
  // Image packer parameters force a load that is waited for and bound separately.
  if (loadStates->GetBindStates()->GetImagePackerParams()) loadFlags |= Load_WaitCompletion | Load_BindSeparately;
  FileOpener* opener = loadStates->GetBindStates()->GetFileOpener();
  // The modify time is part of the key, so a different time reported by the opener yields a
  // different data definition; without an opener it is 0.
  const int64_t modifyTime = opener ? opener->GetFileModifyTime(url.ToCStr()) : 0;
  // With kLoadNoImageCreatorKey the image creator is left out of the key.
  const ResourceKey key = MakeMovieDataKey(url.ToCStr(), modifyTime, opener, loadStates->GetImageCreator(loadFlags));

  BindHandle handle;
  const int state = lib->BindResourceKey(&handle, key);
  if (state == BindHandle::State_Invalid) return nullptr;
  // Any state other than NeedsResolve means another caller produces or produced this data, so this
  // call waits for it and then only binds.
  if (state != BindHandle::State_NeedsResolve) {
    Resource* found = handle.WaitForResolve();
    if (!found) {
      loadStates->LogError("%s", handle.GetErrorMessage());
      return nullptr;
    }
    auto* dataDef = static_cast<MovieDataDef*>(found);
    loadStates->SetRelativePath(dataDef);
    MovieBindTask* bindTask = nullptr;
    // Only movie formats get a bind task; image data binds without one.
    MovieDefImpl* movieDef = BindMovieData(loadStates, dataDef, loadFlags,
                                           LoaderIsMovieFormat(dataDef->GetFileFormat()) ? &bindTask : nullptr,
                                           importStack, arena);
    dataDef->Release();
    MovieDefImpl* result =
        movieDef ? CheckImportRecursion(movieDef, bindTask, loadStates, loadFlags, importStack) : nullptr;
    if (bindTask) bindTask->Release();
    return result;
  }

  const String shownUrl = LoaderRedactURL(url);
  File* file = nullptr;
  if (LoaderIsNetworkProtocol(url)) {
    // Only the host's own request reaches the network: a URL that a movie names (an import, an
    // image, a script's load) must not make the viewer fetch from elsewhere.
    if (location.Use != 0) {
      loadStates->LogError("Loader refused to fetch \"%s\" named by a movie", shownUrl.ToCStr());
    } else if (MemoryBuffer* bytes = FetchURL(url)) {
      // An empty fetch leaves the file null, so it fails like a file that cannot be opened.
      if (bytes->GetSize() > 0) file = new MemoryFile(url.ToCStr(), bytes->GetData(), int32_t(bytes->GetSize()), bytes);
      bytes->Release();
    }
  } else {
    file = loadStates->OpenFile(url.ToCStr(), loadFlags);
  }
  if (!file) {
    // The error is recorded on the slot, so callers waiting on the same key get it through
    // GetErrorMessage.
    handle.GetSlot()->SetError(LoaderMessage("Loader failed to open \"", shownUrl, "\"\n").ToCStr());
    return nullptr;
  }
  MovieDefImpl* movieDef =
      ProduceMovie(loadStates, handle.GetSlot(), key, file, url, shownUrl, loadFlags, importStack, arena, false);
  file->Release();
  return movieDef;
}

MovieDefImpl* LoaderImpl::CreateMovieFromBytes(LoadStates* loadStates, const uint8_t* data, size_t size,
                                               uint32_t loadFlags, ImportStack* importStack, size_t arena) {
  ResourceLib* lib = loadStates->GetResourceLib();
  if (!lib) return nullptr;
  if (loadStates->GetBindStates()->GetImagePackerParams()) loadFlags |= Load_WaitCompletion | Load_BindSeparately;
  // Every block has a name of its own; a key already taken (which the unique stamp should make
  // impossible) is never shared, another stamp is tried.
  BindHandle handle;
  ResourceKey key;
  char name[40];
  // Up to four stamps are tried, each with a cleared handle; only a NeedsResolve handle belongs to
  // this call, and Invalid ends it at once.
  for (int attempt = 0; attempt < 4 && handle.GetState() != BindHandle::State_NeedsResolve; ++attempt) {
    const uint64_t tick = LoaderNextBytesTick();
    // The name is 24 characters, inside the 40-byte buffer; e.g. tick 42 gives
    // "*Bytes@000000000000002A*", and the tick also serves as the key's modify time.
    std::snprintf(name, sizeof(name), "*Bytes@%016" PRIX64 "*", tick);
    key = MakeMovieDataKey(name, int64_t(tick), nullptr, nullptr);
    handle.Clear();
    if (lib->BindResourceKey(&handle, key) == BindHandle::State_Invalid) return nullptr;
  }
  if (handle.GetState() != BindHandle::State_NeedsResolve) return nullptr;

  // A copy, so that a load that goes on after this call does not depend on the caller's bytes.
  MemoryBuffer* bytes = new MemoryBuffer;
  // A null pointer, zero size, a size above INT32_MAX (MemoryFile takes an int32 length) or a
  // failed resize still yields a file, but an empty one, whose format DetectFileFormat reports as
  // unknown.
  const bool copied = bytes && data && size > 0 && size <= size_t(INT32_MAX) && bytes->Bytes.Resize(size);
  if (copied) std::memcpy(bytes->Bytes.GetData(), data, size);
  File* file = bytes ? new MemoryFile(name, copied ? bytes->GetData() : nullptr, copied ? int32_t(size) : 0, bytes)
                     : nullptr;
  if (bytes) bytes->Release();
  const String url(name);
  if (!file) {
    handle.GetSlot()->SetError(LoaderMessage("Failed to load SWF file \"", url, "\"\n").ToCStr());
    return nullptr;
  }
  MovieDefImpl* movieDef =
      ProduceMovie(loadStates, handle.GetSlot(), key, file, url, url, loadFlags, importStack, arena, true);
  file->Release();
  return movieDef;
}

// The producer's road once the source is open: format, data definition, header, binding, slot,
// and the start of the work.
MovieDefImpl* LoaderImpl::ProduceMovie(LoadStates* loadStates, ResourceSlot* slot, const ResourceKey& key, File* file,
                                       const String& url, const String& shownUrl, uint32_t loadFlags,
                                       ImportStack* importStack, size_t arena, bool fromBytes) {
  const int32_t format = DetectFileFormat(file);
  const bool movie = LoaderIsMovieFormat(format);
  // The message goes both to the log and to the slot, so callers waiting on this key see it too.
  if (format == FileFormat_SWF && (loadFlags & Load_OwnFormatOnly)) {
    const String text = LoaderMessage("Failed loading SWF file \"", shownUrl, "\" - ORL file format expected");
    loadStates->LogError("%s", text.ToCStr());
    slot->SetError(text.ToCStr());
    return nullptr;
  }
  // Non-movie data passes only when image files are requested and the format counts as an image
  // for this kind of source.
  if (!movie && !((loadFlags & Load_ImageFiles) && LoaderIsImageFormat(format, fromBytes))) {
    const String text = LoaderMessage("Unknown file format at URL \"", shownUrl, "\"");
    loadStates->LogError("%s", text.ToCStr());
    slot->SetError(text.ToCStr());
    return nullptr;
  }

  const String loadFailure = LoaderMessage("Failed to load SWF file \"", shownUrl, "\"\n");
  // The heap is a debug heap when either the loader or this load asks for one.
  auto* dataDef = new MovieDataDef(key, format, url.ToCStr(), debugHeap_ || (loadFlags & Load_DebugHeap), arena);
  if (!dataDef || !dataDef->IsValid()) {
    if (dataDef) dataDef->Release();
    slot->SetError(loadFailure.ToCStr());
    return nullptr;
  }
  loadStates->SetRelativePath(dataDef);

  MovieLoadTask* loadTask = nullptr;
  MovieBindTask* bindTask = nullptr;
  MovieDefImpl* movieDef = nullptr;
  if (movie) {
    loadTask = new MovieLoadTask(dataDef, loadStates, loadFlags);
    // The header is read on this thread before the slot resolves, so data whose header fails is
    // never handed to other callers, only the slot's error.
    if (!loadTask || !loadTask->IsValid() || !loadTask->ReadHeader(file)) {
      if (loadTask) loadTask->Release();
      dataDef->Release();
      slot->SetError(loadFailure.ToCStr());
      return nullptr;
    }
    // Byte blocks always bind here, even with Load_BindSeparately; a URL load with that flag binds
    // only after the slot is resolved below.
    if (fromBytes || !(loadFlags & Load_BindSeparately)) {
      movieDef = BindMovieData(loadStates, dataDef, loadFlags, &bindTask, importStack, arena);
    }
  } else {
    movieDef = BindMovieData(loadStates, dataDef, loadFlags, nullptr, importStack, arena);
  }

  // From here on other callers find the definition, even while it is still loading.
  slot->Resolve(dataDef);
  // Also reached when the first bind returned null; if this bind fails too, the data stays
  // resolved in the library but the call returns null.
  if (!movieDef) movieDef = BindMovieData(loadStates, dataDef, loadFlags, movie ? &bindTask : nullptr, importStack, arena);
  if (!movieDef) {
    if (loadTask) loadTask->Release();
    dataDef->Release();
    return nullptr;
  }

  if (loadTask) {
    // Bound up front: each frame is bound as soon as it is loaded, on the load's thread.
    if (bindTask && !(loadFlags & Load_BindSeparately)) {
      loadTask->AttachBindTask(bindTask);
      bindTask->Release();
      bindTask = nullptr;
    }
    // Under Load_WaitCompletion, or when no task manager takes the task, the load runs on this
    // thread.
    if ((loadFlags & Load_WaitCompletion) || !loadStates->SubmitTask(loadTask)) loadTask->Execute();
    loadTask->Release();
  } else {
    auto* imageTask = new ImageLoadTask(loadStates, dataDef, movieDef, file, format);
    bool ran = false;
    if (imageTask &&
        ((loadFlags & (Load_WaitCompletion | Load_BindSeparately)) || !loadStates->SubmitTask(imageTask))) {
      imageTask->Execute();
      ran = true;
    }
    // Only a task that ran here can be checked for its image; a submitted task counts as success
    // for now.
    const bool noImage = !imageTask || (ran && !imageTask->GetImageResource());
    if (imageTask) imageTask->Release();
    if (noImage) {
      movieDef->Release();
      dataDef->Release();
      return nullptr;
    }
  }
  dataDef->Release();
  // The data reference is dropped; the movie definition's reference passes to
  // CheckImportRecursion, which returns it or releases it.
  MovieDefImpl* result = CheckImportRecursion(movieDef, bindTask, loadStates, loadFlags, importStack);
  if (bindTask) bindTask->Release();
  return result;
}

MovieDefImpl* LoaderImpl::BindMovieData(LoadStates* loadStates, MovieDataDef* dataDef, uint32_t loadFlags,
                                        MovieBindTask** bindTaskOut, ImportStack* importStack, size_t arena) {
  ResourceLib* lib = loadStates->GetResourceLib();
  if (!lib) return nullptr;
  // The key pairs the data with the bind states, so the same data bound under different states
  // gives distinct definitions.
  const ResourceKey key = MakeMovieDefKey(dataDef, loadStates->GetBindStates());
  BindHandle handle;
  const int state = lib->BindResourceKey(&handle, key);
  if (state == BindHandle::State_Invalid) return nullptr;
  if (state == BindHandle::State_NeedsResolve) {
    auto* movieDef = new MovieDefImpl(dataDef, loadStates->GetBindStates(), this, loadFlags, &states_, nullptr, false,
                                      arena);
    MovieBindTask* bindTask = nullptr;
    // A bind task is made only when the caller asks for one; if it cannot be made, the new
    // definition is released and the slot gets the bind error.
    if (movieDef && movieDef->IsValid() && bindTaskOut) {
      bindTask = new MovieBindTask(loadStates, movieDef, importStack);
      if (!bindTask) {
        movieDef->Release();
        movieDef = nullptr;
      }
    }
    if (!movieDef || !movieDef->IsValid()) {
      if (movieDef) movieDef->Release();
      const String text =
          LoaderMessage("Failed to bind SWF file \"", LoaderRedactURL(String(dataDef->GetFileURL())), "\"\n");
      handle.GetSlot()->SetError(text.ToCStr());
      return nullptr;
    }
    // With no bind task the bind data is marked finished before the slot resolves.
    if (!bindTaskOut) movieDef->GetBindData()->SetFinished();
    handle.GetSlot()->Resolve(movieDef);
    if (bindTaskOut) *bindTaskOut = bindTask;
    return movieDef;
  }
  // Another caller made or is making this definition, so the bind-task out-parameter is left as it
  // was and that caller's task does the binding.
  Resource* found = handle.WaitForResolve();
  if (!found) {
    loadStates->LogError("%s", handle.GetErrorMessage());
    return nullptr;
  }
  return static_cast<MovieDefImpl*>(found);
}

MovieDefImpl* LoaderImpl::CheckImportRecursion(MovieDefImpl* movieDef, MovieBindTask* bindTask,
                                               LoadStates* loadStates, uint32_t loadFlags, ImportStack* importStack) {
  // The bind task runs now under Load_WaitCompletion, or when no task manager takes it.
  if (bindTask) {
    if ((loadFlags & Load_WaitCompletion) || !loadStates->SubmitTask(bindTask)) bindTask->Execute();
  }
  ImportStack* node = importStack;
  while (node && node->Def != movieDef) node = node->Next;
  if (node && !node->Next) {
    // The movie that asked for this import imports itself: nothing to wait for.
    return movieDef;
  }
  MovieDefImpl* importer = nullptr;
  // The importer is the stack's last node; e.g. a stack A then B gives importer B.
  for (ImportStack* n = importStack; n; n = n->Next) importer = n->Def;
  // Recursion is reported when the movie sits deeper in the stack, or when waiting on it would
  // close a circle of importers; otherwise the importer is marked as waiting until the bind wait
  // ends.
  if (!node && (!importer || BeginImportWait(importer, movieDef))) {
    bool bound = true;
    if (loadFlags & Load_WaitCompletion) {
      bound = movieDef->WaitForBindState(MovieBindData::Bind_LastFrame);
    } else if (loadFlags & Load_WaitFrame1) {
      bound = movieDef->WaitForBindState(MovieBindData::Bind_FirstFrame);
    }
    if (importer) EndImportWait(importer);
    // A failed wait releases the caller's reference and returns null.
    if (!bound) {
      movieDef->Release();
      return nullptr;
    }
    return movieDef;
  }
  // The message lists the stack from first to last and then this movie, each URL redacted.
  String chain;
  for (ImportStack* n = importStack; n; n = n->Next) {
    chain.AppendString(LoaderRedactURL(String(n->Def ? n->Def->GetFileURL() : "")));
    chain.AppendText("\n");
  }
  chain.AppendString(LoaderRedactURL(String(movieDef->GetFileURL())));
  loadStates->LogError("Recursive import detected. Import stack:\n%s", chain.ToCStr());
  movieDef->Release();
  return nullptr;
}

bool LoaderImpl::BeginImportWait(MovieDefImpl* importer, MovieDefImpl* imported) {
  Lock::Locker hold(&lock_);
  // Follow who waits for whom from the import: reaching the importer closes a circle.
  MovieDefImpl* at = imported;
  // The walk is capped at the map's size plus one steps, so an existing circle cannot loop
  // forever; e.g. with B waiting on C and C on A, A asking to wait on B reaches A in two steps and
  // is refused.
  for (size_t steps = 0; at && steps <= importWaits_.GetSize(); ++steps) {
    if (at == importer) return false;
    MovieDefImpl** next = importWaits_.Get(at);
    at = next ? *next : nullptr;
  }
  return importWaits_.Set(importer, imported);
}

void LoaderImpl::EndImportWait(MovieDefImpl* importer) {
  Lock::Locker hold(&lock_);
  importWaits_.Remove(importer);
}

// ---------------------------------------------------------------------------------------------
// Formats, fetches and tasks

int32_t LoaderImpl::DetectFileFormat(File* file) {
  if (!file) return FileFormat_None;
  // The start position is restored on every exit, so the caller goes on reading from where it was.
  const int32_t position = file->Tell();
  uint8_t b[4] = {0, 0, 0, 0};
  const int32_t n = file->Read(b, 4);
  if (n < 1) {
    if (position >= 0) file->Seek(position, File::Seek_Set);
    return FileFormat_Unknown;
  }
  // The text is compared with the bytes after the first, and only when enough were read; e.g. a
  // 2-byte read "FW" fails next("WS").
  auto next = [&](const char* text) {
    const int32_t length = int32_t(std::strlen(text));
    return n >= 1 + length && std::memcmp(b + 1, text, size_t(length)) == 0;
  };
  int32_t format = FileFormat_Unknown;
  switch (b[0]) {
    case 'C':
      if (next("WS")) format = FileFormat_SWF;
      else if (next("ZL")) format = FileFormat_OwnMovie;
      break;
    case 'F': if (next("WS")) format = FileFormat_SWF; break;
    case 'O': if (next("RL")) format = FileFormat_OwnMovie; break;
    case 'G':
      if (next("IF8")) format = FileFormat_GIF;
      else if (n >= 4 && b[1] == 'X' && b[2] == 'T' && b[3] == 0) format = FileFormat_GXT;
      break;
    case 'D': if (next("DS")) format = FileFormat_DDS; break;
    case 0x89: if (next("PNG")) format = FileFormat_PNG; break;
    case 0xAB: if (next("KTX")) format = FileFormat_KTX; break;
    case 0xFF: if (n >= 2 && b[1] == 0xD8) format = FileFormat_JPEG; break;
    // Three bytes are read 44 bytes past the start position; a failed seek or short read leaves
    // the format unknown.
    case '4': {
      uint8_t pvr[3] = {0, 0, 0};
      if (position >= 0 && file->Seek(position + 44, File::Seek_Set) == position + 44 && file->Read(pvr, 3) == 3 &&
          std::memcmp(pvr, "PVR", 3) == 0) {
        format = FileFormat_PVR;
      }
      break;
    }
    default: break;
  }
  if (position >= 0) file->Seek(position, File::Seek_Set);
  // With no signature match, a ".tga" extension in any case decides.
  if (format == FileFormat_Unknown) {
    const char* path = file->GetFilePath();
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (dot && String::CompareNoCase(dot, ".tga") == 0) format = FileFormat_TGA;
  }
  return format;
}

MemoryBuffer* LoaderImpl::FetchURL(const String& url) {
  {
    Lock::Locker hold(&lock_);
    if (MemoryBuffer** cached = urlCache_.Get(url)) {
      (*cached)->AddRef();
      return *cached;
    }
  }
  auto* buffer = new MemoryBuffer;
  if (!buffer) return nullptr;
  if (!HttpRequest(&buffer->Bytes, url, HttpRequest_Get)) {
    buffer->Release();
    return nullptr;
  }
  Lock::Locker hold(&lock_);
  if (MemoryBuffer** cached = urlCache_.Get(url)) {
    // Fetched twice at once: keep the first.
    buffer->Release();
    (*cached)->AddRef();
    return *cached;
  }
  // The cache takes its own reference and the caller keeps the creation one; if Add fails the
  // buffer is returned uncached.
  if (urlCache_.Add(url, buffer)) buffer->AddRef();  // the cache's reference
  return buffer;
}

// The entry is removed under the lock and released after it, so the buffer's release never runs
// while the lock is held; holders of other references keep the buffer.
void LoaderImpl::ReleaseURLData(const String& url) {
  MemoryBuffer* released = nullptr;
  {
    Lock::Locker hold(&lock_);
    if (MemoryBuffer** cached = urlCache_.Get(url)) {
      released = *cached;
      urlCache_.Remove(url);
    }
  }
  if (released) released->Release();
}

size_t LoaderImpl::GetURLCacheSize() {
  Lock::Locker hold(&lock_);
  return urlCache_.GetSize();
}

void LoaderImpl::RegisterLoadTask(LoadTask* task) {
  Lock::Locker hold(&lock_);
  tasks_.PushBack(task);
}

void LoaderImpl::UnregisterLoadTask(LoadTask* task) {
  Lock::Locker hold(&lock_);
  // The first match is removed and the order of the rest is kept; a task that is not listed is
  // ignored.
  for (size_t i = 0; i < tasks_.GetSize(); ++i) {
    if (tasks_[i] == task) {
      for (size_t j = i + 1; j < tasks_.GetSize(); ++j) tasks_[j - 1] = tasks_[j];
      tasks_.Resize(tasks_.GetSize() - 1);
      return;
    }
  }
}

size_t LoaderImpl::GetLoadTaskCount() {
  Lock::Locker hold(&lock_);
  return tasks_.GetSize();
}

void LoaderImpl::CancelLoadTasks() {
  // GetStateAddRef returns a counted manager, released at the end; with no manager the task list
  // is left as it is.
  auto* manager = static_cast<TaskManager*>(states_.GetStateAddRef(State_TaskManager));
  if (!manager) return;
  ArrayBuf<LoadTask*> live;
  {
    Lock::Locker hold(&lock_);
    // The list is copied and cleared under the lock, and tasks are abandoned outside it: a task
    // released then unregisters through the same lock and finds nothing to remove.
    for (size_t i = 0; i < tasks_.GetSize(); ++i) live.PushBack(tasks_[i]);
    tasks_.Clear();
  }
  for (size_t i = 0; i < live.GetSize(); ++i) manager->AbandonTask(live[i]);
  manager->Release();
}

}  // namespace Calyxa::Orl
