#include "sdk/scene/znx_scene.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_manager.h"

ZNX_OBJECT_IMPLEMENT(ZnxScene)

void ZnxScene::Destruct(bool recursive) {
  ZnxManager* manager = GetManager();
  if (manager) manager->BeginBatchUnregister();
  ZnxDocument::Destruct(recursive);
  if (manager) manager->EndBatchUnregister();
}
