// libFuzzer target of binding ABC files to a machine: the input is read as ABC data and, when the
// reader takes it, loaded into a fresh VM (classes registered in two passes and completed from
// their traits, script globals made, no code run). Then each class the file defines is completed
// and instantiated, and the activation and catch-scope traits of its method bodies are made and
// instantiated: parent and interface chains, trait lists, slot layouts over native classes and
// body tails all come from the input. Every class is described as describeType describes it,
// its instances and its class side, into elements that are only counted: signatures, slot types
// and metadata come from the input too. No bytecode runs, so a body that loops cannot hang a run.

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
#include "uikit/orl/as3/vm/xml_support.h"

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

// Elements that are numbers: describeType's walk without the XML classes.
class CountingXMLSupport : public XMLSupport {
 public:
  explicit CountingXMLSupport(VM& vm) : XMLSupport(vm) {}
  bool IsEnabled() const override { return true; }
  bool CreateElement(const ASString&, Value& out) override {
    out.SetUInt32(++elements_);
    return true;
  }
  bool SetAttribute(const Value&, const ASString&, const ASString&) override { return true; }
  bool AppendChild(const Value&, const Value&) override { return true; }

 private:
  uint32_t elements_ = 0;
};

void Describe(VM& vm, const Value& v) {
  Value result;
  vm.GetXMLSupport()->DescribeType(result, v);
  if (vm.IsExceptionPending()) vm.ClearException();
}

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
    if (traits && traits->EnsureInstanceTraits()) {
      Instantiate(vm, traits->GetInstanceTraits());
      Value instances, statics;
      instances.SetInstanceTraits(traits->GetInstanceTraits());
      statics.SetClassTraits(traits);
      Describe(vm, instances);
      Describe(vm, statics);
    }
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
      vm->AdoptXMLSupport(new (vm->GetHeap()) CountingXMLSupport(*vm));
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
