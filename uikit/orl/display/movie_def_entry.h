#pragma once
// One movie definition in use by a movie: its loading progress and its font manager, shared by
// the containers at which the definition's subtrees start. The movie keeps its entries in a
// circular list whose sentinel it holds; a container counts its use, and the last container
// that lets go unlinks and deletes the entry.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class FontManager;
class MovieDefImpl;

struct MovieDefLink {
  MovieDefLink* Prev = this;
  MovieDefLink* Next = this;

  MovieDefLink() = default;
  MovieDefLink(const MovieDefLink&) = delete;
  MovieDefLink& operator=(const MovieDefLink&) = delete;

  // Before `sentinel`, which is the tail of its list.
  void LinkBefore(MovieDefLink* sentinel);
  // Out of its list, linked to itself; nothing for a link alone.
  void Unlink();
};

class MovieDefEntry : public HeapObject, public MovieDefLink {
 public:
  // Keeps a reference to the definition. The use count starts at 1.
  MovieDefEntry(MovieDefImpl* movieDef, bool imported);
  virtual ~MovieDefEntry();
  MovieDefEntry(const MovieDefEntry&) = delete;
  MovieDefEntry& operator=(const MovieDefEntry&) = delete;

  MovieDefImpl* GetMovieDef() const { return movieDef_; }
  bool IsImported() const { return imported_; }
  FontManager* GetFontManager() const { return fontManager_; }
  // Takes over the caller's reference; releases the previous manager.
  void SetFontManager(FontManager* manager);
  // The definition's loaded frames (0 for an imported definition, which is complete when used)
  // and loaded bytes.
  void RefreshProgress();
  int32_t GetLoadedFrames() const { return loadedFrames_; }
  int32_t GetLoadedBytes() const { return loadedBytes_; }

  void AddUse() { ++useCount_; }
  // At the last use the entry leaves its list and is deleted.
  void ReleaseUse();
  int32_t GetUseCount() const { return useCount_; }

 private:
  int32_t useCount_ = 1;
  MovieDefImpl* movieDef_;
  int32_t loadedFrames_ = 0;
  int32_t loadedBytes_ = 0;
  bool imported_;
  FontManager* fontManager_ = nullptr;
};

}  // namespace Calyxa::Orl
