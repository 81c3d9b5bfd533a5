#pragma once
// An ABC file bound to a VM and an application domain. It makes the file's strings, namespaces
// and namespace sets on first use and keeps them; every pool index it is given is checked against
// its pool (VerifyError 1032 otherwise), since the indexes come from the file.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/object.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl::AS3 {

class AbcFile;
class ClassTraits;
class InstanceTraits;
class Namespace;
class Multiname;
class NsSet;
class Object;
class VM;
class VMAppDomain;
class Value;
struct MultinameRecord;

class VMAbcFile : public GcObject {
 public:
  // Holds a reference to the file and to the domain.
  VMAbcFile(VM& vm, AbcFile* abc, VMAppDomain* domain);
  ~VMAbcFile() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // Detaches the file's definitions from the VM once it is garbage.
  void Finalize() override;

  VM& GetVM() const { return *vm_; }
  AbcFile& GetAbcFile() const { return *abc_; }
  VMAppDomain* GetDomain() const;

  // The pool entry, made on first use. A bad index raises VerifyError 1032 and gives the empty
  // string or null.
  ASString GetInternedString(uint32_t index);
  GcPtr<Namespace> GetInternedNamespace(uint32_t index);
  GcPtr<NsSet> GetInternedNamespaceSet(uint32_t index);
  // Null, with VerifyError 1032 pending, for an index outside the pool.
  const MultinameRecord* GetMultinameRecord(uint32_t index);
  // The multiname of a pool entry, made on first use and kept (the steps name their properties by
  // it on every run). Null with the error pending for a bad index.
  const Multiname* GetMultiname(uint32_t index);

  ASString MakeString(uint32_t index);
  GcPtr<Namespace> MakeNamespace(uint32_t index);
  GcPtr<NsSet> MakeNamespaceSet(uint32_t index);

  // The body of a method, by the method-to-body table; -1 when the method has none.
  int64_t GetMethodBodyIndex(uint32_t methodIndex) const;
  // The code of a body with the register, operand and scope counts its frames reserve, prepared on
  // first use (the word code itself is the translator's). Null with an exception pending when the
  // body cannot run: no such body (VerifyError 1001) or a header past the limits (1107).
  MethodBodyCode* GetMethodBodyCode(int64_t bodyIndex);
  // The constant-pool value of a value index and kind (slot values, parameter defaults). False,
  // with VerifyError 1032 pending, for an index outside its pool or an unknown kind.
  bool GetConstant(Value& out, uint32_t index, uint32_t kind);
  // A body may ask for this many registers, operands or scopes at most.
  static constexpr uint32_t kMaxBodySlots = 0xFFFF;

  // Unloads the file from its VM: it leaves the VM's list of loaded files, its classes leave
  // their domain (UnregisterClasses) and its registered class names go, and its scripts' global
  // objects leave the VM's globals. The code and constant tables stay until the file dies: a
  // method of the file may still be running, and objects of its classes keep using them. False,
  // with nothing done, while the VM unloads every file or when the file is not listed.
  bool Unload();
  // Takes the file's classes out of their domain's class table; the file forgets them.
  void UnregisterClasses();
  // Drops the file's registered class names (once; the file's finalizer and the VM's teardown).
  void DropRegisteredNames();
  bool IsUnloaded() const { return unloaded_; }
  // Class names registered for the file's classes (counted string nodes).
  bool AddRegisteredName(ASStringNode* name);
  void RemoveRegisteredName(ASStringNode* name);
  size_t GetRegisteredNameCount() const { return registeredNames_.GetSize(); }
  ASStringNode* GetRegisteredName(size_t i) const { return registeredNames_[i]; }
  // Keeps a class made for the file (the vector of one of its classes) as long as the file.
  bool KeepClass(ClassTraits* traits);
  // Traits made at run time for the file's methods, made on first use and kept with the file:
  // the scope objects of its method bodies (an activation, a catch scope of one handler) and the
  // function objects of its methods. Null when not made yet.
  static uint64_t ActivationKey(uint32_t bodyIndex) { return uint64_t(bodyIndex) << 32; }
  static uint64_t CatchKey(uint32_t bodyIndex, uint32_t handler) { return (uint64_t(bodyIndex) << 32) | (uint64_t(handler) + 1); }
  static uint64_t FunctionKey(uint32_t methodIndex) { return (uint64_t(1) << 63) | methodIndex; }
  InstanceTraits* GetScopeTraits(uint64_t key);
  // False when memory is short.
  bool KeepScopeTraits(uint64_t key, InstanceTraits* traits);
  // The instance traits of the function objects of a method, shared by every function that
  // newfunction makes of it; the VM's plain function traits when they cannot be made (with the
  // error pending).
  InstanceTraits* GetFunctionTraits(uint32_t methodIndex);

  // ---- loading ----
  // Registers the file's classes in its domain: a class of the kit's own packages is skipped, a
  // class the domain chain already has is taken as it is (its file becomes a dependency), one the
  // library implements is bound natively in the system domain, every other one is made from the
  // file. Then each class made here is completed (parent, slots, interfaces). False when the file
  // defines no new class although it has some, or when a class could not be completed (its error
  // printed).
  bool RegisterClasses();
  // Makes the global object of each script and links the script's classes to it; with
  // runLastScript the last script's initialiser runs. False with an exception pending.
  bool RunScripts(bool runLastScript);
  // The value of a trait default: undefined for index 0 or an unknown kind.
  void GetDefaultValue(Value& out, uint32_t kind, uint32_t index);
  size_t GetClassCount() const { return classes_.GetSize(); }
  ClassTraits* GetClass(size_t i) const;
  // The class of the file whose instance side has the method (a method, getter or setter) as its
  // own table entry, as the frames that run the method name their owner, or as its instance
  // initialiser; null for a function, a class-side method, or a method that two classes name.
  // Found once for every method.
  ClassTraits* GetMethodClass(uint32_t methodIndex);
  size_t GetDependencyCount() const { return dependsOn_.GetSize(); }
  VMAbcFile* GetDependency(size_t i) const { return dependsOn_[i].Get(); }
  size_t GetScriptObjectCount() const { return scriptObjects_.GetSize(); }
  Object* GetScriptObject(size_t i) const { return scriptObjects_[i].Get(); }
  // Takes what a failed load entered out of the machine: the classes out of the domain, the
  // script globals out of the VM's globals, the registered names; then the file is unloaded.
  void Withdraw();
  // The kit's own package prefix: classes declared there are always the library's.
  static bool IsKitPackage(const ASString& uri);

 private:
  struct IndexHash {
    uint64_t operator()(uint64_t key) const;
  };
  void RaiseBadIndex();

  VM* vm_;
  GcPtr<VMAppDomain> domain_;
  AbcFile* abc_;
  bool unloaded_ = false;
  ArrayBuf<ASStringNode*, ContainerHeap::Owner> registeredNames_;  // counted
  ArrayBuf<GcPtr<ClassTraits>, ContainerHeap::Owner> keptClasses_;
  ArrayBuf<GcPtr<ClassTraits>, ContainerHeap::Owner> classes_;  // defined by the file, in order
  // Per method: 0 no class, else the index in classes_ plus one; built on first use.
  std::vector<uint32_t> methodClasses_;
  ArrayBuf<GcPtr<VMAbcFile>, ContainerHeap::Owner> dependsOn_;
  ArrayBuf<GcPtr<Object>, ContainerHeap::Owner> scriptObjects_;
  ArrayBuf<ASStringNode*, ContainerHeap::Owner> strings_;  // counted; null until made
  ArrayBuf<MethodBodyCode, ContainerHeap::Owner> bodyCode_;
  ArrayBuf<Multiname*, ContainerHeap::Owner> multinames_;  // owned; null until made
  ArrayBuf<GcPtr<NsSet>, ContainerHeap::Owner> namespaceSets_;
  HashTable<uint64_t, GcPtr<Namespace>, IndexHash, std::equal_to<uint64_t>, ContainerHeap::Owner, StatMV_VM_IntNamespace_Mem>
      namespaces_;
  HashTable<uint64_t, GcPtr<InstanceTraits>, IndexHash, std::equal_to<uint64_t>, ContainerHeap::Owner, StatMV_VM_InstanceTraits_Mem>
      scopeTraits_;
};

}  // namespace Calyxa::Orl::AS3
