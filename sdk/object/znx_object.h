#pragma once
// The base of every SDK object: class id, root property (under which all the object's
// properties hang), place in the connection graph, names, manager, unique id, flags, user
// data, content protocol and the construction and destruction protocol every class follows.
// Objects are created through the manager by class id and destroyed with ZnxObject::Destroy.

#include <cstdint>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_emitter.h"
#include "sdk/object/znx_event.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property.h"

class ZnxManager;
class ZnxDocument;
class ZnxScene;
class ZnxContentHandler;
class ZnxStringList;
class ZnxMessage;
class ZnxObjectContentStream;

// Naming of an object: a spare string nothing reads, the initial name, the current name and
// the name space. Until the first rename the initial name is the current name; a renamed
// initial name, the spare string and the name space, which most objects never have, share one
// block made when one of them is set.
class ZnxObjectName {
 public:
  explicit ZnxObjectName(const char* name = nullptr);
  // Copies only the initial and the current name.
  ZnxObjectName(const ZnxObjectName& other);
  // Copies all four strings.
  ZnxObjectName& operator=(const ZnxObjectName& other);
  ~ZnxObjectName();

  void SetInitialName(const char* name);
  const char* GetInitialName() const {
    return IsInitialKept() ? mRare->mInitialName.Buffer() : mCurrentName.Buffer();
  }
  void SetCurrentName(const char* name);
  const char* GetCurrentName() const { return mCurrentName.Buffer(); }
  const ZnxString& GetCurrentNameString() const { return mCurrentName; }
  void SetNameSpace(const char* nameSpace);
  const char* GetNameSpace() const { return mRare ? mRare->mNameSpace.Buffer() : ""; }
  void SetSpare(const char* text);
  const char* GetSpare() const { return mRare ? mRare->mSpare.Buffer() : ""; }
  bool IsRenamed() const { return IsInitialKept() && mRare->mInitialName != mCurrentName; }
  // The name-space pieces, from the last to the first; the caller clears the array.
  ZnxArray<ZnxString*> SplitNameSpace(char separator) const;

 private:
  struct Rare {
    ZnxString mInitialName;
    ZnxString mSpare;
    ZnxString mNameSpace;
    // mInitialName holds the initial name: the object was renamed after it was given.
    bool mInitialKept = false;
  };
  bool IsInitialKept() const { return mRare && mRare->mInitialKept; }
  Rare& EnsureRare();
  void DropRareIfEmpty();

  ZnxString mCurrentName;
  Rare* mRare = nullptr;
};

// Emitted to an object's emitter after one of its properties was set.
class ZnxObjectPropertyChanged : public ZnxEvent<ZnxObjectPropertyChanged> {
 public:
  static constexpr const char* kTypeName = "ZnxObjectPropertyChanged";
  explicit ZnxObjectPropertyChanged(const ZnxProperty& property) : mProperty(property) {}
  ZnxProperty mProperty;
};

// A test an object passes or not; used to pick implementations.
class ZnxObjectCriteria {
 public:
  virtual ~ZnxObjectCriteria() = default;
  virtual bool Accepts(const ZnxObject* object) const = 0;
};


// An object's document and scene are objects of the scene layer above, which fills this lookup
// when the first manager is made (ZnxManager::Create); without it an object has neither.
struct ZnxObjectDocumentLookup {
  ZnxDocument* (*mDocument)(const ZnxObject* object);
  ZnxScene* (*mScene)(const ZnxObject* object);
  ZnxDocument* (*mOutermostDocument)(const ZnxObject* object);
  ZnxContentHandler* (*mContentHandler)(const ZnxObject* object);
  // The object, and the objects connected to it that have no document, join the document (a
  // null document: the object leaves its own).
  void (*mJoinDocument)(ZnxObject* object, ZnxDocument* document);
  // The object's root property was connected to the destination's: it joins that document.
  void (*mConnected)(ZnxObject* object, ZnxObject* destination);
};
void ZnxSetObjectDocumentLookup(const ZnxObjectDocumentLookup* lookup);

class ZnxObject {
 public:
  enum Flags : uint32_t {
    eConstructed = 0x1,
    eSystem = 0x2,
    eSavable = 0x4,
    eSelected = 0x8,
    eContentLoaded = 0x20,
    eCloning = 0x10000,
  };

  static ZnxClassId ClassId;
  static ZnxObject* Create(ZnxManager* manager, const char* name);
  static ZnxObject* Create(ZnxObject* container, const char* name);
  // The class allocator: constructs, runs the construction step and marks it finished.
  static ZnxObject* Allocate(ZnxManager* manager, const char* name, const ZnxObject* source);

  // Manager forgets it, Destruct, destructor, memory back to the SDK allocator.
  static void Destroy(ZnxObject* object, bool recursive = false);
  void Destroy(bool recursive = false) { Destroy(this, recursive); }

  virtual ~ZnxObject();
  ZnxObject(const ZnxObject&) = delete;
  ZnxObject& operator=(const ZnxObject&) = delete;

  virtual ZnxClassId GetClassId() const { return ClassId; }
  virtual ZnxObject& Copy(const ZnxObject& source);
  // Type 0: a fresh object of this class; type 1: one whose page inherits from this object's
  // page. Both get a Copy of this object. Other types give null.
  virtual ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                           void* cloneTable = nullptr) const;
  virtual bool GetSelected() const { return GetObjectFlag(eSelected); }
  virtual void SetSelected(bool selected) { SetObjectFlag(eSelected, selected); }
  virtual const char* TranslateText(const char* text, const char* defaultText = nullptr) const;
  virtual ZnxString GetUrl() const;
  virtual bool SetUrl(const char* url);
  virtual void Compact() {}
  virtual void Construct(const ZnxObject* source);
  virtual void ConstructProperties(bool firstInstance) { (void)firstInstance; }
  virtual void Destruct(bool recursive);
  virtual void ContentClear() {}
  // Transfers of the object's bulk content when it is off-loaded; the base has none.
  virtual bool ContentWriteTo(ZnxObjectContentStream& stream) {
    (void)stream;
    return false;
  }
  virtual bool ContentReadFrom(ZnxObjectContentStream& stream) {
    (void)stream;
    return false;
  }
  virtual ZnxContentHandler* GetContentHandler() const;
  virtual void JoinDocument(ZnxDocument* document);
  virtual const char* GetKindName() const { return GetCreationClass().GetFileSubType(); }
  virtual ZnxStringList GetKindFlags() const;
  virtual bool ConnectNotify(const ZnxConnectEvent& event);
  virtual bool PropertyNotify(int32_t kind, const ZnxProperty& property);
  // The object type the native writers store: the class's file type unless a class says
  // otherwise.
  virtual const char* GetTypeName() const { return GetCreationClass().GetFileType(true); }
  // Gives back spare capacity of the object's own arrays.
  virtual void TrimMemory() {}

  ZnxManager* GetManager() const { return mManager; }
  int64_t& GetUniqueIdRef() { return mUniqueId; }
  int64_t GetUniqueId() const { return mUniqueId; }
  ZnxEmitter& GetEmitter() { return mEmitter; }
  ZnxProperty& GetRootProperty() { return mRootProperty; }
  const ZnxProperty& GetRootProperty() const { return mRootProperty; }

  void SetObjectFlag(uint32_t bits, bool state);
  bool GetObjectFlag(uint32_t bits) const { return (mFlags & bits) != 0; }
  void SetFlagWord(uint32_t flags) { mFlags = flags; }
  uint32_t GetFlagWord() const { return mFlags; }

  void SetInitialName(const char* name) { mName.SetInitialName(name); }
  const char* GetInitialName() const { return mName.GetInitialName(); }
  void SetName(const char* name) { mName.SetCurrentName(name); }
  const char* GetName() const { return mName.GetCurrentName(); }
  ZnxString GetNameAsString() const { return mName.GetCurrentNameString(); }
  void SetNameSpace(const char* nameSpace) { mName.SetNameSpace(nameSpace); }
  const char* GetNameSpace() const { return mName.GetNameSpace(); }
  const char* GetClassNamePrefix() const { return GetCreationClass().GetNamePrefix(); }
  ZnxString GetNameWithNameSpacePrefix() const;
  ZnxString GetNameWithoutNameSpace() const;
  ZnxArray<ZnxString*> SplitNameSpace(char separator) const {
    return mName.SplitNameSpace(separator);
  }
  const ZnxObjectName& GetObjectName() const { return mName; }

  static ZnxString RemoveTypePrefix(const ZnxString& text);
  static const char* RemoveTypePrefix(const char* text);
  static ZnxString LastNamePart(const ZnxString& text);
  static bool IsRootNodeName(const ZnxObject* object);

  ZnxDocument* GetDocument() const;
  ZnxDocument* GetOutermostDocument() const;
  ZnxScene* GetScene() const;

  // Connected objects of class T, through the root property.
  template <typename T>
  T* GetSourceObject(int32_t index = 0) const {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
    return static_cast<T*>(mRootProperty.GetSourceMatching(filter.Get(), index));
  }
  template <typename T>
  int32_t GetSourceObjectCount() const {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
    return mRootProperty.CountSourcesMatching(filter.Get());
  }
  template <typename T>
  T* GetDestinationObject(int32_t index = 0) const {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
    return static_cast<T*>(mRootProperty.GetDestinationMatching(filter.Get(), index));
  }
  template <typename T>
  int32_t GetDestinationObjectCount() const {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
    return mRootProperty.CountDestinationsMatching(filter.Get());
  }

  bool AttachImplementation(ZnxObject* implementation);
  bool DetachImplementation(ZnxObject* implementation);
  bool SetPreferredImplementation(ZnxObject* implementation);
  ZnxObject* GetPreferredImplementation() const {
    return mExtras ? mExtras->mPreferredImplementation : nullptr;
  }
  bool HasPreferredImplementation() const { return GetPreferredImplementation() != nullptr; }
  // Destinations of the shading implementation class, in destination order; with criteria
  // only the accepted ones.
  int32_t CountImplementations(const ZnxObjectCriteria* criteria = nullptr) const;
  ZnxObject* ImplementationAt(int32_t index, const ZnxObjectCriteria* criteria = nullptr) const;

  ZnxProperty FindProperty(const char* name, bool caseSensitive = true) const;
  // A direct child of the root by name (not split into parts), of that data type when the
  // type is valid.
  ZnxProperty FindChildProperty(const char* name, const ZnxDataType& dataType,
                                bool caseSensitive = true) const;
  // A descendant of the root by a "|"-separated path.
  ZnxProperty FindChildProperty(const char* path, bool caseSensitive = true) const {
    return FindPropertyByPath(path, caseSensitive);
  }
  ZnxProperty FindPropertyByPath(const char* path, bool caseSensitive = true) const;
  ZnxProperty GetFirstProperty() const;
  ZnxProperty GetNextProperty(const ZnxProperty& property) const;
  int32_t GetPropertyCount() const;

  bool InheritsPage() const { return mRootProperty.InheritsPage(); }
  ZnxObject* GetPageSource() const { return mRootProperty.GetPageSource(); }
  int32_t CountPageHeirs() const { return mRootProperty.CountPageHeirs(); }
  bool HasPageHeirs() const { return CountPageHeirs() > 0; }
  ZnxObject* GetPageHeir(int32_t index) const { return mRootProperty.GetPageHeir(index); }

  bool SameValuesAs(const ZnxObject& other) const;
  bool DiffersFrom(const ZnxObject& other) const { return !SameValuesAs(other); }
  void SetClassRootProperty(const ZnxPropertyHandle& handle);
  void RestoreClassDefaults();

  void SetCreationClass(const ZnxClassId& classId) { mCreationClass = classId; }
  ZnxClassId GetCreationClass() const {
    return mCreationClass.IsValid() ? mCreationClass : GetClassId();
  }
  bool CreationClassIs(const ZnxClassId& classId) const { return GetCreationClass().Is(classId); }
  bool HasDistinctCreationClass() const { return GetCreationClass() != GetClassId(); }
  bool HasSameClassAs(const ZnxObject* other) const {
    return other && other != this && other->GetClassId() == GetClassId();
  }

  bool SetUserValue(const void* key, void* value);
  void* GetUserValue(const void* key) const;

  // 0: no handler or the load failed; 1: loaded now; 2: was loaded already.
  int32_t LoadContent();
  // 0: no handler, still in use or refused; 1: unloaded now; 2: was not loaded.
  int32_t ReleaseContent();
  bool IsContentLoaded() const { return GetObjectFlag(eContentLoaded); }
  int32_t IncContentLoadCount() { return ++mContentLoadCount; }
  int32_t DecContentLoadCount();
  bool IsContentLoadCountAboveZero() const { return mContentLoadCount > 0; }
  int32_t GetContentLoadCount() const { return mContentLoadCount; }

  void DropAllConnections();
  // Hands the message to the manager's emitter, which passes it on and destroys it; without
  // a manager it is destroyed at once.
  void EmitMessage(ZnxMessage* message) const;

  // When set, destruction leaves sources alive and wipes connections without notifying. The
  // switch belongs to the calling thread.
  static bool GetDestroySourcesSwitch();
  static void SetDestroySourcesSwitch(bool on);

 protected:
  ZnxObject(ZnxManager* manager, const char* name);

 private:
  struct UserPair {
    const void* mKey;
    void* mValue;
  };
  // What few objects have: user data and a preferred implementation, in one block made on
  // first use, so that every other object carries one pointer for them.
  struct Extras {
    ZnxObject* mPreferredImplementation = nullptr;
    UserPair* mUserData = nullptr;
    int32_t mUserDataCount = 0;
  };
  Extras& EnsureExtras();
  void FreeUserData();
  void DropExtrasIfEmpty();

  ZnxEmitter mEmitter;
  ZnxProperty mRootProperty;
  ZnxObjectName mName;
  ZnxClassId mCreationClass;
  Extras* mExtras = nullptr;
  ZnxManager* mManager;
  int64_t mUniqueId;
  // The small fields sit together, so that none of them pads a pointer.
  int32_t mContentLoadCount = 1;
  uint32_t mFlags = eSavable | eContentLoaded;
  bool mDestructing = false;
};

// The object when its class is the target class or derives from it, else null.
template <typename T>
T* ZnxObjectCast(ZnxObject* object) {
  return (object && object->GetClassId().Is(T::ClassId)) ? static_cast<T*>(object) : nullptr;
}
template <typename T>
const T* ZnxObjectCast(const ZnxObject* object) {
  return (object && object->GetClassId().Is(T::ClassId)) ? static_cast<const T*>(object)
                                                          : nullptr;
}

// The class id, the two creation shortcuts and the allocator every class has. The class
// provides a constructor (manager, name).
#define ZNX_OBJECT_DECLARE(Class)                                                          \
 public:                                                                                   \
  static ZnxClassId ClassId;                                                               \
  ZnxClassId GetClassId() const override { return ClassId; }                               \
  static Class* Create(ZnxManager* manager, const char* name);                             \
  static Class* Create(ZnxObject* container, const char* name);                            \
  static ZnxObject* Allocate(ZnxManager* manager, const char* name, const ZnxObject* source)

#define ZNX_OBJECT_IMPLEMENT(Class)                                                         \
  ZnxClassId Class::ClassId;                                                               \
  Class* Class::Create(ZnxManager* manager, const char* name) {                            \
    return static_cast<Class*>(ZnxCreateObject(ClassId, manager, nullptr, name));          \
  }                                                                                        \
  Class* Class::Create(ZnxObject* container, const char* name) {                           \
    if (!container) return nullptr;                                                        \
    return static_cast<Class*>(                                                            \
        ZnxCreateObject(ClassId, container->GetManager(), container, name));               \
  }                                                                                        \
  ZnxObject* Class::Allocate(ZnxManager* manager, const char* name,                        \
                             const ZnxObject* source) {                                    \
    Class* object = new (ZnxMalloc(sizeof(Class))) Class(manager, name);                   \
    object->Construct(source);                                                             \
    object->SetObjectFlag(ZnxObject::eConstructed, true);                                  \
    return object;                                                                         \
  }

// Creates through the manager; null without a manager.
ZnxObject* ZnxCreateObject(const ZnxClassId& classId, ZnxManager* manager, ZnxObject* container,
                           const char* name);
