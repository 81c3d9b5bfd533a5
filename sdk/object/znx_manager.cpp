/*
 * Implements the manager's life cycle and object bookkeeping. Construction and destruction run
 * under a process-wide lock that counts live managers, so the first manager of a period sets up
 * the shared registries and pools and the last one tears them down. Each manager builds its own
 * three libraries. Each object it creates or is handed goes into one of two lists, documents or
 * plain objects, chosen by class. Unregistering takes an object out at once or, inside a batch,
 * through pending lists that EndBatchUnregister merges out in one pass. Destruction unloads
 * plug-ins, drops the libraries and then destroys whatever documents and objects remain, with the
 * character-pose switch raised.
 */
#include "sdk/animation/znx_property_animation.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_offload_peripheral.h"

#include <libxml/parser.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_localization_manager.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_translation_table.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_manager_private.h"
#include "sdk/object/znx_name_pool.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_membership.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/scene/znx_xref_document.h"

namespace {

// Managers are made and destroyed on any thread, each used by one thread at a time. The first
// of a period sets up what they all share (classes, data types, the name pool, the curve pools)
// and the last releases it: telling first and last apart, and that work, happen under the lock.
std::mutex sPeriodLock;
// Read and written only under sPeriodLock. The constructor raises it at its very end and the
// destructor lowers it, so a manager whose construction failed still balances the count when
// Destroy runs.
int32_t sLiveManagers = 0;
// Set by the first manager of a period and cleared only by the last one; it is atomic so that
// GetDefaultManager can read it without taking the lock.
std::atomic<ZnxManager*> sDefaultManager{nullptr};
// Raised by a manager's destructor for its own sweep, which runs on the calling thread.
thread_local bool sDestroyingCharacterPoses = false;

// GetFileFormatVersion splits this into its thousands digit, its hundreds digit and its last two
// digits.
constexpr int32_t kNativeFileVersion = 7500;

// Null counts as not a document, which lets callers use the result directly to pick between
// mDocuments and mObjects.
bool IsDocument(const ZnxObject* object) {
  return object && object->GetClassId().Is(ZnxDocument::ClassId);
}

}  // namespace

// ---- life ----------------------------------------------------------------------------------

ZnxManager* ZnxManager::Create() {
  // These hooks are installed on every Create, not only the first, and always before the new
  // manager can make any object.
  ZnxSetDocumentFoldersLookup(&ZnxDocumentFolders);
  ZnxInstallDocumentMembership();
  ZnxInstallPropertyAnimation();
  // Placement new on memory from the SDK allocator, so a manager must end through Destroy
  // (destructor, then ZnxFree) and never through delete.
  ZnxManager* manager = new (ZnxMalloc(sizeof(ZnxManager))) ZnxManager();
  // The constructor cannot report failure, so a missing private block, registry or library is
  // detected here and the partial manager goes through the normal destructor.
  if (!manager->IsComplete()) {
    manager->Destroy();
    return nullptr;
  }
  return manager;
}

ZnxManager* ZnxManager::GetDefaultManager() { return sDefaultManager.load(std::memory_order_acquire); }

bool ZnxManager::IsDestroyingCharacterPoses() { return sDestroyingCharacterPoses; }

const char* ZnxManager::GetVersion(bool full) {
  return full ? "2017.1 Release (244961)" : "2017.1";
}

void ZnxManager::GetFileFormatVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  major = kNativeFileVersion / 1000;
  minor = (kNativeFileVersion % 1000) / 100;
  revision = kNativeFileVersion % 100;
}

ZnxManager::ZnxManager() {
  // Held for the whole constructor so that the zero test and the increment at the end form one
  // step: two threads can never both see themselves as first.
  std::lock_guard<std::mutex> period(sPeriodLock);
  const bool first = sLiveManagers == 0;
  if (first) {
    ZnxTime::EnsureGlobalTimeMode();
    CurveCorePools::Init();
    ZnxNamePool::Create();
    sDefaultManager.store(this, std::memory_order_release);
  }
  mPrivate = ZnxNew<ZnxManagerPrivate>();
  mIOPluginRegistry = ZnxNew<ZnxIOPluginRegistry>();
  // Classes and data types are registered once per period, and only after this manager has its
  // private block and plug-in registry.
  if (first) {
    RegisterClasses();
    RegisterDataTypes();
  }

  ZnxLibrary* root = ZnxLibrary::Create(this, "Znx Libraries");
  if (root) {
    root->SetObjectFlag(ZnxObject::eSystem, true);
    mPrivate->mRootLibrary = root;
    // Both sub-libraries are parented to the root. If the root cannot be made, neither is
    // attempted and IsComplete reports the manager as incomplete.
    mPrivate->mSystemLibrary = ZnxLibrary::Create(root, "Znx System Libraries");
    mPrivate->mUserLibrary = ZnxLibrary::Create(root, "Znx User   Libraries");
    for (ZnxLibrary* library : {mPrivate->mSystemLibrary, mPrivate->mUserLibrary}) {
      if (library) library->SetObjectFlag(ZnxObject::eSystem, true);
    }
  }
  ++sLiveManagers;
  ZnxOffloadPeripheral::ManagerCreated();
}

bool ZnxManager::IsComplete() const {
  return mPrivate && mIOPluginRegistry && mPrivate->mRootLibrary && mPrivate->mSystemLibrary &&
         mPrivate->mUserLibrary;
}

ZnxManager::~ZnxManager() {
  // Plug-ins go first: they may hold objects of this manager.
  UnloadPlugins();
  ZnxUserNotification::Destroy(this);
  if (mPrivate) {
    // Not recursive: what a library holds goes with the documents and objects below.
    for (ZnxLibrary** library :
         {&mPrivate->mUserLibrary, &mPrivate->mSystemLibrary, &mPrivate->mRootLibrary}) {
      // The pointer is nulled whether or not it was set, so the later steps see no stale library.
      if (*library) ZnxObject::Destroy(*library, false);
      *library = nullptr;
    }
  }
  // Character poses reached through their scenes go down here too, so the switch covers the
  // whole sweep, not only the poses destroyed one by one.
  const bool previousPoseSwitch = sDestroyingCharacterPoses;
  // The previous value is restored rather than cleared, so a manager destroyed on this thread
  // during another manager's sweep leaves the outer sweep's switch raised.
  sDestroyingCharacterPoses = true;
  DestroyAll(mDocuments);
  DestroyAll(mObjects);
  sDestroyingCharacterPoses = previousPoseSwitch;
  // If the evaluator was still listed, the sweep has destroyed it; only the cached pointer is
  // dropped here.
  mDefaultEvaluator = nullptr;
  mSceneReferences.Clear();
  DestroyClassTemplates();

  // The lock is taken only after this manager's objects are gone, so a long sweep does not hold up
  // other threads' managers.
  std::lock_guard<std::mutex> period(sPeriodLock);
  // Tested before the decrement near the end: a count of 1 means this manager is the last of the
  // period.
  const bool last = sLiveManagers == 1;
  if (last) {
    UnregisterDataTypes();
    UnregisterClasses();
  }
  ZnxDelete(mIOPluginRegistry);
  mIOPluginRegistry = nullptr;
  ZnxDelete(mPrivate);
  mPrivate = nullptr;
  ZnxDelete(mMessageEmitter);
  mMessageEmitter = nullptr;
  if (last) {
    sDefaultManager.store(nullptr, std::memory_order_release);
    ZnxNamePool::Destroy();
    CurveCorePools::Release();
    ZnxObjectFilterCache::Destroy();
    // The XML parser's global state is cleaned up only when the last manager of the period goes.
    ShutdownLibraries();
  }
  ZnxOffloadPeripheral::ManagerDestroyed();
  --sLiveManagers;
  mPendingObjects.Clear();
  mPendingDocuments.Clear();
  mLocalizations.Clear();
}

void ZnxManager::Destroy() {
  this->~ZnxManager();
  ZnxFree(this);
}

void ZnxManager::ShutdownLibraries() { xmlCleanupParser(); }

void ZnxManager::DestroyAll(ZnxArray<ZnxObject*>& list) {
  // Destroying an object forgets it, and may destroy (and forget) others with it.
  while (list.GetCount() > 0) {
    const int32_t before = list.GetCount();
    ZnxObject* first = list[0];
    ZnxObject::Destroy(first, false);
    // This is the progress guard. When destroying the head neither shrank the list nor changed
    // slot 0, the entry is removed by hand so the loop cannot spin. For example, 3 entries that
    // still number 3 with the same head become 2.
    if (list.GetCount() == before && list.GetAt(0) == first) list.RemoveAt(0);
  }
}

// ---- objects -------------------------------------------------------------------------------

ZnxObject* ZnxManager::CreateObjectOfClass(const ZnxClassId& classId, const char* name,
                                           ZnxObject* container, const ZnxObject* source) {
  ZnxObject* object = classId.Allocate(this, name, source);
  if (!object) return nullptr;
  // A copy made from a source keeps the source's creation class instead of classId.
  object->SetCreationClass(source ? source->GetCreationClass() : classId);
  if (container) container->GetRootProperty().ConnectSource(object);
  RegisterObject(object);
  return object;
}

void ZnxManager::RegisterObject(ZnxObject* object) {
  if (!object) return;
  (IsDocument(object) ? mDocuments : mObjects).Add(object);
}

void ZnxManager::UnregisterObject(ZnxObject* object) {
  if (!object) return;
  // Removing the object from the watch set lets class unregistration track which of its objects
  // are still alive.
  if (mForgetWatch) mForgetWatch->Remove(object);
  // Dropping the cached pointer here is what lets GetDefaultEvaluator make a fresh evaluator after
  // the old one is destroyed.
  if (object == mDefaultEvaluator) mDefaultEvaluator = nullptr;
  const bool document = IsDocument(object);
  // Inside a batch the object stays listed, and GetObject and the counts still see it, until
  // EndBatchUnregister runs.
  if (mBatchDepth > 0) {
    (document ? mPendingDocuments : mPendingObjects).Add(object);
    return;
  }
  ZnxArray<ZnxObject*>& list = document ? mDocuments : mObjects;
  // Every destroyed object is looked for in the whole list: a plain scan of the pointers, which
  // the compiler widens, rather than one indexed access at a time.
  ZnxObject* const* const begin = list.GetData();
  ZnxObject* const* const end = begin + list.GetCount();
  ZnxObject* const* const found = std::find(begin, end, object);
  // Only the first match is removed; RegisterObject does not reject duplicates.
  if (found != end) list.RemoveAt(static_cast<int32_t>(found - begin));
}

void ZnxManager::RegisterObjects(const ZnxArray<ZnxObject*>& objects) {
  for (ZnxObject* object : objects) RegisterObject(object);
}

void ZnxManager::UnregisterObjects(const ZnxArray<ZnxObject*>& objects) {
  for (ZnxObject* object : objects) UnregisterObject(object);
}

void ZnxManager::BeginBatchUnregister() { ++mBatchDepth; }

namespace {

int ComparePointers(const void* a, const void* b) {
  const auto x = reinterpret_cast<uintptr_t>(*static_cast<ZnxObject* const*>(a));
  const auto y = reinterpret_cast<uintptr_t>(*static_cast<ZnxObject* const*>(b));
  // Compares the addresses instead of subtracting them, because a difference could overflow int;
  // qsort receives -1, 0 or 1.
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

void ZnxManager::Collect(ZnxArray<ZnxObject*>& list, ZnxArray<ZnxObject*>& pending) {
  if (list.GetCount() > 1) qsort(list.GetData(), list.GetCount(), sizeof(ZnxObject*), ComparePointers);
  if (pending.GetCount() > 1) {
    qsort(pending.GetData(), pending.GetCount(), sizeof(ZnxObject*), ComparePointers);
  }
  // Both arrays are sorted, so one forward walk pairs them. For example, list [A,B,C,D] with
  // pending [B,D] nulls slot 1 (from becomes 2), then slot 3, and compaction leaves [A,C]. A
  // pending entry that is not listed scans to the end without moving from.
  int32_t from = 0;
  for (ZnxObject* gone : pending) {
    for (int32_t i = from; i < list.GetCount(); ++i) {
      if (list[i] == gone) {
        list[i] = nullptr;
        from = i + 1;
        break;
      }
    }
  }
  // Compaction keeps the survivors in sorted order, then trims the freed tail.
  int32_t kept = 0;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    if (list[i]) list[kept++] = list[i];
  }
  while (list.GetCount() > kept) list.RemoveLast();
  pending.Clear();
}

void ZnxManager::EndBatchUnregister() {
  // An End without a matching Begin is ignored. Every End flushes the pending lists, an inner one
  // included, before the depth drops.
  if (mBatchDepth <= 0) return;
  Collect(mDocuments, mPendingDocuments);
  Collect(mObjects, mPendingObjects);
  --mBatchDepth;
}

ZnxDocument* ZnxManager::GetDocument(int32_t index) const {
  // The cast relies on RegisterObject placing only documents in mDocuments.
  return static_cast<ZnxDocument*>(mDocuments.GetAt(index));
}

bool ZnxManager::OwnsSource(ZnxObject* destination, ZnxObject* source, bool recursive) const {
  if (!destination || !source) return false;
  // A scene destination owns every source.
  if (ZnxObjectCast<ZnxScene>(destination)) return true;
  if (ZnxObjectCast<ZnxNode>(destination)) {
    // An attribute goes with the node unless another node still uses it.
    if (const ZnxNodeAttribute* attribute = ZnxObjectCast<ZnxNodeAttribute>(source)) {
      // A count of 0 or 1 means no other node is left holding the attribute.
      return attribute->GetNodeCount() <= 1;
    }
  }
  // The geometry and skin rules join when those classes exist.
  return recursive;
}

ZnxAnimEvaluator* ZnxManager::GetDefaultEvaluator() {
  if (!mDefaultEvaluator) {
    mDefaultEvaluator = ZnxAnimEvalClassic::Create(this, "ZnxSdkDefaultEvaluator");
    // The system flag makes DestroyNonSystemObjects keep the evaluator, which only resets it.
    if (mDefaultEvaluator) mDefaultEvaluator->SetObjectFlag(ZnxObject::eSystem, true);
  }
  return mDefaultEvaluator;
}

void ZnxManager::DestroyNonSystemObjects() {
  if (mDefaultEvaluator) mDefaultEvaluator->Reset();
  // Objects stay listed while others are destroyed, so that a system object that goes down
  // with another one is forgotten like any other. System objects are few: rescanning them
  // from the front after each destruction stays cheap.
  for (ZnxArray<ZnxObject*>* list : {&mDocuments, &mObjects}) {
    for (;;) {
      int32_t i = 0;
      while (i < list->GetCount() && (*list)[i]->GetObjectFlag(ZnxObject::eSystem)) ++i;
      if (i == list->GetCount()) break;
      ZnxObject* doomed = (*list)[i];
      ZnxObject::Destroy(doomed, false);
      // Removed by hand only when destruction left the same object at i, so every pass makes
      // progress.
      if (list->GetAt(i) == doomed) list->RemoveAt(i);
    }
    // The kept objects come back in the reverse of their former order.
    for (int32_t i = 0, j = list->GetCount() - 1; i < j; ++i, --j) {
      ZnxObject* swap = (*list)[i];
      (*list)[i] = (*list)[j];
      (*list)[j] = swap;
    }
  }
}

// ---- scene references ----------------------------------------------------------------------

int32_t ZnxManager::AddSceneReference(ZnxObject* object) {
  if (!object) return -1;
  // The flag keeps DestroyNonSystemObjects away from the object while the reference is held.
  object->SetObjectFlag(ZnxObject::eSystem, true);
  return mSceneReferences.Add(object);
}

bool ZnxManager::RemoveSceneReference(ZnxObject* object) {
  for (int32_t i = 0; i < mSceneReferences.GetCount(); ++i) {
    if (mSceneReferences[i] == object) {
      // Only the first occurrence is removed and the system flag stays as it was;
      // ReleaseSceneReference clears the flag without touching the list.
      mSceneReferences.RemoveAt(i);
      return true;
    }
  }
  return false;
}

bool ZnxManager::ReleaseSceneReference(ZnxObject* object) {
  if (object) object->SetObjectFlag(ZnxObject::eSystem, false);
  return true;
}

// ---- facilities ----------------------------------------------------------------------------

ZnxLibrary* ZnxManager::GetRootLibrary() const { return mPrivate ? mPrivate->mRootLibrary : nullptr; }
ZnxLibrary* ZnxManager::GetSystemLibrary() const {
  return mPrivate ? mPrivate->mSystemLibrary : nullptr;
}
ZnxLibrary* ZnxManager::GetUserLibrary() const { return mPrivate ? mPrivate->mUserLibrary : nullptr; }

ZnxMessageEmitter* ZnxManager::GetMessageEmitter() {
  if (!mMessageEmitter) mMessageEmitter = ZnxNew<ZnxMessageEmitter>();
  return mMessageEmitter;
}

bool ZnxManager::SetMessageEmitter(ZnxMessageEmitter* emitter) {
  // Passing the current emitter returns early; otherwise it would be deleted below and then
  // installed again.
  if (emitter && emitter == mMessageEmitter) return true;
  // Listeners are copied out before the old emitter is deleted, then re-added to the new one in
  // the same order.
  ZnxArray<ZnxMessageListener*> listeners;
  if (mMessageEmitter) {
    for (int32_t i = 0; i < mMessageEmitter->GetListenerCount(); ++i) {
      listeners.Add(mMessageEmitter->GetListener(i));
    }
    ZnxDelete(mMessageEmitter);
  }
  mMessageEmitter = emitter ? emitter : ZnxNew<ZnxMessageEmitter>();
  for (ZnxMessageListener* listener : listeners) mMessageEmitter->AddListener(listener);
  // The notification accumulator is re-pointed so that it no longer refers to the deleted emitter.
  if (ZnxUserNotification* notification = GetUserNotification()) {
    notification->SetMessageEmitter(mMessageEmitter);
  }
  return true;
}

ZnxUserNotification* ZnxManager::GetUserNotification() const {
  return mPrivate ? mPrivate->mUserNotification : nullptr;
}

void ZnxManager::SetUserNotification(ZnxUserNotification* notification) {
  if (mPrivate) mPrivate->mUserNotification = notification;
}

int32_t ZnxManager::AddTranslationTable(ZnxLocalizationManager* localization) {
  return mLocalizations.Add(localization);
}

void ZnxManager::RemoveTranslationTable(ZnxLocalizationManager* localization) {
  for (int32_t i = 0; i < mLocalizations.GetCount(); ++i) {
    if (mLocalizations[i] == localization) {
      mLocalizations.RemoveAt(i);
      return;
    }
  }
}

bool ZnxManager::SetLanguage(const char* languageCode) {
  if (mLocalizations.IsEmpty()) return false;
  bool all = true;
  for (ZnxLocalizationManager* localization : mLocalizations) {
    // The loop continues after a failure so every localisation is asked; a null entry counts as a
    // failure.
    if (!localization || !localization->SetLanguage(languageCode)) all = false;
  }
  return all;
}

const char* ZnxManager::TranslateText(const char* textId, const char* defaultText) const {
  // A null or empty id skips the lookup entirely.
  if (textId && *textId) {
    for (ZnxLocalizationManager* localization : mLocalizations) {
      const ZnxTranslationTable* table = localization ? localization->GetCurrentTable() : nullptr;
      if (table && table->HasEntry(textId)) return table->Translate(textId);
    }
  }
  // Returns null when both the default and the id are null.
  return defaultText ? defaultText : textId;
}

// ---- names ---------------------------------------------------------------------------------

void ZnxPrefixObjectName(ZnxString& out, const char* prefix, const char* name) {
  const char* rest = name ? name : "";
  // Only the text up to the first "::" is dropped, so "A::B::C" keeps "B::C".
  if (const char* colons = strstr(rest, "::")) rest = colons + 2;
  ZnxString result(rest);
  // An empty rest gets no prefix: "Old::" yields an empty name whatever the prefix.
  if (!result.IsEmpty() && prefix && *prefix) result = ZnxString(prefix) + result;
  out = result;
}
