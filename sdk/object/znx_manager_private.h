#pragma once
// What a manager owns beside its lists: the three library documents. Only the manager's own
// sources include this.

class ZnxLibrary;

struct ZnxManagerPrivate {
  ZnxLibrary* mRootLibrary = nullptr;
  ZnxLibrary* mSystemLibrary = nullptr;
  ZnxLibrary* mUserLibrary = nullptr;
};
