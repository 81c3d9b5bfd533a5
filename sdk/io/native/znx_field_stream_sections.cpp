/*
 * Handles the section, embedded-file and folder side of the field stream. CloseSection and
 * AppendSection open and close binary sections, using the file's footer to append a section or to
 * overwrite the last one. EmbedFile copies a file into the open field, as a raw value in binary
 * files or as base64 chunks in ASCII files. ExtractEmbeddedFile and ExtractTo write the remaining
 * values of the field back out to a uniquely named file and record the target in the `embedded`
 * and `usedTargets` maps, so a second request for the same path gets the same file. The folder
 * helpers choose the media, templates and side-data folders, and ReplaceWithTempFile moves a saved
 * .tmp file over its .znx target.
 */
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_base64.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_private_temp_folder.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"
#include "sdk/object/znx_xref_manager.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace NC = ZnxNativeContainer;

// Stands for "embedded while writing" in the embedded-file map.
char gEmbeddedMark[] = "";

// An empty folder stays empty, so an unset folder never becomes the root; "media" becomes
// "media/", and "media/" or "media\\" is returned as it is.
ZnxString WithSlash(const ZnxString& folder) {
  if (folder.IsEmpty()) return folder;
  char last = folder.CStr()[folder.GetLen() - 1];
  if (last == '/' || last == '\\') return folder;
  return folder + "/";
}

// Strips every trailing separator but keeps at least one character: "a//" becomes "a", and "/"
// stays "/".
ZnxString WithoutSlash(const ZnxString& folder) {
  ZnxString out = folder;
  while (out.GetLen() > 1 && (out.CStr()[out.GetLen() - 1] == '/' || out.CStr()[out.GetLen() - 1] == '\\'))
    out = out.Left(out.GetLen() - 1);
  return out;
}

// The last part of a path given by a file, when it is a plain file name: not empty, not "."
// or "..", and free of separators and drive colons.
bool PlainNameOf(const char* path, ZnxString* name) {
  const char* p = path ? path : "";
  const char* last = p;
  // Example: "C:\\media\\a.png" gives "a.png", while "dir/" leaves an empty name and fails.
  for (const char* q = p; *q; ++q)
    if (*q == '/' || *q == '\\') last = q + 1;
  ZnxString candidate(last);
  if (candidate.IsEmpty() || candidate.Compare(".") == 0 || candidate.Compare("..") == 0) return false;
  // This catches a drive prefix that has no separator after it, such as "C:a.png".
  if (candidate.Find(':') >= 0) return false;
  *name = candidate;
  return true;
}

// A folder name made from text found in a file.
ZnxString SanitizedPart(const ZnxString& part) {
  // Example: "x/y:z" becomes "x_y_z", and "..", "." or an empty part becomes "_", so no part can
  // climb out of the templates folder or name it again.
  if (part.IsEmpty() || part.Compare(".") == 0 || part.Compare("..") == 0) return ZnxString("_");
  ZnxString out = part;
  out.ReplaceChar('/', '_');
  out.ReplaceChar('\\', '_');
  out.ReplaceChar(':', '_');
  return out;
}

bool RenameOver(const char* from, const char* to) {
  ZnxString a = ZnxPathUtils::ToSystemPath(from);
  ZnxString b = ZnxPathUtils::ToSystemPath(to);
  // Fails without calling rename when either path gives no system form; rename replaces an
  // existing target in one step.
  return !a.IsEmpty() && !b.IsEmpty() && std::rename(a.CStr(), b.CStr()) == 0;
}

void PutMessage(char* buffer, int32_t size, const ZnxString& text) {
  if (!buffer) return;
  // A non-positive size is taken as 260 bytes; snprintf truncates a longer text and always ends it
  // with a NUL.
  if (size <= 0) size = 260;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.CStr());
}

}  // namespace

// ---- Sections -------------------------------------------------------------------------------

bool ZnxFieldStream::CloseSection() {
  ZnxFieldStreamState* s = mState;
  // The section is closed out only for binary streams open for writing (mode 1 or 2) that have a
  // section written. ResetSection runs in every case, so state from a failed section never carries
  // over.
  if (s->binary && (s->openMode == 1 || s->openMode == 2) && s->currentSection >= 0 && s->sectionWritten)
    CloseWrittenSection();
  ResetSection();
  return !(mStatus && mStatus->Error());
}

bool ZnxFieldStream::AppendSection(bool replaceLast) {
  ZnxFieldStreamState* s = mState;
  // Needs a binary stream with an active stream and no section already open. Read-and-write mode
  // also refuses encrypted files, and read-only or closed modes fail below.
  if (!s->binary || s->currentSection >= 0 || !s->active) return false;
  bool replaced = false;
  if (s->openMode == 2) {
    if (s->encrypted) return false;
    s->active->Seek(0, 2);
    int64_t end = s->active->Tell();
    int64_t back = 0;
    int32_t version = 0;
    if (ReadFooter(end, &back, &version)) {
      // The footer block lies on a 16-byte boundary 144 bytes before the end. For example, end
      // 1000 gives 1000 - 8 - 144 = 848, and back counts backwards from there to the start of the
      // last section.
      int64_t blockAt = end - (end % 16) - 144;
      // The last section is replaced only when asked, when the footer names one, and when it
      // starts after the first section. Otherwise the new section is appended at the end and the
      // earlier ones stay.
      if (replaceLast && back != 0 && blockAt - back > s->sectionStarts[0]) {
        int64_t start = blockAt - back;
        s->active->Seek(start, 0);
        s->active->Truncate(start);
        // Seeking to start again after the truncate makes the next write begin at the new end.
        s->active->Seek(start, 0);
        // The replaced section takes the place of the last start when it is already listed, so the
        // list does not hold it twice.
        if (s->sectionStarts.empty() || s->sectionStarts.back() != start) {
          s->sectionStarts.push_back(start);
          s->sectionVersions.push_back(s->version);
        }
        s->sectionVersions.back() = s->version;
        s->currentSection = GetSectionCount() - 1;
        replaced = true;
      } else {
        s->active->Seek(end, 0);
      }
    } else {
      s->active->Seek(end, 0);
      // A file without a readable footer first gets an empty one (back 0), so a later
      // AppendSection finds a footer to read.
      if (!WriteFooter(0, s->version)) return false;
    }
  } else if (s->openMode != 1) {
    return false;
  }
  // When nothing was replaced, the new section begins wherever the stream now stands: the end for
  // mode 2, or the current write position for mode 1.
  if (!replaced) {
    s->sectionStarts.push_back(s->active->Tell());
    s->sectionVersions.push_back(s->version);
    s->currentSection = GetSectionCount() - 1;
  }
  s->sectionWritten = true;
  // Each section starts with fresh nesting tallies and no open field.
  std::memset(s->levels, 0, sizeof(s->levels));
  s->level = 0;
  s->fieldOpen = 0;
  WriteAuthenticityRecords();
  // If writing the authenticity records failed, the start and version pushed last are dropped
  // again and the stream is left with no open section.
  if (mStatus && mStatus->Error()) {
    s->sectionStarts.pop_back();
    s->sectionVersions.pop_back();
    s->currentSection = -1;
    s->sectionWritten = false;
    return false;
  }
  return true;
}

bool ZnxFieldStream::WritePassword(const char* password) {
  ZnxFieldStreamState* s = mState;
  if (!s->binary || s->passwordWritten || !password || !WriteAllowed()) return false;
  // The record only lets a reader recognise the password; it protects nothing.
  ZnxBytes stored = NC::ScramblePassword(password);
  // Written as a "NodeId" field; passwordWritten makes any later call return false.
  BeginField("NodeId");
  WriteStoredString(stored.data(), static_cast<int64_t>(stored.size()));
  EndField();
  s->passwordWritten = true;
  s->passwordPresent = true;
  return !(mStatus && mStatus->Error());
}

// ---- Embedded files -------------------------------------------------------------------------

bool ZnxFieldStream::EmbedFile(const char* path, const char* alternativePath) {
  ZnxFieldStreamState* s = mState;
  if (!WriteAllowed() || !path) return false;
  ZnxString source = path;
  ZnxFile file;
  // A path that exists but is not a file is taken to be a folder and refused.
  if (ZnxPathUtils::Exist(path) && !ZnxFileUtils::Exist(path)) return false;  // a folder
  if (!file.Open(path, ZnxFile::kRead, true)) {
    if (!alternativePath || !file.Open(alternativePath, ZnxFile::kRead, true)) return false;
    source = alternativePath;
  }
  // A path already embedded into this stream is not written again. The call reports success, and
  // the copy written earlier stands.
  if (s->embedded.Find(path)) return true;
  file.Seek(0, 2);
  int64_t size = file.Tell();
  file.Seek(0, 0);
  // A binary raw value carries a 4-byte length, so files larger than kMaxBinaryRaw are refused.
  if (s->binary && size > FR::kMaxBinaryRaw) return false;
  // The map entry holds the mark instead of a target file, which tells writing apart from an
  // extraction target.
  s->embedded.Add(path, gEmbeddedMark);
  if (s->binary) {
    if (!s->fieldOpen) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", "Write field error : Field not opened");
      return false;
    }
    // A binary raw value is a type byte 'R' followed by a 4-byte length and then the data. The
    // level's tallies grow by one value and by 5 + size bytes, so a 10-byte file adds 15.
    char type = 'R';
    uint32_t n = static_cast<uint32_t>(size);
    if (!WriteBytes(&type, 1) || !WriteBytes(&n, 4)) return false;
    s->levels[s->level][2] += 1;
    s->levels[s->level][3] += 5 + size;
    ++s->fieldOpen;
  }
  ZnxAutoFreePtr chunkBlock(ZnxMalloc(FR::kEmbedChunk));
  uint8_t* chunk = chunkBlock.As<uint8_t>();
  int64_t remaining = size;
  while (remaining > 0) {
    int64_t want = remaining < FR::kEmbedChunk ? remaining : FR::kEmbedChunk;
    int64_t got = static_cast<int64_t>(file.Read(chunk, static_cast<uint64_t>(want)));
    // A file that shrank while it was copied still gets exactly the bytes its header announced.
    if (got < want) std::memset(chunk + (got < 0 ? 0 : got), 0, static_cast<size_t>(want - (got < 0 ? 0 : got)));
    if (s->binary) {
      if (!WriteBytes(chunk, want)) return false;
    } else {
      ZnxString encoded;
      // In ASCII each chunk becomes its own quoted base64 value, and each one counts toward
      // fieldOpen.
      ZnxBase64::EncodeToString(chunk, static_cast<int32_t>(want), encoded);
      ZnxString out(",\n \"");
      out += encoded;
      out += "\"";
      if (!WriteBytes(out.CStr(), static_cast<int64_t>(out.GetLen()))) return false;
      ++s->fieldOpen;
    }
    remaining -= want;
  }
  return true;
}

bool ZnxFieldStream::ExtractTo(const ZnxString& folder, const ZnxString& incoming, ZnxString* target, bool* written) {
  ZnxFieldStreamState* s = mState;
  ZnxString name;
  if (!PlainNameOf(incoming.CStr(), &name)) return false;
  ZnxString base = WithSlash(folder);
  ZnxString candidate = base + name;
  auto used = [&](const ZnxString& path) { return s->usedTargets.Find(path.CStr()) != nullptr; };
  // Names already written this open get numbered subfolders. A second "a.png" for "m/" goes to
  // "m/1/a.png", a third to "m/2/a.png", and so on up to 99999; the loop stops at the first free
  // name.
  for (int32_t k = 1; used(candidate) && k < 100000; ++k) {
    char sub[24];
    std::snprintf(sub, sizeof(sub), "%d/", k);
    ZnxString subFolder = base + sub;
    candidate = subFolder + name;
    if (!used(candidate)) ZnxPathUtils::Create(subFolder.CStr());
  }
  // Write beside the target and move the result over it in one step, so that an existing
  // file is never lost. The target folder may be the shared temporary folder and the name comes
  // from the file, so the temporary file gets a name nobody can predict, is created only when
  // nothing (not even a link) holds that name, and is private until it takes its place.
  ZnxString systemCandidate = ZnxPathUtils::ToSystemPath(candidate.CStr());
  std::string temp = std::string(systemCandidate.CStr()) + ".XXXXXX";
  // mkostemp replaces the XXXXXX with a unique suffix and creates the file exclusively. O_CLOEXEC
  // keeps the descriptor out of child processes.
  const int fd = systemCandidate.IsEmpty() ? -1 : mkostemp(temp.data(), O_CLOEXEC);
  std::FILE* out = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!out) {
    if (fd >= 0) {
      close(fd);
      unlink(temp.c_str());
    }
    // When no temporary file could be made but the target already exists, that file is answered
    // with written false. The field's values are then left unread.
    if (ZnxFileUtils::Exist(candidate.CStr())) {
      *target = candidate;
      *written = false;
      return true;
    }
    return false;
  }
  int32_t count = 0;
  int32_t lastLength = 0;
  bool ok = true;
  while (GetRemainingValueCount() > 0) {
    int32_t length = 0;
    const void* bytes = ReadRaw(&length);
    ++count;
    lastLength = length;
    if (length > 0 && std::fwrite(bytes, 1, static_cast<size_t>(length), out) != static_cast<size_t>(length))
      ok = false;
  }
  if (std::fclose(out) != 0) ok = false;
  // The extraction fails if there are no values, if the last value is empty, or if any write, the
  // close or the final rename failed. In each case the temporary file is removed and the target
  // stays untouched.
  if (!ok || count == 0 || lastLength == 0 || std::rename(temp.c_str(), systemCandidate.CStr()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  // One owned copy of the target text serves both maps; embeddedTargets keeps ownership of it.
  char* kept = ZnxStrDup(candidate.CStr());
  s->embeddedTargets.push_back(kept);
  s->embedded.Add(incoming.CStr(), kept);
  s->usedTargets.Add(candidate.CStr(), kept);
  *target = candidate;
  *written = true;
  return true;
}

bool ZnxFieldStream::ExtractEmbeddedFile(ZnxString& path, ZnxString& relativeName, const char* targetFolder,
                                         bool* written) {
  ZnxFieldStreamState* s = mState;
  if (written) *written = false;
  // This is set on every call, even one that fails.
  s->mediaExtracted = true;
  ZnxString name;
  if (!PlainNameOf(path.CStr(), &name)) return false;
  ZnxString folder;
  // The folder is chosen in this order: an explicit target folder, created when needed; then the
  // media folder, when the stream has a file name; then the process's private temporary folder.
  if (targetFolder && *targetFolder) {
    folder = WithSlash(ZnxString(targetFolder));
    ZnxPathUtils::Create(folder.CStr());
  } else if (!s->fileName.IsEmpty()) {
    folder = GetMediaFolder(true);
  } else {
    folder = ZnxPrivateTempFolder();
  }
  ZnxString target;
  bool didWrite = false;
  // An entry is reused only when it names a file that still exists, so a target deleted since the
  // last extraction is written again.
  const char* earlier = static_cast<const char*>(s->embedded.Find(path.CStr()));
  if (earlier && *earlier && ZnxFileUtils::Exist(earlier)) {
    // Extracted earlier during this open: answer the same target.
    target = earlier;
  } else if (!folder.IsEmpty() && ExtractTo(folder, path, &target, &didWrite)) {
  } else {
    // The last resort is the process's own folder, never the shared temporary folder, where a
    // file another user planted under this name would be taken for the embedded one.
    if (mStatus && mStatus->GetCode() != ZnxStatus::InvalidFile) mStatus->Clear();
    const ZnxString own = ZnxPrivateTempFolder();
    if (own.IsEmpty() || !ExtractTo(own, path, &target, &didWrite)) return false;
  }
  path = target;
  // Callers get the absolute target in path and, in relativeName, the same target relative to the
  // stream's folder.
  relativeName = GetRelativeToFile(target.CStr());
  if (written) *written = didWrite;
  return true;
}

// ---- Folders and paths ----------------------------------------------------------------------

void ZnxFieldStream::SetStoredMediaFolder(const char* folder) {
  // A null folder gives an empty stored folder, which GetMediaFolder(true) then resolves afresh.
  mState->mediaFolder = WithSlash(ZnxString(folder ? folder : ""));
}

ZnxString ZnxFieldStream::GetStoredMediaFolder() const { return mState->mediaFolder; }

ZnxString ZnxFieldStream::GetMediaFolder(bool create, const char* baseFolder) {
  ZnxFieldStreamState* s = mState;
  // Once a media folder is set it is answered every time. With create false an unset folder is
  // answered as empty, and nothing is created.
  if (!s->mediaFolder.IsEmpty() || !create) return s->mediaFolder;
  // For example, "scene.znx" gives the media name "scene.znm".
  ZnxString mediaName = ZnxPathUtils::ChangeExtension(s->fileName.CStr(), ".znm");
  const auto* xref = static_cast<const ZnxXRefManager*>(s->xrefManager);
  ZnxString folder;
  if (baseFolder && *baseFolder) {
    ZnxString candidate = ZnxPathUtils::Bind(ZnxPathUtils::Clean(baseFolder).CStr(), mediaName.CStr());
    if (ZnxPathUtils::Create(candidate.CStr())) folder = candidate;
  }
  // The folders are tried in order: the base folder, the embedded-file project, the given path
  // with a .znm extension, the temporary-file project, and finally the private temporary folder.
  // The first one that can be created wins.
  if (folder.IsEmpty() && xref) folder = ProjectMediaFolder(xref, ZnxXRefManager::kEmbeddedFileProject);
  if (folder.IsEmpty() && !s->givenName.IsEmpty()) {
    ZnxString candidate = ZnxPathUtils::ChangeExtension(s->givenName.CStr(), ".znm");
    if (ZnxPathUtils::Create(candidate.CStr())) {
      folder = candidate;
    } else if (!xref) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create directory %s", candidate.CStr());
      return ZnxString();
    }
  }
  if (folder.IsEmpty() && xref) folder = ProjectMediaFolder(xref, ZnxXRefManager::kTemporaryFileProject);
  if (folder.IsEmpty()) {
    // Below the process's own folder: in the shared one, a folder or link of that name planted
    // beforehand would receive the media.
    const ZnxString own = ZnxPrivateTempFolder();
    ZnxString candidate = own.IsEmpty() ? ZnxString() : ZnxPathUtils::Bind(own.CStr(), mediaName.CStr());
    if (!candidate.IsEmpty() && ZnxPathUtils::Create(candidate.CStr())) folder = candidate;
  }
  // When every candidate fails the stored folder stays empty, and the next call with create set
  // searches again.
  s->mediaFolder = WithSlash(folder);
  return s->mediaFolder;
}

ZnxString ZnxFieldStream::ProjectMediaFolder(const ZnxXRefManager* xref, const char* project) const {
  const char* projectFolder = xref->GetProjectFolder(project);
  if (!projectFolder || !*projectFolder) return ZnxString();
  ZnxString folder = ZnxPathUtils::Clean(projectFolder);
  if (!ZnxPathUtils::Create(folder.CStr())) return ZnxString();
  const ZnxFieldStreamState* s = mState;
  // Without a path the project folder itself holds the media.
  if (s->givenName.IsEmpty()) return folder;
  // One folder per scene path, so two scenes of one name never share media.
  std::string lower(s->givenName.CStr());
  // The path is lowercased before hashing, so paths that differ only in case share one media
  // folder.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  const uLong sum = adler32(1L, reinterpret_cast<const Bytef*>(lower.data()), uInt(lower.size()));
  char checksum[32];
  std::snprintf(checksum, sizeof checksum, "%lX", static_cast<unsigned long>(sum));
  folder = ZnxPathUtils::Bind(folder.CStr(), checksum);
  if (!ZnxPathUtils::Create(folder.CStr())) return ZnxString();
  folder = ZnxPathUtils::Bind(folder.CStr(), ZnxPathUtils::ChangeExtension(s->fileName.CStr(), ".znm").CStr());
  return ZnxPathUtils::Create(folder.CStr()) ? folder : ZnxString();
}

ZnxString ZnxFieldStream::GetTemplatesFolder(const char* dottedName, bool create) {
  ZnxString media = create ? GetMediaFolder(true) : mState->mediaFolder;
  // Templates live under the media folder: "a.b.C" gives templates/a/b. The last dotted part is
  // left out of the path, and each part before it is sanitized.
  ZnxString folder = WithoutSlash(media) + "/templates";
  if (create) ZnxPathUtils::Create(folder.CStr());
  ZnxString name = dottedName ? dottedName : "";
  uint64_t parts = name.GetTokenCount(".");
  for (uint64_t i = 0; i + 1 < parts; ++i) {
    folder += "/";
    folder += SanitizedPart(name.GetToken(static_cast<int32_t>(i), "."));
    if (create) ZnxPathUtils::Create(folder.CStr());
  }
  return folder;
}

ZnxString ZnxFieldStream::GetSideDataFolder(bool create) {
  ZnxFieldStreamState* s = mState;
  if (s->fullPath.IsEmpty()) return ZnxString();
  ZnxString folder = ZnxPathUtils::ChangeExtension(s->fullPath.CStr(), ".znd");
  // An existing .znd folder is answered whatever create says. With create set, a failed creation
  // records an error but still returns the path.
  if (ZnxPathUtils::Exist(folder.CStr())) return WithSlash(folder);
  if (!create) return ZnxString();
  if (!ZnxPathUtils::Create(folder.CStr()) && mStatus)
    mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create directory %s", folder.CStr());
  return WithSlash(folder);
}

ZnxString ZnxFieldStream::GetFullPath(const char* name) const {
  if (!name) return ZnxString();
  // An absolute name is only cleaned, while a relative one is taken from the stream's folder.
  if (!ZnxPathUtils::IsRelative(name)) return ZnxPathUtils::Clean(name);
  return ZnxPathUtils::Clean(ZnxPathUtils::Bind(mState->folder.CStr(), name).CStr());
}

ZnxString ZnxFieldStream::GetRelativeToFile(const char* path) const {
  return ZnxPathUtils::GetRelativePath(WithSlash(mState->folder).CStr(), path ? path : "");
}

ZnxString ZnxFieldStream::GetRelativeFolderPath(const char* path) const {
  return ZnxPathUtils::GetRelativePath(WithSlash(mState->folder).CStr(), WithSlash(ZnxString(path ? path : "")).CStr());
}

ZnxString ZnxFieldStream::GetTempFileName(const char* path) {
  ZnxString name = path ? path : "";
  // The .znx extension is added unless present (in any case) before it is changed to .tmp. So
  // "scene" gives "scene.tmp", and "a.txt" gives "a.txt.tmp".
  if (ZnxPathUtils::GetExtensionName(name.CStr()).CompareNoCase("znx") != 0) name += ".znx";
  return ZnxPathUtils::ChangeExtension(name.CStr(), ".tmp");
}

bool ZnxFieldStream::ReplaceWithTempFile(const char* path, char* message, int32_t messageSize) {
  ZnxString final = path ? path : "";
  if (ZnxPathUtils::GetExtensionName(final.CStr()).CompareNoCase("znx") != 0) final += ".znx";
  ZnxString temp = GetTempFileName(path);
  char text[8192];
  if (ZnxFileUtils::Exist(final.CStr())) {
    // One rename replaces the old file; it is never deleted first.
    if (!RenameOver(temp.CStr(), final.CStr())) {
      std::snprintf(text, sizeof(text), "Can't overwrite %s. File is read-only.", final.CStr());
      PutMessage(message, messageSize, text);
      return false;
    }
    // The old file's side-data folder is removed once it has been replaced; a failure here reports
    // false even though the new file is already in place.
    ZnxString side = ZnxPathUtils::ChangeExtension(final.CStr(), ".znd");
    if (ZnxPathUtils::Exist(side.CStr()) && !ZnxPathUtils::RemoveTree(side.CStr())) {
      std::snprintf(text, sizeof(text), "Failed at remove the older version of the file %s. File will remain on disk",
                    side.CStr());
      PutMessage(message, messageSize, text);
      return false;
    }
    return true;
  }
  // When no old file exists, the temporary file must exist and be renamed; otherwise the message
  // names the .tmp file that is left on disk.
  if (ZnxFileUtils::Exist(temp.CStr()) && RenameOver(temp.CStr(), final.CStr())) return true;
  std::snprintf(text, sizeof(text), "Failed at renaming the new saved %s file to %s   Current saved file will be named %s",
                temp.CStr(), final.CStr(), temp.CStr());
  PutMessage(message, messageSize, text);
  return false;
}
