#include "sdk/object/znx_name_pool.h"

#include <mutex>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_id_table.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/foundation/znx_string.h"

namespace {

// Every entry holds the value 1, which is never read: the pool is a set of texts whose nodes
// stay where they are until the pool goes.
using NamePoolMap = ZnxMap<ZnxString, int32_t>;
NamePoolMap* gNamePool = nullptr;
// Importers and exporters run on worker threads while other threads make objects, and every
// new property definition interns its name: the two registries are shared by all of them.
std::mutex gNamePoolMutex;
std::mutex gNameIdMutex;

// Ordered by category first, then by text, both byte-wise.
struct NameIdKey {
  ZnxString mText;
  ZnxString mCategory;
  bool operator<(const NameIdKey& other) const {
    const int byCategory = mCategory.Compare(other.mCategory.CStr());
    if (byCategory != 0) return byCategory < 0;
    return mText.Compare(other.mText.CStr()) < 0;
  }
};

}  // namespace

void ZnxNamePool::Create() {
  std::lock_guard<std::mutex> lock(gNamePoolMutex);
  if (!gNamePool) gNamePool = ZnxNew<NamePoolMap>();
}

void ZnxNamePool::Destroy() {
  std::lock_guard<std::mutex> lock(gNamePoolMutex);
  ZnxDelete(gNamePool);
  gNamePool = nullptr;
}

bool ZnxNamePool::Exists() {
  std::lock_guard<std::mutex> lock(gNamePoolMutex);
  return gNamePool != nullptr;
}

int32_t ZnxNamePool::GetCount() {
  std::lock_guard<std::mutex> lock(gNamePoolMutex);
  return gNamePool ? gNamePool->GetCount() : 0;
}

const ZnxString* ZnxPooledName::Intern(const char* text) {
  std::lock_guard<std::mutex> lock(gNamePoolMutex);
  if (!gNamePool) return nullptr;
  NamePoolMap::Node* node = gNamePool->Insert(text, 1).first;
  return node ? &node->mKey : nullptr;
}

ZnxPooledName::ZnxPooledName(const char* text) : mEntry(Intern(text ? text : "")) {}

void ZnxPooledName::Assign(const char* text) { mEntry = text ? Intern(text) : nullptr; }

const char* ZnxPooledName::CStr() const { return mEntry ? mEntry->CStr() : ""; }

ZnxNameId::ZnxNameId(const char* text, const char* category) {
  static ZnxIdTable<NameIdKey> ids(1);
  std::lock_guard<std::mutex> lock(gNameIdMutex);
  mValue = ids.GetId(NameIdKey{text, category});
}
