/*
 * Backs the script class URLRequest: the instance holds a URL and a method text, four native
 * accessors read and write them through NativeThis, and the class records tie the thunk table to
 * the factory. The method starts as "GET", and GetMethodCode maps it to the same numbers that
 * URLLoader uses.
 */
#include "uikit/orl/as3/classes/net/url_request.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cctype>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

// The URL starts from the VM's builtin string 0 and the method from "GET", so a request made
// without arguments is already a GET.
URLRequestInstance::URLRequestInstance(InstanceTraits* traits)
    : ObjectInstance(traits), url_(GetVM().GetBuiltin(0)), method_(GetVM().MakeConstString("GET")) {}

void URLRequestInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // Only an argument that is present and neither null nor undefined is converted into the URL;
  // otherwise the constructor's default stays.
  if (argc > 0 && !argv[0].IsNullObject() && !argv[0].IsUndefined()) argv[0].ToString(url_);
}

// Matches without regard to case, checking the length first and then each byte upper-cased against
// the table. "delete" has length 6 and matches "DELETE", returning 4, while "GETX" fails the
// length test for every entry and returns 0.
uint32_t URLRequestInstance::GetMethodCode() const {
  static const char* const kMethods[] = {"GET", "POST", "PUT", "DELETE"};
  const char* text = method_.ToCStr();
  for (uint32_t i = 0; i < std::size(kMethods); ++i) {
    const size_t n = std::strlen(kMethods[i]);
    if (method_.GetSize() != n) continue;
    bool same = true;
    for (size_t k = 0; k < n && same; ++k) same = std::toupper(static_cast<unsigned char>(text[k])) == kMethods[i][k];
    if (same) return i + 1;
  }
  return 0;
}

URLRequestInstance* AsURLRequest(const Value& value) {
  return value.IsObject() && value.GetObject() ? dynamic_cast<URLRequestInstance*>(value.GetObject()) : nullptr;
}

namespace URLRequestNatives {

void UrlGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<URLRequestInstance>(vm, thisValue)) result.AssignString(self->GetUrl());
}

// NativeThis returns null for a receiver of another class, and a value that cannot become text
// leaves the URL unchanged.
void UrlSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = NativeThis<URLRequestInstance>(vm, thisValue);
  ASString text = vm.GetBuiltin(0);
  if (self && argv[0].ToString(text)) self->SetUrl(text);
}

void MethodGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<URLRequestInstance>(vm, thisValue)) result.AssignString(self->GetMethod());
}

void MethodSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value* argv) {
  auto* self = NativeThis<URLRequestInstance>(vm, thisValue);
  ASString text = vm.GetBuiltin(0);
  if (self && argv[0].ToString(text)) self->SetMethod(text);
}

const ClassTypeRecord* const kStringAccessor[2] = {&kStringType, &kStringType};
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// Each property has a getter row and a setter row under one name; the type record counts this
// table with std::size.
const MethodThunkEntry kMethods[] = {
    {&MethodGet, kStringAccessor, "method", nullptr, kGetter, nullptr},
    {&MethodSet, kStringAccessor, "method", nullptr, kSetter, nullptr},
    {&UrlGet, kStringAccessor, "url", nullptr, kGetter, nullptr},
    {&UrlSet, kStringAccessor, "url", nullptr, kSetter, nullptr},
};

GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<URLRequestInstance>>(out, vm, kURLRequestClassInfo, 0);
}

}  // namespace URLRequestNatives

// Marked final, so scripts cannot subclass URLRequest, and based directly on Object.
const ClassTypeRecord kURLRequestType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                         sizeof(URLRequestInstance),
                                         0,
                                         0,
                                         uint16_t(std::size(URLRequestNatives::kMethods)),
                                         0,
                                         "URLRequest",
                                         "flash.net",
                                         &kObjectType,
                                         kNoInterfaces};
const ClassInfoRecord kURLRequestClassInfo = {&kURLRequestType, &URLRequestNatives::Factory, nullptr, nullptr,
                                              URLRequestNatives::kMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
