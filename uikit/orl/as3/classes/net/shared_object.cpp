/*
 * Implements SharedObject. getLocal, on the class object, looks up or creates one instance per
 * local path and name, loading its data from the movie's SharedObjectStore as AMF3 bytes; flush
 * writes data back the same way. The class object holds the registry, so a later getLocal with the
 * same key returns the cached instance and does not reload. Loading and saving take counted movie
 * states and release them before returning. Members other than data, flush, getLocal and getRemote
 * only log a warning. SharedObjectFlushStatus supplies the FLUSHED and PENDING strings, and flush
 * returns the same flushed text.
 */
#include "uikit/orl/as3/classes/net/shared_object.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/utils/amf3.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>

namespace Calyxa::Orl::AS3 {

// Data starts null, and getLocal replaces it with a loaded or empty Object before handing the
// instance out. Name and LocalPath hold the builtin string 0 until getLocal sets them.
SharedObjectInstance::SharedObjectInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  Data.SetNull();
  Name.AssignString(GetVM().GetBuiltin(0));
  LocalPath.AssignString(GetVM().GetBuiltin(0));
}

// Data holds a script object, so it is visited to keep that object alive across collections.
void SharedObjectInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, Data, visit);
}

// Rejects any name containing a character from the ASCII list below (space, #, %, &, apostrophe,
// comma, colon, semicolon, angle brackets, ?, backslash, ~) or any whitespace code point in the
// listed ranges. "save/slot1" passes, while "my save" and "a:b" fail. An empty name has no
// characters, so it passes.
bool IsValidSharedObjectName(const char* utf8) {
  for (const char* cursor = utf8; *cursor;) {
    // Decoding UTF-8 lets multi-byte whitespace such as U+3000 be tested as one code point. The
    // strchr test is limited to c below 0x80, so larger values are never narrowed into a list
    // match.
    const uint32_t c = UTF8::DecodeNextChar(&cursor);
    if (c < 0x80 && std::strchr(" #%&',:;<>?\\~", int(c))) return false;
    const bool space = (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0x1680 || c == 0x180E ||
                       (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
    if (space) return false;
  }
  return true;
}

namespace {

// The class object keeps the registry: one shared object per key, for as long as the class lives.
class SharedObjectClass : public Class {
 public:
  explicit SharedObjectClass(ClassTraits* traits) : Class(traits) {}
  // Visits every registry value, so cached shared objects, and through them their data, live as
  // long as the class object.
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    Class::VisitChildren(collector, visit);
    for (auto& entry : registry) Value::VisitChild(collector, entry.second, visit);
  }
  // Keys are built by getLocal as localPath + ":" + name.
  std::unordered_map<std::string, Value> registry;
};

// Throws a type error and returns null when this is not a SharedObjectInstance, so callers must
// stop on null.
SharedObjectInstance* SharedObjectOfThis(VM& vm, const Value& v) {
  auto* so = v.IsObject() && v.GetObject() ? dynamic_cast<SharedObjectInstance*>(v.GetObject()) : nullptr;
  if (!so) vm.ThrowTypeError(VM::Error(vm, 1034));
  return so;
}

// A String argument's text: "" for a missing, null or undefined one.
std::string SharedObjectTextArg(VM& vm, unsigned argc, Value* argv, unsigned i) {
  // An index at or past argc counts as missing, and a failed conversion also yields "".
  if (i >= argc || argv[i].IsNullOrUndefined()) return std::string();
  ASString s = vm.GetBuiltin(0);
  if (!argv[i].ToString(s)) return std::string();
  return std::string(s.ToCStr(), s.GetSize());
}

// Used by flush on Name and LocalPath. A LocalPath left null by a path-less getLocal reads as "",
// the same path text getLocal loaded with.
std::string SharedObjectTextOf(VM& vm, const Value& v) {
  ASString s = vm.GetBuiltin(0);
  if (v.IsNullOrUndefined() || !v.ToString(s)) return std::string();
  return std::string(s.ToCStr(), s.GetSize());
}

// The movie's state of a type, counted for the caller, or null.
State* SharedObjectMovieState(VM& vm, StateType type) {
  // GetStateAddRef raises the state's count, so every non-null result must be released by the
  // caller, as getLocal and flush do.
  MovieImpl* movie = MovieImplOf(vm);
  return movie ? movie->GetStateBag()->GetStateAddRef(type) : nullptr;
}

// The stored bytes decoded into data; false when the value is a class object. Bytes that do not
// decode, or decode to something that is no object, leave data an empty Object.
bool SharedObjectLoadData(VM& vm, SharedObjectInstance& so, const std::vector<uint8_t>& stored) {
  GcPtr<Object> made;
  // The stored bytes are copied into a fresh ByteArray so Amf3Read can decode them.
  vm.MakeByteArray(made);
  auto* bytes = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
  Value value;
  if (bytes && bytes->AssignBytes(stored.data(), stored.size()) && Amf3Read(*bytes, value)) {
    Object* object = value.IsObject() ? value.GetObject() : nullptr;
    // A decoded class object is refused, and getLocal then returns null without caching the
    // instance.
    if (object && dynamic_cast<Class*>(object)) return false;
    if (object) {
      so.Data = value;
      return true;
    }
  }
  // Reaching here means the read failed or produced a non-object. Any exception the read raised is
  // cleared so getLocal can continue with an empty Object.
  vm.ClearException();
  return true;
}

void SharedObjectGetLocal(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  // getLocal must be called on the SharedObjectClass. On anything else it returns without throwing
  // and without setting result.
  auto* cls = thisValue.IsObject() ? dynamic_cast<SharedObjectClass*>(thisValue.GetObject()) : nullptr;
  if (!cls) return;
  const std::string name = SharedObjectTextArg(vm, argc, argv, 0);
  const bool hasPath = argc > 1 && !argv[1].IsNullOrUndefined();
  const std::string localPath = SharedObjectTextArg(vm, argc, argv, 1);
  // getLocal("prefs") gives key ":prefs", and getLocal("prefs", "/") gives "/:prefs". A null path
  // and a "" path both give ":prefs", so whichever call comes first decides whether LocalPath is
  // null or an empty String.
  const std::string key = localPath + ":" + name;
  auto found = cls->registry.find(key);
  // A cached instance is returned before the name is checked, so repeat lookups skip validation
  // and loading.
  if (found != cls->registry.end()) {
    result = found->second;
    return;
  }
  // From here on, every early return leaves null as the result and adds nothing to the registry.
  result.SetNull();
  if (!IsValidSharedObjectName(name.c_str())) return;
  Value made;
  // The instance is constructed with no arguments; name and path are set on it afterwards.
  cls->Construct(made, 0, nullptr);
  auto* so = made.IsObject() ? dynamic_cast<SharedObjectInstance*>(made.GetObject()) : nullptr;
  if (!so) return;
  so->Name.AssignString(vm.MakeString(name.data(), name.size()));
  // LocalPath is null when no path argument was given, and flush reads that back as "".
  if (hasPath) {
    so->LocalPath.AssignString(vm.MakeString(localPath.data(), localPath.size()));
  } else {
    so->LocalPath.SetNull();
  }
  bool loaded = false;
  // With no store the instance still gets an empty Object and is cached, so nothing is loaded and
  // a later flush throws.
  if (auto* store = static_cast<SharedObjectStore*>(SharedObjectMovieState(vm, State_SharedObjectStore))) {
    auto* opener = static_cast<FileOpener*>(SharedObjectMovieState(vm, State_FileOpener));
    std::vector<uint8_t> stored;
    // opener may be null; it is passed through as is and released only when non-null. Both states
    // are released before the bytes are decoded.
    loaded = store->Load(name.c_str(), localPath.c_str(), opener, stored);
    if (opener) opener->Release();
    store->Release();
    // When Load returns false, data stays null and is replaced by an empty Object below.
    if (loaded && !SharedObjectLoadData(vm, *so, stored)) return;
  }
  // No store, a failed load and undecodable bytes all end here with data as a new empty Object.
  if (!so->Data.IsObject() || !so->Data.GetObject()) {
    GcPtr<Object> empty;
    vm.MakeObject(empty);
    if (!empty) return;
    so->Data.AssignObject(empty.Get());
  }
  // The instance is cached only once data is an object, so a build that failed earlier is retried
  // on the next call.
  cls->registry.emplace(key, made);
  result = made;
}

void SharedObjectDataGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (SharedObjectInstance* so = SharedObjectOfThis(vm, thisValue)) result = so->Data;
}

void SharedObjectFlush(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  SharedObjectInstance* so = SharedObjectOfThis(vm, thisValue);
  if (!so) return;
  // Without a store nothing can be saved, so flush throws instead of returning a status.
  auto* store = static_cast<SharedObjectStore*>(SharedObjectMovieState(vm, State_SharedObjectStore));
  if (!store) {
    vm.ThrowError(VM::Error(vm, 1501));
    return;
  }
  GcPtr<Object> made;
  vm.MakeByteArray(made);
  auto* bytes = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
  // A failed AMF3 write releases the store and returns without throwing and without a result.
  if (!bytes || !Amf3Write(*bytes, so->Data)) {
    store->Release();
    return;
  }
  // The encoded bytes are copied out of the ByteArray before the save call.
  const std::vector<uint8_t> data(bytes->GetData(), bytes->GetData() + bytes->GetLength());
  auto* opener = static_cast<FileOpener*>(SharedObjectMovieState(vm, State_FileOpener));
  const std::string name = SharedObjectTextOf(vm, so->Name);
  const std::string localPath = SharedObjectTextOf(vm, so->LocalPath);
  const bool saved = store->Save(name.c_str(), localPath.c_str(), opener, data);
  if (opener) opener->Release();
  store->Release();
  // Opener and store are both released before a failed save throws.
  if (!saved) {
    vm.ThrowError(VM::Error(vm, 1501));
    return;
  }
  // The text equals SharedObjectFlushStatus.FLUSHED; PENDING is never returned here.
  result.AssignString(vm.MakeString("flushed"));
}

template <const char* Member>
void SharedObjectInstanceStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // Logs "The method instance::SharedObject::<member>() is not implemented". Getter and setter
  // names carry Get or Set to tell them apart.
  LogInstanceStub(vm, "SharedObject", Member);
}

// Unlike the instance stubs, this logs with the class_:: prefix and writes null as the result.
void SharedObjectGetRemote(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, "The method class_::SharedObject::getRemote() is not implemented\n");
  result.SetNull();
}

constexpr char kSoClientGet[] = "clientGet";
constexpr char kSoClientSet[] = "clientSet";
constexpr char kSoDefaultObjectEncodingSet[] = "defaultObjectEncodingSet";
constexpr char kSoFpsSet[] = "fpsSet";
constexpr char kSoObjectEncodingGet[] = "objectEncodingGet";
constexpr char kSoObjectEncodingSet[] = "objectEncodingSet";
constexpr char kSoSizeGet[] = "sizeGet";
constexpr char kSoClear[] = "clear";
constexpr char kSoClose[] = "close";
constexpr char kSoConnect[] = "connect";
constexpr char kSoSend[] = "send";
constexpr char kSoSetDirty[] = "setDirty";
constexpr char kSoSetProperty[] = "setProperty";

const ClassTypeRecord* const kSoObjectResult[1] = {&kObjectType};
const ClassTypeRecord* const kSoStringResult[1] = {&kStringType};
// Setters read their argument's type from the second entry.
const ClassTypeRecord* const kSoUIntResult[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kSoSharedObjectResult[1] = {&kSharedObjectType};
constexpr uint32_t kSoGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSoSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kSoAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// Only data and flush do work, and the rest log. client and objectEncoding appear as both getter
// and setter.
const MethodThunkEntry kSharedObjectMethods[] = {
    {&SharedObjectDataGet, kSoObjectResult, "data", nullptr, kSoGetter, nullptr},
    {&SharedObjectFlush, kSoStringResult, "flush", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectInstanceStub<kSoClientGet>, kUntypedArgs, "client", nullptr, kSoGetter, nullptr},
    {&SharedObjectInstanceStub<kSoClientSet>, kUntypedArgs, "client", nullptr, kSoSetter, nullptr},
    {&SharedObjectInstanceStub<kSoDefaultObjectEncodingSet>, kUntypedArgs, "defaultObjectEncoding", nullptr, kSoSetter, nullptr},
    {&SharedObjectInstanceStub<kSoFpsSet>, kUntypedArgs, "fps", nullptr, kSoSetter, nullptr},
    {&SharedObjectInstanceStub<kSoObjectEncodingGet>, kSoUIntResult, "objectEncoding", nullptr, kSoGetter, nullptr},
    {&SharedObjectInstanceStub<kSoObjectEncodingSet>, kSoUIntResult, "objectEncoding", nullptr, kSoSetter, nullptr},
    {&SharedObjectInstanceStub<kSoSizeGet>, kSoUIntResult, "size", nullptr, kSoGetter, nullptr},
    {&SharedObjectInstanceStub<kSoClear>, kUntypedArgs, "clear", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectInstanceStub<kSoClose>, kUntypedArgs, "close", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectInstanceStub<kSoConnect>, kUntypedArgs, "connect", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectInstanceStub<kSoSend>, kUntypedArgs, "send", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectInstanceStub<kSoSetDirty>, kUntypedArgs, "setDirty", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectInstanceStub<kSoSetProperty>, kUntypedArgs, "setProperty", nullptr, kSoAnyArgs, nullptr},
};

// These class-side methods are counted into kSharedObjectType's class method slot, and getLocal's
// result type is SharedObject.
const MethodThunkEntry kSharedObjectClassMethods[] = {
    {&SharedObjectGetLocal, kSoSharedObjectResult, "getLocal", nullptr, kSoAnyArgs, nullptr},
    {&SharedObjectGetRemote, kUntypedArgs, "getRemote", nullptr, kSoAnyArgs, nullptr},
};

// Passing SharedObjectClass as the class object type is what gives getLocal its registry.
GcPtr<ClassTraits>& SharedObjectFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<SharedObjectInstance>, SharedObjectClass>(
      out, vm, kSharedObjectClassInfo, 0);
}

// These name and value pairs become class constants, and kSharedObjectFlushStatusType's member
// count is taken from the same array.
constexpr StringConstant kFlushStatusConstants[] = {{"FLUSHED", "flushed"}, {"PENDING", "pending"}};
using FlushStatusClass = ConstantsClass<kFlushStatusConstants, std::size(kFlushStatusConstants)>;
constexpr FlushStatusClass::Members kFlushStatusMembers;

GcPtr<ClassTraits>& FlushStatusFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, FlushStatusClass>(out, vm, kSharedObjectFlushStatusClassInfo, 0);
}

}  // namespace

// The instance size must be sizeof(SharedObjectInstance) to match the NativeInstanceTraits used in
// SharedObjectFactory.
const ClassTypeRecord kSharedObjectType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(SharedObjectInstance)),
                                           uint16_t(std::size(kSharedObjectClassMethods)), 0,
                                           uint16_t(std::size(kSharedObjectMethods)), 0, "SharedObject", "flash.net",
                                           &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kSharedObjectClassInfo = {&kSharedObjectType, &SharedObjectFactory, kSharedObjectClassMethods, nullptr,
                                                kSharedObjectMethods, nullptr};

const ClassTypeRecord kSharedObjectFlushStatusType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0,
                                                      uint16_t(std::size(kFlushStatusConstants)), 0, 0,
                                                      "SharedObjectFlushStatus", "flash.net", &kObjectType, kNoInterfaces};
// The constants are class members taken from kFlushStatusMembers.entries, and the class has no
// methods.
const ClassInfoRecord kSharedObjectFlushStatusClassInfo = {&kSharedObjectFlushStatusType, &FlushStatusFactory, nullptr,
                                                           kFlushStatusMembers.entries, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
