// The movie root's host interface: paths, reading variables, calls, and the objects, arrays and
// functions a host makes for scripts, with the conversions between host and script values.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/script_part.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// The arguments of a host call as script values: up to ten in place, more on the heap.
class HostArgs {
 public:
  // Converts every host argument with the root's ToValue before any call is made. Past ten
  // arguments they go to a heap buffer. When that buffer cannot be sized to the count, count_
  // drops to zero and the call receives no arguments at all.
  HostArgs(MovieRoot& root, const HostValue* args, unsigned count) : count_(count) {
    if (count > kInPlace) {
      heap_.Resize(count);
      if (heap_.GetSize() != count) count_ = 0;
    }
    for (unsigned i = 0; i < count_; ++i) root.ToValue(args[i], Get()[i]);
  }
  // The storage follows the count alone: eleven arguments are read from heap_, ten or fewer from
  // local_, so Get and GetCount always agree.
  Value* Get() { return count_ > kInPlace ? &heap_[0] : local_; }
  unsigned GetCount() const { return count_; }

 private:
  static constexpr unsigned kInPlace = 10;
  unsigned count_;
  Value local_[kInPlace];
  ArrayBuf<Value> heap_;
};

// What a host function reports of itself: any number of arguments (up to the thunk limit, 4095)
// and an Object result. The call itself is the object's: the entry carries no handler, so its
// thunk is never the way in.
void HostFunctionThunk(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value*) {}
// The single type entry is the result type, so every host function declares an Object result.
const ClassTypeRecord* const kHostFunctionTypes[1] = {&kObjectType};
// The empty thunk and the any-count packing let the VM treat the object as a callable of any
// arity, while calls still arrive through HostFunction::Call.
const MethodThunkEntry kHostFunctionEntry = {HostFunctionThunk, kHostFunctionTypes, "", "",
                                             PackMethod(MethodThunkEntry::Code_Method, 0, MethodThunkEntry::kMaxArgsAny),
                                             nullptr};

// A function that scripts call and the host answers.
class HostFunction : public FunctionObject {
 public:
  // Holds a reference on the handler for as long as the function lives and gives it back in the
  // destructor, so the host may drop its own reference after CreateFunction.
  HostFunction(InstanceTraits* traits, MovieRoot* root, FunctionHandler* handler, void* userData)
      : FunctionObject(traits), root_(root), handler_(handler), userData_(userData) {
    handler_->AddRef();
    callable_.SetThunk(&kHostFunctionEntry);
  }
  ~HostFunction() override { handler_->Release(); }
  void Free() override { delete this; }

  // Builds argc + 1 host values with the this value at index 0, so a script call f(1, "a") reaches
  // the handler as three values. When that buffer cannot be sized, result stays as the caller
  // passed it, and the same happens when the handler answers undefined.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override {
    // The handler sees this first, then the arguments.
    ArrayBuf<HostValue> args;
    if (!args.Resize(size_t(argc) + 1)) return;
    root_->FromValue(thisValue, args[0]);
    for (unsigned i = 0; i < argc; ++i) root_->FromValue(argv[i], args[i + 1]);
    HostValue answer;
    handler_->Call(&answer, &args[0], argc + 1, userData_);
    if (answer.GetType() != HostValue::Type_Undefined) root_->ToValue(answer, result);
  }

 private:
  MovieRoot* root_;
  FunctionHandler* handler_;
  void* userData_;
};

// The whole path as a qualified name: the package before the last "." (or "::"), public. The
// package's namespace comes from the cache when the package is the one it holds.
template <typename Cache>
bool WholeName(VM& vm, const char* path, Cache& cache, GcPtr<Namespace>& ns, ASString& name) {
  // Splits at whichever of the last "." and the first "::" lies further right.
  // "flash.display::Sprite" gives package "flash.display" and name "Sprite"; "a.b.C" gives "a.b"
  // and "C"; "a::b.c" gives "a::b" and "c". A path with neither is a plain name in the public
  // namespace.
  const char* dot = std::strrchr(path, '.');
  const char* colon = std::strstr(path, "::");
  const char* split = colon && (!dot || colon > dot) ? colon : dot;
  if (!split) {
    ns.SetPtr(vm.GetPublicNamespace());
    name = vm.MakeString(path);
    return true;
  }
  const size_t length = size_t(split - path);
  // The cache keeps the text and namespace of the last package interned, so repeated paths in one
  // package skip interning. A hit needs the same length and the same bytes.
  if (cache.ns && cache.text.GetSize() == length && std::memcmp(cache.text.ToCStr(), path, length) == 0) {
    ns = cache.ns;
  } else {
    ns = vm.MakeInternedNamespace(NS_Public, vm.MakeString(path, length));
    cache.text = String(path, length);
    cache.ns = ns;
  }
  name = vm.MakeString(split + (split == colon ? 2 : 1));
  // Fails only when no namespace could be interned for the package.
  return ns.Get() != nullptr;
}

// A null object reads as absent, so the path walk treats a non-object value like a missing
// property.
bool ReadProperty(Object* object, const Multiname& name, Value& out) { return object && object->GetProperty(name, out); }

}  // namespace

namespace {

// A null display object, or one without a script part, gives null.
Object* ScriptObjectOf(const DisplayObject* object) {
  ScriptPart* part = object ? object->GetScriptPart() : nullptr;
  return part ? part->GetAS3Object() : nullptr;
}

}  // namespace

Object* MovieRoot::GetStageScriptObject() { return movie_ ? ScriptObjectOf(movie_->GetLevelRoot(0)) : nullptr; }

Object* MovieRoot::GetMainTimelineScriptObject() { return ScriptObjectOf(GetMainTimeline()); }

// Resolves in two ways, in order. First it looks up the whole path as a qualified definition in
// the loaded scripts' globals. Then it walks dotted tokens from the stage or the main timeline. It
// fails on any pending exception, on a token nothing answers, or on a non-object value before the
// last token.
bool MovieRoot::ResolvePath(Value& out, const char* path) {
  if (!path) return false;
  if (!vm_ && !CreateVM()) return false;
  VM& vm = *vm_;
  out.SetUndefined();

  // A definition of the whole name in the loaded scripts: a class's own scripts first.
  GcPtr<Namespace> ns;
  ASString name = vm.GetBuiltin(0);
  if (WholeName(vm, path, pathPackage_, ns, name)) {
    // When a class of that name exists in the front domain, only globals from its ABC file are
    // read, so its own script's definition wins over a same-named one elsewhere.
    ClassTraits* found = vm.GetFrontDomain()->GetClassTraitsByName(name, *ns);
    const Multiname whole(ns.Get(), Value(name));
    const ArrayBuf<Object*, ContainerHeap::Owner>& globals = vm.GetGlobals();
    for (size_t i = 0; i < globals.GetSize(); ++i) {
      Object* global = globals[i];
      if (found && global->GetTraits()->GetAbcFile() != found->GetAbcFile()) continue;
      if (ReadProperty(global, whole, out)) return true;
      if (vm.IsExceptionPending()) {
        vm.OutputAndIgnoreException();
        return false;
      }
    }
  }

  Object* current = GetStageScriptObject();
  const char* rest = path;
  // An empty path, or one that starts with ".", resolves from the main timeline. A path with no
  // known prefix, such as "menu.title", starts from the stage's script object with "menu" as its
  // first token.
  bool toMain = *path == '\0' || *path == '.';
  struct Prefix {
    const char* text;
    bool main;
  };
  static const Prefix kPrefixes[] = {{"_root", true}, {"_level0", true}, {"root", true}, {"stage", false}};
  for (const Prefix& prefix : kPrefixes) {
    const size_t n = std::strlen(prefix.text);
    // A prefix counts only as a whole token: "root" and "root.menu" match, but "rooted.x" does not
    // and is walked from the stage.
    if (std::strncmp(path, prefix.text, n) != 0 || (path[n] != '\0' && path[n] != '.')) continue;
    rest = path + n;
    toMain = prefix.main;
    break;
  }
  if (*rest == '.') ++rest;
  // The display object the current value stands for, while the walk knows it: a token that no
  // property answers may name one of its children.
  DisplayObject* display = movie_ ? movie_->GetLevelRoot(0) : nullptr;
  if (toMain) {
    current = GetMainTimelineScriptObject();
    display = GetMainTimeline();
  }
  if (!current) return false;
  Value value;
  value.AssignObject(current);
  while (*rest) {
    const char* dot = std::strchr(rest, '.');
    const size_t length = dot ? size_t(dot - rest) : std::strlen(rest);
    const char* tokenStart = rest;
    const ASString tokenName = vm.MakeString(rest, length);
    const Multiname token(vm.GetPublicNamespace(), Value(tokenName));
    Object* object = value.IsObject() ? value.GetObject() : nullptr;
    Value next;
    DisplayObject* nextDisplay = nullptr;
    // A property answers first. Only when none does is the token looked up as a named child of the
    // current display object. For "root.menu.title" with no "menu" property, "menu" becomes the
    // main timeline's child of that name, and "title" is read from that child's script object. A
    // property called "menu" would shadow the child.
    if (!ReadProperty(object, token, next)) {
      if (vm.IsExceptionPending()) {
        vm.OutputAndIgnoreException();
        return false;
      }
      if (display && (display->GetFlags() & DisplayObject::Flag_Container)) {
        DisplayList& children = static_cast<DisplayObjContainer*>(display)->GetDisplayList();
        nextDisplay = children.GetDisplayObjectByName(tokenName, true);
      }
      Object* child = ScriptObjectOf(nextDisplay);
      if (!child) return false;
      next.AssignObject(child);
    }
    // After a property answers, nextDisplay is null. From then on, later tokens can no longer name
    // display children: the chain of children holds only while each token was found as one.
    display = nextDisplay;
    rest = dot ? dot + 1 : rest + length;
    // Only the last token may yield a non-object value. For "root.score.x" with score a number,
    // token "score" is logged and out is set to null.
    if (*rest && (!next.IsObject() || !next.GetObject())) {
      // A value that cannot hold the next token: the path is wrong, and the host is told so.
      if (Log* log = GetLog()) {
        const std::string tokenText(tokenStart, length);
        Log::LogMessageById(log, LogMessageId{LogMessageId::ScriptError},
                            "Token '%s' in path '%s' was not resolved to a valid Object! This may be caused by a "
                            "property that is not of Object type, or by using reserved words/properties for "
                            "MovieClip names in the display tree.",
                            tokenText.c_str(), path);
      }
      out.SetNull();
      return false;
    }
    value.Swap(next);
  }
  out.Swap(value);
  return true;
}

// True whenever the path resolves, whatever value it names, including undefined.
bool MovieRoot::IsAvailable(const char* path) {
  Value value;
  return ResolvePath(value, path);
}

// out is cleared first, so a path that does not resolve leaves it undefined.
bool MovieRoot::GetVariable(HostValue* out, const char* path) {
  out->Clear();
  Value value;
  if (!ResolvePath(value, path)) return false;
  FromValue(value, *out);
  return true;
}

namespace {

// The Array a path value names: a non-class object of the Array type code.
Object* HostArrayOf(const Value& value) {
  Object* object = value.IsObject() ? value.GetObject() : nullptr;
  if (!object) return nullptr;
  Traits* traits = object->GetTraits();
  // Class objects never count, whatever their type code.
  return !traits->IsClassTraits() && traits->GetTypeCode() == Traits::Type_Array ? object : nullptr;
}

uint32_t HostArrayLength(VM&, Object& array) {
  // An object of the Array type code that is not an ArrayInstance reports length 0.
  auto* instance = dynamic_cast<ArrayInstance*>(&array);
  return instance ? instance->GetLength() : 0;
}

}  // namespace

// Gives 0 for a path that does not resolve, a value that is not an Array, or an empty array.
uint32_t MovieRoot::GetVariableArraySize(const char* path) {
  Value value;
  Object* array = ResolvePath(value, path) ? HostArrayOf(value) : nullptr;
  return array ? HostArrayLength(*vm_, *array) : 0;
}

// Drops the root's references on the strings handed out by the last string-form request.
void MovieRoot::ReleaseArrayTexts() {
  for (size_t i = 0; i < arrayStrings_.GetSize(); ++i) arrayStrings_[i]->Release();
  arrayStrings_.Clear();
}

bool MovieRoot::GetVariableArray(ArrayForm form, const char* path, uint32_t first, void* buffer, uint32_t count) {
  Value value;
  Object* array = ResolvePath(value, path) ? HostArrayOf(value) : nullptr;
  if (!array || !buffer) return false;
  VM& vm = *vm_;
  const uint32_t length = HostArrayLength(vm, *array);
  // Clamps the range to the array. With first 2, count 10 and length 5, n is 3 (elements 2 to 4).
  // With first 5 or more, n is 0 and the buffer is left untouched, but the call still returns
  // true.
  const uint32_t n = first >= length ? 0 : (count < length - first ? count : length - first);
  // The previous request's strings are released only when a new string request comes, so the
  // host's pointers stay held until then.
  if (form == Array_String || form == Array_WideString) ReleaseArrayTexts();
  size_t wideUnits = 0;
  for (uint32_t i = 0; i < n; ++i) {
    Value element;
    if (!array->GetProperty(Multiname(vm.GetPublicNamespace(), Value(first + i)), element)) element.SetUndefined();
    // Cleared before and after each element, so an element whose getter raised does not affect the
    // next one.
    vm.ClearException();
    // Each element is converted to the form asked for; a conversion that raises gives 0.
    switch (form) {
      case Array_Int: {
        int32_t v = 0;
        if (!element.IsUndefined() && !element.ToInt32(v)) v = 0;
        static_cast<int32_t*>(buffer)[i] = v;
        break;
      }
      case Array_Double:
      case Array_Float: {
        double d = 0;
        if (!element.IsUndefined() && !element.ToNumber(d)) d = 0;
        if (form == Array_Double) static_cast<double*>(buffer)[i] = d;
        else static_cast<float*>(buffer)[i] = float(d);
        break;
      }
      case Array_String:
      case Array_WideString: {
        ASStringNode* node = nullptr;
        if (!element.IsUndefined()) {
          const ASString text = vm.ValueToString(element);
          // Each string stays referenced in arrayStrings_, and during this pass its buffer slot
          // holds the node. wideUnits adds each string's UTF-8 byte count plus one, which bounds
          // its UTF-16 units plus a terminator.
          if (!vm.IsExceptionPending() && arrayStrings_.PushBack(text.GetNode())) {
            node = text.GetNode();
            node->AddRef();
            wideUnits += node->size + 1;
          }
        }
        static_cast<const void**>(buffer)[i] = node ? static_cast<const void*>(node) : nullptr;
        break;
      }
      case Array_Value: {
        HostValue& out = static_cast<HostValue*>(buffer)[i];
        out.Clear();
        FromValue(element, out);
        break;
      }
    }
    vm.ClearException();
  }
  if (form == Array_String) {
    auto** texts = static_cast<const char**>(buffer);
    for (uint32_t i = 0; i < n; ++i) {
      // The second pass swaps each node for its UTF-8 text; slots of undefined or failed elements
      // stay null.
      if (texts[i]) texts[i] = reinterpret_cast<const ASStringNode*>(texts[i])->text;
    }
  } else if (form == Array_WideString) {
    // One buffer for every element, sized in 4 KiB steps and made again when it is too small or
    // more than a step too large.
    const size_t bytes = (wideUnits * sizeof(char16_t) + 4095) / 4096 * 4096;
    // With 10 units, 20 bytes round up to 4096. A held buffer of 12288 asked for 4096 is 8192 too
    // large and is made again, while one of 8192 is kept. A request with no strings keeps the
    // buffer as it is.
    if (bytes > 0 && (bytes > wideBytes_ || wideBytes_ - bytes > 4096)) {
      if (wideBuffer_) heap_->Free(wideBuffer_);
      wideBuffer_ = static_cast<char16_t*>(heap_->Alloc(bytes));
      wideBytes_ = wideBuffer_ ? bytes : 0;
    }
    auto** texts = static_cast<const char16_t**>(buffer);
    size_t at = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const auto* node = reinterpret_cast<const ASStringNode*>(texts[i]);
      // If the shared buffer could not be made, every entry comes back null.
      if (!node || !wideBuffer_) {
        texts[i] = nullptr;
        continue;
      }
      const ptrdiff_t units = UTF8::DecodeToWide(wideBuffer_ + at, ptrdiff_t(node->size), node->text, node->size);
      texts[i] = wideBuffer_ + at;
      // Each string takes its decoded units plus one slot, so the next string starts past room for
      // a terminator.
      at += size_t(units) + 1;
    }
  }
  return true;
}

// Arguments are converted before the function is looked up. The call runs with an undefined this.
// An exception is reported, and the call then fails with out untouched.
bool MovieRoot::InvokeArgs(const char* path, HostValue* out, const HostValue* args, unsigned count) {
  if (!vm_ && !CreateVM()) return false;
  VM& vm = *vm_;
  HostArgs values(*this, args, count);
  Value function;
  // A name a script offered the host comes before any path of the same text.
  if (!FindCallback(path, function) && !ResolvePath(function, path)) return false;
  Value result;
  vm.ExecuteValue(function, Value(), result, values.GetCount(), values.Get());
  if (vm.IsExceptionPending()) {
    vm.OutputAndIgnoreException();
    return false;
  }
  if (out) FromValue(result, *out);
  return true;
}

bool MovieRoot::CreateObject(HostValue* out, const char* className, const HostValue* args, unsigned count) {
  out->Clear();
  if (!vm_ && !CreateVM()) return false;
  VM& vm = *vm_;
  HostArgs values(*this, args, count);
  const char* name = className ? className : "Object";
  Value result;
  // A null className constructs a plain Object. Any exception is printed to stdout under the class
  // name before it is reported.
  if (vm.ConstructByName(vm.MakeString(name), vm.GetCurrentAppDomain(), result, values.GetCount(), values.Get())) {
    // The constructor's frame waits: it runs now.
    Interpreter::Execute(vm, 1);
  }
  if (vm.IsExceptionPending()) {
    std::printf("Exception in CreateObject(\"%s\"):\n\t", name);
    std::fflush(stdout);
    vm.OutputAndIgnoreException();
    return false;
  }
  FromValue(result, *out);
  // Succeeds only if construction produced a defined value.
  return out->GetType() != HostValue::Type_Undefined;
}

bool MovieRoot::CreateString(HostValue* out, const char* text) {
  out->Clear();
  if (!text || (!vm_ && !CreateVM())) return false;
  FromValue(Value(vm_->MakeString(text)), *out);
  return out->GetType() != HostValue::Type_Undefined;
}

// The wide text is turned into a script string by ToValue and converted back by FromValue, so out
// is bound to that script string rather than to the caller's buffer.
bool MovieRoot::CreateStringW(HostValue* out, const char16_t* text) {
  out->Clear();
  if (!text || (!vm_ && !CreateVM())) return false;
  HostValue wide;
  wide.SetWideString(text);
  Value value;
  ToValue(wide, value);
  FromValue(value, *out);
  return out->GetType() != HostValue::Type_Undefined;
}

// The previous hostValue_ moves into converted and is dropped when the method returns.
void MovieRoot::SetHostValue(const HostValue& value) {
  if (!vm_ && !CreateVM()) return;
  Value converted;
  ToValue(value, converted);
  hostValue_.Swap(converted);
}

namespace {

bool SameText(const ASString& text, const char* name, size_t length) {
  return text.GetSize() == length && std::memcmp(text.ToCStr(), name, length) == 0;
}

}  // namespace

// An undefined or null callable removes the name; a name already present gets the new callable.
// Removing a name that is not present still succeeds. Names compare by length and bytes, so case
// counts.
bool MovieRoot::AddCallback(const ASString& name, const Value& callable) {
  const bool remove = callable.IsUndefined() || callable.IsNullObject();
  for (size_t i = 0; i < callbacks_.GetSize(); ++i) {
    if (!SameText(ASString(callbacks_[i].name), name.ToCStr(), name.GetSize())) continue;
    if (!remove) {
      callbacks_[i].callable.Assign(callable);
      return true;
    }
    // The order of the names does not matter: the last entry takes the place of the removed one.
    const size_t last = callbacks_.GetSize() - 1;
    callbacks_[i].name->Release();
    callbacks_[i].name = callbacks_[last].name;
    callbacks_[i].callable.Assign(callbacks_[last].callable);
    callbacks_[last].callable.SetUndefined();
    callbacks_.Resize(last);
    return true;
  }
  if (remove) return true;
  // The name's reference is taken only after the push succeeds, so a failed push holds nothing.
  // The callable is then assigned into the stored entry.
  Callback entry{name.GetNode(), Value()};
  if (!callbacks_.PushBack(entry)) return false;
  name.GetNode()->AddRef();
  callbacks_[callbacks_.GetSize() - 1].callable.Assign(callable);
  return true;
}

// Linear search by exact text. AddCallback keeps names unique, so at most one entry matches.
bool MovieRoot::FindCallback(const char* name, Value& out) const {
  if (!name) return false;
  const size_t length = std::strlen(name);
  for (size_t i = 0; i < callbacks_.GetSize(); ++i) {
    if (SameText(ASString(callbacks_[i].name), name, length)) {
      out.Assign(callbacks_[i].callable);
      return true;
    }
  }
  return false;
}

void MovieRoot::ReleaseCallbacks() {
  // From last to first, each callable is cleared before its name is released.
  for (size_t i = callbacks_.GetSize(); i-- > 0;) {
    callbacks_[i].callable.SetUndefined();
    callbacks_[i].name->Release();
  }
  callbacks_.Clear();
}

bool MovieRoot::CreateArray(HostValue* out) {
  out->Clear();
  if (!vm_ && !CreateVM()) return false;
  GcPtr<Object> array;
  vm_->MakeArray(array);
  // When no array could be made, any pending exception is cleared and the call fails.
  if (!array) {
    vm_->ClearException();
    return false;
  }
  objectInterface_.SetObject(*out, HostValue::Type_Array, array.Get());
  return true;
}

bool MovieRoot::CreateFunction(HostValue* out, FunctionHandler* handler, void* userData) {
  out->Clear();
  if (!handler || (!vm_ && !CreateVM())) return false;
  // Made on the VM heap. The handler and userData go unchanged to every call of the function.
  auto* function = NewOnVMHeap<HostFunction>(*vm_, StatMV_VM_Instance_Mem, vm_->GetFunctionTraits(), this, handler, userData);
  if (!function) return false;
  GcPtr<Object> held = GcPtr<Object>::AdoptFrom(function);
  objectInterface_.SetObject(*out, HostValue::Type_Object, function);
  return true;
}

void MovieRoot::FromValue(const Value& value, HostValue& out) {
  uint32_t type = HostValue::Type_Undefined;
  // A host value marked as requested asks for a type, and its type bits choose the conversion, so
  // an int requested as a string comes back as its text. Otherwise the type follows the value's
  // kind. A missing object, closure owner or string node gives Null, and kinds without a case
  // become strings.
  if (out.TypeWord & HostValue::Flag_Requested) {
    type = out.TypeWord & HostValue::Type_Mask;
  } else {
    switch (value.GetKind()) {
      case Value::Kind_Undefined: type = HostValue::Type_Undefined; break;
      case Value::Kind_Boolean: type = HostValue::Type_Boolean; break;
      case Value::Kind_Int: type = HostValue::Type_Int; break;
      case Value::Kind_UInt: type = HostValue::Type_UInt; break;
      case Value::Kind_Number: type = HostValue::Type_Number; break;
      case Value::Kind_Object: type = value.GetObject() ? HostValue::Type_Object : HostValue::Type_Null; break;
      case Value::Kind_ThunkClosure:
      case Value::Kind_VTableIndClosure:
        type = value.GetOwner() ? HostValue::Type_Closure : HostValue::Type_Null;
        break;
      case Value::Kind_String: type = value.AsString().GetNode() ? HostValue::Type_String : HostValue::Type_Null; break;
      default: type = HostValue::Type_String; break;
    }
  }
  // The request is read from out before Clear, which is why type is settled first.
  out.Clear();
  VM* vm = vm_;
  switch (type) {
    case HostValue::Type_Undefined:
      return;
    case HostValue::Type_Null:
      out.SetNull();
      return;
    case HostValue::Type_Boolean:
      out.SetBoolean(value.ToBoolean());
      return;
    case HostValue::Type_Int: {
      int32_t i = 0;
      // A failed conversion leaves out cleared, and the exception it raised is cleared at the end.
      if (value.ToInt32(i)) out.SetInt(i);
      break;
    }
    case HostValue::Type_UInt: {
      uint32_t u = 0;
      if (value.ToUInt32(u)) out.SetUInt(u);
      break;
    }
    case HostValue::Type_Number: {
      double d = 0;
      if (value.ToNumber(d)) out.SetNumber(d);
      break;
    }
    case HostValue::Type_String:
    case HostValue::Type_WideString: {
      if (!vm) return;
      const ASString text = vm->ValueToString(value);
      // A toString that raises breaks out to the clearing below, leaving out undefined.
      if (vm->IsExceptionPending()) break;
      if (type == HostValue::Type_String) {
        objectInterface_.SetString(out, text.GetNode());
        return;
      }
      ArrayBuf<char16_t> wide;
      // One unit per UTF-8 byte, plus one, always holds the decoded text.
      if (!wide.Resize(size_t(text.GetSize()) + 1)) return;
      const ptrdiff_t units = UTF8::DecodeToWide(&wide[0], ptrdiff_t(text.GetSize()), text.ToCStr(), text.GetSize());
      objectInterface_.SetWideString(out, &wide[0], size_t(units));
      return;
    }
    case HostValue::Type_Object:
    case HostValue::Type_Array:
    case HostValue::Type_DisplayObject: {
      Object* object = value.IsObject() ? value.GetObject() : nullptr;
      if (!object) return;
      objectInterface_.BindValue(&out, object);
      return;
    }
    case HostValue::Type_Closure: {
      GcObject* owner = value.GetOwner();
      if (!owner) return;
      const bool method = value.GetKind() == Value::Kind_VTableIndClosure;
      // extra carries the vtable index for a method closure and the thunk address otherwise. Bit
      // 63 marks a method closure.
      const uint64_t extra = method ? uint64_t(value.GetIndex()) : reinterpret_cast<uint64_t>(value.GetThunk());
      objectInterface_.SetObject(out, HostValue::Type_Closure, owner, extra | (method ? uint64_t(1) << 63 : 0));
      return;
    }
    default:
      return;
  }
  // A conversion that raised leaves the value undefined.
  if (vm && vm->IsExceptionPending()) {
    vm->ClearException();
    out.Clear();
  }
}

void MovieRoot::ToValue(const HostValue& value, Value& out) {
  // Flag_Requested stays in the switch value, so a host value still carrying it matches no case
  // and leaves out unchanged.
  switch (value.TypeWord & (HostValue::Type_Mask | HostValue::Flag_Requested)) {
    case HostValue::Type_Undefined: out.SetUndefined(); return;
    case HostValue::Type_Null: out.SetNull(); return;
    case HostValue::Type_Boolean: out.SetBool(value.Payload.Boolean); return;
    case HostValue::Type_Int: out.SetSInt32(value.Payload.Int); return;
    case HostValue::Type_UInt: out.SetUInt32(value.Payload.UInt); return;
    case HostValue::Type_Number: out.SetNumber(value.Payload.Number); return;
    case HostValue::Type_String: {
      // A managed string carries its node in Extra, and that node is used as is. Any other text is
      // copied into a new script string, with a null text giving "".
      if ((value.TypeWord & HostValue::Flag_Managed) && value.Extra) {
        out.AssignString(reinterpret_cast<ASStringNode*>(value.Extra));
        return;
      }
      out.AssignString(ASString(strings_->CreateString(value.Payload.Text ? value.Payload.Text : "")));
      return;
    }
    case HostValue::Type_WideString: {
      static const char16_t kEmpty[] = {0};
      out.AssignString(ASString(strings_->CreateStringFromWide(value.Payload.WideText ? value.Payload.WideText : kEmpty)));
      return;
    }
    case HostValue::Type_Object:
    case HostValue::Type_Array:
    case HostValue::Type_DisplayObject:
      out.AssignObject(static_cast<Object*>(ObjectInterface::GetObject(value)));
      return;
    case HostValue::Type_Closure: {
      auto* owner = static_cast<Object*>(ObjectInterface::GetObject(value));
      // Bit 0x2 of the object payload selects a method closure indexed by Extra. Otherwise Extra
      // is taken as the thunk entry.
      const bool method = (reinterpret_cast<uintptr_t>(value.Payload.Object) & 0x2) != 0;
      if (method) {
        out.SetVTableIndClosure(uint32_t(value.Extra), owner, false);
      } else {
        out.SetThunkClosure(reinterpret_cast<const MethodThunkEntry*>(value.Extra), owner);
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace Calyxa::Orl::AS3
