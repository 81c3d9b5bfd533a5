// The movie root's side of unloading a loaded movie: the use count of each loaded definition and
// the purge of every reference the root keeps into a definition whose last content went.

#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie/movie_impl.h"

namespace Calyxa::Orl::AS3 {

namespace {

bool FromDefinition(const DisplayObject* object, const MovieDefImpl* def) { return object && !UnloadFilter(object, def); }

}  // namespace

uint32_t MovieRoot::AddMovieDefUse(const MovieDefImpl* def) {
  if (!def) return 0;
  for (size_t i = 0; i < movieDefUses_.GetSize(); ++i) {
    if (movieDefUses_[i].def == def) return ++movieDefUses_[i].count;
  }
  if (!movieDefUses_.PushBack(MovieDefUse{def, 1})) return 0;
  const_cast<MovieDefImpl*>(def)->AddRef();
  return 1;
}

uint32_t MovieRoot::ReleaseMovieDefUse(const MovieDefImpl* def) {
  for (size_t i = 0; def && i < movieDefUses_.GetSize(); ++i) {
    if (movieDefUses_[i].def != def) continue;
    const uint32_t left = --movieDefUses_[i].count;
    if (left == 0) {
      movieDefUses_[i] = movieDefUses_[movieDefUses_.GetSize() - 1];
      movieDefUses_.Resize(movieDefUses_.GetSize() - 1);
      // Compared from here on, never followed.
      const_cast<MovieDefImpl*>(def)->Release();
    }
    return left;
  }
  return 0;
}

uint32_t MovieRoot::GetMovieDefUseCount(const MovieDefImpl* def) const {
  for (size_t i = 0; i < movieDefUses_.GetSize(); ++i) {
    if (movieDefUses_[i].def == def) return movieDefUses_[i].count;
  }
  return 0;
}

void MovieRoot::ReleaseLoaderUse(const MovieDefImpl* def) {
  if (GetMovieDefUseCount(def) > 0 && ReleaseMovieDefUse(def) == 0) DropAbcFilesOf(def, false);
}

MovieDefImpl* MovieRoot::GetRunningMovieDef() const {
  MovieDefImpl* def = vm_ ? GetAbcFileMovieDef(vm_->GetCurrentAbcFile()) : nullptr;
  return def ? def : movie_ ? movie_->GetMovieDef() : nullptr;
}

void MovieRoot::PurgeMovieDef(const MovieDefImpl* def) {
  if (!def) return;
  for (auto& list : listenerObjects_) {
    for (size_t i = 0; i < list.GetSize(); ++i) {
      if (FromDefinition(list[i].Get(), def)) list[i].Clear();
    }
  }
  // Listeners that the definition's scripts left on the stage would call into a movie that is
  // gone.
  if (Object* stage = GetStageScriptObject()) {
    const ClassServices& services = GetClassServices();
    for (size_t i = 0; i < abcFiles_.GetSize(); ++i) {
      if (abcFileDefs_[i] == def) services.RemoveListenersOfFile(stage, abcFiles_[i].Get());
    }
  }
  // The definition's sounds let go of the main timeline, which mixes them: their native objects
  // may die while it plays on.
  if (DisplayObject* main = GetMainTimeline(); main && (main->GetFlags() & DisplayObject::Flag_Sprite)) {
    static_cast<Sprite*>(main)->DetachSoundListenersOf(const_cast<MovieDefImpl*>(def));
  }
  if (movie_) {
    // Both compare the definition only.
    movie_->UnregisterFontsOf(const_cast<MovieDefImpl*>(def));
    movie_->DropTimersOf(def);
  }
  actionQueue_.RemoveEntriesOf(def);
  for (MouseTrack& mouse : mice_) {
    if (FromDefinition(mouse.lastTop.Get(), def)) mouse.lastTop.Clear();
    size_t kept = 0;
    for (size_t i = 0; i < mouse.entered.GetSize(); ++i) {
      if (FromDefinition(mouse.entered[i].Get(), def)) continue;
      if (kept != i) mouse.entered[kept] = mouse.entered[i];
      ++kept;
    }
    mouse.entered.Resize(kept);
  }
}

void MovieRoot::DropAbcFilesOf(const MovieDefImpl* def, bool stop) {
  // The definition may go with the content: its code, should it still run, counts as the kit's
  // own from now on, and the root no longer keeps its files (objects of their classes may).
  // Stopped, the files are unloaded too: their classes leave their domain, so that a lookup by
  // name no longer finds a class of the unloaded movie. A file that another definition loaded
  // too (one URL loaded twice into one domain) stays.
  size_t kept = 0;
  for (size_t i = 0; i < abcFiles_.GetSize(); ++i) {
    if (abcFileDefs_[i] != def) {
      if (kept != i) {
        abcFiles_[kept] = abcFiles_[i];
        abcFileDefs_[kept] = abcFileDefs_[i];
      }
      ++kept;
      continue;
    }
    GcPtr<VMAbcFile> file = abcFiles_[i];
    bool shared = false;
    for (size_t k = 0; k < abcFiles_.GetSize(); ++k) {
      shared = shared || (abcFiles_[k].Get() == file.Get() && abcFileDefs_[k] && abcFileDefs_[k] != def);
    }
    if (stop && !shared && file) file->Unload();
  }
  abcFiles_.Resize(kept);
  abcFileDefs_.Resize(kept);
}

void MovieRoot::UnloadLoader(Object* loader, bool stop, bool collect) {
  if (!loader || !vm_) return;
  const ClassServices& services = GetClassServices();
  GcPtr<Object> heldLoader(loader);
  // Counted while the unloading runs: the info's listeners and the removal may drop the rest.
  DisplayObject* content = nullptr;
  if (Object* info = services.GetContentLoaderInfo(loader)) {
    GcPtr<Object> heldInfo(info);
    Object* instance = services.GetLoaderInfoContent(info);
    content = instance ? services.GetDisplayObject(instance) : nullptr;
    if (content) content->AddRef();
    Value event;
    if (services.CreateEventObject(*vm_, event, vm_->MakeConstString("unload").GetNode(), false, false)) {
      services.Dispatch(info, event, content);
    }
    if (vm_->IsExceptionPending()) vm_->OutputAndIgnoreException();
    services.UnloadLoaderInfo(info);
  }
  services.CancelLoaderLoads(loader);
  auto* container = dynamic_cast<DisplayObjContainer*>(services.GetDisplayObject(loader));
  if (!content && container && container->GetChildCount() > 0) {
    content = container->GetChildAt(0);
    content->AddRef();
  }
  UnloadContent(content, stop, false);
  // The content leaves the loader, and with it the script object it showed.
  services.ClearLoaderContent(loader);
  if (content) content->Release();
  if (collect) UnloadContent(nullptr, false, true);
}

void MovieRoot::UnloadContent(DisplayObject* content, bool stop, bool collect) {
  if (content) {
    content->AddRef();
    // Taken first: a removed object may no longer reach its definition through its parent.
    const MovieDefImpl* def = content->GetResourceMovieDef();
    content->OnUnloading();
    content->OnRemoved();
    const bool wasUsed = GetMovieDefUseCount(def) > 0;
    if (wasUsed && ReleaseMovieDefUse(def) == 0) {
      if (stop) PurgeMovieDef(def);
      DropAbcFilesOf(def, stop);
    }
    content->Release();
  }
  if (collect) collector_->SetPendingForceFlags(collector_->GetPendingForceFlags() | kUnloadCollectFlags);
}

}  // namespace Calyxa::Orl::AS3
