// libFuzzer target of the XML text reader and writer: the input's first byte picks the settings
// (white space, comments, processing instructions ignored or kept), the rest is read as XML()
// and as XMLList() text; each result is written as XML text and as its string, copied,
// normalised and searched for all its descendants, and its XML text must read back without error
// (a list's, when its items are elements).

#include "fuzz/as3_fuzz_machine.h"
#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/toplevel/xml_node.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

using Fuzz::QuietOutput;
using Fuzz::SharedStrings;

SharedStrings* gStrings = nullptr;

// XML text we wrote must read back.
void MustReread(VM& vm, const ASString& text, bool list) {
  if (list) {
    XMLList* reread = MakeList(vm, nullptr, nullptr, nullptr);
    if (!reread) return;
    ConvertToXMLList(vm, *reread, Value(text));
    reread->Release();
  } else {
    XML* reread = ConvertToXML(vm, Value(text));
    if (reread) reread->Release();
  }
  if (vm.IsExceptionPending()) {
    std::fprintf(stderr, "does not read back (%s):\n%s\n", list ? "list" : "node", text.ToCStr());
    std::abort();
  }
}

void Exercise(VM& vm, XML* node) {
  MustReread(vm, ToXMLStringOf(vm, node), node->GetKind() != XMLKind_Element);
  ToStringOf(vm, node);
  if (XML* copy = node->DeepCopy(nullptr)) copy->Release();
  if (XMLElementNode* e = node->AsElement()) e->Normalize();
  XMLList* all = MakeList(vm, nullptr, nullptr, nullptr);
  if (!all) return;
  node->GetDescendants(*all, Multiname(vm.GetPublicNamespace(), Value(vm.MakeString("*"))));
  ListToStringOf(vm, *all);
  all->Release();
  vm.ClearException();
}

void Run(VM& vm, uint8_t flags, const Value& text) {
  XMLSettings& settings = XMLSettingsOf(vm);
  settings.ignoreWhitespace = flags & 1;
  settings.ignoreComments = (flags >> 1) & 1;
  settings.ignoreProcessingInstructions = (flags >> 2) & 1;
  settings.prettyPrinting = (flags >> 3) & 1;
  XML* node = ConvertToXML(vm, text);
  const bool failed = vm.IsExceptionPending();
  vm.ClearException();
  if (node) {
    if (!failed) Exercise(vm, node);
    node->Release();
  }
  XMLList* list = MakeList(vm, nullptr, nullptr, nullptr);
  if (!list) return;
  ConvertToXMLList(vm, *list, text);
  const bool listFailed = vm.IsExceptionPending();
  vm.ClearException();
  if (!listFailed) {
    // A list's text reads back when its items are elements: text items between them are read by
    // the list reader only up to the next "<", and expat refuses some text after an element.
    bool elements = true;
    for (size_t i = 0; i < list->GetLength(); ++i) elements = elements && list->GetItem(i)->IsElement();
    if (elements) MustReread(vm, ListToXMLStringOf(vm, *list), true);
    ListToStringOf(vm, *list);
  }
  for (size_t i = 0; i < list->GetLength(); ++i) Exercise(vm, list->GetItem(i));
  list->Release();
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
  if (size < 1 || size > 65536) return 0;
  Fuzz::ForgetCheckedTypes();
  QuietOutput output;
  GcCollector* collector = new GcCollector;
  VM* vm = new VM(&output, &gStrings->builtins, collector);
  if (vm->IsInitialised()) {
    const Value text(ASString(gStrings->manager->CreateString(reinterpret_cast<const char*>(data + 1), size - 1)));
    Run(*vm, data[0], text);
  }
  delete vm;
  collector->Release();
  return 0;
}
