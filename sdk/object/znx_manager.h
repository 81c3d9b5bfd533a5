#pragma once
// The root of the object system: creates every SDK object by class id, keeps the lists of
// live objects and documents and destroys what is left when it goes. The first manager of a
// period sets up the process-wide registries (classes, names) and the last one releases them.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_data_type.h"

class ZnxObject;
class ZnxDocument;
class ZnxMessageEmitter;

class ZnxManager {
 public:
  static ZnxManager* Create();
  // Destructor, then the memory goes back to the SDK allocator.
  virtual void Destroy();
  virtual ZnxObject* GetUserObject() const { return mUserObject; }
  virtual void SetUserObject(ZnxObject* object) { mUserObject = object; }

  // The first manager of the current period, or null.
  static ZnxManager* GetDefaultManager();

  ZnxObject* CreateObjectOfClass(const ZnxClassId& classId, const char* name,
                                 ZnxObject* container, const ZnxObject* source);
  void RegisterObject(ZnxObject* object);
  void UnregisterObject(ZnxObject* object);
  void BeginBatchUnregister();
  void EndBatchUnregister();
  int32_t GetObjectCount() const { return mObjects.GetCount(); }
  ZnxObject* GetObject(int32_t index) const { return mObjects.GetAt(index); }
  int32_t GetDocumentCount() const { return mDocuments.GetCount(); }
  ZnxDocument* GetDocument(int32_t index) const;
  // Whether destroying the destination also destroys the source.
  bool OwnsSource(ZnxObject* destination, ZnxObject* source, bool recursive) const;

  const char* TranslateText(const char* textId, const char* defaultText) const;

  // The emitter every object's messages go through, made on first request.
  ZnxMessageEmitter* GetMessageEmitter();
  // Takes over the emitter (null: a new empty one), with the listeners of the current one.
  bool SetMessageEmitter(ZnxMessageEmitter* emitter);

  // Classes are registered process-wide; slot, when given, is the class's global id, filled
  // now and cleared when the class is unregistered.
  ZnxClassId RegisterClass(const char* name, const ZnxClassId& parent,
                           ZnxObjectAllocator allocator, const char* fileType = nullptr,
                           const char* fileSubType = nullptr, ZnxClassId* slot = nullptr);
  ZnxClassId FindClass(const char* name) const;
  int32_t GetRegisteredClassCount() const;

  // The process-wide data-type table; no manager holds any part of it. A name registered
  // before yields a valid type that the table does not list.
  static ZnxDataType RegisterDataType(const char* name, int32_t typeCode);
  static int32_t GetDataTypeCount();
  // The undefined type outside [0, count).
  static ZnxDataType GetDataType(int32_t index);
  // By name without regard to case, then by the exact aliases ("bool", "double", ...).
  static ZnxDataType GetDataTypeFromName(const char* name);
  static void RegisterDataTypes();
  static void UnregisterDataTypes();

 protected:
  ZnxManager();
  virtual ~ZnxManager();

 private:
  void RegisterClasses();
  static void UnregisterClasses();
  void DestroyAll(ZnxArray<ZnxObject*>& list);
  static void Collect(ZnxArray<ZnxObject*>& list, ZnxArray<ZnxObject*>& pending);

  ZnxArray<ZnxObject*> mObjects;
  ZnxArray<ZnxObject*> mDocuments;
  ZnxObject* mUserObject = nullptr;
  ZnxArray<ZnxObject*> mPendingObjects;
  ZnxArray<ZnxObject*> mPendingDocuments;
  int32_t mBatchDepth = 0;
  ZnxMessageEmitter* mMessageEmitter = nullptr;
};
