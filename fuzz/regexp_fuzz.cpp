// libFuzzer target of RegExp and the String pattern methods: the input is cut into flags, a
// starting lastIndex, a pattern and a subject (any bytes: malformed UTF-8, lone surrogate halves,
// NUL), and a fresh VM runs an exec loop, test, split, match, search and both kinds of replace
// on them. A global exec loop must end: every match moves lastIndex on.

#include "fuzz/as3_fuzz_machine.h"
#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/regexp_class.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

using Fuzz::QuietOutput;
using Fuzz::SharedStrings;

SharedStrings* gStrings = nullptr;

Value Text(const uint8_t* bytes, size_t size) {
  return Value(ASString(gStrings->manager->CreateString(reinterpret_cast<const char*>(bytes), size)));
}

Value Call(VM& vm, const Value& receiver, const char* name, unsigned argc, Value* argv) {
  Value result;
  bool ok = false;
  vm.CallProperty(ok, Multiname(vm.GetAS3Namespace(), Value(ASString(gStrings->manager->CreateString(name)))), receiver,
                  result, argc, argv);
  vm.ClearException();
  return result;
}

Value NewRegExp(VM& vm, const Value& pattern, const Value& flags) {
  Value args[2] = {pattern, flags};
  bool ok = false;
  GcPtr<Object> made;
  vm.ConstructBuiltinInstance(ok, made, ASString(gStrings->manager->CreateString("RegExp")), 2, args);
  vm.ClearException();
  return ok && made ? Value(made.Get()) : Value();
}

void Run(VM& vm, uint8_t flagBits, int8_t start, const Value& pattern, const Value& subject, size_t subjectSize) {
  char letters[6] = {};
  size_t n = 0;
  for (int bit = 0; bit < 5; ++bit) {
    if (flagBits & (1u << bit)) letters[n++] = "gimsx"[bit];
  }
  const Value flags(ASString(gStrings->manager->CreateString(letters)));
  const Value re = NewRegExp(vm, pattern, flags);
  RegExpInstance* instance = AsRegExp(re);
  if (!instance) return;
  instance->SetLastIndex(start);
  // A global loop: each match moves lastIndex on, so it ends within the subject's bytes.
  for (size_t i = 0; i < subjectSize + 3; ++i) {
    const int32_t before = instance->GetLastIndex();
    Value arg = subject;
    const Value match = Call(vm, re, "exec", 1, &arg);
    if (match.IsNullObject() || !instance->IsGlobal()) break;
    if (instance->GetLastIndex() <= before) std::abort();
    if (instance->GetMatchStart() < 0 || size_t(instance->GetMatchStart() + instance->GetMatchLength()) > subjectSize) {
      std::abort();
    }
  }
  Value arg = subject;
  Call(vm, re, "test", 1, &arg);
  Value splitArgs[2] = {NewRegExp(vm, pattern, flags), Value(int32_t(start))};
  Call(vm, subject, "split", 2, splitArgs);
  Value one = NewRegExp(vm, pattern, flags);
  Call(vm, subject, "match", 1, &one);
  one = NewRegExp(vm, pattern, flags);
  Call(vm, subject, "search", 1, &one);
  Value replaceArgs[2] = {NewRegExp(vm, pattern, flags), Value(ASString(gStrings->manager->CreateString("<$&>")))};
  Call(vm, subject, "replace", 2, replaceArgs);
  // The same with the pattern as text.
  Value textArgs[2] = {pattern, pattern};
  Call(vm, subject, "replace", 2, textArgs);
  Call(vm, subject, "split", 2, textArgs);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  static SharedStrings strings;
  gStrings = &strings;
  return 0;
}

// Input: flag bits (g i m s x from bit 0), the starting lastIndex (signed), the pattern's length,
// the pattern, then the subject.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 4096) return 0;
  Fuzz::ForgetCheckedTypes();
  const size_t patternSize = data[2] < size - 3 ? data[2] : size - 3;
  const uint8_t* pattern = data + 3;
  const uint8_t* subject = pattern + patternSize;
  const size_t subjectSize = size - 3 - patternSize;
  QuietOutput output;
  GcCollector* collector = new GcCollector;
  VM* vm = new VM(&output, &gStrings->builtins, collector);
  if (vm->IsInitialised()) {
    Run(*vm, data[0], int8_t(data[1]), Text(pattern, patternSize), Text(subject, subjectSize), subjectSize);
  }
  delete vm;
  collector->Release();
  return 0;
}
