#pragma once
// A movie definition ready for playing: one MovieDataDef bound with one set of BindStates. Two
// loads of a file with the same seven bind states share one through the resource library;
// different bind states bind the same data apart. Binding (imports, per-binding resources) runs
// frame by frame in a MovieBindTask; playing movies, the script runtime and the display list ask
// the definition for characters, exports and fonts, and create movie instances from it.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/state_bag.h"
#include "uikit/kernel/stream.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/resource.h"
#include "uikit/orl/resource_handle.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;
namespace Render {
class RenderInterfaceProvider;
}

namespace Orl {

class BindStates;
class CharacterDef;
class FontResource;
class LoaderImpl;
class MovieDataDef;
class MovieDefImpl;
class MovieImpl;
class ScriptSupport;
struct ExporterInfo;
struct MemoryParams;

// The key data of a bound definition: the data definition and the bind states, compared by
// identity.
class MovieDefKeyData : public RefCountBase {
 public:
  MovieDefKeyData(MovieDataDef* dataDef, BindStates* bindStates);

  MovieDataDef* DataDef;
  BindStates* States;

 protected:
  ~MovieDefKeyData() override;
};

ResourceKey MakeMovieDefKey(MovieDataDef* dataDef, BindStates* bindStates);

// Told when a definition goes away (the script runtime keeps objects per definition).
class MovieDefObserver {
 public:
  virtual void OnDestroy(MovieDefImpl* movieDef) = 0;

 protected:
  ~MovieDefObserver() = default;
};

class ImportedMovieVisitor {
 public:
  virtual void Visit(MovieDefImpl* visiting, MovieDefImpl* imported, const char* importURL) = 0;

 protected:
  ~ImportedMovieVisitor() = default;
};

class MovieResourceVisitor {
 public:
  // `exportName` is null for a resource that is not exported.
  virtual void Visit(MovieDefImpl* movieDef, Resource* resource, uint32_t id, const char* exportName) = 0;

 protected:
  ~MovieResourceVisitor() = default;
};

// What a font search answers besides the font.
struct FontSearchInfo {
  enum Result : int32_t {
    NotFound = 0,
    Found = 1,              // an own font with glyphs (or no style asked for)
    FoundPlaceholder = 2,   // an own font whose glyphs come from the font library
    FoundWithoutGlyphs = 3, // an own font without glyphs
    FoundInImport = 4,
    FoundInFontLib = 5,     // imported from "orlfontlib.swf"
    FoundExported = 6,
  };
  int32_t Result = NotFound;
  ArrayBuf<String> SearchedURLs;
  String FoundURL;
};

// A character as a movie finds it: the resource (counted) with the binding it was resolved in,
// the resource as a character definition when it is one, and the definition whose binding holds
// it (the imported definition for an imported character).
struct CharacterLookup {
  ResourceBindData Entry;
  CharacterDef* Def = nullptr;
  MovieDefImpl* Owner = nullptr;
};

class MovieDefImpl : public Resource, public StateBag {
 public:
  // Visit flags of VisitResources.
  enum VisitFlags : uint32_t {
    Visit_Fonts = 0x01,
    Visit_Images = 0x02,   // images of use 1
    Visit_Images2 = 0x04,  // images of use 2
    Visit_EditTexts = 0x08,
    Visit_Type4 = 0x10,
    Visit_Sprites = 0x20,
    Visit_Imports = 0x8000,  // then the imported definitions, recursively
  };

  // Keeps references to the data definition, the bind states and the loader. Without `heap` the
  // definition makes its own, named after the file. `complete`: the data is already read in full
  // (an image shown as a movie), so its frames count as bound.
  MovieDefImpl(MovieDataDef* dataDef, BindStates* bindStates, LoaderImpl* loader, uint32_t loadFlags,
               StateBag* parentBag, MemoryHeap* heap = nullptr, bool complete = false, size_t arena = 0);

  bool IsValid() const { return bindData_ != nullptr; }
  ResourceKey GetKey() override;
  uint32_t GetResourceTypeCode() const override { return ResourceType_MovieDef; }
  // States set on the definition override the loader's for everything made from it.
  StateBag* GetStateBag() override { return &stateBag_; }

  MovieDataDef* GetDataDef() const { return dataDef_; }
  BindStates* GetBindStates() const { return bindStates_; }
  LoaderImpl* GetLoader() const { return loader_; }
  MovieBindData* GetBindData() const { return bindData_; }
  uint32_t GetLoadFlags() const { return loadFlags_; }
  MemoryHeap* GetBindHeap() const { return bindData_ ? bindData_->GetHeap() : nullptr; }

  int32_t GetVersion() const;
  uint32_t GetFrameCount() const;
  float GetFrameRate() const;
  // The bound frames.
  uint32_t GetLoadingFrame() const;
  // Pixels: the header rectangle times 0.05, the size rounded up.
  RectF GetFrameRect() const;
  float GetWidth() const;
  float GetHeight() const;
  uint32_t GetSWFFlags() const;
  const char* GetFileURL() const;
  uint32_t GetFileAttributes() const;
  // Without a buffer the metadata's length; else the bytes copied.
  uint32_t GetMetadata(uint8_t* buffer, uint32_t size) const;
  const ExporterInfo* GetExporterInfo() const;
  MemoryHeap* GetDataHeap() const;
  MemoryHeap* GetImageHeap() const;

  // Waits for the load to end (asking it to stop first when `cancel`), then for the bind task.
  void WaitForLoadFinish(bool cancel);
  void WaitForFrame(uint32_t frame);
  uint32_t GetBindState() const { return bindData_->GetBindState(); }
  // Waits until the binding has one of the bits (Bind_FirstFrame, Bind_LastFrame); false when it
  // stopped without them.
  bool WaitForBindState(uint32_t bits) { return bindData_->WaitForBindState(bits); }

  // Movie instances: a counted heap from the script support (ActionScript 3 or 2 as the file
  // says), a movie on it, or both at once. Null when the support state is absent or fails.
  // `hostContext` (may be null) is the host's render interfaces, which the movie's drawable images
  // use: given here, they reach the scripts that run while the movie starts (a movie without them
  // finds the back end at its first drawn frame).
  MemoryHeap* CreateMovieHeap(const char* name, const MemoryParams& params, bool debugHeap);
  MovieImpl* CreateMovie(MemoryHeap* heap, bool initFirstFrame, State* actionControl, uint64_t userData,
                         Render::RenderInterfaceProvider* hostContext = nullptr);
  MovieImpl* CreateInstance(const MemoryParams& params, bool initFirstFrame, State* actionControl, uint64_t userData,
                            Render::RenderInterfaceProvider* hostContext = nullptr);

  void VisitImportedMovies(ImportedMovieVisitor* visitor);
  void VisitResources(MovieResourceVisitor* visitor, uint32_t flags);
  // The export of that name, through this binding; counted, or null.
  Resource* GetResource(const char* exportName);
  // The font of that name and style among own fonts, imports and exports; counted, or null.
  FontResource* GetFontResource(const char* name, uint32_t flags, FontSearchInfo* info);

  bool LookupCharacter(uint32_t id, CharacterLookup* out);
  bool GetNameOfExportedResource(uint32_t id, String* out);
  // The export in this movie, else in its imports in import order (leaving out `skip`).
  bool GetExportedResource(ResourceBindData* out, const String& name, MovieDefImpl* skip);
  // Whether this definition imports from that one.
  bool ImportsFrom(MovieDefImpl* movieDef) { return bindData_->IsImport(movieDef); }
  void AddObserver(MovieDefObserver* observer);
  void RemoveObserver(MovieDefObserver* observer);

 protected:
  ~MovieDefImpl() override;

 private:
  // Sets up a movie just made (null passes through): its action control and host context, its
  // root's start and its user data, then its first frame when asked. A movie whose root cannot
  // start is released.
  MovieImpl* StartMovie(MovieImpl* movie, bool initFirstFrame, State* actionControl, uint64_t userData,
                        Render::RenderInterfaceProvider* hostContext);
  // The script support the file asks for (ActionScript 3 or 2), counted; null without it.
  ScriptSupport* GetScriptSupport();

  // A handle of the data resolved through this binding.
  void ResolveHandle(const ResourceHandle& handle, ResourceBindData* out);
  FontResource* FindOwnFont(const char* name, uint32_t mask, uint32_t wanted, uint32_t flags, FontSearchInfo* info);
  FontResource* FindImportedFont(const char* name, uint32_t mask, uint32_t wanted, FontSearchInfo* info);

  MovieDataDef* dataDef_;
  BindStates* bindStates_;
  LoaderImpl* loader_;
  uint32_t loadFlags_;
  StateBagImpl stateBag_;
  MovieBindData* bindData_ = nullptr;
  Lock lock_;
  HashTable<const void*, MovieDefObserver*, PointerHash8> observers_;
};

}  // namespace Orl
}  // namespace Calyxa
