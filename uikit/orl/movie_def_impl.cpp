/*
 * Binds a shared MovieDataDef to a set of bind states, and creates movie instances from the
 * result. MovieDefImpl keeps references to the data definition, the bind states and the loader,
 * and owns a MovieBindData that may live on a heap created for it. Its resource key pairs the data
 * definition's address with the bind states compared by value. Character, export and font lookups
 * read the data definition's tables. They resolve each handle either directly or through the
 * binding's index table, and they fall back to imported definitions, recursing into those.
 * Observers registered under lock_ are told when the definition is destroyed.
 */
#include "uikit/orl/movie_def_impl.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/loader_impl.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/script_support.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

// Either pointer may be null; each one held gets a reference here, and the destructor drops it.
MovieDefKeyData::MovieDefKeyData(MovieDataDef* dataDef, BindStates* bindStates) : DataDef(dataDef), States(bindStates) {
  if (DataDef) DataDef->AddRef();
  if (States) States->AddRef();
}

MovieDefKeyData::~MovieDefKeyData() {
  if (DataDef) DataDef->Release();
  if (States) States->Release();
}

namespace {

class MovieDefKeyInterface final : public ResourceKeyInterface {
 public:
  void AddRef(void* data) override { static_cast<MovieDefKeyData*>(data)->AddRef(); }
  void Release(void* data) override { static_cast<MovieDefKeyData*>(data)->Release(); }
  uint32_t GetKeyType(void*) override { return Key_MovieDef; }
  // XOR makes the hash ignore the order of the states; null States adds zeros, and the last step
  // folds high bits down: x ^ (x >> 7).
  uint64_t GetHashCode(void* data) override {
    const auto* d = static_cast<MovieDefKeyData*>(data);
    uint64_t x = uint64_t(reinterpret_cast<uintptr_t>(d->DataDef));
    for (unsigned i = 0; i < BindStates::kCount; ++i) {
      x ^= uint64_t(reinterpret_cast<uintptr_t>(d->States ? d->States->GetState(i) : nullptr));
    }
    return x ^ (x >> 7);
  }
  bool KeyEquals(void* data, const ResourceKey& other) override {
    // Keys from any other interface never compare equal, which also makes the cast of other's data
    // below valid.
    if (other.GetInterface() != this) return false;
    const auto* a = static_cast<MovieDefKeyData*>(data);
    const auto* b = static_cast<MovieDefKeyData*>(other.GetData());
    if (a->DataDef != b->DataDef) return false;
    // When either side has no states, they are equal only if both have none; otherwise the states
    // compare by value and the data definitions by address.
    if (!a->States || !b->States) return a->States == b->States;
    return *a->States == *b->States;
  }
};

// KeyEquals compares interface pointers, so every movie-definition key must use this one instance.
MovieDefKeyInterface gMovieDefKeyInterface;

// "<prefix> \"<file name>\"": heaps are named after the file, so memory reports tell movies
// apart.
String MovieDefHeapName(const char* prefix, const char* url) {
  String name(prefix);
  name.AppendText("\"");
  name.AppendText(String::GetFileName(url ? url : ""));
  name.AppendText("\"");
  return name;
}

bool MovieDefEndsWithNoCase(const String& text, const char* ending) {
  // A case-insensitive suffix test; it is false when the text is shorter than the ending.
  const size_t n = std::strlen(ending);
  return text.GetSize() >= n && String::CompareNoCase(text.ToCStr() + text.GetSize() - n, ending) == 0;
}

}  // namespace

ResourceKey MakeMovieDefKey(MovieDataDef* dataDef, BindStates* bindStates) {
  auto* data = new MovieDefKeyData(dataDef, bindStates);
  if (!data) return ResourceKey();
  ResourceKey key(&gMovieDefKeyInterface, data);
  // The creation reference is dropped once the key holds the data, so the key keeps it alive.
  data->Release();
  return key;
}

MovieDefImpl::MovieDefImpl(MovieDataDef* dataDef, BindStates* bindStates, LoaderImpl* loader, uint32_t loadFlags,
                           StateBag* parentBag, MemoryHeap* heap, bool complete, size_t arena)
    : dataDef_(dataDef), bindStates_(bindStates), loader_(loader), loadFlags_(loadFlags), stateBag_(parentBag) {
  // dataDef must not be null; the bind states and the loader are optional.
  dataDef_->AddRef();
  if (bindStates_) bindStates_->AddRef();
  if (loader_) loader_->AddRef();
  bool ownHeap = false;
  // A heap is created only when the caller gives none and a global heap exists; ownHeap records
  // that this code must release it.
  if (!heap && GlobalHeap) {
    MemoryHeap::HeapDesc desc;
    desc.Flags = (loadFlags & LoaderImpl::Load_DebugHeap) ? unsigned(MemoryHeap::Heap_UserDebug) : 0u;
    desc.MinAlign = 16;
    desc.Granularity = 4096;
    desc.Reserve = 4096;
    desc.Threshold = ~size_t(0);
    desc.Limit = 0;
    desc.HeapId = 2;
    desc.Arena = arena;
    heap = GlobalHeap->CreateHeap(MovieDefHeapName("MovieDef  ", dataDef->GetFileURL()).ToCStr(), desc);
    ownHeap = heap != nullptr;
  }
  // Without a heap, bindData_ stays null.
  if (!heap) return;
  // An image read in one go has nobody to wait for its binding.
  const char* url = dataDef->GetFileURL();
  const bool imageProtocol = dataDef->GetFileFormat() == FileFormat_SWF &&
                             (std::strncmp(url, "img://", 6) == 0 || std::strncmp(url, "imgps://", 8) == 0);
  bindData_ = new (heap) MovieBindData(heap, dataDef, this, loadFlags, !imageProtocol);
  if (!bindData_) {
    // Nothing else holds the new heap yet, so it is released here when the allocation fails.
    if (ownHeap) heap->Release();
    return;
  }
  // The heap goes with the binding, which a running bind task may hold beyond the definition.
  if (ownHeap) heap->SetReleaseOnFree(bindData_);
  // For a load already complete, progress jumps straight to all loaded frames and the header's
  // file length.
  if (complete) bindData_->SetProgress(dataDef->GetLoadingFrame(), dataDef->GetHeader().FileLength);
}

MovieDefImpl::~MovieDefImpl() {
  // Observers are copied and cleared under the lock, so OnDestroy runs without lock_ held and a
  // RemoveObserver from it finds nothing.
  ArrayBuf<MovieDefObserver*> observers;
  {
    Lock::Locker hold(&lock_);
    observers_.ForEach([&](const void* const&, MovieDefObserver*& observer) { observers.PushBack(observer); });
    observers_.Clear();
  }
  for (size_t i = 0; i < observers.GetSize(); ++i) observers[i]->OnDestroy(this);
  if (bindData_) {
    // The binding is detached before release because a running bind task may still hold it.
    bindData_->Detach();
    bindData_->Release();
  }
  if (bindStates_) bindStates_->Release();
  if (loader_) loader_->Release();
  dataDef_->Release();
}

ResourceKey MovieDefImpl::GetKey() { return MakeMovieDefKey(dataDef_, bindStates_); }

int32_t MovieDefImpl::GetVersion() const { return dataDef_->GetVersion(); }
uint32_t MovieDefImpl::GetFrameCount() const { return dataDef_->GetFrameCount(); }
float MovieDefImpl::GetFrameRate() const { return dataDef_->GetFrameRate(); }
// This reports frames bound, from the binding, not frames read, as MovieDataDef::GetLoadingFrame
// does.
uint32_t MovieDefImpl::GetLoadingFrame() const { return bindData_->GetBoundFrames(); }
uint32_t MovieDefImpl::GetSWFFlags() const { return dataDef_->GetSWFFlags(); }
const char* MovieDefImpl::GetFileURL() const { return dataDef_->GetFileURL(); }
uint32_t MovieDefImpl::GetFileAttributes() const { return dataDef_->GetFileAttributes(); }
const ExporterInfo* MovieDefImpl::GetExporterInfo() const { return dataDef_->GetExporterInfo(); }
MemoryHeap* MovieDefImpl::GetDataHeap() const { return dataDef_->GetLoadData()->GetHeap(); }
MemoryHeap* MovieDefImpl::GetImageHeap() const { return dataDef_->GetImageHeap(); }

RectF MovieDefImpl::GetFrameRect() const {
  const RectF& twips = dataDef_->GetFrameRect();
  RectF r;
  // The header rect is in twips, 20 to the pixel: 11000 twips gives 550.
  r.x1 = twips.x1 * 0.05f;
  r.y1 = twips.y1 * 0.05f;
  r.x2 = twips.x2 * 0.05f;
  r.y2 = twips.y2 * 0.05f;
  return r;
}

float MovieDefImpl::GetWidth() const {
  const RectF& r = dataDef_->GetFrameRect();
  // Rounded up: a width of 10001 twips gives 500.05 and then 501.
  return std::ceil((r.x2 - r.x1) * 0.05f);
}

float MovieDefImpl::GetHeight() const {
  const RectF& r = dataDef_->GetFrameRect();
  return std::ceil((r.y2 - r.y1) * 0.05f);
}

uint32_t MovieDefImpl::GetMetadata(uint8_t* buffer, uint32_t size) const {
  const MovieLoadData* data = dataDef_->GetLoadData();
  // A null buffer asks for the full length; otherwise the result is the count copied, so length 6
  // into size 4 copies 4 and returns 4.
  if (!buffer) return data->GetMetadataLength();
  const uint32_t n = size < data->GetMetadataLength() ? size : data->GetMetadataLength();
  if (n > 0) std::memcpy(buffer, data->GetMetadata(), n);
  return n;
}

void MovieDefImpl::WaitForLoadFinish(bool cancel) {
  MovieLoadData* data = dataDef_->GetLoadData();
  // The cancel, when asked, comes first; then the wait covers the load and then the binding.
  if (cancel) data->RequestCancel();
  data->WaitForLoadFinish();
  bindData_->WaitForFinish();
}

void MovieDefImpl::WaitForFrame(uint32_t frame) { dataDef_->GetLoadData()->WaitForFrame(frame); }

// ---------------------------------------------------------------------------------------------
// Instances

ScriptSupport* MovieDefImpl::GetScriptSupport() {
  // The AS3 file attribute chooses the support; the state comes with a reference, which each
  // caller releases.
  const StateType type = (GetFileAttributes() & kFileAttr_ActionScript3) ? State_AS3Support : State_AS2Support;
  return static_cast<ScriptSupport*>(GetStateAddRef(type));
}

MemoryHeap* MovieDefImpl::CreateMovieHeap(const char* name, const MemoryParams& params, bool debugHeap) {
  ScriptSupport* support = GetScriptSupport();
  if (!support) return nullptr;
  MemoryHeap* heap = support->CreateMovieHeap(name, params, debugHeap);
  support->Release();
  return heap;
}

MovieImpl* MovieDefImpl::CreateMovie(MemoryHeap* heap, bool initFirstFrame, State* actionControl, uint64_t userData,
                                     Render::RenderInterfaceProvider* hostContext) {
  ScriptSupport* support = GetScriptSupport();
  if (!support) return nullptr;
  // The support is released before StartMovie; the movie does not need the caller's reference to
  // it.
  MovieImpl* movie = support->CreateMovie(heap);
  support->Release();
  return StartMovie(movie, initFirstFrame, actionControl, userData, hostContext);
}

MovieImpl* MovieDefImpl::StartMovie(MovieImpl* movie, bool initFirstFrame, State* actionControl, uint64_t userData,
                                    Render::RenderInterfaceProvider* hostContext) {
  if (!movie) return nullptr;
  if (actionControl) movie->SetState(State_ActionControl, actionControl);
  // Before the root starts: its scripts may already draw into bitmaps.
  movie->SetRenderInterfaceProvider(hostContext);
  // On a failed root the movie's only reference is dropped, and the caller gets null.
  if (!movie->InitRoot(this)) {
    movie->Release();
    return nullptr;
  }
  movie->SetUserData(userData);
  if (initFirstFrame) movie->Advance(0, 0, true);
  return movie;
}

MovieImpl* MovieDefImpl::CreateInstance(const MemoryParams& params, bool initFirstFrame, State* actionControl,
                                        uint64_t userData, Render::RenderInterfaceProvider* hostContext) {
  // Named like the definition heap, e.g. MovieView "menu.swf".
  const String name = MovieDefHeapName("MovieView ", GetFileURL());
  ScriptSupport* support = GetScriptSupport();
  if (!support) return nullptr;
  MovieImpl* movie =
      support->CreateMovieInstance(name.ToCStr(), params, (loadFlags_ & LoaderImpl::Load_DebugHeap) != 0);
  support->Release();
  return StartMovie(movie, initFirstFrame, actionControl, userData, hostContext);
}

// ---------------------------------------------------------------------------------------------
// Lookups

void MovieDefImpl::ResolveHandle(const ResourceHandle& handle, ResourceBindData* out) {
  if (handle.IsIndex()) {
    // An index handle resolves through the binding table; a direct handle carries its resource and
    // gets this definition's binding.
    bindData_->GetResourceBinding().Resolve(out, handle.GetBindingIndex());
  } else {
    out->SetResource(handle.GetResource());
    out->SetBinding(&bindData_->GetResourceBinding());
  }
}

bool MovieDefImpl::LookupCharacter(uint32_t id, CharacterLookup* out) {
  // The outputs are cleared first, so a false return leaves them empty.
  out->Entry.Clear();
  out->Def = nullptr;
  out->Owner = nullptr;
  ResourceHandle handle;
  if (!dataDef_->GetResourceHandle(id, &handle)) return false;
  ResolveHandle(handle, &out->Entry);
  Resource* resource = out->Entry.GetResource();
  if (!resource) return false;
  // Only resources with the character bit fill Def; the others still return true with Def null.
  if (resource->GetResourceTypeCode() & ResourceType_CharacterDefBit) {
    out->Def = static_cast<CharacterDef*>(resource);
    // The owner is the binding's owner when the entry has a binding, and this definition
    // otherwise.
    out->Owner = out->Entry.GetBinding() ? out->Entry.GetBinding()->GetOwner() : this;
  }
  return true;
}

bool MovieDefImpl::GetNameOfExportedResource(uint32_t id, String* out) {
  return dataDef_->GetLoadData()->GetExportName(id, out);
}

bool MovieDefImpl::GetExportedResource(ResourceBindData* out, const String& name, MovieDefImpl* skip) {
  ResourceHandle handle;
  if (dataDef_->GetLoadData()->GetExport(name, &handle)) {
    ResolveHandle(handle, out);
    return true;
  }
  // The definition's own export wins; otherwise the imports are searched in order, with the same
  // skip passed down, and every copied reference is released even after a hit.
  ArrayBuf<MovieDefImpl*> imports;
  bindData_->CopyImportedDefs(&imports, skip);
  bool found = false;
  for (size_t i = 0; i < imports.GetSize(); ++i) {
    if (!found) found = imports[i]->GetExportedResource(out, name, skip);
    imports[i]->Release();
  }
  return found;
}

Resource* MovieDefImpl::GetResource(const char* exportName) {
  ResourceHandle handle;
  if (!exportName || !dataDef_->GetLoadData()->GetExport(String(exportName), &handle)) return nullptr;
  ResourceBindData entry;
  ResolveHandle(handle, &entry);
  Resource* resource = entry.GetResource();
  // The caller receives its own reference and must release it.
  if (resource) resource->AddRef();
  return resource;
}

FontResource* MovieDefImpl::FindOwnFont(const char* name, uint32_t mask, uint32_t wanted, uint32_t flags,
                                        FontSearchInfo* info) {
  for (FontRecord* r = dataDef_->GetLoadData()->GetFontRecords().Head; r; r = r->Next) {
    Font* font = r->Font;
    // Takes the first record whose masked flags equal wanted, whose name matches, and that binds
    // to a font resource.
    if (!font || (font->GetFontFlags() & mask) != wanted || !font->HasName(name)) continue;
    ResourceBindData bound;
    bindData_->GetResourceBinding().Resolve(&bound, r->BindingIndex);
    Resource* resource = bound.GetResource();
    if (!resource || !GetFontOfResource(resource)) continue;
    // Unresolved fonts report a placeholder; when flags has a bit of 0x3, fonts with and without
    // glyphs are told apart.
    if (font->GetFontFlags() & Font::Flag_NotResolved) {
      info->Result = FontSearchInfo::FoundPlaceholder;
    } else if (flags & 0x3) {
      info->Result = font->HasGlyphs() ? FontSearchInfo::Found : FontSearchInfo::FoundWithoutGlyphs;
    } else {
      info->Result = FontSearchInfo::Found;
    }
    resource->AddRef();
    return static_cast<FontResource*>(resource);
  }
  return nullptr;
}

FontResource* MovieDefImpl::FindImportedFont(const char* name, uint32_t mask, uint32_t wanted, FontSearchInfo* info) {
  for (ImportRecord* r = dataDef_->GetLoadData()->GetImportRecords().Head; r; r = r->Next) {
    // Each URL is recorded before its items are checked, so on a hit the list ends with the URL
    // where the font was found.
    info->SearchedURLs.PushBack(r->URL);
    for (uint32_t i = 0; i < r->ItemCount; ++i) {
      const ImportItem& item = r->Items[i];
      ResourceHandle handle;
      if (!dataDef_->GetResourceHandle(item.Id, &handle)) continue;
      ResourceBindData bound;
      ResolveHandle(handle, &bound);
      Font* font = GetFontOfResource(bound.GetResource());
      if (!font || (font->GetFontFlags() & mask) != wanted) continue;
      // An item matches by its import name, compared without case, or by a name of the font
      // itself.
      if (String::CompareNoCase(item.Name.ToCStr(), name) != 0 && !font->HasName(name)) continue;
      // 14 is the length of "orlfontlib.swf", so the size test only repeats the suffix test's own
      // guard.
      info->Result = r->URL.GetSize() >= 14 && MovieDefEndsWithNoCase(r->URL, "orlfontlib.swf")
                         ? FontSearchInfo::FoundInFontLib
                         : FontSearchInfo::FoundInImport;
      info->FoundURL = r->URL;
      bound.GetResource()->AddRef();
      return static_cast<FontResource*>(bound.GetResource());
    }
  }
  return nullptr;
}

FontResource* MovieDefImpl::GetFontResource(const char* name, uint32_t flags, FontSearchInfo* info) {
  FontSearchInfo unused;
  if (!info) info = &unused;
  info->Result = FontSearchInfo::NotFound;
  if (!name) return nullptr;
  // For flags 0x101: mask = 0x3 | 0 | 0x300 = 0x303 and wanted = 0x101; for flags 0x10: mask =
  // 0x13 and wanted = 0x10.
  const uint32_t mask = 0x3 | (flags & 0x10) | ((flags & 0x300) ? 0x300u : 0u);
  const uint32_t wanted = flags & 0x313;
  if (FontResource* own = FindOwnFont(name, mask, wanted, flags, info)) return own;
  if (FontResource* imported = FindImportedFont(name, mask, wanted, info)) return imported;

  Resource* exported = GetResource(name);
  // An export of this name that is not a matching font ends the search with null, and the imports
  // are not searched.
  if (exported) {
    Font* font = GetFontOfResource(exported);
    if (font && (font->GetFontFlags() & mask) == wanted) {
      info->Result = FontSearchInfo::FoundExported;
      return static_cast<FontResource*>(exported);
    }
    exported->Release();
    return nullptr;
  }
  // Only AS3 files that have import records recurse into their imported definitions.
  if (!(GetFileAttributes() & kFileAttr_ActionScript3) || !dataDef_->GetLoadData()->GetImportRecords().Head) {
    return nullptr;
  }
  ArrayBuf<MovieDefImpl*> imports;
  bindData_->CopyImportedDefs(&imports, nullptr);
  FontResource* found = nullptr;
  for (size_t i = 0; i < imports.GetSize(); ++i) {
    if (!found) found = imports[i]->GetFontResource(name, flags, info);
    imports[i]->Release();
  }
  // Nested searches overwrite Result, so a miss is reset to NotFound here.
  if (!found) info->Result = FontSearchInfo::NotFound;
  return found;
}

// ---------------------------------------------------------------------------------------------
// Walks

void MovieDefImpl::VisitImportedMovies(ImportedMovieVisitor* visitor) {
  // URLs compare without case, so each imported file is visited once even when imported several
  // times.
  HashTable<String, bool, StringHashNoCase, StringEqualNoCase> visited;
  for (ImportRecord* r = dataDef_->GetLoadData()->GetImportRecords().Head; r; r = r->Next) {
    // The walk stops at the first record whose sequence number the binding has not reached yet.
    if (r->SequenceNumber >= bindData_->GetImportedDefCount()) break;
    if (visited.Get(r->URL)) continue;
    if (MovieDefImpl* imported = bindData_->GetImportedDefAddRef(r->SequenceNumber)) {
      visitor->Visit(this, imported, r->URL.ToCStr());
      imported->Release();
    }
    // A URL counts as visited even when no definition came back for it.
    visited.Add(r->URL, true);
  }
}

namespace {

bool MovieDefVisitWanted(uint32_t type, uint32_t flags) {
  // The type without its low byte selects the case: type 0x0102 has low byte 2 and needs flags bit
  // 0x04; type 0x8300 needs 0x08.
  switch (type >> 8) {
    case 0x01: return ((type & 0xFF) == 1 && (flags & 0x02)) || ((type & 0xFF) == 2 && (flags & 0x04));
    case 0x02: return (flags & 0x01) != 0;
    case 0x04: return (flags & 0x10) != 0;
    case 0x83: return (flags & 0x08) != 0;
    case 0x84: return (flags & 0x20) != 0;
    default: return false;
  }
}

// A handle as a key of its own: the kind in the top bit, then the index or the address.
uint64_t MovieDefHandleKey(const ResourceHandle& handle) {
  // The top bit keeps indices apart from addresses: index 3 becomes 0x8000000000000003.
  return handle.IsIndex() ? (uint64_t(1) << 63) | handle.GetBindingIndex()
                          : uint64_t(reinterpret_cast<uintptr_t>(handle.GetResource()));
}

struct MovieDefKeyHash {
  uint64_t operator()(uint64_t key) const { return key ^ (key >> 29); }
};

}  // namespace

void MovieDefImpl::VisitResources(MovieResourceVisitor* visitor, uint32_t flags) {
  // Any of the low six flag bits walks this definition's own resources; Visit_Imports walks the
  // imports on its own.
  if (flags & 0x3F) {
    MovieLoadData* data = dataDef_->GetLoadData();
    // The first export of each handle names it.
    HashTable<uint64_t, String, MovieDefKeyHash> names;
    data->VisitExports([&](const String& name, const ResourceHandle& handle) {
      const uint64_t key = MovieDefHandleKey(handle);
      // Only the first export of a handle is kept, so a handle exported under several names is
      // shown with the first.
      if (!names.Get(key)) names.Add(key, name);
    });
    data->VisitResources([&](uint32_t id, const ResourceHandle& handle) {
      ResourceBindData entry;
      ResolveHandle(handle, &entry);
      Resource* resource = entry.GetResource();
      if (!resource || !MovieDefVisitWanted(resource->GetResourceTypeCode(), flags)) return;
      const String* name = names.Get(MovieDefHandleKey(handle));
      visitor->Visit(this, resource, id, name ? name->ToCStr() : nullptr);
    });
  }
  if (flags & Visit_Imports) {
    ArrayBuf<MovieDefImpl*> imports;
    // This definition is passed as the skip, so it is left out of its own import walk.
    bindData_->CopyImportedDefs(&imports, this);
    for (size_t i = 0; i < imports.GetSize(); ++i) {
      imports[i]->VisitResources(visitor, flags);
      imports[i]->Release();
    }
  }
}

void MovieDefImpl::AddObserver(MovieDefObserver* observer) {
  Lock::Locker hold(&lock_);
  // Null and an observer already present are both ignored, so each observer is held once.
  if (observer && !observers_.Get(observer)) observers_.Add(observer, observer);
}

void MovieDefImpl::RemoveObserver(MovieDefObserver* observer) {
  Lock::Locker hold(&lock_);
  observers_.Remove(observer);
}

}  // namespace Calyxa::Orl
