/*
 * Resolves a font name and style to a counted FontHandle by searching in order: a forced font, a
 * cache of earlier results, the movie definition's fonts, fonts registered with the owner, a font
 * map that renames the request, the font library and the host's font provider. FindFont splits a
 * comma list and hands each name to SearchWithFallbacks. That function runs Search with the styled
 * flags, then with plain flags to fake the style, and last falls back to a glyphless placeholder.
 * The cache is a hash-keyed map of uncounted handles that point back to the manager. With a
 * FontSearchLog the search only traces: it neither reads nor fills the cache.
 */
#include "uikit/orl/movie/font_manager.h"

#include "uikit/kernel/msg_format.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_lib.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/render/text/font_map.h"

#include <string>

namespace Calyxa::Orl {

namespace {

constexpr size_t kMaxNamePiece = 127;
constexpr size_t kLogLineSize = 1024;

// Comparison ignores case, and null counts as an empty name, in line with the case-free CacheHash.
bool FontNamesEqual(const char* a, const char* b) { return String::CompareNoCase(a ? a : "", b ? b : "") == 0; }

// The handle's own flags, such as a faux style, count together with the font's flags.
uint32_t HandleStyle(const FontHandle* h) { return h->GetFlags() | h->GetFontFlags(); }

bool HandleMatches(const FontHandle* h, const char* name, uint32_t flags) {
  // The two low style bits must always match the request. The 0x10 bit is checked only when the
  // request has it, so a device handle can match a plain request. The 0x300 bits are compared only
  // when the request carries one of them. Example: a request for 2 (Bold) matches a handle with
  // style 0x12 because the mask is 3.
  const uint32_t mask = ((flags & 0x300) ? 0x300u : 0u) | (flags & 0x10) | 3;
  return (mask & HandleStyle(h)) == (flags & 0x313) && FontNamesEqual(h->GetName(), name);
}

// Holds one state reference of the font states.
template <class T>
struct FontStateRef {
  T* p = nullptr;
  // A null bag leaves `p` null. The destructor releases the reference on every exit, including
  // Search's early returns.
  FontStateRef(FontStateBag* bag, StateType type) {
    if (bag) p = static_cast<T*>(bag->GetStateAddRef(type));
  }
  FontStateRef(const FontStateRef&) = delete;
  FontStateRef& operator=(const FontStateRef&) = delete;
  ~FontStateRef() {
    if (p) p->Release();
  }
};

}  // namespace

const char* FontStyleText(uint32_t flags) {
  static const char* const kTexts[8] = {"",
                                        "[Italic]",
                                        "[Bold]",
                                        "[Bold,Italic]",
                                        "[Device]",
                                        "[Italic,Device]",
                                        "[Bold,Device]",
                                        "[Bold,Italic,Device]"};
  // Bits 0 and 1 and the 0x10 bit shifted to bit 2 form the index, and all other bits are ignored.
  // Example: 0x12 gives 2 | 4 = 6, "[Bold,Device]".
  return kTexts[(flags & 3) | ((flags & 0x10) >> 2)];
}

void FontSearchLog::Line(const char* text) {
  // Each depth level indents the line by three spaces.
  for (unsigned i = 0; i < Depth; ++i) text_.AppendText("   ", 3);
  text_.AppendText(text);
  text_.AppendText("\n", 1);
}

void FontSearchLog::Format(const char* templ, const char* name, uint32_t flags, const char* extra) {
  // A fixed line buffer, as the host's log expects; the formatter cuts what does not fit.
  char line[kLogLineSize];
  // An empty string still results if the formatter writes nothing.
  line[0] = 0;
  MsgFormat format{MsgSink(line, sizeof line)};
  format.Parse(templ);
  format.AddStringArgument(name ? name : "");
  format.AddStringArgument(FontStyleText(flags));
  format.AddStringArgument(extra ? extra : "");
  format.Finish();
  // Ensures the buffer ends in a NUL even when the formatted text was cut at the buffer's end.
  line[kLogLineSize - 1] = 0;
  Line(line);
}

FontManager::FontManager(RegisteredFontSource* owner, MovieDefImpl* movieDef, FontStateBag* states, ResourceLib* lib)
    : movieDef_(movieDef), lib_(lib), states_(states), owner_(owner) {
  // The empty font's handle takes its own reference to the resource, and the resource to its data,
  // so both creation references are released at once. The handle has no manager and AddToCache
  // refuses it, so it never enters the cache.
  if (FontData* empty = new FontData()) {
    if (FontResource* resource = new FontResource(empty, static_cast<ResourceBinding*>(nullptr))) {
      emptyFont_ = new FontHandle(nullptr, resource, "", 0, nullptr, 1.0f);
      resource->Release();
    }
    empty->Release();
  }
}

FontManager::~FontManager() {
  // Detaches every cached handle first, so handles that outlive the manager do not call back into
  // it on destruction.
  ClearCache();
  if (forced_) forced_->Release();
  if (emptyFont_) emptyFont_->Release();
}

FontHandle* FontManager::GetEmptyFont() {
  // The caller gets its own reference and must release it.
  if (emptyFont_) emptyFont_->AddRef();
  return emptyFont_;
}

void FontManager::ClearCache() {
  // The cache holds no references, so clearing releases nothing; it only makes the handles forget
  // the manager.
  for (auto& [hash, entry] : cache_) entry.Handle->SetManager(nullptr);
  cache_.clear();
}

void FontManager::SetForcedFont(FontHandle* handle) {
  if (handle) handle->AddRef();
  if (forced_) forced_->Release();
  forced_ = handle;
}

void FontManager::RemoveFontsOfMovie(MovieDefImpl* movieDef) {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.Handle->GetSource() == movieDef) {
      it->second.Handle->SetManager(nullptr);
      // erase returns the next iterator, which keeps the loop valid while entries are removed.
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

uint64_t FontManager::CacheHash(const char* name, uint32_t flags) {
  const char* n = name ? name : "";
  // Only bits 0 and 1 of the flags enter the hash, so device and plain handles of one name share a
  // bucket and HandleMatches tells them apart.
  return String::BernsteinHashNoCase(n, std::char_traits<char>::length(n)) ^ (flags & 3);
}

void FontManager::RemoveFromCache(FontHandle* handle) {
  // The entry is looked up first in the bucket for the handle's current name and style. If it is
  // not there, a full scan still finds it.
  auto range = cache_.equal_range(CacheHash(handle->GetName(), HandleStyle(handle)));
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.Handle == handle) {
      cache_.erase(it);
      return;
    }
  }
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->second.Handle == handle) {
      cache_.erase(it);
      return;
    }
  }
}

void FontManager::AddToCache(FontHandle* handle) {
  if (!handle || handle == emptyFont_) return;
  // Setting the manager makes the handle remove itself from this cache when it dies. New entries
  // start as not final.
  handle->SetManager(this);
  cache_.emplace(CacheHash(handle->GetName(), HandleStyle(handle)), CacheEntry{handle, false});
}

FontManager::Cache::iterator FontManager::FindInCache(const char* name, uint32_t flags) {
  auto range = cache_.equal_range(CacheHash(name, flags));
  for (auto it = range.first; it != range.second; ++it) {
    // The first matching entry in the bucket wins.
    if (HandleMatches(it->second.Handle, name, flags)) return it;
  }
  return cache_.end();
}

FontHandle* FontManager::CachedHandle(const char* name, uint32_t flags) {
  auto it = FindInCache(name, flags);
  if (it == cache_.end()) return nullptr;
  // The reference belongs to the caller.
  it->second.Handle->AddRef();
  return it->second.Handle;
}

void FontManager::DropEntry(Cache::iterator it) {
  // The handle is detached before erasing, so its later destruction does not search the cache
  // again.
  it->second.Handle->SetManager(nullptr);
  cache_.erase(it);
}

FontHandle* FontManager::NewHandle(FontResource* resource, const char* name, uint32_t flags, MovieDefImpl* source,
                                   float scale, FontSearchLog* log) {
  // Handles made while tracing get no manager, so they never enter or leave the cache.
  return new FontHandle(log ? nullptr : this, resource, name, flags, source, scale);
}

FontHandle* FontManager::FindFont(const char* name, uint32_t flags, bool nameIsList, FontSearchLog* log) {
  if (!name) return nullptr;
  // Without the list form the whole string is one name, commas included.
  if (!nameIsList) return SearchWithFallbacks(name, flags, log);
  const char* piece = name;
  // Each comma-separated piece is tried in order and the first found font wins. Pieces are not
  // trimmed, so " Verdana" keeps its space. Example: "Arial,_sans" tries "Arial" and then "_sans".
  for (const char* comma; (comma = std::char_traits<char>::find(piece, std::char_traits<char>::length(piece), ','));
       piece = comma + 1) {
    const size_t size = size_t(comma - piece);
    // A piece too long for a font name is no font name: skip it.
    if (size > kMaxNamePiece) continue;
    // The copy gives the piece the terminating NUL that Search's C-string comparisons need.
    const std::string one(piece, size);
    if (FontHandle* found = SearchWithFallbacks(one.c_str(), flags, log)) return found;
  }
  // The text after the last comma, or the whole name if there is no comma, is searched without the
  // length limit.
  return SearchWithFallbacks(piece, flags, log);
}

FontHandle* FontManager::SearchWithFallbacks(const char* name, uint32_t flags, FontSearchLog* log) {
  // Depth is saved so that the nested plain-style lines are undone before the placeholder lines.
  const unsigned depth = log ? log->Depth : 0;
  if (log) {
    const std::string line = std::string("Searching for font: \"") + name + "\" " + FontStyleText(flags);
    log->Line(line.c_str());
  }
  SearchState state;
  FontHandle* result = Search(name, flags, log, &state);
  // A styled request that failed is searched again as plain, and the result gets the style bits
  // added as a faux style. Example: Bold "Arial" finds plain "Arial", and the new handle's flags
  // are its flags | 2.
  if (!result && (flags & 3)) {
    const uint32_t plain = flags & ~3u;
    if (log) {
      log->Depth += 1;
      const std::string line = std::string("Searching for font: \"") + name + "\" " + FontStyleText(plain);
      log->Line(line.c_str());
    }
    SearchState plainState;
    if (FontHandle* found = Search(name, plain, log, &plainState)) {
      // The copy takes its own references, so the found handle is released.
      result = new FontHandle(*found, found->GetFlags() | (flags & 3));
      found->Release();
      if (log) {
        const std::string line = std::string("Font \"") + name + "\" " + FontStyleText(flags) +
                                 " will be generated from \"" + name + "\"" + FontStyleText(plain);
        log->Line(line.c_str());
      } else if (result) {
        AddToCache(result);
      }
    }
    // Only the styled pass's glyphless font serves as the placeholder below; any kept by the plain
    // pass is released.
    if (plainState.Unstyled) plainState.Unstyled->Release();
  }
  if (log) log->Depth = depth;
  // Search stores in `state.Unstyled` a movie font that has no glyphs for a styled request. It
  // becomes a handle with no style flags only when every other attempt failed.
  if (!result && state.Unstyled) {
    if (log) {
      const std::string line = std::string("Empty font: \"") + name + "\" is created";
      log->Line(line.c_str());
    }
    result = NewHandle(state.Unstyled, name, 0, nullptr, 1.0f, log);
    if (!log) AddToCache(result);
  }
  // NewHandle took its own reference, so the state's reference is dropped whether or not it was
  // used.
  if (state.Unstyled) state.Unstyled->Release();
  if (!result && log) log->Line("Font not found.");
  return result;
}

FontHandle* FontManager::Search(const char* name, uint32_t requestFlags, FontSearchLog* log, SearchState* state) {
  // The forced font wins whenever its name matches, whatever the style flags.
  if (forced_ && FontNamesEqual(forced_->GetName(), name)) {
    forced_->AddRef();
    return forced_;
  }
  FontStateRef<FontLib> fontLib(states_, State_FontLib);
  FontStateRef<Render::FontMap> fontMap(states_, State_FontMap);
  FontStateRef<FontProvider> provider(states_, State_FontProvider);
  uint32_t flags = requestFlags;
  bool firstPass = true;
  // Counts the log depth levels added on each pass, so every exit can take them all back.
  unsigned added = 0;
  for (;;) {
    // 2. The cache; a device font cached for a plain request that is not final yet is
    // remembered, in case nothing better turns up.
    Cache::iterator remembered = cache_.end();
    if (!log) {
      auto it = FindInCache(name, flags);
      if (it != cache_.end()) {
        FontHandle* h = it->second.Handle;
        // A device font cached under a plain request stands only provisionally, until a full
        // search finds nothing better. An entry marked final is taken directly.
        if (!(flags & 0x10) && (HandleStyle(h) & 0x10) && !it->second.Final) {
          remembered = it;
        } else {
          h->AddRef();
          return h;
        }
      }
    } else {
      log->Depth += 1;
      ++added;
    }

    // 3. The definition's own fonts, imports and exports.
    FontSearchInfo info;
    // `found` is released below on every path unless it becomes the placeholder.
    FontResource* found = movieDef_ ? movieDef_->GetFontResource(name, flags, &info) : nullptr;
    MovieDefImpl* source = nullptr;
    // A placeholder result is what makes steps 9 and 10 log a missing library or provider.
    const bool reference = info.Result == FontSearchInfo::FoundPlaceholder;
    if (log) {
      switch (info.Result) {
        case FontSearchInfo::Found: log->Format("Movie resource: \"{0}\" {1} found.", name, flags); break;
        case FontSearchInfo::FoundWithoutGlyphs:
          log->Format("Movie resource: \"{0}\" {1} found, requires faux", name, flags);
          break;
        case FontSearchInfo::FoundPlaceholder:
          log->Format("Movie resource: \"{0}\" {1} ref found, requires FontLib/Map/Provider.", name, flags);
          break;
        default: {
          log->Format("Movie resource: \"{0}\" {1} not found.", name, flags);
          if (info.Result == FontSearchInfo::FoundInImport ||
              (info.Result == FontSearchInfo::FoundInFontLib && !fontLib.p)) {
            log->Format("Imports       : \"{0}\" {1} found in \"{2}\".", name, flags, info.FoundURL.ToCStr());
          } else if (info.Result == FontSearchInfo::FoundInFontLib) {
            log->Format("Imports       : \"{0}\" {1} import delegates to font library.", name, flags);
          } else {
            log->Format("Imports       : \"{0}\" {1} not found.", name, flags);
            if (info.SearchedURLs.GetSize()) {
              String names;
              for (size_t i = 0; i < info.SearchedURLs.GetSize(); ++i) {
                if (i) names.AppendText(", ");
                names.AppendText("\"");
                names.AppendString(info.SearchedURLs[i]);
                names.AppendText("\"");
              }
              log->Format("              : {0}.", names.ToCStr(), flags);
            }
            log->Format(info.Result == FontSearchInfo::FoundExported ? "Exported      : \"{0}\" {1} found."
                                                                      : "Exported      : \"{0}\" {1} not found.",
                        name, flags);
          }
        }
      }
    }

    // 4. The fonts registered with the movie.
    if (!found && owner_) {
      found = owner_->FindRegisteredFont(name, flags, &source);
      if (!found && log) {
        const std::string line = std::string("Registered fonts: \"") + name + "\"" + FontStyleText(flags) + " not found.";
        log->Line(line.c_str());
      }
    }

    // 5. A usable font of the movie.
    FontHandle* result = nullptr;
    if (found) {
      Font* font = found->GetFont();
      // A resource flagged as a reference is not used here, so the map, library or provider can
      // supply the real font.
      if (font && !(font->GetFontFlags() & FontStyle_Reference)) {
        // The glyphless font is kept as the placeholder only if none is kept yet, and its
        // reference moves to the state, which is why `found` is nulled. Returning null makes
        // SearchWithFallbacks try plain flags next.
        if ((flags & 3) && !font->HasGlyphs()) {
          if (!state->Unstyled) {
            state->Unstyled = found;
            found = nullptr;
          }
          if (remembered != cache_.end()) DropEntry(remembered);
          if (found) found->Release();
          if (log) log->Depth -= added;
          return nullptr;
        }
        result = NewHandle(found, name, 0, source, 1.0f, log);
      }
      if (found) found->Release();
    }

    // 6. The remembered device font stands when nothing else did.
    if (remembered != cache_.end()) {
      if (!result) {
        // Nothing better exists, so the entry is marked final and later lookups return it at once.
        remembered->second.Final = true;
        remembered->second.Handle->AddRef();
        return remembered->second.Handle;
      }
      // A real result replaces the provisional device entry. An already cached handle with the
      // result's name and style is preferred over adding a duplicate.
      DropEntry(remembered);
      if (FontHandle* cached = CachedHandle(result->GetName(), HandleStyle(result))) {
        result->Release();
        return cached;
      }
    }

    // 7. The font map renames the font for the rest of the search.
    std::string searchName = name;
    uint32_t searchFlags = flags;
    float scale = 1.0f;
    uint32_t mapStyle = 0;
    if (!result && fontMap.p) {
      Render::FontMap::Entry entry;
      if (fontMap.p->GetFontMapping(name, &entry)) {
        searchName = entry.MappedName.ToCStr();
        // An entry whose flags equal 16 keeps the request's flags. Otherwise the entry's flags
        // lose bits 2 and 3 and take the request's bits above bit 1. Example: request 0x12 and
        // entry 1 give 1 | 0x10 = 0x11.
        searchFlags = entry.Flags == 16 ? flags : ((entry.Flags & ~0xCu) | (flags & ~3u));
        scale = entry.Scale;
        // Entry bits 2 and 3 move down to bits 0 and 1, and the 0x20 bit is kept. Example: entry
        // 0x8 gives mapStyle 2.
        mapStyle = (entry.Flags & 0x20) | ((entry.Flags >> 2) & 3);
        if (log) {
          const std::string line = std::string("Applying FontMap: \"") + name + "\"  mapped to \"" + searchName + "\"" +
                                   FontStyleText(searchFlags);
          log->Line(line.c_str());
        } else {
          // The cache is tried by the mapped name first and then by the requested name. A hit with
          // a different scale yields a new handle that shares its resource and source and is
          // cached under the requested name.
          auto hit = FindInCache(searchName.c_str(), searchFlags);
          if (hit == cache_.end()) hit = FindInCache(name, searchFlags);
          if (hit != cache_.end()) {
            FontHandle* h = hit->second.Handle;
            if (h->GetScale() == scale) {
              h->AddRef();
              return h;
            }
            FontHandle* scaled = NewHandle(h->GetResource(), name, h->GetFlags(), h->GetSource(), scale, nullptr);
            AddToCache(scaled);
            return scaled;
          }
        }
      }
    }

    // 8. The font library.
    if (!result && firstPass && fontLib.p) {
      FontLib::FindResult lib;
      const bool hit = fontLib.p->FindFont(&lib, searchName.c_str(), searchFlags, movieDef_, states_, lib_);
      // With a non-zero mapStyle the handle is flagged with it, and a cached handle of the
      // requested name with that style is reused first. lib.Clear drops what the lookup holds.
      if (hit && mapStyle != 0) {
        if (!log) {
          if (FontHandle* cached = CachedHandle(name, mapStyle)) {
            lib.Clear();
            return cached;
          }
        }
        result = NewHandle(lib.Resource, name, mapStyle, lib.Movie, scale, log);
        if (log) {
          const std::string line = std::string("Searching FontLib: \"") + name + "\" " + FontStyleText(mapStyle) + " found.";
          log->Line(line.c_str());
        }
      } else {
        if (hit) result = NewHandle(lib.Resource, name, 0, lib.Movie, scale, log);
        if (log) {
          const std::string line = std::string("Searching FontLib: \"") + searchName + "\" " + FontStyleText(searchFlags) +
                                   (hit ? " found." : " not found.");
          log->Line(line.c_str());
        }
      }
      lib.Clear();
    }
    // 9.
    if (!result && firstPass && log && !fontLib.p && reference) log->Line("FontLib not installed.");

    // 10. The host's system fonts, shared through the resource library.
    if (!result && firstPass && provider.p) {
      FontResource* system = nullptr;
      if (lib_) {
        // With a resource library the system font is shared through FindOrCreateSystemFont.
        // Without one, a fresh resource wraps the provider's font, which the resource keeps after
        // the creation reference is released.
        system = FindOrCreateSystemFont(searchName.c_str(), searchFlags, provider.p, lib_);
      } else if (Font* font = provider.p->CreateFont(searchName.c_str(), searchFlags)) {
        system = new FontResource(font, static_cast<ResourceBinding*>(nullptr));
        font->Release();
      }
      if (system) {
        result = NewHandle(system, name, 0, nullptr, scale, log);
        system->Release();
      }
      if (log) {
        const std::string line = std::string("Searching FontProvider: \"") + searchName + "\" " +
                                 FontStyleText(searchFlags) + (system ? " found." : " not found.");
        log->Line(line.c_str());
      }
    }
    if (!result && firstPass && log && !provider.p && reference) log->Line("FontProvider not installed.");

    // 11. A device request the library can serve with its plain font.
    if (!result && firstPass && fontLib.p && (searchFlags & 0x10)) {
      FontLib::FindResult lib;
      const uint32_t plain = searchFlags & ~0x10u;
      const bool hit = fontLib.p->FindFont(&lib, searchName.c_str(), plain, movieDef_, states_, lib_);
      // The plain library font gets a handle flagged 0x10, so it answers the device request.
      if (hit) result = NewHandle(lib.Resource, name, 0x10, lib.Movie, scale, log);
      if (log) {
        const std::string line = std::string("Searching FontLib without [Device] flag: \"") + searchName + "\" " +
                                 FontStyleText(plain) + (hit ? " found." : " not found.");
        log->Line(line.c_str());
      }
      lib.Clear();
    }

    // 12.
    if (result) {
      if (!log) {
        // Only non-trace results are cached. Under a log the depth added on this search is undone
        // instead.
        AddToCache(result);
      } else {
        log->Depth -= added;
      }
      return result;
    }
    // 13. A device request tries again as a plain one, within the movie and the map only.
    if (flags & 0x10) {
      if (log) log->Line("Searching again without [Device] flag:");
      flags &= ~0x10u;
      firstPass = false;
      continue;
    }
    if (log) log->Depth -= added;
    return nullptr;
  }
}

}  // namespace Calyxa::Orl
