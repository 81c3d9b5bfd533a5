#include "sdk/object/znx_object.h"

#include <atomic>
#include <cstring>
#include <new>
#include <unordered_map>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/object/znx_content_handler.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/object/znx_string_list.h"

namespace {

// Objects are made on the importer's worker threads too.
std::atomic<int64_t> sNextUniqueId{0};
// Raised by a scene's teardown for the objects it destroys, on the thread that runs it; a
// manager on another thread destroys its objects as usual meanwhile.
thread_local bool sDestroySources = false;

constexpr int kMaxPropertyDepth = 4096;

}  // namespace

ZnxClassId ZnxObject::ClassId;

// ---- names ---------------------------------------------------------------------------------

ZnxObjectName::ZnxObjectName(const char* name) : mCurrentName(name ? name : "") {}

ZnxObjectName::ZnxObjectName(const ZnxObjectName& other) : mCurrentName(other.mCurrentName) {
  if (other.IsInitialKept()) {
    Rare& rare = EnsureRare();
    rare.mInitialName = other.mRare->mInitialName;
    rare.mInitialKept = true;
  }
}

ZnxObjectName& ZnxObjectName::operator=(const ZnxObjectName& other) {
  if (this == &other) return *this;
  if (other.mRare) {
    EnsureRare() = *other.mRare;
  } else if (mRare) {
    *mRare = Rare{};
  }
  DropRareIfEmpty();
  mCurrentName = other.mCurrentName;
  return *this;
}

ZnxObjectName::~ZnxObjectName() { ZnxDelete(mRare); }

void ZnxObjectName::SetInitialName(const char* name) {
  // The name may be one of this object's own texts: copy it before the old ones go.
  mCurrentName = name ? name : "";
  if (mRare) {
    mRare->mInitialName.Clear();
    mRare->mInitialKept = false;
    DropRareIfEmpty();
  }
}

void ZnxObjectName::SetCurrentName(const char* name) {
  const char* text = name ? name : "";
  if (!IsInitialKept()) {
    if (mCurrentName == text) return;
    // The initial name takes over the block the name had, so a text read from the initial
    // name earlier stays valid, as it did when the initial name had a block of its own.
    Rare& rare = EnsureRare();
    rare.mInitialName.Swap(mCurrentName);
    rare.mInitialKept = true;
  }
  mCurrentName = text;
}

ZnxObjectName::Rare& ZnxObjectName::EnsureRare() {
  if (!mRare) mRare = ZnxNew<Rare>();
  return *mRare;
}

void ZnxObjectName::DropRareIfEmpty() {
  if (mRare && !mRare->mInitialKept && mRare->mSpare.IsEmpty() &&
      mRare->mNameSpace.IsEmpty()) {
    ZnxDelete(mRare);
    mRare = nullptr;
  }
}

void ZnxObjectName::SetNameSpace(const char* nameSpace) {
  if (nameSpace && *nameSpace) {
    EnsureRare().mNameSpace = nameSpace;
  } else if (mRare) {
    mRare->mNameSpace.Clear();
    DropRareIfEmpty();
  }
}

void ZnxObjectName::SetSpare(const char* text) {
  if (text && *text) {
    EnsureRare().mSpare = text;
  } else if (mRare) {
    mRare->mSpare.Clear();
    DropRareIfEmpty();
  }
}

ZnxArray<ZnxString*> ZnxObjectName::SplitNameSpace(char separator) const {
  ZnxArray<ZnxString*> pieces;
  const char* text = GetNameSpace();
  if (!*text) return pieces;
  const char* end = text + strlen(text);
  // From the piece after the last separator back to the text before the first one.
  const char* pieceEnd = end;
  for (const char* p = end; p > text; --p) {
    if (p[-1] == separator) {
      pieces.Add(new (ZnxMalloc(sizeof(ZnxString))) ZnxString(p, pieceEnd - p));
      pieceEnd = p - 1;
    }
  }
  pieces.Add(new (ZnxMalloc(sizeof(ZnxString))) ZnxString(text, pieceEnd - text));
  return pieces;
}

// ---- creation and destruction --------------------------------------------------------------

ZnxObject* ZnxCreateObject(const ZnxClassId& classId, ZnxManager* manager, ZnxObject* container,
                           const char* name) {
  if (!manager) return nullptr;
  return manager->CreateObjectOfClass(classId, name, container, nullptr);
}

ZnxObject* ZnxObject::Create(ZnxManager* manager, const char* name) {
  return ZnxCreateObject(ClassId, manager, nullptr, name);
}

ZnxObject* ZnxObject::Create(ZnxObject* container, const char* name) {
  if (!container) return nullptr;
  return ZnxCreateObject(ClassId, container->GetManager(), container, name);
}

ZnxObject* ZnxObject::Allocate(ZnxManager* manager, const char* name, const ZnxObject* source) {
  ZnxObject* object = new (ZnxMalloc(sizeof(ZnxObject))) ZnxObject(manager, name);
  object->Construct(source);
  object->SetObjectFlag(eConstructed, true);
  return object;
}

ZnxObject::ZnxObject(ZnxManager* manager, const char* name)
    : mName(name),
      mManager(manager),
      mUniqueId(sNextUniqueId.fetch_add(1, std::memory_order_relaxed)) {}

ZnxObject::~ZnxObject() {
  mEmitter.RemoveAllHandlers();
  FreeUserData();
  ZnxDelete(mExtras);
}

void ZnxObject::Destroy(ZnxObject* object, bool recursive) {
  if (!object || object->mDestructing) return;
  if (object->mManager) object->mManager->UnregisterObject(object);
  object->Destruct(recursive);
  // The most-derived object starts the block.
  void* block = dynamic_cast<void*>(object);
  object->~ZnxObject();
  ZnxFree(block);
}

bool ZnxObject::GetDestroySourcesSwitch() { return sDestroySources; }

void ZnxObject::SetDestroySourcesSwitch(bool on) { sDestroySources = on; }

void ZnxObject::Construct(const ZnxObject* source) {
  const ZnxClassId classId = GetClassId();
  // The template is the manager's own: objects of another manager, perhaps on another thread,
  // never reach this one's pages.
  ZnxPropertyHandle* classRoot = mManager ? mManager->AddClassInstance(classId) : nullptr;
  bool firstInstance = false;
  if (source && classId.Is(source->GetClassId())) {
    mRootProperty = ZnxPropertyHandle::CreatePage(source->mRootProperty);
    // The source's flags, except that construction is not finished yet: the new object
    // must not hear its own property construction.
    mFlags = source->mFlags & ~static_cast<uint32_t>(eConstructed);
  } else {
    ZnxPropertyHandle templateRoot;
    if (classRoot) {
      if (!classRoot->IsValid()) {
        *classRoot = ZnxPropertyHandle::CreatePage(classId.GetName(), 0);
        firstInstance = true;
      }
      templateRoot = *classRoot;
    }
    // A class without a record still gets a page of its own, with a root.
    mRootProperty = templateRoot.IsValid() ? ZnxPropertyHandle::CreatePage(templateRoot)
                                           : ZnxPropertyHandle::CreatePage(classId.GetName(), 0);
  }
  mRootProperty.SetOwner(this);
  mRootProperty.BeginNameIndex();
  ConstructProperties(firstInstance);
  mRootProperty.EndNameIndex();
  if (firstInstance) mRootProperty.PushPropertiesToTemplate();
}

void ZnxObject::Destruct(bool recursive) {
  mDestructing = true;
  if (!sDestroySources) {
    int32_t index = 0;
    for (int32_t guard = 0; guard < (1 << 26); ++guard) {
      ZnxPropertyHandle sourceRoot = mRootProperty.GetSrc(nullptr, index);
      if (!sourceRoot.GetPage()) break;
      ZnxObject* source = sourceRoot.GetId() == 0 ? sourceRoot.GetOwner() : nullptr;
      // A source already on its way out (a cycle of ownership) is not destroyed twice.
      const bool owned = source && !source->mDestructing && mManager &&
                         mManager->OwnsSource(this, source, recursive);
      if (!owned) {
        ++index;
        continue;
      }
      Destroy(source, recursive);
      if (mRootProperty.GetSrc(nullptr, index) == sourceRoot) ++index;
    }
    mRootProperty.DisconnectAllSourceProperties();
    mRootProperty.DisconnectAllDestinationProperties();
  }
  FreeUserData();
  DropExtrasIfEmpty();
  mRootProperty.ZnxPropertyHandle::Destroy();
  if (mManager) mManager->RemoveClassInstance(GetClassId());
}

// ---- virtual operations --------------------------------------------------------------------

namespace {

// Copies the values of the template tree into the destination tree, creating what is
// missing; references, and what lies below them, are skipped. A parent's id is always below
// its children's, so walking the template's ids in order meets every parent before its
// children, and each property is placed under the copy of its parent. Asking each property
// for its first child instead scanned every later id for a leaf, which made restoring a
// camera's defaults cost more than reading a small scene.
void CopyWalk(const ZnxProperty& destinationRoot, const ZnxProperty& templateRoot) {
  if (!templateRoot.IsValid() || !destinationRoot.IsValid()) return;
  struct Placed {
    ZnxPropertyHandle mDestination;
    int32_t mDepth;
  };
  std::unordered_map<int32_t, Placed> placed;
  placed.emplace(templateRoot.GetId(), Placed{destinationRoot, 0});
  // Each property is looked up by name under its destination parent: with the name index
  // instead of a walk over the parent's children.
  ZnxPropertyHandle indexed = destinationRoot;
  indexed.BeginNameIndex();
  for (ZnxProperty child = templateRoot.FirstInSubtree(); child.IsValid();
       child = templateRoot.NextInSubtree(child)) {
    const auto parent = placed.find(child.GetParent().GetId());
    if (parent == placed.end()) continue;  // below a property that was not copied
    const int32_t depth = parent->second.mDepth + 1;
    if (depth > kMaxPropertyDepth || child.GetType() == 20) continue;
    const ZnxProperty destinationParent = parent->second.mDestination;
    ZnxProperty target = ZnxProperty::CreateFromTemplate(destinationParent, child, true);
    if (!target.IsValid()) continue;
    target.CopyValue(child);
    placed.emplace(child.GetId(), Placed{target, depth});
  }
  indexed.EndNameIndex();
}

// What CopyWalk does when the destination inherits straight from the template
// and shows it by ids (ZnxPropertyPage::ShowsTemplateByIds): each template
// property is then found at its own id, and copying the template's value onto a
// property that holds none of its own changes nothing, so only the values the
// destination holds itself are copied back. A camera holds a handful of its two
// hundred properties: restoring its defaults no longer looks up every name.
// False when the walk must run.
bool CopyOwnValuesBack(const ZnxProperty& destinationRoot, const ZnxProperty& templateRoot) {
  ZnxPropertyPage* const page = destinationRoot.GetPage();
  ZnxPropertyPage* const templatePage = templateRoot.GetPage();
  const int32_t root = destinationRoot.GetId();
  if (!page || !templatePage || page->GetTemplate() != templatePage ||
      templateRoot.GetId() != root || !page->ShowsTemplateByIds()) {
    return false;
  }
  for (int32_t id = page->NextLocalValueId(-1); id != -1; id = page->NextLocalValueId(id)) {
    const ZnxProperty child(ZnxPropertyHandle(templatePage, id));
    // The walk copies a property below the root, within the depth, with no
    // reference on its way up (a reference's subtree is skipped with it).
    bool copied = id != root && templatePage->FindInfo(id);
    int32_t depth = 0;
    for (ZnxProperty up = child; copied && up.GetId() != root; up = up.GetParent()) {
      copied = up.IsValid() && ++depth <= kMaxPropertyDepth && up.GetType() != 20;
    }
    if (!copied) continue;
    ZnxProperty target(ZnxPropertyHandle(page, id));
    target.CopyValue(child);
  }
  return true;
}

}  // namespace

ZnxObject& ZnxObject::Copy(const ZnxObject& source) {
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  mName = source.mName;
  CopyWalk(mRootProperty, source.mRootProperty);
  return *this;
}

ZnxObject* ZnxObject::Clone(int32_t cloneType, ZnxObject* container, void* cloneTable) const {
  (void)cloneTable;
  if ((cloneType != 0 && cloneType != 1) || !mManager) return nullptr;
  ZnxObject* clone = mManager->CreateObjectOfClass(GetClassId(), GetName(), container,
                                                   cloneType == 1 ? this : nullptr);
  if (clone) clone->Copy(*this);
  return clone;
}

const char* ZnxObject::TranslateText(const char* text, const char* defaultText) const {
  if (mManager) return mManager->TranslateText(text, defaultText);
  return defaultText ? defaultText : text;
}

ZnxString ZnxObject::GetUrl() const {
  ZnxString url;
  ZnxProperty property = FindProperty("Url");
  if (property.IsValid()) property.Get(&url, 18);
  return url;
}

bool ZnxObject::SetUrl(const char* url) {
  ZnxProperty property = FindProperty("Url");
  if (!property.IsValid()) return false;
  ZnxString value(url);
  property.Set(&value, 18);
  return true;
}

ZnxStringList ZnxObject::GetKindFlags() const { return ZnxStringList(); }

bool ZnxObject::PropertyNotify(int32_t kind, const ZnxProperty& property) {
  if (kind == eZnxPropertySet) {
    ZnxObjectPropertyChanged event(property);
    mEmitter.Emit(event);
  }
  return true;
}

// ---- flags and names -----------------------------------------------------------------------

void ZnxObject::SetObjectFlag(uint32_t bits, bool state) {
  if (state) {
    mFlags |= bits;
  } else {
    mFlags &= ~bits;
  }
}

ZnxString ZnxObject::GetNameWithNameSpacePrefix() const {
  ZnxString name(GetClassNamePrefix());
  name += GetName();
  return name;
}

ZnxString ZnxObject::GetNameWithoutNameSpace() const {
  const ZnxString& current = mName.GetCurrentNameString();
  const char* nameSpace = mName.GetNameSpace();
  if (nameSpace[0] == '\0') return current;
  const int32_t at = current.Find(nameSpace);
  if (at < 0) return current;
  ZnxString rest = current.Left(at);
  rest += current.Buffer() + at + strlen(nameSpace);
  return rest.IsEmpty() ? rest : rest.Mid(1);
}

ZnxString ZnxObject::RemoveTypePrefix(const ZnxString& text) {
  return ZnxString(RemoveTypePrefix(text.Buffer()));
}

const char* ZnxObject::RemoveTypePrefix(const char* text) {
  if (!text) return "";
  const char* at = strstr(text, "::");
  return at ? at + 2 : text;
}

ZnxString ZnxObject::LastNamePart(const ZnxString& text) {
  const int32_t at = text.ReverseFind(':');
  return at < 0 ? text : text.Mid(static_cast<uint64_t>(at) + 1);
}

bool ZnxObject::IsRootNodeName(const ZnxObject* object) {
  return object && strstr(object->GetName(), "Znx_Root") != nullptr;
}

// ---- implementations -----------------------------------------------------------------------

bool ZnxObject::AttachImplementation(ZnxObject* implementation) {
  return implementation ? mRootProperty.ConnectDestination(implementation) : false;
}

bool ZnxObject::DetachImplementation(ZnxObject* implementation) {
  if (!implementation) return false;
  if (mExtras && mExtras->mPreferredImplementation == implementation) {
    mExtras->mPreferredImplementation = nullptr;
    DropExtrasIfEmpty();
  }
  return mRootProperty.DisconnectDestination(implementation);
}

bool ZnxObject::SetPreferredImplementation(ZnxObject* implementation) {
  if (!implementation || !mRootProperty.IsConnectedDestination(implementation)) return false;
  EnsureExtras().mPreferredImplementation = implementation;
  return true;
}

namespace {

// The implementation class belongs to the shading subsystem; it is found by its registered
// name, so objects answer 0 while it is not registered.
ZnxObjectFilterRef ImplementationFilter(const ZnxManager* manager) {
  if (!manager) return ZnxObjectFilterRef();
  ZnxClassId implementation = manager->FindClass("ZnxImplementation");
  if (!implementation.IsValid()) return ZnxObjectFilterRef();
  return ZnxObjectFilter::OfClass(implementation);
}

}  // namespace

int32_t ZnxObject::CountImplementations(const ZnxObjectCriteria* criteria) const {
  ZnxObjectFilterRef filter = ImplementationFilter(mManager);
  if (!filter) return 0;
  const int32_t count = mRootProperty.CountDestinationsMatching(filter.Get());
  if (!criteria) return count;
  int32_t accepted = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (criteria->Accepts(mRootProperty.GetDestinationMatching(filter.Get(), i))) ++accepted;
  }
  return accepted;
}

ZnxObject* ZnxObject::ImplementationAt(int32_t index, const ZnxObjectCriteria* criteria) const {
  ZnxObjectFilterRef filter = ImplementationFilter(mManager);
  if (!filter || index < 0) return nullptr;
  if (!criteria) return mRootProperty.GetDestinationMatching(filter.Get(), index);
  const int32_t count = mRootProperty.CountDestinationsMatching(filter.Get());
  for (int32_t i = 0; i < count; ++i) {
    ZnxObject* candidate = mRootProperty.GetDestinationMatching(filter.Get(), i);
    if (criteria->Accepts(candidate) && index-- == 0) return candidate;
  }
  return nullptr;
}

// ---- properties ----------------------------------------------------------------------------

ZnxProperty ZnxObject::FindProperty(const char* name, bool caseSensitive) const {
  return mRootProperty.Find(name, caseSensitive);
}

ZnxProperty ZnxObject::FindChildProperty(const char* name, const ZnxDataType& dataType,
                                         bool caseSensitive) const {
  if (!dataType.IsValid()) return mRootProperty.ZnxPropertyHandle::Find(name, caseSensitive);
  return mRootProperty.ZnxPropertyHandle::Find(name, dataType, caseSensitive);
}

ZnxProperty ZnxObject::FindPropertyByPath(const char* path, bool caseSensitive) const {
  return mRootProperty.FindHierarchical(path, caseSensitive);
}

ZnxProperty ZnxObject::GetFirstProperty() const { return mRootProperty.FirstInSubtree(); }

ZnxProperty ZnxObject::GetNextProperty(const ZnxProperty& property) const {
  return mRootProperty.NextInSubtree(property);
}

int32_t ZnxObject::GetPropertyCount() const {
  int32_t count = 0;
  for (ZnxProperty p = GetFirstProperty(); p.IsValid(); p = GetNextProperty(p)) ++count;
  return count;
}

bool ZnxObject::SameValuesAs(const ZnxObject& other) const {
  if (GetClassId() != other.GetClassId()) return false;
  if (GetPropertyCount() != other.GetPropertyCount()) return false;
  ZnxProperty theirs = other.GetFirstProperty();
  for (ZnxProperty mine = GetFirstProperty(); mine.IsValid();
       mine = GetNextProperty(mine), theirs = other.GetNextProperty(theirs)) {
    if (mine.GetType() == 20) continue;
    if (theirs.IsValid() && strcmp(theirs.GetName(), mine.GetName()) == 0) {
      if (!mine.CompareValue(theirs)) return false;
      continue;
    }
    ZnxProperty match = other.FindChildProperty(mine.GetName(), mine.GetDataType(), true);
    if (!match.IsValid() || !mine.CompareValue(match)) return false;
  }
  return true;
}

void ZnxObject::SetClassRootProperty(const ZnxPropertyHandle& handle) {
  ZnxPropertyHandle* classRoot = mManager ? mManager->GetClassRootProperty(GetClassId()) : nullptr;
  if (classRoot) *classRoot = handle;
}

void ZnxObject::RestoreClassDefaults() {
  ZnxPropertyHandle* classRoot = mManager ? mManager->GetClassRootProperty(GetClassId()) : nullptr;
  if (classRoot && !CopyOwnValuesBack(mRootProperty, *classRoot)) {
    CopyWalk(mRootProperty, *classRoot);
  }
}

// ---- user data -----------------------------------------------------------------------------

ZnxObject::Extras& ZnxObject::EnsureExtras() {
  if (!mExtras) mExtras = ZnxNew<Extras>();
  return *mExtras;
}

void ZnxObject::FreeUserData() {
  if (!mExtras) return;
  ZnxFree(mExtras->mUserData);
  mExtras->mUserData = nullptr;
  mExtras->mUserDataCount = 0;
}

void ZnxObject::DropExtrasIfEmpty() {
  if (mExtras && !mExtras->mPreferredImplementation && mExtras->mUserDataCount == 0) {
    ZnxDelete(mExtras);
    mExtras = nullptr;
  }
}

bool ZnxObject::SetUserValue(const void* key, void* value) {
  if (mExtras) {
    for (int32_t i = 0; i < mExtras->mUserDataCount; ++i) {
      if (mExtras->mUserData[i].mKey == key) {
        mExtras->mUserData[i].mValue = value;
        return true;
      }
    }
  }
  Extras& extras = EnsureExtras();
  if (extras.mUserDataCount == INT32_MAX) return false;
  void* grown = ZnxRealloc(extras.mUserData,
                           (static_cast<size_t>(extras.mUserDataCount) + 1) * sizeof(UserPair));
  if (!grown) {
    DropExtrasIfEmpty();
    return false;
  }
  extras.mUserData = static_cast<UserPair*>(grown);
  extras.mUserData[extras.mUserDataCount++] = UserPair{key, value};
  return true;
}

void* ZnxObject::GetUserValue(const void* key) const {
  if (!mExtras) return nullptr;
  for (int32_t i = 0; i < mExtras->mUserDataCount; ++i) {
    if (mExtras->mUserData[i].mKey == key) return mExtras->mUserData[i].mValue;
  }
  return nullptr;
}

// ---- content -------------------------------------------------------------------------------

int32_t ZnxObject::LoadContent() {
  ZnxContentHandler* handler = GetContentHandler();
  if (!handler) return 0;
  if (GetObjectFlag(eContentLoaded)) {
    IncContentLoadCount();
    return 2;
  }
  if (!handler->LoadContent(this)) return 0;
  SetObjectFlag(eContentLoaded, true);
  IncContentLoadCount();
  return 1;
}

int32_t ZnxObject::ReleaseContent() {
  ZnxContentHandler* handler = GetContentHandler();
  if (!handler) return 0;
  if (!GetObjectFlag(eContentLoaded)) return 2;
  if (mContentLoadCount > 0) --mContentLoadCount;
  if (mContentLoadCount >= 1 || !handler->UnloadContent(this)) return 0;
  ContentClear();
  SetObjectFlag(eContentLoaded, false);
  return 1;
}

int32_t ZnxObject::DecContentLoadCount() {
  if (mContentLoadCount > 0) --mContentLoadCount;
  return mContentLoadCount;
}

void ZnxObject::DropAllConnections() {
  if (mRootProperty.IsValid()) mRootProperty.DropAllConnections();
}

void ZnxObject::EmitMessage(ZnxMessage* message) const {
  if (!message) return;
  if (mManager) {
    mManager->GetMessageEmitter()->EmitAndDestroy(message);
  } else {
    message->Destroy();
  }
}
