/*
 * Implements the script class Domain. Native thunks unpack script arguments and forward them to
 * DomainInstance, which holds a GC pointer to a VMAppDomain and a base folder. A file load runs
 * ConfineToFolder, reads the file into heap bytes, then hands them to LoadData. LoadData wraps
 * them in an OwnedAbcFile, checks them with AbcReader and installs them into domain_ through
 * VM::LoadAbcFile. The base folder comes from the parent Domain or from the name of the last ABC
 * file the machine loaded. kDomainType and kDomainClassInfo tie the method tables to the class
 * name "Domain".
 */
#include "uikit/orl/as3/classes/toplevel/domain_class.h"

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/byte_view.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// ABC data that keeps its own copy of the bytes its positions point into, so that code loaded
// from it stays valid however long the domain keeps it, and a later load changes nothing of it.
class OwnedAbcFile : public AbcFile {
 public:
  // The bytes must come from heap, since the destructor gives them back to it. The destructor is
  // protected, so the file ends through Release rather than delete.
  OwnedAbcFile(MemoryHeap* heap, uint8_t* bytes, uint32_t length, const char* name)
      : AbcFile(bytes, length, name), heap_(heap), bytes_(bytes) {}

 protected:
  ~OwnedAbcFile() override { heap_->Free(bytes_); }

 private:
  MemoryHeap* heap_;
  uint8_t* bytes_;
};

bool IsSlash(char c) { return c == '/' || c == '\\'; }

// Unchecked cast: callers pass only values known to hold a DomainInstance, such as the this value
// of Domain methods.
DomainInstance* DomainOf(const Value& v) { return static_cast<DomainInstance*>(v.GetObject()); }

// A new Domain over the domain (its base folder by the rule for new instances); null for none.
void WrapDomain(VM& vm, VMAppDomain* domain, Value& result) {
  if (!domain) {
    result.SetNull();
    return;
  }
  // The class is looked up in the system domain. If the lookup fails, the function returns with
  // result untouched.
  Class* domainClass = vm.GetClassTraits(vm.MakeConstString("Domain"), vm.GetSystemDomain());
  if (!domainClass) return;
  Value made;
  // MakeInstance runs the DomainInstance constructor, which picks the current domain and folder.
  // SetDomain then swaps only the domain, so the folder rule for new instances still holds.
  domainClass->GetClassTraits()->GetInstanceTraits()->MakeInstance(made);
  if (!made.IsObject() || !made.GetObject()) {
    vm.RaiseMemoryError();
    return;
  }
  DomainOf(made)->SetDomain(domain);
  result.Swap(made);
}

void CurrentDomain(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // Every read wraps the domain in a new object, so two reads of currentDomain never give the same
  // Domain object.
  WrapDomain(vm, vm.GetFrontDomain(), result);
}

void ParentDomain(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // The system domain has no parent, so its parentDomain reads as null.
  WrapDomain(vm, DomainOf(thisValue)->GetDomain()->GetParent(), result);
}

// getClass(name): the class in this domain or its parents, else null.
void GetClass(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString name = vm.GetBuiltin(0);
  // A missing or null argument leaves the builtin default name. A failed conversion returns at
  // once with result untouched.
  if (argc > 0 && !argv[0].IsNullString() && !argv[0].IsNullObject() && !argv[0].ToString(name)) return;
  // The namespace is what stands before the last ":" or "." ("pkg:Name", "pkg::Name", "pkg.Name").
  std::string text(name.ToCStr(), name.GetSize());
  const size_t cut = text.find_last_of(":.");
  // "pkg::Name" cuts at its last ':' (index 4); nsEnd backs over both colons to 3, giving
  // "pkg.Name". "pkg.Name" cuts at '.' and stays as it is. "a.b:C" becomes "a.b.C".
  if (cut != std::string::npos && text[cut] == ':') {
    size_t nsEnd = cut;
    while (nsEnd > 0 && text[nsEnd - 1] == ':') --nsEnd;
    text = text.substr(0, nsEnd) + "." + text.substr(cut + 1);
  }
  Class* found = vm.GetClassTraits(vm.MakeString(text.c_str(), text.size()), DomainOf(thisValue)->GetDomain());
  // An exception raised by the lookup leaves result as it was.
  if (vm.IsExceptionPending()) return;
  if (found) {
    result.AssignObject(found);
  } else {
    result.SetNull();
  }
}

void Load(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString path = vm.GetBuiltin(0);
  // The null case is passed on rather than thrown here, so Load raises TypeError 1507 itself.
  const bool isNull = argc == 0 || argv[0].IsNullString() || argv[0].IsNullObject();
  if (!isNull && !argv[0].ToString(path)) return;
  const bool loaded = DomainOf(thisValue)->Load(path, isNull);
  if (!vm.IsExceptionPending()) result.SetBool(loaded);
}

// The whole of the ByteArray, wherever its position stands. A null argument is the null object
// error (1009) rather than a read through nothing; any other object is no ByteArray (1034).
void LoadBytes(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  if (argc == 0 || argv[0].IsNullObject() || argv[0].IsUndefined()) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return;
  }
  // AsByteView yields null for any object that is not a ByteArray.
  const ByteView* bytes = argv[0].IsObject() ? AsByteView(argv[0].GetObject()) : nullptr;
  if (!bytes) {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  DomainOf(thisValue)->LoadBytes(bytes->GetViewData(), bytes->GetViewLength());
}

const ClassTypeRecord* const kStringToBoolean[2] = {&kBooleanType, &kStringType};

const MethodThunkEntry kDomainClassMethods[] = {
    {&CurrentDomain, kUntypedArgs, "currentDomain", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
};

const MethodThunkEntry kDomainMethods[] = {
    {&LoadBytes, kUntypedArgs, "loadBytes", nullptr, PackMethod(0, 1, 1), nullptr},
    {&ParentDomain, kUntypedArgs, "parentDomain", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&GetClass, kUntypedArgs, "getClass", nullptr, PackMethod(0, 1, 1), nullptr},
    {&Load, kStringToBoolean, "load", nullptr, PackMethod(0, 1, 1), nullptr},
};

// The native instance traits make MakeInstance build DomainInstance objects.
GcPtr<ClassTraits>& DomainFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<DomainInstance>>(out, vm, kDomainClassInfo, 0);
}

}  // namespace

// domain_ starts as the current domain. AS3Constructor later replaces it with a new child, while
// WrapDomain replaces it with an existing domain.
DomainInstance::DomainInstance(InstanceTraits* traits) : ObjectInstance(traits), domain_(GetVM().GetCurrentAppDomain()) {
  TakeLastLoadedDirectory();
}

void DomainInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  ObjectInstance::VisitChildren(collector, visit);
  // Visiting domain_ keeps the app domain alive for as long as any Domain object refers to it.
  domain_.Visit(collector, visit);
}

void DomainInstance::SetDomain(VMAppDomain* domain) { domain_ = GcPtr<VMAppDomain>(domain); }

void DomainInstance::TakeLastLoadedDirectory() {
  ArrayBuf<GcPtr<VMAbcFile>> loaded;
  // The newest loaded file decides the folder: "folder/movie.swf[frame1]" gives "folder/". With
  // nothing loaded the folder is empty, so later names are used as given.
  baseDirectory_ = GetVM().GetLoadedAbcFiles(loaded) > 0 ? DirectoryOf(loaded[loaded.GetSize() - 1]->GetAbcFile().GetName().ToCStr())
                                                          : String();
}

void DomainInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  DomainInstance* parent = nullptr;
  // Only a Domain counts as a parent, tested by identical traits. Null, or any other value, makes
  // the child hang under the current domain.
  if (argc > 0 && argv[0].IsObject() && argv[0].GetObject() && argv[0].GetObject()->GetTraits() == GetTraits()) {
    parent = DomainOf(argv[0]);
  }
  VMAppDomain* made = NewOnVMHeap<VMAppDomain>(vm, StatMV_VM_AS3VM_Mem, vm, parent ? parent->GetDomain() : vm.GetCurrentAppDomain());
  if (!made) {
    vm.RaiseMemoryError();
    return;
  }
  domain_ = GcPtr<VMAppDomain>::AdoptFrom(made);
  // A parent's folder is inherited only when it is non-empty; otherwise the newest loaded file
  // decides.
  if (parent && !parent->baseDirectory_.IsEmpty()) {
    baseDirectory_ = parent->baseDirectory_;
    return;
  }
  TakeLastLoadedDirectory();
}

String DomainInstance::DirectoryOf(const char* name) {
  const char* end = nullptr;
  for (const char* p = name; *p; ++p) {
    // end lands just past the last '/' or '\\', so "a/b\\c.swf" gives "a/b\\".
    if (IsSlash(*p)) end = p + 1;
  }
  return end ? String(name, size_t(end - name)) : String();
}

bool DomainInstance::ConfineToFolder(const char* name, const String& base, String& out) {
  const char* file = name;
  // "C:\folder\code.abc" or "C:code.abc": the drive and its folders mean nothing here.
  const bool drive = ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':';
  if (drive) {
    for (const char* p = name; *p; ++p) {
      // The file name starts after the last slash or colon: "C:\\lib\\code.abc" and "c:code.abc"
      // both give "code.abc".
      if (IsSlash(*p) || *p == ':') file = p + 1;
    }
  }
  if (*file == '\0' || IsSlash(*file) || std::strchr(file, ':')) return false;
  // A ".." part would climb out of the folder the running code came from.
  for (const char* part = file; *part;) {
    const char* end = part;
    while (*end && !IsSlash(*end)) ++end;
    if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
    part = *end ? end + 1 : end;
  }
  out = base;
  out.AppendText(file);
  return true;
}

bool DomainInstance::Load(const ASString& path, bool isNull) {
  VM& vm = GetVM();
  if (isNull) {
    vm.ThrowTypeError(VM::Error(vm, 1507));
    return false;
  }
  String fileName;
  SysFile* file = nullptr;
  if (ConfineToFolder(path.ToCStr(), baseDirectory_, fileName)) {
    // A refused name leaves file null, and so ends in the same Error 1500 as a missing file.
    file = new SysFile(fileName.ToCStr(), File::Open_Read | File::Open_Buffered);
  }
  if (!file || !file->IsValid()) {
    if (file) file->Release();
    vm.ThrowError(VM::Error(vm, 1500));
    return false;
  }
  const int64_t length = file->LGetLength();
  uint8_t* bytes = nullptr;
  // A length of zero or less, a file over kMaxFileBytes, a failed allocation or a short read all
  // leave bytes null. Load then returns false with no exception. The cap keeps the int32_t casts
  // below exact.
  if (length > 0 && length <= kMaxFileBytes) {
    bytes = static_cast<uint8_t*>(vm.GetHeap()->Alloc(size_t(length)));
    if (bytes && file->Read(bytes, int32_t(length)) != int32_t(length)) {
      vm.GetHeap()->Free(bytes);
      bytes = nullptr;
    }
  }
  // The file is released before LoadData on every path, once its bytes are read or given up.
  file->Release();
  return bytes && LoadData(bytes, size_t(length), path.ToCStr());
}

void DomainInstance::LoadBytes(const uint8_t* bytes, size_t length) {
  VM& vm = GetVM();
  // Empty or oversized data is ignored with no error.
  if (length == 0 || int64_t(length) > kMaxFileBytes) return;
  auto* copy = static_cast<uint8_t*>(vm.GetHeap()->Alloc(length));
  if (!copy) {
    vm.RaiseMemoryError();
    return;
  }
  // The copy means later writes to the ByteArray cannot change the code already loaded.
  std::memcpy(copy, bytes, length);
  LoadData(copy, length, "ByteArray");
}

bool DomainInstance::LoadData(uint8_t* bytes, size_t length, const char* name) {
  VM& vm = GetVM();
  // If allocating the wrapper fails, the bytes are freed here, since no file owns them yet.
  auto* abc = new (vm.GetHeap()) OwnedAbcFile(vm.GetHeap(), bytes, uint32_t(length), name);
  if (!abc) {
    vm.GetHeap()->Free(bytes);
    vm.RaiseMemoryError();
    return false;
  }
  AbcReader reader;
  // Data AbcReader refuses is not loaded. The function returns false and raises nothing, which is
  // how bad ABC in a file or a ByteArray ends.
  const bool read = reader.ReadFile(*abc);
  if (read) {
    // The load succeeded as far as the script can tell; a failure binding the code is reported
    // in the log, as the movie's own code's would be.
    vm.LoadAbcFile(abc, domain_.Get(), false);
    // An exception from binding the code is printed and cleared, so load still returns true.
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
  }
  // This drops the reference the new above created.
  abc->Release();
  return read;
}

// The type is final and its instances are the size of DomainInstance. Its method counts come from
// the two tables, and Object is its base.
const ClassTypeRecord kDomainType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, sizeof(DomainInstance),
                                     std::size(kDomainClassMethods), 0, std::size(kDomainMethods), 0, "Domain", "",
                                     &kObjectType, kNoInterfaces};
const ClassInfoRecord kDomainClassInfo = {&kDomainType, &DomainFactory, kDomainClassMethods, nullptr, kDomainMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
