#pragma once
// Finds fonts for text by name and style, per movie definition: the definition's own fonts and
// imports, the fonts registered with the movie, the font map, the font library and the font
// provider, then faux bold and italic over a plain font or an empty font. Results are cached;
// an optional log receives a readable trace of the search, whose lines reach the host's log.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>
#include <unordered_map>

namespace Calyxa::Orl {

class FontHandle;
class FontResource;
class FontStateBag;
class MovieDefImpl;
class ResourceLib;

// Style bits of requests, handles and fonts.
enum FontStyleFlags : uint32_t {
  FontStyle_Italic = 0x1,
  FontStyle_Bold = 0x2,
  FontStyle_Device = 0x10,
  FontStyle_MapOnly = 0x20,
  FontStyle_Reference = 0x40,
  FontStyle_KindMask = 0x300,
};

// "[Bold,Italic,Device]" and the like; empty without those bits.
const char* FontStyleText(uint32_t flags);

// The readable trace of a search: one line per step, indented three blanks per level.
class FontSearchLog {
 public:
  void Line(const char* text);
  // A message template with {0} = name, {1} = style text, {2} = extra; cut at 1023 characters.
  void Format(const char* templ, const char* name, uint32_t flags, const char* extra = nullptr);
  const String& GetText() const { return text_; }
  unsigned Depth = 0;

 private:
  String text_;
};

// The fonts a movie has registered for every definition's text (first match wins).
class RegisteredFontSource {
 public:
  // Counted; `source` receives the registering definition (not counted).
  virtual FontResource* FindRegisteredFont(const char* name, uint32_t flags, MovieDefImpl** source) = 0;

 protected:
  ~RegisteredFontSource() = default;
};

class FontManager : public RefCountBase {
 public:
  // The owner, the definition and the states must outlive the manager (the movie holds them);
  // `lib` is where provider fonts are shared. Any may be null.
  FontManager(RegisteredFontSource* owner, MovieDefImpl* movieDef, FontStateBag* states, ResourceLib* lib);

  // Counted, or null. With `nameIsList` the name is a comma-separated list tried in order.
  virtual FontHandle* FindFont(const char* name, uint32_t flags, bool nameIsList = false, FontSearchLog* log = nullptr);
  // Counted.
  virtual FontHandle* GetEmptyFont();
  virtual void ClearCache();
  void SetForcedFont(FontHandle* handle);
  void RemoveFontsOfMovie(MovieDefImpl* movieDef);
  // Called by a dying handle.
  void RemoveFromCache(FontHandle* handle);
  size_t GetCacheSize() const { return cache_.size(); }
  MovieDefImpl* GetMovieDef() const { return movieDef_; }

 protected:
  ~FontManager() override;

 private:
  struct CacheEntry {
    FontHandle* Handle;
    bool Final;
  };
  using Cache = std::unordered_multimap<uint64_t, CacheEntry>;

  // Found without the requested style: the font that could not serve it.
  struct SearchState {
    FontResource* Unstyled = nullptr;
  };

  FontHandle* SearchWithFallbacks(const char* name, uint32_t flags, FontSearchLog* log);
  FontHandle* Search(const char* name, uint32_t flags, FontSearchLog* log, SearchState* state);
  Cache::iterator FindInCache(const char* name, uint32_t flags);
  // Counted handle from the cache, or null.
  FontHandle* CachedHandle(const char* name, uint32_t flags);
  void AddToCache(FontHandle* handle);
  void DropEntry(Cache::iterator it);
  static uint64_t CacheHash(const char* name, uint32_t flags);
  FontHandle* NewHandle(FontResource* resource, const char* name, uint32_t flags, MovieDefImpl* source, float scale,
                        FontSearchLog* log);

  Cache cache_;
  MovieDefImpl* movieDef_;
  ResourceLib* lib_;
  FontStateBag* states_;
  FontHandle* emptyFont_ = nullptr;
  RegisteredFontSource* owner_;
  FontHandle* forced_ = nullptr;
};

}  // namespace Calyxa::Orl
