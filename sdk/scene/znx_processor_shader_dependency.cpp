/*
 * Copies a shader file, and recursively every file it includes, into one root folder, rewriting
 * each copy's include directives to point at the other copies by relative path. ProcessFileAt
 * records each source and its copy in a chained hash table before scanning, so a file met again is
 * not copied twice. A list of search entries holds the folders of the files being processed, which
 * ResolveIncludePath searches. ProcessObject does this for a binding table's description URLs and
 * writes back the list of copies.
 */
#include "sdk/scene/znx_class_by_name.h"
#include "sdk/scene/znx_processor_shader_dependency.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_xref_manager.h"
#include "sdk/scene/znx_processor_xref_copy.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"

ZNX_OBJECT_IMPLEMENT(ZnxProcessorShaderDependency)

namespace {

// The directive text and its length, used both to step past a match and to bound the scanning
// loop.
constexpr const char* kDirective = "#include";
constexpr int64_t kDirectiveLength = 8;
// Numbered copy names tried when the plain name is taken.
constexpr int32_t kMaxNumberedNames = 9997;


// The whole file when it holds at most the limit; false for larger or unreadable files.
bool ReadBounded(const char* path, std::string& text) {
  FILE* file = ZnxFileUtils::OpenStdio(path, "rb");
  if (!file) return false;
  // The buffer is sized to the limit up front and cut back to what was read afterwards, even on
  // failure.
  text.assign(static_cast<size_t>(ZnxProcessorShaderDependency::kMaxShaderBytes), '\0');
  const size_t got = std::fread(text.data(), 1, text.size(), file);
  // Filling the buffer is not enough to call the file too large; only a further byte read by fgetc
  // is. A file of exactly the limit fills the buffer, then meets EOF, and is accepted.
  const bool more = got == text.size() && std::fgetc(file) != EOF;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  text.resize(got);
  return !more && !failed;
}


}  // namespace

// Frees the bucket entries and the search entries this processor allocated.
ZnxProcessorShaderDependency::~ZnxProcessorShaderDependency() {
  ClearProcessed();
  mSearch.DeleteAndClear();
}

void ZnxProcessorShaderDependency::ConstructProperties(bool force) {
  ZnxProcessor::ConstructProperties(force);
  const ZnxString empty;
  const bool yes = true;
  RootProcessPath = ZnxConstructProperty(this, ZnxWqStringDT, "RootProcessPath", {&empty, 18}, force);
  CleanupOnDestroy =
      ZnxConstructProperty(this, ZnxBoolDT, "CleanupOnDestroy", ZnxDefaultBool(yes), force);
  AdditionalIncludePaths =
      ZnxConstructProperty(this, ZnxWqStringDT, "AdditionalIncludePaths", {&empty, 18}, force);
}

void ZnxProcessorShaderDependency::Destruct(bool recursive) {
  // With CleanupOnDestroy, which defaults to true, the folder this processor created is deleted
  // before the tables are freed.
  if (CleanupOnDestroy.Get<bool>()) CleanUp();
  ClearProcessed();
  mSearch.DeleteAndClear();
  ZnxProcessor::Destruct(recursive);
}

void ZnxProcessorShaderDependency::CleanUp() {
  if (mCreatedFolder.IsEmpty()) return;
  ZnxPathUtils::Delete(mCreatedFolder.CStr());
  const ZnxString root = RootProcessPath.Get<ZnxString>();
  // RootProcessPath is cleared only while it still names the created folder with the trailing
  // slash EnsureRootFolder gave it; a path set otherwise is kept.
  if (root == mCreatedFolder + "/") ZnxSetIfChanged(RootProcessPath, ZnxString());
  mCreatedFolder.Clear();
}

bool ZnxProcessorShaderDependency::EnsureRootFolder() {
  if (RootProcessPath.Get<ZnxString>().IsEmpty()) {
    // A fresh folder of our own: nobody else can have placed files or links in it.
    ZnxString pattern = ZnxPathUtils::GetTempFolder() + "znx.shader.temp.XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer in place, so pattern then holds the new folder's
    // name.
    if (!mkdtemp(pattern.Buffer())) return false;
    mCreatedFolder = pattern;
    // Stored with a trailing slash because copies are named by appending a file name to the root.
    ZnxSetIfChanged(RootProcessPath, pattern + "/");
  }
  const ZnxString root = RootProcessPath.Get<ZnxString>();
  if (root.IsEmpty()) return false;
  // Makes sure the root's folder exists, whether it was made above or set beforehand.
  return ZnxPathUtils::Create(ZnxPathUtils::GetFolderName(root.CStr()).CStr());
}

uint32_t ZnxProcessorShaderDependency::HashKey(const char* key) {
  uint32_t h = 0;
  // Each character is sign-extended as a signed char before mixing, so bytes above 127 add
  // negative values. A null or empty key skips the loop and ends with a hash of 0.
  for (const char* at = key; at && *at; ++at) {
    h = (h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*at)))) * 1025u;
    h ^= h >> 16;
  }
  h *= 9u;
  h ^= h >> 11;
  h *= 32769u;
  return h;
}

void ZnxProcessorShaderDependency::ClearProcessed() {
  // Heads are taken by reference, so each bucket is left null once its chain is freed.
  for (Entry*& head : mBuckets) {
    while (head) {
      Entry* next = head->mNext;
      ZnxDelete(head);
      head = next;
    }
  }
}

const char* ZnxProcessorShaderDependency::FindCopy(const char* source) const {
  if (!source) return nullptr;
  // Only the bucket the source hashes to is walked, comparing whole strings, so a collision only
  // lengthens a chain.
  for (const Entry* entry = mBuckets[HashKey(source) % kBucketCount]; entry;
       entry = entry->mNext) {
    if (std::strcmp(entry->mSource.CStr(), source) == 0) return entry->mCopy.CStr();
  }
  return nullptr;
}

void ZnxProcessorShaderDependency::GetProcessedFiles(ZnxArray<const char*>& sources,
                                                     ZnxArray<const char*>& copies) const {
  // The files come out in bucket order, newest first within a bucket since entries are pushed at
  // the head; the two arrays stay aligned index by index.
  for (const Entry* head : mBuckets) {
    for (const Entry* entry = head; entry; entry = entry->mNext) {
      sources.Add(entry->mSource.CStr());
      copies.Add(entry->mCopy.CStr());
    }
  }
}

void ZnxProcessorShaderDependency::AddSearchEntry(const char* key, const char* folder) {
  // The list owns its entries; RemoveSearchEntry drops only the first one with a matching key.
  mSearch.Add(ZnxNew<SearchEntry>(SearchEntry{ZnxString(key), ZnxString(folder)}));
}

void ZnxProcessorShaderDependency::RemoveSearchEntry(const char* key) {
  for (int32_t i = 0; i < mSearch.GetCount(); ++i) {
    if (mSearch[i]->mKey == key) {
      ZnxDelete(mSearch.RemoveAt(i));
      return;
    }
  }
}

ZnxString ZnxProcessorShaderDependency::ResolveIncludePath(const char* name,
                                                          const ZnxArray<SearchEntry*>& search) {
  // A null or empty name resolves to an empty string, which callers treat as not found.
  if (!name || !*name) return ZnxString();
  const ZnxString cleaned = ZnxPathUtils::Clean(name);
  // Whether the name is relative is judged on the raw name, not the cleaned one.
  const bool relative = ZnxPathUtils::IsRelative(name);
  for (int32_t pass = 0; pass < 2; ++pass) {
    // The second pass tries the bare file name of a name with a folder part.
    ZnxString wanted = cleaned;
    if (pass == 1) {
      wanted = ZnxPathUtils::GetFileName(cleaned.CStr(), true);
      // For example, sub/a.h is retried as a.h in each folder. A name with no folder part gives
      // itself back, and the second pass is skipped.
      if (wanted == cleaned || wanted.IsEmpty()) break;
    }
    for (const SearchEntry* entry : search) {
      const ZnxString folder = ZnxPathUtils::Clean(entry->mFolder.CStr());
      // Relative names, and every name in the second pass, are joined to the folder; an absolute
      // name is taken as it is and must then lie below that folder.
      const ZnxString candidate =
          (relative || pass == 1)
              ? ZnxPathUtils::Clean(ZnxPathUtils::Bind(folder.CStr(), wanted.CStr()).CStr())
              : wanted;
      // Absolute names and names that climb out are taken only inside a searched folder.
      if (ZnxPathIsBelow(candidate, folder) && ZnxFileUtils::Exist(candidate.CStr())) return candidate;
    }
  }
  // Empty when no searched folder holds the file.
  return ZnxString();
}

bool ZnxProcessorShaderDependency::ScanIncludes(const char* path, ZnxArray<Include*>& includes,
                                                const ZnxArray<SearchEntry*>& search) {
  std::string text;
  if (!ReadBounded(path, text)) return false;
  // The length stops at the first NUL byte, so nothing after one is scanned.
  const int64_t length = static_cast<int64_t>(std::strlen(text.c_str()));
  int64_t p = 0;
  while (p < length - kDirectiveLength) {
    if (std::memcmp(text.data() + p, kDirective, kDirectiveLength) != 0) {
      ++p;
      continue;
    }
    const size_t open = text.find_first_of("<\"", static_cast<size_t>(p + 7));
    // The name may start any distance past the directive; the closing mark is > after < and a
    // quote otherwise.
    const char closing = (open != std::string::npos && text[open] == '<') ? '>' : '"';
    const size_t close = open == std::string::npos ? open : text.find(closing, open + 1);
    if (open == std::string::npos || close == std::string::npos ||
        static_cast<int64_t>(close) >= length) {
      // A directive with no complete name is stepped over by its own length and scanning goes on.
      p += kDirectiveLength;
      continue;
    }
    const std::string name = text.substr(open + 1, close - open - 1);
    const ZnxString resolved = ResolveIncludePath(name.c_str(), search);
    // One unresolved include fails the whole scan; includes already added stay in the array for
    // the caller to delete.
    if (resolved.IsEmpty()) return false;
    // The kept directive runs from the # to the closing mark, and RewriteIncludes later finds and
    // replaces that exact text.
    const std::string directive = text.substr(static_cast<size_t>(p), close + 1 - p);
    includes.Add(ZnxNew<Include>(Include{ZnxString(directive.c_str()), resolved, ZnxString()}));
    p = static_cast<int64_t>(close) + 1;
  }
  return true;
}

bool ZnxProcessorShaderDependency::RewriteIncludes(const char* source, const char* destination,
                                                   const ZnxArray<Include*>& includes) {
  const ZnxString root = RootProcessPath.Get<ZnxString>();
  ZnxArray<ZnxString*> replacements;
  bool complete = true;
  for (const Include* include : includes) {
    // Every include must already have a copy; ProcessFileAt makes those copies before it rewrites.
    const char* copy = FindCopy(include->mResolvedPath.CStr());
    if (!copy) {
      complete = false;
      break;
    }
    ZnxString replacement = "#include \"";
    // The path is relative to the root, which is also where the rewritten copy is placed.
    replacement += ZnxPathUtils::GetRelativeFilePath(root.CStr(), copy);
    replacement += "\"";
    replacements.Add(ZnxNew<ZnxString>(replacement));
  }
  std::string text;
  // The source is read again here rather than reusing the text ScanIncludes read.
  if (!complete || !ReadBounded(source, text)) {
    replacements.DeleteAndClear();
    return false;
  }
  for (int32_t i = 0; i < includes.GetCount(); ++i) {
    const std::string from = includes[i]->mDirective.CStr();
    const std::string to = replacements[i]->CStr();
    // Unchanged directives are skipped, and so are empty ones, on which find would match at every
    // position without end.
    if (from == to || from.empty()) continue;
    // Every occurrence is replaced; the search resumes after the inserted text, so a replacement
    // that contains the directive is not matched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  }
  replacements.DeleteAndClear();
  // Written with LF line ends as read: the copy differs from its source only in its includes.
  FILE* out = ZnxFileUtils::OpenStdio(destination, "wb");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Both the write and the close must succeed.
  return std::fclose(out) == 0 && written;
}

bool ZnxProcessorShaderDependency::ProcessFile(const char* source) {
  // The root must exist before the first copy is named inside it.
  if (!EnsureRootFolder()) return false;
  return ProcessFileAt(source, 0);
}

bool ZnxProcessorShaderDependency::ProcessFileAt(const char* source, int32_t depth) {
  if (!source || !*source) return false;
  // A source already copied, in this run or through an include cycle, counts as done.
  if (FindCopy(source)) return true;
  // The depth limit bounds how long a chain of includes may be followed.
  if (depth >= kMaxIncludeDepth || !ZnxFileUtils::Exist(source)) return false;
  const ZnxString root = RootProcessPath.Get<ZnxString>();
  const ZnxString name = ZnxPathUtils::GetFileName(source, true);
  if (name.IsEmpty() || name == "." || name == "..") return false;
  ZnxString copy = root + name;
  // When the plain name is taken, numbered names are tried for n from 1, built from the name
  // without its extension, then n, then the extension; the copy fails past kMaxNumberedNames
  // tries.
  for (int32_t n = 1; ZnxFileUtils::Exist(copy.CStr()); ++n) {
    if (n > kMaxNumberedNames) return false;
    ZnxString numbered = ZnxPathUtils::GetFileName(source, false);
    numbered += n;
    const ZnxString extension = ZnxPathUtils::GetExtensionName(source);
    if (!extension.IsEmpty()) {
      numbered += ".";
      numbered += extension;
    }
    copy = root + numbered;
  }
  if (!ZnxFileUtils::Copy(copy.CStr(), source)) return false;

  Entry*& head = mBuckets[HashKey(source) % kBucketCount];
  // The entry goes in before scanning, so an include that leads back to this file finds the copy
  // and stops there.
  head = ZnxNew<Entry>(Entry{ZnxString(source), copy, head});
  // The source's own folder is searched for its includes while it is processed, and removed again
  // at the end.
  AddSearchEntry(source, ZnxPathUtils::GetFolderName(source).CStr());

  ZnxArray<Include*> includes;
  bool result = true;
  const bool scanned = ScanIncludes(source, includes, mSearch);
  if (scanned && includes.GetCount() > 0) {
    for (const Include* include : includes) {
      // Every include is processed even after one fails, and the result stays false once any has
      // failed.
      result = ProcessFileAt(include->mResolvedPath.CStr(), depth + 1) && result;
    }
    // The copy is rewritten only when all its includes were copied; otherwise it keeps the text
    // copied from its source.
    if (result) RewriteIncludes(source, copy.CStr(), includes);
  } else {
    // Reached when the scan finds no includes, and also when it fails; in both cases the returned
    // result stays true.
    RewriteIncludes(source, copy.CStr(), includes);
  }
  includes.DeleteAndClear();
  RemoveSearchEntry(source);
  return result;
}

bool ZnxProcessorShaderDependency::ProcessObject(ZnxObject* object) {
  // Any object that is not a binding table is passed over as a success.
  if (!ZnxIsOfClassNamed(object, "ZnxBindingTable")) return true;
  if (!EnsureRootFolder()) return false;
  // Each binding table starts from empty tables, so copies made for an earlier object are not
  // reused.
  ClearProcessed();
  mSearch.DeleteAndClear();

  ZnxProperty urls = object->FindProperty("DescAbsoluteURL");
  const ZnxString text = urls.IsValid() ? urls.Get<ZnxString>() : ZnxString();
  if (text.IsEmpty()) return false;
  const int32_t count = ZnxXRefManager::CountUrls(text.CStr());
  bool result = true;
  for (int32_t i = 0; i < count; ++i) {
    // All URLs are processed even after a failure; any failure leaves the property unchanged.
    result = ProcessFileAt(ZnxXRefManager::GetUrlAt(urls, i).CStr(), 0) && result;
  }
  if (!result) return false;

  ZnxString rebuilt;
  ZnxArray<const char*> written;
  // The rebuilt list starts with the copies of the URLs, in URL order, joined by |.
  for (int32_t i = 0; i < count; ++i) {
    const char* copy = FindCopy(ZnxXRefManager::GetUrlAt(urls, i).CStr());
    if (!copy) continue;
    if (!rebuilt.IsEmpty()) rebuilt += "|";
    rebuilt += copy;
    written.Add(copy);
  }
  ZnxArray<const char*> sources;
  ZnxArray<const char*> copies;
  GetProcessedFiles(sources, copies);
  // Every other copy, from the included files, is then appended. Pointers are compared, which
  // works because both arrays hold strings from the same entries.
  for (const char* copy : copies) {
    bool done = false;
    for (const char* already : written) done = done || already == copy;
    if (done) continue;
    rebuilt += "|";
    rebuilt += copy;
  }
  ZnxSetIfChanged(urls, rebuilt);
  return true;
}
