/*
 * Backs the script class URLLoader: one thunk table lists its native accessors plus load and
 * close, and the instance keeps the byte counts, loaded data and data format that those accessors
 * read and write. load hands the request, the loader and a numeric method code to the movie root,
 * which can then call back through the free functions near the end of the file. Those callbacks
 * build the HTTP request, choose the form of the data, store the result and raise events. A
 * failure to create an event is printed and cleared rather than left pending.
 */
#include "uikit/orl/as3/classes/net/url_loader.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/http_request.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/net/url_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// Creates an event of class `type` named `name` into `out` and returns it as T, or null. A failed
// creation has its pending exception printed and cleared, so the caller simply dispatches nothing;
// an event of another class also gives null through the cast.
template <typename T>
T* MakeNetEvent(VM& vm, const ClassTypeRecord& type, ASStringNode* name, GcPtr<EventInstance>& out) {
  if (!MakeLibraryEvent(vm, type, name, false, false, out)) {
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return nullptr;
  }
  return dynamic_cast<T*>(out.Get());
}

// The body a request sends: URLVariables as form text, a ByteArray's bytes, anything else as its
// text; nothing for undefined and null.
bool RequestBody(VM& vm, const Value& data, std::string& body, bool& isForm) {
  // Both outputs are reset first, so every early return leaves no body and no form flag. The
  // function returns false only when encoding or string conversion fails.
  body.clear();
  isForm = false;
  if (data.IsUndefined() || data.IsNullObject() || data.IsNullString()) return true;
  // URLVariables is tested before ByteArray and the generic case, so variables go out as encoded
  // form text, and isForm marks them for the content type that DescribeURLRequest chooses.
  if (URLVariablesInstance* variables = AsURLVariables(data)) {
    isForm = true;
    return variables->Encode(body);
  }
  if (ByteArrayInstance* bytes = AsByteArray(data)) {
    body.assign(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetLength());
    return true;
  }
  // Any other value, such as a String or a Number, is sent as its string conversion; a failed
  // conversion fails the whole body.
  ASString text = vm.GetBuiltin(0);
  if (!data.ToString(text)) return false;
  body.assign(text.ToCStr(), text.GetSize());
  return true;
}

// Native load(request): checks this and the argument, turns the request's method text into a code
// through MethodCode ("post" gives 2, "PATCH" gives 0), and hands the request, the loader and the
// code to the movie root.
void Load(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  URLLoaderInstance* loader = AsURLLoader(thisValue);
  if (!loader) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  URLRequestInstance* request = argc ? AsURLRequest(argv[0]) : nullptr;
  if (!request) {
    // A null request would name nothing to load.
    vm.ThrowTypeError(VM::Error(vm, 2007));
    return;
  }
  ASString method = vm.GetBuiltin(0);
  // A method that cannot be converted to text ends the call here: nothing is loaded and no event
  // is dispatched.
  if (!request->Method.ToString(method)) return;
  const int code = URLLoaderInstance::MethodCode(method.ToCStr());
  // Only a MovieVM has a movie root; in a plain VM, or in a movie VM with no root, the fallback
  // below runs.
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  if (MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr) {
    root->LoadURL(request, loader, code);
    return;
  }
  // Outside a movie there is nothing to load through: the load fails as a missing file would.
  ASString url = vm.GetBuiltin(0);
  if (!request->Url.ToString(url)) return;
  const std::string text = std::string("Can't open ") + url.ToCStr();
  // The ioError is dispatched synchronously, before load returns, so a listener must already be
  // registered for the script to see it.
  DispatchIOErrorEvent(loader, text.c_str());
}

void Close(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, "The method URLLoader::close() is not implemented\n");
}

// Shared by all accessors: returns the loader, or null after throwing the same TypeError as load,
// so each accessor does nothing when this is not a URLLoader.
URLLoaderInstance* LoaderOfThis(VM& vm, const Value& thisValue) {
  URLLoaderInstance* loader = AsURLLoader(thisValue);
  if (!loader) vm.ThrowTypeError(VM::Error(vm, 1034));
  return loader;
}

void BytesLoadedGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (URLLoaderInstance* l = LoaderOfThis(vm, t)) result.SetUInt32(l->BytesLoaded);
}
void BytesLoadedSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  URLLoaderInstance* l = LoaderOfThis(vm, t);
  if (l && argc) argv[0].ToUInt32(l->BytesLoaded);
}
void BytesTotalGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (URLLoaderInstance* l = LoaderOfThis(vm, t)) result.SetUInt32(l->BytesTotal);
}
void BytesTotalSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  URLLoaderInstance* l = LoaderOfThis(vm, t);
  if (l && argc) argv[0].ToUInt32(l->BytesTotal);
}
void DataGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (URLLoaderInstance* l = LoaderOfThis(vm, t)) result.Assign(l->Data);
}
void DataSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  URLLoaderInstance* l = LoaderOfThis(vm, t);
  // data and dataFormat store any value as given; dataFormat is only turned into text when a load
  // is read, by IsBinary and SetLoadedData.
  if (l && argc) l->Data.Assign(argv[0]);
}
void DataFormatGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (URLLoaderInstance* l = LoaderOfThis(vm, t)) result.Assign(l->DataFormat);
}
void DataFormatSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  URLLoaderInstance* l = LoaderOfThis(vm, t);
  if (l && argc) l->DataFormat.Assign(argv[0]);
}

// Each accessor lists the same type twice, so a getter and its setter share one array; the untyped
// array serves data.
const ClassTypeRecord* const kLoaderUIntAccessor[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kLoaderStringAccessor[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kLoaderAnyAccessor[2] = {nullptr, nullptr};
const ClassTypeRecord* const kLoadArgs[2] = {nullptr, &kURLRequestType};
constexpr uint32_t kLoaderGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kLoaderSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// One row for each direction of each accessor, plus load and close; kURLLoaderType counts the rows
// with std::size.
const MethodThunkEntry kURLLoaderMethods[] = {
    {&BytesLoadedGet, kLoaderUIntAccessor, "bytesLoaded", nullptr, kLoaderGetter, nullptr},
    {&BytesLoadedSet, kLoaderUIntAccessor, "bytesLoaded", nullptr, kLoaderSetter, nullptr},
    {&BytesTotalGet, kLoaderUIntAccessor, "bytesTotal", nullptr, kLoaderGetter, nullptr},
    {&BytesTotalSet, kLoaderUIntAccessor, "bytesTotal", nullptr, kLoaderSetter, nullptr},
    {&DataGet, kLoaderAnyAccessor, "data", nullptr, kLoaderGetter, nullptr},
    {&DataSet, kLoaderAnyAccessor, "data", nullptr, kLoaderSetter, nullptr},
    {&DataFormatGet, kLoaderStringAccessor, "dataFormat", nullptr, kLoaderGetter, nullptr},
    {&DataFormatSet, kLoaderStringAccessor, "dataFormat", nullptr, kLoaderSetter, nullptr},
    {&Load, kLoadArgs, "load", nullptr, PackMethod(0, 1, 1), nullptr},
    {&Close, kUntypedArgs, "close", nullptr, PackMethod(0, 0, 0), nullptr},
};

GcPtr<ClassTraits>& URLLoaderFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<URLLoaderInstance>>(out, vm, kURLLoaderClassInfo, 0);
}

}  // namespace

// dataFormat starts as "text", so a loader that never sets it gets a string in data after a load.
URLLoaderInstance::URLLoaderInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  DataFormat.AssignString(GetVM().MakeConstString("text"));
}

// Data may hold a ByteArray or URLVariables made by SetLoadedData, so the collector must be shown
// it, or those objects could be freed while still reachable through data.
void URLLoaderInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, Data, visit);
}

void URLLoaderInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The base is constructed without arguments; the request only goes to load.
  EventDispatcherInstance::AS3Constructor(0, nullptr);
  if (argc == 0 || argv[0].IsUndefined() || argv[0].IsNullObject()) return;
  VM& vm = GetVM();
  Value result;
  Value args[1] = {argv[0]};
  // load is looked up as a public property of this instance and called with the request as its one
  // argument, so whatever load resolves to on this object runs, just as a script call would.
  CallProperty(Multiname(vm.GetPublicNamespace(), Value(vm.MakeConstString("load"))), result, 1, args);
}

// Compares without regard to case through strcasecmp, and a null text gives 0. The code is the
// table position plus one: "Put" matches index 2 and returns 3.
int URLLoaderInstance::MethodCode(const char* method) {
  static const char* const kCodes[] = {"GET", "POST", "PUT", "DELETE"};
  for (size_t i = 0; i < std::size(kCodes); ++i) {
    if (method && strcasecmp(method, kCodes[i]) == 0) return int(i + 1);
  }
  return 0;
}

// Only the exact, case-sensitive text "binary" counts. "Binary", or a format that cannot be
// converted (its exception printed and cleared), means a text read.
bool URLLoaderInstance::IsBinary() {
  ASString format = GetVM().GetBuiltin(0);
  if (!DataFormat.ToString(format)) {
    GetVM().OutputAndIgnoreException();
    return false;
  }
  return std::strcmp(format.ToCStr(), "binary") == 0;
}

void URLLoaderInstance::SetLoadedData(const uint8_t* bytes, size_t size, bool binary) {
  VM& vm = GetVM();
  // A null buffer is treated as empty, so the copies and string builders below never read through
  // it.
  if (!bytes) size = 0;
  if (binary) {
    GcPtr<Object> made;
    vm.MakeByteArray(made);
    auto* array = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
    // If no ByteArray is made or AssignBytes fails, the pending exception is printed and data
    // keeps its previous value.
    if (array && array->AssignBytes(bytes, size)) {
      Data.AssignObject(array);
    } else {
      vm.OutputAndIgnoreException();
    }
    return;
  }
  ASString format = vm.GetBuiltin(0);
  if (!DataFormat.ToString(format)) vm.OutputAndIgnoreException();
  const char* name = format.ToCStr();
  // Format names are compared exactly; any name other than these two falls through both branches
  // and leaves data unchanged.
  if (std::strcmp(name, "variables") == 0) {
    // The raw text: URLVariables decodes its escapes itself (decoding them here too would turn
    // an escaped "&" of a value into a separator).
    Value text(vm.MakeString(size ? reinterpret_cast<const char*>(bytes) : "", size));
    Value made;
    bool found = false;
    // Constructed as new URLVariables(text) would be; a decode that throws leaves data unchanged,
    // and a result of any other class is ignored.
    vm.ConstructByTypeRecord(found, kURLVariablesType, made, 1, &text);
    if (vm.IsExceptionPending()) {
      vm.OutputAndIgnoreException();
    } else if (AsURLVariables(made)) {
      Data.Assign(made);
    }
  } else if (std::strcmp(name, "text") == 0) {
    // Text stops at the first zero byte: for the bytes "ab", 0, "cd" (size 5), memchr finds offset
    // 2 and data becomes "ab".
    const void* zero = size ? std::memchr(bytes, 0, size) : nullptr;
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) : size;
    Data.AssignString(vm.MakeString(size ? reinterpret_cast<const char*>(bytes) : "", length));
  }
}

void URLLoaderInstance::DispatchProgress(uint64_t loaded, uint64_t total) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_progress);
  // When no listener waits for "progress", nothing changes, and bytesLoaded and bytesTotal are not
  // updated either.
  if (!HasListenerFor(type, false)) return;
  // The fields are 32-bit, so the counts are clamped: 5,000,000,000 loaded stores 4,294,967,295 in
  // bytesLoaded, while the event carries the full 5e9 as a double.
  BytesLoaded = uint32_t(std::min<uint64_t>(loaded, UINT32_MAX));
  BytesTotal = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
  GcPtr<EventInstance> event;
  if (auto* progress = MakeNetEvent<ProgressEventInstance>(vm, kProgressEventType, type, event)) {
    progress->BytesLoaded = double(loaded);
    progress->BytesTotal = double(total);
    Dispatch(progress, nullptr);
  }
}

// Fills `out` for the movie root from a request and a MethodCode value. A null or non-URLRequest
// object returns true with `out` untouched; false means that a string conversion, the body
// encoding or the body allocation failed.
bool DescribeURLRequest(Object* request, int methodCode, URLRequestDescription& out) {
  URLRequestInstance* r = request ? dynamic_cast<URLRequestInstance*>(request) : nullptr;
  if (!r) return true;
  VM& vm = r->GetVM();
  ASString url = vm.GetBuiltin(0);
  if (!r->Url.ToString(url)) return false;
  out.Url = url.ToCStr();
  // GET and DELETE send no body (for GET the variables belong in the URL); POST and PUT send
  // the request's data.
  if (methodCode != 2 && methodCode != 3) return true;
  std::string body;
  bool isForm = false;
  if (!RequestBody(vm, r->Data, body, isForm)) return false;
  // Code 2 is POST and 3 is PUT, as MethodCode numbers them; any other code has already returned
  // and keeps whatever HttpKind `out` had.
  out.HttpKind = methodCode == 2 ? HttpRequest_Post : HttpRequest_Put;
  // A failed resize raises the VM's memory error and reports failure instead of sending a partial
  // body.
  if (!out.Body.Resize(body.size())) {
    vm.RaiseMemoryError();
    return false;
  }
  if (!body.empty()) std::memcpy(out.Body.GetData(), body.data(), body.size());
  ASString type = vm.GetBuiltin(0);
  // A non-empty contentType on the request wins. Otherwise only a URLVariables body gets the form
  // type, and a ByteArray or string body leaves ContentType as `out` had it.
  if (r->ContentType.ToString(type) && !type.IsEmpty()) {
    out.ContentType = type.ToCStr();
  } else if (isForm) {
    out.ContentType = "application/x-www-form-urlencoded";
  }
  return true;
}

// These wrappers take a plain Object so the movie root need not know the class; a null or
// different object gives false or no action.
bool IsBinaryURLLoader(Object* loader) {
  auto* l = loader ? dynamic_cast<URLLoaderInstance*>(loader) : nullptr;
  return l && l->IsBinary();
}

void SetURLLoaderData(Object* loader, const uint8_t* bytes, size_t size, bool binary) {
  if (auto* l = loader ? dynamic_cast<URLLoaderInstance*>(loader) : nullptr) l->SetLoadedData(bytes, size, binary);
}

void DispatchURLLoaderProgress(Object* loader, uint64_t loaded, uint64_t total) {
  if (auto* l = loader ? dynamic_cast<URLLoaderInstance*>(loader) : nullptr) l->DispatchProgress(loaded, total);
}

// Used both for loads through the movie root and for the fallback in load with no root; any
// EventDispatcher can be the target. A null text becomes an empty message.
void DispatchIOErrorEvent(Object* dispatcher, const char* text) {
  auto* target = dispatcher ? dynamic_cast<EventDispatcherInstance*>(dispatcher) : nullptr;
  if (!target) return;
  VM& vm = target->GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_ioError);
  GcPtr<EventInstance> event;
  auto* error = MakeNetEvent<TextEventInstance>(vm, kIOErrorEventType, type, event);
  if (!error) return;
  error->SetText(vm.MakeString(text ? text : "").GetNode());
  target->Dispatch(error, nullptr);
}

URLLoaderInstance* AsURLLoader(const Value& v) {
  return v.IsObject() && v.GetObject() ? dynamic_cast<URLLoaderInstance*>(v.GetObject()) : nullptr;
}

// The record counts the thunk table's rows and names EventDispatcher as the base, which supplies
// the listener checks and Dispatch.
const ClassTypeRecord kURLLoaderType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(URLLoaderInstance)), 0, 0,
                                        uint16_t(std::size(kURLLoaderMethods)), 0, "URLLoader", "flash.net",
                                        &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kURLLoaderClassInfo = {&kURLLoaderType, &URLLoaderFactory, nullptr, nullptr, kURLLoaderMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
