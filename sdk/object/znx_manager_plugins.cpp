// The manager's plug-in containers and its cross-reference manager.

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_manager_private.h"
#include "sdk/object/znx_plugin_loaders.h"

namespace {

// Shared libraries on this system; a caller may name any other extension.
constexpr const char* kDefaultPluginExtension = "so";

// Hands the loader the manager through a fresh ZnxPluginData and loads it. Whatever the status,
// the container then joins the manager's list, so UnloadPlugins later terminates it; when there is
// no private part, it is deleted at once instead. Only eAllFailed reports false, so a partial load
// still counts as success.
bool LoadContainer(ZnxManager* manager, ZnxManagerPrivate* owned, ZnxPluginContainer* container) {
  ZnxPluginData data;
  data.mManager = manager;
  const int32_t status = container->LoadAndInitialize(data);
  if (owned) {
    owned->mPluginContainers.Add(container);
  } else {
    ZnxDelete(container);
  }
  return status != ZnxPluginContainer::eAllFailed;
}

// Walks each container's circular plug-in list from head.mNext until it comes back to the head, so
// an empty list, whose head links to itself, visits nothing. A visitor returning true ends the
// whole walk, not just the current container.
template <typename Visit>
void ForEachPlugin(const ZnxManagerPrivate* owned, Visit visit) {
  if (!owned) return;
  for (ZnxPluginContainer* container : owned->mPluginContainers) {
    const ZnxPluginListNode& head = container->GetPlugins();
    for (const ZnxPluginListNode* node = head.mNext; node != &head; node = node->mNext) {
      if (visit(node->mOwner)) return;
    }
  }
}

}  // namespace

ZnxXRefManager* ZnxManager::GetXRefManager() const {
  return mPrivate ? &mPrivate->mXRefManager : nullptr;
}

// A null extension falls back to the default.
bool ZnxManager::LoadPluginFolder(const char* folder, const char* extension) {
  return LoadContainer(this, mPrivate, ZnxNew<ZnxPluginDirectoryLoader>(
                                            folder, extension ? extension : kDefaultPluginExtension));
}

bool ZnxManager::LoadPlugin(const char* file) {
  return LoadContainer(this, mPrivate, ZnxNew<ZnxPluginFileLoader>(file));
}

// Every container is terminated and unloaded before the first is deleted. The array is then
// emptied, so a second call does nothing, and the result is always true.
bool ZnxManager::UnloadPlugins() {
  if (!mPrivate) return true;
  ZnxArray<ZnxPluginContainer*>& containers = mPrivate->mPluginContainers;
  for (ZnxPluginContainer* container : containers) container->TerminateAndUnload();
  for (ZnxPluginContainer* container : containers) ZnxDelete(container);
  containers.Clear();
  return true;
}

bool ZnxManager::SendEventToPlugins(const ZnxEventBase& event) {
  if (!mPrivate) return true;
  for (ZnxPluginContainer* container : mPrivate->mPluginContainers) {
    container->GetEmitter().Emit(event);
  }
  return true;
}

void ZnxManager::GetPlugins(ZnxArray<ZnxPlugin*>& plugins) const {
  ForEachPlugin(mPrivate, [&](ZnxPlugin* plugin) {
    plugins.Add(plugin);
    return false;
  });
}

int32_t ZnxManager::GetPluginCount() const {
  int32_t count = 0;
  ForEachPlugin(mPrivate, [&](ZnxPlugin*) {
    ++count;
    return false;
  });
  return count;
}

// A null name or version matches only an empty one, and both must be equal. The first match in
// container order ends the walk.
ZnxPlugin* ZnxManager::FindPlugin(const char* name, const char* version) const {
  const ZnxString wantedName(name ? name : "");
  const ZnxString wantedVersion(version ? version : "");
  ZnxPlugin* found = nullptr;
  ForEachPlugin(mPrivate, [&](ZnxPlugin* plugin) {
    const ZnxPluginDefinition& definition = plugin->GetDefinition();
    if (definition.mName == wantedName && definition.mVersion == wantedVersion) found = plugin;
    return found != nullptr;
  });
  return found;
}
