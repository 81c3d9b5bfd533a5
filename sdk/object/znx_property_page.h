#pragma once
// Property pages: all properties of one owner (an object, a class template or a data type),
// by 32-bit id. A page inherits what it does not hold from its template page, so an object
// keeps only what differs from its class (copy on write).

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/object/znx_property_flag_set.h"
#include "sdk/object/znx_name_pool.h"

class ZnxObject;
class ZnxPropertyPage;
class ZnxObjectFilter;
class ZnxPropertyValue;
class ZnxStringList;
class ZnxPropertyWalkIndex;
struct ZnxConnectionRecord;

// What a property is; shared by every page below the one that defines it.
struct ZnxPropertyInfo {
  static ZnxPropertyInfo* Create(const char* name, int32_t typeCode,
                                 ZnxPropertyPage* dataTypePage);
  // A definition with the same name and data type and nothing else.
  ZnxPropertyInfo* CopyNameAndType() const;
  // A definition carrying the label, user tag, limits and enumeration texts as well.
  ZnxPropertyInfo* CopyWhole() const;
  void AddRef() { ++mRefCount; }
  void Release();
  // The data type page's root code when there is one, else the own code.
  int32_t GetTypeCode() const;
  const char* GetName() const;
  const char* GetLabel() const;

  int32_t mRefCount = 0;
  ZnxPooledName mName;
  ZnxPooledName mLabel;
  int32_t mTypeCode = 0;
  ZnxPropertyPage* mDataTypePage = nullptr;
  uint32_t mUserTag = 0;
  void* mLimits[4] = {nullptr, nullptr, nullptr, nullptr};
  void* mUserData = nullptr;
  ZnxStringList* mEnumList = nullptr;
};

struct ZnxPropertyEntry {
  ZnxPropertyInfo* mInfo = nullptr;
  ZnxPropertyValue* mValue = nullptr;
  ZnxConnectionRecord* mConnections = nullptr;
  int32_t mParent = -1;
  ZnxPropertyFlagSet mFlags;
};

struct ZnxPropertyWalkCache;

struct ZnxPropertyFamily {
  int32_t mPageCount = 0;
  int32_t mNextId = 0;
  // Ids taken out of the family's pages so far (walk indexes check it).
  int32_t mRemovedIds = 0;
  // The walk indexes of the pages walked last (znx_property_walk_index.h), or null.
  ZnxPropertyWalkCache* mWalks = nullptr;
};

class ZnxPropertyPage {
 public:
  enum Aspect : int32_t { eDefinition = 0, eValue = 1, eFlags = 2 };
  enum Mode : int32_t { eMakeLocal = 0, eRevertIfInherited = 1, eRevert = 2 };
  static constexpr uint32_t kAllFlags = 0x7fffff;

  // An empty page with a root of type 0.
  static ZnxPropertyPage* Create();
  // A page inheriting from the template (null: a page of its own with no root).
  static ZnxPropertyPage* Create(ZnxPropertyPage* templatePage);
  static ZnxPropertyPage* Create(const char* name, int32_t typeCode);
  static ZnxPropertyPage* Create(const char* name, ZnxPropertyPage* dataTypePage);
  // Pages below become self-contained first; then every entry is released.
  static void Destroy(ZnxPropertyPage* page);

  ZnxPropertyPage* GetTemplate() const { return mTemplate; }
  int32_t GetInstanceCount() const { return mInstances.GetCount(); }
  ZnxPropertyPage* GetInstance(int32_t index) const { return mInstances.GetAt(index); }
  ZnxObject* GetOwner() const { return mOwner; }
  void SetOwner(ZnxObject* owner) { mOwner = owner; }
  ZnxPropertyFamily* GetFamily() const { return mFamily; }
  // Number of entries this page holds itself.
  int32_t GetLocalCount() const { return mIds.GetCount(); }

  ZnxPropertyEntry* GetLocalEntry(int32_t id) const;
  ZnxPropertyEntry* FindEntry(int32_t id, const ZnxPropertyPage** where = nullptr) const;
  ZnxPropertyInfo* FindInfo(int32_t id, const ZnxPropertyPage** where = nullptr) const;
  ZnxPropertyValue* FindValue(int32_t id, const ZnxPropertyPage** where = nullptr) const;
  ZnxConnectionRecord* FindConnections(int32_t id, const ZnxPropertyPage** where = nullptr) const;

  int32_t Add(int32_t parent, ZnxPropertyInfo* info, ZnxPropertyValue* value,
              ZnxConnectionRecord* connections, bool copyChildren);
  ZnxPropertyEntry* GetOrMakeLocalEntry(int32_t id);
  bool SetAspect(int32_t id, Aspect aspect, Mode mode);
  // Removes the id from the nearest page of the chain that holds it.
  bool RemoveProperty(int32_t id);

  // Walk in id order (creation order). A walk by first child and next sibling over a page of
  // many ids goes by an index of the children (ZnxPropertyWalkIndex).
  int32_t NextId(int32_t id) const;
  int32_t FirstChild(int32_t id) const;
  int32_t NextSibling(int32_t id) const;
  int32_t GetParent(int32_t id) const;
  bool IsDescendant(int32_t id, int32_t ancestor) const;
  int32_t FirstDescendant(int32_t id) const;
  int32_t NextDescendant(int32_t id, int32_t after) const;
  // The same walk over only the descendants with a connection record of this page's own: the
  // only ones that have sources or destinations here.
  int32_t NextLinkedDescendant(int32_t id, int32_t after) const;
  int32_t GetIdCount() const;

  // Definition accessors on the nearest definition.
  const char* GetName(int32_t id) const;
  bool SetName(int32_t id, const char* name);
  const char* GetLabel(int32_t id) const;
  bool SetLabel(int32_t id, const char* label);
  int32_t GetTypeCode(int32_t id) const;
  ZnxPropertyPage* GetDataTypePage(int32_t id) const;
  uint32_t GetUserTag(int32_t id) const;
  bool SetUserTag(int32_t id, uint32_t tag);
  void* GetUserData(int32_t id) const;
  bool SetUserData(int32_t id, void* data);
  bool HasLimit(int32_t id, int32_t slot) const;
  bool GetLimit(int32_t id, int32_t slot, void* buffer, int32_t typeCode) const;
  bool SetLimit(int32_t id, int32_t slot, const void* buffer, int32_t typeCode);
  int32_t AddEnumValue(int32_t id, const char* text);
  // The same as AddEnumValue for each text in order. A list that already starts with the texts
  // (every object built from a class template finds them there) is left as it is, seen in one
  // pass.
  void AddEnumValues(int32_t id, const char* const* texts, int32_t count);
  bool InsertEnumValue(int32_t id, int32_t index, const char* text);
  bool SetEnumValue(int32_t id, int32_t index, const char* text);
  bool RemoveEnumValue(int32_t id, int32_t index);
  int32_t GetEnumCount(int32_t id) const;
  const char* GetEnumValue(int32_t id, int32_t index) const;

  bool GetValue(int32_t id, void* buffer, int32_t typeCode) const;
  bool SetValue(int32_t id, const void* buffer, int32_t typeCode, bool checkInherit);
  int32_t GetValueInheritType(int32_t id, bool walkReferences) const;
  bool SetValueInheritType(int32_t id, int32_t mode);
  bool GetDefaultValue(int32_t id, void* buffer, int32_t typeCode) const;

  uint32_t GetFlags(int32_t id) const;
  bool SetFlag(int32_t id, uint32_t bits, bool state, bool checkInherit);
  int32_t GetFlagInheritType(int32_t id, uint32_t bits, bool walkReferences) const;
  bool SetFlagInheritType(int32_t id, uint32_t bits, int32_t mode);

  bool Connect(int32_t id, ZnxPropertyPage* sourcePage, int32_t sourceId, uint32_t type);
  bool Disconnect(int32_t id, ZnxPropertyPage* sourcePage, int32_t sourceId);
  bool IsConnected(int32_t id, ZnxPropertyPage* sourcePage, int32_t sourceId) const;
  int32_t GetSourceCount(int32_t id, ZnxObjectFilter* filter) const;
  bool GetSource(int32_t id, ZnxObjectFilter* filter, int32_t index, ZnxPropertyPage** page,
                 int32_t* sourceId) const;
  int32_t GetDestinationCount(int32_t id, ZnxObjectFilter* filter) const;
  bool GetDestination(int32_t id, ZnxObjectFilter* filter, int32_t index,
                      ZnxPropertyPage** page, int32_t* destinationId) const;
  bool ClearConnectCaches(int32_t id);
  bool WipeConnections(int32_t id);
  bool WipeSourceConnections(int32_t id);

  // Child of parent by name; a null data-type page means any type.
  int32_t FindChild(int32_t parent, const char* name, ZnxPropertyPage* dataTypePage,
                    bool caseSensitive) const;
  // Between these, FindChild answers from an index of the names. A page that holds no
  // definitions of its own uses its class template's index, which the template keeps for all
  // of its instances.
  void BeginNameIndex();
  void EndNameIndex();
  bool PushToTemplate();

  // A class may check once that constructing an object from its template finds every property
  // where it expects it and writes nothing, and then construct later objects by id. Any change
  // to the page's properties, names, flags or enumeration texts clears the mark.
  bool IsLayoutChecked() const { return mLayoutChecked; }
  void SetLayoutChecked() { mLayoutChecked = true; }

  // Moves with every change to what the page shows: its own entries, values, flags,
  // definitions and connections, and those of its templates. What was derived from a page may
  // be trusted while the count has not moved.
  uint64_t GetChangeCount() const;

  // Whether this page shows exactly its template's properties, each at the
  // template's id and under a name no sibling shares: it defines nothing
  // itself, its template inherits from no other page, and the index the
  // template keeps for its instances holds a slot for every name. A lookup by a
  // template property's name then finds that property's own id.
  bool ShowsTemplateByIds() const;
  // The next id above 'after' that holds a value of this page's own; -1 after
  // the last.
  int32_t NextLocalValueId(int32_t after) const;

 private:
  friend class ZnxPropertyWalkIndex;

  // One name of the index: a child's name under its parent, and the child.
  struct NameSlot {
    const char* mName;
    int32_t mParent;
    int32_t mId;
  };

  ZnxPropertyPage() = default;
  ~ZnxPropertyPage() = default;
  template <typename T>
  T* FindAspect(int32_t id, T* ZnxPropertyEntry::*aspect, const ZnxPropertyPage** where) const;
  // Releases what the entry holds; the entry itself lives in its map node.
  static void ReleaseEntry(ZnxPropertyEntry& entry);
  // The nearest definition of the id, which the caller is about to change.
  ZnxPropertyInfo* FindInfoToChange(int32_t id);
  // A new, empty entry for an id this page does not hold yet.
  ZnxPropertyEntry* InsertEntry(int32_t id);
  void DropIfEmpty(int32_t id);
  // An id went from this page: pages that inherit may now show ids this page does not.
  void NoteRemovedId();
  int32_t NextLocalId(int32_t id) const;
  // The page whose ids this one shows exactly (the nearest of the chain that adds ids of its
  // own), and the index of its children when the page is large enough to want one.
  const ZnxPropertyPage* WalkPage() const;
  const ZnxPropertyWalkIndex* WalkIndex() const;
  // The first position from the given one on (following next siblings) whose id this page
  // shows, as an id; -1 when there is none.
  int32_t ShownFrom(const ZnxPropertyWalkIndex& index, int32_t position) const;
  void IndexName(int32_t parent, const char* name, int32_t id);
  // The place of (parent, name) in the index, or where it would go; found tells which.
  static int32_t FindNameSlot(const ZnxArray<NameSlot>& index, int32_t parent, const char* name,
                              bool* found);
  // The index FindChild uses: the template's while this page borrows it.
  const ZnxArray<NameSlot>& ActiveNameIndex() const;
  // Indexes every name the chain shows (replacing what the index held).
  void BuildNameIndex();
  bool CanBorrowNameIndex() const;
  // Keeps this page's index beyond its own users, for the pages that borrow it.
  void KeepNameIndex();
  // Gives this page an index of its own, equal to the one it borrowed.
  void StopBorrowingNameIndex();
  void DetachHeir(ZnxPropertyPage* heir);
  void RemoveInstance(ZnxPropertyPage* heir);
  int32_t AddCopiedChildren(int32_t id, ZnxPropertyPage* dataTypePage, int32_t depth);

  // Entries live inside their map nodes (one block each): map nodes never move, so an entry's
  // address stays put until its id is removed.
  ZnxMap<int32_t, ZnxPropertyEntry> mIds;
  ZnxPropertyPage* mTemplate = nullptr;
  ZnxArray<ZnxPropertyPage*> mInstances;
  ZnxObject* mOwner = nullptr;
  // Children by (parent, name), sorted, while an object constructs its properties: one block
  // instead of a map node for each of the page's properties, made for every new object.
  ZnxArray<NameSlot> mNameIndex;
  ZnxPropertyFamily* mFamily = nullptr;
  int32_t mNameIndexUsers = 0;
  // This page's slot in its template's instances.
  int32_t mInstanceIndex = -1;
  // Lookups use the template's index, which shows exactly the names this page shows.
  bool mBorrowsNameIndex = false;
  // The index stays after the last user: instances borrow it (a class template's).
  bool mKeepsNameIndex = false;
  bool mLayoutChecked = false;
  // An id was added to this page, or it shows one its template no longer does: it does not
  // show exactly its template's ids.
  bool mAddsIds = false;
  // 32 bits fill the padding after the flags, so a page still fits its slot in the page
  // table; a count that came back to the same value would take 2^32 changes in between.
  uint32_t mChangeCount = 0;
};
