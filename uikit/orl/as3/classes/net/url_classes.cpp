/*
 * Gives scripts the flash.net request classes. URLRequest and URLRequestHeader keep their
 * properties in C++ Value fields, which typed getter and setter thunks read and write through
 * member pointers. URLVariables stores each decoded pair as a dynamic public property, and its
 * toString walks those same properties back into escaped text. URLRequestMethod and
 * URLLoaderDataFormat are constant-only classes built from string tables. Every URLStream member
 * routes to the shared not-implemented thunk. Each class is described by a type record and a class
 * info record, and kURLClassList hands all of them, together with URLLoader, to the VM.
 */
#include "uikit/orl/as3/classes/net/url_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/net/url_loader.h"
#include "uikit/orl/as3/classes/net/url_variables_codec.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Package name shared by every type record below, so each class is registered under "flash.net".
constexpr const char* kNetPackage = "flash.net";

// The value as a String value; false when its conversion raised.
bool ToStringValue(VM& vm, const Value& v, Value& out) {
  // Starts from builtin string 0, which ToString overwrites. On failure, out is left untouched and
  // the conversion's error is left to the caller.
  ASString text = vm.GetBuiltin(0);
  if (!v.ToString(text)) return false;
  out.AssignString(text);
  return true;
}

// Logs the class's own not-implemented line.
void LogNotImplemented(VM& vm, const char* text) {
  // Only writes when the VM has an output sink; with none, the message is dropped.
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text);
}

}  // namespace

// ---- URLRequest ----

URLRequestInstance::URLRequestInstance(InstanceTraits* traits) : ObjectInstance(traits) {
  // Defaults a new request reads back: url and contentType come from builtin string 0 (the tests
  // read both as ""), method is "GET" and requestHeaders is a fresh empty array. Data keeps its
  // default, which reads as undefined.
  VM& vm = GetVM();
  Url.AssignString(vm.GetBuiltin(0));
  Method.AssignString(vm.MakeConstString("GET"));
  ContentType.AssignString(vm.GetBuiltin(0));
  GcPtr<Object> headers;
  vm.MakeArray(headers);
  // If MakeArray yields nothing, RequestHeaders keeps its default value rather than pointing at a
  // null object.
  if (headers) RequestHeaders.AssignObject(headers.Get());
}

// Reports Data and RequestHeaders to the collector, after the base class has visited its own
// children.
void URLRequestInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, Data, visit);
  Value::VisitChild(collector, RequestHeaders, visit);
}

void URLRequestInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Only the first argument is used. If its conversion raises, Url keeps its default and the error
  // stays pending.
  if (argc > 0) ToStringValue(GetVM(), argv[0], Url);
}

URLRequestInstance* AsURLRequest(const Value& v) {
  // Yields null for primitives, null objects and objects of any other class, so callers can test
  // the result before using it.
  return v.IsObject() && v.GetObject() ? dynamic_cast<URLRequestInstance*>(v.GetObject()) : nullptr;
}

namespace {

// Shared guard for the accessors: when this is not a URLRequest, it throws a TypeError and returns
// null, and each caller then does nothing.
URLRequestInstance* RequestOfThis(VM& vm, const Value& thisValue) {
  URLRequestInstance* request = AsURLRequest(thisValue);
  if (!request) vm.ThrowTypeError(VM::Error(vm, 1034));
  return request;
}

// One instantiation per field, so url, data, method, contentType and requestHeaders share this
// body and differ only in the member pointer.
template <Value URLRequestInstance::*Field>
void RequestGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (URLRequestInstance* r = RequestOfThis(vm, thisValue)) result.Assign(r->*Field);
}

// Stores the argument exactly as it arrives, so any conversion to String comes from the typed
// setter entry.
template <Value URLRequestInstance::*Field>
void RequestSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  URLRequestInstance* r = RequestOfThis(vm, thisValue);
  if (!r || !argc) return;
  // Typed String setters receive the null string for null; it stays null.
  (r->*Field).Assign(argv[0]);
}

// Declared ahead because URLRequestHeaderInstance is only defined further down, while the
// requestHeaders setter needs the check now.
bool IsRequestHeader(const Value& v);

// A non-array argument, null included, is stored as given. An array is stored only when every
// element at index 0 up to its length is a URLRequestHeader, so ["X-B: 2"] leaves the previous
// list in place.
void RequestHeadersSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  URLRequestInstance* r = RequestOfThis(vm, thisValue);
  if (!r || !argc) return;
  if (ArrayInstance* array = argv[0].IsObject() && argv[0].GetObject() ? dynamic_cast<ArrayInstance*>(argv[0].GetObject()) : nullptr) {
    // An array holding anything but headers is ignored, silently.
    for (uint64_t i = 0; i < array->GetLength(); ++i) {
      if (!IsRequestHeader(array->At(uint32_t(i)))) return;
    }
  }
  r->RequestHeaders.Assign(argv[0]);
}

// Each generated thunk only logs its own message and produces no result.
#define CALYXA_REQUEST_STUB(Name, Text)                                                                    \
  void Name(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) { LogNotImplemented(vm, Text); }

CALYXA_REQUEST_STUB(AuthenticateGet, "The method URLRequest::authenticateGet() is not implemented\n")
CALYXA_REQUEST_STUB(AuthenticateSet, "The method URLRequest::authenticateSet() is not implemented\n")
CALYXA_REQUEST_STUB(CacheResponseGet, "The method URLRequest::cacheResponseGet() is not implemented\n")
CALYXA_REQUEST_STUB(CacheResponseSet, "The method URLRequest::cacheResponseSet() is not implemented\n")
CALYXA_REQUEST_STUB(DigestGet, "The method URLRequest::digestGet() is not implemented\n")
CALYXA_REQUEST_STUB(DigestSet, "The method URLRequest::digestSet() is not implemented\n")
CALYXA_REQUEST_STUB(FollowRedirectsGet, "The method URLRequest::followRedirectsGet() is not implemented\n")
CALYXA_REQUEST_STUB(FollowRedirectsSet, "The method URLRequest::followRedirectsSet() is not implemented\n")
CALYXA_REQUEST_STUB(ManageCookiesGet, "The method URLRequest::manageCookiesGet() is not implemented\n")
CALYXA_REQUEST_STUB(ManageCookiesSet, "The method URLRequest::manageCookiesSet() is not implemented\n")
CALYXA_REQUEST_STUB(UseCacheGet, "The method URLRequest::useCacheGet() is not implemented\n")
CALYXA_REQUEST_STUB(UseCacheSet, "The method URLRequest::useCacheSet() is not implemented\n")
CALYXA_REQUEST_STUB(UserAgentGet, "The method URLRequest::userAgentGet() is not implemented\n")
CALYXA_REQUEST_STUB(UserAgentSet, "The method URLRequest::userAgentSet() is not implemented\n")

const ClassTypeRecord* const kStringAccessor[2] = {&kStringType, &kStringType};
// Type lists for the accessor entries; each property's getter and setter point to the same list.
// The null entries of kAnyAccessor are used for data, which takes any value.
const ClassTypeRecord* const kBooleanAccessor[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kArrayAccessor[2] = {&kArrayType, &kArrayType};
const ClassTypeRecord* const kAnyAccessor[2] = {nullptr, nullptr};
// Getters pack zero as both argument counts and setters pack one, so a setter is called with
// exactly one argument.
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// Two entries per property name, a getter and a setter. From authenticate onward, both entries go
// to the logging stubs, so reads yield nothing and writes are discarded.
const MethodThunkEntry kURLRequestMethods[] = {
    {&RequestGet<&URLRequestInstance::Url>, kStringAccessor, "url", nullptr, kGetter, nullptr},
    {&RequestSet<&URLRequestInstance::Url>, kStringAccessor, "url", nullptr, kSetter, nullptr},
    {&RequestGet<&URLRequestInstance::Data>, kAnyAccessor, "data", nullptr, kGetter, nullptr},
    {&RequestSet<&URLRequestInstance::Data>, kAnyAccessor, "data", nullptr, kSetter, nullptr},
    {&RequestGet<&URLRequestInstance::Method>, kStringAccessor, "method", nullptr, kGetter, nullptr},
    {&RequestSet<&URLRequestInstance::Method>, kStringAccessor, "method", nullptr, kSetter, nullptr},
    {&RequestGet<&URLRequestInstance::ContentType>, kStringAccessor, "contentType", nullptr, kGetter, nullptr},
    {&RequestSet<&URLRequestInstance::ContentType>, kStringAccessor, "contentType", nullptr, kSetter, nullptr},
    {&RequestGet<&URLRequestInstance::RequestHeaders>, kArrayAccessor, "requestHeaders", nullptr, kGetter, nullptr},
    {&RequestHeadersSet, kArrayAccessor, "requestHeaders", nullptr, kSetter, nullptr},
    {&AuthenticateGet, kBooleanAccessor, "authenticate", nullptr, kGetter, nullptr},
    {&AuthenticateSet, kBooleanAccessor, "authenticate", nullptr, kSetter, nullptr},
    {&CacheResponseGet, kBooleanAccessor, "cacheResponse", nullptr, kGetter, nullptr},
    {&CacheResponseSet, kBooleanAccessor, "cacheResponse", nullptr, kSetter, nullptr},
    {&DigestGet, kStringAccessor, "digest", nullptr, kGetter, nullptr},
    {&DigestSet, kStringAccessor, "digest", nullptr, kSetter, nullptr},
    {&FollowRedirectsGet, kBooleanAccessor, "followRedirects", nullptr, kGetter, nullptr},
    {&FollowRedirectsSet, kBooleanAccessor, "followRedirects", nullptr, kSetter, nullptr},
    {&ManageCookiesGet, kBooleanAccessor, "manageCookies", nullptr, kGetter, nullptr},
    {&ManageCookiesSet, kBooleanAccessor, "manageCookies", nullptr, kSetter, nullptr},
    {&UseCacheGet, kBooleanAccessor, "useCache", nullptr, kGetter, nullptr},
    {&UseCacheSet, kBooleanAccessor, "useCache", nullptr, kSetter, nullptr},
    {&UserAgentGet, kStringAccessor, "userAgent", nullptr, kGetter, nullptr},
    {&UserAgentSet, kStringAccessor, "userAgent", nullptr, kSetter, nullptr},
};

// ---- URLRequestHeader ----

class URLRequestHeaderInstance : public ObjectInstance {
 public:
  // Name and value start as builtin string 0, so a header built without arguments reads back empty
  // strings.
  explicit URLRequestHeaderInstance(InstanceTraits* traits) : ObjectInstance(traits) {
    Name.AssignString(GetVM().GetBuiltin(0));
    Text.AssignString(GetVM().GetBuiltin(0));
  }
  void AS3Constructor(unsigned argc, const Value* argv) override {
    // A name whose conversion raises stops the constructor before the value is converted, leaving
    // Text at its default.
    if (argc > 0 && !ToStringValue(GetVM(), argv[0], Name)) return;
    if (argc > 1) ToStringValue(GetVM(), argv[1], Text);
  }
  Value Name;
  Value Text;
};

// Used by the requestHeaders setter to check each array element.
bool IsRequestHeader(const Value& v) {
  return v.IsObject() && v.GetObject() && dynamic_cast<URLRequestHeaderInstance*>(v.GetObject());
}

// Same shape as RequestGet, but the this-check is inline and returns right after throwing the
// TypeError.
template <Value URLRequestHeaderInstance::*Field>
void HeaderGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* h = thisValue.IsObject() && thisValue.GetObject() ? dynamic_cast<URLRequestHeaderInstance*>(thisValue.GetObject()) : nullptr;
  if (!h) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  result.Assign(h->*Field);
}

template <Value URLRequestHeaderInstance::*Field>
void HeaderSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* h = thisValue.IsObject() && thisValue.GetObject() ? dynamic_cast<URLRequestHeaderInstance*>(thisValue.GetObject()) : nullptr;
  if (!h) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  // The value is stored as given, with no ToString here.
  if (argc) (h->*Field).Assign(argv[0]);
}

// The script property "value" is backed by the Text field.
const MethodThunkEntry kURLRequestHeaderMethods[] = {
    {&HeaderGet<&URLRequestHeaderInstance::Name>, kStringAccessor, "name", nullptr, kGetter, nullptr},
    {&HeaderSet<&URLRequestHeaderInstance::Name>, kStringAccessor, "name", nullptr, kSetter, nullptr},
    {&HeaderGet<&URLRequestHeaderInstance::Text>, kStringAccessor, "value", nullptr, kGetter, nullptr},
    {&HeaderSet<&URLRequestHeaderInstance::Text>, kStringAccessor, "value", nullptr, kSetter, nullptr},
};

// ---- URLVariables ----

void VariablesDecode(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  // Decodes into the existing object, so names that already exist are overwritten and all others
  // are kept.
  URLVariablesInstance* variables = AsURLVariables(thisValue);
  if (!variables) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  ASString text = vm.GetBuiltin(0);
  // With no argument, builtin string 0 is decoded. A failed conversion returns with its error
  // pending and decodes nothing.
  if (argc && !argv[0].ToString(text)) return;
  // Decode's result is not checked: a failed store has already left its exception pending.
  variables->Decode(text.ToCStr(), text.GetSize());
}

void VariablesToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  URLVariablesInstance* variables = AsURLVariables(thisValue);
  if (!variables) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  std::string text;
  // When encoding stops on a pending exception, result is left unassigned and the error
  // propagates.
  if (variables->Encode(text)) result.AssignString(vm.MakeString(text.data(), text.size()));
}

const ClassTypeRecord* const kDecodeArgs[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kToStringResult[1] = {&kStringType};

// decode takes exactly one argument and toString takes none.
const MethodThunkEntry kURLVariablesMethods[] = {
    {&VariablesDecode, kDecodeArgs, "decode", nullptr, PackMethod(0, 1, 1), nullptr},
    {&VariablesToString, kToStringResult, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

// ---- URLStream: no member of it works ----

#define CALYXA_STREAM_MEMBER(name, kind) {&NotImplementedThunk, kUntypedArgs, name, nullptr, kind, nullptr}
// Accepts any number of arguments, so a call such as readInt(1, 2) reaches the stub and is never
// refused by an argument count check.
constexpr uint32_t kAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// Every member, including the getters and setters, maps to NotImplementedThunk; the test expects
// readInt to raise no exception.
const MethodThunkEntry kURLStreamMethods[] = {
    CALYXA_STREAM_MEMBER("bytesAvailable", kGetter),   CALYXA_STREAM_MEMBER("connected", kGetter),
    CALYXA_STREAM_MEMBER("endian", kGetter),           CALYXA_STREAM_MEMBER("endian", kSetter),
    CALYXA_STREAM_MEMBER("objectEncoding", kGetter),   CALYXA_STREAM_MEMBER("objectEncoding", kSetter),
    CALYXA_STREAM_MEMBER("close", kAnyArgs),           CALYXA_STREAM_MEMBER("load", kAnyArgs),
    CALYXA_STREAM_MEMBER("readBoolean", kAnyArgs),     CALYXA_STREAM_MEMBER("readByte", kAnyArgs),
    CALYXA_STREAM_MEMBER("readBytes", kAnyArgs),       CALYXA_STREAM_MEMBER("readDouble", kAnyArgs),
    CALYXA_STREAM_MEMBER("readFloat", kAnyArgs),       CALYXA_STREAM_MEMBER("readInt", kAnyArgs),
    CALYXA_STREAM_MEMBER("readMultiByte", kAnyArgs),   CALYXA_STREAM_MEMBER("readObject", kAnyArgs),
    CALYXA_STREAM_MEMBER("readShort", kAnyArgs),       CALYXA_STREAM_MEMBER("readUnsignedByte", kAnyArgs),
    CALYXA_STREAM_MEMBER("readUnsignedInt", kAnyArgs), CALYXA_STREAM_MEMBER("readUnsignedShort", kAnyArgs),
    CALYXA_STREAM_MEMBER("readUTF", kAnyArgs),         CALYXA_STREAM_MEMBER("readUTFBytes", kAnyArgs),
};

// ---- constants ----

constexpr StringConstant kMethodConstants[] = {{"DELETE", "DELETE"}, {"GET", "GET"},   {"HEAD", "HEAD"},
                                               {"OPTIONS", "OPTIONS"}, {"POST", "POST"}, {"PUT", "PUT"}};
// The left column is the script-visible constant name and the right column is its value, so
// URLLoaderDataFormat.VARIABLES reads "variables".
constexpr StringConstant kDataFormatConstants[] = {{"BINARY", "binary"}, {"TEXT", "text"}, {"VARIABLES", "variables"}};
using MethodClass = ConstantsClass<kMethodConstants, std::size(kMethodConstants)>;
using DataFormatClass = ConstantsClass<kDataFormatConstants, std::size(kDataFormatConstants)>;
// Member tables derived from the constant arrays; the class info records below point at their
// entries.
constexpr MethodClass::Members kMethodMembers;
constexpr DataFormatClass::Members kDataFormatMembers;

// NativeInstanceTraits<Instance> makes the class construct Instance objects, which the As...
// helpers then recover with dynamic_cast.
template <typename Instance, typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& NetFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, ClassObject>(out, vm, Info, 0);
}

// Constant classes use plain object instance traits; their values are read from the class object
// itself.
template <typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ConstantsFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ClassObject>(out, vm, Info, 0);
}

// Presence flag that every type record here starts from.
constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;

}  // namespace

// ---- URLVariables ----

void URLVariablesInstance::AS3Constructor(unsigned argc, const Value* argv) {
  if (argc == 0) return;
  ASString text = GetVM().GetBuiltin(0);
  // A conversion that raises leaves the object empty. A null argument converts to "null" and
  // decodes as the single pair null= with an empty value.
  if (argv[0].ToString(text)) Decode(text.ToCStr(), text.GetSize());
}

// Each pair the codec reports becomes a public property named by the pair. The callback returns
// ok, so a store that fails or leaves an exception pending stops the codec before the next pair.
// For "a=1&b=2", a failure storing a means b is never set.
bool URLVariablesInstance::Decode(const char* text, size_t size) {
  VM& vm = GetVM();
  bool ok = true;
  DecodeUrlVariables(text, size, [&](const std::string& name, const std::string& value) {
    const Value key(vm.MakeString(name.data(), name.size()));
    ok = SetProperty(Multiname(vm.GetPublicNamespace(), key), Value(vm.MakeString(value.data(), value.size()))) &&
         !vm.IsExceptionPending();
    return ok;
  });
  return ok;
}

// Walks the dynamic properties from GetNextIndex(0) until it returns 0. Names use the Name escape
// set and values use the Value set. With q set to "a b.c", the output is "q=a%20b%2Ec".
bool URLVariablesInstance::Encode(std::string& out) {
  VM& vm = GetVM();
  out.clear();
  for (uint32_t index = GetNextIndex(0); index != 0; index = GetNextIndex(index)) {
    const ASString name = GetNameAt(index);
    Value value;
    GetValueAt(index, value);
    // A separator is added only after the first pair, so the text never starts or ends with '&'.
    if (!out.empty()) out += '&';
    AppendUrlEscaped(out, name.ToCStr(), name.GetSize(), UrlEscapeSet::Name);
    out += '=';
    ASString text = vm.GetBuiltin(0);
    if (value.ToString(text)) {
      AppendUrlEscaped(out, text.ToCStr(), text.GetSize(), UrlEscapeSet::Value);
    } else if (vm.IsExceptionPending()) {
      return false;
    }
  }
  return true;
}

URLVariablesInstance* AsURLVariables(const Value& v) {
  return v.IsObject() && v.GetObject() ? dynamic_cast<URLVariablesInstance*>(v.GetObject()) : nullptr;
}

// The instance size comes from the C++ class, and the method count comes from its thunk table, so
// adding a table entry needs no change here.
const ClassTypeRecord kURLRequestType = {kPlain, uint16_t(sizeof(URLRequestInstance)), 0, 0,
                                         uint16_t(std::size(kURLRequestMethods)), 0, "URLRequest", kNetPackage,
                                         &kObjectType, kNoInterfaces};
const ClassInfoRecord kURLRequestClassInfo = {&kURLRequestType, &NetFactory<URLRequestInstance, Class, kURLRequestClassInfo>,
                                              nullptr, nullptr, kURLRequestMethods, nullptr};

const ClassTypeRecord kURLRequestHeaderType = {kPlain, uint16_t(sizeof(URLRequestHeaderInstance)), 0, 0,
                                               uint16_t(std::size(kURLRequestHeaderMethods)), 0, "URLRequestHeader", kNetPackage,
                                               &kObjectType, kNoInterfaces};
const ClassInfoRecord kURLRequestHeaderClassInfo = {&kURLRequestHeaderType,
                                                    &NetFactory<URLRequestHeaderInstance, Class, kURLRequestHeaderClassInfo>,
                                                    nullptr, nullptr, kURLRequestHeaderMethods, nullptr};

// The constant classes are final and declare no methods; their constant count comes from the
// string table.
const ClassTypeRecord kURLRequestMethodType = {kPlain | ClassTypeRecord::Flag_Final, 64, 0,
                                               uint16_t(std::size(kMethodConstants)), 0, 0, "URLRequestMethod", kNetPackage,
                                               &kObjectType, kNoInterfaces};
const ClassInfoRecord kURLRequestMethodClassInfo = {&kURLRequestMethodType, &ConstantsFactory<MethodClass, kURLRequestMethodClassInfo>,
                                                    nullptr, kMethodMembers.entries, nullptr, nullptr};

const ClassTypeRecord kURLLoaderDataFormatType = {kPlain | ClassTypeRecord::Flag_Final, 64, 0,
                                                  uint16_t(std::size(kDataFormatConstants)), 0, 0, "URLLoaderDataFormat",
                                                  kNetPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kURLLoaderDataFormatClassInfo = {&kURLLoaderDataFormatType,
                                                       &ConstantsFactory<DataFormatClass, kURLLoaderDataFormatClassInfo>, nullptr,
                                                       kDataFormatMembers.entries, nullptr, nullptr};

// The Dynamic flag allows Decode and scripts to add arbitrary named properties, which Encode then
// walks.
const ClassTypeRecord kURLVariablesType = {kPlain | ClassTypeRecord::Flag_Dynamic, uint16_t(sizeof(URLVariablesInstance)), 0, 0,
                                           uint16_t(std::size(kURLVariablesMethods)), 0, "URLVariables", kNetPackage,
                                           &kObjectType, kNoInterfaces};
const ClassInfoRecord kURLVariablesClassInfo = {&kURLVariablesType,
                                                &NetFactory<URLVariablesInstance, Class, kURLVariablesClassInfo>, nullptr, nullptr,
                                                kURLVariablesMethods, nullptr};

// URLStream has no C++ class of its own: its instances are plain event dispatchers, and only the
// stub table above gives it members.
const ClassTypeRecord kURLStreamType = {kPlain, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                        uint16_t(std::size(kURLStreamMethods)), 0, "URLStream", kNetPackage,
                                        &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kURLStreamClassInfo = {&kURLStreamType, &NetFactory<EventDispatcherInstance, Class, kURLStreamClassInfo>,
                                             nullptr, nullptr, kURLStreamMethods, nullptr};

// URLLoader's record comes from url_loader.h, so all seven classes are listed together.
const ClassInfoRecord* const kURLClassList[] = {&kURLRequestClassInfo,    &kURLRequestHeaderClassInfo, &kURLRequestMethodClassInfo,
                                                &kURLLoaderDataFormatClassInfo, &kURLVariablesClassInfo, &kURLStreamClassInfo,
                                                &kURLLoaderClassInfo};
// Derived from the list, so it cannot drift from the entries above.
const size_t kURLClassCount = std::size(kURLClassList);

}  // namespace Calyxa::Orl::AS3
