/*
 * Binds a movie's frames one at a time, as the loader publishes frame bind records. Execute calls
 * BindNextFrame until the state leaves Binding. Each frame binds its imports, either by loading
 * the imported movie or by adding font-library placeholders, then creates its resources and packs
 * its fonts' textures. The last frame freezes the binding and sets Finished and LastFrame. When
 * the records run out early, the task waits on the load's sync object. Stop, OnAbandon and the
 * destructor make sure the binding ends in a final state and gets SetFinished, so no waiter is
 * left blocked.
 */
#include "uikit/orl/movie_bind_task.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/font/font_lib.h"
#include "uikit/orl/font/font_packer.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/import_visitor.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_sync.h"
#include "uikit/orl/progress_handler.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

bool BindIsSeparator(char c) { return c == '/' || c == '\\'; }

// Lowers ASCII only; other bytes compare as they are.
char BindLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

constexpr const char* kFontLibDefaultName = "orlfontlib.swf";
constexpr const char* kImeCandidateFont = "$IMECandidateListFont";
constexpr uint32_t kLoadNoImports = 0x100000;

}  // namespace

// Compares the paths from their ends, case-insensitively, up to a separator. For example,
// "fonts/x.swf" against "X.SWF" matches: five equal characters, then b is used up and a's next
// character is '/'.
bool FontLibPathMatch(const char* a, const char* b) {
  size_t i = a ? std::strlen(a) : 0;
  size_t j = b ? std::strlen(b) : 0;
  // Two null or empty paths match each other; an empty one never matches a non-empty one.
  if (i == 0 || j == 0) return i == j;
  for (;;) {
    if (i == 0 && j == 0) return true;
    // b is longer: it matches only when its rest ends in a separator, as "x.swf" against
    // "lib\x.swf" does.
    if (i == 0) return BindIsSeparator(b[j - 1]);
    if (j == 0) return BindIsSeparator(a[i - 1]);
    const char ca = a[i - 1], cb = b[j - 1];
    // Both paths reached a separator together, so the file names matched, whatever directories
    // come before.
    if (BindIsSeparator(ca) && BindIsSeparator(cb)) return true;
    if (BindLower(ca) != BindLower(cb)) return false;
    --i;
    --j;
  }
}

MovieBindTask::MovieBindTask(LoadStates* loadStates, MovieDefImpl* movieDef, LoaderImpl::ImportStack* importStack)
    : LoadTask(Type_MovieBind, loadStates),
      bindData_(movieDef->GetBindData()),
      dataDef_(movieDef->GetDataDef()),
      ownVariant_((dataDef_->GetSWFFlags() & MovieHeaderInfo::Flag_OwnFormat) != 0),
      importStack_(importStack) {
  // The task's own reference, released by Stop or the destructor. A null bindData_ marks a task
  // that has already stopped.
  bindData_->AddRef();
}

MovieBindTask::~MovieBindTask() {
  if (!bindData_) return;
  // A binding left unfinished (never run, or dropped while frames remained) is cancelled, so no
  // waiter waits for it any more.
  if ((bindData_->GetBindState() & MovieBindData::Bind_StateMask) < MovieBindData::Bind_Finished) {
    bindData_->SetBindStateLow(MovieBindData::Bind_Cancelled);
  }
  // Runs whenever the task still holds the binding, so WaitForFinish never waits on a task that is
  // gone.
  bindData_->SetFinished();
  bindData_->Release();
}

void MovieBindTask::Execute() {
  // Ends on Finished, Cancelled or Failed.
  while (BindNextFrame() == MovieBindData::Bind_Binding) {
  }
}

void MovieBindTask::OnAbandon(bool started) {
  if (!bindData_) return;
  // A task that never ran is marked cancelled at once. A running task only gets the flag, which it
  // sees between frames and resources.
  if (!started) {
    bindData_->SetBindStateLow(MovieBindData::Bind_Cancelled);
    return;
  }
  bindData_->RequestCancel();
  // Wakes the task if it is waiting for frames in BindNextFrame.
  if (MovieLoadSync* sync = dataDef_->GetLoadData()->GetSync()) {
    Mutex::Locker hold(&sync->SyncMutex);
    sync->SyncCondition.NotifyAll();
  }
}

FrameBindRecord* MovieBindTask::NextRecord() {
  MovieLoadData* data = dataDef_->GetLoadData();
  MovieLoadSync* sync = data->GetSync();
  // The loading thread appends records, so Next is read under the load's sync mutex when there is
  // one.
  if (sync) sync->SyncMutex.Lock();
  FrameBindRecord* next = lastRecord_ ? lastRecord_->Next : data->GetFrameBindRecords().Head;
  if (sync) sync->SyncMutex.Unlock();
  return next;
}

uint32_t MovieBindTask::Stop(uint32_t state) {
  // FinishBinding uses bindData_, so it runs before the pointer is cleared. Afterwards
  // BindNextFrame, OnAbandon and the destructor see null and return early.
  FinishBinding();
  MovieBindData* bindData = bindData_;
  bindData_ = nullptr;
  bindData->SetBindStateLow(state);
  bindData->SetFinished();
  bindData->Release();
  return state;
}

uint32_t MovieBindTask::BindNextFrame() {
  if (!bindData_) return MovieBindData::Bind_Cancelled;
  const uint32_t state = bindData_->GetBindState() & MovieBindData::Bind_StateMask;
  // The first call moves NotStarted to Binding. A state set from outside, such as Cancelled from
  // OnAbandon, is returned unchanged.
  if (state == MovieBindData::Bind_NotStarted) {
    bindData_->SetBindStateLow(MovieBindData::Bind_Binding);
  } else if (state != MovieBindData::Bind_Binding) {
    return state;
  }

  MovieLoadData* data = dataDef_->GetLoadData();
  FrameBindRecord* record = NextRecord();
  if (!record) {
    // Frames come in batches: wait for the next, for the end of the load or for a cancel.
    if (MovieLoadSync* sync = data->GetSync()) {
      Mutex::Locker hold(&sync->SyncMutex);
      while (!(record = lastRecord_ ? lastRecord_->Next : data->GetFrameBindRecords().Head) &&
             data->GetLoadState() < MovieLoadData::Load_Finished && !bindData_->IsCancelled()) {
        sync->SyncCondition.Wait(&sync->SyncMutex, -1);
      }
    }
    // A cancelled load becomes a cancelled binding. A finished load with no further record means
    // the frame count was never reached, so the binding fails.
    if (data->GetLoadState() == MovieLoadData::Load_Cancelled) bindData_->RequestCancel();
    // Without a sync object there was no wait, so the list is looked at once more.
    if (!record) record = NextRecord();
    if (!record) return Stop(bindData_->IsCancelled() ? MovieBindData::Bind_Cancelled : MovieBindData::Bind_Failed);
  }
  if (bindData_->IsCancelled()) return Stop(MovieBindData::Bind_Cancelled);
  // A failed import fails the whole binding; a resource loop broken off by a cancel ends it as
  // cancelled.
  if (!BindImports(*record)) return Stop(MovieBindData::Bind_Failed);
  if (!BindResourceData(*record)) return Stop(MovieBindData::Bind_Cancelled);
  BindFonts(*record);

  // Advanced only after the frame bound fully, so NextRecord continues after it.
  lastRecord_ = record;
  // Example: with 3 frames, the first call gives frames = 1 and sets FirstFrame. The third sets
  // Finished and LastFrame and reports the file length as loaded.
  const uint32_t frames = bindData_->GetBoundFrames() + 1;
  const uint32_t fileLength = dataDef_->GetHeader().FileLength;
  bindData_->SetProgress(frames, record->BytesLoaded);
  if (frames == 1) bindData_->AddBindStateBits(MovieBindData::Bind_FirstFrame);
  if (frames == dataDef_->GetFrameCount()) {
    bindData_->SetProgress(frames, fileLength);
    FinishBinding();
    bindData_->SetBindStateLow(MovieBindData::Bind_Finished);
    bindData_->AddBindStateBits(MovieBindData::Bind_LastFrame);
  }
  if (auto* progress = static_cast<ProgressHandler*>(GetLoadStates()->GetProgressHandler())) {
    const ProgressHandler::Progress info{dataDef_->GetFileURL(), bindData_->GetBytesLoaded(), fileLength, frames,
                                         dataDef_->GetFrameCount()};
    progress->UpdateProgress(info);
  }
  // Binding keeps Execute looping; Finished ends it.
  return bindData_->GetBindState() & MovieBindData::Bind_StateMask;
}

bool MovieBindTask::BindImports(const FrameBindRecord& record) {
  // kLoadNoImports skips every import, and so does a frame that has none.
  if ((bindData_->GetLoadFlags() & kLoadNoImports) || record.ImportCount == 0) return true;
  MovieDefImpl* owner = bindData_->GetOwnerAddRef();
  // The font-library state is looked up only through a living owner. Without one, no import counts
  // as a font-library import by its URL.
  State* fontLib = owner ? owner->GetStateAddRef(State_FontLib) : nullptr;
  String fontLibName;
  const bool named = owner && GetFontLibFileName(owner, &fontLibName);
  bool ok = true;
  const ImportRecord* r = record.FirstImport;
  // Binding stops at the first failed import; the rest are not looked at.
  for (uint32_t i = 0; ok && r && i < record.ImportCount; ++i, r = r->Next) {
    // An import whose first item is the IME candidate font always goes to the font library,
    // whatever the state.
    bool fontLibImport = r->ItemCount > 0 && r->Items[0].Name == String(kImeCandidateFont);
    if (!fontLibImport && fontLib) {
      // A URL matches either the file name given by the owner or the default name, comparing file
      // names only.
      fontLibImport = (named && FontLibPathMatch(r->URL.ToCStr(), fontLibName.ToCStr())) ||
                      FontLibPathMatch(r->URL.ToCStr(), kFontLibDefaultName);
    }
    if (fontLibImport) {
      bindData_->AddFontLibPlaceholders(*r);
    } else {
      ok = BindImport(*r, owner);
    }
  }
  if (fontLib) fontLib->Release();
  if (owner) owner->Release();
  return ok;
}

bool MovieBindTask::BindImport(const ImportRecord& record, MovieDefImpl* owner) {
  LoadStates* states = GetLoadStates();
  LoaderImpl* loader = states->GetLoader();
  LoadStates* importStates = states->CloneForImport();
  if (!loader || !importStates) {
    if (importStates) importStates->Release();
    return false;
  }
  // This movie joins the chain of movies whose imports are being bound, for as long as its
  // import loads.
  LoaderImpl::ImportStack node{owner, nullptr};
  LoaderImpl::ImportStack* tail = importStack_;
  while (tail && tail->Next) tail = tail->Next;
  // With no chain yet, this node alone is the head.
  LoaderImpl::ImportStack* head = tail ? importStack_ : &node;
  if (tail) tail->Next = &node;

  URLBuilder::LocationInfo location;
  location.Use = 1;
  location.ParentPath = states->GetRelativePath();
  const uint32_t flags = bindData_->GetLoadFlags() | LoaderImpl::Load_WaitCompletion;
  MovieDefImpl* imported = nullptr;
  const String& url = record.URL;
  // For example "lib.swf" is first tried as "lib.orl", opened quietly. Only if that fails is the
  // URL itself loaded.
  if (ownVariant_ && url.GetSize() > 4 && String::CompareNoCase(url.ToCStr() + url.GetSize() - 4, ".swf") == 0) {
    // The kit's own files name their imports by the published extension: the own-format file of
    // the same name comes first. Its absence is no error.
    location.FileName = String(url.ToCStr(), url.GetSize() - 4);
    location.FileName.AppendText(".orl");
    imported = loader->CreateMovieFromURL(importStates, location, flags | LoaderImpl::Load_QuietOpen, head, 0);
  }
  if (!imported) {
    location.FileName = url;
    imported = loader->CreateMovieFromURL(importStates, location, flags, head, 0);
  }
  // Unlinked before any early return, so the chain never points into a finished frame.
  if (tail) tail->Next = nullptr;
  importStates->Release();
  if (!imported) return false;

  // XOR keeps only the attribute bits that differ; a differing ActionScript 3 bit rejects the
  // import.
  if ((imported->GetFileAttributes() ^ dataDef_->GetFileAttributes()) & kFileAttr_ActionScript3) {
    imported->Release();
    states->LogError("ActionScript version mismatched between main and import '%s' files", url.ToCStr());
    return false;
  }
  // A movie that imports itself comes back with this same binding.
  const bool self = imported->GetBindData() == bindData_;
  if (self) states->LogWarning("Self recursive import detected in '%s'", url.ToCStr());
  bindData_->ResolveImport(record, imported, states, self);
  if (owner) {
    if (auto* visitor = static_cast<ImportVisitor*>(states->GetBindStates()->GetState(3))) {
      visitor->Visit(owner, imported, url.ToCStr());
    }
  }
  imported->Release();
  return true;
}

bool MovieBindTask::BindResourceData(const FrameBindRecord& record) {
  ResourceBinding& binding = bindData_->GetResourceBinding();
  const ResourceDataRecord* r = record.FirstResourceData;
  for (uint32_t i = 0; r && i < record.ResourceDataCount; ++i, r = r->Next) {
    // Records without a creator are skipped, and their slots are left as they are.
    if (!r->Data.Creator) continue;
    // Cancel is checked before each creation; returning false makes BindNextFrame stop as
    // cancelled.
    if (bindData_->IsCancelled()) return false;
    ResourceBindData out(nullptr, &binding);
    if (!r->Data.Creator->CreateResource(r->Data.Data, &out, GetLoadStates(), bindData_->GetHeap())) {
      // A failed creation binds an empty entry, so the index is still set.
      out = ResourceBindData();
    }
    binding.SetResourceData(r->BindingIndex, out);
  }
  return true;
}

void MovieBindTask::BindFonts(const FrameBindRecord& record) {
  ResourceBinding& binding = bindData_->GetResourceBinding();
  ArrayBuf<FontResource*> fonts;
  const FontRecord* r = record.FirstFont;
  for (uint32_t i = 0; r && i < record.FontCount; ++i, r = r->Next) {
    ResourceBindData entry;
    binding.Resolve(&entry, r->BindingIndex);
    Resource* resource = entry.GetResource();
    if (!resource || resource->GetResourceTypeCode() != ResourceType_Font) continue;
    auto* font = static_cast<FontResource*>(resource);
    // A font taken from a glyph movie was bound, and packed, with that movie.
    if (font->GetBinding() != &binding) continue;
    font->BindTextureGlyphs();
    // Each listed font carries one reference (released at once if the push fails), and all of them
    // are released after packing.
    font->AddRef();
    if (!fonts.PushBack(font)) font->Release();
  }
  LoadStates* states = GetLoadStates();
  auto* params = static_cast<FontPackParams*>(states->GetBindStates()->GetState(4));
  // Textures are generated only when fonts were gathered and the bind states hold pack parameters
  // at slot 4.
  if (fonts.GetSize() > 0 && params) {
    Log* log = states->GetLog() ? states->GetLog() : Log::GetDefaultLog();
    GenerateFontTextures(params, fonts.GetData(), uint32_t(fonts.GetSize()), states->GetImageCreator(), log,
                         &imageIdCounter_, bindData_->GetHeap());
  }
  for (size_t i = 0; i < fonts.GetSize(); ++i) fonts[i]->Release();
}

// Runs when the last frame binds, or when Stop ends binding early.
void MovieBindTask::FinishBinding() { bindData_->GetResourceBinding().Freeze(); }

}  // namespace Calyxa::Orl
