/*
 * Implements the script File class on top of FileReferenceInstance. A File keeps its path in the
 * inherited Name value, using backslash separators, and keeps a Where tag that says whether the
 * path is native or relative to the application or application-storage folder. Setting url, or
 * constructing with a path, strips the scheme, percent-decodes and converts separators. It then
 * calls Refresh, which fills Attached, Time, SecondTime and Size from stat, but only when
 * GetSystemPath resolves the path. Reading url reverses the steps: separators become slashes and
 * the path is percent-encoded. The thunk functions reach scripts through the kFileMethods and
 * kFileClassMethods tables, where many entries only log that the member is not implemented.
 */
#include "uikit/orl/as3/classes/filesystem/file_class.h"

#include "platform/user_environment.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/uri.h"
#include "uikit/orl/as3/classes/filesystem/file_stream.h"
#include "uikit/orl/as3/classes/filesystem/script_paths.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/vm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Every '/' becomes a backslash, so "a/b" is stored as "a\b" in the form scripts see.
std::string WithBackslashes(std::string text) {
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// The reverse of WithBackslashes, used for URL text and for the path handed to the system.
std::string WithSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// True only for an ASCII letter followed by a colon, as in "C:" or "d:\x"; paths shorter than two
// characters are false.
bool HasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// ToString writes into the VM string; when conversion fails the result is empty, the same as for
// an empty string value.
std::string TextOf(VM& vm, const Value& v) {
  ASString text = vm.GetBuiltin(0);
  return v.ToString(text) ? std::string(text.ToCStr(), text.GetSize()) : std::string();
}

}  // namespace

// Gives null for non-objects, null objects and objects of other classes, so one call serves as
// both the type test and the cast.
FileInstance* AsFile(const Value& v) {
  return v.IsObject() && v.GetObject() ? dynamic_cast<FileInstance*>(v.GetObject()) : nullptr;
}

// The base constructor always runs with no arguments. With no argument, or one whose ToString
// fails, nothing more is set. Otherwise the text goes through SetUrl: "app:/data/x.bin" becomes
// App with path "data\x.bin", and text with no known scheme stays native, so "/home/a" becomes
// "\home\a".
void FileInstance::AS3Constructor(unsigned argc, const Value* argv) {
  FileReferenceInstance::AS3Constructor(0, nullptr);
  if (argc == 0) return;
  ASString text = GetVM().GetBuiltin(0);
  if (!argv[0].ToString(text)) return;
  SetPath(std::string(text.ToCStr(), text.GetSize()));
  SetUrl(std::string(text.ToCStr(), text.GetSize()));
}

// The path is held in the inherited Name value and read back through TextOf, giving empty text if
// conversion fails.
std::string FileInstance::GetPath() { return TextOf(GetVM(), Name); }

void FileInstance::SetPath(const std::string& path) { Name.AssignString(GetVM().MakeString(path.data(), path.size())); }

// Where is reset to native and the raw url is stored first. Text with no known scheme therefore
// stays a native path as written, and a failed decode leaves the raw url in place with the error
// pending.
bool FileInstance::SetUrl(const std::string& url) {
  VM& vm = GetVM();
  Where = Location_Native;
  SetPath(url);
  struct Scheme {
    const char* prefix;
    Location where;
  };
  // Prefixes are compared exactly and case-sensitively. At most one prefix is stripped, and only
  // the remainder after it is percent-decoded.
  static const Scheme kSchemes[] = {{"file:///", Location_Native}, {"app:/", Location_App}, {"app-storage:/", Location_AppStorage}};
  std::string path = url;
  for (const Scheme& s : kSchemes) {
    const size_t n = std::strlen(s.prefix);
    if (url.size() < n || url.compare(0, n, s.prefix) != 0) continue;
    Where = s.where;
    StringBuffer decoded;
    if (!URI::DecodePath(url.data() + n, url.size() - n, &decoded)) {
      vm.ThrowArgumentError(VM::Error(vm, 1052));
      return false;
    }
    path.assign(decoded.ToCStr(), decoded.GetSize());
    // On this system a file URL's path is absolute from the root, unless it names a drive (a
    // foreign path, kept as written, that never opens here).
    if (s.where == Location_Native && !HasDrive(path)) path.insert(0, "/");
    break;
  }
  SetPath(WithBackslashes(path));
  Refresh();
  return true;
}

bool FileInstance::GetUrl(std::string& out) {
  std::string path = WithSlashes(GetPath());
  const char* prefix = Where == Location_App ? "app:/" : Where == Location_AppStorage ? "app-storage:/" : "file:///";
  // A path from the root already brings its slash.
  if (Where == Location_Native && !path.empty() && path[0] == '/') prefix = "file://";
  StringBuffer encoded;
  if (!URI::Encode(path.data(), path.size(), &encoded, false)) {
    GetVM().ThrowArgumentError(VM::Error(GetVM(), 1052));
    return false;
  }
  out = std::string(prefix) + std::string(encoded.ToCStr(), encoded.GetSize());
  return true;
}

// App and AppStorage paths are joined to the movie folder, with a backslash added only when
// neither side already has one there. Folder "." and "data\x.bin" give ".\data\x.bin"; an empty
// path gives the folder alone.
std::string FileInstance::GetNativePath() {
  const std::string path = GetPath();
  if (Where == Location_Native) return path;
  std::string base = WithBackslashes(RunningMovieFolder(GetVM()));
  if (!base.empty() && base.back() != '\\' && !path.empty() && path[0] != '\\') base += '\\';
  return base + path;
}

// Refresh and FileStreamInstance::Open both treat a false result as a file that is missing or
// cannot be opened.
bool FileInstance::GetSystemPath(std::string& out) {
  return ResolveScriptFile(RunningMovieFolder(GetVM()), WithSlashes(GetNativePath()), out);
}

void FileInstance::SetNativePath(const std::string& path) {
  Where = Location_Native;
  SetPath(WithBackslashes(path));
}

// Attached is cleared before the lookup, so an unresolved path or a failed stat reads as not
// existing; Time, SecondTime and Size are not cleared. stat gives seconds, so an mtime of 12
// becomes a Time of 12000 milliseconds.
void FileInstance::Refresh() {
  Attached = 0;
  std::string system;
  struct stat info;
  if (!GetSystemPath(system) || stat(system.c_str(), &info) != 0) return;
  Attached = 1;
  Time = int64_t(info.st_mtime) * 1000;
  SecondTime = int64_t(info.st_atime) * 1000;
  Size = int64_t(info.st_size);
}

namespace {

// When this is not a File, TypeError 1034 is raised and null returned; every thunk below checks
// for null and leaves result untouched.
FileInstance* FileOfThis(VM& vm, const Value& thisValue) {
  FileInstance* f = AsFile(thisValue);
  if (!f) vm.ThrowTypeError(VM::Error(vm, 1034));
  return f;
}

void SetText(VM& vm, Value& result, const std::string& text) { result.AssignString(vm.MakeString(text.data(), text.size())); }

// If GetUrl fails, result stays untouched and the ArgumentError stays pending.
void UrlGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileInstance* f = FileOfThis(vm, t);
  std::string url;
  if (f && f->GetUrl(url)) SetText(vm, result, url);
}

void UrlSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  FileInstance* f = FileOfThis(vm, t);
  // A call with no argument is ignored; an argument whose ToString fails becomes empty text.
  if (f && argc) f->SetUrl(TextOf(vm, argv[0]));
}

void NativePathGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (FileInstance* f = FileOfThis(vm, t)) SetText(vm, result, f->GetNativePath());
}

void NativePathSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  FileInstance* f = FileOfThis(vm, t);
  if (f && argc) f->SetNativePath(TextOf(vm, argv[0]));
}

// The last backslash is searched first and a slash only when there is none. "C:\dir\file.lnk"
// gives "file.lnk", "C:\dir\" gives "", and a path with no separator comes back whole.
void FileNameGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileInstance* f = FileOfThis(vm, t);
  if (!f) return;
  const std::string path = f->GetPath();
  size_t at = path.rfind('\\');
  if (at == std::string::npos) at = path.rfind('/');
  SetText(vm, result, at == std::string::npos ? path : path.substr(at + 1));
}

// A new File of the class, with the given path and location; null when it cannot be made.
FileInstance* NewFile(VM& vm, Value& out, const std::string& path, FileInstance::Location where) {
  bool found = false;
  // Construction passes no arguments, so the constructor skips SetUrl and no Refresh runs;
  // location and path are set directly afterwards.
  vm.ConstructByTypeRecord(found, kFileType, out, 0, nullptr);
  FileInstance* f = AsFile(out);
  if (!f) return nullptr;
  f->Where = where;
  f->SetPath(path);
  return f;
}

// Uses the same separator search as name. The chain "C:\dir\file.lnk", "C:\dir", "C:", "" ends in
// null: a non-empty path with no separator has an empty-path parent, and only the empty path has
// no parent. Location and Downloaded carry over to the new File.
void ParentGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileInstance* f = FileOfThis(vm, t);
  if (!f) return;
  const std::string path = f->GetPath();
  size_t at = path.rfind('\\');
  if (at == std::string::npos) at = path.rfind('/');
  if (at == std::string::npos && path.empty()) {
    result.SetNull();
    return;
  }
  const std::string parent = at == std::string::npos ? std::string() : path.substr(0, at);
  if (FileInstance* made = NewFile(vm, result, parent, f->Where)) made->Downloaded = f->Downloaded;
}

void ExistsGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  // Reports the Attached value from the last Refresh; no new lookup is made.
  if (FileInstance* f = FileOfThis(vm, t)) result.SetBool(f->Attached != 0);
}

// Decided from the name alone. It is true when the text from the last dot is exactly ".lnk" and
// that dot is not the first character, so "a.lnk" is true while ".lnk", "a.LNK" and "a.lnk.txt"
// are false.
void IsSymbolicLinkGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileInstance* f = FileOfThis(vm, t);
  if (!f) return;
  const std::string path = f->GetPath();
  const size_t dot = path.rfind('.');
  result.SetBool(dot != std::string::npos && dot != 0 && path.compare(dot, std::string::npos, ".lnk") == 0);
}

// Always false; the warning is logged only for files that exist.
void IsHiddenGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  FileInstance* f = FileOfThis(vm, t);
  if (!f) return;
  if (f->Attached) LogInstanceStub(vm, "File", "isHiddenGet");
  result.SetBool(false);
}

void DownloadedGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  if (FileInstance* f = FileOfThis(vm, t)) result.SetBool(f->Downloaded != 0);
}

void DownloadedSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  FileInstance* f = FileOfThis(vm, t);
  if (f && argc) f->Downloaded = argv[0].ToBoolean() ? 1 : 0;
}

// The warning goes to the VM's output when one is set and is dropped otherwise.
void LogClassStub(VM& vm, const char* member) {
  const std::string text = std::string("The method class_::File::") + member + "() is not implemented\n";
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.c_str());
}

void LineEndingGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) { SetText(vm, result, "\r\n"); }
void SeparatorGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) { SetText(vm, result, "\\"); }

void UserDirectoryGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  // The home folder stands for the Windows profile's drive and path.
  std::string home;
  vistrel::platform::HomeFolder(home);
  NewFile(vm, result, WithBackslashes(home), FileInstance::Location_Native);
}

// Gives an empty path tagged with the location, so nativePath shows the movie folder itself and
// url shows just the prefix. The warning is logged on every read.
template <FileInstance::Location Where, const char* Member>
void AppDirectoryGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogClassStub(vm, Member);
  NewFile(vm, result, "", Where);
}

// The cache, desktop and documents getters all give the running movie's folder as a native File,
// logging a warning on each read.
template <const char* Member>
void FolderDirectoryGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogClassStub(vm, Member);
  NewFile(vm, result, WithBackslashes(RunningMovieFolder(vm)), FileInstance::Location_Native);
}

template <const char* Member>
void InstanceStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogInstanceStub(vm, "File", Member);
}

template <const char* Member>
void ClassStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogClassStub(vm, Member);
}

// Template parameters of pointer type need named objects with static storage rather than string
// literals, so stub names are held in these arrays.
constexpr char kAppDirectory[] = "applicationDirectoryGet";
constexpr char kAppStorageDirectory[] = "applicationStorageDirectoryGet";
constexpr char kCacheDirectory[] = "cacheDirectoryGet";
constexpr char kDesktopDirectory[] = "desktopDirectoryGet";
constexpr char kDocumentsDirectory[] = "documentsDirectoryGet";
constexpr char kCreateTempDirectory[] = "createTempDirectory";
constexpr char kCreateTempFile[] = "createTempFile";
constexpr char kGetRootDirectories[] = "getRootDirectories";
constexpr char kSystemCharset[] = "systemCharsetGet";

// Each use defines kStub_<name> holding the member name as text, for the InstanceStub template.
#define CALYXA_FILE_STUB_NAME(name) constexpr char kStub_##name[] = #name;
CALYXA_FILE_STUB_NAME(browseForDirectory)
CALYXA_FILE_STUB_NAME(browseForOpen)
CALYXA_FILE_STUB_NAME(browseForOpenMultiple)
CALYXA_FILE_STUB_NAME(browseForSave)
CALYXA_FILE_STUB_NAME(cancel)
CALYXA_FILE_STUB_NAME(canonicalize)
CALYXA_FILE_STUB_NAME(clone)
CALYXA_FILE_STUB_NAME(copyTo)
CALYXA_FILE_STUB_NAME(copyToAsync)
CALYXA_FILE_STUB_NAME(createDirectory)
CALYXA_FILE_STUB_NAME(deleteDirectory)
CALYXA_FILE_STUB_NAME(deleteDirectoryAsync)
CALYXA_FILE_STUB_NAME(deleteFile)
CALYXA_FILE_STUB_NAME(deleteFileAsync)
CALYXA_FILE_STUB_NAME(getDirectoryListing)
CALYXA_FILE_STUB_NAME(getDirectoryListingAsync)
CALYXA_FILE_STUB_NAME(getRelativePath)
CALYXA_FILE_STUB_NAME(moveTo)
CALYXA_FILE_STUB_NAME(moveToAsync)
CALYXA_FILE_STUB_NAME(moveToTrash)
CALYXA_FILE_STUB_NAME(moveToTrashAsync)
CALYXA_FILE_STUB_NAME(openWithDefaultApplication)
CALYXA_FILE_STUB_NAME(resolvePath)
constexpr char kStub_isDirectoryGet[] = "isDirectoryGet";
constexpr char kStub_isPackageGet[] = "isPackageGet";
constexpr char kStub_preventBackupGet[] = "preventBackupGet";
constexpr char kStub_preventBackupSet[] = "preventBackupSet";
constexpr char kStub_spaceAvailableGet[] = "spaceAvailableGet";

const ClassTypeRecord* const kFileString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kFileBoolean[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kFileNumber[1] = {&kNumberType};
const ClassTypeRecord* const kFileResult[1] = {&kFileType};
// Packed call descriptions shared by the tables: one for getters, one for setters, and one for
// stubs that accept any number of arguments.
constexpr uint32_t kFileGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kFileSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kFileAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// Builds a stub table entry with untyped arguments, where the script name and the logged name are
// the same text.
#define CALYXA_FILE_STUB(name) {&InstanceStub<kStub_##name>, kUntypedArgs, #name, nullptr, kFileAnyArgs, nullptr}

// Instance members as scripts see them; a property's getter and setter are separate entries with
// the same name. std::size feeds this table's length into kFileType, so adding entries needs no
// count change.
const MethodThunkEntry kFileMethods[] = {
    {&UrlGet, kFileString, "url", nullptr, kFileGetter, nullptr},
    {&UrlSet, kFileString, "url", nullptr, kFileSetter, nullptr},
    {&NativePathGet, kFileString, "nativePath", nullptr, kFileGetter, nullptr},
    {&NativePathSet, kFileString, "nativePath", nullptr, kFileSetter, nullptr},
    {&FileNameGet, kFileString, "name", nullptr, kFileGetter, nullptr},
    {&ParentGet, kFileResult, "parent", nullptr, kFileGetter, nullptr},
    {&ExistsGet, kFileBoolean, "exists", nullptr, kFileGetter, nullptr},
    {&IsSymbolicLinkGet, kFileBoolean, "isSymbolicLink", nullptr, kFileGetter, nullptr},
    {&IsHiddenGet, kFileBoolean, "isHidden", nullptr, kFileGetter, nullptr},
    {&DownloadedGet, kFileBoolean, "downloaded", nullptr, kFileGetter, nullptr},
    {&DownloadedSet, kFileBoolean, "downloaded", nullptr, kFileSetter, nullptr},
    {&InstanceStub<kStub_isDirectoryGet>, kFileBoolean, "isDirectory", nullptr, kFileGetter, nullptr},
    {&InstanceStub<kStub_isPackageGet>, kFileBoolean, "isPackage", nullptr, kFileGetter, nullptr},
    {&InstanceStub<kStub_preventBackupGet>, kFileBoolean, "preventBackup", nullptr, kFileGetter, nullptr},
    {&InstanceStub<kStub_preventBackupSet>, kFileBoolean, "preventBackup", nullptr, kFileSetter, nullptr},
    {&InstanceStub<kStub_spaceAvailableGet>, kFileNumber, "spaceAvailable", nullptr, kFileGetter, nullptr},
    CALYXA_FILE_STUB(browseForDirectory),
    CALYXA_FILE_STUB(browseForOpen),
    CALYXA_FILE_STUB(browseForOpenMultiple),
    CALYXA_FILE_STUB(browseForSave),
    CALYXA_FILE_STUB(cancel),
    CALYXA_FILE_STUB(canonicalize),
    CALYXA_FILE_STUB(clone),
    CALYXA_FILE_STUB(copyTo),
    CALYXA_FILE_STUB(copyToAsync),
    CALYXA_FILE_STUB(createDirectory),
    CALYXA_FILE_STUB(deleteDirectory),
    CALYXA_FILE_STUB(deleteDirectoryAsync),
    CALYXA_FILE_STUB(deleteFile),
    CALYXA_FILE_STUB(deleteFileAsync),
    CALYXA_FILE_STUB(getDirectoryListing),
    CALYXA_FILE_STUB(getDirectoryListingAsync),
    CALYXA_FILE_STUB(getRelativePath),
    CALYXA_FILE_STUB(moveTo),
    CALYXA_FILE_STUB(moveToAsync),
    CALYXA_FILE_STUB(moveToTrash),
    CALYXA_FILE_STUB(moveToTrashAsync),
    CALYXA_FILE_STUB(openWithDefaultApplication),
    CALYXA_FILE_STUB(resolvePath),
};

// Members read on the class value itself, such as File.separator in the tests.
const MethodThunkEntry kFileClassMethods[] = {
    {&LineEndingGet, kFileString, "lineEnding", nullptr, kFileGetter, nullptr},
    {&SeparatorGet, kFileString, "separator", nullptr, kFileGetter, nullptr},
    {&UserDirectoryGet, kFileResult, "userDirectory", nullptr, kFileGetter, nullptr},
    {&AppDirectoryGet<FileInstance::Location_App, kAppDirectory>, kFileResult, "applicationDirectory", nullptr, kFileGetter, nullptr},
    {&AppDirectoryGet<FileInstance::Location_AppStorage, kAppStorageDirectory>, kFileResult, "applicationStorageDirectory", nullptr,
     kFileGetter, nullptr},
    {&FolderDirectoryGet<kCacheDirectory>, kFileResult, "cacheDirectory", nullptr, kFileGetter, nullptr},
    {&FolderDirectoryGet<kDesktopDirectory>, kFileResult, "desktopDirectory", nullptr, kFileGetter, nullptr},
    {&FolderDirectoryGet<kDocumentsDirectory>, kFileResult, "documentsDirectory", nullptr, kFileGetter, nullptr},
    {&ClassStub<kCreateTempDirectory>, kUntypedArgs, "createTempDirectory", nullptr, kFileAnyArgs, nullptr},
    {&ClassStub<kCreateTempFile>, kUntypedArgs, "createTempFile", nullptr, kFileAnyArgs, nullptr},
    {&ClassStub<kGetRootDirectories>, kUntypedArgs, "getRootDirectories", nullptr, kFileAnyArgs, nullptr},
    {&ClassStub<kSystemCharset>, kFileString, "systemCharset", nullptr, kFileGetter, nullptr},
};

// Builds the class traits described by kFileClassInfo, whose instances are FileInstance objects.
GcPtr<ClassTraits>& FileFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<FileInstance>>(out, vm, kFileClassInfo, 0);
}

}  // namespace

// Instance size comes from sizeof(FileInstance) and both member counts from the tables. The base
// kFileReferenceType gives File the inherited members, such as size and extension, that the tests
// read.
const ClassTypeRecord kFileType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(FileInstance)), uint16_t(std::size(kFileClassMethods)),
                                   0, uint16_t(std::size(kFileMethods)), 0, "File", "flash.filesystem", &kFileReferenceType,
                                   kNoInterfaces};
const ClassInfoRecord kFileClassInfo = {&kFileType, &FileFactory, kFileClassMethods, nullptr, kFileMethods, nullptr};

// Lists the three filesystem classes together, with the count taken from the array so the two
// cannot drift.
const ClassInfoRecord* const kFileSystemClassList[] = {&kFileClassInfo, &kFileStreamClassInfo, &kFileModeClassInfo};
const size_t kFileSystemClassCount = std::size(kFileSystemClassList);

}  // namespace Calyxa::Orl::AS3
