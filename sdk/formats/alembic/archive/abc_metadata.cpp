/*
 * Parses metadata text into ordered key/value pairs; lookups scan the stored pairs in order.
 */
#include "sdk/formats/alembic/archive/abc_metadata.h"

#include <unordered_set>

namespace Abc {

void MetaData::Parse(std::string_view text) {
  mPairs.clear();
  // Keys seen so far: a long text of many pairs must not cost a search per pair.
  std::unordered_set<std::string_view> seen;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = text.substr(start, end - start);
    const size_t equals = piece.find('=');
    // "a=1;;b=2" stops at the empty piece and keeps only a; a trailing ';' simply ends the loop.
    if (equals == std::string_view::npos) break;
    const std::string_view key = piece.substr(0, equals);
    // The set holds views into text, valid only during this call; a repeated key keeps its first
    // value.
    if (seen.insert(key).second) mPairs.emplace_back(std::string(key), std::string(piece.substr(equals + 1)));
    start = end + 1;
  }
}

std::string_view MetaData::get(std::string_view key) const {
  for (const auto& [k, v] : mPairs) {
    // The view points into the stored string, so it stops being valid on the next Parse.
    if (k == key) return v;
  }
  return std::string_view();
}

bool MetaData::has(std::string_view key) const {
  for (const auto& pair : mPairs) {
    if (pair.first == key) return true;
  }
  return false;
}

}  // namespace Abc
