#pragma once
// What the ActionScript 3 fuzz targets share: an output that drops what scripts print, and the
// string manager with its constant strings, made once per process. A machine only reads the
// constants, and the strings an input makes are released with its machine (a manager never lends
// one input's strings to the next, it only finds equal texts). Made after the kit, so given back
// before the kit's heaps go at exit.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Fuzz {

class QuietOutput : public Orl::AS3::VMOutput {
 public:
  void Output(int, const char*) override {}
};

struct SharedStrings {
  SharedStrings() : manager(new ASStringManager(GlobalHeap)), builtins(manager) {}
  ~SharedStrings() { manager->Release(); }
  ASStringManager* manager;
  Orl::AS3::BuiltinStrings builtins;
};

}  // namespace Calyxa::Fuzz
