#pragma once
// Metadata of archives, objects and properties: "key=value" pairs joined by ';', kept in the
// order written. The first value of a key stays; a piece without '=' ends the text.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Abc {

class MetaData {
 public:
  MetaData() = default;
  explicit MetaData(std::string_view text) { Parse(text); }

  void Parse(std::string_view text);
  // The value of a key (valid while the metadata lives); empty when the key is missing.
  std::string_view get(std::string_view key) const;
  bool has(std::string_view key) const;
  size_t size() const { return mPairs.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> mPairs;
};

}  // namespace Abc
