#pragma once
// Class ids stand in for language run-time type information: every SDK class has one class
// record, and a ZnxClassId is a plain pointer to it (null for "no class").

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxObject;
class ZnxManager;

// Creates and constructs one instance of a class: (manager, object name, source object).
using ZnxObjectAllocator = ZnxObject* (*)(ZnxManager* manager, const char* name,
                                          const ZnxObject* source);

struct ZnxClassRecord {
  ZnxString mName;
  ZnxClassRecord* mParent = nullptr;
  ZnxObjectAllocator mAllocator = nullptr;
  ZnxString mFileType;
  ZnxString mFileSubType;
  ZnxString mNamePrefix;
};

class ZnxClassId {
 public:
  ZnxClassId() = default;
  // Registers a new record; null texts are taken as "".
  ZnxClassId(const char* name, const ZnxClassId& parent, ZnxObjectAllocator allocator,
             const char* fileType, const char* fileSubType);
  explicit ZnxClassId(ZnxClassRecord* record) : mRecord(record) {}

  // Frees the record (each manager's template page of the class goes with its last instance).
  void Destroy();

  bool IsValid() const { return mRecord != nullptr; }
  ZnxClassRecord* GetRecord() const { return mRecord; }

  const char* GetName() const;
  ZnxClassId GetParent() const;
  // True when this class is the other class or derives from it.
  bool Is(const ZnxClassId& other) const;
  bool operator==(const ZnxClassId& other) const { return mRecord == other.mRecord; }
  bool operator!=(const ZnxClassId& other) const { return mRecord != other.mRecord; }

  ZnxObject* Allocate(ZnxManager* manager, const char* name, const ZnxObject* source) const;
  bool SetAllocator(ZnxObjectAllocator allocator);

  const char* GetFileType(bool askAncestors) const;
  bool SetFileType(const char* text);
  const char* GetFileSubType() const;
  bool SetFileSubType(const char* text);
  const char* GetNamePrefix() const;
  void SetNamePrefix(const char* text);

 private:
  ZnxClassRecord* mRecord = nullptr;
};
