// libFuzzer target of the method-body translator and the interpreter: the input becomes one
// method body (header values, exception records, code) wrapped with fixed pools into an ABC file,
// which is loaded into a fresh VM and called with three arguments under an instruction budget,
// untyped, typed as int, Number and String, with an instance of a class of the file first (so
// that calls and reads by name on it take the translator's forms for a known class), as the
// method of a final class made by the script (so that names resolve while translating), and as
// the method k of an instance of D (a class two below C) and of E (a subclass of Array), so that
// its super calls and accesses and its uses of this take the forms of a class method.
// The translator is the verifier: a body it accepts must run without reading or writing outside
// its frame.

#include "fuzz/abc_method_seeds.h"
#include "fuzz/as3_fuzz_machine.h"
#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

using Fuzz::QuietOutput;
using Fuzz::SharedStrings;

SharedStrings* gStrings = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  Interpreter::SetInstructionBudget(20000);
  static SharedStrings strings;
  gStrings = &strings;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Fuzz::ForgetCheckedTypes();
  std::vector<uint8_t> bytes = Testing::AbcMethodFuzzFile(data, size);
  QuietOutput output;
  ASStringManager* strings = gStrings->manager;
  GcCollector* collector = new GcCollector;
  VM* vm = new VM(&output, &gStrings->builtins, collector);
  AbcFile* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "fuzz.swf");
  AbcReader reader;
  if (reader.ReadFile(*abc)) {
    GcPtr<VMAbcFile> file = vm->LoadAbcFile(abc, nullptr, true);
    vm->ClearException();
    if (file && file->GetScriptObjectCount()) {
      const Value global(file->GetScriptObject(file->GetScriptObjectCount() - 1));
      Value args[3] = {Value(int32_t(3)), Value(2.5), Value(ASString(strings->CreateString("s")))};
      // Instances of the file's classes (made by its script): a C for h, whose first parameter is
      // a C, and a K, a D and an E whose method k is the body.
      auto instanceOf = [&](const char* name) {
        Value instance;
        auto* cls = dynamic_cast<ScriptClassTraits*>(
            vm->GetFrontDomain()->GetClassTraitsByName(ASString(strings->CreateString(name)), *vm->GetPublicNamespace()));
        if (cls && cls->MakeClassObject(nullptr, 0)) cls->GetInstanceTraits()->MakeInstance(instance);
        vm->ClearException();
        return instance;
      };
      const Value c = instanceOf("C");
      const Value k = instanceOf("K");
      const Value d = instanceOf("D");
      const Value e = instanceOf("E");
      const struct {
        const char* name;
        const Value& receiver;
        const Value& first;
      } calls[] = {{"f", global, args[0]}, {"g", global, args[0]}, {"h", global, c},
                   {"k", k, args[0]},      {"k", d, d},            {"k", e, args[0]}};
      for (const auto& call : calls) {
        if (!call.receiver.IsObject() || !call.receiver.GetObject()) continue;
        Value result;
        bool ok = false;
        Value copies[3] = {call.first, args[1], args[2]};
        vm->CallProperty(ok, Multiname(vm->GetPublicNamespace(), Value(ASString(strings->CreateString(call.name)))),
                         call.receiver, result, 3, copies);
        vm->ClearException();
      }
    }
  }
  abc->Release();
  delete vm;
  collector->Release();
  return 0;
}
