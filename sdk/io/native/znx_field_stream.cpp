// Opening a native file for reading: the container's header and its extension, the sections
// (found from their footers in a binary file), their authenticity and password records, and
// closing again. Blocks, values and the ASCII form are read in the files beside this one.

#include "sdk/io/native/znx_field_stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream_scan.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"
#include "sdk/io/znx_crc_stream.h"
#include "sdk/io/znx_encrypted_stream.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace NC = ZnxNativeContainer;
namespace FS = ZnxFieldScan;

// Format for InvalidFile errors; its argument is the file's cleaned full path.
const char* kCorrupted = "File is corrupted %s";

}  // namespace

// The stream and its state share one status pointer, so errors raised while reading blocks reach
// the caller's status.
ZnxFieldStream::ZnxFieldStream(ZnxStatus* status, bool wide) : mStatus(status) {
  mState = ZnxNew<ZnxFieldStreamState>();
  mState->status = status;
  mState->wide = wide;
  if (mStatus) mStatus->Clear();
  mState->ResetForFile();
}

// Close runs before the state is deleted because it still works through mState.
ZnxFieldStream::~ZnxFieldStream() {
  Close();
  ZnxDelete(mState);
}

ZnxStatus* ZnxFieldStream::GetStatus() const { return mStatus; }

void ZnxFieldStream::Corrupted() {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, kCorrupted, mState->fullPath.CStr());
}

// Negative caps become 0. A cap of 0 makes GetArrayBudget return 0, so any positive charge then
// fails.
void ZnxFieldStream::SetInflatedArrayCap(int64_t bytes) { mState->inflatedCap = bytes > 0 ? bytes : 0; }

int64_t ZnxFieldStream::GetInflatedArrayCap() const { return mState->inflatedCap; }

int64_t ZnxFieldStream::GetArrayBudget() {
  ZnxFieldStreamState* s = mState;
  // A few megabytes of zlib can declare gigabytes of arrays: what a file may inflate to grows
  // with its size, so that a small file cannot make the reader ask for more memory than exists.
  constexpr int64_t kRatio = 256;
  constexpr int64_t kFloor = int64_t(64) << 20;
  const int64_t fileBytes = s->active ? FS::ReadStreamSize(s) : 0;
  // E.g. a 1 MiB file allows 256 MiB, while a 100 KiB file allows 25 MiB, which is raised to the
  // 64 MiB floor. Without an active stream, or when the product would overflow, the floor is used.
  // The result is then limited to inflatedCap.
  int64_t budget = fileBytes > 0 && fileBytes < INT64_MAX / kRatio ? fileBytes * kRatio : kFloor;
  return std::min(std::max(budget, kFloor), s->inflatedCap);
}

bool ZnxFieldStream::ChargeInflatedArray(int64_t bytes) {
  ZnxFieldStreamState* s = mState;
  const int64_t budget = GetArrayBudget();
  // Subtracting avoids overflowing inflatedBytes + bytes. The running total counts every array
  // inflated since the file was opened.
  if (bytes > budget - s->inflatedBytes) {
    // An InvalidFile error that is already set is kept, so the first corruption message is the one
    // reported.
    if (mStatus && mStatus->GetCode() != ZnxStatus::InvalidFile) {
      mStatus->SetCodeFormatted(ZnxStatus::InvalidFile,
                                "File is corrupted %s: its arrays inflate to more than %lld bytes",
                                s->fullPath.CStr(), static_cast<long long>(budget));
    }
    return false;
  }
  s->inflatedBytes += bytes;
  return true;
}

bool ZnxFieldStream::Close(void** memoryBlock, int64_t* memorySize) {
  ZnxFieldStreamState* s = mState;
  // A section still being written in a writable binary file is finished before its blocks are
  // dropped.
  if ((s->openMode == 1 || s->openMode == 2) && s->binary && s->currentSection >= 0 && s->sectionWritten)
    CloseWrittenSection();
  ResetSection();
  s->ReleaseKeptChildren();
  if (s->keptTop) ZnxDelete(s->keptTop);
  s->keptTop = nullptr;
  // Every block is gone: nothing of this file needs the kept buffers any more.
  s->ReleaseSpareBlocks();
  s->window.Release();
  s->buffers.Clear();
  bool ok = true;
  // active differs from plain only when an encrypted layer sits over plain; plain is closed on its
  // own below.
  if (s->active && s->active != s->plain) {
    // Close is placed before && so it still runs after an earlier step has failed.
    ok = s->active->Close() && ok;
    ZnxDelete(s->active);
  }
  s->active = nullptr;
  if (s->plain) {
    // The caller can take the memory buffer; it is fetched before plain is deleted.
    if (memoryBlock && memorySize) {
      *memorySize = FS::StreamSize(s->plain);
      s->plain->GetMemoryBuffer(memoryBlock);
    }
    // A file attached through OpenZnxFile belongs to the caller and is left open.
    if (!s->callerFile && s->plain->GetFile() && s->plain->GetFile()->IsOpen()) ok = s->plain->Close() && ok;
    ZnxDelete(s->plain);
  }
  s->plain = nullptr;
  if (s->memoryCopy) ZnxFree(s->memoryCopy);
  s->memoryCopy = nullptr;
  s->callerFile = false;
  s->ResetForFile();
  return ok;
}

void ZnxFieldStream::SetSideDataRedirect(bool on) { mState->sideDataRedirect = on; }

bool ZnxFieldStream::OpenPrepared(bool strict, bool checksum, bool openFirstSection, ZnxFileHeaderInfo* info) {
  // Reading starts on the unencrypted stream; ReadHeader may replace active with a decrypting
  // layer.
  mState->active = mState->plain;
  mState->window.Forget();
  if (!ReadHeader(strict, checksum, openFirstSection, info)) {
    // The header's error is saved and restored around Close, so whatever Close does to the status,
    // the caller sees that error.
    ZnxStatus kept;
    if (mStatus) kept = *mStatus;
    Close();
    if (mStatus) *mStatus = kept;
    return false;
  }
  return true;
}

bool ZnxFieldStream::OpenPath(const char* path, bool strict, bool checksum, bool openFirstSection,
                              ZnxFileHeaderInfo* info) {
  ZnxFieldStreamState* s = mState;
  // A null path becomes the empty name. If cleaning yields nothing, the given name is used as the
  // full path.
  s->givenName = path ? path : "";
  s->fullPath = ZnxPathUtils::Clean(s->givenName.CStr());
  if (s->fullPath.IsEmpty()) s->fullPath = s->givenName;
  s->folder = ZnxPathUtils::GetFolderName(s->fullPath.CStr());
  s->fileName = ZnxPathUtils::GetFileName(s->fullPath.CStr(), true);
  ZnxString source = s->givenName;
  // A strict open with redirection reads from the ".znd" folder named like the file, preferring
  // Project.txt over Project.bin, and folder then points there. If neither file opens, the path
  // itself is read.
  if (strict && s->sideDataRedirect) {
    ZnxString side = ZnxPathUtils::ChangeExtension(s->fullPath.CStr(), ".znd");
    if (ZnxPathUtils::Exist(side.CStr())) {
      ZnxString text = ZnxPathUtils::Bind(side.CStr(), "Project.txt");
      ZnxString bin = ZnxPathUtils::Bind(side.CStr(), "Project.bin");
      ZnxFile probe;
      if (probe.Open(text.CStr(), ZnxFile::kRead, true)) {
        source = text;
        s->folder = side;
      } else if (probe.Open(bin.CStr(), ZnxFile::kRead, true)) {
        source = bin;
        s->folder = side;
      }
    }
  }
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReading, false);
  if (!s->plain->Open(source.CStr(), ZnxFile::kRead, true, s->cacheKiB)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to open file %s", s->fullPath.CStr());
    Close();
    return false;
  }
  s->openMode = 0;
  return OpenPrepared(strict, checksum, openFirstSection, info);
}

bool ZnxFieldStream::OpenFile(const char* path, void* userData, bool checksum, bool openFirstSection,
                              ZnxFileHeaderInfo* info) {
  // Strict: a header that is neither binary magic nor an ASCII header line fails the open.
  Close();
  if (mStatus) mStatus->Clear();
  mState->readUser = userData;
  return OpenPath(path, true, checksum, openFirstSection, info);
}

bool ZnxFieldStream::OpenFileLenient(const char* path, void* userData, bool checksum, bool openFirstSection,
                                     ZnxFileHeaderInfo* info) {
  // Lenient: an unrecognised header is read as ASCII version 1000, and side data is never
  // redirected.
  Close();
  if (mStatus) mStatus->Clear();
  mState->readUser = userData;
  return OpenPath(path, false, checksum, openFirstSection, info);
}

bool ZnxFieldStream::OpenStream(ZnxUserStream* stream, void* streamData, void* userData, bool checksum,
                                bool openFirstSection, ZnxFileHeaderInfo* info) {
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  s->readUser = userData;
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReading, false);
  if (!stream || !s->plain->OpenStream(stream, streamData, "rb")) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to open stream %p with data %p",
                                static_cast<void*>(stream), streamData);
    Close();
    return false;
  }
  s->openMode = 0;
  return OpenPrepared(true, checksum, openFirstSection, info);
}

bool ZnxFieldStream::OpenMemory(const void* buffer, int64_t size, void* userData, bool checksum,
                                bool openFirstSection, ZnxFileHeaderInfo* info) {
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  s->readUser = userData;
  // Close has already run and nothing is allocated yet, so the error returns without cleanup.
  if (!buffer || size < 0) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to open file %s", "");
    return false;
  }
  // The memory file may grow its block, so it works on a copy of the caller's bytes.
  s->memoryCopy = ZnxMalloc(static_cast<size_t>(size) + 1);
  if (size > 0) std::memcpy(s->memoryCopy, buffer, static_cast<size_t>(size));
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReading, false);
  if (!s->plain->OpenMemory(s->memoryCopy, size)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to open file %s", "");
    Close();
    return false;
  }
  // Mode 2 marks a stream that can be read and written. This affects how Close handles a section
  // being written and the direction of the decrypting layer.
  s->openMode = 2;
  return OpenPrepared(true, checksum, openFirstSection, info);
}

bool ZnxFieldStream::OpenZnxFile(ZnxFile* file, void* userData, bool checksum, bool openFirstSection,
                                 ZnxFileHeaderInfo* info) {
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  s->readUser = userData;
  int32_t mode = file ? file->GetMode() : 0;
  // Read maps to 0, write or append to 1, and read-write to 2; any other mode is refused below.
  int32_t openMode = mode == ZnxFile::kRead ? 0
                     : (mode == ZnxFile::kWrite || mode == ZnxFile::kAppend) ? 1
                     : (mode == ZnxFile::kReadWrite || mode == ZnxFile::kWriteRead) ? 2
                                                                                     : -1;
  if (!file || !file->IsOpen() || openMode < 0) {
    if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReading, false);
  s->plain->Attach(file);
  // Close then deletes the wrapper but does not close the caller's file.
  s->callerFile = true;
  s->givenName = file->GetFileName();
  s->fullPath = s->givenName;
  s->folder = ZnxPathUtils::GetFolderName(s->fullPath.CStr());
  s->fileName = ZnxPathUtils::GetFileName(s->fullPath.CStr(), true);
  s->openMode = openMode;
  // The header is read from the file's start, whatever position the caller left.
  file->Seek(0, 0);
  return OpenPrepared(true, checksum, openFirstSection, info);
}

// ---- Header ---------------------------------------------------------------------------------

int32_t ZnxFieldStream::NormalizeVersion(int32_t version) { return NC::NormalizeVersion(version); }

void ZnxFieldStream::SplitVersionNumber(int32_t version, int32_t* major, int32_t* minor, int32_t* revision) {
  NC::SplitVersionNumber(version, major, minor, revision);
}

bool ZnxFieldStream::ReadBinaryMagic() {
  ZnxByteStream* s = mState->active;
  int64_t at = s->Tell();
  uint8_t raw[NC::kMagicSize];
  // On a short read or a mismatch the position is restored, so ReadAsciiHeader probes the same
  // bytes.
  if (!FS::ReadExact(s, raw, NC::kMagicSize)) {
    s->Seek(at, 0);
    return false;
  }
  char text[21];
  std::memcpy(text, raw, 21);
  text[20] = '\0';
  bool match = raw[20] == 0 && (std::strcmp(text, NC::kMagic) == 0 || std::strcmp(text, NC::kLegacyMagic) == 0);
  if (!match) {
    s->Seek(at, 0);
    return false;
  }
  // A nonzero byte 22 means the file's numbers use the other byte order, and the version is
  // swapped to match.
  bool swap = raw[22] != 0;
  uint32_t version;
  std::memcpy(&version, raw + 23, 4);
  if (swap) version = FR::Swap32(version);
  mState->binary = true;
  mState->swap = swap;
  mState->version = static_cast<int32_t>(version);
  return true;
}

bool ZnxFieldStream::ReadAsciiHeader() {
  ZnxByteStream* s = mState->active;
  int64_t at = s->Tell();
  char line[64] = {};
  // Reads up to 63 bytes and seeks back, so later ASCII parsing starts at the header line itself;
  // only the first line is parsed.
  int64_t got = static_cast<int64_t>(s->Read(line, 63));
  s->Seek(at, 0);
  if (got <= 0) return false;
  line[got] = '\0';
  char* end = std::strpbrk(line, "\r\n");
  if (end) *end = '\0';
  int32_t version = NC::ParseAsciiHeaderLine(line);
  if (version <= 0) return false;
  mState->binary = false;
  mState->swap = false;
  mState->version = version;
  return true;
}

bool ZnxFieldStream::ReadHeaderExtension(int64_t* position, ZnxFileHeaderInfo* info) {
  ZnxFieldStreamState* s = mState;
  ZnxByteStream* in = s->active;
  const char* kName = "ZNXHeaderExtension";
  ZnxFieldBlock* block = nullptr;
  int64_t after = *position;
  if (s->binary) {
    in->Seek(*position, 0);
    FS::RecordHeader h;
    // A short header, a null record (end 0) or a different record name means there is no
    // extension. This is not an error, and *position stays unchanged.
    if (!FS::ReadRecordHeader(in, s->wide, s->swap, &h) || h.end == 0) return true;
    char name[256];
    if (!FS::ReadExact(in, name, h.nameLength)) return true;
    name[h.nameLength] = '\0';
    if (std::strcmp(name, kName) != 0) return true;
    int64_t recordStart = *position;
    // The nested block begins after the record's fixed-size header, its name and its property
    // list.
    int64_t blockStart = recordStart + FR::NullRecordSize(s->wide) + h.nameLength + static_cast<int64_t>(h.listLength);
    int64_t fileSize = FS::ReadStreamSize(s);
    // The record must end after it starts and within the file, and its list must fit in that span.
    if (h.end <= static_cast<uint64_t>(recordStart) || h.end > static_cast<uint64_t>(fileSize) ||
        h.listLength > h.end - recordStart) {
      Corrupted();
      return false;
    }
    if (static_cast<uint64_t>(blockStart) >= h.end) return true;  // no nested block
    if (!ParseBlock(blockStart, false, &block)) {
      Corrupted();
      return false;
    }
    after = static_cast<int64_t>(h.end);
    // An encrypted file closes its top level right after the header extension.
    in->Seek(after, 0);
    FS::RecordHeader next;
    // Only a record whose fields are all zero counts as the null record. Skipping it makes section
    // 0 begin after it.
    if (FS::ReadRecordHeader(in, s->wide, s->swap, &next) && next.end == 0 && next.valueCount == 0 &&
        next.listLength == 0 && next.nameLength == 0)
      after += FR::NullRecordSize(s->wide);
  } else {
    ZnxFieldBlock* top = nullptr;
    // In ASCII form the extension is the first field of the top level; a top level that fails to
    // parse counts as no extension.
    if (!ParseBlock(*position, true, &top)) return true;
    ZnxFieldValues* first = top->FirstValues();
    bool found = first && std::strcmp(top->FirstName(), kName) == 0 && first->blockPosition > 0;
    int64_t childStart = found ? first->blockPosition : 0;
    // An ASCII file's first section starts where this top level does: kept, the section opens
    // without reading and tokenizing the whole file's top level a second time.
    if (s->openMode == 0 && !s->keptTop) {
      s->keptTop = top;
    } else {
      ZnxDelete(top);
    }
    // In ASCII form, after stays at *position, because section 0 reads the top level including the
    // extension.
    if (!found) return true;
    if (!ParseBlock(childStart, false, &block)) {
      Corrupted();
      return false;
    }
  }
  // Read the children with the ordinary field reads.
  ZnxFieldBlock* savedTop = s->top;
  ZnxFieldBlock* savedCurrent = s->current;
  // Pointing top and current at the extension block lets the ordinary field reads work inside it.
  // Both are restored below on every path that reaches this point.
  s->top = s->current = block;
  int32_t headerVersion = ReadIntField("ZNXHeaderVersion", 0);
  int32_t version = ReadIntField("ZNXVersion", 0);
  // A nonzero ZNXVersion overrides the version taken from the magic or header line.
  if (version != 0) s->version = version;
  int32_t encryption = s->binary ? ReadIntField("EncryptionType", 0) : 0;
  if (info) {
    info->mFileVersion = version;
    // Each optional group needs a headerVersion above its threshold: 1000 for the camera, 1001 for
    // the time stamp and creator, and 1002 for the flags.
    if (headerVersion > 1000 && OpenField("CurrentCameraResolution")) {
      if (EnterBlock()) {
        info->mCameraResolutionPresent = true;
        info->mCameraName = ReadStringField("CameraName", "");
        info->mCameraResolutionMode = ReadStringField("CameraResolutionMode", "");
        info->mCameraWidth = ReadDoubleField("CameraResolutionW", 0.0);
        info->mCameraHeight = ReadDoubleField("CameraResolutionH", 0.0);
        LeaveBlock();
      }
      CloseField();
    }
    if (headerVersion > 1001) {
      if (OpenField("CreationTimeStamp")) {
        if (EnterBlock()) {
          // The stamp's fields are only taken when its own Version is above 999.
          if (ReadIntField("Version", 0) > 999) {
            info->mTimeStampPresent = true;
            info->mYear = ReadIntField("Year", 0);
            info->mMonth = ReadIntField("Month", 0);
            info->mDay = ReadIntField("Day", 0);
            info->mHour = ReadIntField("Hour", 0);
            info->mMinute = ReadIntField("Minute", 0);
            info->mSecond = ReadIntField("Second", 0);
            info->mMillisecond = ReadIntField("Millisecond", 0);
          }
          LeaveBlock();
        }
        CloseField();
      }
      info->mCreator = ReadStringField("Creator", "");
    }
    if (headerVersion > 1002 && OpenField("OtherFlags")) {
      if (EnterBlock()) {
        info->mFlagIOPlugin = ReadIntField("FlagIOPlugin", 0) == 1;
        info->mFlagPLE = ReadIntField("FlagPLE", 0) == 1;
        LeaveBlock();
      }
      CloseField();
    }
  }
  bool ok = true;
  if (encryption != 0 && encryption != 1) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Encryption type is not supported");
    ok = false;
  }
  // Any error left by the field reads also fails the extension, and only success moves *position
  // past it.
  if (ok && mStatus && mStatus->Error()) ok = false;
  if (ok && info && !info->ReadExtraFields(this)) ok = false;
  s->encrypted = encryption == 1;
  s->top = savedTop;
  s->current = savedCurrent;
  ZnxDelete(block);
  if (ok) *position = after;
  return ok;
}

bool ZnxFieldStream::ReadHeader(bool strict, bool checksum, bool openFirstSection, ZnxFileHeaderInfo* info) {
  ZnxFieldStreamState* s = mState;
  // The presence flags are cleared first so a file without an extension reports neither group.
  if (info) {
    info->mCameraResolutionPresent = false;
    info->mTimeStampPresent = false;
  }
  int64_t start = s->active->Tell();
  if (!ReadBinaryMagic() && !ReadAsciiHeader()) {
    if (strict) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, kCorrupted, s->fullPath.CStr());
      return false;
    }
    s->binary = false;
    s->version = 1000;
  }
  // A wide stream needs a version above 7400 and a narrow one below 7500. A mismatch fails without
  // setting the status.
  if (s->wide ? s->version <= 7400 : s->version >= 7500) return false;
  s->version2000 = s->version >= 2000;
  // For ASCII the position returns to the header line's start, since the top level is parsed from
  // there.
  int64_t position = s->binary ? s->active->Tell() : start;
  if (!ReadHeaderExtension(&position, info)) return false;
  s->active->Seek(position, 0);

  int32_t major, minor, revision;
  NC::SplitVersionNumber(s->version, &major, &minor, &revision);
  // Major version 7 is accepted only in version 7 mode; any higher major is refused.
  if (major > 7 || (major == 7 && !s->v7Mode)) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::UnsupportedFileVersion,
                                "ZNX file version %d.%d.%d is not supported in this product", major, minor, revision);
    return false;
  }
  if (s->binary && s->encrypted) {
    // The CRC covers the plain stream from byte 0. It is skipped when checksum is off or the
    // stream is write-only.
    if (checksum && s->openMode != 1) {
      s->plain->Seek(0, 0);
      ZnxCrcStream crc(0, s->plain, ZnxByteStream::kReading, false);
      if (!crc.Verify()) {
        if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "CRC check failed");
        return false;
      }
      s->plain->Seek(position, 0);
    }
    uint8_t keyBlock[ZnxEncryptedStream::kKeyBlockSize];
    // The key block follows the extension on the plain stream, and the decrypting layer starts
    // right after it.
    if (!FS::ReadExact(s->plain, keyBlock, sizeof(keyBlock))) {
      Corrupted();
      return false;
    }
    uint8_t key[ZnxTwofish::kKeySize];
    ZnxEncryptedStream::KeyFromKeyBlock(keyBlock, key);
    position += ZnxEncryptedStream::kKeyBlockSize;
    const int32_t direction = s->openMode == 0 ? ZnxByteStream::kReading : ZnxByteStream::kReadWrite;
    s->active = ZnxNew<ZnxEncryptedStream>(key, position, ZnxNew<ZnxKeepOpenLayer>(s->plain, direction), direction,
                                           true);
    s->active->Seek(position, 0);
  } else if (!s->binary) {
    s->encrypted = false;
  }
  // Sections.
  s->sectionStarts.clear();
  s->sectionVersions.clear();
  s->sectionStarts.push_back(position);
  s->sectionVersions.push_back(s->version);
  if (s->binary) {
    int64_t end = FS::ReadStreamSize(s);
    // Footers are read backwards from the end. Each footer sits 144 bytes below end rounded down
    // to 16, and its back value is the distance from that footer to its section's start. E.g. end
    // 1000 puts a footer at 848; back 300 gives a section at 548, and the next footer is sought
    // below 548.
    while (true) {
      int64_t back = 0;
      int32_t version = 0;
      if (!ReadFooter(end, &back, &version)) break;
      // back 0 marks the main section's footer, and a nonzero version there replaces section 0's.
      if (back == 0) {
        if (version != 0) s->sectionVersions[0] = version;
        break;
      }
      int64_t blockAt = end - (end % 16) - 144;
      int64_t sectionStart = blockAt - back;
      // A start outside (sectionStarts[0], end) stops the scan, so a bad footer cannot loop or
      // reach before section 0.
      if (sectionStart >= end || sectionStart <= s->sectionStarts[0]) break;
      // Inserting at index 1 keeps file order, since each new footer lies before those found
      // earlier. A footer with version 0 counts as 4000.
      s->sectionStarts.insert(s->sectionStarts.begin() + 1, sectionStart);
      s->sectionVersions.insert(s->sectionVersions.begin() + 1, version == 0 ? 4000 : version);
      end = sectionStart;
    }
  }
  s->active->Seek(s->sectionStarts[0], 0);
  if (openFirstSection) return OpenSection(0);
  return true;
}

bool ZnxFieldStream::ReadFooter(int64_t end, int64_t* sectionStart, int32_t* version) {
  ZnxByteStream* in = mState->active;
  if (!in) return false;
  int64_t at = end - (end % 16) - 144;
  // A stream shorter than one footer has none.
  if (at < 0) return false;
  uint8_t raw[144];
  in->Seek(at, 0);
  if (!FS::ReadExact(in, raw, sizeof(raw))) return false;
  // The 16-byte marker after the footer block identifies a footer; anything else ends the scan.
  if (std::memcmp(raw + NC::kFooterBlockSize, NC::kFooterMarker, 16) != 0) return false;
  uint32_t back, v;
  std::memcpy(&back, raw, 4);
  std::memcpy(&v, raw + 4, 4);
  if (mState->swap) {
    back = FR::Swap32(back);
    v = FR::Swap32(v);
  }
  *sectionStart = back;
  *version = static_cast<int32_t>(v);
  return true;
}

// ---- Sections -------------------------------------------------------------------------------

int32_t ZnxFieldStream::GetSectionCount() const { return static_cast<int32_t>(mState->sectionStarts.size()); }

int32_t ZnxFieldStream::GetEmbeddedSectionCount() const {
  // Section 0 is the main section, so embedded sections are 1 and up, and GetEmbeddedVersion(0)
  // reads section 1.
  int32_t n = GetSectionCount() - 1;
  return n < 0 ? 0 : n;
}

int32_t ZnxFieldStream::GetCurrentSectionIndex() const { return mState->currentSection; }

int32_t ZnxFieldStream::GetCurrentSectionVersion() const {
  int32_t i = mState->currentSection;
  return i >= 0 && i < GetSectionCount() ? mState->sectionVersions[i] : 0;
}

int32_t ZnxFieldStream::GetEmbeddedVersion(int32_t index) const {
  int32_t i = index + 1;
  return index >= 0 && i < GetSectionCount() ? mState->sectionVersions[i] : 0;
}

int64_t ZnxFieldStream::GetSectionStart(int32_t index) const {
  return index >= 0 && index < GetSectionCount() ? mState->sectionStarts[index] : -1;
}

bool ZnxFieldStream::OpenSection(int32_t index) {
  ZnxFieldStreamState* s = mState;
  // Only one section can be open at a time; the current one must be reset first.
  if (s->currentSection >= 0) return false;
  if (index < 0 || index >= GetSectionCount() || !s->active) {
    if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  ZnxFieldBlock* top = nullptr;
  // Section 0 reuses the kept top level, rewound instead of parsed again.
  if (index == 0 && s->keptTop) {
    top = s->keptTop;
    top->Rewind();
  } else if (!ParseBlock(s->sectionStarts[index], true, &top)) {
    Corrupted();
    return false;
  }
  s->currentSection = index;
  s->top = s->current = top;
  if (s->binary) {
    if (!CheckSectionAuthenticity(top)) {
      // The kept top is not deleted here, since the state owns it until Close.
      if (top != s->keptTop) ZnxDelete(top);
      s->top = s->current = nullptr;
      s->currentSection = -1;
      Corrupted();
      return false;
    }
    ReadPasswordRecord(top);
  }
  // Keeping section 0's top lets ResetSection rewind it and a later OpenSection(0) reuse it.
  if (index == 0) s->keptTop = top;
  return true;
}

bool ZnxFieldStream::CheckSectionAuthenticity(ZnxFieldBlock* top) {
  ZnxFieldStreamState* s = mState;
  uint8_t id[16] = {};
  bool hasId = false;
  // The identity is FileId's 16 raw bytes or, failing that, the first 16 or fewer bytes of Source,
  // zero-padded.
  if (OpenField("FileId")) {
    int32_t length = 0;
    const void* raw = ReadRaw(&length);
    if (raw && length == 16) {
      std::memcpy(id, raw, 16);
      hasId = true;
    }
    CloseField();
  } else if (OpenField("Source")) {
    const char* text = ReadString();
    size_t n = std::strlen(text);
    std::memcpy(id, text, n < 16 ? n : 16);
    hasId = true;
    CloseField();
  }
  ZnxCreationTime time;
  bool hasTime = false;
  if (OpenField("CreationTime")) {
    hasTime = NC::ParseCreationTime(ReadString(), &time);
    CloseField();
  }
  // The 16 bytes right after the top block hold the footer code.
  top->Rewind();
  s->active->Seek(top->endPosition, 0);
  uint8_t code[16];
  int64_t got = static_cast<int64_t>(s->active->Read(code, 16));
  // With both identity and time, the code must equal the one derived from them. Having only one of
  // the two fails the section.
  if (hasId && hasTime) {
    if (got != 16) return false;
    uint8_t expected[16];
    NC::MakeFooterCode(id, time, expected);
    return std::memcmp(code, expected, 16) == 0;
  }
  if (hasId || hasTime) return false;
  // With neither, a section that is not last passes, and the last one passes only if no bytes
  // follow its top block.
  bool last = s->currentSection == GetSectionCount() - 1;
  return !(last && got > 0);
}

void ZnxFieldStream::ReadPasswordRecord(ZnxFieldBlock* top) {
  ZnxFieldStreamState* s = mState;
  s->passwordPresent = false;
  s->storedPassword.clear();
  // The first of these fields found is the password record. A field with no raw data still sets
  // passwordPresent, with an empty stored value.
  const char* names[2] = {"NodeId", "Param2a"};
  for (const char* name : names) {
    if (!OpenField(name)) continue;
    int32_t length = 0;
    const void* raw = ReadRaw(&length);
    const char* bytes = static_cast<const char*>(raw);
    if (bytes) s->storedPassword.assign(bytes, bytes + length);
    s->passwordPresent = true;
    CloseField();
    break;
  }
  // Rewinding makes field reads after opening start at the beginning of the top level.
  top->Rewind();
}

void ZnxFieldStream::ResetSection() {
  ZnxFieldStreamState* s = mState;
  if (s->top) {
    // The kept top is only rewound so section 0 can be reopened; any other top is deleted.
    if (s->top == s->keptTop) s->top->Rewind();
    else ZnxDelete(s->top);
  }
  s->top = s->current = nullptr;
  s->currentSection = -1;
  s->sectionWritten = false;
  s->fieldOpen = s->level = s->tabDepth = s->wrapIndent = s->column = 0;
  std::memset(s->levels[0], 0, sizeof(s->levels[0]));
  s->storedPassword.clear();
  s->passwordPresent = false;
}

bool ZnxFieldStream::HasPassword() const { return mState->passwordPresent; }

bool ZnxFieldStream::CheckPassword(const char* password) {
  ZnxFieldStreamState* s = mState;
  if (!s->passwordPresent) return true;
  ZnxBytes plain = NC::UnscramblePassword(s->storedPassword.data(), static_cast<int64_t>(s->storedPassword.size()));
  const char* given = password ? password : "";
  size_t n = std::strlen(given);
  // The unscrambled bytes must match in length and content, and a null password counts as empty. A
  // match clears passwordPresent, so later checks pass.
  if (plain.size() != n || (n && std::memcmp(plain.data(), given, n) != 0)) return false;
  s->passwordPresent = false;
  return true;
}

// ---- Accessors ------------------------------------------------------------------------------

bool ZnxFieldStream::IsBinary() const { return mState->binary; }
bool ZnxFieldStream::IsEncrypted() const { return mState->encrypted; }
bool ZnxFieldStream::IsWide() const { return mState->wide; }
int32_t ZnxFieldStream::GetFileVersion() const { return mState->version; }
bool ZnxFieldStream::IsVersion2000OrLater() const { return mState->version2000; }
ZnxString ZnxFieldStream::GetFileName() const { return mState->fileName; }
// A negative cache size becomes 0.
void ZnxFieldStream::SetCacheSize(int32_t kib) { mState->cacheKiB = kib < 0 ? 0 : kib; }
int32_t ZnxFieldStream::GetCacheSize() const { return mState->cacheKiB; }
void ZnxFieldStream::SetVersion7Mode(bool on) { mState->v7Mode = on; }
bool ZnxFieldStream::IsVersion7Mode() const { return mState->v7Mode; }
void ZnxFieldStream::SetCrossReferenceManager(void* manager) { mState->xrefManager = manager; }
void* ZnxFieldStream::GetCrossReferenceManager() const { return mState->xrefManager; }
void ZnxFieldStream::SetNoDefinitionsFlag(bool on) { mState->noDefinitions = on; }
bool ZnxFieldStream::GetNoDefinitionsFlag() const { return mState->noDefinitions; }
bool ZnxFieldStream::WasMediaExtracted() const { return mState->mediaExtracted; }

