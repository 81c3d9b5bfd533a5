/*
 * Implements each handle operation by resolving the handle's 32-bit page reference through the
 * page table and forwarding the handle's id to the matching page method. When the reference does
 * not resolve, getters fall back to a fixed default (empty string, 0, null, false, or a default
 * handle) and setters do nothing, so calls through a stale handle hit those defaults. Id 0 is the
 * page root: creation returns root handles, Destroy on the root destroys the whole page, and only
 * the root can push to the template. Methods returning handles turn the page's -1 into the
 * default, invalid handle. Destination-side connection methods call the destination's page with
 * this handle as the source, mirroring the source-side methods.
 */
#include "sdk/object/znx_property_handle.h"

#include <cstring>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/object/znx_property_value.h"

ZnxPropertyHandle ZnxPropertyHandle::CreatePage() {
  return ZnxPropertyHandle(ZnxPropertyPage::Create(), 0);
}

ZnxPropertyHandle ZnxPropertyHandle::CreatePage(const ZnxPropertyHandle& templateHandle) {
  return ZnxPropertyHandle(ZnxPropertyPage::Create(templateHandle.GetPage()), 0);
}

ZnxPropertyHandle ZnxPropertyHandle::CreatePage(const char* name, int32_t typeCode) {
  return ZnxPropertyHandle(ZnxPropertyPage::Create(name, typeCode), 0);
}

ZnxPropertyHandle ZnxPropertyHandle::CreatePage(const char* name, const ZnxDataType& dataType) {
  // A data type without a page falls back to the type-code overload with code 0, so a page is
  // still created.
  if (!dataType.GetPage()) return CreatePage(name, 0);
  return ZnxPropertyHandle(ZnxPropertyPage::Create(name, dataType.GetPage()), 0);
}

// Orders by page reference first and id second, the same two fields operator== compares, so equal
// handles never order before each other and handles on one page sort together, as an ordered-map
// key needs.
bool ZnxPropertyHandle::operator<(const ZnxPropertyHandle& other) const {
  if (mPageRef != other.mPageRef) return mPageRef < other.mPageRef;
  return mId < other.mId;
}

bool ZnxPropertyHandle::Destroy() {
  ZnxPropertyPage* const page = GetPage();
  if (!page) return false;
  // Id 0 names the page root, so destroying it destroys the whole page instead of removing a
  // single property.
  if (mId == 0) {
    ZnxPropertyPage::Destroy(page);
    // Resetting to reference 0 and id -1 makes IsValid false afterwards, on both the page and
    // property paths.
    mPageRef = 0;
    mId = -1;
    return true;
  }
  // If the page refuses to remove the property, the handle is left unchanged and still names it.
  if (!page->RemoveProperty(mId)) return false;
  mPageRef = 0;
  mId = -1;
  return true;
}

const char* ZnxPropertyHandle::GetName() const {
  ZnxPropertyPage* const page = GetPage();
  // An empty literal rather than null comes back without a page, so the result can go straight to
  // string functions.
  return page ? page->GetName(mId) : "";
}

const char* ZnxPropertyHandle::GetLabel() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetLabel(mId) : "";
}

void ZnxPropertyHandle::SetLabel(const char* label) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->SetLabel(mId, label);
}

int32_t ZnxPropertyHandle::GetType() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetTypeCode(mId) : 0;
}

ZnxDataType ZnxPropertyHandle::GetDataType() const {
  ZnxPropertyPage* const page = GetPage();
  if (!page) return ZnxDataType();
  ZnxPropertyPage* typePage = page->GetDataTypePage(mId);
  // The data type is exposed as a handle on the root (id 0) of the type page; a property with no
  // type page yields a default data type.
  return typePage ? ZnxDataType(ZnxPropertyHandle(typePage, 0)) : ZnxDataType();
}

uint32_t ZnxPropertyHandle::GetUserTag() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetUserTag(mId) : 0;
}

void ZnxPropertyHandle::SetUserTag(uint32_t tag) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->SetUserTag(mId, tag);
}

void* ZnxPropertyHandle::GetUserData() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetUserData(mId) : nullptr;
}

void ZnxPropertyHandle::SetUserData(void* data) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->SetUserData(mId, data);
}

uint32_t ZnxPropertyHandle::GetFlags() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetFlags(mId) : 0;
}

bool ZnxPropertyHandle::SetFlag(uint32_t bits, bool state) {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->SetFlag(mId, bits, state, true) : false;
}

int32_t ZnxPropertyHandle::GetFlagOrigin(uint32_t bits, bool checkReferences) const {
  ZnxPropertyPage* const page = GetPage();
  // Without a page the flag origin is reported as 1, whereas GetValueOrigin reports 0 in the same
  // case.
  return page ? page->GetFlagInheritType(mId, bits, checkReferences) : 1;
}

void ZnxPropertyHandle::SetFlagOrigin(uint32_t bits, int32_t mode) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->SetFlagInheritType(mId, bits, mode);
}

int32_t ZnxPropertyHandle::AddEnumValue(const char* text) {
  ZnxPropertyPage* const page = GetPage();
  // Returns -1 when there is no page; otherwise whatever the page's AddEnumValue returns.
  return page ? page->AddEnumValue(mId, text) : -1;
}

void ZnxPropertyHandle::AddEnumValues(const char* const* texts, int32_t count) {
  if (ZnxPropertyPage* const page = GetPage()) page->AddEnumValues(mId, texts, count);
}

void ZnxPropertyHandle::InsertEnumValue(int32_t index, const char* text) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->InsertEnumValue(mId, index, text);
}

void ZnxPropertyHandle::SetEnumValue(int32_t index, const char* text) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->SetEnumValue(mId, index, text);
}

void ZnxPropertyHandle::RemoveEnumValue(int32_t index) {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->RemoveEnumValue(mId, index);
}

int32_t ZnxPropertyHandle::GetEnumCount() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetEnumCount(mId) : 0;
}

const char* ZnxPropertyHandle::GetEnumValue(int32_t index) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetEnumValue(mId, index) : "";
}

// Begin and end act on the whole page; the handle's id is not passed to either.
void ZnxPropertyHandle::BeginNameIndex() {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->BeginNameIndex();
}

void ZnxPropertyHandle::EndNameIndex() {
  ZnxPropertyPage* const page = GetPage();
  if (page) page->EndNameIndex();
}

bool ZnxPropertyHandle::IsChildOf(const ZnxPropertyHandle& other) const {
  ZnxPropertyPage* const page = GetPage();
  // Handles on different pages are never related, so the page references are compared before
  // asking this page for the parent id.
  if (!page || mPageRef != other.mPageRef) return false;
  return page->GetParent(mId) == other.mId;
}

bool ZnxPropertyHandle::IsBelow(const ZnxPropertyHandle& other) const {
  ZnxPropertyPage* const page = GetPage();
  if (!page || mPageRef != other.mPageRef) return false;
  // Asks whether this property lies below the other, with this id first and the other's id second.
  return page->IsDescendant(mId, other.mId);
}

ZnxPropertyHandle ZnxPropertyHandle::Add(const char* name, const ZnxDataType& dataType) {
  ZnxPropertyPage* const page = GetPage();
  // An id the page has no entry for yields an invalid handle before any info or value is created.
  if (!page || !page->FindEntry(mId)) return ZnxPropertyHandle();
  ZnxPropertyPage* typePage = dataType.GetPage();
  // The info is created with type code 0 and the type page, then its derived code is read back so
  // the initial value is created with the matching code.
  ZnxPropertyInfo* info = ZnxPropertyInfo::Create(name, 0, typePage);
  const int32_t code = info->GetTypeCode();
  // The new property goes under this handle's id; a negative result means the page rejected it.
  const int32_t id = page->Add(mId, info, ZnxPropertyValue::Create(nullptr, code), nullptr, true);
  return id < 0 ? ZnxPropertyHandle() : ZnxPropertyHandle(page, id);
}

namespace {

// Page navigation reports no such property as -1; mapping it to the default handle lets callers
// just test IsValid.
ZnxPropertyHandle OnPage(ZnxPropertyPage* page, int32_t id) {
  return id == -1 ? ZnxPropertyHandle() : ZnxPropertyHandle(page, id);
}

}  // namespace

ZnxPropertyHandle ZnxPropertyHandle::GetParent() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? OnPage(page, page->GetParent(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::GetChild() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? OnPage(page, page->FirstChild(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::GetSibling() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? OnPage(page, page->NextSibling(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::FirstInSubtree() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? OnPage(page, page->FirstDescendant(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::NextInSubtree(const ZnxPropertyHandle& descendant) const {
  ZnxPropertyPage* const page = GetPage();
  // Walk the subtree by calling FirstInSubtree, then NextInSubtree with the previous result until
  // the handle is invalid; a descendant from another page ends the walk at once.
  if (!page || descendant.mPageRef != mPageRef) return ZnxPropertyHandle();
  return OnPage(page, page->NextDescendant(mId, descendant.mId));
}

ZnxPropertyHandle ZnxPropertyHandle::FirstLinkedInSubtree() const {
  ZnxPropertyPage* const page = GetPage();
  // Starting position is the subtree root itself, passed as both root and current descendant, so
  // the first linked descendant after it is returned.
  return page ? OnPage(page, page->NextLinkedDescendant(mId, mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::NextLinkedInSubtree(
    const ZnxPropertyHandle& descendant) const {
  ZnxPropertyPage* const page = GetPage();
  if (!page || descendant.mPageRef != mPageRef) return ZnxPropertyHandle();
  return OnPage(page, page->NextLinkedDescendant(mId, descendant.mId));
}

ZnxPropertyHandle ZnxPropertyHandle::Find(const char* name, bool caseSensitive) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? OnPage(page, page->FindChild(mId, name, nullptr, caseSensitive))
               : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::Find(const char* name, const ZnxDataType& dataType,
                                          bool caseSensitive) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? OnPage(page, page->FindChild(mId, name, dataType.GetPage(), caseSensitive))
               : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::FindByPath(const char* path, const char* separators,
                                                bool caseSensitive) const {
  return FindByPath(path, separators, ZnxDataType(), caseSensitive);
}

ZnxPropertyHandle ZnxPropertyHandle::FindByPath(const char* path, const char* separators,
                                                const ZnxDataType& dataType,
                                                bool caseSensitive) const {
  ZnxPropertyPage* const page = GetPage();
  if (!page) return ZnxPropertyHandle();
  // Null path or separators become empty strings; with no separators strcspn spans the whole path,
  // so it is looked up as one child name.
  if (!path) path = "";
  if (!separators) separators = "";
  int32_t current = mId;
  const char* rest = path;
  for (;;) {
    // Length of the next segment, up to the first separator character or the terminator.
    const size_t part = strcspn(rest, separators);
    // Only the last segment is matched against the requested data type; earlier segments match by
    // name alone. Example: "a/b" with "/" finds child "a" by name, advances to "b", then finds "b"
    // of the given type under "a".
    if (rest[part] == '\0') {
      return OnPage(page, page->FindChild(current, rest, dataType.GetPage(), caseSensitive));
    }
    // The segment is copied into its own string because rest still runs on into the remaining path
    // and FindChild takes a terminated name.
    const ZnxString name(rest, part);
    current = page->FindChild(current, name.Buffer(), nullptr, caseSensitive);
    // A missing intermediate segment ends the search with an invalid handle rather than searching
    // from -1.
    if (current == -1) return ZnxPropertyHandle();
    // Skips the segment and exactly one separator, so "a//b" looks up an empty name after "a", and
    // a trailing separator looks up an empty final name.
    rest += part + 1;
  }
}

bool ZnxPropertyHandle::ConnectSrc(const ZnxPropertyHandle& source, uint32_t connectionType) {
  ZnxPropertyPage* const page = GetPage();
  // This handle is the destination; the source may sit on another page and is passed as its page
  // pointer and id.
  return page ? page->Connect(mId, source.GetPage(), source.mId, connectionType) : false;
}

int32_t ZnxPropertyHandle::GetSrcCount(ZnxObjectFilter* filter) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetSourceCount(mId, filter) : 0;
}

ZnxPropertyHandle ZnxPropertyHandle::GetSrc(ZnxObjectFilter* filter, int32_t index) const {
  ZnxPropertyPage* const self = GetPage();
  ZnxPropertyPage* page = nullptr;
  int32_t id = -1;
  // The page reports the chosen source through out-parameters; index selects among the sources
  // that pass filter.
  if (!self || !self->GetSource(mId, filter, index, &page, &id)) return ZnxPropertyHandle();
  return ZnxPropertyHandle(page, id);
}

bool ZnxPropertyHandle::DisconnectSrc(const ZnxPropertyHandle& source) {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->Disconnect(mId, source.GetPage(), source.mId) : false;
}

bool ZnxPropertyHandle::IsConnectedSrc(const ZnxPropertyHandle& source) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->IsConnected(mId, source.GetPage(), source.mId) : false;
}

// Recorded by the destination's page with this handle as its source, the same call ConnectSrc
// makes from the other side; both pages must resolve.
bool ZnxPropertyHandle::ConnectDst(const ZnxPropertyHandle& destination, uint32_t connectionType) {
  ZnxPropertyPage* const page = GetPage();
  ZnxPropertyPage* const other = destination.GetPage();
  if (!page || !other) return false;
  return other->Connect(destination.mId, page, mId, connectionType);
}

int32_t ZnxPropertyHandle::GetDstCount(ZnxObjectFilter* filter) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetDestinationCount(mId, filter) : 0;
}

ZnxPropertyHandle ZnxPropertyHandle::GetDst(ZnxObjectFilter* filter, int32_t index) const {
  ZnxPropertyPage* const self = GetPage();
  ZnxPropertyPage* page = nullptr;
  int32_t id = -1;
  // Same lookup as GetSrc, but over this property's destinations.
  if (!self || !self->GetDestination(mId, filter, index, &page, &id)) {
    return ZnxPropertyHandle();
  }
  return ZnxPropertyHandle(page, id);
}

bool ZnxPropertyHandle::DisconnectDst(const ZnxPropertyHandle& destination) {
  ZnxPropertyPage* const page = GetPage();
  ZnxPropertyPage* const other = destination.GetPage();
  if (!page || !other) return false;
  return other->Disconnect(destination.mId, page, mId);
}

bool ZnxPropertyHandle::IsConnectedDst(const ZnxPropertyHandle& destination) const {
  ZnxPropertyPage* const page = GetPage();
  ZnxPropertyPage* const other = destination.GetPage();
  if (!page || !other) return false;
  return other->IsConnected(destination.mId, page, mId);
}

bool ZnxPropertyHandle::ClearConnectCache() {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->ClearConnectCaches(mId) : false;
}

void ZnxPropertyHandle::DropAllConnections() {
  ZnxPropertyPage* const page = GetPage();
  // Acts only when GetLocalEntry finds an entry for this id on the page itself.
  if (page && page->GetLocalEntry(mId)) page->WipeConnections(mId);
}

void ZnxPropertyHandle::DropAllSources() {
  ZnxPropertyPage* const page = GetPage();
  if (page && page->GetLocalEntry(mId)) page->WipeSourceConnections(mId);
}

bool ZnxPropertyHandle::HasLimit(int32_t slot) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->HasLimit(mId, slot) : false;
}

bool ZnxPropertyHandle::GetLimit(int32_t slot, void* buffer, int32_t typeCode) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetLimit(mId, slot, buffer, typeCode) : false;
}

bool ZnxPropertyHandle::SetLimit(int32_t slot, const void* buffer, int32_t typeCode) {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->SetLimit(mId, slot, buffer, typeCode) : false;
}

int32_t ZnxPropertyHandle::GetValueOrigin(bool checkReferences) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetValueInheritType(mId, checkReferences) : 0;
}

bool ZnxPropertyHandle::SetValueOrigin(int32_t mode) {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->SetValueInheritType(mId, mode) : false;
}

bool ZnxPropertyHandle::Get(void* buffer, int32_t typeCode) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetValue(mId, buffer, typeCode) : false;
}

bool ZnxPropertyHandle::Set(const void* buffer, int32_t typeCode, bool checkInherit) {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->SetValue(mId, buffer, typeCode, checkInherit) : false;
}

bool ZnxPropertyHandle::GetDefaultValue(void* buffer, int32_t typeCode) const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetDefaultValue(mId, buffer, typeCode) : false;
}

void ZnxPropertyHandle::SetOwner(ZnxObject* owner) {
  ZnxPropertyPage* const page = GetPage();
  // The owner belongs to the whole page, so every handle on this page reports the same owner
  // whatever its id.
  if (page) page->SetOwner(owner);
}

ZnxObject* ZnxPropertyHandle::GetOwner() const {
  ZnxPropertyPage* const page = GetPage();
  return page ? page->GetOwner() : nullptr;
}

bool ZnxPropertyHandle::PushPropertiesToTemplate() {
  ZnxPropertyPage* const page = GetPage();
  // Only the root handle (id 0) may push; any other id returns false without calling the page.
  return (page && mId == 0) ? page->PushToTemplate() : false;
}

bool ZnxPropertyHandle::InheritsPage() const {
  ZnxPropertyPage* const page = GetPage();
  // A page counts as inheriting only when its template exists and has an owner; an ownerless
  // template gives false.
  return page && page->GetTemplate() && page->GetTemplate()->GetOwner();
}

ZnxObject* ZnxPropertyHandle::GetPageSource() const {
  ZnxPropertyPage* const page = GetPage();
  // Returns the template page's owner, or null when there is no template or it has no owner.
  return (page && page->GetTemplate()) ? page->GetTemplate()->GetOwner() : nullptr;
}

int32_t ZnxPropertyHandle::CountPageHeirs() const {
  ZnxPropertyPage* const page = GetPage();
  // Counts the instances the page reports; HasPageHeirs relies on this being 0 without a page.
  return page ? page->GetInstanceCount() : 0;
}

ZnxObject* ZnxPropertyHandle::GetPageHeir(int32_t index) const {
  ZnxPropertyPage* const page = GetPage();
  if (!page) return nullptr;
  // An heir page without an owner yields null, so an index within range can still return null.
  ZnxPropertyPage* heir = page->GetInstance(index);
  return heir ? heir->GetOwner() : nullptr;
}
