#pragma once
// The class library's packages (flash.display, flash.events, flash.system, flash.utils and the
// rest) as the machine finds them. The packages stand a layer above the machine
// (uikit/orl/as3/classes/*): the library lists them (GetClassLibrary, defined in
// uikit/orl/as3/classes/library_packages.cpp), and the machine registers their classes and
// binds their functions from that table, and takes the package classes it builds itself
// (ApplicationDomain, ByteArray) by name, without including a package.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

struct ClassPackageRecord {
  const char* name;  // "flash.utils"
  // The package's classes, registered for building on first use.
  const ClassInfoRecord* const* classes;
  size_t classCount;
  // The package's functions, bound in the package's namespace.
  const MethodThunkEntry* functions;
  size_t functionCount;
};

// The packages, in the order the machine registers them; their number goes to `count`.
const ClassPackageRecord* GetClassLibrary(size_t* count);

// The class of that name in the package of that name, or null.
const ClassInfoRecord* FindLibraryClass(const char* package, const char* name);

}  // namespace Calyxa::Orl::AS3
