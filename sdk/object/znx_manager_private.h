#pragma once
// What a manager owns beside its lists: the three library documents, the cross-reference
// manager and the loaded plug-in containers. Only the manager's own sources include this.

#include "sdk/foundation/znx_array.h"
#include "sdk/object/znx_xref_manager.h"

class ZnxLibrary;
class ZnxPluginContainer;
class ZnxUserNotification;

struct ZnxManagerPrivate {
  ZnxXRefManager mXRefManager;
  ZnxLibrary* mRootLibrary = nullptr;
  ZnxLibrary* mSystemLibrary = nullptr;
  ZnxLibrary* mUserLibrary = nullptr;
  ZnxArray<ZnxPluginContainer*> mPluginContainers;
  ZnxUserNotification* mUserNotification = nullptr;
};
