#pragma once
// The root of the object system: creates every SDK object by class id, keeps the lists of
// live objects and documents and destroys what is left when it goes. The first manager of a
// period sets up the process-wide registries (classes, names, log levels) and the last one
// releases them. Beside that it owns what the whole SDK reaches through it: the message
// emitter, the translation tables it is given, the three library documents and the scene
// references kept for the native reader.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_set.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_data_type.h"

class ZnxEventBase;
class ZnxObject;
class ZnxPlugin;
class ZnxXRefManager;
class ZnxDocument;
class ZnxAnimEvaluator;
class ZnxIOPluginRegistry;
class ZnxIOSettings;
class ZnxLibrary;
class ZnxLocalizationManager;
class ZnxMessageEmitter;
class ZnxNode;
class ZnxPropertyHandle;
class ZnxScene;
class ZnxString;
class ZnxUserNotification;
struct ZnxManagerPrivate;

class ZnxManager {
 public:
  // A new manager; null when its construction could not complete (the half-built manager is
  // taken down again).
  static ZnxManager* Create();
  // Destructor, then the memory goes back to the SDK allocator.
  virtual void Destroy();
  virtual ZnxObject* GetUserObject() const { return mUserObject; }
  virtual void SetUserObject(ZnxObject* object) { mUserObject = object; }

  // The first manager of the current period, or null.
  static ZnxManager* GetDefaultManager();
  // Raised while a manager destroys what is left of its objects and documents, on the thread
  // that destroys it. A character pose then leaves its pose scene alone: the manager destroys
  // that scene with the other documents.
  static bool IsDestroyingCharacterPoses();
  // "2017.1 Release (244961)", or "2017.1" without full.
  static const char* GetVersion(bool full = true);
  // The native file version 7500 as 7, 5, 0.
  static void GetFileFormatVersion(int32_t& major, int32_t& minor, int32_t& revision);

  // ---- objects ----
  ZnxObject* CreateObjectOfClass(const ZnxClassId& classId, const char* name,
                                 ZnxObject* container, const ZnxObject* source);
  void RegisterObject(ZnxObject* object);
  void UnregisterObject(ZnxObject* object);
  void RegisterObjects(const ZnxArray<ZnxObject*>& objects);
  void UnregisterObjects(const ZnxArray<ZnxObject*>& objects);
  // While a batch is open, forgotten objects are collected and taken out of the lists in one
  // pass when the batch ends; the lists are then in address order.
  void BeginBatchUnregister();
  void EndBatchUnregister();
  int32_t GetObjectCount() const { return mObjects.GetCount(); }
  ZnxObject* GetObject(int32_t index) const { return mObjects.GetAt(index); }
  int32_t GetDocumentCount() const { return mDocuments.GetCount(); }
  // Null outside the list.
  ZnxDocument* GetDocument(int32_t index) const;
  // Whether destroying the destination also destroys the source.
  bool OwnsSource(ZnxObject* destination, ZnxObject* source, bool recursive) const;

  // Destroys every object and document that does not bear the system flag (0x2), after
  // resetting the default evaluator.
  void DestroyNonSystemObjects();
  // Made on first request (a system object named "ZnxSdkDefaultEvaluator"); null when it
  // cannot be made. FindDefaultEvaluator never makes one.
  ZnxAnimEvaluator* GetDefaultEvaluator();
  ZnxAnimEvaluator* FindDefaultEvaluator() const { return mDefaultEvaluator; }

  // ---- scene references kept for the native reader (system flag set while kept) ----
  int32_t AddSceneReference(ZnxObject* object);
  bool RemoveSceneReference(ZnxObject* object);
  bool ReleaseSceneReference(ZnxObject* object);
  int32_t GetSceneReferenceCount() const { return mSceneReferences.GetCount(); }
  // Null outside the list.
  ZnxObject* GetSceneReference(int32_t index) const { return mSceneReferences.GetAt(index); }

  // ---- facilities ----
  // The reader and writer plug-ins, the built-in ones registered at construction.
  ZnxIOPluginRegistry* GetIOPluginRegistry() const { return mIOPluginRegistry; }
  ZnxLibrary* GetRootLibrary() const;
  ZnxLibrary* GetSystemLibrary() const;
  ZnxLibrary* GetUserLibrary() const;
  // The emitter every object's messages go through, made on first request; owned.
  ZnxMessageEmitter* GetMessageEmitter();
  // Takes over an emitter made with ZnxNew (null: a new empty one) and moves the listeners of
  // the current emitter to it, in order; the current emitter is destroyed. Always true.
  bool SetMessageEmitter(ZnxMessageEmitter* emitter);
  // The user-notification accumulator, when one was made (ZnxUserNotification::Create); the
  // manager destroys it when it goes.
  ZnxUserNotification* GetUserNotification() const;
  void SetUserNotification(ZnxUserNotification* notification);
  // Localisations are not owned. Returns the index at which it was appended.
  int32_t AddTranslationTable(ZnxLocalizationManager* localization);
  void RemoveTranslationTable(ZnxLocalizationManager* localization);
  // False without localisations; else true when every one of them switched.
  bool SetLanguage(const char* languageCode);
  // The first registered localisation whose current table knows the id translates it; else
  // the default, or the id itself when the default is null.
  const char* TranslateText(const char* textId, const char* defaultText) const;

  // ---- classes (process-wide registry; the file-type map is shared by every manager) ----
  // Null texts count as empty; the class enters the file-type map only with a file type. A
  // name registered already keeps its class, which is returned. Slot, when given, is the
  // class's global id: filled now, cleared when the class is unregistered.
  ZnxClassId RegisterClass(const char* name, const ZnxClassId& parent,
                           ZnxObjectAllocator allocator, const char* fileType = nullptr,
                           const char* fileSubType = nullptr, ZnxClassId* slot = nullptr);
  // Destroys this manager's objects of the class (or derived), then forgets and frees it.
  void UnregisterClass(const ZnxClassId& classId);
  ZnxClassId OverrideClassAllocator(const ZnxClassId& classId, ZnxObjectAllocator allocator);
  // Enters an existing record into the registry by its name (not into the file-type map).
  bool AddClassToRegistry(const ZnxClassId& classId);
  ZnxClassId FindClass(const char* name) const;
  // Among classes with the same pair the first registered one is found.
  ZnxClassId FindClassByFileType(const char* fileType, const char* fileSubType) const;
  int32_t GetRegisteredClassCount() const;
  // The class after the given one in name order; the first for a null id; null after the
  // last or for a class that is not registered.
  ZnxClassId GetNextClass(const ZnxClassId& classId) const;

  // ---- class templates ----
  // The default-property page of a class among this manager's objects: its first instance
  // builds it, the last takes it along (the handle is invalid meanwhile). Each manager keeps
  // its own, so that objects of managers used on two threads share no page. Null for an
  // invalid class or a manager whose construction failed.
  ZnxPropertyHandle* GetClassRootProperty(const ZnxClassId& classId);
  int32_t GetClassInstanceCount(const ZnxClassId& classId) const;
  // An object's construction counts it in and receives the template's slot; its destruction
  // counts it out, and the last one destroys the template.
  ZnxPropertyHandle* AddClassInstance(const ZnxClassId& classId);
  void RemoveClassInstance(const ZnxClassId& classId);

  // Null only for a manager whose construction failed.
  ZnxXRefManager* GetXRefManager() const;

  // ---- plug-ins: only from the folder or file the caller names (absolute, trusted) ----
  // Loads every library with the extension ("so" when null) from the folder. True unless every
  // plug-in found failed to initialise; a folder without plug-ins counts as success.
  bool LoadPluginFolder(const char* folder, const char* extension = nullptr);
  bool LoadPlugin(const char* file);
  // Terminates and unloads every container in load order. Always true.
  bool UnloadPlugins();
  // Calls the handlers of the event's type that the plug-ins registered. Always true.
  bool SendEventToPlugins(const ZnxEventBase& event);
  // Appends the plug-ins of every container, in load and registration order.
  void GetPlugins(ZnxArray<ZnxPlugin*>& plugins) const;
  int32_t GetPluginCount() const;
  // Null when no plug-in has exactly that name and version.
  ZnxPlugin* FindPlugin(const char* name, const char* version) const;

  // Calls the process-wide clean-up of the XML parser.
  static void ShutdownLibraries();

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
  bool IsComplete() const;
  void DestroyAll(ZnxArray<ZnxObject*>& list);
  void DestroyClassTemplates();
  static void Collect(ZnxArray<ZnxObject*>& list, ZnxArray<ZnxObject*>& pending);

  ZnxArray<ZnxObject*> mObjects;
  ZnxArray<ZnxObject*> mDocuments;
  ZnxObject* mUserObject = nullptr;
  ZnxIOPluginRegistry* mIOPluginRegistry = nullptr;
  ZnxMessageEmitter* mMessageEmitter = nullptr;
  ZnxArray<ZnxLocalizationManager*> mLocalizations;
  ZnxArray<ZnxObject*> mSceneReferences;
  ZnxAnimEvaluator* mDefaultEvaluator = nullptr;
  ZnxArray<ZnxObject*> mPendingObjects;
  ZnxArray<ZnxObject*> mPendingDocuments;
  int32_t mBatchDepth = 0;
  ZnxManagerPrivate* mPrivate = nullptr;
  // While classes are unregistered: the objects still to be destroyed, which forget them.
  ZnxSet<ZnxObject*>* mForgetWatch = nullptr;
};

// The name without everything up to and including its first "::", behind the prefix when the
// rest and the prefix are not empty: "Model::" and "Old::Cube" give "Model::Cube".
void ZnxPrefixObjectName(ZnxString& out, const char* prefix, const char* name);
