/*
 * Implements the object-level property handle on top of ZnxPropertyHandle. It creates properties
 * under an object or parent, optionally copying a template's type, label, limits, flags and enum
 * values, and it destroys single properties or whole subtrees and builds their names. Reads and
 * writes pass through the owner's PropertyNotify, but only once the owner is constructed, so the
 * owner can veto before the page is touched. Every connection change runs through ConnectPair or
 * DisconnectPair, which notify both owners in request, in-progress and done phases and store the
 * link on the destination. Object-level queries restrict ends with ObjectFilter, while
 * property-level queries use AnyProperty or the caller's filter.
 */
#include "sdk/object/znx_property.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property_page.h"

namespace {

// Hierarchies of properties from files are bounded by the page's id count; this caps a walk
// over a damaged parent chain.
constexpr int kMaxDepth = 4096;

// Fills in missing bit groups of a connection type. If neither 0x1 nor 0x2 is set it adds 0x2, and
// if no bit of 0x1c is set it adds 0x4. For example, 0 becomes 0x6, while 0x9 already has a bit in
// each group and stays 0x9.
uint32_t CompleteType(uint32_t type) {
  if (!(type & 0x3)) type |= 0x2;
  if (!(type & 0x1c)) type |= 0x4;
  return type;
}

// Owners are consulted only once their eConstructed flag is set. A null or still-constructing
// owner is skipped, and callers then treat the step as allowed.
bool OwnerListens(const ZnxObject* owner) {
  return owner && owner->GetObjectFlag(ZnxObject::eConstructed);
}

// Object-level queries see only ends matching OfClass(ZnxObject::ClassId), narrowed further by the
// caller's filter when one is given. Callers keep the returned ref alive for as long as they use
// its Get().
ZnxObjectFilterRef ObjectFilter(ZnxObjectFilter* user) {
  ZnxObjectFilterRef objects = ZnxObjectFilter::OfClass(ZnxObject::ClassId);
  if (!user) return objects;
  return ZnxObjectFilter::And(objects.Get(), user);
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------

ZnxProperty ZnxProperty::Create(ZnxObject* object, const ZnxDataType& dataType, const char* name,
                                const char* label, bool checkExisting, bool* existed) {
  // Cleared before any early return, so the caller never reads a stale true when the object is
  // null or creation fails.
  if (existed) *existed = false;
  if (!object) return ZnxProperty();
  // An object's top-level properties are created as children of its root property.
  return CreateUnder(object->GetRootProperty(), dataType, name, label, checkExisting, existed);
}

ZnxProperty ZnxProperty::CreateUnder(const ZnxProperty& parent, const ZnxDataType& dataType,
                                     const char* name, const char* label, bool checkExisting,
                                     bool* existed) {
  if (existed) *existed = false;
  if (!parent.IsValid()) return ZnxProperty();
  if (checkExisting) {
    // Lookup is by name only and case-sensitive. An existing property is returned even when its
    // data type differs from dataType.
    ZnxProperty found = parent.ZnxPropertyHandle::Find(name, true);
    if (found.IsValid()) {
      if (existed) *existed = true;
      return found;
    }
  }
  // Add is not reachable through the const parent, so it runs on a copy of the handle.
  ZnxPropertyHandle writable = parent;
  ZnxProperty created = writable.Add(name, dataType);
  // A null label leaves the new property's label untouched, and a failed Add returns the invalid
  // handle as is.
  if (created.IsValid() && label) created.SetLabel(label);
  return created;
}

ZnxProperty ZnxProperty::CreateFromTemplate(const ZnxProperty& parent, const ZnxProperty& templ,
                                            bool checkExisting) {
  if (!parent.IsValid()) return ZnxProperty();
  if (checkExisting) {
    // A name match returns the existing property without copying anything from the template.
    ZnxProperty found = parent.ZnxPropertyHandle::Find(templ.ZnxPropertyHandle::GetName(), true);
    if (found.IsValid()) return found;
  }
  ZnxPropertyHandle writable = parent;
  ZnxProperty created = writable.Add(templ.ZnxPropertyHandle::GetName(), templ.GetDataType());
  if (!created.IsValid()) return created;
  created.SetLabel("");
  created.SetLabel(templ.ZnxPropertyHandle::GetLabel());
  const int32_t code = created.GetType();
  // Limits are copied only for type codes outside 15, 16 and 18 to 23, the same set SupportsLimits
  // refuses. Slots 0 and 2 are the ones SetMinLimit and SetMaxLimit write, and a slot the template
  // lacks stays unset.
  const bool limitsFit = !(code == 15 || code == 16 || (code >= 18 && code <= 23));
  if (limitsFit) {
    for (int32_t slot : {0, 2}) {
      double limit = 0.0;
      if (templ.HasLimit(slot) && templ.GetLimit(slot, &limit, 12)) {
        created.SetLimit(slot, &limit, 12);
      }
    }
  }
  const uint32_t flags = templ.GetFlags();
  // Exactly seven flags are copied, each written explicitly on or off: eStatic, eAnimatable,
  // eAnimated, eImported, eUserDefined, eNotSavable and eHidden. Locked, muted and UI bits keep
  // whatever Add gave them.
  for (uint32_t bit : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x40u, 0x20u}) {
    created.SetFlag(bit, (flags & bit) != 0);
  }
  // Enum values are appended in the template's order after any the new property already holds.
  for (int32_t i = 0; i < templ.GetEnumCount(); ++i) created.AddEnumValue(templ.GetEnumValue(i));
  return created;
}

ZnxProperty ZnxProperty::CreateFromTemplate(ZnxObject* object, const ZnxProperty& templ,
                                            bool checkExisting) {
  if (!object) return ZnxProperty();
  return CreateFromTemplate(object->GetRootProperty(), templ, checkExisting);
}

// ---- destruction ---------------------------------------------------------------------------

bool ZnxProperty::DefinedAbove() const {
  // True when this page has a template page that also has an entry for this id.
  const ZnxPropertyPage* page = GetPage();
  const ZnxPropertyPage* template_page = page ? page->GetTemplate() : nullptr;
  return template_page && template_page->FindEntry(mId);
}

bool ZnxProperty::Destroy() {
  if (!IsValid()) return false;
  // Id 0 skips the template check. Any other template-defined id is refused before a single
  // connection is touched.
  if (mId != 0 && DefinedAbove()) return false;
  // Connections go first, through DisconnectPair, so owners hear each removal. Their results are
  // not checked, so ZnxPropertyHandle::Destroy still runs if an owner refused.
  DisconnectAllSourceProperties();
  DisconnectAllDestinationProperties();
  return ZnxPropertyHandle::Destroy();
}

void ZnxProperty::DestroyWithChildren() {
  if (!IsValid()) return;
  // Children are destroyed deepest first with an explicit stack, so a deep tree cannot
  // exhaust the call stack.
  ZnxArray<ZnxPropertyHandle> stack;
  stack.Add(*this);
  int32_t guard = 0;
  // Besides the depth cap, the loop stops after 1 << 24 (16,777,216) iterations in total.
  while (stack.GetCount() > 0 && guard++ < (1 << 24)) {
    // Trace for A with children B and C. Push A, then push B. B has no child, so pop and destroy
    // B. A's first child is now C, so push C, then pop and destroy it. A has no child left, so pop
    // and destroy A.
    ZnxProperty top = stack[stack.GetCount() - 1];
    ZnxProperty child = top.GetChild();
    // Once the stack holds kMaxDepth entries no more children are pushed, so the top is popped and
    // destroyed with its remaining children still attached.
    if (child.IsValid() && stack.GetCount() < kMaxDepth) {
      stack.Add(child);
      continue;
    }
    stack.RemoveLast();
    if (!top.Destroy()) {
      // A child that cannot go (defined by a template) would be met again forever.
      break;
    }
  }
}

bool ZnxProperty::DestroyChildren() {
  for (ZnxProperty child = GetChild(); child.IsValid();) {
    // The next sibling is read before the child is destroyed, because the destroyed child can no
    // longer be asked for it.
    ZnxProperty next = child.GetNextSibling();
    child.DestroyWithChildren();
    child = next;
  }
  return false;
}

// ---- names ---------------------------------------------------------------------------------

const char* ZnxProperty::GetName() const {
  // The root property (id 0) answers with its owning object's name when the page has an owner.
  // Otherwise, and for every other id, the page's stored name is used.
  if (mId == 0) {
    const ZnxPropertyPage* page = GetPage();
    if (const ZnxObject* owner = page ? page->GetOwner() : nullptr) return owner->GetName();
  }
  return ZnxPropertyHandle::GetName();
}

void ZnxProperty::GetNameAsString(ZnxString& name) const { name = GetName(); }

ZnxString ZnxProperty::GetHierarchicalName() const {
  if (!IsValid()) return ZnxString();
  // Collected from this property up to (not including) the root, then joined downwards.
  const ZnxPropertyPage* page = GetPage();
  ZnxArray<int32_t> ids;
  int32_t at = mId;
  // The walk ends at id 0, after kMaxDepth steps, or when a parent id is not smaller than its
  // child's, so a cycle or bad link ends the chain.
  for (int depth = 0; at > 0 && depth < kMaxDepth; ++depth) {
    ids.Add(at);
    const int32_t up = page->GetParent(at);
    if (up >= at) break;
    at = up;
  }
  // Only the root, or an id that is not positive, collects nothing. It then gets its plain name,
  // which for the root is the owner's name.
  if (ids.GetCount() == 0) return ZnxString(GetName());
  ZnxString name;
  // Example: ids 7 then 3 are collected (3's parent being 0) and joined from the end as name-of-3,
  // "|", name-of-7. The root's name never appears in the path.
  for (int32_t i = ids.GetCount() - 1; i >= 0; --i) {
    name += page->GetName(ids[i]);
    if (i > 0) name += "|";
  }
  return name;
}

ZnxString ZnxProperty::GetLabel(bool fallBackToName) const {
  ZnxString label(ZnxPropertyHandle::GetLabel());
  // Only an empty label falls back. With fallBackToName false an empty ZnxString comes back.
  if (label.IsEmpty() && fallBackToName) label = GetName();
  return label;
}

// ---- values --------------------------------------------------------------------------------

bool ZnxProperty::NotifySetRequest() const {
  ZnxObject* owner = GetOwner();
  // A false answer from the owner vetoes the write, and an owner that is not yet listening never
  // vetoes.
  return OwnerListens(owner) ? owner->PropertyNotify(eZnxPropertySetRequest, *this) : true;
}

bool ZnxProperty::NotifySetDone() const {
  ZnxObject* owner = GetOwner();
  return OwnerListens(owner) ? owner->PropertyNotify(eZnxPropertySet, *this) : true;
}

bool ZnxProperty::NotifyGetRequest() const {
  ZnxObject* owner = GetOwner();
  return OwnerListens(owner) ? owner->PropertyNotify(eZnxPropertyGetRequest, *this) : true;
}

bool ZnxProperty::Set(const void* buffer, int32_t typeCode, bool checkInherit) {
  if (!IsValid()) return false;
  // The owner can refuse before anything changes and hears eZnxPropertySet only after the handle
  // accepted the write. The result is the owner's answer to that last notification.
  if (!NotifySetRequest()) return false;
  if (!ZnxPropertyHandle::Set(buffer, typeCode, checkInherit)) return false;
  return NotifySetDone();
}

bool ZnxProperty::Get(void* buffer, int32_t typeCode) const {
  if (!IsValid()) return false;
  // A refused read returns false without touching buffer, which is why the templated Get pre-fills
  // its value.
  if (!NotifyGetRequest()) return false;
  return ZnxPropertyHandle::Get(buffer, typeCode);
}

namespace {

// The code under which typed readers and writers move a value; 0 for codes that have none.
int32_t AccessCode(int32_t code) {
  // Example mappings: 17 and -17 become 10, and codes not above 0, code 20 and codes above 23 give
  // 0. Every other code maps to itself, so 5 stays 5.
  if (code == 17 || code == -17) return 10;
  if (code <= 0 || code == 20 || code > 23) return 0;
  return code;
}

}  // namespace

bool ZnxProperty::CopyValue(const ZnxProperty& source) {
  const int32_t code = GetType();
  // Both properties must report the same type code, and a mismatch copies nothing.
  if (code != source.GetType()) return false;
  const int32_t access = AccessCode(code);
  if (access == 0) return false;
  void* scratch = ZnxTypeAllocateValue(access);
  if (!scratch) return false;
  // A refused read leaves the type's default in the scratch, as a typed reader answers.
  source.Get(scratch, access);
  // The write goes through this property's Set, so owner notifications and the inheritance check
  // apply to the copy.
  const bool done = Set(scratch, access, true);
  ZnxTypeFreeValue(access, scratch);
  return done;
}

bool ZnxProperty::CompareValue(const ZnxProperty& other) const {
  // Only this property's type picks the access code, and the other property is read under that
  // same code.
  const int32_t access = AccessCode(GetType());
  if (access == 0) return false;
  void* mine = ZnxTypeAllocateValue(access);
  void* theirs = ZnxTypeAllocateValue(access);
  bool equal = false;
  // If either allocation fails the answer is false, and any buffer that was allocated is still
  // freed below.
  if (mine && theirs) {
    Get(mine, access);
    other.Get(theirs, access);
    equal = ZnxTypeValuesEqual(mine, theirs, access);
  }
  if (mine) ZnxTypeFreeValue(access, mine);
  if (theirs) ZnxTypeFreeValue(access, theirs);
  return equal;
}

// ---- connection protocol -------------------------------------------------------------------

bool ZnxProperty::ConnectPair(const ZnxProperty& source, const ZnxProperty& destination,
                              uint32_t type, int32_t direction) {
  if (!source.IsValid() || !destination.IsValid()) return false;
  ZnxObject* sourceOwner = source.GetOwner();
  ZnxObject* destinationOwner = destination.GetOwner();
  // Template and data-type pages take no connections.
  if (!sourceOwner || !destinationOwner) return false;
  // Missing bit groups are filled before owners see the request. For example, a caller's 0 is
  // stored as 0x6.
  type = CompleteType(type);
  ZnxConnectEvent event{ZnxConnectEvent::eConnectRequest, direction, &source, &destination};
  // The source owner is asked first, and the destination owner only if the source agreed. Either
  // refusal ends the call before anything is stored.
  if (!sourceOwner->ConnectNotify(event)) return false;
  if (!destinationOwner->ConnectNotify(event)) return false;
  event.mKind = ZnxConnectEvent::eConnecting;
  // Answers to eConnecting are ignored. The link is then stored on the destination as one of its
  // sources.
  sourceOwner->ConnectNotify(event);
  destinationOwner->ConnectNotify(event);
  ZnxPropertyHandle writable = destination;
  if (!writable.ConnectSrc(source, type)) return false;
  // Owners hear "connected" only for a connection that exists.
  event.mKind = ZnxConnectEvent::eConnected;
  sourceOwner->ConnectNotify(event);
  destinationOwner->ConnectNotify(event);
  return true;
}

bool ZnxProperty::DisconnectPair(const ZnxProperty& source, const ZnxProperty& destination,
                                 int32_t direction) {
  if (!source.IsValid() || !destination.IsValid()) return false;
  ZnxObject* sourceOwner = source.GetOwner();
  ZnxObject* destinationOwner = destination.GetOwner();
  ZnxConnectEvent event{ZnxConnectEvent::eDisconnectRequest, direction, &source, &destination};
  // Unlike ConnectPair, a missing owner does not block disconnection: that end is simply not
  // notified. The phases run in the same order as in ConnectPair.
  if (sourceOwner && !sourceOwner->ConnectNotify(event)) return false;
  if (destinationOwner && !destinationOwner->ConnectNotify(event)) return false;
  event.mKind = ZnxConnectEvent::eDisconnecting;
  if (sourceOwner) sourceOwner->ConnectNotify(event);
  if (destinationOwner) destinationOwner->ConnectNotify(event);
  ZnxPropertyHandle writable = destination;
  if (!writable.DisconnectSrc(source)) return false;
  event.mKind = ZnxConnectEvent::eDisconnected;
  if (sourceOwner) sourceOwner->ConnectNotify(event);
  if (destinationOwner) destinationOwner->ConnectNotify(event);
  return true;
}

// ---- object ends ---------------------------------------------------------------------------

ZnxProperty ZnxProperty::FindByName(bool sources, ZnxObjectFilter* filter, const char* name,
                                    int32_t startIndex) const {
  // A null name matches nothing. A negative startIndex is treated as 0, and the first match at or
  // after the start is returned.
  if (!name) return ZnxProperty();
  const int32_t count = sources ? GetSrcCount(filter) : GetDstCount(filter);
  for (int32_t i = startIndex < 0 ? 0 : startIndex; i < count; ++i) {
    ZnxProperty other = sources ? GetSrc(filter, i) : GetDst(filter, i);
    // An object's root property answers with the object's name.
    if (strcmp(other.GetName(), name) == 0) return other;
  }
  return ZnxProperty();
}

bool ZnxProperty::DisconnectEach(bool sources, ZnxObjectFilter* filter) {
  // From the last: the indices still to visit stay valid while entries go.
  bool all = true;
  // Each end is disconnected with this property in its role: destination when walking sources,
  // source when walking destinations. A refusal is recorded but the walk goes on, so the result is
  // true only if every pair was removed.
  for (int32_t i = (sources ? GetSrcCount(filter) : GetDstCount(filter)) - 1; i >= 0; --i) {
    ZnxProperty other = sources ? GetSrc(filter, i) : GetDst(filter, i);
    const bool done = sources
                          ? DisconnectPair(other, *this, ZnxConnectEvent::eAskedOfDestination)
                          : DisconnectPair(*this, other, ZnxConnectEvent::eAskedOfSource);
    if (!done) all = false;
  }
  return all;
}

bool ZnxProperty::ConnectSource(ZnxObject* object, uint32_t connectionType) {
  if (!object) return false;
  // The object takes part through its root property, so this links the object itself rather than
  // one of its named properties.
  return ConnectPair(object->GetRootProperty(), *this, connectionType,
                     ZnxConnectEvent::eAskedOfDestination);
}

bool ZnxProperty::IsConnectedSource(ZnxObject* object) const {
  return object ? IsConnectedSrc(object->GetRootProperty()) : false;
}

bool ZnxProperty::DisconnectSource(ZnxObject* object) {
  if (!object) return false;
  return DisconnectPair(object->GetRootProperty(), *this, ZnxConnectEvent::eAskedOfDestination);
}

bool ZnxProperty::DisconnectAllSources() { return DisconnectAllSourcesMatching(nullptr); }

bool ZnxProperty::DisconnectAllSourcesMatching(ZnxObjectFilter* filter) {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return DisconnectEach(true, ref.Get());
}

int32_t ZnxProperty::CountSources() const { return CountSourcesMatching(nullptr); }

int32_t ZnxProperty::CountSourcesMatching(ZnxObjectFilter* filter) const {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return GetSrcCount(ref.Get());
}

ZnxObject* ZnxProperty::GetSource(int32_t index) const { return GetSourceMatching(nullptr, index); }

ZnxObject* ZnxProperty::GetSourceMatching(ZnxObjectFilter* filter, int32_t index) const {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return GetSrc(ref.Get(), index).GetOwner();
}

ZnxObject* ZnxProperty::FindSourceByName(const char* name, int32_t startIndex) const {
  return FindSourceByNameMatching(nullptr, name, startIndex);
}

ZnxObject* ZnxProperty::FindSourceByNameMatching(ZnxObjectFilter* filter, const char* name,
                                                 int32_t startIndex) const {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return FindByName(true, ref.Get(), name, startIndex).GetOwner();
}

bool ZnxProperty::ConnectDestination(ZnxObject* object, uint32_t connectionType) {
  if (!object) return false;
  return ConnectPair(*this, object->GetRootProperty(), connectionType,
                     ZnxConnectEvent::eAskedOfSource);
}

bool ZnxProperty::IsConnectedDestination(ZnxObject* object) const {
  return object ? IsConnectedDst(object->GetRootProperty()) : false;
}

bool ZnxProperty::DisconnectDestination(ZnxObject* object) {
  if (!object) return false;
  return DisconnectPair(*this, object->GetRootProperty(), ZnxConnectEvent::eAskedOfSource);
}

bool ZnxProperty::DisconnectAllDestinations() { return DisconnectAllDestinationsMatching(nullptr); }

bool ZnxProperty::DisconnectAllDestinationsMatching(ZnxObjectFilter* filter) {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return DisconnectEach(false, ref.Get());
}

int32_t ZnxProperty::CountDestinations() const { return CountDestinationsMatching(nullptr); }

int32_t ZnxProperty::CountDestinationsMatching(ZnxObjectFilter* filter) const {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return GetDstCount(ref.Get());
}

ZnxObject* ZnxProperty::GetDestination(int32_t index) const {
  return GetDestinationMatching(nullptr, index);
}

ZnxObject* ZnxProperty::GetDestinationMatching(ZnxObjectFilter* filter, int32_t index) const {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return GetDst(ref.Get(), index).GetOwner();
}

ZnxObject* ZnxProperty::FindDestinationByName(const char* name, int32_t startIndex) const {
  return FindDestinationByNameMatching(nullptr, name, startIndex);
}

ZnxObject* ZnxProperty::FindDestinationByNameMatching(ZnxObjectFilter* filter, const char* name,
                                                      int32_t startIndex) const {
  ZnxObjectFilterRef ref = ObjectFilter(filter);
  return FindByName(false, ref.Get(), name, startIndex).GetOwner();
}

// ---- property ends -------------------------------------------------------------------------

bool ZnxProperty::ConnectSourceProperty(const ZnxProperty& property) {
  // Property-level connects pass type 0, which CompleteType turns into 0x6.
  return ConnectPair(property, *this, 0, ZnxConnectEvent::eAskedOfDestination);
}

bool ZnxProperty::IsConnectedSourceProperty(const ZnxProperty& property) const {
  return IsConnectedSrc(property);
}

bool ZnxProperty::DisconnectSourceProperty(const ZnxProperty& property) {
  return DisconnectPair(property, *this, ZnxConnectEvent::eAskedOfDestination);
}

int32_t ZnxProperty::CountSourceProperties() const {
  // AnyProperty is used here instead of ObjectFilter, so these counts differ from CountSources.
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  return GetSrcCount(any.Get());
}

ZnxProperty ZnxProperty::GetSourceProperty(int32_t index) const {
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  return GetSrc(any.Get(), index);
}

ZnxProperty ZnxProperty::FindSourcePropertyByName(const char* name, int32_t startIndex) const {
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  return FindByName(true, any.Get(), name, startIndex);
}

bool ZnxProperty::ConnectDestinationProperty(const ZnxProperty& property) {
  return ConnectPair(*this, property, 0, ZnxConnectEvent::eAskedOfSource);
}

bool ZnxProperty::IsConnectedDestinationProperty(const ZnxProperty& property) const {
  return IsConnectedDst(property);
}

bool ZnxProperty::DisconnectDestinationProperty(const ZnxProperty& property) {
  return DisconnectPair(*this, property, ZnxConnectEvent::eAskedOfSource);
}

int32_t ZnxProperty::CountDestinationProperties() const {
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  return GetDstCount(any.Get());
}

ZnxProperty ZnxProperty::GetDestinationProperty(int32_t index) const {
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  return GetDst(any.Get(), index);
}

ZnxProperty ZnxProperty::FindDestinationPropertyByName(const char* name,
                                                       int32_t startIndex) const {
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  return FindByName(false, any.Get(), name, startIndex);
}

// A null filter lets every end through, root properties included, and Destroy relies on this to
// clear all links.
bool ZnxProperty::DisconnectAllSourceProperties() { return DisconnectEach(true, nullptr); }

bool ZnxProperty::DisconnectAllDestinationProperties() { return DisconnectEach(false, nullptr); }

int32_t ZnxProperty::GetSourcePropertyCount(ZnxObjectFilter* filter) const {
  return GetSrcCount(filter);
}

int32_t ZnxProperty::GetDestinationPropertyCount(ZnxObjectFilter* filter) const {
  return GetDstCount(filter);
}

ZnxProperty ZnxProperty::GetSourceProperty(ZnxObjectFilter* filter, int32_t index) const {
  return GetSrc(filter, index);
}

ZnxProperty ZnxProperty::GetDestinationProperty(ZnxObjectFilter* filter, int32_t index) const {
  return GetDst(filter, index);
}

// ---- typed values, origin and limits -------------------------------------------------------

ZnxMatrix ZnxProperty::RefusedValue(ZnxMatrix*) {
  // Every element is written out, so a refused or failed matrix read gives sixteen zeros whatever
  // ZnxMatrix's default constructor makes.
  return ZnxMatrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

ZnxVector4 ZnxProperty::GetDouble4() const { return Get<ZnxVector4>(); }
ZnxMatrix ZnxProperty::GetMatrix() const { return Get<ZnxMatrix>(); }
ZnxDistance ZnxProperty::GetDistance() const { return Get<ZnxDistance>(); }
ZnxString ZnxProperty::GetString() const { return Get<ZnxString>(); }

bool ZnxProperty::IsValueFromClassDefault() const {
  // Pages inherit from other objects' pages in chains that files may make long; the walk is
  // bounded.
  ZnxProperty at = *this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    // An invalid property, or a value from its defining page (origin 1), counts as the default. A
    // value held locally (origin 0) does not. Otherwise the value is inherited and the walk moves
    // to the page source.
    if (!at.IsValid() || at.ZnxPropertyHandle::GetValueOrigin(true) == 1) return true;
    if (at.ZnxPropertyHandle::GetValueOrigin(false) == 0) return false;
    const ZnxObject* owner = at.GetOwner();
    // The walk ends as default when there is no owner, the owner does not inherit a page, there is
    // no page source, or the source is the owner itself. Reaching kMaxDepth ends it the same way.
    if (!owner || !owner->InheritsPage()) return true;
    const ZnxObject* source = owner->GetPageSource();
    if (!source || source == owner) return true;
    // The same property of the object the page inherits from, by its full path so that a
    // nested property is not mistaken for a top-level one of the same name.
    at = source->FindPropertyByPath(at.GetHierarchicalName().CStr(), true);
  }
  return true;
}

bool ZnxProperty::SupportsLimits() const {
  const int32_t code = GetType();
  // Codes 15, 16 and 18 to 23 take no limits, and CreateFromTemplate checks the same set.
  return !(code == 15 || code == 16 || (code >= 18 && code <= 23));
}

bool ZnxProperty::LimitSlot(int32_t slot, double value) {
  if (!IsValid() || !SupportsLimits()) return false;
  // Limits are stored as a double, passed with code 12, in slot 0 or 2. An invalid property or a
  // type without limits is refused.
  return SetLimit(slot, &value, 12);
}

double ZnxProperty::LimitAt(int32_t slot) const {
  double value = 0.0;
  // The result of GetLimit is ignored and value starts at 0.0, so an unset or unreadable limit
  // reads as 0.
  GetLimit(slot, &value, 12);
  return value;
}

bool ZnxProperty::SetMinLimit(double minimum) { return LimitSlot(0, minimum); }
bool ZnxProperty::SetMaxLimit(double maximum) { return LimitSlot(2, maximum); }
double ZnxProperty::GetMinLimit() const { return LimitAt(0); }
double ZnxProperty::GetMaxLimit() const { return LimitAt(2); }

bool ZnxProperty::SetLimits(double minimum, double maximum) {
  // Both writes are attempted even when the first fails. A type without limits, for example,
  // stores neither and returns false.
  const bool low = SetMinLimit(minimum);
  const bool high = SetMaxLimit(maximum);
  return low && high;
}
