/*
 * Keeps plug-ins in a circular doubly linked list threaded through a node in each plug-in; the
 * container's own node is the head and points at itself when the list is empty. LoadAndInitialize
 * has the subclass's Load register plug-ins, initialises each one, sets a status and unlinks the
 * ones that refused. TerminateAndUnload terminates each listed plug-in, drops event handlers and
 * then has the subclass unload. A plug-in creates its settings object on initialisation and
 * destroys it on termination, refusal or deletion.
 */
#include "sdk/object/znx_plugin.h"

#include "sdk/object/znx_object.h"

namespace {

void Unlink(ZnxPluginListNode& node) {
  // A node with a null link is in no list, so unlinking twice, or unlinking a fresh node, does
  // nothing.
  if (!node.mNext || !node.mPrevious) return;
  node.mPrevious->mNext = node.mNext;
  node.mNext->mPrevious = node.mPrevious;
  // Nulling both links marks the node as unlisted for later Unlink calls.
  node.mNext = nullptr;
  node.mPrevious = nullptr;
}

}  // namespace

// ---- plug-in -------------------------------------------------------------------------------

ZnxPlugin::ZnxPlugin(const ZnxPluginDefinition& definition, ZnxModuleHandle module)
    : mDefinition(definition), mModule(module) {}

ZnxPlugin::~ZnxPlugin() {
  Unlink(mNode);
  mNode.mOwner = nullptr;
  for (ZnxObject* object : mOwnedObjects) {
    if (object) ZnxObject::Destroy(object);
  }
  mOwnedObjects.Clear();
  // A plug-in deleted without being terminated must not leave its settings behind.
  if (mSettings) ZnxObject::Destroy(mSettings);
  mSettings = nullptr;
}

bool ZnxPlugin::Initialize(const ZnxPluginData& data) {
  // A second call neither calls OnInitialize again nor makes another settings object.
  if (mInitialized) return true;
  mData = data;
  // Without a manager no settings object is made, and GetSettings stays null.
  if (!mSettings && mData.mManager) mSettings = ZnxObject::Create(mData.mManager, "PluginSettings");
  mInitialized = OnInitialize() ? 1 : 0;
  if (!mInitialized && mSettings) {
    // A refusing plug-in may be asked again; it must not pile up settings objects meanwhile.
    ZnxObject::Destroy(mSettings);
    mSettings = nullptr;
  }
  return mInitialized != 0;
}

bool ZnxPlugin::Terminate() {
  if (!mInitialized) return false;
  const bool result = OnTerminate();
  if (mSettings) ZnxObject::Destroy(mSettings);
  mSettings = nullptr;
  mInitialized = 0;
  return result;
}

void ZnxPlugin::OnWriteBegin(ZnxObject*) {}
void ZnxPlugin::OnWriteParameters(ZnxObject*) {}
void ZnxPlugin::OnWriteEnd(ZnxObject*) {}
void ZnxPlugin::OnReadBegin(ZnxObject*) {}
void ZnxPlugin::OnReadParameters(ZnxObject*) {}
void ZnxPlugin::OnReadEnd(ZnxObject*) {}

// ---- container -----------------------------------------------------------------------------

ZnxPluginContainer::ZnxPluginContainer() {
  // The empty list is the head linked to itself.
  mPlugins.mNext = &mPlugins;
  mPlugins.mPrevious = &mPlugins;
}

ZnxPluginContainer::~ZnxPluginContainer() {
  while (mPlugins.mNext != &mPlugins) Unlink(*mPlugins.mNext);
  mEmitter.RemoveAllHandlers();
}

void ZnxPluginContainer::RegisterPlugin(ZnxPlugin* plugin) {
  if (!plugin) return;
  ZnxPluginListNode& node = plugin->mNode;
  // Unlinking first lets a plug-in listed in another container move here instead of being linked
  // into two lists.
  Unlink(node);
  node.mOwner = plugin;
  // Inserting before the head appends at the tail, so the list keeps registration order.
  node.mPrevious = mPlugins.mPrevious;
  node.mNext = &mPlugins;
  mPlugins.mPrevious->mNext = &node;
  mPlugins.mPrevious = &node;
}

void ZnxPluginContainer::UnregisterPlugin(ZnxPlugin* plugin) {
  // A plug-in not in this list is left alone, so a repeated call is harmless.
  for (ZnxPluginListNode* node = mPlugins.mNext; node != &mPlugins; node = node->mNext) {
    if (node->mOwner == plugin) {
      Unlink(*node);
      return;
    }
  }
}

int32_t ZnxPluginContainer::LoadAndInitialize(const ZnxPluginData& data) {
  mStatus = eNoPlugin;
  mData = data;
  // Loaders register into mData.mContainer, so that container's list is the one initialised below.
  if (!mData.mEmitter) mData.mEmitter = &mEmitter;
  if (!mData.mContainer) mData.mContainer = this;
  Load(mData);

  const ZnxPluginListNode& head = mData.mContainer->GetPlugins();
  ZnxArray<ZnxPlugin*> failed;
  int32_t count = 0;
  for (ZnxPluginListNode* node = head.mNext; node != &head; node = node->mNext) {
    ++count;
    // Refusers are only collected here; unlinking one now would null the mNext the loop steps
    // through.
    if (!node->mOwner->Initialize(mData)) failed.Add(node->mOwner);
  }
  if (count == 0) {
    mStatus = eNoPlugin;
  } else if (failed.IsEmpty()) {
    mStatus = eAllInitialized;
  } else {
    // For example, three plug-ins with one refusing give eSomeFailed, while two of two refusing
    // give eAllFailed.
    mStatus = failed.GetCount() == count ? eAllFailed : eSomeFailed;
  }
  for (ZnxPlugin* plugin : failed) mData.mContainer->UnregisterPlugin(plugin);
  return mStatus;
}

const ZnxPluginListNode& ZnxPluginContainer::TerminateAndUnload() {
  for (ZnxPluginListNode* node = mPlugins.mNext; node != &mPlugins; node = node->mNext) {
    // A plug-in that was never initialised returns false from Terminate without calling
    // OnTerminate.
    node->mOwner->Terminate();
  }
  // Handlers that plug-ins registered run code of their libraries: they go before the
  // libraries do.
  mEmitter.RemoveAllHandlers();
  Unload(mData);
  mStatus = eNoPlugin;
  return mPlugins;
}
