#pragma once
// Classes looked up by their registered names. Classes of subsystems that join the build
// later are known this way, so code that treats them specially works as soon as they are
// registered and simply finds none before.

class ZnxObject;
class ZnxManager;
class ZnxClassId;

// The class of that name; invalid when it is not registered. A null manager asks the default
// manager's registry.
ZnxClassId ZnxRegisteredClass(const ZnxManager* manager, const char* className);
// Whether the object's class is that class or derives from it; false for a null object or an
// unregistered class.
bool ZnxIsOfRegisteredClass(const ZnxObject* object, const char* className);
