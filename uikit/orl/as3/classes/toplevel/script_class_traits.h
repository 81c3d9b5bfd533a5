#pragma once
// The traits of classes and scripts defined by a movie's bytecode. Their bindings come from the
// ABC trait lists: data slots, constants, classes and functions as slots of the object's value
// array (in the order of the list, so ABC slot ids count from 1 within the traits), then methods,
// getters and setters in the method table, each entry the method of the file. A class's traits
// are made when its file is registered and completed on first use, once every class its chain
// names can be found.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class VMAbcFile;

// Adds the bindings of an ABC trait list (at its count) to the traits: the data kinds at value
// positions from valueCount on (which it advances), or, with inlineEnd, as Values inside the
// object from that byte offset on (which it advances); then the method kinds. False, with the
// error pending, on a list that runs past the file (VerifyError 1107), a name that is not a plain
// qualified name (1107), a bad pool index (1032), a method index outside the file (1032), a
// method over a data slot (1053) or, on instance traits, an override of a final binding, of
// another kind or of another return type (1053); false too when memory is short.
bool AddAbcTraitBindings(Traits& traits, VMAbcFile& file, const uint8_t* traitList, uint32_t& valueCount,
                         uint32_t* inlineEnd = nullptr);

// An object whose bytecode-declared slots live in its own value array: instances of bytecode
// classes and the global objects of scripts.
class ScriptObject : public Instance {
 public:
  // valueCount undefined values; HasValues() is false when memory was short.
  // The collector reaches the values through the traits' value-array bindings.
  ScriptObject(InstanceTraits* traits, uint32_t valueCount);
  ValueArray* GetSlotValues() override { return &values_; }
  bool HasValues() const { return values_.GetSize() == valueCount_; }

 private:
  ValueArray values_;
  uint32_t valueCount_;
};

// The class object of a bytecode class: its static slots in its own value array.
class ScriptClass : public Class {
 public:
  ScriptClass(ClassTraits* traits, uint32_t valueCount);
  ValueArray* GetSlotValues() override { return &values_; }

 private:
  ValueArray values_;
};

class ScriptInstanceTraits : public InstanceTraits {
 public:
  ScriptInstanceTraits(VM& vm, VMAbcFile& file, uint32_t classIndex, InstanceTraits* parent, Namespace* ns,
                       const ASString& name, uint32_t headerFlags);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  ASString GetName() const override;
  ASString GetQualifiedName() const override;
  VMAbcFile* GetAbcFile() const override;

  // Adds the instance traits of the bytecode after the parent's slots and resolves the
  // interfaces. False with the error pending (VerifyError 1014 for an interface no class
  // answers).
  bool Build();
  // A ScriptObject with the slot values of the chain's bytecode defaults; for a class built on a
  // native class, the native object with the bytecode slots after its own.
  void MakeInstance(Value& out) override;
  bool HasNativeInstances() const override { return native_ != nullptr; }
  Object* ConstructAt(void* memory, InstanceTraits* traits) override;
  // Runs the instance initialiser of the bytecode with the instance as this; Error 1023 at the
  // call limit.
  void RunConstructor(Object* instance, unsigned argc, const Value* argv) override;
  uint32_t GetInterfaceCount() const override { return uint32_t(resolvedInterfaces_.GetSize()); }
  const InstanceTraits* ResolveInterface(uint32_t i) const override;

  uint32_t GetValueCount() const { return valueCount_; }
  uint32_t GetClassIndex() const { return classIndex_; }
  // The global object of the script that defines the class (not counted: the VM's globals keep
  // it).
  Object* GetScriptGlobal() const { return scriptGlobal_; }
  void SetScriptGlobal(Object* global) { scriptGlobal_ = global; }

 private:
  // A new instance with cleared slots; null with MemoryError 1000 pending.
  Object* NewBareInstance(Value& made);
  bool WriteChainDefaults(Object& object);
  bool CopyDefaults(Object& from, Object& to);

  GcPtr<VMAbcFile> file_;
  uint32_t classIndex_;
  ASStringNode* name_;  // counted
  GcPtr<Object> defaults_;  // the template instance, made on first use
  uint32_t valueCount_ = 0;
  // The nearest library class of the chain whose instances are native objects (held through the
  // parent chain), or null: then instances are ScriptObjects and the slots live in their value
  // arrays.
  InstanceTraits* native_ = nullptr;
  Object* scriptGlobal_ = nullptr;
  ArrayBuf<GcPtr<InstanceTraits>, ContainerHeap::Owner> resolvedInterfaces_;
  // Names the methods of an interface (and of the interfaces it extends) in their namespace on
  // this class's public implementations. False when memory is short.
  bool AliasInterfaceMethods(const InstanceTraits& iface, unsigned depth);
};

class ScriptClassTraits : public ClassTraits {
 public:
  // The class traits of class classIndex of the file, without parent or instance traits yet.
  ScriptClassTraits(VM& vm, VMAbcFile& file, uint32_t classIndex);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  ASString GetName() const override;
  ASString GetQualifiedName() const override;
  VMAbcFile* GetAbcFile() const override;
  // The class object of a class first named before its newclass ran: the defining script runs
  // first (its newclass makes the class); when that made none, the class is made under its
  // script's global alone.
  void MakeClass() override;
  // The class object made by newclass, or the one that exists: its static slots take their
  // defaults, the class side saves the scope values given and the instance side the same
  // followed by the class object, then the static initialiser runs. Null with the error pending.
  Class* MakeClassObject(const Value* scopes, size_t scopeCount);

  // Completes the class and every class of its chain that is not complete yet: each parent is
  // looked up by its super name in the file's domain (VerifyError 1001 when none answers, or
  // when the chain comes back to a class on it), its instance traits and its class-side slots
  // are built. False with the error pending; a failed class stays incomplete and is tried again
  // on its next use.
  bool EnsureInstanceTraits();

  uint32_t GetClassIndex() const { return classIndex_; }
  uint32_t GetValueCount() const { return valueCount_; }

 private:
  // This class alone, its parent complete. VerifyError 1001 over an interface or a native class
  // whose instances a subclass cannot build, 1103 over a final class.
  bool BuildOne(ClassTraits* parent, uint32_t headerFlags, Namespace* ns, const ASString& name);

  GcPtr<VMAbcFile> file_;
  uint32_t classIndex_;
  uint32_t valueCount_ = 0;
  bool classSideBuilt_ = false;
};

}  // namespace Calyxa::Orl::AS3
