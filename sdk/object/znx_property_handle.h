#pragma once
// The low-level property handle: a plain (page, id) pair naming one property of a page.
// It owns nothing; every operation forwards to the page and answers a fixed default when
// the handle has no page (or names a page that was destroyed).

#include <cstdint>

#include "sdk/object/znx_property_page_table.h"

class ZnxPropertyPage;
class ZnxObject;
class ZnxDataType;
class ZnxObjectFilter;
class ZnxString;

// Objects hold one handle per declared property (a node holds 71), so the page is named by its
// 32-bit reference in the page table rather than by a pointer: a handle is 8 bytes.
class ZnxPropertyHandle {
 public:
  ZnxPropertyHandle() = default;
  ZnxPropertyHandle(ZnxPropertyPage* page, int32_t id)
      : mPageRef(ZnxPropertyPageTable::RefOf(page)), mId(id) {}

  // Page creation. A handle on the root (id 0) of a new page.
  static ZnxPropertyHandle CreatePage();
  // A new page inheriting from the other handle's page (no template when it has none).
  static ZnxPropertyHandle CreatePage(const ZnxPropertyHandle& templateHandle);
  static ZnxPropertyHandle CreatePage(const char* name, int32_t typeCode);
  static ZnxPropertyHandle CreatePage(const char* name, const ZnxDataType& dataType);

  bool IsValid() const { return mId != -1 && GetPage() != nullptr; }
  ZnxPropertyPage* GetPage() const { return ZnxPropertyPageTable::Find(mPageRef); }
  int32_t GetId() const { return mId; }

  bool operator==(const ZnxPropertyHandle& other) const {
    return mPageRef == other.mPageRef && mId == other.mId;
  }
  bool operator!=(const ZnxPropertyHandle& other) const { return !(*this == other); }
  bool operator<(const ZnxPropertyHandle& other) const;

  bool Destroy();

  const char* GetName() const;
  const char* GetLabel() const;
  void SetLabel(const char* label);
  int32_t GetType() const;
  ZnxDataType GetDataType() const;
  uint32_t GetUserTag() const;
  void SetUserTag(uint32_t tag);
  void* GetUserData() const;
  void SetUserData(void* data);

  uint32_t GetFlags() const;
  bool SetFlag(uint32_t bits, bool state);
  int32_t GetFlagOrigin(uint32_t bits, bool checkReferences) const;
  void SetFlagOrigin(uint32_t bits, int32_t mode);

  int32_t AddEnumValue(const char* text);
  void AddEnumValues(const char* const* texts, int32_t count);
  void InsertEnumValue(int32_t index, const char* text);
  void SetEnumValue(int32_t index, const char* text);
  void RemoveEnumValue(int32_t index);
  int32_t GetEnumCount() const;
  const char* GetEnumValue(int32_t index) const;

  void BeginNameIndex();
  void EndNameIndex();

  bool IsChildOf(const ZnxPropertyHandle& other) const;
  bool IsBelow(const ZnxPropertyHandle& other) const;
  ZnxPropertyHandle Add(const char* name, const ZnxDataType& dataType);
  ZnxPropertyHandle GetParent() const;
  ZnxPropertyHandle GetChild() const;
  ZnxPropertyHandle GetSibling() const;
  ZnxPropertyHandle FirstInSubtree() const;
  ZnxPropertyHandle NextInSubtree(const ZnxPropertyHandle& descendant) const;
  // The subtree walk over only the properties that can have sources or destinations.
  ZnxPropertyHandle FirstLinkedInSubtree() const;
  ZnxPropertyHandle NextLinkedInSubtree(const ZnxPropertyHandle& descendant) const;
  ZnxPropertyHandle Find(const char* name, bool caseSensitive) const;
  ZnxPropertyHandle Find(const char* name, const ZnxDataType& dataType, bool caseSensitive) const;
  ZnxPropertyHandle FindByPath(const char* path, const char* separators, bool caseSensitive) const;
  ZnxPropertyHandle FindByPath(const char* path, const char* separators,
                               const ZnxDataType& dataType, bool caseSensitive) const;

  // Connections at the page level (owner notifications belong to ZnxProperty).
  bool ConnectSrc(const ZnxPropertyHandle& source, uint32_t connectionType = 0);
  int32_t GetSrcCount(ZnxObjectFilter* filter = nullptr) const;
  ZnxPropertyHandle GetSrc(ZnxObjectFilter* filter = nullptr, int32_t index = 0) const;
  bool DisconnectSrc(const ZnxPropertyHandle& source);
  bool IsConnectedSrc(const ZnxPropertyHandle& source) const;
  bool ConnectDst(const ZnxPropertyHandle& destination, uint32_t connectionType = 0);
  int32_t GetDstCount(ZnxObjectFilter* filter = nullptr) const;
  ZnxPropertyHandle GetDst(ZnxObjectFilter* filter = nullptr, int32_t index = 0) const;
  bool DisconnectDst(const ZnxPropertyHandle& destination);
  bool IsConnectedDst(const ZnxPropertyHandle& destination) const;
  bool ClearConnectCache();
  void DropAllConnections();
  // Forgets every source connection without notifying anyone (bulk teardown only).
  void DropAllSources();

  // Limit slots 0 to 3 (0 minimum, 2 maximum).
  bool HasLimit(int32_t slot) const;
  bool GetLimit(int32_t slot, void* buffer, int32_t typeCode) const;
  bool SetLimit(int32_t slot, const void* buffer, int32_t typeCode);

  int32_t GetValueOrigin(bool checkReferences) const;
  bool SetValueOrigin(int32_t mode);
  bool Get(void* buffer, int32_t typeCode) const;
  bool Set(const void* buffer, int32_t typeCode, bool checkInherit = true);
  bool GetDefaultValue(void* buffer, int32_t typeCode) const;

  void SetOwner(ZnxObject* owner);
  ZnxObject* GetOwner() const;
  bool PushPropertiesToTemplate();
  bool InheritsPage() const;
  ZnxObject* GetPageSource() const;
  int32_t CountPageHeirs() const;
  bool HasPageHeirs() const { return CountPageHeirs() > 0; }
  ZnxObject* GetPageHeir(int32_t index) const;

 protected:
  uint32_t mPageRef = 0;
  int32_t mId = -1;
};

static_assert(sizeof(ZnxPropertyHandle) == 8, "a property handle is a page reference and an id");
