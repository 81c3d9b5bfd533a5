/*
 * Property pages store properties as entries keyed by integer ids. Each entry can hold a
 * definition (ZnxPropertyInfo), a value, a connection record and a flag record, plus a parent id
 * that builds a tree. Pages link upward through mTemplate, and lookups walk that chain, taking
 * each aspect from the nearest page that holds it. An instance therefore shares its template's
 * objects until a write copies one into its own entry. The pages made from one root share a
 * ZnxPropertyFamily, which hands out ids, counts pages and keys the walk indexes used for child
 * and sibling walks. A sorted name index, built between BeginNameIndex and EndNameIndex or kept by
 * a template for its instances to borrow, serves FindChild; detaching or destroying a template
 * first copies into each instance what it saw.
 */
#include "sdk/object/znx_property_page.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_connection_record.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/object/znx_graph_epoch.h"
#include "sdk/object/znx_link_point.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property_page_table.h"
#include "sdk/object/znx_property_value.h"
#include "sdk/object/znx_property_walk_index.h"
#include "sdk/object/znx_string_list.h"

namespace {

// Template chains are built by the SDK and never loop, but a walk must end even if one did.
constexpr int kMaxChain = 1024;
// Data types that hold children whose data types hold children again: copying stops here.
constexpr int kMaxTypeNesting = 32;
// Pages of fewer ids are walked by a scan: an index would cost more than it saves.
constexpr int32_t kWalkIndexMinIds = 64;

const char* PooledText(const ZnxPooledName& name) { return name.CStr(); }

// Only these two type codes take enumeration texts. Elsewhere in the file the positive code
// refuses a text already in the list, while the negative code accepts repeats.
bool IsEnumType(int32_t code) { return code == 17 || code == -17; }

}  // namespace

// ---- definitions ---------------------------------------------------------------------------

ZnxPropertyInfo* ZnxPropertyInfo::Create(const char* name, int32_t typeCode,
                                         ZnxPropertyPage* dataTypePage) {
  // Built in ZnxMalloc memory with placement new, so it must end through Release, which runs the
  // destructor and calls ZnxFree. A null name becomes the empty string. Add treats a reference
  // count of zero as "not yet owned by any entry".
  ZnxPropertyInfo* info = new (ZnxMalloc(sizeof(ZnxPropertyInfo))) ZnxPropertyInfo();
  info->mName = ZnxPooledName(name ? name : "");
  info->mTypeCode = typeCode;
  info->mDataTypePage = dataTypePage;
  return info;
}

ZnxPropertyInfo* ZnxPropertyInfo::CopyNameAndType() const {
  // Carries over only the name, the raw type code and the data type page. Labels, user tag, user
  // data, limits and enumeration texts stay behind. SetAspect's make-local and AddCopiedChildren
  // rely on this lighter copy.
  return Create(PooledText(mName), mTypeCode, mDataTypePage);
}

ZnxPropertyInfo* ZnxPropertyInfo::CopyWhole() const {
  // Starts from the name-and-type copy, then adds label, user tag, limits and enumeration list.
  // The copy never shares storage with the source, so later edits to either one stay apart. User
  // data is not carried over.
  ZnxPropertyInfo* info = CopyNameAndType();
  info->mLabel = mLabel;
  info->mUserTag = mUserTag;
  const int32_t code = GetTypeCode();
  for (int slot = 0; slot < 4; ++slot) {
    if (!mLimits[slot]) continue;
    // Each limit becomes a fresh value of the resolved type, filled by converting from the
    // original. If allocation fails the slot stays null, and HasLimit then reports no limit for
    // that slot.
    info->mLimits[slot] = ZnxTypeAllocateValue(code);
    if (info->mLimits[slot]) ConvertValue(info->mLimits[slot], code, mLimits[slot], code);
  }
  if (mEnumList) info->mEnumList = ZnxNew<ZnxStringList>(*mEnumList);
  return info;
}

void ZnxPropertyInfo::Release() {
  // Only the release that drops the count to zero frees anything. Earlier releases just give up
  // one holder's share.
  if (--mRefCount > 0) return;
  // Limits are freed with the resolved type code, the same code SetLimit and CopyWhole used to
  // allocate them. The raw mTypeCode is 0 for properties typed by a data type page.
  const int32_t code = GetTypeCode();
  for (void*& limit : mLimits) {
    if (limit) ZnxTypeFreeValue(code, limit);
    limit = nullptr;
  }
  if (mEnumList) ZnxDelete(mEnumList);
  this->~ZnxPropertyInfo();
  ZnxFree(this);
}

int32_t ZnxPropertyInfo::GetTypeCode() const {
  const ZnxPropertyInfo* info = this;
  // A definition typed by a data type page takes its code from the definition at id 0 of that
  // page, following nested pages. Example: info A points to page P, and P's id-0 info has code 5
  // and no page, so the result is 5. A broken link, or a chain of kMaxChain links, gives 0.
  for (int depth = 0; info->mDataTypePage && depth < kMaxChain; ++depth) {
    const ZnxPropertyInfo* root = info->mDataTypePage->FindInfo(0);
    if (!root) return 0;
    info = root;
  }
  return info->mDataTypePage ? 0 : info->mTypeCode;
}

const char* ZnxPropertyInfo::GetName() const { return PooledText(mName); }

const char* ZnxPropertyInfo::GetLabel() const { return PooledText(mLabel); }

// ---- construction --------------------------------------------------------------------------

ZnxPropertyPage* ZnxPropertyPage::Create() { return Create("", 0); }

// Pages live in fixed slots handed out by ZnxPropertyPageTable, so a page must fit one slot's size
// and 8-byte alignment.
static_assert(sizeof(ZnxPropertyPage) <= ZnxPropertyPageTable::kPageBytes &&
                  alignof(ZnxPropertyPage) <= 8,
              "a page fits its slot in the page table");

ZnxPropertyPage* ZnxPropertyPage::Create(ZnxPropertyPage* templatePage) {
  // With a template, the new page joins the template's family (shared id counter, page count and
  // walk indexes) and is registered in the template's instance list. It remembers its slot there
  // so RemoveInstance can find it without a search. Without a template it starts a family of its
  // own with a page count of 1.
  ZnxPropertyPage* page = new (ZnxPropertyPageTable::Allocate()) ZnxPropertyPage();
  if (templatePage) {
    page->mFamily = templatePage->mFamily;
    ++page->mFamily->mPageCount;
    page->mInstanceIndex = templatePage->mInstances.Add(page);
    page->mTemplate = templatePage;
  } else {
    page->mFamily = new (ZnxMalloc(sizeof(ZnxPropertyFamily))) ZnxPropertyFamily();
    page->mFamily->mPageCount = 1;
  }
  return page;
}

ZnxPropertyPage* ZnxPropertyPage::Create(const char* name, int32_t typeCode) {
  // Makes a root page whose first property has parent -1, a new definition and a value of the
  // given code. There is nothing to copy below it.
  ZnxPropertyPage* page = Create(static_cast<ZnxPropertyPage*>(nullptr));
  page->Add(-1, ZnxPropertyInfo::Create(name, typeCode, nullptr),
            ZnxPropertyValue::Create(nullptr, typeCode), nullptr, false);
  return page;
}

ZnxPropertyPage* ZnxPropertyPage::Create(const char* name, ZnxPropertyPage* dataTypePage) {
  ZnxPropertyPage* page = Create(static_cast<ZnxPropertyPage*>(nullptr));
  ZnxPropertyInfo* info = ZnxPropertyInfo::Create(name, 0, dataTypePage);
  // The definition stores type code 0 and points at the data type page. The value is therefore
  // created with the resolved code, and copyChildren copies the type's children under the new id.
  page->Add(-1, info, ZnxPropertyValue::Create(nullptr, info->GetTypeCode()), nullptr, true);
  return page;
}

void ZnxPropertyPage::Destroy(ZnxPropertyPage* page) {
  // A null page is ignored.
  if (!page) return;
  // Pages below become self-contained: they keep what they saw through this page.
  while (page->mInstances.GetCount() > 0) {
    // DetachHeir removes the heir from mInstances, so the loop always takes the last one and stops
    // when the list is empty. Heirs copy what they see while this page's entries still exist,
    // which is why this comes before the entries are released.
    page->DetachHeir(page->mInstances[page->mInstances.GetCount() - 1]);
  }
  for (auto it = page->mIds.Begin(); it; it = decltype(page->mIds)::Next(it)) {
    ReleaseEntry(it->mValue);
  }
  page->mIds.Clear();
  // Unregisters from its own template so that template no longer lists a freed page.
  if (page->mTemplate) page->mTemplate->RemoveInstance(page);
  ZnxForgetWalkIndex(page->mFamily, page);
  // The family is shared by every page built from the same root. It and its walk indexes go only
  // when the last page of the family is destroyed.
  if (--page->mFamily->mPageCount <= 0) {
    ZnxForgetWalkIndexes(page->mFamily);
    ZnxFree(page->mFamily);
  }
  page->mNameIndex.Clear();
  page->mInstances.Clear();
  page->~ZnxPropertyPage();
  ZnxPropertyPageTable::Free(page);
}

void ZnxPropertyPage::DetachHeir(ZnxPropertyPage* heir) {
  // The heir's lookups must not reach into a page it no longer inherits from.
  heir->StopBorrowingNameIndex();
  // The heir's layout is checked again and its change count moves, because what it shows now comes
  // from its own entries.
  heir->mLayoutChecked = false;
  ++heir->mChangeCount;
  // Ids at or above this page's count cannot come from this page's chain, so they need no copying.
  const int32_t count = GetIdCount();
  for (int32_t id = 0; id < count; ++id) {
    const ZnxPropertyPage* infoPage = nullptr;
    const ZnxPropertyPage* valuePage = nullptr;
    // The infos and values the heir sees, and the pages holding them, are read before
    // GetOrMakeLocalEntry adds anything.
    ZnxPropertyInfo* info = heir->FindInfo(id, &infoPage);
    ZnxPropertyValue* value = heir->FindValue(id, &valuePage);
    // Ids the heir does not see at all are skipped. Nothing is created for them.
    if (!heir->FindEntry(id)) continue;
    // Taken before anything changes: what the heir saw, its own decisions included.
    const uint32_t flags = heir->GetFlags(id);
    // Flags are only written when this page's chain holds an entry. Otherwise the heir's own
    // record already decides everything.
    const bool chainHasFlags = FindEntry(id) != nullptr;
    // Creates an empty local entry with the inherited parent, unless the heir already has one.
    ZnxPropertyEntry* entry = heir->GetOrMakeLocalEntry(id);
    if (!entry) continue;
    // Only aspects held above the heir are copied. The heir's own objects stay untouched.
    if (info && infoPage != heir) {
      // The whole definition, so labels, limits and enumeration texts survive the template.
      entry->mInfo = info->CopyWhole();
      entry->mInfo->AddRef();
    }
    if (value && valuePage != heir) {
      entry->mValue = value->Clone();
      entry->mValue->AddRef();
    }
    if (chainHasFlags) {
      // The fresh record is given the captured effective flags under kAllFlags, so it no longer
      // depends on any template.
      entry->mFlags = ZnxPropertyFlagSet();
      entry->mFlags.ModifyFlags(kAllFlags, flags & kAllFlags);
    }
  }
  // Unregistering and clearing mTemplate come last, because every lookup above still walks through
  // this page.
  RemoveInstance(heir);
  heir->mTemplate = nullptr;
}

void ZnxPropertyPage::RemoveInstance(ZnxPropertyPage* heir) {
  // Instances are unordered: the last one takes the free slot. Each page knows its slot, so
  // a class template with many instances loses one without a search.
  int32_t at = heir->mInstanceIndex;
  // The stored slot is trusted only if it really holds the heir. Otherwise a linear search finds
  // it, and a page that is not listed is left alone.
  if (at < 0 || at >= mInstances.GetCount() || mInstances[at] != heir) {
    at = -1;
    for (int32_t i = 0; i < mInstances.GetCount() && at < 0; ++i) {
      if (mInstances[i] == heir) at = i;
    }
    if (at < 0) return;
  }
  // Swap-remove. Example: instances [A, B, C] with A removed from slot 0: C moves to slot 0 and
  // records 0, and A records -1.
  ZnxPropertyPage* last = mInstances.RemoveLast();
  if (last != heir) {
    mInstances[at] = last;
    last->mInstanceIndex = at;
  }
  heir->mInstanceIndex = -1;
}

// ---- entries -------------------------------------------------------------------------------

ZnxPropertyEntry* ZnxPropertyPage::GetLocalEntry(int32_t id) const {
  // Looks only at this page's own map and never at the template chain.
  auto* node = mIds.Find(id);
  return node ? &node->mValue : nullptr;
}

ZnxPropertyEntry* ZnxPropertyPage::FindEntry(int32_t id, const ZnxPropertyPage** where) const {
  int guard = 0;
  // Returns the nearest page's entry even when that entry holds nothing but flags, so this answers
  // "does the chain know this id" rather than "who holds its value". The chain is cut after
  // kMaxChain pages.
  for (const ZnxPropertyPage* p = this; p && guard < kMaxChain; p = p->mTemplate, ++guard) {
    if (ZnxPropertyEntry* e = p->GetLocalEntry(id)) {
      if (where) *where = p;
      return e;
    }
  }
  if (where) *where = nullptr;
  return nullptr;
}

// The nearest page of the chain whose entry for the id carries one aspect.
template <typename T>
T* ZnxPropertyPage::FindAspect(int32_t id, T* ZnxPropertyEntry::*aspect,
                               const ZnxPropertyPage** where) const {
  int guard = 0;
  // Unlike FindEntry, an entry that lacks the aspect is passed over. Example: an instance entry
  // holding only flags does not hide the template's value.
  for (const ZnxPropertyPage* p = this; p && guard < kMaxChain; p = p->mTemplate, ++guard) {
    ZnxPropertyEntry* e = p->GetLocalEntry(id);
    if (e && e->*aspect) {
      if (where) *where = p;
      return e->*aspect;
    }
  }
  if (where) *where = nullptr;
  return nullptr;
}

ZnxPropertyInfo* ZnxPropertyPage::FindInfo(int32_t id, const ZnxPropertyPage** where) const {
  // FindInfo, FindValue and FindConnections each use FindAspect, so each aspect is found
  // independently along the chain.
  return FindAspect(id, &ZnxPropertyEntry::mInfo, where);
}

ZnxPropertyValue* ZnxPropertyPage::FindValue(int32_t id, const ZnxPropertyPage** where) const {
  return FindAspect(id, &ZnxPropertyEntry::mValue, where);
}

ZnxConnectionRecord* ZnxPropertyPage::FindConnections(int32_t id,
                                                      const ZnxPropertyPage** where) const {
  return FindAspect(id, &ZnxPropertyEntry::mConnections, where);
}

ZnxPropertyEntry* ZnxPropertyPage::InsertEntry(int32_t id) {
  // Counts as a change even if the map already held the id. A null result means the map could not
  // store the entry.
  ++mChangeCount;
  auto* node = mIds.Insert(id, ZnxPropertyEntry()).first;
  return node ? &node->mValue : nullptr;
}

void ZnxPropertyPage::ReleaseEntry(ZnxPropertyEntry& entry) {
  // Each aspect gives up the one reference its entry held. Connection records also take the
  // object-wide switch on destroying sources. The entry is then reset to empty.
  if (entry.mInfo) entry.mInfo->Release();
  if (entry.mValue) entry.mValue->Release();
  if (entry.mConnections) entry.mConnections->Release(ZnxObject::GetDestroySourcesSwitch());
  entry = ZnxPropertyEntry();
}

int32_t ZnxPropertyPage::Add(int32_t parent, ZnxPropertyInfo* info, ZnxPropertyValue* value,
                             ZnxConnectionRecord* connections, bool copyChildren) {
  // Ids come from the family counter, so an id names the same property in a template and in all of
  // its instances.
  const int32_t id = mFamily->mNextId;
  // A name of this page's own: the template's index no longer shows all of this page's names.
  if (info) StopBorrowingNameIndex();
  mLayoutChecked = false;
  // Ids are never reused; a family that used them all takes no more properties.
  ZnxPropertyEntry* entry = id == INT32_MAX ? nullptr : InsertEntry(id);
  if (!entry) {
    // On failure, inputs that no entry owns yet (count zero) are freed here. Objects already held
    // elsewhere are left to their holders.
    if (info && info->mRefCount == 0) info->Release();
    if (value && value->GetRefCount() == 0) value->Destroy();
    return -1;
  }
  // The counter moves only when an entry was stored, so a failed Add uses up no id.
  ++mFamily->mNextId;
  // Marks that this page shows ids its template does not, which stops WalkPage from sharing the
  // template's walk index.
  mAddsIds = true;
  ZnxAdvanceGraphEpoch();
  entry->mInfo = info;
  entry->mValue = value;
  entry->mConnections = connections;
  if (info) info->AddRef();
  if (value) value->AddRef();
  if (connections) connections->AddRef();
  entry->mParent = parent;
  // The new property starts with every flag bit cleared in its own record.
  entry->mFlags.ModifyFlags(kAllFlags, 0);
  // Only a built index is updated in place. A page without one builds it whole when it is next
  // needed.
  if (info && mNameIndex.GetCount() > 0) IndexName(parent, info->GetName(), id);
  // Children of the data type are copied only for a definition that names a data type page, and
  // only when the caller asks.
  if (copyChildren && info && info->mDataTypePage) AddCopiedChildren(id, info->mDataTypePage, 0);
  return id;
}

int32_t ZnxPropertyPage::AddCopiedChildren(int32_t id, ZnxPropertyPage* dataTypePage,
                                           int32_t depth) {
  // Stops at kMaxTypeNesting levels of nested data types and adds nothing below that depth.
  if (depth >= kMaxTypeNesting) return 0;
  int32_t added = 0;
  // Walks the direct children of the type's root id 0 in sibling order.
  for (int32_t child = dataTypePage->FirstChild(0); child != -1;
       child = dataTypePage->NextSibling(child)) {
    const ZnxPropertyInfo* childInfo = dataTypePage->FindInfo(child);
    if (!childInfo) continue;
    // Each copy is a new definition with name and type only, and a cloned value when the type has
    // one.
    ZnxPropertyInfo* info = childInfo->CopyNameAndType();
    const ZnxPropertyValue* childValue = dataTypePage->FindValue(child);
    ZnxPropertyValue* value = childValue ? childValue->Clone() : nullptr;
    // The returned count covers only these direct children, not the nested ones added by the
    // recursion.
    const int32_t newId = Add(id, info, value, nullptr, false);
    // Stops as soon as the family's ids are used up.
    if (newId < 0) break;
    ++added;
    // The type's connection record is not copied. The new property gets an empty record of its
    // own, owned by this page.
    if (dataTypePage->FindConnections(child)) {
      ZnxPropertyEntry* entry = GetLocalEntry(newId);
      entry->mConnections = ZnxConnectionRecord::Create(this, newId);
      entry->mConnections->AddRef();
    }
    if (info->mDataTypePage) AddCopiedChildren(newId, info->mDataTypePage, depth + 1);
  }
  return added;
}

// Copy-on-write helper. It returns this page's own entry, or creates an empty one carrying the
// inherited parent id. An empty entry still shows every aspect from the template through
// FindAspect. It returns null for an id the chain does not know, so it never invents ids.
ZnxPropertyEntry* ZnxPropertyPage::GetOrMakeLocalEntry(int32_t id) {
  // The caller is about to change the entry.
  ++mChangeCount;
  if (ZnxPropertyEntry* own = GetLocalEntry(id)) return own;
  const ZnxPropertyEntry* inherited = mTemplate ? mTemplate->FindEntry(id) : nullptr;
  if (!inherited) return nullptr;
  const int32_t parent = inherited->mParent;
  ZnxPropertyEntry* entry = InsertEntry(id);
  if (entry) entry->mParent = parent;
  return entry;
}

void ZnxPropertyPage::DropIfEmpty(int32_t id) {
  auto* node = mIds.Find(id);
  if (!node) return;
  const ZnxPropertyEntry& e = node->mValue;
  // An entry still holding any aspect, or any decided flag bit, stays.
  if (e.mInfo || e.mValue || e.mConnections || e.mFlags.GetMask() != 0) return;
  mIds.Remove(node);
  // The id disappears from this page, which walk indexes and pages below must learn about.
  NoteRemovedId();
}

void ZnxPropertyPage::NoteRemovedId() {
  // The family's removed-id count lets walk indexes tell when they may list ids that are gone.
  ++mFamily->mRemovedIds;
  if (mInstances.GetCount() == 0) return;
  // A page below that holds an entry of the id now shows it on its own account.
  ZnxArray<ZnxPropertyPage*> below(mInstances);
  while (below.GetCount() > 0) {
    ZnxPropertyPage* heir = below.RemoveLast();
    heir->mAddsIds = true;
    for (ZnxPropertyPage* next : heir->mInstances) below.Add(next);
  }
}

// With eMakeLocal it copies the nearest inherited aspect into this page's entry, and returns true
// if the aspect was already local. Any other mode drops this page's own aspect. eRevertIfInherited
// does so only when the template chain holds the same aspect, so the property never vanishes.
bool ZnxPropertyPage::SetAspect(int32_t id, Aspect aspect, Mode mode) {
  mLayoutChecked = false;
  ++mChangeCount;
  if (mode == eMakeLocal) {
    const ZnxPropertyPage* where = nullptr;
    switch (aspect) {
      case eDefinition: {
        ZnxPropertyInfo* info = FindInfo(id, &where);
        // Already local counts as success. Nothing found counts as failure.
        if (!info || where == this) return info != nullptr;
        ZnxPropertyEntry* entry = GetOrMakeLocalEntry(id);
        if (!entry) return false;
        // The local definition holds name and type only. Label, limits and enumeration texts are
        // not copied by this path.
        entry->mInfo = info->CopyNameAndType();
        entry->mInfo->AddRef();
        return true;
      }
      case eValue: {
        ZnxPropertyValue* value = FindValue(id, &where);
        if (!value || where == this) return value != nullptr;
        ZnxPropertyEntry* entry = GetOrMakeLocalEntry(id);
        if (!entry) return false;
        entry->mValue = value->Clone();
        entry->mValue->AddRef();
        return true;
      }
      case eFlags:
        // A local entry is enough: an empty flag record still inherits, and later SetFlag calls
        // fill it.
        return GetOrMakeLocalEntry(id) != nullptr;
    }
    return false;
  }
  ZnxPropertyEntry* entry = GetLocalEntry(id);
  if (!entry) return false;
  bool chainHolds = false;
  bool ownHolds = false;
  switch (aspect) {
    case eDefinition:
      ownHolds = entry->mInfo != nullptr;
      chainHolds = mTemplate && mTemplate->FindInfo(id);
      break;
    case eValue:
      ownHolds = entry->mValue != nullptr;
      chainHolds = mTemplate && mTemplate->FindValue(id);
      break;
    case eFlags:
      // An entry exists here, so its flag record can always be dropped.
      ownHolds = true;
      chainHolds = mTemplate && mTemplate->FindEntry(id);
      break;
  }
  // Nothing of our own to drop fails. So does reverting an aspect that the chain would not show
  // instead.
  if (!ownHolds || (mode == eRevertIfInherited && !chainHolds)) return false;
  switch (aspect) {
    case eDefinition:
      entry->mInfo->Release();
      entry->mInfo = nullptr;
      break;
    case eValue:
      entry->mValue->Release();
      entry->mValue = nullptr;
      break;
    case eFlags:
      entry->mFlags = ZnxPropertyFlagSet();
      break;
  }
  // Removes the whole local entry if nothing is left in it.
  DropIfEmpty(id);
  // A page without a template loses the property's name with its definition.
  if (aspect == eDefinition && (mNameIndexUsers > 0 || mKeepsNameIndex)) BuildNameIndex();
  return true;
}

bool ZnxPropertyPage::RemoveProperty(int32_t id) {
  // -1 is never a property id.
  if (id == -1) return false;
  // A property that a template defines stays: removing it would take it from the template
  // and from every other page that inherits it.
  if (mTemplate && mTemplate->FindEntry(id)) return false;
  auto* node = mIds.Find(id);
  if (!node) return false;
  ZnxAdvanceGraphEpoch();
  mLayoutChecked = false;
  ++mChangeCount;
  // Taken out of the map before it is released, as releasing may call back into this page.
  ZnxPropertyEntry entry = node->mValue;
  if (entry.mInfo && mNameIndex.GetCount() > 0) {
    bool found = false;
    const int32_t at = FindNameSlot(mNameIndex, entry.mParent, entry.mInfo->GetName(), &found);
    // Several siblings can share a name, but the index keeps only the first. The slot is removed
    // only when it points at this id.
    if (found && mNameIndex[at].mId == id) mNameIndex.RemoveAt(at);
  }
  mIds.Remove(node);
  // Children of the removed id are not removed. FirstChild's scan fallback still finds them.
  NoteRemovedId();
  ReleaseEntry(entry);
  return true;
}

uint64_t ZnxPropertyPage::GetChangeCount() const {
  // Sums the counts of the whole chain, so a change in a template shows as a change in each
  // instance. Example: template 3 and page 2 give 5.
  uint64_t count = 0;
  int guard = 0;
  for (const ZnxPropertyPage* p = this; p && guard < kMaxChain; p = p->mTemplate, ++guard) {
    count += p->mChangeCount;
  }
  return count;
}

bool ZnxPropertyPage::ShowsTemplateByIds() const {
  // Only for a single-level template that keeps its name index, and only while this page defines
  // no names of its own.
  if (!mTemplate || mTemplate->mTemplate || !mTemplate->mKeepsNameIndex) return false;
  for (auto it = mIds.Begin(); it; it = decltype(mIds)::Next(it)) {
    if (it->mValue.mInfo) return false;
  }
  // The index keeps the first of equal sibling names only: a slot for every
  // definition means no name was shared.
  int32_t named = 0;
  for (auto it = mTemplate->mIds.Begin(); it; it = decltype(mIds)::Next(it)) {
    if (it->mValue.mInfo) ++named;
  }
  return named > 0 && named == mTemplate->mNameIndex.GetCount();
}

int32_t ZnxPropertyPage::NextLocalValueId(int32_t after) const {
  // Steps through this page's own ids and skips entries without a value of their own.
  for (int32_t id = NextLocalId(after); id != -1; id = NextLocalId(id)) {
    const ZnxPropertyEntry* entry = GetLocalEntry(id);
    if (entry && entry->mValue) return id;
  }
  return -1;
}

// ---- walk ----------------------------------------------------------------------------------

int32_t ZnxPropertyPage::NextLocalId(int32_t id) const {
  // Smallest key above id in this page's own store.
  const ZnxRedBlackNode* at = mIds.GetRoot();
  int32_t best = -1;
  bool found = false;
  while (at) {
    const auto* node = static_cast<const ZnxMapNode<int32_t, ZnxPropertyEntry>*>(at);
    if (node->mKey > id) {
      best = node->mKey;
      found = true;
      at = at->mLeft;
    } else {
      at = at->mRight;
    }
  }
  return found ? best : -1;
}

int32_t ZnxPropertyPage::NextId(int32_t id) const {
  // -1 means "from the start", but id 0 itself is skipped, since only keys above 0 are returned.
  // Callers that need the root start at id 0.
  if (id == -1) id = 0;
  int32_t best = -1;
  int guard = 0;
  // Takes the smallest next id over the whole chain. Example: page {3} and template {1, 4}:
  // NextId(1) gives 3.
  for (const ZnxPropertyPage* p = this; p && guard < kMaxChain; p = p->mTemplate, ++guard) {
    const int32_t next = p->NextLocalId(id);
    if (next != -1 && (best == -1 || next < best)) best = next;
  }
  return best;
}

int32_t ZnxPropertyPage::GetParent(int32_t id) const {
  const ZnxPropertyEntry* entry = FindEntry(id);
  return entry ? entry->mParent : -1;
}

const ZnxPropertyPage* ZnxPropertyPage::WalkPage() const {
  // Climbs past pages that add no ids of their own. Such pages show exactly their template's ids
  // and share the index built for it.
  const ZnxPropertyPage* page = this;
  for (int guard = 0; page->mTemplate && !page->mAddsIds && guard < kMaxChain; ++guard) page = page->mTemplate;
  return page;
}

const ZnxPropertyWalkIndex* ZnxPropertyPage::WalkIndex() const {
  // Index lookup is keyed by family and walk page, with kWalkIndexMinIds passed as the size
  // threshold.
  return ZnxFindWalkIndex(mFamily, WalkPage(), kWalkIndexMinIds);
}

int32_t ZnxPropertyPage::ShownFrom(const ZnxPropertyWalkIndex& index, int32_t position) const {
  // The per-id check is paid only when the index may list ids removed since it was built.
  const bool check = index.MayHoldRemoved(mFamily);
  for (; position >= 0; position = index.NextSiblingAt(position)) {
    const int32_t id = index.IdAt(position);
    if (!check || FindEntry(id)) return id;
  }
  return -1;
}

int32_t ZnxPropertyPage::FirstChild(int32_t id) const {
  // -1 has no children.
  if (id == -1) return -1;
  if (const ZnxPropertyWalkIndex* index = WalkIndex()) {
    const int32_t at = index->Find(id);
    if (at >= 0) return ShownFrom(*index, index->FirstChildAt(at));
  }
  // Without an index, or for an id the index does not hold (one removed before it was built,
  // whose children stayed): the first later id under it.
  for (int32_t next = NextId(id); next != -1; next = NextId(next)) {
    if (GetParent(next) == id) return next;
  }
  return -1;
}

int32_t ZnxPropertyPage::NextSibling(int32_t id) const {
  if (const ZnxPropertyWalkIndex* index = WalkIndex()) {
    // The index holds what the page showed when it was built, roots without siblings.
    const int32_t at = index->Find(id);
    if (at >= 0) {
      // An indexed id that has since been removed has no next sibling.
      if (index->MayHoldRemoved(mFamily) && !FindEntry(id)) return -1;
      return ShownFrom(*index, index->NextSiblingAt(at));
    }
  }
  const ZnxPropertyEntry* entry = FindEntry(id);
  // A root, or an id the chain does not know, has no siblings.
  if (!entry || entry->mParent == -1) return -1;
  const int32_t parent = entry->mParent;
  for (int32_t next = NextId(id); next != -1; next = NextId(next)) {
    if (GetParent(next) == parent) return next;
  }
  return -1;
}

bool ZnxPropertyPage::IsDescendant(int32_t id, int32_t ancestor) const {
  // Ancestors 0 and -1 contain everything.
  if (ancestor < 1) return true;
  // Parents always have smaller ids, so the climb ends; the guard covers damaged pages.
  int32_t at = GetParent(id);
  for (int guard = 0; at != -1 && guard < (1 << 20); ++guard) {
    if (at == ancestor) return true;
    const int32_t up = GetParent(at);
    // A parent that is not strictly smaller ends the climb, so loops in damaged data cannot go on.
    if (up >= at) break;
    at = up;
  }
  return false;
}

int32_t ZnxPropertyPage::FirstDescendant(int32_t id) const { return NextDescendant(id, id); }

int32_t ZnxPropertyPage::NextDescendant(int32_t id, int32_t after) const {
  // Roots are excluded. Each candidate is checked by climbing its parents, so this costs ids times
  // depth.
  for (int32_t next = NextId(after); next != -1; next = NextId(next)) {
    if (GetParent(next) != -1 && IsDescendant(next, id)) return next;
  }
  return -1;
}

int32_t ZnxPropertyPage::NextLinkedDescendant(int32_t id, int32_t after) const {
  // Only ids of this page's own entries that carry their own connection record are considered.
  for (int32_t next = NextLocalId(after); next != -1; next = NextLocalId(next)) {
    const ZnxPropertyEntry* entry = GetLocalEntry(next);
    if (!entry || !entry->mConnections) continue;
    if (GetParent(next) != -1 && IsDescendant(next, id)) return next;
  }
  return -1;
}

int32_t ZnxPropertyPage::GetIdCount() const {
  // One past the largest id anywhere in the chain, not a count of entries. Example: page ids {0,
  // 3} and template ids {7} give 8.
  int32_t count = 0;
  int guard = 0;
  for (const ZnxPropertyPage* p = this; p && guard < kMaxChain; p = p->mTemplate, ++guard) {
    if (auto* last = p->mIds.Last()) {
      if (last->mKey + 1 > count) count = last->mKey + 1;
    }
  }
  return count;
}

// ---- definition accessors ------------------------------------------------------------------

const char* ZnxPropertyPage::GetName(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  // An id without a definition has the empty name.
  return info ? info->GetName() : "";
}

bool ZnxPropertyPage::SetName(int32_t id, const char* name) {
  const ZnxPropertyPage* where = nullptr;
  ZnxPropertyInfo* info = FindInfo(id, &where);
  if (!info) return false;
  // Renames the definition where it lives. If a template holds it, every page that sees it through
  // that template sees the new name.
  info->mName = ZnxPooledName(name ? name : "");
  // Indexes that hold the old name are built again: the holder's (which instances may be
  // borrowing) and this page's own.
  ZnxPropertyPage* holder = const_cast<ZnxPropertyPage*>(where);
  holder->mLayoutChecked = false;
  ++holder->mChangeCount;
  // The holder's index may be kept for instances or be in use, so it is rebuilt.
  if (holder->mNameIndexUsers > 0 || holder->mKeepsNameIndex) holder->BuildNameIndex();
  // This page's own index also lists the old name when it is in use and not borrowed.
  if (holder != this && mNameIndexUsers > 0 && !mBorrowsNameIndex) BuildNameIndex();
  return true;
}

const char* ZnxPropertyPage::GetLabel(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  return info ? info->GetLabel() : "";
}

bool ZnxPropertyPage::SetLabel(int32_t id, const char* label) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  if (!info) return false;
  // A null label clears it.
  if (label) {
    info->mLabel = ZnxPooledName(label);
  } else {
    info->mLabel.Clear();
  }
  return true;
}

int32_t ZnxPropertyPage::GetTypeCode(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  return info ? info->GetTypeCode() : 0;
}

ZnxPropertyPage* ZnxPropertyPage::GetDataTypePage(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  // The stored page, not followed further the way GetTypeCode follows it.
  return info ? info->mDataTypePage : nullptr;
}

uint32_t ZnxPropertyPage::GetUserTag(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  return info ? info->mUserTag : 0;
}

bool ZnxPropertyPage::SetUserTag(int32_t id, uint32_t tag) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  if (!info) return false;
  info->mUserTag = tag;
  return true;
}

void* ZnxPropertyPage::GetUserData(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  return info ? info->mUserData : nullptr;
}

bool ZnxPropertyPage::SetUserData(int32_t id, void* data) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  if (!info) return false;
  info->mUserData = data;
  return true;
}

bool ZnxPropertyPage::HasLimit(int32_t id, int32_t slot) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  // Limits have four slots, numbered 0 to 3.
  return info && slot >= 0 && slot < 4 && info->mLimits[slot] != nullptr;
}

bool ZnxPropertyPage::GetLimit(int32_t id, int32_t slot, void* buffer, int32_t typeCode) const {
  if (!HasLimit(id, slot) || !buffer) return false;
  const ZnxPropertyInfo* info = FindInfo(id);
  // The stored limit is converted into the caller's type. The result is whatever ConvertValue
  // reports.
  return ConvertValue(buffer, typeCode, info->mLimits[slot], info->GetTypeCode());
}

bool ZnxPropertyPage::SetLimit(int32_t id, int32_t slot, const void* buffer, int32_t typeCode) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  if (!info || slot < 0 || slot >= 4 || !buffer) return false;
  const int32_t code = info->GetTypeCode();
  // The slot is allocated on the first write and kept afterwards.
  if (!info->mLimits[slot]) {
    // Kept as a constructed value of the property's type, so any type converts into it.
    info->mLimits[slot] = ZnxTypeAllocateValue(code);
    if (!info->mLimits[slot]) return false;
  }
  return ConvertValue(info->mLimits[slot], code, buffer, typeCode);
}

namespace {

int32_t FindEnumText(const ZnxStringList* list, const char* text) {
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (strcmp(list->GetStringAt(i), text) == 0) return i;
  }
  return -1;
}

}  // namespace

// Returns the definition for editing in place and marks its holder as changed, so every page
// sharing it through the chain notices.
ZnxPropertyInfo* ZnxPropertyPage::FindInfoToChange(int32_t id) {
  const ZnxPropertyPage* where = nullptr;
  ZnxPropertyInfo* info = FindInfo(id, &where);
  // The definition may be a template's, shared with every instance.
  if (where) {
    ZnxPropertyPage* holder = const_cast<ZnxPropertyPage*>(where);
    holder->mLayoutChecked = false;
    ++holder->mChangeCount;
  }
  return info;
}

int32_t ZnxPropertyPage::AddEnumValue(int32_t id, const char* text) {
  ZnxPropertyInfo* info = FindInfo(id);
  // Only the two enumeration codes take texts. An undefined id gives -1.
  if (!info || !IsEnumType(info->GetTypeCode())) return -1;
  if (!text) text = "";
  if (!info->mEnumList) info->mEnumList = ZnxNew<ZnxStringList>();
  // The duplicate check comes before the holder is marked changed. A refused text changes nothing
  // but a lazily made empty list.
  if (info->GetTypeCode() == 17 && FindEnumText(info->mEnumList, text) >= 0) return -1;
  FindInfoToChange(id);
  // Appends at the end and returns what InsertAt reports.
  return info->mEnumList->InsertAt(info->mEnumList->GetCount(), text, 0);
}

void ZnxPropertyPage::AddEnumValues(int32_t id, const char* const* texts, int32_t count) {
  if (count <= 0) return;
  const ZnxPropertyInfo* info = FindInfo(id);
  // The fast path is only for the duplicate-free code with a list already present. Everything else
  // adds texts one by one, with the usual checks.
  if (!info || info->GetTypeCode() != 17 || !info->mEnumList) {
    for (int32_t i = 0; i < count; ++i) AddEnumValue(id, texts[i]);
    return;
  }
  // An enumeration holds each text once, so texts already in place would each be found and
  // left alone.
  const ZnxStringList* list = info->mEnumList;
  // Example: list [a, b, c] and texts [a, b] are in place, so nothing happens. Texts [b, a] are
  // not, and each one goes through AddEnumValue, which refuses both as duplicates.
  bool inPlace = list->GetCount() >= count;
  for (int32_t i = 0; i < count && inPlace; ++i) {
    inPlace = strcmp(list->GetStringAt(i), texts[i] ? texts[i] : "") == 0;
  }
  if (inPlace) return;
  for (int32_t i = 0; i < count; ++i) AddEnumValue(id, texts[i]);
}

bool ZnxPropertyPage::InsertEnumValue(int32_t id, int32_t index, const char* text) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  if (!info || !IsEnumType(info->GetTypeCode())) return false;
  if (!text) text = "";
  if (!info->mEnumList) info->mEnumList = ZnxNew<ZnxStringList>();
  // index may equal the count, which appends.
  if (index < 0 || index > info->mEnumList->GetCount()) return false;
  if (info->GetTypeCode() == 17 && FindEnumText(info->mEnumList, text) >= 0) return false;
  info->mEnumList->InsertAt(index, text, 0);
  return true;
}

bool ZnxPropertyPage::SetEnumValue(int32_t id, int32_t index, const char* text) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  if (!info || !IsEnumType(info->GetTypeCode())) return false;
  if (!text) text = "";
  if (!info->mEnumList) info->mEnumList = ZnxNew<ZnxStringList>();
  if (index < 0 || index >= info->mEnumList->GetCount()) return false;
  // For the duplicate-free code, even writing a text back into its own slot fails, because the
  // search finds it there.
  if (info->GetTypeCode() == 17 && FindEnumText(info->mEnumList, text) >= 0) return false;
  return info->mEnumList->SetTextAt(index, text);
}

bool ZnxPropertyPage::RemoveEnumValue(int32_t id, int32_t index) {
  ZnxPropertyInfo* info = FindInfoToChange(id);
  // Without a list there is nothing to remove.
  if (!info || !IsEnumType(info->GetTypeCode()) || !info->mEnumList) return false;
  if (index < 0 || index >= info->mEnumList->GetCount()) return false;
  info->mEnumList->RemoveAt(index);
  return true;
}

int32_t ZnxPropertyPage::GetEnumCount(int32_t id) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  if (!info || !IsEnumType(info->GetTypeCode()) || !info->mEnumList) return 0;
  return info->mEnumList->GetCount();
}

const char* ZnxPropertyPage::GetEnumValue(int32_t id, int32_t index) const {
  const ZnxPropertyInfo* info = FindInfo(id);
  // An undefined id gives the empty string. A non-enumeration property or a bad index gives null.
  if (!info) return "";
  if (!IsEnumType(info->GetTypeCode()) || !info->mEnumList) return nullptr;
  if (index < 0 || index >= info->mEnumList->GetCount()) return nullptr;
  return info->mEnumList->GetStringAt(index);
}

// ---- values --------------------------------------------------------------------------------

bool ZnxPropertyPage::GetValue(int32_t id, void* buffer, int32_t typeCode) const {
  const ZnxPropertyValue* value = FindValue(id);
  if (!value || !buffer) return false;
  // Converts into the caller's type through the value object.
  return value->Get(buffer, typeCode);
}

namespace {

// A default value of a type code, on the stack when it fits: every checked write compares the
// written value with the inherited one first.
class PropertyPageScratchValue {
 public:
  // Types of size 0 get no value, and SetValue then skips its comparison. A value that fits the
  // 128-byte buffer and initialises there stays on the stack. Otherwise it is allocated.
  explicit PropertyPageScratchValue(int32_t code) : mCode(code) {
    const size_t size = ZnxTypeValueSize(code);
    if (size == 0) return;
    mValue = size <= sizeof(mLocal) && ZnxTypeInitValue(code, mLocal)
                 ? static_cast<void*>(mLocal)
                 : ZnxTypeAllocateValue(code);
  }
  ~PropertyPageScratchValue() {
    // A value in the buffer is only destroyed. An allocated one is freed.
    if (mValue == static_cast<void*>(mLocal)) {
      ZnxTypeDestroyValue(mCode, mValue);
    } else {
      ZnxTypeFreeValue(mCode, mValue);
    }
  }
  // Not copyable: mValue may point into this object's own buffer.
  PropertyPageScratchValue(const PropertyPageScratchValue&) = delete;
  PropertyPageScratchValue& operator=(const PropertyPageScratchValue&) = delete;
  void* Get() const { return mValue; }

 private:
  alignas(std::max_align_t) unsigned char mLocal[128];
  int32_t mCode;
  void* mValue = nullptr;
};

}  // namespace

bool ZnxPropertyPage::SetValue(int32_t id, const void* buffer, int32_t typeCode,
                               bool checkInherit) {
  if (!buffer) return false;
  // Counted as a change even when the call ends up storing nothing.
  ++mChangeCount;
  if (checkInherit) {
    const ZnxPropertyPage* where = nullptr;
    ZnxPropertyValue* nearest = FindValue(id, &where);
    PropertyPageScratchValue scratchValue(typeCode);
    if (void* scratch = scratchValue.Get()) {
      // This page holds the value, or nobody does. If the template shows the same value, the local
      // copy is dropped so the property follows the template again, and the call returns true.
      // Example: template 5, instance 7, SetValue(5) leaves the instance showing 5 through the
      // template.
      if (!nearest || where == this) {
        ZnxPropertyValue* inherited = mTemplate ? mTemplate->FindValue(id) : nullptr;
        if (inherited && inherited->Get(scratch, typeCode) &&
            ZnxTypeValuesEqual(scratch, buffer, typeCode)) {
          SetAspect(id, eValue, eRevertIfInherited);
          return true;
        }
      } else if (nearest->Get(scratch, typeCode) &&
                 ZnxTypeValuesEqual(scratch, buffer, typeCode)) {
        // The page already sees this value through its template: nothing to store.
        return false;
      }
    }
  }
  const ZnxPropertyPage* where = nullptr;
  ZnxPropertyValue* value = FindValue(id, &where);
  if (!value) return false;
  // Copy-on-write: the inherited value is cloned into this page's entry before the write, so the
  // template and other instances keep theirs.
  if (where != this) {
    ZnxPropertyEntry* entry = GetOrMakeLocalEntry(id);
    if (!entry) return false;
    entry->mValue = value->Clone();
    entry->mValue->AddRef();
    value = entry->mValue;
  }
  return value->Set(buffer, typeCode);
}

int32_t ZnxPropertyPage::GetValueInheritType(int32_t id, bool walkReferences) const {
  const ZnxPropertyPage* where = nullptr;
  // Returns 0 when this page holds the value and 1 otherwise. With walkReferences, a value found
  // above also gives 0 when its holder's own template holds one too.
  if (!FindValue(id, &where)) return 1;
  if (where == this) return 0;
  if (!walkReferences) return 1;
  return (where->mTemplate && where->mTemplate->FindValue(id)) ? 0 : 1;
}

bool ZnxPropertyPage::SetValueInheritType(int32_t id, int32_t mode) {
  if (mode == eMakeLocal) {
    SetAspect(id, eValue, eMakeLocal);
  } else if (mode == eRevertIfInherited) {
    SetAspect(id, eValue, eRevertIfInherited);
  } else {
    return false;
  }
  const ZnxPropertyPage* where = nullptr;
  if (!FindValue(id, &where)) return false;
  // The result reports whether the value ends up where the mode asked, not whether SetAspect
  // changed anything.
  return mode == eMakeLocal ? where == this : where != this;
}

bool ZnxPropertyPage::GetDefaultValue(int32_t id, void* buffer, int32_t typeCode) const {
  const ZnxPropertyPage* where = nullptr;
  ZnxPropertyValue* value = FindValue(id, &where);
  if (!value || !buffer) return false;
  // Climbs to the outermost page holding a value. Example: instance 7, class 5, base 3 gives 3.
  for (int guard = 0; where && where->mTemplate && guard < kMaxChain; ++guard) {
    const ZnxPropertyPage* above = nullptr;
    ZnxPropertyValue* outer = where->mTemplate->FindValue(id, &above);
    if (!outer) break;
    value = outer;
    where = above;
  }
  return value->Get(buffer, typeCode);
}

// ---- flags ---------------------------------------------------------------------------------

uint32_t ZnxPropertyPage::GetFlags(int32_t id) const {
  // values OR (template's effective flags AND NOT mask), folded from the outermost record in.
  const ZnxPropertyFlagSet* records[kMaxChain];
  int count = 0;
  const ZnxPropertyPage* p = this;
  while (p && count < kMaxChain) {
    const ZnxPropertyPage* at = nullptr;
    const ZnxPropertyEntry* entry = p->FindEntry(id, &at);
    // The climb ends where the chain no longer knows the id.
    if (!entry) break;
    records[count++] = &entry->mFlags;
    // Continues above the page that held the record, not above the page searched.
    p = at->mTemplate;
  }
  uint32_t effective = 0;
  while (count > 0) effective = records[--count]->GetMergedFlags(effective);
  return effective;
}

bool ZnxPropertyPage::SetFlag(int32_t id, uint32_t bits, bool state, bool checkInherit) {
  const ZnxPropertyPage* where = nullptr;
  ZnxPropertyEntry* nearest = FindEntry(id, &where);
  if (!nearest) return false;
  mLayoutChecked = false;
  ++mChangeCount;
  // The bits the caller wants to see: all of bits when state is true, none otherwise.
  const uint32_t wanted = state ? bits : 0;
  if (checkInherit) {
    // The own record is written first. Bits that merely restate what the template shows are then
    // given back to it.
    if (where == this) {
      nearest->mFlags.SetFlag(bits, state);
      const bool chainHolds = mTemplate && mTemplate->FindEntry(id);
      // Compared with what the chain really shows, not with a record that may not decide
      // these bits.
      if (chainHolds && (mTemplate->GetFlags(id) & bits) == wanted) {
        nearest->mFlags.Revert(bits);
        // A record that decides nothing any more is dropped, and with it possibly the whole entry.
        if (nearest->mFlags.GetMask() == 0) SetAspect(id, eFlags, eRevertIfInherited);
      }
      return true;
    }
    // Inherited flags already match, so no local record is made.
    if ((GetFlags(id) & bits) == wanted) return true;
  }
  ZnxPropertyEntry* entry = GetOrMakeLocalEntry(id);
  if (!entry) return false;
  entry->mFlags.SetFlag(bits, state);
  return true;
}

int32_t ZnxPropertyPage::GetFlagInheritType(int32_t id, uint32_t bits, bool walkReferences) const {
  const ZnxPropertyPage* where = nullptr;
  const ZnxPropertyEntry* nearest = FindEntry(id, &where);
  if (!nearest) return 1;
  // Without walkReferences, returns 0 only when this page's own record decides any of the bits.
  if (!walkReferences) return (where == this && (nearest->mFlags.GetMask() & bits)) ? 0 : 1;
  bool met = false;
  int guard = 0;
  // Starting at the nearest entry's page, 0 comes from this page's record deciding the bits, or
  // from a second deciding record further up. A single deciding record above this page gives 1.
  for (const ZnxPropertyPage* x = where; x && guard < kMaxChain; x = x->mTemplate, ++guard) {
    const ZnxPropertyEntry* own = x->GetLocalEntry(id);
    if (!own || !(own->mFlags.GetMask() & bits)) continue;
    if (x == this || met) return 0;
    met = true;
  }
  return 1;
}

bool ZnxPropertyPage::SetFlagInheritType(int32_t id, uint32_t bits, int32_t mode) {
  mLayoutChecked = false;
  ++mChangeCount;
  const ZnxPropertyPage* where = nullptr;
  ZnxPropertyEntry* nearest = FindEntry(id, &where);
  if (!nearest) return false;
  if (mode == eMakeLocal) {
    ZnxPropertyEntry* local = GetOrMakeLocalEntry(id);
    // Needs an entry in the template chain to copy from.
    if (!local || !mTemplate || !mTemplate->FindEntry(id)) return false;
    // Copies the bits' current inherited state into the local record, then marks them as decided
    // here, so later template changes no longer reach them.
    local->mFlags.ModifyFlags(bits, mTemplate->GetFlags(id) & bits);
    local->mFlags.Override(bits);
    return true;
  }
  if (mode == eRevertIfInherited) {
    if (where == this) {
      // Only this page's own record can give bits back. An inherited entry is already inheriting,
      // and that counts as success.
      nearest->mFlags.Revert(bits);
      if (nearest->mFlags.GetMask() == 0) SetAspect(id, eFlags, eRevertIfInherited);
    }
    return true;
  }
  return false;
}

// ---- connections ---------------------------------------------------------------------------

bool ZnxPropertyPage::Connect(int32_t id, ZnxPropertyPage* sourcePage, int32_t sourceId,
                              uint32_t type) {
  if (!sourcePage) return false;
  // Both ends need entries of their own, since connection records belong to one page.
  ZnxPropertyEntry* destination = GetOrMakeLocalEntry(id);
  ZnxPropertyEntry* source = sourcePage->GetOrMakeLocalEntry(sourceId);
  if (!destination || !source) {
    // On failure, an entry created here only for the connection is removed again if it is still
    // empty.
    if (destination) DropIfEmpty(id);
    if (source) sourcePage->DropIfEmpty(sourceId);
    return false;
  }
  // Records are made on first use, and each entry holds one reference to its record.
  if (!destination->mConnections) {
    destination->mConnections = ZnxConnectionRecord::Create(this, id);
    destination->mConnections->AddRef();
  }
  if (!source->mConnections) {
    source->mConnections = ZnxConnectionRecord::Create(sourcePage, sourceId);
    source->mConnections->AddRef();
  }
  return destination->mConnections->mPoint.ConnectSource(&source->mConnections->mPoint, type);
}

bool ZnxPropertyPage::Disconnect(int32_t id, ZnxPropertyPage* sourcePage, int32_t sourceId) {
  if (!sourcePage) return false;
  // Disconnecting never creates entries. Only existing local records are considered.
  const ZnxPropertyEntry* destination = GetLocalEntry(id);
  const ZnxPropertyEntry* source = sourcePage->GetLocalEntry(sourceId);
  if (!destination || !source || !destination->mConnections || !source->mConnections) {
    return false;
  }
  ++mChangeCount;
  ++sourcePage->mChangeCount;
  return destination->mConnections->mPoint.DisconnectSource(&source->mConnections->mPoint);
}

bool ZnxPropertyPage::IsConnected(int32_t id, ZnxPropertyPage* sourcePage, int32_t sourceId) const {
  if (!sourcePage) return false;
  // Only this page's and the source page's own records are compared. Records further up the chain
  // do not count.
  const ZnxPropertyEntry* destination = GetLocalEntry(id);
  const ZnxPropertyEntry* source = sourcePage->GetLocalEntry(sourceId);
  if (!destination || !source || !destination->mConnections || !source->mConnections) {
    return false;
  }
  return destination->mConnections->mPoint.IsConnectedSource(&source->mConnections->mPoint);
}

namespace {

ZnxLinkPoint* OwnPoint(const ZnxPropertyPage* page, int32_t id) {
  const ZnxPropertyEntry* entry = page->GetLocalEntry(id);
  if (!entry || !entry->mConnections) return nullptr;
  return &entry->mConnections->mPoint;
}

// Fills the page and id of the point's owning record, skipping null outputs. Fails for a null
// point or a point without an owner.
bool PointHandle(const ZnxLinkPoint* point, ZnxPropertyPage** page, int32_t* id) {
  if (!point || !point->GetOwner()) return false;
  if (page) *page = point->GetOwner()->GetPage();
  if (id) *id = point->GetOwner()->mId;
  return true;
}

}  // namespace

int32_t ZnxPropertyPage::GetSourceCount(int32_t id, ZnxObjectFilter* filter) const {
  // A property without a local record has no sources.
  ZnxLinkPoint* point = OwnPoint(this, id);
  return point ? point->CountSourcesMatching(filter) : 0;
}

bool ZnxPropertyPage::GetSource(int32_t id, ZnxObjectFilter* filter, int32_t index,
                                ZnxPropertyPage** page, int32_t* sourceId) const {
  ZnxLinkPoint* point = OwnPoint(this, id);
  return point ? PointHandle(point->GetSourceMatching(filter, index), page, sourceId) : false;
}

int32_t ZnxPropertyPage::GetDestinationCount(int32_t id, ZnxObjectFilter* filter) const {
  ZnxLinkPoint* point = OwnPoint(this, id);
  return point ? point->CountDestinationsMatching(filter) : 0;
}

bool ZnxPropertyPage::GetDestination(int32_t id, ZnxObjectFilter* filter, int32_t index,
                                     ZnxPropertyPage** page, int32_t* destinationId) const {
  ZnxLinkPoint* point = OwnPoint(this, id);
  return point ? PointHandle(point->GetDestinationMatching(filter, index), page, destinationId)
               : false;
}

bool ZnxPropertyPage::ClearConnectCaches(int32_t id) {
  // Unlike the wipe calls below, this accepts a record found further up the chain.
  ZnxConnectionRecord* record = FindConnections(id);
  if (!record) return false;
  ++mChangeCount;
  record->mPoint.ClearViews();
  return true;
}

bool ZnxPropertyPage::WipeConnections(int32_t id) {
  // Only this page's own record: a record further up belongs to another object.
  ZnxPropertyEntry* entry = GetLocalEntry(id);
  if (!entry || !entry->mConnections) return false;
  ++mChangeCount;
  entry->mConnections->mPoint.ClearWithoutNotify();
  return true;
}

bool ZnxPropertyPage::WipeSourceConnections(int32_t id) {
  ZnxPropertyEntry* entry = GetLocalEntry(id);
  if (!entry || !entry->mConnections) return false;
  ++mChangeCount;
  entry->mConnections->mPoint.DetachSourcesWithoutNotify();
  return true;
}

// ---- names ---------------------------------------------------------------------------------

namespace {

// The index order: by parent, then by name.
int PropertyPageCompareNames(int32_t parent, const char* name, int32_t otherParent,
                             const char* otherName) {
  // Parent id first, then a case-sensitive byte comparison of the names.
  if (parent != otherParent) return parent < otherParent ? -1 : 1;
  return strcmp(name, otherName);
}

}  // namespace

int32_t ZnxPropertyPage::FindNameSlot(const ZnxArray<NameSlot>& index, int32_t parent,
                                      const char* name, bool* found) {
  // Lower-bound binary search. Example: slots (0, "a"), (0, "c"), (1, "a") and key (0, "b") end at
  // lo = 1 with found false, which is where the key would be inserted.
  int32_t lo = 0;
  int32_t hi = index.GetCount();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const NameSlot& slot = index[mid];
    if (PropertyPageCompareNames(slot.mParent, slot.mName, parent, name) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  *found = lo < index.GetCount() &&
           PropertyPageCompareNames(index[lo].mParent, index[lo].mName, parent, name) == 0;
  return lo;
}

void ZnxPropertyPage::IndexName(int32_t parent, const char* name, int32_t id) {
  // The first child indexed under a name keeps it.
  if (!name) name = "";
  bool found = false;
  const int32_t at = FindNameSlot(mNameIndex, parent, name, &found);
  // An existing slot with the same parent and name is kept, so the earlier id wins.
  if (!found) mNameIndex.InsertAt(at, NameSlot{name, parent, id});
}

int32_t ZnxPropertyPage::FindChild(int32_t parent, const char* name,
                                   ZnxPropertyPage* dataTypePage, bool caseSensitive) const {
  if (!name) name = "";
  const ZnxArray<NameSlot>& index = ActiveNameIndex();
  // The index lookup is exact. A miss returns -1 without walking the children.
  if (index.GetCount() > 0) {
    bool found = false;
    const int32_t at = FindNameSlot(index, parent, name, &found);
    if (!found) return -1;
    const int32_t id = index[at].mId;
    // If the data type page differs, the walk below looks for a later sibling with the same name.
    if (!dataTypePage || GetDataTypePage(id) == dataTypePage) return id;
  }
  // With no index, or after that mismatch, the children are scanned, and here caseSensitive
  // applies.
  for (int32_t child = FirstChild(parent); child != -1; child = NextSibling(child)) {
    const ZnxPropertyInfo* info = FindInfo(child);
    if (!info) continue;
    if (dataTypePage && info->mDataTypePage != dataTypePage) continue;
    const char* childName = info->GetName();
    const bool same =
        caseSensitive ? strcmp(childName, name) == 0 : ZnxStricmp(childName, name) == 0;
    if (same) return child;
  }
  return -1;
}

// Calls must pair with EndNameIndex. Only the first user builds or borrows.
void ZnxPropertyPage::BeginNameIndex() {
  // Users nest: an index begun inside another's use lasts until the outer user ends it.
  if (mNameIndexUsers++ != 0) return;
  // Sorting the class's names for every new object cost more than constructing its
  // properties: an object that defines nothing itself shares its template's index.
  if (CanBorrowNameIndex()) {
    // The template is asked to keep its index from now on, so it stays valid while instances
    // borrow it.
    mTemplate->KeepNameIndex();
    if (mTemplate->mNameIndex.GetCount() > 0) {
      mBorrowsNameIndex = true;
      return;
    }
  }
  // A kept index that is not empty is reused as it is.
  if (!mKeepsNameIndex || mNameIndex.GetCount() == 0) BuildNameIndex();
}

void ZnxPropertyPage::EndNameIndex() {
  // An unmatched call does nothing.
  if (mNameIndexUsers == 0) return;
  if (--mNameIndexUsers != 0) return;
  mBorrowsNameIndex = false;
  // A page that keeps its index for instances holds on to it after its own use ends.
  if (!mKeepsNameIndex) mNameIndex.Clear();
}

const ZnxArray<ZnxPropertyPage::NameSlot>& ZnxPropertyPage::ActiveNameIndex() const {
  // A borrowing page reads its template's index directly.
  return mBorrowsNameIndex ? mTemplate->mNameIndex : mNameIndex;
}

bool ZnxPropertyPage::CanBorrowNameIndex() const {
  // One level only: the template's index then covers the template's whole chain.
  if (!mTemplate || mTemplate->mTemplate) return false;
  for (auto it = mIds.Begin(); it; it = decltype(mIds)::Next(it)) {
    if (it->mValue.mInfo) return false;
  }
  return true;
}

void ZnxPropertyPage::KeepNameIndex() {
  mKeepsNameIndex = true;
  if (mNameIndex.GetCount() == 0) BuildNameIndex();
}

void ZnxPropertyPage::StopBorrowingNameIndex() {
  if (!mBorrowsNameIndex) return;
  mBorrowsNameIndex = false;
  const ZnxArray<NameSlot>& shared = mTemplate->mNameIndex;
  if (shared.GetCount() > 0) {
    // Copies the shared index rather than rebuilding it. It lists the same names the page showed
    // until now.
    mNameIndex = shared;
  } else {
    BuildNameIndex();
  }
}

void ZnxPropertyPage::BuildNameIndex() {
  // One block for the whole index: the pages of the chain hold at most this many ids.
  int64_t bound = 0;
  int guard = 0;
  for (const ZnxPropertyPage* p = this; p && guard < kMaxChain; p = p->mTemplate, ++guard) {
    bound += p->mIds.GetCount();
  }
  mBorrowsNameIndex = false;
  mNameIndex.Clear();
  // Without the block, lookups walk the children as they do without an index.
  if (bound == 0 || bound > INT32_MAX / 2 || !mNameIndex.Resize(static_cast<int32_t>(bound))) {
    return;
  }
  // Ids come in increasing order; sorting by name with the id as the last key and keeping the
  // first of equal names indexes what inserting them one by one would.
  int32_t count = 0;
  // Starts at id 0 explicitly, because NextId never returns 0.
  for (int32_t id = 0; id != -1 && count < bound; id = NextId(id)) {
    const ZnxPropertyEntry* entry = FindEntry(id);
    const ZnxPropertyInfo* info = FindInfo(id);
    // Ids without a definition in the chain are left out.
    if (entry && info) mNameIndex[count++] = NameSlot{info->GetName(), entry->mParent, id};
  }
  while (mNameIndex.GetCount() > count) mNameIndex.RemoveLast();
  std::sort(mNameIndex.begin(), mNameIndex.end(), [](const NameSlot& a, const NameSlot& b) {
    const int order = PropertyPageCompareNames(a.mParent, a.mName, b.mParent, b.mName);
    // Ties in parent and name sort by id. Example: siblings 3 and 8 both named x under parent 1: 3
    // comes first and is the one kept.
    return order != 0 ? order < 0 : a.mId < b.mId;
  });
  int32_t kept = 0;
  for (int32_t i = 0; i < mNameIndex.GetCount(); ++i) {
    const NameSlot& slot = mNameIndex[i];
    // Compacts in place, keeping the first slot of each run of equal parent and name.
    if (kept > 0 && PropertyPageCompareNames(mNameIndex[kept - 1].mParent,
                                             mNameIndex[kept - 1].mName, slot.mParent,
                                             slot.mName) == 0) {
      continue;
    }
    mNameIndex[kept++] = slot;
  }
  while (mNameIndex.GetCount() > kept) mNameIndex.RemoveLast();
}

// Moves what this page shows into its template. Definitions and values are shared by reference,
// not copied. This page's own aspects are then dropped, so it inherits the same things back. Fails
// without a template.
bool ZnxPropertyPage::PushToTemplate() {
  if (!mTemplate) return false;
  const int32_t own = GetIdCount();
  const int32_t theirs = mTemplate->GetIdCount();
  const int32_t count = own > theirs ? own : theirs;
  for (int32_t id = 0; id < count; ++id) {
    const ZnxPropertyEntry* mine = GetLocalEntry(id);
    // Ids unknown to both this page and the template chain are skipped.
    if (!mine && !mTemplate->FindEntry(id)) continue;
    ZnxPropertyEntry* target = mTemplate->GetOrMakeLocalEntry(id);
    // The template chain does not know an id this page holds. A new entry there takes this page's
    // parent id.
    if (!target) {
      const ZnxPropertyEntry* nearest = FindEntry(id);
      if (!nearest) continue;
      const int32_t parent = nearest->mParent;
      target = mTemplate->InsertEntry(id);
      if (!target) continue;
      target->mParent = parent;
    }
    ZnxPropertyInfo* info = FindInfo(id);
    // The template takes a reference before dropping its old object, so the same object being
    // shared is never freed on the way.
    if (info && target->mInfo != info) {
      info->AddRef();
      if (target->mInfo) target->mInfo->Release();
      target->mInfo = info;
    }
    ZnxPropertyValue* value = FindValue(id);
    if (value && target->mValue != value) {
      value->AddRef();
      if (target->mValue) target->mValue->Release();
      target->mValue = value;
    }
    // Copies the nearest flag record as it stands, so bits it leaves undecided inherit again from
    // the template's own chain.
    if (const ZnxPropertyEntry* nearest = FindEntry(id)) target->mFlags = nearest->mFlags;
    // The template now holds each aspect, so the reverts succeed and this page's entry empties and
    // goes.
    SetAspect(id, eDefinition, eRevertIfInherited);
    SetAspect(id, eValue, eRevertIfInherited);
    SetAspect(id, eFlags, eRevertIfInherited);
  }
  mTemplate->mLayoutChecked = false;
  ++mTemplate->mChangeCount;
  ++mChangeCount;
  // The template may now show ids its own template does not, and shows them to every page
  // below it, with ids older than the walk indexes' checks look for.
  mTemplate->mAddsIds = true;
  // Every walk index of the family is discarded, since pages below the template now show ids their
  // indexes predate.
  ZnxForgetWalkIndexes(mFamily);
  // The template's names changed under the index it keeps for its instances.
  if (mTemplate->mKeepsNameIndex) mTemplate->BuildNameIndex();
  return true;
}
