#pragma once
// Texts the host reads out of a script array: the host gets the strings' own text pointers, so
// the strings stay alive until the next read empties the cache (or the movie goes).

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>

namespace Calyxa {
struct ASStringNode;
}

namespace Calyxa::Orl {

class HostStringCache : public HeapObject {
 public:
  // `empty` is the script root's empty string (counted), answered for a null string.
  explicit HostStringCache(ASStringNode* empty);
  ~HostStringCache();
  HostStringCache(const HostStringCache&) = delete;
  HostStringCache& operator=(const HostStringCache&) = delete;

  // The string's text, valid until Clear; the empty string's text for null or when the string
  // cannot be kept.
  const char* Keep(ASStringNode* node);
  void Clear();
  size_t GetCount() const { return strings_.GetSize(); }
  ASStringNode* GetEmpty() const { return empty_; }

 private:
  ArrayBuf<ASStringNode*, ContainerHeap::Owner> strings_;  // counted
  ASStringNode* empty_;
};

}  // namespace Calyxa::Orl
