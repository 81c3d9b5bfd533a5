/*
 * Implements FileReference's getters over fields that an owning File fills in (Attached, Name,
 * Time and Size), plus logging stubs for the members that move data. Each getter first checks
 * through ReferenceOfThis that this is a FileReferenceInstance, and throws a type error otherwise.
 * size, creationDate and modificationDate also require Attached and throw when it is zero.
 * extension and type are both derived from the name text. LogInstanceStub, used by the other net
 * classes too, is defined here.
 */
#include "uikit/orl/as3/classes/net/file_reference.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/date_class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

// Name starts as the machine's builtin string 0, so name reads a string even before a file is
// attached.
FileReferenceInstance::FileReferenceInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  Name.AssignString(GetVM().GetBuiltin(0));
}

FileReferenceInstance* AsFileReference(const Value& v) {
  // Returns null without throwing for a non-object, a null object or an object of another class,
  // and leaves callers to decide whether that is an error.
  return v.IsObject() && v.GetObject() ? dynamic_cast<FileReferenceInstance*>(v.GetObject()) : nullptr;
}

void LogInstanceStub(VM& vm, const char* className, const char* member) {
  // For className FileReference and member dataGet the text is "The method
  // instance::FileReference::dataGet() is not implemented" plus a newline, sent as a warning. With
  // no output attached nothing is written.
  const std::string text = std::string("The method instance::") + className + "::" + member + "() is not implemented\n";
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.c_str());
}

namespace {

FileReferenceInstance* ReferenceOfThis(VM& vm, const Value& thisValue) {
  FileReferenceInstance* r = AsFileReference(thisValue);
  // After the throw the function still returns null, so every caller must stop on null instead of
  // writing result.
  if (!r) vm.ThrowTypeError(VM::Error(vm, 1034));
  return r;
}

// The text after the last "." of the name, when that "." is not its first character.
std::string ExtensionOf(const char* name) {
  // Worked cases: "a.b.txt" gives "txt". ".profile" gives "" because its only dot is the first
  // character. "notes." gives "", and "notes" gives "".
  const char* dot = std::strrchr(name, '.');
  return dot && dot != name ? std::string(dot + 1) : std::string();
}

void NameGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (FileReferenceInstance* r = ReferenceOfThis(vm, t)) result.Assign(r->Name);
}

void SizeGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileReferenceInstance* r = ReferenceOfThis(vm, t);
  if (!r) return;
  if (!r->Attached) {
    // Without an attached file this throws instead of returning 0, and result stays unwritten.
    vm.ThrowError(VM::Error(vm, 3003));
    return;
  }
  result.SetNumber(double(r->Size));
}

// Serves both creationDate and modificationDate, so both report Time; SecondTime is not read here.
void DateGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileReferenceInstance* r = ReferenceOfThis(vm, t);
  if (!r) return;
  if (!r->Attached) {
    vm.ThrowError(VM::Error(vm, 3003));
    return;
  }
  // Builds the Date from one Number argument, the millisecond count in Time; the found flag is not
  // checked afterwards.
  Value time(double(r->Time));
  bool found = false;
  vm.ConstructByTypeRecord(found, kDateType, result, 1, &time);
}

std::string NameText(VM& vm, const FileReferenceInstance& r) {
  ASString name = vm.GetBuiltin(0);
  // A failed conversion of Name yields an empty string, which ExtensionOf then turns into an empty
  // extension.
  return r.Name.ToString(name) ? std::string(name.ToCStr(), name.GetSize()) : std::string();
}

void ExtensionGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (FileReferenceInstance* r = ReferenceOfThis(vm, t)) {
    const std::string ext = ExtensionOf(NameText(vm, *r).c_str());
    result.AssignString(vm.MakeString(ext.data(), ext.size()));
  }
}

// Uses the same text as extension, but an empty extension becomes null here while extension
// returns an empty String.
void TypeGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (FileReferenceInstance* r = ReferenceOfThis(vm, t)) {
    const std::string ext = ExtensionOf(NameText(vm, *r).c_str());
    if (ext.empty()) {
      result.SetNull();
    } else {
      result.AssignString(vm.MakeString(ext.data(), ext.size()));
    }
  }
}

void CreatorGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  // Only checks this; for a valid reference creator is always null.
  if (ReferenceOfThis(vm, t)) result.SetNull();
}

// Member is a named array so it can be a template argument. The getter is logged as dataGet to
// tell it apart from a method.
template <const char* Member>
void Stub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogInstanceStub(vm, "FileReference", Member);
}

constexpr char kDataGet[] = "dataGet";
constexpr char kBrowse[] = "browse";
constexpr char kCancel[] = "cancel";
constexpr char kDownload[] = "download";
constexpr char kLoad[] = "load";
constexpr char kSave[] = "save";
constexpr char kUpload[] = "upload";
constexpr char kUploadUnencoded[] = "uploadUnencoded";

const ClassTypeRecord* const kReferenceString[1] = {&kStringType};
const ClassTypeRecord* const kReferenceNumber[1] = {&kNumberType};
const ClassTypeRecord* const kReferenceDate[1] = {&kDateType};
constexpr uint32_t kReferenceGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kReferenceAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// Two rows share DateGet, so creationDate and modificationDate always agree; data is a logging
// stub.
const MethodThunkEntry kFileReferenceMethods[] = {
    {&NameGet, kReferenceString, "name", nullptr, kReferenceGetter, nullptr},
    {&SizeGet, kReferenceNumber, "size", nullptr, kReferenceGetter, nullptr},
    {&DateGet, kReferenceDate, "creationDate", nullptr, kReferenceGetter, nullptr},
    {&DateGet, kReferenceDate, "modificationDate", nullptr, kReferenceGetter, nullptr},
    {&ExtensionGet, kReferenceString, "extension", nullptr, kReferenceGetter, nullptr},
    {&TypeGet, kReferenceString, "type", nullptr, kReferenceGetter, nullptr},
    {&CreatorGet, kReferenceString, "creator", nullptr, kReferenceGetter, nullptr},
    {&Stub<kDataGet>, kUntypedArgs, "data", nullptr, kReferenceGetter, nullptr},
    {&Stub<kBrowse>, kUntypedArgs, "browse", nullptr, kReferenceAnyArgs, nullptr},
    {&Stub<kCancel>, kUntypedArgs, "cancel", nullptr, kReferenceAnyArgs, nullptr},
    {&Stub<kDownload>, kUntypedArgs, "download", nullptr, kReferenceAnyArgs, nullptr},
    {&Stub<kLoad>, kUntypedArgs, "load", nullptr, kReferenceAnyArgs, nullptr},
    {&Stub<kSave>, kUntypedArgs, "save", nullptr, kReferenceAnyArgs, nullptr},
    {&Stub<kUpload>, kUntypedArgs, "upload", nullptr, kReferenceAnyArgs, nullptr},
    {&Stub<kUploadUnencoded>, kUntypedArgs, "uploadUnencoded", nullptr, kReferenceAnyArgs, nullptr},
};

GcPtr<ClassTraits>& FileReferenceFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<FileReferenceInstance>>(out, vm, kFileReferenceClassInfo, 0);
}

}  // namespace

const ClassTypeRecord kFileReferenceType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(FileReferenceInstance)), 0, 0,
                                            uint16_t(std::size(kFileReferenceMethods)), 0, "FileReference", "flash.net",
                                            &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kFileReferenceClassInfo = {&kFileReferenceType, &FileReferenceFactory, nullptr, nullptr,
                                                 kFileReferenceMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
