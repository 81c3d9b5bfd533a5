#pragma once
// The root object of one ActionScript 3 machine: the string manager and collector of its movie,
// the well-known namespaces, the system and front application domains, the built-in class traits,
// the library's global object and the pending-exception state that every caller tests.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class BuiltinStrings;
class Class;
class ClassTraits;
class GcCollector;
class InstanceTraits;
class LibraryGlobal;
class Multiname;
class Namespace;
class Object;
class Traits;
class VMAppDomain;
struct ClassInfoRecord;
struct ClassTypeRecord;
struct MethodThunkEntry;

// The host's sink for the text that scripts and the machine print.
class VMOutput {
 public:
  enum Kind : int { Kind_Trace = 0, Kind_Error = 1, Kind_Warning = 2, Kind_Info = 3 };
  virtual ~VMOutput() = default;
  virtual void Output(int kind, const char* text) = 0;
  virtual bool Query() { return false; }

  uint32_t Setting = 0;
  uint8_t Flag = 0;
};

class VM : public HeapObject {
 public:
  // The error descriptor filled before a throw: the id and the message "Error #<id>".
  struct Error {
    Error(VM& vm, int32_t id);
    int32_t Id;
    ASString Message;
  };

  // The collector and the manager behind the builtins must outlive the machine.
  VM(VMOutput* output, BuiltinStrings* builtins, GcCollector* collector);
  virtual ~VM();
  VM(const VM&) = delete;
  VM& operator=(const VM&) = delete;

  bool IsInitialised() const { return initialised_ != 0; }
  MemoryHeap* GetHeap() const { return heap_; }
  GcCollector* GetCollector() const { return collector_; }
  VMOutput* GetOutput() const { return output_; }
  BuiltinStrings& GetBuiltins() const { return *builtins_; }
  ASStringManager* GetStringManager() const;
  ASString GetBuiltin(unsigned index) const;
  ASString MakeString(const char* text) const;
  ASString MakeString(const char* text, size_t size) const;
  ASString MakeConstString(const char* text) const;

  // ---- exceptions ----
  bool IsExceptionPending() const { return exceptionPending_ != 0; }
  const Value& GetException() const { return exception_; }
  // Makes value the pending exception.
  void Throw(const Value& value);
  // Clears the pending state without printing; the value is released.
  void ClearException();
  // Creates an error of the record's class with the descriptor's message and id and makes it the
  // pending exception.
  void ThrowErrorOfType(const Error& error, const ClassTypeRecord& type);
  void ThrowError(const Error& error);
  void ThrowArgumentError(const Error& error);
  void ThrowRangeError(const Error& error);
  void ThrowReferenceError(const Error& error);
  void ThrowTypeError(const Error& error);
  void ThrowVerifyError(const Error& error);
  void ThrowMemoryError(const Error& error);
  // TypeError 1010 for undefined, 1009 for null or the null string; nothing otherwise. True when
  // it raised.
  bool ThrowNullOrUndefinedError(const Value& value);

  // ---- namespaces ----
  Namespace* GetPublicNamespace() const;
  Namespace* GetAS3Namespace() const;
  Namespace* GetVectorNamespace() const;
  Namespace* GetProxyNamespace() const;
  Namespace* GetXMLNamespace() const;
  Namespace* GetDefaultNamespace() const;
  void SetDefaultNamespace(Namespace* ns);
  // The interned namespace of a kind and URI: kind 0 gives the machine's own objects for the
  // empty, AS3, vector and XML URIs; every other pair the Namespace class's one object. Null when
  // memory is short.
  GcPtr<Namespace> MakeInternedNamespace(unsigned kind, const ASString& uri);
  GcPtr<Namespace> MakeInternedNamespace(unsigned kind, const char* uri);

  // ---- domains and classes ----
  VMAppDomain* GetSystemDomain() const;
  VMAppDomain* GetFrontDomain() const;
  VMAppDomain* GetCurrentAppDomain() const;
  LibraryGlobal* GetGlobalObject() const { return globalObject_; }
  const Value& GetGlobalValue() const { return globalValue_; }

  ClassTraits* GetClassClass() const;
  ClassTraits* GetObjectClass() const;
  ClassTraits* GetNamespaceClass() const;
  ClassTraits* GetFunctionClass() const;
  ClassTraits* GetBooleanClass() const;
  ClassTraits* GetNumberClass() const;
  ClassTraits* GetIntClass() const;
  ClassTraits* GetUIntClass() const;
  ClassTraits* GetStringClass() const;
  ClassTraits* GetQNameClass() const;
  ClassTraits* GetVoidClass() const;
  InstanceTraits* GetObjectInstanceTraits() const;

  // Class lookup by a class-library type record: the system domain, then the library's registry,
  // which enters the class it builds in the system domain. Null when nothing answers.
  ClassTraits* GetClassTraitsForType(const ClassTypeRecord& type);
  // The parent class of a native class, looked up in the domain, then the registry.
  ClassTraits* GetParentClassTraits(const ClassInfoRecord& info, VMAppDomain* domain);
  // The domain chain only.
  ClassTraits* FindClassTraits(const ASString& name, const Namespace& ns, VMAppDomain* domain);
  // The domain chain, then the registry.
  ClassTraits* GetClassTraitsInDomain(const ASString& name, Namespace& ns, VMAppDomain* domain);
  // The any-name gives the Class traits (the any type); else the domain chain, then the registry.
  ClassTraits* GetClassTraitsByMultiname(const Multiname& name, VMAppDomain* domain);

  // ---- values and traits ----
  ClassTraits* GetClassTraitsOfValue(const Value& v);
  // The traits that describe a value: an object's own traits (class traits for a class object),
  // the held traits of a traits value, else the instance traits of the value's class.
  Traits* GetInstanceTraitsOfValue(const Value& v);
  Traits* GetInstanceTraitsOfClassOrValue(const Value& v);
  // What a slot of that type holds before assignment.
  void GetDefaultValue(Value& out, const ClassTraits* type) const;
  // The instance traits of the declared result of a callable value; null when nothing is known.
  InstanceTraits* GetResultTraits(const Value& callable);

  // ---- calls ----
  // Calls a callable value; false with an exception pending on failure.
  bool ExecuteValue(const Value& function, const Value& thisValue, Value& result, unsigned argc, Value* argv);
  // The text form of a value (Value::ToString); the empty string with an exception pending on
  // failure.
  ASString ValueToString(const Value& v);

  // Writes to read-only slots are allowed while this is above zero (slot initialisation).
  int32_t GetInitCounter() const { return initCounter_; }
  void EnterInit() { ++initCounter_; }
  void LeaveInit() { --initCounter_; }

 private:
  ClassTraits* BuildClass(const ClassInfoRecord& info);
  ClassTraits* RegisterNative(ClassTraits* traits);

  uint8_t initialised_ = 0;
  uint8_t unloading_ = 0;
  BuiltinStrings* builtins_;
  GcCollector* collector_;
  VMOutput* output_;
  MemoryHeap* heap_ = nullptr;
  uint8_t exceptionPending_ = 0;
  Value exception_;
  int32_t initCounter_ = 0;
  GcPtr<VMAppDomain> systemDomain_;
  GcPtr<VMAppDomain> frontDomain_;
  GcPtr<Namespace> publicNs_;
  GcPtr<Namespace> as3Ns_;
  GcPtr<Namespace> vectorNs_;
  GcPtr<Namespace> proxyNs_;
  GcPtr<Namespace> xmlNs_;
  GcPtr<ClassTraits> classClass_;
  GcPtr<ClassTraits> objectClass_;
  GcPtr<ClassTraits> namespaceClass_;
  GcPtr<ClassTraits> functionClass_;
  GcPtr<ClassTraits> booleanClass_;
  GcPtr<ClassTraits> numberClass_;
  GcPtr<ClassTraits> intClass_;
  GcPtr<ClassTraits> uintClass_;
  GcPtr<ClassTraits> stringClass_;
  GcPtr<ClassTraits> qnameClass_;
  GcPtr<ClassTraits> voidClass_;
  GcPtr<Namespace> defaultNs_;
  GcPtr<InstanceTraits> globalTraits_;
  LibraryGlobal* globalObject_ = nullptr;  // held by globalValue_
  Value globalValue_;
};

// The standard ActionScript 3 builtin namespace URI and the other well-known URIs.
inline constexpr char kAS3NamespaceURI[] = "http://adobe.com/AS3/2006/builtin";
inline constexpr char kVectorNamespaceURI[] = "__AS3__.vec";
inline constexpr char kProxyNamespaceURI[] = "http://www.adobe.com/2006/actionscript/flash/proxy";
inline constexpr char kXMLNamespaceURI[] = "http://www.w3.org/XML/1998/namespace";

}  // namespace Calyxa::Orl::AS3
