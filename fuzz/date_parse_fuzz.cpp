// libFuzzer target of the date texts: any bytes go to Date.parse, to the Date constructor with
// one text, and through every text method of the date made; the reader on its own must read back
// the text each date writes, to the second.

#include "fuzz/as3_fuzz_machine.h"
#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/date_class.h"
#include "uikit/orl/as3/classes/toplevel/date_parse.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

using Fuzz::QuietOutput;
using Fuzz::SharedStrings;

// Set once by LLVMFuzzerInitialize and shared by every run; Call and Run read its string manager,
// and each new VM takes its builtins.
SharedStrings* gStrings = nullptr;

// Calls the named method on the receiver, in the AS3 or the public namespace, then clears any
// exception so a throwing method does not end the run; the result stays as default-constructed if
// the call fails.
Value Call(VM& vm, const Value& receiver, const char* name, unsigned argc, Value* argv, bool as3) {
  Value result;
  bool ok = false;
  Namespace* ns = as3 ? vm.GetAS3Namespace() : vm.GetPublicNamespace();
  vm.CallProperty(ok, Multiname(ns, Value(ASString(gStrings->manager->CreateString(name)))), receiver, result, argc, argv);
  vm.ClearException();
  return result;
}

// A written text read back gives the time cut to the second.
void CheckRoundTrip(double t, int32_t zone, int32_t daylight) {
  // NaN means the text did not read as a date, so there is nothing to write back.
  if (std::isnan(t)) return;
  char text[96];
  for (const bool utc : {false, true}) {
    DateMath::Format(text, sizeof(text), t, zone, daylight, true, true, utc);
    DateParseResult back;
    back.Parse(text, std::strlen(text));
    // Floors to the whole second, negatives included: t = -1500 gives fmod -500, then 500, so
    // -2000; t = 2500 gives 2000.
    const double second = t - std::fmod(std::fmod(t, 1000) + 1000, 1000);
    if (back.GetTime(0) != second) std::abort();
  }
}

void Run(VM& vm, const uint8_t* data, size_t size) {
  const Value text(ASString(gStrings->manager->CreateString(reinterpret_cast<const char*>(data), size)));
  DateParseResult parsed;
  parsed.Parse(reinterpret_cast<const char*>(data), size);
  const double direct = parsed.GetTime(0);
  // Any time read must be whole milliseconds within the ±8.64e15 range of ECMAScript dates.
  if (!std::isnan(direct) && (direct != std::trunc(direct) || std::fabs(direct) > 8.64e15)) std::abort();
  // Zone and daylight offsets are in milliseconds: one hour east with no daylight, then five hours
  // west with one hour of daylight.
  CheckRoundTrip(direct, 3600000, 0);
  CheckRoundTrip(direct, -18000000, 3600000);

  Class* dateClass = vm.GetClassTraitsForType(kDateType)->GetInstanceTraits()->GetClass();
  if (!dateClass) return;
  Value arg = text;
  Call(vm, Value(dateClass), "parse", 1, &arg, false);
  Value made;
  arg = text;
  dateClass->Construct(made, 1, &arg);
  // Construct may leave an exception pending, which must be cleared before further calls.
  vm.ClearException();
  if (!made.IsObject()) return;
  for (const char* method : {"toString", "toDateString", "toTimeString", "toLocaleString", "toLocaleDateString",
                             "toLocaleTimeString", "toUTCString", "getFullYear", "getDay", "getTimezoneOffset"}) {
    Call(vm, made, method, 0, nullptr, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  static SharedStrings strings;
  gStrings = &strings;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 4096 bytes are skipped.
  if (size > 4096) return 0;
  Fuzz::ForgetCheckedTypes();
  QuietOutput output;
  // A fresh collector and VM for each input keep no state between runs; the VM is deleted before
  // the collector is released.
  GcCollector* collector = new GcCollector;
  VM* vm = new VM(&output, &gStrings->builtins, collector);
  if (vm->IsInitialised()) Run(*vm, data, size);
  delete vm;
  collector->Release();
  return 0;
}
