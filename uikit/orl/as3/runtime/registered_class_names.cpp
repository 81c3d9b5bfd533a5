// The names under which scripts register classes for serialisation (flash.net's
// registerClassAlias): a name finds one class, and a class remembers the name registered last.
// The ABC file of a registered class keeps its names, so that its unloading takes them back.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"


namespace Calyxa::Orl::AS3 {

uint64_t VM::NodeHash::operator()(const ASStringNode* node) const { return node->GetHash(); }

uint64_t VM::PointerHash::operator()(const ClassTraits* traits) const { return HashBytesBackwards(&traits, sizeof(traits)); }

ClassTraits* VM::GetRegisteredClass(const ASString& name) const {
  const int64_t i = classesByName_.FindIndex(name.GetNode());
  return i < 0 ? nullptr : classesByName_.GetSlot(size_t(i)).value.Get();
}

ASString VM::GetRegisteredName(const ClassTraits* traits) const {
  const int64_t i = namesByClass_.FindIndex(traits);
  return i < 0 ? GetBuiltin(0) : ASString(namesByClass_.GetSlot(size_t(i)).value);
}

bool VM::RegisterClassName(const ASString& name, ClassTraits* traits) {
  if (!traits) return true;
  ASStringNode* node = name.GetNode();
  GcPtr<ClassTraits>* registered = classesByName_.Get(node);
  if (registered && registered->Get() == traits) return true;
  VMAbcFile* file = traits->GetAbcFile();
  if (file && !file->AddRegisteredName(node)) return false;
  if (registered) {
    // The name moves from its previous class to this one.
    ClassTraits* previous = registered->Get();
    if (VMAbcFile* previousFile = previous->GetAbcFile()) previousFile->RemoveRegisteredName(node);
    if (ASStringNode** previousName = namesByClass_.Get(previous)) {
      (*previousName)->Release();
      namesByClass_.Remove(previous);
    }
    registered->SetPtr(traits);
  } else {
    if (!classesByName_.Add(node, GcPtr<ClassTraits>(traits))) return false;
    node->AddRef();
  }
  if (ASStringNode** existing = namesByClass_.Get(traits)) {
    node->AddRef();
    (*existing)->Release();
    *existing = node;
    return true;
  }
  if (!namesByClass_.Add(traits, node)) return false;
  node->AddRef();
  return true;
}

void VM::UnregisterClassNames(VMAbcFile& file) {
  // The file's names that still name one of its classes go from both tables.
  for (size_t i = file.GetRegisteredNameCount(); i-- > 0;) {
    ASStringNode* name = file.GetRegisteredName(i);
    GcPtr<ClassTraits>* registered = classesByName_.Get(name);
    if (!registered || !registered->Get() || registered->Get()->GetAbcFile() != &file) continue;
    const ClassTraits* traits = registered->Get();
    if (ASStringNode** classesName = namesByClass_.Get(traits)) {
      (*classesName)->Release();
      namesByClass_.Remove(traits);
    }
    classesByName_.Remove(name);
    name->Release();
  }
}

}  // namespace Calyxa::Orl::AS3
