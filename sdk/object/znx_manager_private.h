#pragma once
// What a manager owns beside its lists: the three library documents, the cross-reference
// manager, the loaded plug-in containers and the class templates of its objects. Only the
// manager's own sources include this.

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_map.h"
#include "sdk/object/znx_class_id.h"
#include "sdk/object/znx_property_handle.h"
#include "sdk/object/znx_xref_manager.h"

class ZnxLibrary;
class ZnxPluginContainer;
class ZnxUserNotification;

// A class's default-property page among one manager's objects, and how many of them use it.
struct ZnxClassTemplate {
  ZnxPropertyHandle mRoot;
  int32_t mInstanceCount = 0;
};
using ZnxClassTemplateMap = ZnxMap<ZnxClassRecord*, ZnxClassTemplate>;

struct ZnxManagerPrivate {
  ZnxXRefManager mXRefManager;
  ZnxLibrary* mRootLibrary = nullptr;
  ZnxLibrary* mSystemLibrary = nullptr;
  ZnxLibrary* mUserLibrary = nullptr;
  ZnxArray<ZnxPluginContainer*> mPluginContainers;
  ZnxUserNotification* mUserNotification = nullptr;
  ZnxClassTemplateMap mClassTemplates;
};
