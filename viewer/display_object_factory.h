#pragma once
// Makes the display object of an SDK object by its class, the first matching class winning.
class SceneDisplayObject;
class ViewerCore;
class ZnxObject;

// Null for classes that get no display object and when the allocation fails.
SceneDisplayObject* CreateDisplayObjectByClass(ZnxObject* object, ViewerCore* core);
