#include "uikit/orl/as3/classes/utils/utils_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/uri.h"
#include "uikit/kernel/url_codec.h"
#include "uikit/kernel/url_navigator.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/system/system_classes.h"
#include "uikit/orl/as3/runtime/interval_timer.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/xml_support.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/movie/fscommand_handler.h"
#include "uikit/orl/movie/movie_impl.h"

#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// "pkg::Name" of the traits, or the bare name of a top-level class.
void AssignQualifiedName(Traits& traits, Value& result) {
  const ASString name = traits.GetName();
  const Namespace* package = traits.IsClassTraits() ? nullptr : static_cast<InstanceTraits&>(traits).GetPackageNamespace();
  if (!package || package->GetUri().IsEmpty()) {
    result.AssignString(name);
    return;
  }
  result.AssignString(package->GetUri().ConcatText("::", 2).Concat(name));
}

// The qualified name of a value's class; a class object gives its class's name and null the
// text "null".
void GetQualifiedClassName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const Value& value = argc ? argv[0] : Value::GetUndefined();
  Traits* traits = value.IsNullObject() ? nullptr : vm.GetInstanceTraitsOfClassOrValue(value);
  if (!traits) {
    result.AssignString(vm.MakeConstString("null"));
    return;
  }
  AssignQualifiedName(*traits, result);
}

// The qualified name of the class's parent; null for a class without one (Object).
void GetQualifiedSuperclassName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  const Value& value = argc ? argv[0] : Value::GetUndefined();
  Traits* traits = value.IsNullObject() ? nullptr : vm.GetInstanceTraitsOfClassOrValue(value);
  Traits* parent = traits ? traits->GetParent() : nullptr;
  if (!parent) {
    result.SetNull();
    return;
  }
  AssignQualifiedName(*parent, result);
}

// The class a qualified name ("flash.display.Sprite", "pkg::Name") names in the running code's
// domain; ReferenceError 1065 when none does.
void GetDefinitionByName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString name = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(name)) return;
  // "pkg::Name" is the form getQualifiedClassName gives; the lookup reads "pkg.Name".
  std::string text(name.ToCStr(), name.GetSize());
  const size_t colons = text.rfind("::");
  if (colons != std::string::npos) text.replace(colons, 2, ".");
  vm.GetClassValue(vm.MakeString(text.c_str(), text.size()), vm.GetCurrentAppDomain(), result);
}

MovieImpl* MovieOf(VM& vm) {
  auto* movieVM = dynamic_cast<MovieVM*>(&vm);
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  return root ? root->GetMovieImpl() : nullptr;
}

// setInterval and setTimeout: (callback, delay, ...arguments) → the id of the new timer.
template <bool SingleShot>
void SetTimer(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  if (argc < 2) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  uint32_t delay = 0;
  if (!argv[1].ToUInt32(delay)) return;
  MovieImpl* movie = MovieOf(vm);
  if (!movie) return;
  auto* timer = new IntervalTimer(vm, argv[0], delay, SingleShot, argv + 2, argc - 2);
  if (!timer) return;
  const uint32_t id = movie->AddTimer(timer);
  timer->Start(movie);
  timer->Release();
  result.SetUInt32(id);
}

// clearInterval and clearTimeout stop whichever timer has the id.
void ClearTimer(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  uint32_t id = 0;
  if (argc == 0 || !argv[0].ToUInt32(id)) return;
  if (MovieImpl* movie = MovieOf(vm)) movie->ClearTimer(id);
}

// Milliseconds since the movie started.
void GetTimer(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieOf(vm);
  result.SetSInt32(movie ? int32_t(movie->GetTimer()) : 0);
}

// escapeMultiByte: with System.useCodePage set, the text's bytes as they are (every byte outside
// escape()'s kept characters as "%XX"); otherwise through the UTF-8 escaper (characters below 256
// as "%XX", larger ones as the "%XX" of each byte of their UTF-8 form).
void EscapeMultiByte(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(text)) return;
  StringBuffer out(vm.GetHeap());
  if (IsCodePageUsed(vm)) {
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.ToCStr());
    for (size_t i = 0; i < text.GetSize(); ++i) {
      const uint8_t c = bytes[i];
      if (c < 128 && (URI::kEscapeSet[c >> 5] >> (c & 31)) & 1) {
        out.AppendText(reinterpret_cast<const char*>(bytes + i), 1);
      } else {
        const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
        out.AppendText(escape, 3);
      }
    }
  } else {
    URI::Escape(text.ToCStr(), text.GetSize(), &out, true);
  }
  result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
}

// unescapeMultiByte: with System.useCodePage set, every "%XX" becomes its byte (a '%' without two
// digits is dropped); otherwise as unescape, except that a malformed escape gives the empty text
// (unescape would keep what came before it).
// A malformed escape gives the empty text (unescape would keep what came before it).
void UnescapeMultiByte(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(text)) return;
  if (IsCodePageUsed(vm)) {
    String bytes;
    UrlCodec::DecodeUrl(text.ToCStr(), text.GetSize(), &bytes);
    result.AssignString(vm.MakeString(bytes.ToCStr(), bytes.GetSize()));
    return;
  }
  StringBuffer out(vm.GetHeap());
  if (!UrlCodec::UnescapeText(text.ToCStr(), text.GetSize(), &out, UrlCodec::EscapeMode::Chars)) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
}

// navigateToURL(request, window): the request's url goes to the host's navigator; the window is
// not used. A null request, like one without a url, navigates nowhere.
void NavigateToURL(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieOf(vm);
  if (!movie) return;
  State* state = movie->GetStateBag()->GetStateAddRef(State_UrlNavigator);
  if (!state) {
    Log::LogError(movie->GetLog(), "navigateToURL failed! UrlNavigator state is not installed.");
    return;
  }
  auto* navigator = static_cast<UrlNavigator*>(state);
  Value url;
  Object* request = argc > 0 && argv[0].IsObject() ? argv[0].GetObject() : nullptr;
  ASString text = vm.GetBuiltin(0);
  if (request && request->GetProperty(Multiname(vm.GetPublicNamespace(), vm.MakeConstString("url")), url) &&
      !url.IsUndefined() && !url.IsNullObject() && !url.IsNullString() && url.ToString(text)) {
    if (UrlNavigator::IsWebUrl(text.ToCStr())) {
      navigator->NavigateToUrl(String(text.ToCStr(), text.GetSize()));
    } else {
      Log::LogError(movie->GetLog(), "navigateToURL refused %s: only http and https URLs are opened.", text.ToCStr());
    }
  }
  navigator->Release();
}

// registerClassAlias(name, class): the name now stands for the class; a null class changes
// nothing.
void RegisterClassAlias(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  ASString name = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(name)) return;
  Object* object = argc > 1 && argv[1].IsObject() ? argv[1].GetObject() : nullptr;
  if (!object) return;
  if (!object->GetTraits()->IsClassTraits()) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  if (!vm.RegisterClassName(name, static_cast<Class*>(object)->GetClassTraits())) vm.RaiseMemoryError();
}

// getClassByAlias(name): the class registered under the name; ReferenceError 1014 when none is.
void GetClassByAlias(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString name = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(name)) return;
  ClassTraits* traits = vm.GetRegisteredClass(name);
  Class* registered = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
  if (!registered) {
    vm.ThrowReferenceError(VM::Error(vm, 1014));
    return;
  }
  result.AssignObject(registered);
}

// fscommand(command, args): both as texts to the host's handler, when the movie has one.
void FSCommand(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieOf(vm);
  FSCommandHandler* handler = movie ? movie->GetFSCommandHandler() : nullptr;
  if (!handler || argc == 0) return;
  ASString command = vm.GetBuiltin(0);
  ASString args = vm.GetBuiltin(0);
  if (!argv[0].ToString(command)) return;
  if (argc > 1 && !argv[1].ToString(args)) return;
  handler->Callback(movie, command.ToCStr(), args.ToCStr());
}

// describeType(value): the machine's XML description of the value's type (avmplus's form takes
// the first of any number of arguments; none describes undefined).
void DescribeType(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  XMLSupport* xml = vm.GetXMLSupport();
  if (!xml) {
    result.SetNull();
    return;
  }
  xml->DescribeType(result, argc > 0 ? argv[0] : Value());
}

const ClassTypeRecord* const kUIntArg[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kStringToString[2] = {&kStringType, &kStringType};

}  // namespace

const MethodThunkEntry kUtilsFunctions[] = {
    {&GetQualifiedClassName, kUntypedArgs, "getQualifiedClassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetDefinitionByName, kUntypedArgs, "getDefinitionByName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetQualifiedSuperclassName, kUntypedArgs, "getQualifiedSuperclassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&SetTimer<false>, kUntypedArgs, "setInterval", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&SetTimer<true>, kUntypedArgs, "setTimeout", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&ClearTimer, kUIntArg, "clearInterval", nullptr, PackMethod(0, 1, 1), nullptr},
    {&ClearTimer, kUIntArg, "clearTimeout", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetTimer, kUntypedArgs, "getTimer", nullptr, PackMethod(0, 0, 0), nullptr},
    {&EscapeMultiByte, kStringToString, "escapeMultiByte", nullptr, PackMethod(0, 1, 1), nullptr},
    {&UnescapeMultiByte, kStringToString, "unescapeMultiByte", nullptr, PackMethod(0, 1, 1), nullptr},
    {&DescribeType, kUntypedArgs, "describeType", nullptr, PackMethod(0, 1, 1), nullptr},
};
const size_t kUtilsFunctionCount = std::size(kUtilsFunctions);

const MethodThunkEntry kAvmplusFunctions[] = {
    {&GetQualifiedClassName, kUntypedArgs, "getQualifiedClassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&GetQualifiedSuperclassName, kUntypedArgs, "getQualifiedSuperclassName", nullptr, PackMethod(0, 1, 1), nullptr},
    {&DescribeType, kUntypedArgs, "describeType", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};
const size_t kAvmplusFunctionCount = std::size(kAvmplusFunctions);

const MethodThunkEntry kNetFunctions[] = {
    {&NavigateToURL, kUntypedArgs, "navigateToURL", nullptr, PackMethod(0, 1, 2), nullptr},
    {&GetClassByAlias, kUntypedArgs, "getClassByAlias", nullptr, PackMethod(0, 1, 1), nullptr},
    {&RegisterClassAlias, kUntypedArgs, "registerClassAlias", nullptr, PackMethod(0, 2, 2), nullptr},
};
const size_t kNetFunctionCount = std::size(kNetFunctions);

const MethodThunkEntry kSystemFunctions[] = {
    {&FSCommand, kUntypedArgs, "fscommand", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};
const size_t kSystemFunctionCount = std::size(kSystemFunctions);

}  // namespace Calyxa::Orl::AS3
