#pragma once
// The loaders of a movie's tags by tag type: the standard SWF tags 0-91, which the script
// runtime may extend while the system starts (it adds SymbolClass and DoABC), and the kit's own
// tags 1000-1009, fixed. A tag without a loader is skipped.

#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

using TagLoaderFunc = void (*)(MovieLoadTask* task, const TagInfo& info);

constexpr uint32_t kSwfTagLoaderCount = 92;
constexpr uint32_t kKitTagLoaderFirst = 1000;
constexpr uint32_t kKitTagLoaderCount = 10;

// Replaces the loader of a standard tag type; types above 91 are refused (false). Registration is
// meant for start-up, before any load.
bool RegisterTagLoader(uint32_t tagType, TagLoaderFunc loader);
// The loader of the type, or null.
TagLoaderFunc GetTagLoader(uint32_t tagType);

}  // namespace Calyxa::Orl
