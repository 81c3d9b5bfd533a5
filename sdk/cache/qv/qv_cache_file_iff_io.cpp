/*
 * Implements the cache back end over IFF files. It uses qvIffFile4 or qvIffFile8, chosen by the
 * format name vcc or vcx or, for other formats, by the file's first four bytes. A data file holds
 * a CACH group with VRSN text and STIM and ETIM times, followed by PVCH frame groups. A frame may
 * start with a TIME chunk and holds, for each channel, a CHNM name, a SIZE count and one typed
 * array chunk. Integers are stored big-endian, and arrays are copied and byte-reversed per scalar.
 * Reading follows the same order: OpenFile reads the header, FindFrame or EnterFrame enters a
 * frame, FindChannel skips to a name, ReadElementCount checks the count, and the typed read fills
 * the buffer.
 */
#include "sdk/cache/qv/qv_cache_file_iff_io.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/cache/iff/iff_chunk_handler.h"
#include "sdk/cache/iff/qv_iff_file.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// Each tag names one group type or chunk kind used below. The array tags also fix the element size
// that ReadElementCount expects.
constexpr uint32_t kCach = IffMakeTag('C', 'A', 'C', 'H');
constexpr uint32_t kPvch = IffMakeTag('P', 'V', 'C', 'H');
constexpr uint32_t kVrsn = IffMakeTag('V', 'R', 'S', 'N');
constexpr uint32_t kStim = IffMakeTag('S', 'T', 'I', 'M');
constexpr uint32_t kEtim = IffMakeTag('E', 'T', 'I', 'M');
constexpr uint32_t kTime = IffMakeTag('T', 'I', 'M', 'E');
constexpr uint32_t kChnm = IffMakeTag('C', 'H', 'N', 'M');
constexpr uint32_t kSize = IffMakeTag('S', 'I', 'Z', 'E');
constexpr uint32_t kDbla = IffMakeTag('D', 'B', 'L', 'A');
constexpr uint32_t kFbca = IffMakeTag('F', 'B', 'C', 'A');
constexpr uint32_t kDvca = IffMakeTag('D', 'V', 'C', 'A');
constexpr uint32_t kFvca = IffMakeTag('F', 'V', 'C', 'A');
constexpr uint32_t kInta = IffMakeTag('I', 'N', 'T', 'A');
constexpr uint32_t kBool = IffMakeTag('B', 'O', 'O', 'L');

// Writes v most significant byte first, so 250 becomes 00 00 00 FA.
void PutBig32(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v >> 24);
  at[1] = uint8_t(v >> 16);
  at[2] = uint8_t(v >> 8);
  at[3] = uint8_t(v);
}

// Inverse of PutBig32, so the stored byte order does not depend on the host.
uint32_t GetBig32(const uint8_t* at) {
  return (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
}

// Reverses the bytes of every width-byte value of n bytes, on a little-endian host.
void SwapValues(uint8_t* bytes, size_t n, int32_t width) {
  // A trailing part shorter than width is left untouched. Width 8 over 16 bytes reverses two
  // doubles, and a double 3-vector is treated as three separate 8-byte values.
  for (size_t at = 0; at + static_cast<size_t>(width) <= n; at += static_cast<size_t>(width))
    for (int32_t i = 0; i < width / 2; ++i) std::swap(bytes[at + i], bytes[at + width - 1 - i]);
}

// Only exact format names match; any other text leaves the constructor's choice of build to
// OpenFile.
bool IsVcc(const qvWString& format) { return format == u"vcc"; }
bool IsVcx(const qvWString& format) { return format == u"vcx"; }

}  // namespace

qvCacheFileIffIO::qvCacheFileIffIO(int32_t openMode, const qvWString& format) : qvCacheFileIO(openMode, format) {
  // For a format other than these two, mFile stays null, and OpenFile then picks the build from
  // the file itself.
  if (IsVcc(format)) mFile = ZnxNew<qvIffFile4>();
  if (IsVcx(format)) mFile = ZnxNew<qvIffFile8>();
}

qvCacheFileIffIO::~qvCacheFileIffIO() {
  if (mFile && mFile->isOpen()) mFile->close();
  ZnxDelete(mFile);
}

bool qvCacheFileIffIO::Open(const qvWString& fileName) { return OpenFile(qvWString(fileName)); }

bool qvCacheFileIffIO::OpenFile(const qvWString& fileName) {
  // An empty name opens nothing (a scene's cache path can be empty); it does not end the process.
  if (fileName.length() == 0) return false;
  // The name is stored before anything can fail, so Rewind can reopen the same path.
  mFileName = fileName;
  const std::string path = fileName.utf8Text();
  if (!mFile) {
    // The build follows the file's first four bytes; a new or unreadable file gets FOR8.
    char first[4] = {};
    std::FILE* probe = std::fopen(path.c_str(), "rbe");
    const size_t got = probe ? std::fread(first, 1, 4, probe) : 0;
    // The probe handle is closed before the real open, so the file is never held twice.
    if (probe) std::fclose(probe);
    if (got == 4 && std::memcmp(first, "FOR4", 4) == 0)
      mFile = ZnxNew<qvIffFile4>();
    else
      mFile = ZnxNew<qvIffFile8>();
  }
  // Data files are opened as the plain files their names say: no prefix of the name is read.
  const int32_t mode = GetOpenMode();
  // Write-truncate opens with w, read-write-append opens with r+, and every other mode reads with
  // r.
  const char* text = mode == kWriteTruncate ? "w" : (mode == kReadWriteAppend ? "r+" : "r");
  const bool opened = mFile->openFile(path.c_str(), text);
  if (!opened || !mFile->isOpen()) return false;
  // Append mode starts at the end of the file. Both writing modes return without reading a header.
  if (mode == kReadWriteAppend) mFile->seek(0, 2);
  if (mode == kWriteTruncate || mode == kReadWriteAppend) return true;
  // Reading mode succeeds only when the CACH header parses.
  return ReadHeader();
}

void qvCacheFileIffIO::Close() {
  if (mFile && mFile->isOpen()) mFile->close();
}

bool qvCacheFileIffIO::IsOpen() const { return mFile && mFile->isOpen(); }

bool qvCacheFileIffIO::ReadHeader() {
  if (GetOpenMode() == kWriteTruncate || !IsOpen()) return false;
  IffTag id = 0;
  IffTag type = 0;
  // The first group must be of type CACH. Its version chunk is optional, but its start and end
  // times are required.
  if (mFile->enterGroup(&id, &type) != 0 || type != kCach) return false;
  ReadTextChunk(kVrsn, mVersion);
  int32_t start = 0;
  int32_t end = 0;
  if (!ReadIntChunk(kStim, start) || !ReadIntChunk(kEtim, end)) return false;
  mStart = start;
  mEnd = end;
  mFile->leaveGroup();
  return true;
}

bool qvCacheFileIffIO::WriteHeader(const qvWString& version, int32_t start, int32_t end) {
  if (!IsOpen()) return false;
  // The group id comes from groupId(0), the same call that frame groups use.
  mFile->beginGroup(mFile->groupId(0), kCach);
  WriteTextChunk(kVrsn, version);
  WriteIntChunk(kStim, start);
  WriteIntChunk(kEtim, end);
  // The writes themselves report through the file: a failed one shows in its close.
  return mFile->endGroup() == 0;
}

void qvCacheFileIffIO::BeginFrame() {
  // Frames are PVCH groups opened here and closed by EndFrame, with the time, names and arrays
  // written in between.
  if (IsOpen()) mFile->beginGroup(mFile->groupId(0), kPvch);
}

void qvCacheFileIffIO::EndFrame() {
  if (IsOpen()) mFile->endGroup();
}

bool qvCacheFileIffIO::EnterFrame() { return EnterGroupOfType(kPvch); }

void qvCacheFileIffIO::LeaveFrame() {
  if (IsOpen()) mFile->leaveGroup();
}

bool qvCacheFileIffIO::WriteTime(int32_t time) { return WriteIntChunk(kTime, time); }

bool qvCacheFileIffIO::ReadTime(int32_t& time) { return ReadIntChunk(kTime, time); }

bool qvCacheFileIffIO::FindFrame(int32_t time, int32_t& found) {
  if (!IsOpen()) return false;
  bool moved = false;
  // Assumes frame groups in ascending time. Once a group before the wanted time has been passed, a
  // later time or the end means absent. If nothing has been passed yet, the file is rewound and
  // scanned once more. Example: a reader past time 500 that asks for 250 first meets 750, rewinds,
  // and then finds 250.
  for (;;) {
    while (EnterGroupOfType(kPvch)) {
      int32_t t = 0;
      // A time group without a readable time is passed over.
      if (!ReadTime(t)) {
        LeaveFrame();
        continue;
      }
      // On a match the stream stays inside the frame group, just after its TIME chunk, ready for
      // FindChannel.
      if (t == time) {
        found = t;
        return true;
      }
      if (t > time) break;
      moved = true;
      LeaveFrame();
    }
    if (moved || !Rewind()) return false;
    moved = true;
  }
}

int32_t qvCacheFileIffIO::ReadElementCount() {
  int32_t count = 0;
  // A missing SIZE chunk and a negative count both give 0.
  if (!ReadIntChunk(kSize, count) || count < 0) return 0;
  // The count must agree with the array chunk that follows, whose header the stream has checked
  // against its group and the file: no caller sizes a buffer from a count the file cannot fill.
  IffTag id = 0;
  uint32_t size = 0;
  if (mFile->nextChunk(&id, &size) != 0) return 0;
  uint64_t element = 0;
  switch (id) {
    // Element bytes per array tag: scalars take 8 or 4 bytes, and three-component vectors take 24
    // or 12.
    case kDbla: element = 8; break;
    case kFbca: element = 4; break;
    case kDvca: element = 24; break;
    case kFvca: element = 12; break;
    case kInta: element = 4; break;
    default: return 0;
  }
  // Example: a count of 5 before a DVCA chunk of 120 bytes gives 5, while 119 bytes gives 0, so 0
  // also signals any mismatch. The 64-bit product keeps a huge count from wrapping into a match.
  return element * static_cast<uint64_t>(count) == size ? count : 0;
}

// size is the bytes per element and width the bytes per scalar. Vectors use 24 and 12 with scalar
// widths of 8 and 4.
bool qvCacheFileIffIO::WriteDoubleArray(const double* data, int32_t count) {
  return WriteArray(kDbla, data, count, 8, 8);
}
bool qvCacheFileIffIO::ReadDoubleArray(double* data, int32_t count) { return ReadArray(kDbla, data, count, 8, 8); }
bool qvCacheFileIffIO::WriteFloatArray(const float* data, int32_t count) {
  return WriteArray(kFbca, data, count, 4, 4);
}
bool qvCacheFileIffIO::ReadInt32Array(int32_t* data, int32_t count) { return ReadArray(kInta, data, count, 4, 4); }
bool qvCacheFileIffIO::WriteInt32Array(const int32_t* data, int32_t count) {
  return WriteArray(kInta, data, count, 4, 4);
}
bool qvCacheFileIffIO::ReadFloatArray(float* data, int32_t count) { return ReadArray(kFbca, data, count, 4, 4); }
bool qvCacheFileIffIO::WriteDoubleVectorArray(const double* data, int32_t count) {
  return WriteArray(kDvca, data, count, 24, 8);
}
bool qvCacheFileIffIO::ReadDoubleVectorArray(double* data, int32_t count) {
  return ReadArray(kDvca, data, count, 24, 8);
}
bool qvCacheFileIffIO::WriteFloatVectorArray(const float* data, int32_t count) {
  return WriteArray(kFvca, data, count, 12, 4);
}
bool qvCacheFileIffIO::ReadFloatVectorArray(float* data, int32_t count) {
  return ReadArray(kFvca, data, count, 12, 4);
}

bool qvCacheFileIffIO::WriteChannelName(const qvWString& name) {
  if (!IsOpen()) return true;
  return WriteTextChunk(kChnm, name);
}

bool qvCacheFileIffIO::FindChannel(const qvWString& name) {
  if (!IsOpen()) return false;
  // Walks the chunks of the current group. Non-name chunks are ended unread, and a non-matching
  // name is consumed, so a true result leaves the stream just after the matching name.
  for (;;) {
    IffTag id = 0;
    uint32_t size = 0;
    // The group's end, or any read error, ends the search with false.
    if (mFile->nextChunk(&id, &size) != 0) return false;
    if (id == kChnm) {
      qvWString text;
      if (ReadTextChunk(kChnm, text) && text == name) return true;
      continue;
    }
    mFile->endChunkRead();
  }
}

bool qvCacheFileIffIO::ReadChannelName(qvWString& name) { return ReadTextChunk(kChnm, name); }

bool qvCacheFileIffIO::Rewind() {
  if (!IsOpen()) return false;
  // Reopening runs OpenFile again, so a reader ends up just after the header, as after its first
  // open.
  Close();
  return OpenFile(qvWString(mFileName));
}

bool qvCacheFileIffIO::ReadTextChunk(uint32_t id, qvWString& text) {
  if (!IsOpen()) return false;
  IffTag found = 0;
  uint32_t size = 0;
  // Only a status of 1 returns here. Any other chunk, wanted or not, is consumed by endChunkRead
  // below, so the walk moves on.
  if (mFile->nextChunk(&found, &size) == 1) return false;
  bool read = false;
  // Empty chunks, other tags and sizes too large for the size + 1 buffer are skipped but still
  // consumed.
  if (size != 0 && found == id && size < 0x7FFFFFFFu) {
    // The text ends at its NUL or at the chunk's end, whichever comes first.
    std::string bytes(size + 1, '\0');
    if (mFile->readLine(bytes.data(), static_cast<int32_t>(size) + 1)) {
      text.assignMultiByte(bytes.c_str(), qvTextModeUtf8);
      read = true;
    }
  }
  mFile->endChunkRead();
  return read;
}

bool qvCacheFileIffIO::EnterGroupOfType(uint32_t type) {
  if (!IsOpen()) return false;
  for (;;) {
    IffTag id = 0;
    IffTag found = 0;
    if (mFile->enterGroup(&id, &found) != 0) return false;
    // Groups of other types are left whole and the next one is tried, while the end of the stream
    // gives false.
    if (found == type) return true;
    mFile->leaveGroup();
  }
}

bool qvCacheFileIffIO::WriteArray(uint32_t id, const void* data, int32_t count, int32_t size, int32_t width) {
  if (!IsOpen() || count < 0) return false;
  // The SIZE chunk goes before the array so a reader can check it against the array chunk's size.
  if (!WriteIntChunk(kSize, count)) return false;
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(size);
  // The element count times the element bytes is capped just under 2 GiB, so the size fits the
  // 32-bit chunk field.
  if (bytes > 0x7FFFFFF0u) return false;
  // A zero-byte array still allocates one byte, so null means a failed allocation. The caller's
  // data is copied before swapping and is never changed.
  uint8_t* swapped = static_cast<uint8_t*>(ZnxMalloc(bytes ? bytes : 1));
  if (!swapped) return false;
  if (bytes) std::memcpy(swapped, data, bytes);
  SwapValues(swapped, bytes, width);
  const bool written = mFile->writeChunk(id, static_cast<uint32_t>(bytes), swapped) == 0;
  ZnxFree(swapped);
  return written;
}

bool qvCacheFileIffIO::ReadArray(uint32_t id, void* data, int32_t count, int32_t size, int32_t width) {
  if (!IsOpen() || count < 0) return false;
  IffTag found = 0;
  uint32_t bytes = 0;
  // The chunk's size is checked by the stream against its group and the file before it is
  // read; the caller's count must then match it exactly.
  const uint8_t* chunk = static_cast<const uint8_t*>(mFile->readChunk(&found, &bytes));
  // Example: 10 float vectors need a chunk of exactly 120 bytes, and the tag must be the one
  // requested.
  if (!chunk || found != id || static_cast<uint64_t>(bytes) != static_cast<uint64_t>(count) * size) return false;
  std::memcpy(data, chunk, bytes);
  // Bytes are reversed in the caller's buffer after the copy, one scalar at a time.
  SwapValues(static_cast<uint8_t*>(data), bytes, width);
  return true;
}

bool qvCacheFileIffIO::WriteIntChunk(uint32_t id, int32_t value) {
  if (!IsOpen()) return false;
  uint8_t bytes[4];
  PutBig32(bytes, static_cast<uint32_t>(value));
  return mFile->writeChunk(id, 4, bytes) == 0;
}

bool qvCacheFileIffIO::ReadIntChunk(uint32_t id, int32_t& value) {
  if (!IsOpen()) return false;
  IffTag found = 0;
  uint32_t size = 0;
  const uint8_t* data = static_cast<const uint8_t*>(mFile->readChunk(&found, &size));
  // Requires exactly four bytes under the requested tag, read most significant byte first.
  if (!data || found != id || size != 4) return false;
  value = static_cast<int32_t>(GetBig32(data));
  return true;
}

bool qvCacheFileIffIO::WriteBoolChunk(bool value) {
  if (!IsOpen()) return false;
  // The value is one byte, T or F, and ReadBoolChunk rejects any other byte.
  const char byte = value ? 'T' : 'F';
  return mFile->writeChunk(kBool, 1, &byte) == 0;
}

bool qvCacheFileIffIO::ReadBoolChunk(bool& value) {
  if (!IsOpen()) return false;
  IffTag found = 0;
  uint32_t size = 0;
  const char* data = static_cast<const char*>(mFile->readChunk(&found, &size));
  if (!data || found != kBool || size != 1 || (data[0] != 'T' && data[0] != 'F')) return false;
  value = data[0] == 'T';
  return true;
}

bool qvCacheFileIffIO::BeginGroupOfType(uint32_t type) {
  // This checks only that a build exists, not that the file is open.
  return mFile && mFile->beginGroup(mFile->groupId(0), type) == 0;
}

bool qvCacheFileIffIO::WriteTextChunk(uint32_t id, const qvWString& text) {
  if (!IsOpen()) return false;
  const int begun = mFile->beginChunkUnsized(id);
  // writeString runs only if the chunk began, but endChunk always runs to close the unsized chunk.
  // True needs all three statuses to be 0.
  const int written = begun ? begun : mFile->writeString(text.utf8Text());
  const int ended = mFile->endChunk();
  return !begun && !written && !ended;
}

bool qvCacheFileIffIO::EnterAnyGroup(uint32_t& type) {
  IffTag id = 0;
  IffTag found = 0;
  if (!IsOpen() || mFile->enterGroup(&id, &found) != 0) return false;
  // type is set only when a group was entered.
  type = found;
  return true;
}
