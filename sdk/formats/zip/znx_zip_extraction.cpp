#include "sdk/formats/zip/znx_zip_extraction.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/zip/znx_zip_entry_names.h"

namespace {

// ---- minizip reads the archive through the SDK's file object

// minizip reads an archive in small pieces and seeks before nearly every one (each header of
// the central directory, each entry's local header), and asks for the position as often. On
// the file itself each seek empties its stdio buffer and costs a system call or two, which
// took more time than everything else an archive's extraction does. The archive is read here
// through a window of its bytes instead, and the position is kept here: a seek only moves the
// position, and the file is read again only where the window does not reach.
class ZipStream {
 public:
  static constexpr uint64_t kWindow = 16 * 1024;

  ZnxFile mFile;
  int64_t mSize = 0;
  int64_t mPosition = 0;

  uint64_t Read(char* buffer, uint64_t size) {
    uint64_t done = 0;
    while (done < size && mPosition < mSize) {
      if (mPosition >= mWindowStart && mPosition < mWindowStart + int64_t(mWindowLength)) {
        const uint64_t offset = uint64_t(mPosition - mWindowStart);
        const uint64_t count = std::min(size - done, mWindowLength - offset);
        std::memcpy(buffer + done, mWindow + offset, count);
        done += count;
        mPosition += int64_t(count);
        continue;
      }
      // A piece as large as the window goes straight to the caller.
      const bool direct = size - done >= kWindow;
      mFile.Seek(mPosition, 0);
      const uint64_t got = direct ? mFile.Read(buffer + done, size - done) : mFile.Read(mWindow, kWindow);
      if (got == 0) break;
      if (direct) {
        done += got;
        mPosition += int64_t(got);
      } else {
        mWindowStart = mPosition;
        mWindowLength = got;
      }
    }
    return done;
  }

 private:
  char mWindow[kWindow];
  int64_t mWindowStart = 0;
  uint64_t mWindowLength = 0;
};

// The opaque pointer receives the stream opened, so that the archive's size is known without
// opening the path a second time.
voidpf ZCALLBACK ZipOpen(voidpf opened, const void* name, int mode) {
  if (!name || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  ZipStream* stream = ZnxNew<ZipStream>();
  if (stream && stream->mFile.Open(static_cast<const char*>(name), ZnxFile::kRead, true)) {
    stream->mSize = stream->mFile.GetSize();
    *static_cast<ZipStream**>(opened) = stream;
    return stream;
  }
  ZnxDelete(stream);
  return nullptr;
}

uLong ZCALLBACK ZipRead(voidpf, voidpf stream, void* buffer, uLong size) {
  return uLong(static_cast<ZipStream*>(stream)->Read(static_cast<char*>(buffer), size));
}

uLong ZCALLBACK ZipWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK ZipTell(voidpf, voidpf stream) { return ZPOS64_T(static_cast<ZipStream*>(stream)->mPosition); }

// As on the file, a position past the end may be taken; reading there reads nothing.
long ZCALLBACK ZipSeek(voidpf, voidpf opaque, ZPOS64_T offset, int origin) {
  ZipStream* stream = static_cast<ZipStream*>(opaque);
  if (offset > ZPOS64_T(INT64_MAX)) return -1;
  int64_t target = int64_t(offset);
  const int64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? stream->mPosition
                       : origin == ZLIB_FILEFUNC_SEEK_END ? stream->mSize
                                                          : 0;
  if (__builtin_add_overflow(target, base, &target) || target < 0) return -1;
  stream->mPosition = target;
  return 0;
}

int ZCALLBACK ZipClose(voidpf, voidpf stream) {
  ZipStream* opened = static_cast<ZipStream*>(stream);
  opened->mFile.Close();
  ZnxDelete(opened);
  return 0;
}

int ZCALLBACK ZipError(voidpf, voidpf stream) { return static_cast<ZipStream*>(stream)->mFile.GetError(); }

class ZipArchive {
 public:
  explicit ZipArchive(const char* path) {
    ZipStream* opened = nullptr;
    zlib_filefunc64_def functions = {ZipOpen, ZipRead, ZipWrite, ZipTell, ZipSeek, ZipClose, ZipError, &opened};
    mZip = unzOpen2_64(path, &functions);
    if (mZip && opened) mSize = opened->mSize;
  }
  ~ZipArchive() {
    if (mZip) unzClose(mZip);
  }
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  unzFile Get() const { return mZip; }
  int64_t Size() const { return mSize; }

 private:
  unzFile mZip = nullptr;
  int64_t mSize = 0;
};

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : mFd(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  void Reset(int fd) {
    if (mFd >= 0) close(mFd);
    mFd = fd;
  }
  int Get() const { return mFd; }

 private:
  int mFd;
};

// ---- the private folder

// Enters (making it when missing) each folder of `parts` below the folder open as `root`,
// without following a link; the descriptor of the last one, or -1.
int EnterFolders(int root, const std::string& folders) {
  int current = dup(root);
  size_t start = 0;
  while (current >= 0 && start < folders.size()) {
    size_t end = folders.find('/', start);
    if (end == std::string::npos) end = folders.size();
    const std::string part = folders.substr(start, end - start);
    start = end + 1;
    if (mkdirat(current, part.c_str(), 0700) != 0 && errno != EEXIST) {
      close(current);
      return -1;
    }
    const int next = openat(current, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(current);
    current = next;
  }
  return current;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// What kind of entry the archive says: from Unix hosts the high bits of the external
// attributes hold the file type; other hosts only mark folders.
enum class EntryKind { kFile, kFolder, kOther };

EntryKind KindOf(const unz_file_info64& info, bool named) {
  if ((info.version >> 8) == 3) {
    const uint32_t mode = uint32_t(info.external_fa >> 16);
    if (mode != 0) {
      if (S_ISDIR(mode)) return EntryKind::kFolder;
      if (!S_ISREG(mode)) return EntryKind::kOther;
    }
  }
  return named || (info.external_fa & 0x10) ? EntryKind::kFolder : EntryKind::kFile;
}

class Extractor {
 public:
  Extractor(ZnxZipExtraction& extraction, unzFile zip, int64_t archiveSize, int root, ZnxStatus* status,
            const ZnxZipNote& note)
      : mExtraction(extraction), mZip(zip), mArchiveSize(archiveSize), mRoot(root), mStatus(status),
        mNote(note), mBuffer(64 * 1024) {}

  bool Run();

 private:
  bool Entry(const unz_file_info64& info, const char* name);
  bool Unpack(const unz_file_info64& info, const std::string& path);
  bool Fail(const char* text);
  bool Fail(const char* format, const char* name) __attribute__((format(printf, 2, 0)));
  void Skip(const std::string& name, const char* why) { mNote("Archive entry \"" + name + "\" " + why); }

  ZnxZipExtraction& mExtraction;
  unzFile mZip;
  int64_t mArchiveSize;
  int mRoot;
  ZnxStatus* mStatus;
  const ZnxZipNote& mNote;
  std::vector<char> mBuffer;
  uint64_t mTotal = 0;
};

bool Extractor::Fail(const char* text) {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "%s", text);
  return false;
}

bool Extractor::Fail(const char* format, const char* name) {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, format, name);
  return false;
}

bool Extractor::Run() {
  unz_global_info64 global;
  if (unzGetGlobalInfo64(mZip, &global) != UNZ_OK) return Fail("Cannot read the archive");
  if (global.number_entry == 0) return true;
  if (global.number_entry > ZnxZipExtraction::kMaxEntries) return Fail("The archive holds too many entries");
  for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
    // Entry names of up to 255 bytes, as the name buffer holds.
    char name[256];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(mZip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      return Fail("The archive is damaged");
    }
    if (info.size_filename >= sizeof name) {
      Skip(std::string(name, sizeof name - 1) + "...", "has a name too long and was left out");
    } else if (!Entry(info, name)) {
      return false;
    }
    if (i + 1 < global.number_entry) {
      const int error = unzGoToNextFile(mZip);
      if (error != UNZ_OK) {
        if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "error %d with zipfile in unzGoToNextFile", error);
        return false;
      }
    }
  }
  return true;
}

bool Extractor::Entry(const unz_file_info64& info, const char* name) {
  std::string path;
  bool named = false;
  if (!ZnxZipEntryPath(name, info.size_filename, path, named)) {
    Skip(name, "has a name that leaves the archive's folder and was left out");
    return true;
  }
  const EntryKind kind = KindOf(info, named);
  if (kind == EntryKind::kOther) {
    Skip(name, "is not a regular file (a link or a device) and was left out");
    return true;
  }
  if (kind == EntryKind::kFolder) {
    const int folder = EnterFolders(mRoot, path);
    if (folder < 0) Skip(name, "could not be made as a folder and was left out");
    if (folder >= 0) close(folder);
    return true;
  }
  if (info.flag & 1) {
    Skip(name, "is encrypted and was left out");
    return true;
  }
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    Skip(name, "is compressed in a way that cannot be read and was left out");
    return true;
  }
  // The sizes the archive declares bound what minizip unpacks; they are checked before a byte
  // is written.
  const uint64_t size = info.uncompressed_size;
  const uint64_t packed = std::min<uint64_t>(info.compressed_size, uint64_t(mArchiveSize > 0 ? mArchiveSize : 0));
  if (size > ZnxZipExtraction::kMaxEntryBytes ||
      (size > ZnxZipExtraction::kRatioFloor && size / ZnxZipExtraction::kMaxRatio > packed)) {
    return Fail("Archive entry \"%s\" unpacks to more than the size limit", name);
  }
  if (size > ZnxZipExtraction::kMaxTotalBytes - mTotal) {
    return Fail("The archive unpacks to more than the size limit at entry \"%s\"", name);
  }
  return Unpack(info, path);
}

bool Extractor::Unpack(const unz_file_info64& info, const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folders = slash == std::string::npos ? std::string() : path.substr(0, slash);
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  Descriptor folder(EnterFolders(mRoot, folders));
  Descriptor out(folder.Get() < 0 ? -1
                                  : openat(folder.Get(), leaf.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.Get() < 0) {
    // A second entry of the same name, or a name taken by a folder.
    Skip(path, "could not be written and was left out");
    return true;
  }
  if (unzOpenCurrentFilePassword(mZip, nullptr) != UNZ_OK) {
    unlinkat(folder.Get(), leaf.c_str(), 0);
    return Fail("Archive entry \"%s\" is damaged", path.c_str());
  }
  int error = UNZ_OK;
  uint64_t written = 0;
  for (;;) {
    const int n = unzReadCurrentFile(mZip, mBuffer.data(), unsigned(mBuffer.size()));
    if (n <= 0) {
      error = n;
      break;
    }
    written += uint64_t(n);
    if (written > info.uncompressed_size || !WriteAll(out.Get(), mBuffer.data(), size_t(n))) {
      error = -1;
      break;
    }
  }
  out.Reset(-1);
  const int closed = unzCloseCurrentFile(mZip);
  if (error == UNZ_OK) error = closed;
  if (error != UNZ_OK) {
    unlinkat(folder.Get(), leaf.c_str(), 0);
    return Fail(error == UNZ_CRCERROR ? "Archive entry \"%s\" is damaged: its checksum does not match"
                                      : "Archive entry \"%s\" is damaged",
                path.c_str());
  }
  mTotal += written;
  mExtraction.files.Add((mExtraction.folder + "/" + path.c_str()).CStr());
  return true;
}

// minizip opens no archive without entries, which is nothing but its end record.
bool IsEmptyArchive(const char* path) {
  ZnxFile file;
  char head[4] = {};
  return file.Open(path, ZnxFile::kRead, true) && file.GetSize() >= 22 && file.Read(head, 4) == 4 &&
         head[0] == 'P' && head[1] == 'K' && head[2] == 5 && head[3] == 6;
}

// A fresh folder of our own below the parent.
bool MakePrivateFolder(ZnxZipExtraction& extraction, const char* parent) {
  ZnxString base = parent && *parent ? ZnxPathUtils::Resolve(parent) : ZnxPathUtils::GetTempFolder();
  if (base.IsEmpty()) return false;
  if (!ZnxPathUtils::Exist(base.CStr())) ZnxPathUtils::Create(base.CStr());
  ZnxString pattern = ZnxPathUtils::Bind(base.CStr(), "znx-zip-XXXXXX");
  if (!mkdtemp(pattern.Buffer())) return false;
  extraction.folder = pattern;
  return true;
}

}  // namespace

bool ZnxZipExtractArchive(ZnxZipExtraction& extraction, const char* archivePath, const char* parent,
                          ZnxStatus* status, const ZnxZipNote& note) {
  if (!archivePath || !*archivePath) return false;
  ZipArchive archive(archivePath);
  if (!archive.Get()) {
    if (status) {
      status->SetCodeFormatted(ZnxStatus::InvalidFile, IsEmptyArchive(archivePath)
                                                           ? "The archive holds no file of a format that can be read"
                                                           : "The file is not a zip archive that can be read");
    }
    return false;
  }
  if (!MakePrivateFolder(extraction, parent)) {
    if (status) status->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot make a folder to unpack the archive into");
    return false;
  }
  Descriptor root(open(extraction.folder.CStr(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (root.Get() < 0) {
    if (status) status->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot make a folder to unpack the archive into");
    return false;
  }
  return Extractor(extraction, archive.Get(), archive.Size(), root.Get(), status, note).Run();
}
