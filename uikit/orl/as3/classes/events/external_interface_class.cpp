// flash.external.ExternalInterface: a script's call reaches the handler the host installed on the
// movie (state 6) with the name and the arguments as host values, and answers with what the host
// stored in the movie root's return slot meanwhile; addCallback offers a script function to the
// host under a name, which the host's Invoke finds before any path of the movie.

#include "uikit/orl/as3/classes/events/external_interface_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/external_interface.h"
#include "uikit/orl/movie/movie_impl.h"

#include <iterator>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// The host values of one call: the first ten on the stack, more on the machine's heap; every
// value is released when the call ends, whichever way it ends.
class HostArguments {
 public:
  static constexpr unsigned kInline = 10;
  HostArguments(MemoryHeap* heap, unsigned count) : heap_(heap), count_(count) {
    if (count_ <= kInline) return;
    void* memory = heap_->Alloc(sizeof(HostValue) * count_, alignof(HostValue));
    if (!memory) return;
    more_ = static_cast<HostValue*>(memory);
    for (unsigned i = 0; i < count_; ++i) new (more_ + i) HostValue;
  }
  ~HostArguments() {
    HostValue::DestroyArray(Data(), Data() ? count_ : 0);
    if (!more_) return;
    for (unsigned i = 0; i < count_; ++i) more_[i].~HostValue();
    heap_->Free(more_);
  }
  HostArguments(const HostArguments&) = delete;
  HostArguments& operator=(const HostArguments&) = delete;

  // Null when the heap refused.
  HostValue* Data() { return count_ > kInline ? more_ : inline_; }

 private:
  HostValue inline_[kInline];
  MemoryHeap* heap_;
  HostValue* more_ = nullptr;
  unsigned count_;
};

// The handler the host installed on the movie, with a reference, or null.
ExternalInterface* HandlerOf(MovieImpl* movie) {
  State* state = movie ? movie->GetStateAddRef(State_ExternalInterface) : nullptr;
  return static_cast<ExternalInterface*>(state);
}

void Warn(VM& vm, const char* text) {
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text);
}

void LogToMovie(VM& vm, const char* text) {
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  Log* log = root ? root->GetLog() : nullptr;
  if (log) Log::LogMessageById(log, LogMessageId{LogMessageId::Warning}, "%s", text);
}

// Whether a call from the asking code would reach the host: code of a loaded movie is refused
// (see Call), so it is told the interface is not there.
void AvailableGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  if (vm.GetCurrentAppDomain() != vm.GetFrontDomain()) {
    result.SetBool(false);
    return;
  }
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  ExternalInterface* handler = HandlerOf(root ? root->GetMovieImpl() : nullptr);
  result.SetBool(handler != nullptr);
  if (handler) handler->Release();
}

void MarshallExceptionsGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogToMovie(vm, "ExternalInterface::marshallExceptions is not supported.");
  result.SetBool(false);
}

void MarshallExceptionsSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogToMovie(vm, "ExternalInterface::marshallExceptions is not supported.");
}

void ObjectIDGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogToMovie(vm, "ExternalInterface::objectID is not supported.");
  result.AssignString(vm.MakeConstString("null"));
}

// addCallback(name, function): only the main movie's own code may offer the host a name; a
// loaded movie's code could otherwise hide the functions the host calls by path.
void AddCallback(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  if (!root) return;
  if (vm.GetCurrentAppDomain() != vm.GetFrontDomain()) {
    Warn(vm, "Warning: ExternalInterface.addCallback - refused for code of a loaded movie.\n");
    return;
  }
  ASString name = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (!argv[0].ToString(name)) return;
  if (!root->AddCallback(name, argv[1])) vm.RaiseMemoryError();
}

// call(name, ...arguments): the host is reached by the main movie's own code only; a loaded
// movie's code (which may have come over the network) runs in a domain of its own and is refused.
void Call(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  if (vm.GetCurrentAppDomain() != vm.GetFrontDomain()) {
    Warn(vm, "Warning: ExternalInterface.call - refused for code of a loaded movie.\n");
    result.SetUndefined();
    return;
  }
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  MovieImpl* movie = root ? root->GetMovieImpl() : nullptr;
  ExternalInterface* handler = HandlerOf(movie);
  if (!handler) {
    Warn(vm, "Warning: ExternalInterface.call - handler is not installed.\n");
    result.SetUndefined();
    return;
  }
  // The handler may uninstall itself while it runs.
  struct Held {
    ExternalInterface* handler;
    ~Held() { handler->Release(); }
  } held{handler};
  ASString name = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (argc > 0 && !argv[0].ToString(name)) return;
  const unsigned count = argc > 0 ? argc - 1 : 0;
  HostArguments values(vm.GetHeap(), count);
  HostValue* args = values.Data();
  if (!args) {
    vm.RaiseMemoryError();
    return;
  }
  for (unsigned i = 0; i < count; ++i) root->FromValue(argv[i + 1], args[i]);
  const HostValue undefinedValue;
  root->SetHostValue(undefinedValue);
  handler->Callback(movie, name.GetSize() ? name.ToCStr() : nullptr, args, count);
  result.Assign(root->GetHostValue());
}

const ClassTypeRecord* const kBooleanResult[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kCallbackArgs[3] = {nullptr, &kStringType, &kFunctionType};

const MethodThunkEntry kExternalInterfaceClassMethods[] = {
    {&AvailableGet, kBooleanResult, "available", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&MarshallExceptionsGet, kBooleanResult, "marshallExceptions", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0),
     nullptr},
    {&MarshallExceptionsSet, kBooleanResult, "marshallExceptions", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1),
     nullptr},
    {&ObjectIDGet, kStringResult, "objectID", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&AddCallback, kCallbackArgs, "addCallback", nullptr, PackMethod(MethodThunkEntry::Code_Method, 2, 2), nullptr},
    {&Call, kUntypedArgs, "call", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny, true),
     nullptr},
};

}  // namespace

const ClassTypeRecord kExternalInterfaceType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                                64,
                                                uint16_t(std::size(kExternalInterfaceClassMethods)),
                                                0,
                                                0,
                                                0,
                                                "ExternalInterface",
                                                "flash.external",
                                                &kObjectType,
                                                kNoInterfaces};
const ClassInfoRecord kExternalInterfaceClassInfo = {&kExternalInterfaceType, &CanonicalFactory<kExternalInterfaceClassInfo>,
                                                     kExternalInterfaceClassMethods, nullptr, nullptr, nullptr};

const ClassInfoRecord* const kExternalClassList[] = {&kExternalInterfaceClassInfo};
const size_t kExternalClassCount = std::size(kExternalClassList);

}  // namespace Calyxa::Orl::AS3
