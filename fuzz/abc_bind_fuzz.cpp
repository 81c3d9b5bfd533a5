// libFuzzer target of binding ABC files to a machine: the input is read as ABC data and, when the
// reader takes it, loaded into a fresh VM (classes registered in two passes and completed from
// their traits, script globals made, no code run). Then each class the file defines is completed
// and instantiated, and the activation and catch-scope traits of its method bodies are made and
// instantiated: parent and interface chains, trait lists, slot layouts over native classes and
// body tails all come from the input. No bytecode runs, so a body that loops cannot hang a run.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/scope_object_traits.h"
#include "uikit/orl/as3/classes/toplevel/script_class_traits.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

class SilentOutput : public VMOutput {
 public:
  void Output(int, const char*) override {}
};

// Bounds the work one input may ask for: bodies and handlers visited.
constexpr uint32_t kMaxBodies = 64;
constexpr uint32_t kMaxHandlers = 8;

void Instantiate(VM& vm, InstanceTraits* traits) {
  if (traits && !vm.IsExceptionPending()) {
    Value made;
    traits->MakeInstance(made);
  }
  if (vm.IsExceptionPending()) vm.ClearException();
}

void Exercise(VM& vm, VMAbcFile& file) {
  for (size_t i = 0; i < file.GetClassCount(); ++i) {
    auto* traits = dynamic_cast<ScriptClassTraits*>(file.GetClass(i));
    if (traits && traits->EnsureInstanceTraits()) Instantiate(vm, traits->GetInstanceTraits());
    if (vm.IsExceptionPending()) vm.ClearException();
  }
  const uint32_t bodies = uint32_t(std::min<size_t>(file.GetAbcFile().GetMethodBodies().GetSize(), kMaxBodies));
  for (uint32_t body = 0; body < bodies; ++body) {
    Instantiate(vm, BodyScopeTraits::GetActivationTraits(file, body));
    AbcBodyParts parts;
    if (!DecodeBodyParts(file, body, parts)) continue;
    for (uint32_t h = 0; h < std::min(parts.exceptionCount, kMaxHandlers); ++h) {
      Instantiate(vm, BodyScopeTraits::GetCatchTraits(file, body, h));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size > (1u << 20)) return 0;
  // A copy of exactly the input's size: a read past it is caught.
  std::vector<uint8_t> bytes(data, data + size);
  auto* abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "fuzz");
  AbcReader reader;
  if (reader.ReadFile(*abc)) {
    auto* strings = new ASStringManager(GlobalHeap);
    SilentOutput output;
    {
      BuiltinStrings builtins(strings);
      auto* collector = new GcCollector;
      VM* vm = new VM(&output, &builtins, collector);
      {
        GcPtr<VMAbcFile> file = vm->LoadAbcFile(abc, nullptr, false);
        if (vm->IsExceptionPending()) vm->ClearException();
        if (file) Exercise(*vm, *file);
      }
      delete vm;
      collector->Release();
    }
    strings->Release();
  }
  abc->Release();
  return 0;
}
