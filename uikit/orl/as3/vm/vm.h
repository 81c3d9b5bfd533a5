#pragma once
// The root object of one ActionScript 3 machine: the string manager and collector of its movie,
// the well-known namespaces, the system and front application domains, the built-in class traits,
// the library's global object, the register, operand and scope stacks, the call stack and the
// pending-exception state that every caller tests.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/value_stack.h"

#include <chrono>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class AbcFile;
class BuiltinStrings;
class Class;
class ClassTraits;
class GcCollector;
class InstanceTraits;
class LibraryGlobal;
class MovieRoot;
class Multiname;
class Namespace;
class Object;
class Traits;
class VMAbcFile;
class VMAppDomain;
class XMLSupport;
struct ArgPack;
struct ClassInfoRecord;
struct ClassTypeRecord;
struct MethodThunkEntry;
struct MultinameRecord;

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

  // The built-in classes, in the order the machine builds them.
  enum BuiltinClass : unsigned {
    Builtin_Class,
    Builtin_Object,
    Builtin_Namespace,
    Builtin_Function,
    Builtin_Boolean,
    Builtin_Number,
    Builtin_Int,
    Builtin_UInt,
    Builtin_String,
    Builtin_Array,
    Builtin_QName,
    Builtin_Catch,
    Builtin_Vector,
    Builtin_VectorInt,
    Builtin_VectorUInt,
    Builtin_VectorDouble,
    Builtin_VectorString,
    Builtin_ApplicationDomain,
    Builtin_Domain,
    Builtin_Void,
    Builtin_Count,
  };

  // Active calls at most; the next call raises Error 1023.
  static constexpr size_t kMaxCallDepth = CallStack::kMaxDepth;

  // The collector and the manager behind the builtins must outlive the machine. A construction
  // that ran out of memory leaves IsInitialised() false: destroy the machine then (Create does).
  VM(VMOutput* output, BuiltinStrings* builtins, GcCollector* collector);
  virtual ~VM();
  VM(const VM&) = delete;
  VM& operator=(const VM&) = delete;

  // A machine on the heap; null, with everything it made freed, when memory ran out.
  static VM* Create(MemoryHeap* heap, VMOutput* output, BuiltinStrings* builtins, GcCollector* collector);

  bool IsInitialised() const { return initialised_ != 0; }
  bool IsUnloading() const { return unloading_ != 0; }
  bool IsLoading() const { return loading_ != 0; }
  void SetLoading(bool loading) { loading_ = loading ? 1 : 0; }
  MemoryHeap* GetHeap() const { return heap_; }
  GcCollector* GetCollector() const { return collector_; }
  VMOutput* GetOutput() const { return output_; }
  BuiltinStrings& GetBuiltins() const { return *builtins_; }
  ASStringManager* GetStringManager() const;
  ASString GetBuiltin(unsigned index) const;
  ASString MakeString(const char* text) const;
  ASString MakeString(const char* text, size_t size) const;
  ASString MakeConstString(const char* text) const;
  XMLSupport* GetXMLSupport() const;
  // The full XML support replaces the stub once the XML classes provide it; until then the stub
  // stays.
  void InitXMLSupport();
  // Takes over a support made on the VM's heap (its first reference), in place of the one held.
  void AdoptXMLSupport(XMLSupport* support);

  // ---- exceptions ----
  bool IsExceptionPending() const { return exceptionPending_ != 0; }
  const Value& GetException() const { return exception_; }
  // Makes value the pending exception (the old value is released).
  void Throw(const Value& value);
  // Clears the pending state without printing; the value is released.
  void ClearException();
  // Creates an error of the record's class with the descriptor's message and id and makes it the
  // pending exception.
  void ThrowErrorOfType(const Error& error, const ClassTypeRecord& type);
  void ThrowError(const Error& error);
  void ThrowArgumentError(const Error& error);
  void ThrowEvalError(const Error& error);
  void ThrowRangeError(const Error& error);
  void ThrowReferenceError(const Error& error);
  void ThrowSecurityError(const Error& error);
  void ThrowTypeError(const Error& error);
  void ThrowURIError(const Error& error);
  void ThrowVerifyError(const Error& error);
  void ThrowMemoryError(const Error& error);
  // The heap refused memory: MemoryError 1000 becomes the pending exception unless one already
  // is. Making that error needs memory too: a refusal while it is being made raises nothing more,
  // and when it cannot be made the error kept since the machine was built is raised instead.
  void RaiseMemoryError();
  // TypeError 1010 for undefined, 1009 for null or the null string; nothing otherwise. True when
  // it raised.
  bool ThrowNullOrUndefinedError(const Value& value);
  // Prints an exception: its getStackTrace text when that is not empty, else its string form.
  void OutputException(const Value& exception);
  // Clears the pending exception, prints it and drops it. An exception raised while printing is
  // dropped with one line of its own.
  void OutputAndIgnoreException();

  // ---- script time ----
  // How long one entry from the host into scripts (a frame script, a listener, a timer, a call
  // the host makes) may run: past it the running script is abandoned with ScriptTimeoutError 1502,
  // which no handler of that script may catch, and the host goes on. Zero: no limit.
  static constexpr std::chrono::milliseconds kDefaultScriptTimeLimit{15000};
  void SetScriptTimeLimit(std::chrono::milliseconds limit) { scriptTimeLimit_ = limit; }
  std::chrono::milliseconds GetScriptTimeLimit() const { return scriptTimeLimit_; }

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

  // ---- built-in classes and objects ----
  ClassTraits* GetBuiltinClass(BuiltinClass which) const;
  ClassTraits* GetClassClass() const { return GetBuiltinClass(Builtin_Class); }
  ClassTraits* GetObjectClass() const { return GetBuiltinClass(Builtin_Object); }
  ClassTraits* GetNamespaceClass() const { return GetBuiltinClass(Builtin_Namespace); }
  ClassTraits* GetFunctionClass() const { return GetBuiltinClass(Builtin_Function); }
  ClassTraits* GetBooleanClass() const { return GetBuiltinClass(Builtin_Boolean); }
  ClassTraits* GetNumberClass() const { return GetBuiltinClass(Builtin_Number); }
  ClassTraits* GetIntClass() const { return GetBuiltinClass(Builtin_Int); }
  ClassTraits* GetUIntClass() const { return GetBuiltinClass(Builtin_UInt); }
  ClassTraits* GetStringClass() const { return GetBuiltinClass(Builtin_String); }
  ClassTraits* GetArrayClass() const { return GetBuiltinClass(Builtin_Array); }
  ClassTraits* GetQNameClass() const { return GetBuiltinClass(Builtin_QName); }
  ClassTraits* GetVectorClass() const { return GetBuiltinClass(Builtin_Vector); }
  ClassTraits* GetVoidClass() const { return GetBuiltinClass(Builtin_Void); }
  ClassTraits* GetByteArrayClass() const;
  InstanceTraits* GetObjectInstanceTraits() const;
  InstanceTraits* GetApplicationDomainInstanceTraits() const;
  // Vector.<int>, Vector.<uint>, Vector.<Number>, Vector.<String>.
  InstanceTraits* GetVectorIntInstanceTraits() const;
  InstanceTraits* GetVectorUIntInstanceTraits() const;
  InstanceTraits* GetVectorNumberInstanceTraits() const;
  InstanceTraits* GetVectorStringInstanceTraits() const;
  // The traits of function objects made at run time.
  InstanceTraits* GetFunctionTraits() const;
  LibraryGlobal* GetGlobalObject() const { return globalObject_; }
  const Value& GetGlobalValue() const { return globalValue_; }

  // New empty instances, with one reference in out; null in out (and MemoryError 1000 pending)
  // when memory is short.
  void MakeArray(GcPtr<Object>& out);
  void MakeObject(GcPtr<Object>& out);
  void MakeByteArray(GcPtr<Object>& out);

  // ---- script global objects and ABC files ----
  const ArrayBuf<Object*, ContainerHeap::Owner>& GetGlobals() const { return globals_; }
  // False when memory is short.
  bool AddGlobalObject(Object* global);
  // Removes the first occurrence.
  void RemoveGlobalObject(Object* global);
  // Called by the ABC files themselves: a file made while the machine unloads is not listed.
  void AddAbcFile(VMAbcFile* file);
  void RemoveAbcFile(VMAbcFile* file);
  // Appends the loaded files (one reference each) and returns their count; 0 while destroying.
  size_t GetLoadedAbcFiles(ArrayBuf<GcPtr<VMAbcFile>>& out) const;
  // Offers every listed file in order to its unload (which, with the VM unloading, refuses) and
  // drops its registered class names, then empties the list: the files' classes and globals go
  // with the VM.
  void UnloadAllAbcFiles();
  bool IsAbcFileListed(const VMAbcFile* file) const;
  size_t GetAbcFileCount() const { return abcFiles_.GetSize(); }
  // The listed file of that key (its ABC file's name) in that domain, or null.
  GcPtr<VMAbcFile> FindAbcFile(const char* key, VMAppDomain* domain) const;
  // Binds a read ABC file to the machine in the domain (the front domain when null): its classes
  // registered and completed, its scripts' globals made, and with runLastScript the last script
  // run. Null when any of it failed; the file then leaves nothing behind.
  GcPtr<VMAbcFile> LoadAbcFile(AbcFile* abc, VMAppDomain* domain, bool runLastScript);

  // ---- application domains and class lookup ----
  VMAppDomain* GetSystemDomain() const;
  VMAppDomain* GetFrontDomain() const;
  // The domain of the ABC file whose method runs in the innermost call, else the front domain.
  VMAppDomain* GetCurrentAppDomain() const;

  // The domain chain only.
  ClassTraits* FindClassTraits(const ASString& name, const Namespace& ns, VMAppDomain* domain);
  // The any-name gives the Class traits (the any type); else the domain chain.
  ClassTraits* FindClassTraitsByMultiname(const Multiname& name, VMAppDomain* domain);
  // An ABC type name in its file's domain chain; "void" names Object.
  ClassTraits* FindClassTraitsByAbcName(VMAbcFile& file, const MultinameRecord& record);
  // The domain chain, then the class library's registry, which builds the class and enters it in
  // the system domain. Null when nothing answers.
  ClassTraits* GetClassTraitsInDomain(const ASString& name, Namespace& ns, VMAppDomain* domain);
  ClassTraits* GetClassTraitsByMultiname(const Multiname& name, VMAppDomain* domain);
  // Class lookup by a class-library type record, in the system domain and the registry.
  ClassTraits* GetClassTraitsForType(const ClassTypeRecord& type);
  // Vector.<Number>'s class, for natives that hand out number vectors; null when it cannot be
  // made (an exception may be pending).
  ClassTraits* GetVectorNumberTraits();
  // The parent class of a native class, looked up in the domain, then the registry.
  ClassTraits* GetParentClassTraits(const ClassInfoRecord& info, VMAppDomain* domain);
  // An ABC type name in its file's domain chain, then the registry; Vector type names resolve
  // to their element's vector.
  ClassTraits* GetClassTraitsForAbcName(VMAbcFile& file, const MultinameRecord& record);
  // The class named by multiname number index of the file, in its domain chain; the registry too
  // for the kit's own "calyxa.orl" packages.
  ClassTraits* GetClassTraitsForAbcIndex(VMAbcFile& file, uint32_t index);
  // A type named by multiname number index of the file, as the translator and the handlers
  // resolve it: the domain chain, then the native registry (a library class may not be made
  // yet when code first names it). Null for a bad index or a name no class answers.
  ClassTraits* GetClassTraitsForAbcType(VMAbcFile& file, uint32_t index);
  // A parameter type: the multiname index at the read position (which advances). False with
  // VerifyError 1014 pending when it does not resolve; the any type gives null and true.
  bool GetParamTraits(VMAbcFile& file, const uint8_t*& position, ClassTraits*& out);
  // Each namespace of a set in turn through the whole domain chain and the registry.
  ClassTraits* GetClassTraitsInNamespaces(const Multiname& name, VMAppDomain* domain);
  // Among the bindings of a script's global object.
  ClassTraits* GetClassTraitsFromScript(Traits& scriptTraits, const Multiname& name, VMAppDomain* domain);
  // Among the global objects of loaded scripts, from the last to the first.
  ClassTraits* GetClassTraitsFromScripts(const Multiname& name, VMAppDomain* domain);
  // The class object named by a text ("flash.display.Sprite", "Vector.<int>"), made when needed;
  // null when the name does not resolve or making the class raised an exception.
  Class* GetClassTraits(const ASString& qualifiedName, VMAppDomain* domain);
  // The class object as an Object value; ReferenceError 1065 when missing.
  bool GetClassValue(const ASString& name, VMAppDomain* domain, Value& out);
  // A new instance of the named class; true when no exception is pending and the constructor's
  // frame waits on the call stack. ReferenceError 1065 for a missing class.
  bool ConstructByName(const ASString& className, VMAppDomain* domain, Value& out, unsigned argc, Value* argv);
  // A new instance of the class of a type record (front domain, system domain, registry); ok is
  // false when there is no such class.
  void ConstructByTypeRecord(bool& ok, const ClassTypeRecord& type, Value& out, unsigned argc, Value* argv);
  // Construction for native code: the class object's construct operation, then the new object in
  // out. Any error is dropped: false, with nothing pending and out null, when the constructor
  // failed or gave no object.
  bool ConstructInstance(GcPtr<Object>& out, Object& classObject, unsigned argc, Value* argv);
  // The same for the class a qualified name text names in the system domain.
  void ConstructBuiltinInstance(bool& ok, GcPtr<Object>& out, const ASString& className, unsigned argc, Value* argv);
  // The type test of the istype instruction.
  bool IsOfType(const Value& value, const ClassTraits* type);
  bool IsOfTypeName(const Value& value, const ASString& qualifiedName, VMAppDomain* domain);

  // Registered class names (the class-name registration of flash.net).
  ClassTraits* GetRegisteredClass(const ASString& name) const;
  ASString GetRegisteredName(const ClassTraits* traits) const;
  // False when memory is short.
  bool RegisterClassName(const ASString& name, ClassTraits* traits);
  // Drops a file's registrations (the file is going).
  void UnregisterClassNames(VMAbcFile& file);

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

  // ---- properties ----
  // Reads a property of any value; ok false when it is not found or reading failed.
  void GetPropertyOfValue(bool& ok, const Value& value, const Multiname& name, Value& out);
  // Reads a property through the parent traits of owner (or of the receiver's traits), with the
  // parent's method table; with bind, a method comes bound to the receiver. ok is false when
  // there is no parent or no such trait.
  void GetSuperProperty(bool& ok, Traits* owner, Value& out, const Value& receiver, const Multiname& name, bool bind = true);

  // ---- calls ----
  // Calls a callable value. With pushResult and nativeCall, a result that a thunk, an object or a
  // closure produced goes onto the operand stack. Without nativeCall (a call made by running word
  // code), a bytecode callee is not run: its frame is pushed and bound, and the running
  // interpreter goes on in it, with result as the slot its return value goes to. False with an
  // exception pending on failure.
  bool ExecuteValue(const Value& function, const Value& thisValue, Value& result, unsigned argc, Value* argv,
                    bool pushResult = false, bool nativeCall = true);
  // Pushes and binds the frame of a bytecode method (func, or the method-table slot reached
  // through it) without running it; result is where its return value will go (null: nowhere).
  // False, with the frame popped again and the error pending, when the call could not start.
  // The arguments are moved out of argv. scopes and global, when given, are the saved scope chain
  // and global object of a function made from the method.
  bool EnterMethod(const Value& func, const Value& method, const Value& thisValue, Value* result, unsigned argc, Value* argv,
                   bool coerced, uint32_t argumentsCount, const ValueArray* scopes = nullptr, Object* global = nullptr);
  // Runs a bytecode method (func, or the method-table slot reached through it) to its end; argv
  // stays as it was.
  void ExecuteMethod(const Value& func, const Value& method, const Value& thisValue, Value& result, unsigned argc,
                     Value* argv, const ValueArray* scopes = nullptr, Object* global = nullptr);
  // Converts a value in place to a declared type: the primitive types by the language's
  // conversions, every other class by its Coerce; no type (or the any type) leaves it. False with
  // TypeError 1034 (or the conversion's own error) pending when it is refused.
  bool CoerceToType(const ClassTraits* type, Value& value);
  // Calls a native method: the argument count is checked, the arguments converted to their
  // declared types and the missing ones completed.
  void ExecuteThunk(const MethodThunkEntry& entry, const Value& thisValue, Value& result, unsigned argc, Value* argv);
  void ExecuteThunkWithArgs(const MethodThunkEntry& entry, ArgPack& args);
  // Calls a method-table slot of the traits: a native method at once, a bytecode method by
  // pushing its frame for the running interpreter, its arguments bound as already coerced and its
  // arguments array (when it has one) argumentsCount long (the argument count by default).
  static constexpr uint32_t kArgumentsOfCall = 0xFFFFFFFFu;
  void CallMethodByIndex(uint32_t index, Traits& traits, ArgPack& args, uint32_t argumentsCount = kArgumentsOfCall);
  // Construction that may leave the constructor's frame waiting; true when it did.
  bool ConstructPushingFrame(Object& classObject, Value& result, unsigned argc, Value* argv);
  // Calls the property named by the multiname on any value.
  void CallProperty(bool& ok, const Multiname& name, const Value& receiver, Value& result, unsigned argc, Value* argv);
  // The text form of a value (Value::ToString); the empty string with an exception pending on
  // failure.
  ASString ValueToString(const Value& v);

  // ---- stacks ----
  // Each frame's registers, operands and scopes, reserved as one run.
  ValueStack& GetOperandStack() { return stack_; }
  CallStack& GetCallStack() { return callStack_; }
  size_t GetCallDepth() const { return callStack_.GetDepth(); }
  const CallFrame& GetDefaultFrame() const { return defaultFrame_; }
  // The innermost call's frame, or null.
  CallFrame* GetTopFrame() { return callStack_.Top(); }
  // The ABC file whose method runs in the innermost call, or null; and its name (null too).
  VMAbcFile* GetCurrentAbcFile() const;
  const char* GetCurrentAbcFileName() const;

  // Writes to read-only slots are allowed while this is above zero (slot initialisation).
  int32_t GetInitCounter() const { return initCounter_; }
  void EnterInit() { ++initCounter_; }
  void LeaveInit() { --initCounter_; }

 private:
  friend class NativeCallGuard;

  bool Build();
  bool BuildClass(const ClassInfoRecord& info, GcPtr<ClassTraits>& field);
  bool RegisterNative(ClassTraits* traits);
  ClassTraits* NativeFallback(const ASString& name, Namespace& ns);
  ClassTraits* AbcNameLookup(VMAbcFile& file, const MultinameRecord& record, bool fallback, unsigned depth, bool& tooDeep);
  Class* ClassByText(const char* text, size_t size, VMAppDomain* domain, unsigned depth);
  bool EnterNativeCall();
  void LeaveNativeCall() { --nativeDepth_; }

  uint8_t initialised_ = 0;
  uint8_t unloading_ = 0;
  uint8_t loading_ = 0;
  BuiltinStrings* builtins_;
  GcCollector* collector_;
  VMOutput* output_;
  int32_t reserved_ = 0;
  MemoryHeap* heap_ = nullptr;
  GcPtr<XMLSupport> xml_;
  ValueStack stack_;
  uint8_t exceptionPending_ = 0;
  uint8_t makingMemoryError_ = 0;
  Value exception_;
  // A MemoryError 1000 made while memory was still there (undefined until then).
  Value spareMemoryError_;
  ArrayBuf<Object*, ContainerHeap::Owner> globals_;
  CallStack callStack_;
  CallFrame defaultFrame_;
  GcPtr<VMAppDomain> systemDomain_;
  GcPtr<VMAppDomain> frontDomain_;
  GcPtr<Namespace> publicNs_;
  GcPtr<Namespace> as3Ns_;
  GcPtr<Namespace> vectorNs_;
  GcPtr<Namespace> proxyNs_;
  GcPtr<Namespace> xmlNs_;
  GcPtr<ClassTraits> builtinClasses_[Builtin_Count];
  GcPtr<InstanceTraits> functionTraits_;
  GcPtr<Namespace> defaultNs_;
  GcPtr<InstanceTraits> globalTraits_;
  LibraryGlobal* globalObject_ = nullptr;  // held by globalValue_
  Value globalValue_;
  GcPtr<ClassTraits> byteArrayClass_;

  // Registered class names: name node → class, class → name node (both counted).
  struct NodeHash {
    uint64_t operator()(const ASStringNode* node) const;
  };
  struct PointerHash {
    uint64_t operator()(const ClassTraits* traits) const;
  };
  struct RecordHash {
    uint64_t operator()(const ClassTypeRecord* record) const;
  };
  HashTable<ASStringNode*, GcPtr<ClassTraits>, NodeHash, std::equal_to<ASStringNode*>, ContainerHeap::Owner> classesByName_;
  HashTable<const ClassTraits*, ASStringNode*, PointerHash, std::equal_to<const ClassTraits*>, ContainerHeap::Owner> namesByClass_;
  ArrayBuf<VMAbcFile*, ContainerHeap::Owner> abcFiles_;  // not counted: a file takes itself off when it goes
  // The classes type records named, found once: they stay in the system domain as long as the
  // machine.
  HashTable<const ClassTypeRecord*, ClassTraits*, RecordHash, std::equal_to<const ClassTypeRecord*>, ContainerHeap::Owner>
      typeCache_;

  int32_t initCounter_ = 0;
  // Nested native calls (values called from native code) and the stack address of the outermost.
  uint32_t nativeDepth_ = 0;
  uintptr_t nativeStackBase_ = 0;
  std::chrono::milliseconds scriptTimeLimit_ = kDefaultScriptTimeLimit;
};

// The VM of a playing movie: its movie root and the class traits of the display, geometry and
// event classes that the movie glue asks for on every frame (null when a class is missing).
class MovieVM : public VM {
 public:
  enum CachedClass : unsigned {
    Cache_Graphics,
    Cache_Transform,
    Cache_Matrix,
    Cache_Matrix3D,
    Cache_PerspectiveProjection,
    Cache_ColorTransform,
    Cache_Event,
    Cache_MouseEvent,
    Cache_MouseEventEx,
    Cache_KeyboardEvent,
    Cache_KeyboardEventEx,
    Cache_GamePadAnalogEvent,
    Cache_FocusEvent,
    Cache_FocusEventEx,
    Cache_TextEvent,
    Cache_TextEventEx,
    Cache_TimerEvent,
    Cache_ProgressEvent,
    Cache_Reserved18,
    Cache_Reserved19,
    Cache_StatusEvent,
    Cache_AccelerometerEvent,
    Cache_GeolocationEvent,
    Cache_Point,
    Cache_Rectangle,
    Cache_TextFormat,
    Cache_EventDispatcher,
    Cache_Vector3D,
    Cache_Reserved28,
    Cache_Count,
  };

  MovieVM(MovieRoot* root, VMOutput* output, BuiltinStrings* builtins, GcCollector* collector);
  ~MovieVM() override;

  // A movie's machine on the heap; null, with everything it made freed, when memory ran out.
  static MovieVM* Create(MemoryHeap* heap, MovieRoot* root, VMOutput* output, BuiltinStrings* builtins,
                         GcCollector* collector);

  MovieRoot* GetMovieRoot() const { return root_; }
  ClassTraits* GetCachedClass(CachedClass which) const;
  bool IsExtensionsEnabled() const { return extensions_ != 0; }
  void SetExtensionsEnabled(bool on) { extensions_ = on ? 1 : 0; }

 private:
  MovieRoot* root_;
  GcPtr<ClassTraits> cache_[Cache_Count];
  uint8_t extensions_ = 0;
};

// The standard ActionScript 3 builtin namespace URI and the other well-known URIs.
inline constexpr char kAS3NamespaceURI[] = "http://adobe.com/AS3/2006/builtin";
inline constexpr char kVectorNamespaceURI[] = "__AS3__.vec";
inline constexpr char kProxyNamespaceURI[] = "http://www.adobe.com/2006/actionscript/flash/proxy";
inline constexpr char kXMLNamespaceURI[] = "http://www.w3.org/XML/1998/namespace";

}  // namespace Calyxa::Orl::AS3
