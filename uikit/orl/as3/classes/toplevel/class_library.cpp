/*
 * Finds a class info by package and class name with a linear scan of the table that
 * GetClassLibrary returns, comparing both names with strcmp.
 */
#include "uikit/orl/as3/classes/toplevel/class_library.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

const ClassInfoRecord* FindLibraryClass(const char* package, const char* name) {
  size_t count = 0;
  const ClassPackageRecord* library = GetClassLibrary(&count);
  for (size_t i = 0; i < count; ++i) {
    const ClassPackageRecord& record = library[i];
    if (std::strcmp(record.name, package) != 0) continue;
    for (size_t k = 0; k < record.classCount; ++k) {
      // Entries with no type record or no name are skipped. The first match in library order wins,
      // and null means no package holds the class.
      const ClassTypeRecord* type = record.classes[k]->type;
      if (type && type->name && std::strcmp(type->name, name) == 0) return record.classes[k];
    }
  }
  return nullptr;
}

}  // namespace Calyxa::Orl::AS3
