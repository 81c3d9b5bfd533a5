// libFuzzer target of AMF 3 reading: the input is read by readObject in a fresh machine with two
// classes registered under names ("p" for flash.geom.Point, "r" for flash.geom.Rectangle), and
// whatever was read is written back. References, counts and nesting come from the input: no read
// may allocate more than the input can fill, recurse past the cap or crash.

#include "fuzz/as3_fuzz_machine.h"
#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/utils/amf3.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <cstdint>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

using Fuzz::QuietOutput;
using Fuzz::SharedStrings;

SharedStrings* gStrings = nullptr;

ASString Text(const char* text) { return ASString(gStrings->manager->CreateString(text)); }

void Register(VM& vm, const char* className, const char* alias) {
  if (Class* cls = vm.GetClassTraits(Text(className), nullptr)) vm.RegisterClassName(Text(alias), cls->GetClassTraits());
  vm.ClearException();
}

void Run(VM& vm, const uint8_t* data, size_t size) {
  Register(vm, "flash.geom.Point", "p");
  Register(vm, "flash.geom.Rectangle", "r");
  GcPtr<Object> made;
  vm.MakeByteArray(made);
  auto* bytes = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
  if (!bytes || !bytes->AssignBytes(data, size)) return;
  Value read;
  const bool ok = Amf3Read(*bytes, read);
  vm.ClearException();
  if (bytes->GetPosition() > size) __builtin_trap();
  if (!ok) return;
  GcPtr<Object> again;
  vm.MakeByteArray(again);
  if (auto* out = again ? dynamic_cast<ByteArrayInstance*>(again.Get()) : nullptr) Amf3Write(*out, read);
  vm.ClearException();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  static SharedStrings strings;
  gStrings = &strings;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  Fuzz::ForgetCheckedTypes();
  QuietOutput output;
  GcCollector* collector = new GcCollector;
  VM* vm = new VM(&output, &gStrings->builtins, collector);
  if (vm->IsInitialised()) Run(*vm, data, size);
  delete vm;
  collector->Release();
  return 0;
}
