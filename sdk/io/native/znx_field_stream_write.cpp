/*
 * Writes named-field scene files, in either a binary record format or indented ASCII text, to a
 * path, a user stream or a memory buffer. Each Create call closes the stream, opens `s->plain`,
 * and records mode and version through CreatePrepared; WriteHeaderSteps then writes the magic or
 * text header, the header-extension block and the first section start, in that order. In binary
 * mode each field is written with zero placeholders for its size numbers, and `s->levels[level]`
 * tracks the open record until PatchPending writes the real numbers back. Any error stored in
 * `mStatus` makes WriteAllowed stop every later write, so the first failure is the one reported.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "sdk/foundation/znx_base64.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_array_compressor.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"
#include "sdk/io/znx_encrypted_stream.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace NC = ZnxNativeContainer;

// Reported when a value or block is written while no field is open, i.e. `fieldOpen` is zero.
const char* kNotOpened = "Write field error : Field not opened";
const char* kNullValue = "Write field error : NULL value";

// Chooses the formatter in FormatElement for text-mode arrays; each typed array writer passes its
// own kind.
enum ArrayKind : int32_t { kBool, kI8, kU8, kI16, kU16, kI32, kU32, kF32, kF64, kI64, kU64 };

// The sink that sends compressed bytes to the file.
class StreamSink : public ZnxByteSink {
 public:
  // Holds a stream that is not owned. WriteArray builds one on the stack around `s->active` for a
  // single compression call.
  explicit StreamSink(ZnxByteStream* stream) : mStream(stream) {}
  // Passes the compressor's bytes straight to the active stream. It returns the count the stream
  // reports, so a short write shows up in the compressor's result.
  int64_t Write(const void* bytes, int64_t count) override {
    return static_cast<int64_t>(mStream->Write(bytes, static_cast<uint64_t>(count)));
  }

 private:
  ZnxByteStream* mStream;
};

// Formats one array element as decimal text. Values are read with memcpy because strided array
// data need not be aligned for the element type. Floats and doubles go through the shared FR
// formatters; integer kinds go through snprintf into a local buffer.
ZnxString FormatElement(const uint8_t* p, int32_t kind) {
  // Sixty-four bytes hold any 64-bit integer in decimal, which is at most 20 digits plus a sign.
  char text[64];
  switch (kind) {
    case kBool:
      // A bool element is printed as its raw byte value, so a stored 1 prints as "1".
      std::snprintf(text, sizeof(text), "%d", static_cast<int>(*p));
      break;
    case kI8:
      std::snprintf(text, sizeof(text), "%d", static_cast<int>(*reinterpret_cast<const int8_t*>(p)));
      break;
    case kU8:
      std::snprintf(text, sizeof(text), "%u", static_cast<unsigned>(*p));
      break;
    case kI16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      std::snprintf(text, sizeof(text), "%hd", v);
      break;
    }
    case kU16: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      std::snprintf(text, sizeof(text), "%hu", v);
      break;
    }
    case kI32: {
      int32_t v;
      std::memcpy(&v, p, 4);
      std::snprintf(text, sizeof(text), "%d", v);
      break;
    }
    case kU32: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      std::snprintf(text, sizeof(text), "%u", v);
      break;
    }
    case kF32: {
      float v;
      std::memcpy(&v, p, 4);
      // Array floats use FormatFloatInArray, not the FormatFloat used by the scalar WriteFloat.
      return FR::FormatFloatInArray(v);
    }
    case kF64: {
      double v;
      std::memcpy(&v, p, 8);
      return FR::FormatDouble(v);
    }
    case kI64: {
      int64_t v;
      std::memcpy(&v, p, 8);
      std::snprintf(text, sizeof(text), "%" PRId64, v);
      break;
    }
    // Covers kU64 and any kind value outside the enum.
    default: {
      uint64_t v;
      std::memcpy(&v, p, 8);
      std::snprintf(text, sizeof(text), "%" PRIu64, v);
      break;
    }
  }
  return ZnxString(text);
}

}  // namespace

// ---- Creating -------------------------------------------------------------------------------

namespace {

// A version whose record width differs from the stream's would give a file that no reader
// opens (each width opens only its own versions), so such a request is refused up front.
bool FieldWriteVersionFitsWidth(const ZnxFieldStreamState* s, int32_t version, ZnxStatus* status) {
  const int32_t normalized = NC::NormalizeVersion(version);
  // Wide streams accept normalized versions above 7400, and narrow streams accept versions below
  // 7500. For example, a narrow stream asked for 7500 is refused with "needs 64-bit record
  // headers". Versions 7401 to 7499 pass for both widths.
  if (s->wide ? normalized > 7400 : normalized < 7500) return true;
  if (status) {
    status->SetCodeFormatted(ZnxStatus::UnknownError, "File version %d needs %d-bit record headers", normalized,
                             s->wide ? 32 : 64);
  }
  return false;
}

}  // namespace

// Records the mode of a stream that is already open. Encryption is kept only for binary output,
// and openMode 1 is the create mode that FinishCreate requires. `active` starts as the plain
// stream; StartFirstSection may later swap in an encrypting layer.
bool ZnxFieldStream::CreatePrepared(int32_t version, bool binary, bool encrypted) {
  ZnxFieldStreamState* s = mState;
  s->version = NC::NormalizeVersion(version);
  s->version2000 = true;
  s->binary = binary;
  s->encrypted = binary && encrypted;
  s->openMode = 1;
  s->active = s->plain;
  return true;
}

// Opens a new file for writing but writes no header; the caller must follow with WriteHeaderSteps,
// or use CreateFileWithHeader instead. The name gets ".znx" appended unless its extension is znx
// or tmp in any case. For example, "scene" becomes "scene.znx" and "a.TMP" is kept as it is.
bool ZnxFieldStream::CreateFile(const char* path, void* userData, int32_t version, bool binary, bool encrypted) {
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  // The version is checked before anything on disk is touched, so a refused request leaves the old
  // file in place.
  if (!FieldWriteVersionFitsWidth(s, version, mStatus)) return false;
  ZnxString target = path ? path : "";
  ZnxString extension = ZnxPathUtils::GetExtensionName(target.CStr());
  if (extension.CompareNoCase("znx") != 0 && extension.CompareNoCase("tmp") != 0) target += ".znx";
  s->writeUser = userData;
  s->givenName = target;
  s->fullPath = target;
  s->folder = ZnxPathUtils::GetFolderName(target.CStr());
  s->fileName = ZnxPathUtils::GetFileName(target.CStr(), true);
  s->created = ZnxCreationTime::Now();
  // Any existing file at the target is deleted before the new one is opened.
  ZnxFileUtils::Delete(target.CStr());
  // Only the side-data folder of this very file goes: the one its own final ".znx" names.
  uint64_t length = target.GetLen();
  // The suffix test is case-sensitive, so "scene.znx" removes "scene.znd", while "scene.ZNX"
  // removes nothing.
  if (length > 4 && std::strcmp(target.CStr() + length - 4, ".znx") == 0) {
    ZnxString side = target.Left(length - 4) + ".znd";
    if (ZnxPathUtils::Exist(side.CStr())) ZnxPathUtils::RemoveTree(side.CStr());
  }
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReadWrite, false);
  // The cache size argument is 0 for encrypted binary output and `s->cacheKiB` otherwise.
  if (!s->plain->Open(target.CStr(), ZnxFile::kWriteRead, binary, (binary && encrypted) ? 0 : s->cacheKiB)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create file %s", target.CStr());
    // On failure the byte stream is freed and the pointer cleared, so `s->plain` is never left
    // pointing at an unopened stream.
    ZnxDelete(s->plain);
    s->plain = nullptr;
    return false;
  }
  return CreatePrepared(version, binary, encrypted);
}

// Works like CreateFile but over a caller-supplied stream opened in "w+b" or "w+t" mode. A null
// stream fails with an empty name in the message.
bool ZnxFieldStream::CreateStream(ZnxUserStream* stream, void* streamData, void* userData, int32_t version,
                                  bool binary, bool encrypted) {
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  if (!FieldWriteVersionFitsWidth(s, version, mStatus)) return false;
  s->writeUser = userData;
  s->created = ZnxCreationTime::Now();
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReadWrite, false);
  if (!stream || !s->plain->OpenStream(stream, streamData, binary ? "w+b" : "w+t")) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create file %s", "");
    ZnxDelete(s->plain);
    s->plain = nullptr;
    return false;
  }
  return CreatePrepared(version, binary, encrypted);
}

// Writes into a caller's buffer and, unlike CreateFile, also writes the whole header. Without
// `info` the version defaults to 7500.
bool ZnxFieldStream::CreateMemory(void* buffer, int64_t size, void* userData, bool binary, bool encrypted,
                                  ZnxFileHeaderInfo* info) {
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  if (!FieldWriteVersionFitsWidth(s, info ? info->mFileVersion : 7500, mStatus)) return false;
  s->writeUser = userData;
  s->created = ZnxCreationTime::Now();
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReadWrite, false);
  if (!buffer || !s->plain->OpenMemory(buffer, size)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create file %s", "");
    ZnxDelete(s->plain);
    s->plain = nullptr;
    return false;
  }
  // Rewinds and truncates so the output starts at offset 0 whatever the buffer held.
  s->plain->Seek(0, 0);
  s->plain->Truncate(0);
  int32_t version = NC::NormalizeVersion(info ? info->mFileVersion : 7500);
  // The normalized version is written back so the caller sees the version actually used.
  if (info) info->mFileVersion = version;
  CreatePrepared(version, binary, encrypted);
  return WriteHeaderSteps(info);
}

// Each stage runs only if the one before it succeeded. Binary headers depend on this order: the
// magic comes first, then the header-extension record at level 0, then the section start that may
// switch on encryption.
bool ZnxFieldStream::WriteHeaderSteps(const ZnxFileHeaderInfo* info) {
  if (!FinishCreate()) return false;
  if (!BeginHeaderExtension() || !WriteHeaderExtension(info) || !EndHeaderExtension()) return false;
  return StartFirstSection();
}

// Without `info` the version defaults to 7500.
bool ZnxFieldStream::CreateFileWithHeader(const char* path, void* userData, bool binary, bool encrypted,
                                          const ZnxFileHeaderInfo* info) {
  int32_t version = info ? info->mFileVersion : 7500;
  if (!CreateFile(path, userData, version, binary, encrypted)) return false;
  return WriteHeaderSteps(info);
}

bool ZnxFieldStream::CreateStreamWithHeader(ZnxUserStream* stream, void* streamData, void* userData, bool binary,
                                            bool encrypted, const ZnxFileHeaderInfo* info) {
  int32_t version = info ? info->mFileVersion : 7500;
  if (!CreateStream(stream, streamData, userData, version, binary, encrypted)) return false;
  return WriteHeaderSteps(info);
}

// Writes to the path exactly as given, with no extension added and no earlier delete, then writes
// the full header.
bool ZnxFieldStream::CreateFileAsGiven(const char* path, void* userData, bool binary, bool encrypted,
                                       ZnxFileHeaderInfo* info) {
  // The creation time is saved before Close and restored after it. The header timestamp, and the
  // file id derived from it, therefore keep the earlier value.
  ZnxCreationTime kept = mState->created;
  Close();
  if (mStatus) mStatus->Clear();
  ZnxFieldStreamState* s = mState;
  s->created = kept;
  s->writeUser = userData;
  s->givenName = path ? path : "";
  s->fullPath = s->givenName;
  s->folder = ZnxPathUtils::GetFolderName(s->givenName.CStr());
  s->fileName = ZnxPathUtils::GetFileName(s->givenName.CStr(), true);
  s->plain = ZnxNew<ZnxByteStream>(0, nullptr, ZnxByteStream::kReadWrite, false);
  if (!s->plain->Open(s->givenName.CStr(), ZnxFile::kWriteRead, binary, (binary && encrypted) ? 0 : s->cacheKiB)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create file %s", s->fullPath.CStr());
    ZnxDelete(s->plain);
    s->plain = nullptr;
    return false;
  }
  int32_t version = NC::NormalizeVersion(info ? info->mFileVersion : 7500);
  if (info) info->mFileVersion = version;
  CreatePrepared(version, binary, encrypted);
  return WriteHeaderSteps(info);
}

// Fails unless the plain stream is open in create mode. `sectionWritten` is set even when the
// header write fails.
bool ZnxFieldStream::FinishCreate() {
  ZnxFieldStreamState* s = mState;
  if (!s->plain || !s->plain->IsOpen() || s->openMode != 1) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Unable to create file %s", s->fullPath.CStr());
    return false;
  }
  bool ok = s->binary ? WriteBinaryMagic() : WriteAsciiHeader();
  s->sectionWritten = true;
  return ok;
}

// Builds a zeroed buffer, copies 20 magic bytes, sets bytes 20 to 22, and stores the version at
// offset 23 in host byte order. Versions below 6000 are written as 3000; for example, 5800 is
// written as 3000 and 7500 as 7500.
bool ZnxFieldStream::WriteBinaryMagic() {
  uint8_t raw[NC::kMagicSize] = {};
  std::memcpy(raw, NC::kMagic, 20);
  raw[20] = 0;
  raw[21] = 0x1A;
  raw[22] = 0;
  uint32_t version = mState->version < 6000 ? 3000 : static_cast<uint32_t>(mState->version);
  std::memcpy(raw + 23, &version, 4);
  return WriteBytes(raw, sizeof(raw));
}

// Writes the version line followed by ';' comment lines, a 52-dash rule and a blank line.
bool ZnxFieldStream::WriteAsciiHeader() {
  ZnxString header = NC::AsciiHeaderLine(mState->version);
  header += "\n; Scene description file written by the Vistrel ZNX SDK.\n";
  header += "; Content is stored as named fields; lines starting with ';' are comments.\n";
  header += "; ";
  header += ZnxString('-', 52);
  header += "\n\n";
  return WriteBytes(header.CStr(), static_cast<int64_t>(header.GetLen()));
}

// Opens the level-0 field that EndHeaderExtension closes. The result is true whenever there is no
// status object.
bool ZnxFieldStream::BeginHeaderExtension() {
  BeginField("ZNXHeaderExtension");
  BeginBlock();
  return !(mStatus && mStatus->Error());
}

// EncryptionType is written only for binary output. The camera block appears only when it is
// marked present and has a non-empty mode. All writes go through the normal field calls, so
// failure shows only through `mStatus`.
bool ZnxFieldStream::WriteHeaderExtension(const ZnxFileHeaderInfo* info) {
  ZnxFieldStreamState* s = mState;
  WriteIntField("ZNXHeaderVersion", NC::kHeaderVersion);
  WriteIntField("ZNXVersion", s->version);
  if (s->binary) WriteIntField("EncryptionType", s->encrypted ? 1 : 0);
  if (info && info->mCameraResolutionPresent && !info->mCameraResolutionMode.IsEmpty()) {
    BeginField("CurrentCameraResolution");
    BeginBlock();
    WriteStringField("CameraName", info->mCameraName.CStr());
    WriteStringField("CameraResolutionMode", info->mCameraResolutionMode.CStr());
    WriteDoubleField("CameraResolutionW", info->mCameraWidth);
    WriteDoubleField("CameraResolutionH", info->mCameraHeight);
    EndBlock();
    EndField();
  }
  BeginField("CreationTimeStamp");
  BeginBlock();
  WriteIntField("Version", 1000);
  WriteIntField("Year", s->created.year);
  WriteIntField("Month", s->created.month);
  WriteIntField("Day", s->created.day);
  WriteIntField("Hour", s->created.hour);
  WriteIntField("Minute", s->created.minute);
  WriteIntField("Second", s->created.second);
  WriteIntField("Millisecond", s->created.millisecond);
  EndBlock();
  EndField();
  ZnxString creator = NC::kCreator;
  creator += " version ";
  creator += NC::kCreatorVersion;
  WriteStringField("Creator", creator.CStr());
  return !(mStatus && mStatus->Error());
}

bool ZnxFieldStream::EndHeaderExtension() {
  EndBlock();
  EndField();
  return !(mStatus && mStatus->Error());
}

bool ZnxFieldStream::StartFirstSection() {
  ZnxFieldStreamState* s = mState;
  if (mStatus && mStatus->Error()) return false;
  if (s->binary && s->encrypted) {
    // Writes the final size numbers of the header-extension record, then ends level 0 with a null
    // record. This closes the plain part of an encrypted file.
    PatchPending(0, s->active->Tell());
    WriteNullRecord();
    // Clearing the start offset means the next level-0 BeginField finds nothing pending and does
    // not patch the header record again.
    s->levels[0][0] = 0;
    uint8_t keyBlock[ZnxEncryptedStream::kKeyBlockSize];
    // The key block itself is written in the clear, just before the encrypted data begins.
    if (!ZnxEncryptedStream::MakeKeyBlock(keyBlock) || !WriteBytes(keyBlock, sizeof(keyBlock))) {
      if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
      return false;
    }
    uint8_t key[ZnxTwofish::kKeySize];
    ZnxEncryptedStream::KeyFromKeyBlock(keyBlock, key);
    int64_t base = s->plain->Tell();
    // From here on `s->active` is an encrypting stream layered over `s->plain`. Every later
    // WriteBytes, patch and footer goes through it, starting at offset `base`.
    s->active = ZnxNew<ZnxEncryptedStream>(key, base, ZnxNew<ZnxKeepOpenLayer>(s->plain, ZnxByteStream::kReadWrite),
                                           ZnxByteStream::kReadWrite, true);
    s->active->Seek(base, 0);
  }
  if (s->plain->GetError() != 0) {
    if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  // The section tables are rebuilt, so section 0 starts where the records after the header begin.
  s->sectionStarts.clear();
  s->sectionVersions.clear();
  s->sectionStarts.push_back(s->active->Tell());
  s->sectionVersions.push_back(s->version);
  s->currentSection = 0;
  s->sectionWritten = true;
  // Only binary files get the FileId, CreationTime and Creator records at the start of the
  // section.
  if (s->binary) WriteAuthenticityRecords();
  return !(mStatus && mStatus->Error());
}

void ZnxFieldStream::WriteAuthenticityRecords() {
  ZnxFieldStreamState* s = mState;
  uint8_t id[16];
  // The 16-byte id is derived from the stored creation time.
  NC::MakeFileId(s->created, id);
  WriteRawField("FileId", id, 16);
  WriteStringField("CreationTime", NC::FormatCreationTime(s->created).CStr());
  ZnxString creator = NC::kCreator;
  creator += " version ";
  creator += NC::kCreatorVersion;
  creator += " build=";
  creator += NC::kBuild;
  WriteStringField("Creator", creator.CStr());
}

// Ends the current section by patching the last top-level record, writing the closing null record,
// a 16-byte code derived from the file id, and the footer. Nothing is written once an error is
// recorded.
void ZnxFieldStream::CloseWrittenSection() {
  ZnxFieldStreamState* s = mState;
  if (!s->active || (mStatus && mStatus->Error())) return;
  PatchPending(0, s->active->Tell());
  WriteNullRecord();
  uint8_t id[16], code[16];
  NC::MakeFileId(s->created, id);
  NC::MakeFooterCode(id, s->created, code);
  WriteBytes(code, 16);
  int32_t index = s->currentSection;
  // Section 0, or an index outside the table, gives a start of 0, which makes WriteFooter store a
  // back distance of 0.
  int64_t start = index > 0 && index < GetSectionCount() ? s->sectionStarts[index] : 0;
  int32_t version = index >= 0 && index < GetSectionCount() ? s->sectionVersions[index] : s->version;
  // WriteBytes already records its own error, so a generic code is set here only when no error
  // exists yet.
  if (!WriteFooter(start, version) && mStatus && !mStatus->Error()) mStatus->SetCode(ZnxStatus::UnknownError);
}

bool ZnxFieldStream::WriteFooter(int64_t sectionStart, int32_t version) {
  ZnxFieldStreamState* s = mState;
  if (!s->active) return false;
  int64_t position = s->active->Tell();
  // Pads the file to the next 16-byte boundary. Position 100 gives a pad of 12 and a block at 112.
  // Position 96, already aligned, still gets a full 16 bytes of padding and the block lands at
  // 112.
  int32_t pad = 16 - static_cast<int32_t>(position % 16);
  uint8_t zeros[16] = {};
  if (!WriteBytes(zeros, pad)) return false;
  int64_t blockAt = position + pad;
  // The back distance runs from the section start to the footer block and must fit in 32 bits.
  int64_t back = sectionStart == 0 ? 0 : blockAt - sectionStart;
  if (back < 0 || back > static_cast<int64_t>(UINT32_MAX)) {
    if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  uint8_t block[NC::kFooterBlockSize] = {};
  // The footer block holds the back distance and the version as two host-order uint32 values,
  // followed by zeros and then the 16-byte marker.
  uint32_t numbers[2] = {static_cast<uint32_t>(back), static_cast<uint32_t>(version)};
  std::memcpy(block, numbers, 8);
  return WriteBytes(block, sizeof(block)) && WriteBytes(NC::kFooterMarker, 16);
}

// ---- Low-level writing ----------------------------------------------------------------------

bool ZnxFieldStream::WriteAllowed() {
  // Writing needs an active stream in mode 1 or 2 and no error recorded so far.
  ZnxFieldStreamState* s = mState;
  if (mStatus && mStatus->Error()) return false;
  return s->active && (s->openMode == 1 || s->openMode == 2);
}

bool ZnxFieldStream::WriteBytes(const void* bytes, int64_t size) {
  // A zero or negative size is a success that writes nothing.
  if (size <= 0) return true;
  if (mState->active->Write(bytes, static_cast<uint64_t>(size)) != static_cast<uint64_t>(size)) {
    // A short write keeps any earlier error code rather than overwriting it.
    if (mStatus && !mStatus->Error()) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  return true;
}

bool ZnxFieldStream::WriteNumber(uint64_t value) {
  // Wide streams store 8-byte numbers. Narrow streams keep only the low 32 bits, so callers must
  // check the range first, as PatchPending does.
  if (mState->wide) return WriteBytes(&value, 8);
  uint32_t narrow = static_cast<uint32_t>(value);
  return WriteBytes(&narrow, 4);
}

void ZnxFieldStream::PatchPending(int32_t level, int64_t endOffset) {
  ZnxFieldStreamState* s = mState;
  // Row layout: [0] is the record start offset (0 means nothing pending), [1] the end offset, [2]
  // the value count, and [3] the value bytes. For example, a field at 100 holding one int ends at
  // its next sibling's start, with count 1 and 5 bytes (type byte plus four).
  int64_t* row = s->levels[level];
  if (row[0] == 0) return;
  row[1] = endOffset;
  // The record end offset and the value byte total are checked here; the value count is not.
  if (!s->wide && (row[1] > static_cast<int64_t>(UINT32_MAX) || row[3] > static_cast<int64_t>(UINT32_MAX))) {
    // A 32-bit header cannot tell this record's size; never write one that lies.
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Write error");
    return;
  }
  // Seeks back to the three placeholders written by BeginField, overwrites them, then returns to
  // the write position.
  int64_t here = s->active->Tell();
  s->active->Seek(row[0], 0);
  WriteNumber(static_cast<uint64_t>(row[1]));
  WriteNumber(static_cast<uint64_t>(row[2]));
  WriteNumber(static_cast<uint64_t>(row[3]));
  s->active->Seek(here, 0);
}

void ZnxFieldStream::WriteNullRecord() {
  uint8_t zeros[25] = {};
  // The zero buffer holds 25 bytes, the most NullRecordSize may ask for.
  WriteBytes(zeros, FR::NullRecordSize(mState->wide));
}

// ---- Fields and blocks ----------------------------------------------------------------------

void ZnxFieldStream::BeginField(const char* name) {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  if (!name) name = "";
  // The error is recorded but this field is still written; later calls then stop at WriteAllowed.
  if (s->fieldOpen) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Begin Field error: last field not closed");
  }
  size_t length = std::strlen(name);
  const char* stored = name;
  // Binary names that begin with a quote lose their first and last characters. For example,
  // "\"abc\"" (length 5) is stored as abc (length 3).
  if (s->binary && length > 0 && name[0] == '"') {
    ++stored;
    length = length >= 2 ? length - 2 : 0;
  }
  if (length > static_cast<size_t>(FR::kMaxNameLength)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", "Write field error : Field name too long");
    return;
  }
  // A `fieldOpen` of 1 means a field is open with no values yet. Each value adds one, so a value
  // above 1 tells the text writers to insert a comma.
  s->fieldOpen = 1;
  if (s->binary) {
    int64_t start = s->active->Tell();
    // The start of the new record is also the end of the previous sibling at this level, so that
    // sibling is finished now.
    PatchPending(s->level, start);
    int64_t* row = s->levels[s->level];
    row[0] = start;
    row[1] = row[2] = row[3] = 0;
    // Three zero placeholders for end offset, value count and value bytes are followed by a
    // one-byte name length and the name.
    WriteNumber(0);
    WriteNumber(0);
    WriteNumber(0);
    uint8_t n = static_cast<uint8_t>(length);
    WriteBytes(&n, 1);
    WriteBytes(stored, static_cast<int64_t>(length));
  } else {
    ZnxString line(static_cast<char>('\t'), static_cast<uint64_t>(s->tabDepth));
    line += FR::QuoteName(name);
    line += ": ";
    WriteBytes(line.CStr(), static_cast<int64_t>(line.GetLen()));
  }
  // Text wrapping restarts at `tabDepth` squared plus 4; for example, depth 2 gives column 8.
  s->wrapIndent = s->column = s->tabDepth * s->tabDepth + 4;
}

void ZnxFieldStream::EndField() {
  if (!WriteAllowed()) return;
  // Binary mode writes nothing here; the record's numbers are filled in later by the next sibling
  // or by EndBlock.
  if (!mState->binary) WriteBytes("\n", 1);
  mState->fieldOpen = 0;
}

void ZnxFieldStream::BeginBlock() {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  if (!s->fieldOpen && mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", kNotOpened);
  // Refused before any level changes, so `levels` is never indexed past `kMaxDepth`.
  if (s->level + 1 >= FR::kMaxDepth) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Write field error : Blocks nested too deeply");
    return;
  }
  s->fieldOpen = 0;
  if (s->binary) {
    ++s->level;
    // The new level begins with a cleared row, so its first BeginField has nothing to patch.
    std::memset(s->levels[s->level], 0, sizeof(s->levels[0]));
  } else {
    WriteBytes(" {\n", 3);
  }
  ++s->tabDepth;
}

void ZnxFieldStream::EndBlock() {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  if (s->binary) {
    // At level 0 there is no open block, and the call does nothing.
    if (s->level <= 0) return;
    PatchPending(s->level, s->active->Tell());
    // Finishes the last child, then writes a null record to end the child list. The parent field's
    // row on the level below stays pending until its own sibling or block end.
    WriteNullRecord();
    s->levels[s->level][0] = 0;
    --s->level;
    --s->tabDepth;
  } else {
    if (s->tabDepth <= 0) return;
    --s->tabDepth;
    ZnxString line(static_cast<char>('\t'), static_cast<uint64_t>(s->tabDepth));
    line += "}";
    // No newline follows the brace; the EndField that pairs with it writes one.
    WriteBytes(line.CStr(), static_cast<int64_t>(line.GetLen()));
    s->fieldOpen = 0;
  }
}

// Opens a field with a string value and a child block, plus an optional Type field. It must be
// closed with EndObject, which ends the block before the field.
void ZnxFieldStream::BeginObject(const char* name, const char* value, const char* type) {
  BeginField(name);
  WriteString(value);
  BeginBlock();
  if (type) WriteStringField("Type", type);
}

void ZnxFieldStream::EndObject() {
  EndBlock();
  EndField();
}

void ZnxFieldStream::WriteComment(const char* text) {
  ZnxFieldStreamState* s = mState;
  // An unopened stream is reported as an error. Binary streams ignore comments silently, and null
  // or empty text writes an indented blank line.
  if (!s->active || s->openMode < 1) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "File not opened");
    return;
  }
  if (!WriteAllowed() || s->binary) return;
  ZnxString line(static_cast<char>('\t'), static_cast<uint64_t>(s->tabDepth));
  if (text && *text) {
    line += ";";
    line += text;
  }
  line += "\n";
  WriteBytes(line.CStr(), static_cast<int64_t>(line.GetLen()));
}

// ---- Values ---------------------------------------------------------------------------------

void ZnxFieldStream::WriteAsciiText(const char* text, bool isString) {
  ZnxFieldStreamState* s = mState;
  // `first` is true while no value has been written for the field yet.
  bool first = s->fieldOpen <= 1;
  ZnxString out;
  if (!first) out += isString ? ", " : ",";
  if (isString) {
    out += '"';
    out += text;
    out += '"';
  } else {
    out += text;
  }
  WriteBytes(out.CStr(), static_cast<int64_t>(out.GetLen()));
  int32_t length = static_cast<int32_t>(std::strlen(text));
  // Column accounting counts the quotes and separator. For example, a later string of length 5
  // adds 5+1+3=9 (quotes plus ", "), while a first number "12" adds 2.
  s->column += isString ? length + 1 + (first ? 1 : 3) : length + (first ? 0 : 1);
  int32_t width = s->v7Mode ? 256 : 120;
  // Wraps when the column passes 256 in v7 mode or 120 otherwise. For example, column 118 plus a
  // later 5-digit number gives 124, so a newline and `wrapIndent` spaces follow.
  if (s->column > width) {
    ZnxString wrap("\n");
    wrap += ZnxString(' ', static_cast<uint64_t>(s->wrapIndent));
    WriteBytes(wrap.CStr(), static_cast<int64_t>(wrap.GetLen()));
    s->column = s->wrapIndent;
  }
}

void ZnxFieldStream::WriteScalar(char type, const void* payload, int32_t size, const char* text, bool isString) {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  if (!s->fieldOpen && mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", kNotOpened);
  if (s->binary) {
    WriteBytes(&type, 1);
    WriteBytes(payload, size);
    // Each binary scalar counts as one value of 1+size bytes in the record that is open at the
    // current level.
    s->levels[s->level][2] += 1;
    s->levels[s->level][3] += 1 + size;
  } else {
    WriteAsciiText(text, isString);
  }
  ++s->fieldOpen;
}

void ZnxFieldStream::WriteChar(char value) {
  char text[8];
  // Text mode replaces quote, LF and CR with entity names; binary stores the raw byte.
  if (value == '"') std::strcpy(text, "&quot;");
  else if (value == '\n') std::strcpy(text, "&lf;");
  else if (value == '\r') std::strcpy(text, "&cr;");
  else text[0] = value, text[1] = '\0';
  WriteScalar('C', &value, 1, text, false);
}

void ZnxFieldStream::WriteBool(bool value) {
  int32_t v = value ? 1 : 0;
  // Bools are stored as a 4-byte int 'I' holding 0 or 1.
  WriteScalar('I', &v, 4, value ? "1" : "0", false);
}

// Binary output stores the value's raw bytes in host order under a size code: Z is 1 byte, Y 2, I
// 4 and L 8. Signed and unsigned types share each code.
#define ZNX_FORMATTED_WRITE(Name, Type, Code, Format, Cast)          \
  void ZnxFieldStream::Name(Type value) {                             \
    char text[40];                                                    \
    std::snprintf(text, sizeof(text), Format, static_cast<Cast>(value)); \
    WriteScalar(Code, &value, sizeof(Type), text, false);             \
  }

ZNX_FORMATTED_WRITE(WriteByte, int8_t, 'Z', "%d", int)
ZNX_FORMATTED_WRITE(WriteUnsignedByte, uint8_t, 'Z', "%u", unsigned)
ZNX_FORMATTED_WRITE(WriteShort, int16_t, 'Y', "%hd", short)
ZNX_FORMATTED_WRITE(WriteUnsignedShort, uint16_t, 'Y', "%hu", unsigned short)
ZNX_FORMATTED_WRITE(WriteInt, int32_t, 'I', "%d", int)
ZNX_FORMATTED_WRITE(WriteUInt, uint32_t, 'I', "%u", unsigned)
ZNX_FORMATTED_WRITE(WriteInt64, int64_t, 'L', "%" PRId64, int64_t)
ZNX_FORMATTED_WRITE(WriteUInt64, uint64_t, 'L', "%" PRIu64, uint64_t)
#undef ZNX_FORMATTED_WRITE

void ZnxFieldStream::WriteFloat(float value) {
  WriteScalar('F', &value, 4, FR::FormatFloat(value).CStr(), false);
}

void ZnxFieldStream::WriteDouble(double value) {
  WriteScalar('D', &value, 8, FR::FormatDouble(value).CStr(), false);
}

// Used only from the binary branch of WriteString. It stores 'S', a uint32 length and the bytes,
// 5+length bytes in all.
void ZnxFieldStream::WriteStoredString(const char* bytes, int64_t length) {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  if (!s->fieldOpen && mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", kNotOpened);
  if (length > static_cast<int64_t>(UINT32_MAX)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Write error");
    return;
  }
  char type = 'S';
  uint32_t n = static_cast<uint32_t>(length);
  WriteBytes(&type, 1);
  WriteBytes(&n, 4);
  WriteBytes(bytes, length);
  s->levels[s->level][2] += 1;
  s->levels[s->level][3] += 5 + length;
  ++s->fieldOpen;
}

void ZnxFieldStream::WriteString(const char* text) {
  if (!WriteAllowed()) return;
  if (!text) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", kNullValue);
    return;
  }
  if (mState->binary) {
    // Binary strings pass through SwapNamespace before they are stored; text strings are escaped
    // and quoted instead.
    ZnxBytes stored = FR::SwapNamespace(text, static_cast<int64_t>(std::strlen(text)));
    WriteStoredString(stored.data(), static_cast<int64_t>(stored.size()));
  } else {
    WriteScalar('S', nullptr, 0, FR::Escape(text).CStr(), true);
  }
}

void ZnxFieldStream::WriteZnxString(const ZnxString& text) { WriteString(text.CStr()); }

void ZnxFieldStream::WriteTime(const ZnxTime& time) {
  ZnxFieldStreamState* s = mState;
  // Sections at version 2001 or later store int64 ticks; earlier sections, or no current section,
  // store seconds as a double.
  bool ticks = s->currentSection >= 0 && GetCurrentSectionVersion() >= 2001;
  if (ticks) WriteInt64(time.Get());
  else WriteDouble(time.GetSecondDouble());
}

void ZnxFieldStream::WriteTimeSpan(const ZnxTime& start, const ZnxTime& stop) {
  WriteTime(start);
  WriteTime(stop);
}

int64_t ZnxFieldStream::GetRawSizeLimit() const {
  if (mState->binary) return FR::kMaxBinaryRaw;
  return mState->v7Mode ? FR::kMaxAsciiRawV7 : FR::kMaxAsciiRaw;
}

// Binary output stores 'R', a uint32 length and the bytes. Text output writes Base64 in quotes,
// separated from an earlier value by ",\n ". A zero length is allowed with a null pointer.
void ZnxFieldStream::WriteRaw(const void* bytes, int64_t length) {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  if (length < 0 || length > GetRawSizeLimit()) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Raw data size too large for current file mode");
    return;
  }
  if (!bytes && length > 0) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", kNullValue);
    return;
  }
  if (s->binary) {
    // Only the binary branch rejects a call with no open field.
    if (!s->fieldOpen) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", kNotOpened);
      return;
    }
    char type = 'R';
    uint32_t n = static_cast<uint32_t>(length);
    WriteBytes(&type, 1);
    WriteBytes(&n, 4);
    WriteBytes(bytes, length);
    s->levels[s->level][2] += 1;
    s->levels[s->level][3] += 5 + length;
  } else {
    ZnxString encoded;
    ZnxBase64::EncodeToString(bytes, static_cast<int32_t>(length), encoded);
    ZnxString out;
    if (s->fieldOpen > 1) out += ",\n ";
    out += '"';
    out += encoded;
    out += '"';
    WriteBytes(out.CStr(), static_cast<int64_t>(out.GetLen()));
  }
  ++s->fieldOpen;
}

void ZnxFieldStream::WriteFloats(const float* values, int32_t count) {
  // A count of zero or less writes nothing.
  for (int32_t i = 0; i < count; ++i) WriteFloat(values[i]);
}

void ZnxFieldStream::WriteDoubles(const double* values, int32_t count) {
  for (int32_t i = 0; i < count; ++i) WriteDouble(values[i]);
}

// Each generated Field writer opens a field, writes one value and closes the field.
#define ZNX_FIELD_WRITE(Name, Type)                               \
  void ZnxFieldStream::Name##Field(const char* name, Type value) { \
    BeginField(name);                                              \
    Name(value);                                                   \
    EndField();                                                    \
  }

ZNX_FIELD_WRITE(WriteChar, char)
ZNX_FIELD_WRITE(WriteBool, bool)
ZNX_FIELD_WRITE(WriteByte, int8_t)
ZNX_FIELD_WRITE(WriteUnsignedByte, uint8_t)
ZNX_FIELD_WRITE(WriteShort, int16_t)
ZNX_FIELD_WRITE(WriteUnsignedShort, uint16_t)
ZNX_FIELD_WRITE(WriteInt, int32_t)
ZNX_FIELD_WRITE(WriteUInt, uint32_t)
ZNX_FIELD_WRITE(WriteInt64, int64_t)
ZNX_FIELD_WRITE(WriteUInt64, uint64_t)
ZNX_FIELD_WRITE(WriteFloat, float)
ZNX_FIELD_WRITE(WriteDouble, double)
ZNX_FIELD_WRITE(WriteString, const char*)
ZNX_FIELD_WRITE(WriteTime, const ZnxTime&)
#undef ZNX_FIELD_WRITE

void ZnxFieldStream::WriteTimeSpanField(const char* name, const ZnxTime& start, const ZnxTime& stop) {
  BeginField(name);
  WriteTimeSpan(start, stop);
  EndField();
}

void ZnxFieldStream::WriteRawField(const char* name, const void* bytes, int64_t length) {
  BeginField(name);
  WriteRaw(bytes, length);
  EndField();
}

void ZnxFieldStream::WriteFloatsField(const char* name, const float* values, int32_t count) {
  BeginField(name);
  WriteFloats(values, count);
  EndField();
}

void ZnxFieldStream::WriteDoublesField(const char* name, const double* values, int32_t count) {
  BeginField(name);
  WriteDoubles(values, count);
  EndField();
}

// ---- Arrays ---------------------------------------------------------------------------------

void ZnxFieldStream::WriteArray(char type, char defaultType, int32_t elementSize, int64_t count, const void* data,
                                int32_t components, int64_t stride, int32_t kind) {
  if (!WriteAllowed()) return;
  ZnxFieldStreamState* s = mState;
  auto refuse = [&](const char* message) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "%s", message);
  };
  // Each check records InvalidParameter and returns before anything is written.
  if (!s->fieldOpen) return refuse(kNotOpened);
  if (count < 0) return refuse("Write Array Count : negative count");
  if (!data && count != 0) return refuse("Write Field Error : NULL pointer received");
  if (!s->v7Mode) return refuse("Write field error : Arrays are not supported in ZNX files versions prior to 7.0");
  if (components < 1) return refuse("Write Array Error : Size must be at least one");
  // Dividing first keeps the product `count * components` from overflowing int64.
  if (count > FR::kMaxArrayEntries / components)
    return refuse("Write Array Error : Attempt to write too many entries in the array");
  // For example, 10 float triplets give 30 entries, 12 bytes per element and a packed size of 120.
  // A stride of 0 means packed.
  const int64_t entries = count * components;
  const int64_t elementBytes = static_cast<int64_t>(components) * elementSize;
  if (stride == 0) stride = elementBytes;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const char typeByte = type ? type : defaultType;
  if (s->binary) {
    const int64_t size = entries * elementSize;
    if (size > static_cast<int64_t>(UINT32_MAX))
      return refuse("Write Array Error : Attempt to write too many entries in the array");
    // Compression needs the flag on, v7 mode, at least the threshold size, and the compressor's
    // own approval for this shape.
    bool compress = s->compression && s->v7Mode && size >= s->compressionThreshold &&
                    ZnxArrayCompressor::IsWorthCompressing(count, components, elementSize);
    WriteBytes(&typeByte, 1);
    int64_t headerAt = s->active->Tell();
    // The 12-byte header holds entry count, a compressed flag and a byte size; the size is
    // rewritten below if the actual count differs.
    uint32_t header[3] = {static_cast<uint32_t>(entries), compress ? 1u : 0u, static_cast<uint32_t>(size)};
    WriteBytes(header, sizeof(header));
    int64_t written = 0;
    if (compress) {
      StreamSink sink(s->active);
      ZnxArrayCompressor compressor;
      compressor.SetLevel(s->compressionLevel);
      int64_t result = compressor.Compress(&sink, data, count, components, stride, elementSize);
      // The compressor returns a non-positive value on failure; its negation is taken as the bytes
      // it managed to write.
      if (result <= 0) {
        written = -result;
        if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", "Error writing compressed array data");
      } else {
        written = result;
      }
    } else if (stride == elementBytes) {
      written = static_cast<int64_t>(s->active->Write(bytes, static_cast<uint64_t>(size)));
    } else {
      for (int64_t i = 0; i < count; ++i)
        written += static_cast<int64_t>(s->active->Write(bytes + i * stride, static_cast<uint64_t>(elementBytes)));
    }
    // The header is rewritten with the real byte count, so compressed data, whose size always
    // differs from the raw size, is described correctly. Only an uncompressed short write is
    // flagged as an error here.
    if (written != size) {
      int64_t here = s->active->Tell();
      header[2] = static_cast<uint32_t>(written);
      s->active->Seek(headerAt, 0);
      s->active->Write(header, sizeof(header));
      s->active->Seek(here, 0);
      if (!compress && mStatus && !mStatus->Error()) mStatus->SetCode(ZnxStatus::UnknownError);
    }
    s->levels[s->level][2] += 1;
    // The record's value bytes count the type byte, the array header and the bytes actually
    // written.
    s->levels[s->level][3] += 1 + FR::kArrayHeaderSize + written;
    ++s->fieldOpen;
    return;
  }
  // ASCII.
  ZnxString head;
  if (s->fieldOpen > 1) head += ",";
  char number[48];
  // For example, 2 entries of 2 components give "*4 {", then a line indented one tab deeper
  // beginning "a: ".
  std::snprintf(number, sizeof(number), "*%" PRId64 " {\n", entries);
  head += number;
  head += ZnxString('\t', static_cast<uint64_t>(s->tabDepth + 1));
  head += "a: ";
  WriteBytes(head.CStr(), static_cast<int64_t>(head.GetLen()));
  int64_t column = s->column + static_cast<int64_t>(std::strlen(number)) + 3;
  constexpr int64_t kArrayLineWidth = 2048;
  // Text lines break once the running column passes 2048.
  if (column > kArrayLineWidth) {
    WriteBytes("\n", 1);
    column = 0;
  }
  ZnxString line;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* element = bytes + i * stride;
    for (int32_t c = 0; c < components; ++c) {
      ZnxString text = FormatElement(element + c * elementSize, kind);
      line += text;
      column += static_cast<int64_t>(text.GetLen());
      // Commas separate every value except the very last one.
      if (c + 1 < components || i + 1 < count) {
        line += ",";
        ++column;
      }
    }
    if (column > kArrayLineWidth) {
      line += "\n";
      column = 0;
    }
    // The text is flushed in pieces larger than 65536 characters, so huge arrays are never held in
    // one string.
    if (line.GetLen() > 65536) {
      WriteBytes(line.CStr(), static_cast<int64_t>(line.GetLen()));
      line.Clear();
    }
  }
  if (column != 0) line += "\n";
  line += ZnxString('\t', static_cast<uint64_t>(s->tabDepth));
  line += "} ";
  WriteBytes(line.CStr(), static_cast<int64_t>(line.GetLen()));
  // The closing "} " leaves the column at 2 for later values in the same field.
  s->column = 2;
  ++s->fieldOpen;
}

void ZnxFieldStream::WriteBoolArray(int64_t n, const bool* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'b', 1, n, d, c, st, kBool);
}
void ZnxFieldStream::WriteCharArray(int64_t n, const int8_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'c', 1, n, d, c, st, kI8);
}
void ZnxFieldStream::WriteUnsignedCharArray(int64_t n, const uint8_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'c', 1, n, d, c, st, kU8);
}
void ZnxFieldStream::WriteShortArray(int64_t n, const int16_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'h', 2, n, d, c, st, kI16);
}
void ZnxFieldStream::WriteUnsignedShortArray(int64_t n, const uint16_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'h', 2, n, d, c, st, kU16);
}
void ZnxFieldStream::WriteIntArray(int64_t n, const int32_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'i', 4, n, d, c, st, kI32);
}
void ZnxFieldStream::WriteUnsignedIntArray(int64_t n, const uint32_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'i', 4, n, d, c, st, kU32);
}
void ZnxFieldStream::WriteFloatArray(int64_t n, const float* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'f', 4, n, d, c, st, kF32);
}
void ZnxFieldStream::WriteDoubleArray(int64_t n, const double* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'd', 8, n, d, c, st, kF64);
}
void ZnxFieldStream::WriteInt64Array(int64_t n, const int64_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'l', 8, n, d, c, st, kI64);
}
void ZnxFieldStream::WriteUnsignedInt64Array(int64_t n, const uint64_t* d, int32_t c, int64_t st, char t) {
  WriteArray(t, 'l', 8, n, d, c, st, kU64);
}

void ZnxFieldStream::SetCompression(bool on) { mState->compression = on; }
bool ZnxFieldStream::IsCompressionActive() const { return mState->compression && mState->v7Mode; }
void ZnxFieldStream::SetCompressionThreshold(int64_t bytes) { mState->compressionThreshold = bytes; }
int64_t ZnxFieldStream::GetCompressionThreshold() const { return mState->compressionThreshold; }
void ZnxFieldStream::SetCompressionLevel(int32_t level) {
  // Levels outside 0 to 9 are ignored and the current level is kept.
  if (level >= 0 && level <= 9) mState->compressionLevel = level;
}
int32_t ZnxFieldStream::GetCompressionLevel() const { return mState->compressionLevel; }
