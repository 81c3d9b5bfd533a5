/*
 * Keeps the per-definition bookkeeping a movie uses. It holds the intrusive circular link that
 * places an entry in the movie's list, one reference on the definition and the font manager the
 * entry owns. It also stores the loading progress, clamped to signed 32-bit counts. ReleaseUse
 * deletes the entry at its last use, and the destructor unlinks it before dropping both
 * references.
 */
#include "uikit/orl/display/movie_def_entry.h"

#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_def_impl.h"

#include <limits>

namespace Calyxa::Orl {

// Unlinking first lets an entry that is already listed move without breaking its old list; the
// entry then goes between the sentinel's previous node and the sentinel, which is the tail.
void MovieDefLink::LinkBefore(MovieDefLink* sentinel) {
  Unlink();
  Prev = sentinel->Prev;
  Next = sentinel;
  sentinel->Prev->Next = this;
  sentinel->Prev = this;
}

// On a node linked to itself both writes land on the node itself, so it stays alone.
void MovieDefLink::Unlink() {
  Prev->Next = Next;
  Next->Prev = Prev;
  Prev = Next = this;
}

MovieDefEntry::MovieDefEntry(MovieDefImpl* movieDef, bool imported) : movieDef_(movieDef), imported_(imported) {
  if (movieDef_) movieDef_->AddRef();
  RefreshProgress();
}

MovieDefEntry::~MovieDefEntry() {
  Unlink();
  SetFontManager(nullptr);
  if (movieDef_) movieDef_->Release();
}

void MovieDefEntry::SetFontManager(FontManager* manager) {
  if (fontManager_) fontManager_->Release();
  fontManager_ = manager;
}

void MovieDefEntry::RefreshProgress() {
  // Counts are kept in 32 signed bits, as the movie's records hold them.
  constexpr uint32_t kMax = uint32_t(std::numeric_limits<int32_t>::max());
  const MovieBindData* bind = movieDef_ ? movieDef_->GetBindData() : nullptr;
  const uint32_t bytes = bind ? bind->GetBytesLoaded() : 0;
  // Example: 3,000,000,000 loaded bytes are stored as 2,147,483,647.
  loadedBytes_ = int32_t(bytes < kMax ? bytes : kMax);
  // An imported definition or a missing one reports 0 frames.
  const uint32_t frames = movieDef_ && !imported_ && bind ? movieDef_->GetLoadingFrame() : 0;
  loadedFrames_ = int32_t(frames < kMax ? frames : kMax);
}

void MovieDefEntry::ReleaseUse() {
  // The entry is deleted only when the count falls to 0 or below, so a release while other
  // containers still use it only decrements.
  if (--useCount_ > 0) return;
  delete this;
}

}  // namespace Calyxa::Orl
