/*
 * Builds the flash.net classes NetConnection, LocalConnection, FileReferenceList, FileFilter,
 * Responder and ObjectEncoding, plus two interfaces, from static tables. Each class pairs a
 * ClassTypeRecord, whose counts must match the lengths of its method and member arrays, with a
 * ClassInfoRecord that names a factory and those arrays. NetConnection's members log a per-member
 * warning through LogInstanceStub, except connect, which does nothing. Every member of the other
 * classes routes to NotImplementedThunk. The three dispatcher classes get EventDispatcherInstance
 * instances, FileFilter and Responder get plain object instances, and ObjectEncoding gets a class
 * object that carries its three constants in raw storage.
 */
#include "uikit/orl/as3/classes/net/connection_stubs.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Getter, setter and any-argument method kinds are packed once here and reused by every table in
// this file.
constexpr uint32_t kNcGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kNcSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kNcAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
// Ordinary classes carry only Flag_Present, and the two interfaces add Flag_Interface to it.
constexpr uint32_t kNcPlain = ClassTypeRecord::Flag_Present;
constexpr uint32_t kNcInterface = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface;

// ---- NetConnection ----

template <const char* Member>
void NetNetStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // For clientGet the log reads "The method instance::NetConnection::clientGet() is not
  // implemented". The stub never writes result.
  LogInstanceStub(vm, "NetConnection", Member);
}

// connect does nothing at all: no log, no event, no error.
void NetConnect(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) {}

// Each member name is its own named array because a const char* template argument must point at an
// object with linkage, which a string literal is not. Getter and setter pairs get distinct names
// such as clientGet and clientSet, so the log tells them apart.
constexpr char kNcClientGet[] = "clientGet";
constexpr char kNcClientSet[] = "clientSet";
constexpr char kNcConnectedGet[] = "connectedGet";
constexpr char kNcConnectedProxyTypeGet[] = "connectedProxyTypeGet";
constexpr char kNcDefaultObjectEncodingSet[] = "defaultObjectEncodingSet";
constexpr char kNcObjectEncodingGet[] = "objectEncodingGet";
constexpr char kNcObjectEncodingSet[] = "objectEncodingSet";
constexpr char kNcProxyTypeGet[] = "proxyTypeGet";
constexpr char kNcProxyTypeSet[] = "proxyTypeSet";
constexpr char kNcUriGet[] = "uriGet";
constexpr char kNcUsingTLSGet[] = "usingTLSGet";
constexpr char kNcAddHeader[] = "addHeader";
constexpr char kNcCall[] = "call";
constexpr char kNcClose[] = "close";

// Lists that serve setters have two entries, because setters read their argument's type from the
// second one. The Boolean list has one entry because it serves only getters.
const ClassTypeRecord* const kNcBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kNcStringResult[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kNcUIntResult[2] = {&kUIntType, &kUIntType};

// The row count feeds kNetConnectionType's instance method count through std::size, so adding a
// row needs no other change here. client, objectEncoding and proxyType each appear twice under the
// same name, once as getter and once as setter.
const MethodThunkEntry kNetConnectionMethods[] = {
    {&NetNetStub<kNcClientGet>, kUntypedArgs, "client", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcClientSet>, kUntypedArgs, "client", nullptr, kNcSetter, nullptr},
    {&NetNetStub<kNcConnectedGet>, kNcBooleanResult, "connected", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcConnectedProxyTypeGet>, kNcStringResult, "connectedProxyType", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcDefaultObjectEncodingSet>, kUntypedArgs, "defaultObjectEncoding", nullptr, kNcSetter, nullptr},
    {&NetNetStub<kNcObjectEncodingGet>, kNcUIntResult, "objectEncoding", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcObjectEncodingSet>, kNcUIntResult, "objectEncoding", nullptr, kNcSetter, nullptr},
    {&NetNetStub<kNcProxyTypeGet>, kNcStringResult, "proxyType", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcProxyTypeSet>, kNcStringResult, "proxyType", nullptr, kNcSetter, nullptr},
    {&NetNetStub<kNcUriGet>, kNcStringResult, "uri", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcUsingTLSGet>, kNcBooleanResult, "usingTLS", nullptr, kNcGetter, nullptr},
    {&NetNetStub<kNcAddHeader>, kUntypedArgs, "addHeader", nullptr, kNcAnyArgs, nullptr},
    {&NetNetStub<kNcCall>, kUntypedArgs, "call", nullptr, kNcAnyArgs, nullptr},
    {&NetNetStub<kNcClose>, kUntypedArgs, "close", nullptr, kNcAnyArgs, nullptr},
    {&NetConnect, kUntypedArgs, "connect", nullptr, kNcAnyArgs, nullptr},
};

// ---- the classes whose members are the machine's not-implemented report ----

#define CALYXA_NET_STUB(name, kind) {&NotImplementedThunk, kUntypedArgs, name, nullptr, kind, nullptr}

// Every row names NotImplementedThunk, so these classes share the machine's generic report rather
// than a per-class log line. The getter and setter kinds still make each name a property.
const MethodThunkEntry kLocalConnectionMethods[] = {
    CALYXA_NET_STUB("client", kNcGetter),      CALYXA_NET_STUB("client", kNcSetter),  CALYXA_NET_STUB("domain", kNcGetter),
    CALYXA_NET_STUB("allowDomain", kNcAnyArgs), CALYXA_NET_STUB("allowInsecureDomain", kNcAnyArgs),
    CALYXA_NET_STUB("close", kNcAnyArgs),       CALYXA_NET_STUB("connect", kNcAnyArgs), CALYXA_NET_STUB("send", kNcAnyArgs),
};
const MethodThunkEntry kFileReferenceListMethods[] = {
    CALYXA_NET_STUB("fileList", kNcGetter),
    CALYXA_NET_STUB("browse", kNcAnyArgs),
};
const MethodThunkEntry kFileFilterMethods[] = {
    CALYXA_NET_STUB("description", kNcGetter), CALYXA_NET_STUB("description", kNcSetter), CALYXA_NET_STUB("extension", kNcGetter),
    CALYXA_NET_STUB("extension", kNcSetter),   CALYXA_NET_STUB("macType", kNcGetter),     CALYXA_NET_STUB("macType", kNcSetter),
};
// This table is ObjectEncoding's only method, a setter counted into kObjectEncodingType's class
// method slot, not the instance slot.
const MethodThunkEntry kObjectEncodingClassMethods[] = {
    CALYXA_NET_STUB("dynamicPropertyWriter", kNcSetter),
};
const MethodThunkEntry kIDynamicPropertyOutputMethods[] = {CALYXA_NET_STUB("writeDynamicProperty", kNcAnyArgs)};
const MethodThunkEntry kIDynamicPropertyWriterMethods[] = {CALYXA_NET_STUB("writeDynamicProperties", kNcAnyArgs)};

// ---- ObjectEncoding: AMF0 0, AMF3 3, DEFAULT 3 ----

constexpr unsigned kEncodingOffset = (sizeof(Class) + 7) & ~7u;

// kEncodingOffset rounds sizeof(Class) up to a multiple of 8, so a 52-byte Class would give offset
// 56; the constants live just past the Class part of this object.
class ObjectEncodingClass : public Class {
 public:
  explicit ObjectEncodingClass(ClassTraits* traits) : Class(traits) {
    const uint32_t values[3] = {0, 3, 3};
    // Writes AMF0, AMF3 and DEFAULT as three consecutive uint32 values: 0 at the offset, 3 at
    // offset+4 and 3 at offset+8.
    std::memcpy(reinterpret_cast<char*>(this) + kEncodingOffset, values, sizeof(values));
  }
};

// Each entry reads one Storage_UInt from the same bytes the constructor wrote, so the offsets here
// and the order of values there must stay in step.
const MemberSlotEntry kObjectEncodingMembers[] = {
    {"AMF0", nullptr, PackMember(kEncodingOffset, Storage_UInt, true)},
    {"AMF3", nullptr, PackMember(kEncodingOffset + 4, Storage_UInt, true)},
    {"DEFAULT", nullptr, PackMember(kEncodingOffset + 8, Storage_UInt, true)},
};

// The template is keyed by a ClassInfoRecord reference, so each dispatcher class gets its own
// instantiation whose instances are EventDispatcherInstance objects. The trailing 0 is the same in
// every factory here.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& NetDispatcherFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventDispatcherInstance>>(out, vm, Info, 0);
}

// This is the same factory shape for FileFilter and Responder, whose instances are plain objects.
template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& NetPlainFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits>(out, vm, Info, 0);
}

// Passes ObjectEncodingClass as the class object type, so its constructor fills the constants when
// the class is built.
GcPtr<ClassTraits>& ObjectEncodingFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ObjectEncodingClass>(out, vm, kObjectEncodingClassInfo, 0);
}

// Every record here uses the same field order: flags, instance size, class method count, class
// member count, instance method count, instance member count, name, package, base type and
// interfaces. The dispatcher classes use sizeof(EventDispatcherInstance) to match the instances
// their factory builds.
const ClassTypeRecord kNetConnectionType = {kNcPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                            uint16_t(std::size(kNetConnectionMethods)), 0, "NetConnection", "flash.net",
                                            &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kLocalConnectionType = {kNcPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                              uint16_t(std::size(kLocalConnectionMethods)), 0, "LocalConnection", "flash.net",
                                              &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kFileReferenceListType = {kNcPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                                uint16_t(std::size(kFileReferenceListMethods)), 0, "FileReferenceList",
                                                "flash.net", &kEventDispatcherType, kNoInterfaces};
// FileFilter and ObjectEncoding add Flag_Final, and the plain-object classes declare a fixed
// instance size of 64.
const ClassTypeRecord kFileFilterType = {kNcPlain | ClassTypeRecord::Flag_Final, 64, 0, 0, uint16_t(std::size(kFileFilterMethods)), 0,
                                         "FileFilter", "flash.net", &kObjectType, kNoInterfaces};
const ClassTypeRecord kResponderType = {kNcPlain, 64, 0, 0, 0, 0, "Responder", "flash.net", &kObjectType, kNoInterfaces};
const ClassTypeRecord kObjectEncodingType = {kNcPlain | ClassTypeRecord::Flag_Final, 64, uint16_t(std::size(kObjectEncodingClassMethods)),
                                             uint16_t(std::size(kObjectEncodingMembers)), 0, 0, "ObjectEncoding", "flash.net",
                                             &kObjectType, kNoInterfaces};
// The interfaces write their method count as the literal 1, which must match their one-row method
// arrays.
const ClassTypeRecord kIDynamicPropertyOutputType = {kNcInterface, 64, 0, 0, 1, 0, "IDynamicPropertyOutput", "flash.net",
                                                     &kObjectType, kNoInterfaces};
const ClassTypeRecord kIDynamicPropertyWriterType = {kNcInterface, 64, 0, 0, 1, 0, "IDynamicPropertyWriter", "flash.net",
                                                     &kObjectType, kNoInterfaces};

}  // namespace

// The info records sit outside the anonymous namespace so the header's extern declarations resolve
// to them. Each factory template can name its own record because the record's name is in scope
// inside its initializer. Field order is type, factory, class methods, class members, instance
// methods, instance members.
const ClassInfoRecord kNetConnectionClassInfo = {&kNetConnectionType, &NetDispatcherFactory<kNetConnectionClassInfo>, nullptr, nullptr,
                                                 kNetConnectionMethods, nullptr};
const ClassInfoRecord kLocalConnectionClassInfo = {&kLocalConnectionType, &NetDispatcherFactory<kLocalConnectionClassInfo>, nullptr,
                                                   nullptr, kLocalConnectionMethods, nullptr};
const ClassInfoRecord kFileReferenceListClassInfo = {&kFileReferenceListType, &NetDispatcherFactory<kFileReferenceListClassInfo>,
                                                     nullptr, nullptr, kFileReferenceListMethods, nullptr};
const ClassInfoRecord kFileFilterClassInfo = {&kFileFilterType, &NetPlainFactory<kFileFilterClassInfo>, nullptr, nullptr,
                                              kFileFilterMethods, nullptr};
const ClassInfoRecord kResponderClassInfo = {&kResponderType, &NetPlainFactory<kResponderClassInfo>, nullptr, nullptr, nullptr, nullptr};
// ObjectEncoding is the only class here with class-side tables: its setter and its three constants
// fill the class slots, and it has no instance methods.
const ClassInfoRecord kObjectEncodingClassInfo = {&kObjectEncodingType, &ObjectEncodingFactory, kObjectEncodingClassMethods,
                                                  kObjectEncodingMembers, nullptr, nullptr};
// The interfaces are built by CanonicalFactory instead of a BuildLibraryClass wrapper.
const ClassInfoRecord kIDynamicPropertyOutputClassInfo = {&kIDynamicPropertyOutputType,
                                                          &CanonicalFactory<kIDynamicPropertyOutputClassInfo>, nullptr, nullptr,
                                                          kIDynamicPropertyOutputMethods, nullptr};
const ClassInfoRecord kIDynamicPropertyWriterClassInfo = {&kIDynamicPropertyWriterType,
                                                          &CanonicalFactory<kIDynamicPropertyWriterClassInfo>, nullptr, nullptr,
                                                          kIDynamicPropertyWriterMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
