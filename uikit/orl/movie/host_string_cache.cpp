/*
 * Keeps a counted reference to each string whose text it has handed out, plus one to the empty
 * string. The handed-out pointers therefore stay valid until Clear or destruction.
 */
#include "uikit/orl/movie/host_string_cache.h"

#include "uikit/kernel/as_string.h"

namespace Calyxa::Orl {

HostStringCache::HostStringCache(ASStringNode* empty) : empty_(empty) { empty_->AddRef(); }

HostStringCache::~HostStringCache() {
  Clear();
  empty_->Release();
}

const char* HostStringCache::Keep(ASStringNode* node) {
  // When the string cannot be stored it gets no reference, and the empty string's text is answered
  // instead.
  if (!node || !strings_.PushBack(node)) return empty_->text;
  node->AddRef();
  return node->text;
}

void HostStringCache::Clear() {
  for (size_t i = strings_.GetSize(); i-- > 0;) strings_[i]->Release();
  strings_.Clear();
}

}  // namespace Calyxa::Orl
