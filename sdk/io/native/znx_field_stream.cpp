#include "sdk/io/native/znx_field_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sdk/foundation/znx_base64.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_array_compressor.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"
#include "sdk/io/znx_crc_stream.h"
#include "sdk/io/znx_encrypted_stream.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace NC = ZnxNativeContainer;

// What every array read hands back when there is nothing to give.
alignas(8) const uint8_t kEmptyArray[8] = {};

const char* kCorrupted = "File is corrupted %s";

bool ReadExact(ZnxByteStream* s, void* buffer, int64_t size) {
  return size <= 0 || s->Read(buffer, static_cast<uint64_t>(size)) == static_cast<uint64_t>(size);
}

// Some file objects cannot tell their size; the end position always can.
int64_t StreamSize(ZnxByteStream* s) {
  int64_t here = s->Tell();
  s->Seek(0, 2);
  int64_t size = s->Tell();
  s->Seek(here, 0);
  return size;
}

// A stream opened for reading keeps its size: measured on first need only.
int64_t ReadStreamSize(ZnxFieldStreamState* s) {
  if (s->openMode != 0) return StreamSize(s->active);
  if (s->sizedStream != s->active) {
    s->sizedBytes = StreamSize(s->active);
    s->sizedStream = s->active;
  }
  return s->sizedBytes;
}

struct RecordHeader {
  uint64_t end = 0, valueCount = 0, listLength = 0;
  uint8_t nameLength = 0;
};

void DecodeRecordHeader(const uint8_t* raw, bool wide, bool swap, RecordHeader* h) {
  if (wide) {
    uint64_t v[3];
    std::memcpy(v, raw, 24);
    if (swap) for (uint64_t& x : v) x = FR::Swap64(x);
    h->end = v[0], h->valueCount = v[1], h->listLength = v[2];
    h->nameLength = raw[24];
  } else {
    uint32_t v[3];
    std::memcpy(v, raw, 12);
    if (swap) for (uint32_t& x : v) x = FR::Swap32(x);
    h->end = v[0], h->valueCount = v[1], h->listLength = v[2];
    h->nameLength = raw[12];
  }
}

// Whether a record header at position ends within limit and has room for its name and list
// (and at least two bytes of list per value); not for the null record.
bool RecordHeaderFits(const RecordHeader& h, int64_t position, int64_t limit, int32_t headerSize) {
  const uint64_t span = h.end - static_cast<uint64_t>(position);
  return h.end > static_cast<uint64_t>(position) && h.end <= static_cast<uint64_t>(limit) &&
         static_cast<uint64_t>(headerSize) + h.nameLength <= span && h.listLength <= span - headerSize - h.nameLength &&
         (h.valueCount == 0 || h.valueCount <= h.listLength / 2);
}

bool ReadRecordHeader(ZnxByteStream* s, bool wide, bool swap, RecordHeader* h) {
  uint8_t raw[25];
  int32_t size = wide ? 25 : 13;
  if (!ReadExact(s, raw, size)) return false;
  DecodeRecordHeader(raw, wide, swap, h);
  return true;
}

// Where a binary block's records are read from: the stream's read window when the stream is
// open for reading only (its bytes cannot change), else the stream itself through a scratch.
class ZnxFieldRecordBytes {
 public:
  // Lists from this size on are read straight into their buffer unless the window holds them.
  static constexpr int64_t kDirectList = 16384;

  explicit ZnxFieldRecordBytes(ZnxFieldStreamState* s)
      : mState(s), mWindowed(s->openMode == 0), mSize(mWindowed ? ReadStreamSize(s) : 0) {}
  // How far a window refill reads ahead: the whole window while records are small, little once
  // they are large (their headers lie far apart, and their lists are read on their own).
  void ReadAhead(int64_t bytes) { mAhead = bytes; }
  // [position, position + size) for size up to 256 bytes; null when the stream cannot give them.
  const uint8_t* Small(int64_t position, int64_t size) {
    if (mWindowed) return mState->window.Get(mState->active, mSize, position, size, mAhead);
    mState->active->Seek(position, 0);
    return ReadExact(mState->active, mScratch, size) ? mScratch : nullptr;
  }
  // Stream open for reading only: [position, position + size) from the window, size up to its
  // size; null when the stream cannot give them.
  const uint8_t* Window(int64_t position, int64_t size) {
    return mWindowed ? mState->window.Get(mState->active, mSize, position, size, mAhead) : nullptr;
  }
  bool CopyTo(int64_t position, int64_t size, uint8_t* out) {
    if (size <= 0) return true;
    if (mWindowed && (size < kDirectList || mState->window.Holds(mState->active, position, size))) {
      const uint8_t* bytes = mState->window.Get(mState->active, mSize, position, size, ZnxFieldReadWindow::kSize);
      if (!bytes) return false;
      std::memcpy(out, bytes, static_cast<size_t>(size));
      return true;
    }
    mState->active->Seek(position, 0);
    return ReadExact(mState->active, out, size);
  }

 private:
  ZnxFieldStreamState* mState;
  bool mWindowed;
  int64_t mSize;
  int64_t mAhead = ZnxFieldReadWindow::kSize;
  uint8_t mScratch[256];
};

// A binary block of a stream open for reading only whose bytes span at most this much (a
// nested record's few fields, most often) is read in one pass from one copy of its bytes. The
// copy is the block's list buffer, which the block keeps for the next one at this size.
constexpr int64_t kSmallBlockBytes = ZnxFieldBlock::kKeptListBytes;
// Lists of at least this many values of one fixed size keep no offsets: the older layouts
// store each number of a mesh as a value of its own, and eight bytes of offset for each would
// cost more than the values.
constexpr uint64_t kUniformListValues = 256;

// Reads such a block: its end is its record's, so its bytes are known at once and need no
// first pass over the headers to size the block. The records' lists point into the copy.
// Every header, name and list is checked as the two-pass parse checks it.
bool ParseSmallBinaryBlock(ZnxFieldStreamState* s, ZnxFieldBlock* block, int64_t start, int64_t limit) {
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  const int64_t span = limit - start;
  ZnxFieldRecordBytes source(s);
  const uint8_t* bytes = source.Window(start, span);
  if (!bytes) return false;
  if (span > block->bufferCapacity) {
    block->ReleaseBuffer();
    block->buffer = static_cast<uint8_t*>(s->buffers.Take(span, &block->bufferCapacity));
    if (!block->buffer) return false;
    block->bufferCache = &s->buffers;
  }
  if (span > 0) std::memcpy(block->buffer, bytes, static_cast<size_t>(span));
  const uint8_t* data = block->buffer;
  int64_t at = 0;  // from start
  while (true) {
    if (at > span - headerSize) return false;
    RecordHeader h;
    DecodeRecordHeader(data + at, s->wide, s->swap, &h);
    const int64_t position = start + at;
    if (h.end == 0) {
      block->endPosition = position + headerSize;
      break;
    }
    if (!RecordHeaderFits(h, position, limit, headerSize)) return false;
    const int32_t entry = block->FindOrAddEntry(reinterpret_cast<const char*>(data + at + headerSize), h.nameLength);
    block->records.emplace_back();
    ZnxFieldValues& values = block->records.back();
    values.entry = entry;
    const int64_t listAt = at + headerSize + h.nameLength;
    const int64_t listLength = static_cast<int64_t>(h.listLength);
    if (h.valueCount != 0) {
      // Bounded by the list, itself within the block: at most span / 2 offsets in all.
      const size_t first = block->offsets.size();
      const int64_t count = static_cast<int64_t>(h.valueCount);
      block->offsets.resize(first + static_cast<size_t>(count));
      if (!FR::IndexValues(data + listAt, listLength, count, s->swap, block->offsets.data() + first)) return false;
      // The offsets may still move as the array grows: pointed at once all are in.
      values.binary = {data + listAt, listLength, {nullptr, count}};
    }
    const int64_t afterList = start + listAt + listLength;
    if (afterList < static_cast<int64_t>(h.end)) {
      values.blockPosition = afterList;
      values.blockEnd = static_cast<int64_t>(h.end);
    }
    at = static_cast<int64_t>(h.end) - start;
  }
  const int64_t* offsets = block->offsets.data();
  for (ZnxFieldValues& v : block->records) {
    if (v.binary.offsets.count == 0) continue;
    v.binary.offsets.data = offsets;
    offsets += v.binary.offsets.count;
  }
  block->FinishParse(false);
  return true;
}

// The text of an ASCII block: the kept lines, with nested blocks replaced by " <pos>@". The
// positions of the braces actually found go to `braces`, in increasing order: only those may
// become block positions, so that a number followed by "@" in the file's own text can never
// send the reader elsewhere, and nested blocks always lie inside their parent.
// The caller's chunk buffer, kAsciiChunk bytes and a terminating zero, is made on first use
// and kept.
constexpr int32_t kAsciiChunk = 65536;
static_assert(kAsciiChunk <= ZnxFieldReadWindow::kSize, "a chunk comes from one window");
// Up to this many bytes of a block's text stay with the stream for the next block.
constexpr size_t kKeptAsciiText = size_t{1} << 20;

// Up to kAsciiChunk bytes of the file from position into chunk; their count, 0 at the end. A
// stream open for reading only serves them from the read window: a small file is read once,
// however many of its blocks are parsed (each parse read its rest of the file again, in three
// or more system calls).
int32_t ReadAsciiChunk(ZnxFieldStreamState* s, int64_t position, char* chunk) {
  ZnxByteStream* in = s->active;
  const int64_t size = s->openMode == 0 ? ReadStreamSize(s) : 0;
  if (size > 0) {
    const int64_t want = std::min<int64_t>(kAsciiChunk, size - position);
    if (want <= 0) return 0;
    if (const uint8_t* bytes = s->window.Get(in, size, position, want, ZnxFieldReadWindow::kSize)) {
      std::memcpy(chunk, bytes, static_cast<size_t>(want));
      return static_cast<int32_t>(want);
    }
  }
  in->Seek(position, 0);
  return static_cast<int32_t>(in->Read(chunk, kAsciiChunk));
}

bool ReadAsciiBlockText(ZnxFieldStreamState* s, int64_t start, bool top, ZnxAutoFreePtr* chunkBlock, ZnxVec<char>* text,
                        ZnxVec<int64_t>* braces) {
  static constexpr int32_t kChunk = kAsciiChunk;
  if (!chunkBlock->Get()) chunkBlock->Reset(ZnxMalloc(kChunk + 1));
  char* chunk = chunkBlock->As<char>();
  int64_t chunkPos = start;
  int32_t have = 0, at = 0;
  int32_t depth = 0;
  bool inQuote = false;
  bool lineStart = true, leadingBlank = false, comment = false;
  while (true) {
    if (at >= have) {
      chunkPos += have;
      have = ReadAsciiChunk(s, chunkPos, chunk);
      at = 0;
      if (have <= 0) break;
      chunk[have] = '\0';
    }
    if (!lineStart) {
      // Inside a line, a run of characters that change no state is copied (at depth 0) or
      // passed over as a whole: in a comment everything up to the line's end, in quotes all
      // but quotes and line ends, elsewhere all but those and braces. A zero byte ends a run
      // early and goes through the steps below like any other character.
      const char* run = chunk + at;
      const size_t rest = static_cast<size_t>(have - at);
      size_t length = 0;
      if (comment) {
        const void* end = std::memchr(run, '\n', rest);
        length = end ? static_cast<size_t>(static_cast<const char*>(end) - run) : rest;
      } else {
        length = std::strcspn(run, inQuote ? "\n\r\"" : "\n\r\"{}");
        if (depth == 0) text->insert(text->end(), run, run + length);
      }
      at += static_cast<int32_t>(length);
      if (at >= have) continue;
    }
    if (lineStart && depth > 0) {
      // Inside a nested block a whole line without braces changes nothing: its quotes and
      // comment end with it, and nothing of it is kept. Every level of nesting passes over the
      // lines of the levels below it, so most lines of a deep file go by here.
      // The search stops early at a zero byte, the chunk's closing one included: such a line
      // takes the steps below.
      const size_t length = std::strcspn(chunk + at, "{}\n");
      if (chunk[at + static_cast<int32_t>(length)] == '\n') {
        at += static_cast<int32_t>(length + 1);
        leadingBlank = false;
        continue;
      }
    }
    if (lineStart) {
      // A line's indentation is passed over as a whole (the chunk's closing zero ends it).
      const size_t blanks = std::strspn(chunk + at, " \t");
      if (blanks > 0) {
        leadingBlank = true;
        at += static_cast<int32_t>(blanks);
        if (at >= have) continue;
      }
      // At the block's own level a line without braces or carriage returns is kept as it
      // stands: one blank for its indentation, its bytes, its end. Comment and empty lines
      // take the steps below.
      const char first = chunk[at];
      if (depth == 0 && first != '\n' && first != '\r' && first != ';') {
        const char* line = chunk + at;
        const size_t length = std::strcspn(line, "{}\r\n");
        if (line[length] == '\n') {
          if (leadingBlank) text->push_back(' ');
          text->insert(text->end(), line, line + length);
          text->push_back('\n');
          at += static_cast<int32_t>(length + 1);
          leadingBlank = false;
          continue;
        }
      }
    }
    char c = chunk[at++];
    if (lineStart) {
      if (c == '\r') continue;
      if (c == '\n') {
        leadingBlank = false;
        continue;
      }
      lineStart = false;
      comment = c == ';';
      if (!comment && leadingBlank && depth == 0) text->push_back(' ');
      leadingBlank = false;
    }
    if (c == '\n') {
      if (!comment && depth == 0) text->push_back('\n');
      lineStart = true;
      inQuote = false;
      comment = false;
      continue;
    }
    if (comment || c == '\r') continue;
    if (c == '"') {
      inQuote = !inQuote;
    } else if (!inQuote && c == '{') {
      if (depth == 0) {
        char number[32];
        int n = std::snprintf(number, sizeof(number), " %lld@", static_cast<long long>(chunkPos + at));
        text->insert(text->end(), number, number + n);
        braces->push_back(chunkPos + at);
      }
      ++depth;
      continue;
    } else if (!inQuote && c == '}') {
      if (depth == 0) {
        text->push_back('\n');
        return true;
      }
      --depth;
      continue;
    }
    if (depth == 0) text->push_back(c);
  }
  text->push_back('\n');
  return top;
}

// What the tokenizer does with each byte, one look-up per byte: the chains of comparisons
// these replace ran for every byte of every block.
enum AsciiClass : uint8_t {
  kAsciiGap = 1,        // between tokens: blanks, line ends, ',', ':', '@', zero, bytes from 128
  kAsciiDelimiter = 2,  // ends a word: the gaps and '"'
  kAsciiNameStop = 4,   // ends the look for a name's ':' past a blank: ':', '"', ',', '@', line end
  kAsciiQuoteEnd = 8,   // ends a quoted text: '"', line end
};

struct AsciiClasses {
  uint8_t of[256] = {};
  constexpr AsciiClasses() {
    for (int c = 128; c < 256; ++c) of[c] = kAsciiGap | kAsciiDelimiter;
    for (unsigned char c : {' ', '\t', '\n', '\r', ',', ':', '@', '\0'}) of[c] = kAsciiGap | kAsciiDelimiter;
    of[static_cast<unsigned char>('"')] = kAsciiDelimiter;
    for (unsigned char c : {':', '"', ',', '@', '\n'}) of[c] |= kAsciiNameStop;
    for (unsigned char c : {'"', '\n'}) of[c] |= kAsciiQuoteEnd;
  }
};
constexpr AsciiClasses kAsciiClasses;

inline bool AsciiIs(char c, AsciiClass what) {
  return (kAsciiClasses.of[static_cast<unsigned char>(c)] & what) != 0;
}

// Splits an ASCII block's text into fields and values.
void TokenizeAscii(const ZnxVec<char>& text, const ZnxVec<int64_t>& braces, ZnxFieldBlock* block) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
  // The record values go to: the last one added, or none yet.
  ZnxFieldValues* occurrence = nullptr;
  auto startField = [&](const char* name, size_t length) {
    const int32_t entry = block->FindOrAddEntry(name, length);
    block->records.emplace_back();
    occurrence = &block->records.back();
    occurrence->entry = entry;
    occurrence->ascii = {{nullptr, 0}, nullptr, static_cast<int64_t>(block->texts.size())};
  };
  auto addValue = [&](const char* value, size_t length) {
    if (!occurrence) startField("", 0);
    // A value is text up to its first zero byte. Most hold no escape and are copied as they
    // stand.
    const size_t used = strnlen(value, length);
    ZnxVec<char>& bytes = block->textBytes;
    block->textStarts.push_back(static_cast<int64_t>(bytes.size()));
    if (std::memchr(value, '&', used) == nullptr) {
      bytes.insert(bytes.end(), value, value + used);
    } else {
      ZnxString raw(value, length);
      const ZnxString unescaped = FR::Unescape(raw.CStr());
      bytes.insert(bytes.end(), unescaped.CStr(), unescaped.CStr() + std::strlen(unescaped.CStr()));
    }
    bytes.push_back('\0');
    block->texts.push_back(nullptr);
    block->textBlocks.push_back(0);
    occurrence->ascii.texts.count++;
  };
  while (i < n) {
    const char c = p[i];
    if (AsciiIs(c, kAsciiGap)) {
      ++i;
      continue;
    }
    if (c == '"') {
      size_t close = i + 1;
      while (close < n && !AsciiIs(p[close], kAsciiQuoteEnd)) ++close;
      size_t valueStart = i + 1, valueLength = close - valueStart;
      i = close < n && p[close] == '"' ? close + 1 : close;
      if (i < n && p[i] == ':') {
        startField(p + valueStart, valueLength);
        ++i;
      } else {
        addValue(p + valueStart, valueLength);
      }
      continue;
    }
    size_t wordStart = i;
    while (i < n && !AsciiIs(p[i], kAsciiDelimiter)) ++i;
    size_t wordLength = i - wordStart;
    char d = i < n ? p[i] : '\n';
    if (d == ':') {
      startField(p + wordStart, wordLength);
      ++i;
    } else if (d == '@') {
      long long position = std::strtoll(ZnxString(p + wordStart, wordLength).CStr(), nullptr, 10);
      if (occurrence && std::binary_search(braces.begin(), braces.end(), static_cast<int64_t>(position))) {
        occurrence->blockPosition = position;
        if (occurrence->ascii.texts.count > 0)
          block->textBlocks[static_cast<size_t>(occurrence->ascii.firstText + occurrence->ascii.texts.count - 1)] =
              position;
      }
      ++i;
    } else if (d == ' ' || d == '\t') {
      size_t look = i;
      while (look < n && !AsciiIs(p[look], kAsciiNameStop)) ++look;
      if (look < n && p[look] == ':') {
        startField(p + wordStart, look - wordStart);
        i = look + 1;
      } else {
        addValue(p + wordStart, wordLength);
      }
    } else {
      addValue(p + wordStart, wordLength);
    }
  }
}

// Numbers in the file use '.' whatever the process locale says.
double TextToDouble(const char* text) { return ZnxLeadingDouble(text); }

}  // namespace

// ---------------------------------------------------------------------------------------------

ZnxFieldStream::ZnxFieldStream(ZnxStatus* status, bool wide) : mStatus(status) {
  mState = ZnxNew<ZnxFieldStreamState>();
  mState->status = status;
  mState->wide = wide;
  if (mStatus) mStatus->Clear();
  mState->ResetForFile();
}

ZnxFieldStream::~ZnxFieldStream() {
  Close();
  ZnxDelete(mState);
}

ZnxStatus* ZnxFieldStream::GetStatus() const { return mStatus; }

void ZnxFieldStream::Corrupted() {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, kCorrupted, mState->fullPath.CStr());
}

void ZnxFieldStream::SetInflatedArrayCap(int64_t bytes) { mState->inflatedCap = bytes > 0 ? bytes : 0; }

int64_t ZnxFieldStream::GetInflatedArrayCap() const { return mState->inflatedCap; }

int64_t ZnxFieldStream::GetArrayBudget() {
  ZnxFieldStreamState* s = mState;
  // A few megabytes of zlib can declare gigabytes of arrays: what a file may inflate to grows
  // with its size, so that a small file cannot make the reader ask for more memory than exists.
  constexpr int64_t kRatio = 256;
  constexpr int64_t kFloor = int64_t(64) << 20;
  const int64_t fileBytes = s->active ? ReadStreamSize(s) : 0;
  int64_t budget = fileBytes > 0 && fileBytes < INT64_MAX / kRatio ? fileBytes * kRatio : kFloor;
  return std::min(std::max(budget, kFloor), s->inflatedCap);
}

bool ZnxFieldStream::ChargeInflatedArray(int64_t bytes) {
  ZnxFieldStreamState* s = mState;
  const int64_t budget = GetArrayBudget();
  if (bytes > budget - s->inflatedBytes) {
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
  if ((s->openMode == 1 || s->openMode == 2) && s->binary && s->currentSection >= 0 && s->sectionWritten)
    CloseWrittenSection();
  ResetSection();
  if (s->keptTop) ZnxDelete(s->keptTop);
  s->keptTop = nullptr;
  // Every block is gone: nothing of this file needs the kept buffers any more.
  s->ReleaseSpareBlocks();
  s->window.Release();
  s->buffers.Clear();
  bool ok = true;
  if (s->active && s->active != s->plain) {
    ok = s->active->Close() && ok;
    ZnxDelete(s->active);
  }
  s->active = nullptr;
  if (s->plain) {
    if (memoryBlock && memorySize) {
      *memorySize = StreamSize(s->plain);
      s->plain->GetMemoryBuffer(memoryBlock);
    }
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
  mState->active = mState->plain;
  mState->window.Forget();
  if (!ReadHeader(strict, checksum, openFirstSection, info)) {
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
  s->givenName = path ? path : "";
  s->fullPath = ZnxPathUtils::Clean(s->givenName.CStr());
  if (s->fullPath.IsEmpty()) s->fullPath = s->givenName;
  s->folder = ZnxPathUtils::GetFolderName(s->fullPath.CStr());
  s->fileName = ZnxPathUtils::GetFileName(s->fullPath.CStr(), true);
  ZnxString source = s->givenName;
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
  Close();
  if (mStatus) mStatus->Clear();
  mState->readUser = userData;
  return OpenPath(path, true, checksum, openFirstSection, info);
}

bool ZnxFieldStream::OpenFileLenient(const char* path, void* userData, bool checksum, bool openFirstSection,
                                     ZnxFileHeaderInfo* info) {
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
  s->callerFile = true;
  s->givenName = file->GetFileName();
  s->fullPath = s->givenName;
  s->folder = ZnxPathUtils::GetFolderName(s->fullPath.CStr());
  s->fileName = ZnxPathUtils::GetFileName(s->fullPath.CStr(), true);
  s->openMode = openMode;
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
  if (!ReadExact(s, raw, NC::kMagicSize)) {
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
    RecordHeader h;
    if (!ReadRecordHeader(in, s->wide, s->swap, &h) || h.end == 0) return true;
    char name[256];
    if (!ReadExact(in, name, h.nameLength)) return true;
    name[h.nameLength] = '\0';
    if (std::strcmp(name, kName) != 0) return true;
    int64_t recordStart = *position;
    int64_t blockStart = recordStart + FR::NullRecordSize(s->wide) + h.nameLength + static_cast<int64_t>(h.listLength);
    int64_t fileSize = ReadStreamSize(s);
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
    RecordHeader next;
    if (ReadRecordHeader(in, s->wide, s->swap, &next) && next.end == 0 && next.valueCount == 0 &&
        next.listLength == 0 && next.nameLength == 0)
      after += FR::NullRecordSize(s->wide);
  } else {
    ZnxFieldBlock* top = nullptr;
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
    if (!found) return true;
    if (!ParseBlock(childStart, false, &block)) {
      Corrupted();
      return false;
    }
  }
  // Read the children with the ordinary field reads.
  ZnxFieldBlock* savedTop = s->top;
  ZnxFieldBlock* savedCurrent = s->current;
  s->top = s->current = block;
  int32_t headerVersion = ReadIntField("ZNXHeaderVersion", 0);
  int32_t version = ReadIntField("ZNXVersion", 0);
  if (version != 0) s->version = version;
  int32_t encryption = s->binary ? ReadIntField("EncryptionType", 0) : 0;
  if (info) {
    info->mFileVersion = version;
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
  if (s->wide ? s->version <= 7400 : s->version >= 7500) return false;
  s->version2000 = s->version >= 2000;
  int64_t position = s->binary ? s->active->Tell() : start;
  if (!ReadHeaderExtension(&position, info)) return false;
  s->active->Seek(position, 0);

  int32_t major, minor, revision;
  NC::SplitVersionNumber(s->version, &major, &minor, &revision);
  if (major > 7 || (major == 7 && !s->v7Mode)) {
    if (mStatus)
      mStatus->SetCodeFormatted(ZnxStatus::UnsupportedFileVersion,
                                "ZNX file version %d.%d.%d is not supported in this product", major, minor, revision);
    return false;
  }
  if (s->binary && s->encrypted) {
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
    if (!ReadExact(s->plain, keyBlock, sizeof(keyBlock))) {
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
    int64_t end = ReadStreamSize(s);
    while (true) {
      int64_t back = 0;
      int32_t version = 0;
      if (!ReadFooter(end, &back, &version)) break;
      if (back == 0) {
        if (version != 0) s->sectionVersions[0] = version;
        break;
      }
      int64_t blockAt = end - (end % 16) - 144;
      int64_t sectionStart = blockAt - back;
      if (sectionStart >= end || sectionStart <= s->sectionStarts[0]) break;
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
  if (at < 0) return false;
  uint8_t raw[144];
  in->Seek(at, 0);
  if (!ReadExact(in, raw, sizeof(raw))) return false;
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

// ---- Blocks -----------------------------------------------------------------------------------

bool ZnxFieldStream::ParseBlock(int64_t start, bool topLevel, ZnxFieldBlock** out) {
  ZnxFieldStreamState* s = mState;
  *out = nullptr;
  ZnxFieldBlock* block = s->NewBlock();
  block->start = start;
  if (!s->binary) {
    ZnxVec<char>& text = s->asciiText;
    ZnxVec<int64_t>& braces = s->asciiBraces;
    text.clear();
    braces.clear();
    if (!ReadAsciiBlockText(s, start, topLevel, &s->asciiChunk, &text, &braces)) {
      s->RecycleBlock(block);
      return false;
    }
    TokenizeAscii(text, braces, block);
    // The room of a large block's text goes back at once rather than staying with the stream.
    if (text.capacity() > kKeptAsciiText) ZnxVec<char>().swap(text);
    if (braces.capacity() > kKeptAsciiText / sizeof(int64_t)) ZnxVec<int64_t>().swap(braces);
    block->FinishParse(true);
    *out = block;
    return true;
  }
  // The limit of a nested block is its record's end; a top block may run to the file's end.
  int64_t limit = 0;
  if (!topLevel && s->current && s->current->currentValues && s->current->currentValues->blockEnd > 0)
    limit = s->current->currentValues->blockEnd;
  else
    limit = ReadStreamSize(s);
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  ZnxFieldRecordBytes source(s);
  // Reading ahead pays while records are small: the next ones, and the nested blocks of this
  // block's neighbours, come from the same window.
  auto aheadFor = [&](int64_t span) {
    return span < ZnxFieldReadWindow::kSize / 4 ? ZnxFieldReadWindow::kSize : int64_t{1024};
  };
  auto fail = [&] {
    s->RecycleBlock(block);
    return false;
  };
  if (s->openMode == 0 && limit - start >= kLazyBlockBytes) {
    const LazyParse parsed = ParseLazyBlock(block, start, limit);
    if (parsed == LazyParse::kCorrupt) return fail();
    if (parsed == LazyParse::kParsed) {
      *out = block;
      return true;
    }
    // Large lists: read and indexed once, here.
    block->Reset();
    block->start = start;
  }
  if (s->openMode == 0 && limit - start <= kSmallBlockBytes) {
    if (!ParseSmallBinaryBlock(s, block, start, limit)) return fail();
    *out = block;
    return true;
  }
  // First pass: the chain of end offsets, each checked against the block, and the room the
  // records, their values and their property lists need, so that each is allocated once.
  int64_t position = start;
  int64_t listBytes = 0;
  uint64_t recordCount = 0, valueCount = 0, indexedCount = 0;
  while (true) {
    if (position < 0 || position > limit - headerSize) return fail();
    const uint8_t* raw = source.Small(position, headerSize);
    if (!raw) return fail();
    RecordHeader h;
    DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (h.end == 0) break;
    const uint64_t span = h.end - static_cast<uint64_t>(position);
    if (!RecordHeaderFits(h, position, limit, headerSize)) return fail();
    if (++recordCount >= static_cast<uint64_t>(INT32_MAX)) return fail();
    if (h.valueCount != 0) {
      listBytes += static_cast<int64_t>(h.listLength);
      valueCount += h.valueCount;
      const bool uniform = h.valueCount >= kUniformListValues &&
                           FR::MayHaveUniformValues(static_cast<int64_t>(h.listLength),
                                                    static_cast<int64_t>(h.valueCount));
      if (!uniform) indexedCount += h.valueCount;
    }
    source.ReadAhead(aheadFor(static_cast<int64_t>(span)));
    position = static_cast<int64_t>(h.end);
  }
  source.ReadAhead(ZnxFieldReadWindow::kSize);
  block->Reserve(static_cast<size_t>(recordCount), static_cast<size_t>(valueCount), static_cast<size_t>(indexedCount));
  if (listBytes > block->bufferCapacity) {
    block->ReleaseBuffer();
    block->buffer = static_cast<uint8_t*>(s->buffers.TakeToFill(listBytes, &block->bufferCapacity));
    if (!block->buffer) return fail();
    block->bufferCache = &s->buffers;
  }
  int64_t fill = 0;
  // Second pass: names and property lists.
  position = start;
  while (true) {
    const uint8_t* raw = source.Small(position, headerSize);
    if (!raw) return fail();
    RecordHeader h;
    DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (h.end == 0) {
      block->endPosition = position + headerSize;
      break;
    }
    const uint8_t* name = source.Small(position + headerSize, h.nameLength);
    if (!name) return fail();
    const int32_t entry = block->FindOrAddEntry(reinterpret_cast<const char*>(name), h.nameLength);
    block->records.emplace_back();
    ZnxFieldValues& values = block->records.back();
    values.entry = entry;
    int64_t listStart = position + headerSize + h.nameLength;
    int64_t listLength = static_cast<int64_t>(h.listLength);
    if (h.valueCount != 0) {
      if (fill + listLength > listBytes || !source.CopyTo(listStart, listLength, block->buffer + fill)) return fail();
      const size_t first = block->offsets.size();
      const size_t count = static_cast<size_t>(h.valueCount);
      if (count > block->offsets.capacity() - first) return fail();
      const uint8_t* list = block->buffer + fill;
      fill += listLength;
      if (count >= kUniformListValues && FR::HasUniformValues(list, listLength, static_cast<int64_t>(count))) {
        values.binary = {list, listLength, {&ZnxFieldValues::kUniform, static_cast<int64_t>(count)}};
      } else {
        // Within the room reserved: the offsets never move.
        block->offsets.resize(first + count);
        values.binary = {list, listLength, {block->offsets.data() + first, static_cast<int64_t>(count)}};
        if (!FR::IndexValues(list, listLength, values.binary.offsets.count, s->swap, block->offsets.data() + first))
          return fail();
      }
    }
    int64_t afterList = listStart + listLength;
    if (afterList < static_cast<int64_t>(h.end)) {
      values.blockPosition = afterList;
      values.blockEnd = static_cast<int64_t>(h.end);
    }
    source.ReadAhead(aheadFor(static_cast<int64_t>(h.end) - position));
    position = static_cast<int64_t>(h.end);
  }
  block->FinishParse(false);
  *out = block;
  return true;
}

ZnxFieldStream::LazyParse ZnxFieldStream::ParseLazyBlock(ZnxFieldBlock* block, int64_t start, int64_t limit) {
  ZnxFieldStreamState* s = mState;
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  ZnxFieldRecordBytes source(s);
  block->lazy = true;
  block->limit = limit;
  // One pass over the records: every header, name and property list is checked here, as an
  // eager parse checks them, so that a damaged block still fails when it is entered; only
  // the places of the records and their names are kept.
  int64_t position = start;
  while (true) {
    if (position < 0 || position > limit - headerSize) return LazyParse::kCorrupt;
    const uint8_t* raw = source.Small(position, headerSize);
    if (!raw) return LazyParse::kCorrupt;
    RecordHeader h;
    DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (h.end == 0) {
      block->endPosition = position + headerSize;
      break;
    }
    if (!RecordHeaderFits(h, position, limit, headerSize)) return LazyParse::kCorrupt;
    if (block->lazyCount + 1 >= static_cast<size_t>(INT32_MAX)) return LazyParse::kCorrupt;
    const int64_t listLength = h.valueCount != 0 ? static_cast<int64_t>(h.listLength) : 0;
    // A record with a large list is better read once, into the block.
    if (listLength > kLazyListBytes) return LazyParse::kUnsuited;
    const uint8_t* name = source.Window(position + headerSize, h.nameLength + listLength);
    if (!name) return LazyParse::kCorrupt;
    if (h.valueCount != 0) {
      block->offsets.resize(static_cast<size_t>(h.valueCount));
      if (!FR::IndexValues(name + h.nameLength, listLength, static_cast<int64_t>(h.valueCount), s->swap,
                           block->offsets.data()))
        return LazyParse::kCorrupt;
    }
    const int32_t entry = block->FindOrAddEntry(reinterpret_cast<const char*>(name), h.nameLength);
    block->AddLazyRecord(position, entry);
    const int64_t span = static_cast<int64_t>(h.end) - position;
    source.ReadAhead(span < ZnxFieldReadWindow::kSize / 4 ? ZnxFieldReadWindow::kSize : int64_t{1024});
    position = static_cast<int64_t>(h.end);
  }
  block->offsets.clear();
  block->FinishParse(false);
  return LazyParse::kParsed;
}

ZnxFieldValues* ZnxFieldStream::OpenRecord(ZnxFieldBlock* b, int32_t entry, int32_t record) {
  if (!b->lazy) return &b->records[static_cast<size_t>(record)];
  if (b->openedRecord == record) return &b->opened;
  ZnxFieldStreamState* s = mState;
  const int32_t headerSize = FR::NullRecordSize(s->wide);
  b->openedRecord = -1;
  b->opened = ZnxFieldValues();
  // The records were checked when their block was parsed; each header on the way is checked
  // again, as the stream hands out its bytes anew.
  ZnxFieldRecordBytes source(s);
  RecordHeader h;
  auto readHeader = [&](int64_t at) {
    const uint8_t* raw = source.Small(at, headerSize);
    if (raw) DecodeRecordHeader(raw, s->wide, s->swap, &h);
    if (raw && h.end != 0 && RecordHeaderFits(h, at, b->limit, headerSize)) return true;
    Corrupted();
    return false;
  };
  // From the last kept place before the record, or from the record after the last one opened
  // when that lies between.
  int32_t at = record - static_cast<int32_t>(static_cast<size_t>(record) % ZnxFieldBlock::kLazyStride);
  int64_t position = b->lazyMarks[static_cast<size_t>(at) / ZnxFieldBlock::kLazyStride].position;
  if (b->nextRecord >= at && b->nextRecord <= record) {
    at = b->nextRecord;
    position = b->nextPosition;
  }
  for (; at < record; ++at) {
    if (!readHeader(position)) return nullptr;
    position = static_cast<int64_t>(h.end);
  }
  if (!readHeader(position)) return nullptr;
  ZnxFieldValues& v = b->opened;
  v.entry = entry;
  v.pool = b->lazyPools.empty() ? -1 : b->lazyPools[static_cast<size_t>(record)];
  const int64_t listStart = position + headerSize + h.nameLength;
  const int64_t listLength = static_cast<int64_t>(h.listLength);
  if (h.valueCount != 0) {
    if (listLength > b->bufferCapacity) {
      b->ReleaseBuffer();
      b->buffer = static_cast<uint8_t*>(s->buffers.Take(listLength, &b->bufferCapacity));
      if (!b->buffer) {
        Corrupted();
        return nullptr;
      }
      b->bufferCache = &s->buffers;
    }
    const size_t count = static_cast<size_t>(h.valueCount);
    b->offsets.resize(count);
    if (!source.CopyTo(listStart, listLength, b->buffer) ||
        !FR::IndexValues(b->buffer, listLength, static_cast<int64_t>(count), s->swap, b->offsets.data())) {
      Corrupted();
      return nullptr;
    }
    v.binary = {b->buffer, listLength, {b->offsets.data(), static_cast<int64_t>(count)}};
  }
  const int64_t afterList = listStart + listLength;
  if (afterList < static_cast<int64_t>(h.end)) {
    v.blockPosition = afterList;
    v.blockEnd = static_cast<int64_t>(h.end);
  }
  b->openedRecord = record;
  b->nextRecord = record + 1;
  b->nextPosition = static_cast<int64_t>(h.end);
  return &v;
}

// ---- Sections -------------------------------------------------------------------------------

int32_t ZnxFieldStream::GetSectionCount() const { return static_cast<int32_t>(mState->sectionStarts.size()); }

int32_t ZnxFieldStream::GetEmbeddedSectionCount() const {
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
  if (s->currentSection >= 0) return false;
  if (index < 0 || index >= GetSectionCount() || !s->active) {
    if (mStatus) mStatus->SetCode(ZnxStatus::UnknownError);
    return false;
  }
  ZnxFieldBlock* top = nullptr;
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
      if (top != s->keptTop) ZnxDelete(top);
      s->top = s->current = nullptr;
      s->currentSection = -1;
      Corrupted();
      return false;
    }
    ReadPasswordRecord(top);
  }
  if (index == 0) s->keptTop = top;
  return true;
}

bool ZnxFieldStream::CheckSectionAuthenticity(ZnxFieldBlock* top) {
  ZnxFieldStreamState* s = mState;
  uint8_t id[16] = {};
  bool hasId = false;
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
  top->Rewind();
  s->active->Seek(top->endPosition, 0);
  uint8_t code[16];
  int64_t got = static_cast<int64_t>(s->active->Read(code, 16));
  if (hasId && hasTime) {
    if (got != 16) return false;
    uint8_t expected[16];
    NC::MakeFooterCode(id, time, expected);
    return std::memcmp(code, expected, 16) == 0;
  }
  if (hasId || hasTime) return false;
  bool last = s->currentSection == GetSectionCount() - 1;
  return !(last && got > 0);
}

void ZnxFieldStream::ReadPasswordRecord(ZnxFieldBlock* top) {
  ZnxFieldStreamState* s = mState;
  s->passwordPresent = false;
  s->storedPassword.clear();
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
  top->Rewind();
}

void ZnxFieldStream::ResetSection() {
  ZnxFieldStreamState* s = mState;
  if (s->top) {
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
void ZnxFieldStream::SetCacheSize(int32_t kib) { mState->cacheKiB = kib < 0 ? 0 : kib; }
int32_t ZnxFieldStream::GetCacheSize() const { return mState->cacheKiB; }
void ZnxFieldStream::SetVersion7Mode(bool on) { mState->v7Mode = on; }
bool ZnxFieldStream::IsVersion7Mode() const { return mState->v7Mode; }
void ZnxFieldStream::SetCrossReferenceManager(void* manager) { mState->xrefManager = manager; }
void* ZnxFieldStream::GetCrossReferenceManager() const { return mState->xrefManager; }
void ZnxFieldStream::SetNoDefinitionsFlag(bool on) { mState->noDefinitions = on; }
bool ZnxFieldStream::GetNoDefinitionsFlag() const { return mState->noDefinitions; }
bool ZnxFieldStream::WasMediaExtracted() const { return mState->mediaExtracted; }

// ---- Navigation -----------------------------------------------------------------------------

int32_t ZnxFieldStream::GetFieldNameCount() const { return mState->current ? mState->current->NameCount() : 0; }

const char* ZnxFieldStream::GetFieldName(int32_t index) const {
  if (!mState->current) return "";
  const int32_t e = mState->current->SortedEntry(index);
  return e < 0 ? "" : mState->current->EntryName(e);
}

int32_t ZnxFieldStream::GetFieldCount(const char* name) const {
  if (!mState->current) return 0;
  const int32_t e = mState->current->FindEntry(name ? name : "");
  return e < 0 ? 0 : mState->current->entries[static_cast<size_t>(e)].count;
}

bool ZnxFieldStream::OpenField(const char* name) {
  ZnxFieldBlock* b = mState->current;
  if (!b) return false;
  const int32_t found = b->FindEntry(name ? name : "");
  if (found < 0) return false;
  ZnxFieldEntry& e = b->entries[static_cast<size_t>(found)];
  if (e.readIndex >= e.count) return false;
  return OpenEntryOccurrence(b, found, e.readIndex);
}

bool ZnxFieldStream::OpenEntryOccurrence(ZnxFieldBlock* b, int32_t entry, int32_t occurrence) {
  if (entry < 0) return false;
  ZnxFieldEntry& e = b->entries[static_cast<size_t>(entry)];
  if (occurrence < 0 || occurrence >= e.count) return false;
  ZnxFieldValues* v = OpenRecord(b, entry, b->OccurrenceRecord(e, occurrence));
  if (!v) {
    b->currentEntry = nullptr;
    b->currentValues = nullptr;
    return false;
  }
  e.readIndex = occurrence;
  b->currentEntry = &e;
  b->currentValues = v;
  v->cursor = 0;
  return true;
}

bool ZnxFieldStream::OpenFieldOccurrence(const char* name, int32_t occurrence) {
  ZnxFieldBlock* b = mState->current;
  if (!b) return false;
  return OpenEntryOccurrence(b, b->FindEntry(name ? name : ""), occurrence);
}

bool ZnxFieldStream::OpenFieldAt(int32_t nameIndex, int32_t occurrence) {
  ZnxFieldBlock* b = mState->current;
  if (!b) return false;
  return OpenEntryOccurrence(b, b->SortedEntry(nameIndex), occurrence);
}

void ZnxFieldStream::CloseField() {
  ZnxFieldBlock* b = mState->current;
  if (!b || !b->currentEntry) return;
  b->currentEntry->readIndex++;
  b->currentEntry = nullptr;
  b->currentValues = nullptr;
}

void ZnxFieldStream::RewindBlock() {
  if (mState->current) mState->current->Rewind();
}

bool ZnxFieldStream::HasBlock() const {
  ZnxFieldValues* v = Current();
  return v && v->blockPosition > 0;
}

bool ZnxFieldStream::EnterBlock() {
  ZnxFieldStreamState* s = mState;
  ZnxFieldBlock* b = s->current;
  ZnxFieldValues* v = Current();
  if (!v || v->blockPosition <= 0) return false;
  if (b->depth + 1 >= FR::kMaxDepth) {
    Corrupted();
    return false;
  }
  if (b->child) s->RecycleBlock(b->child);
  b->child = nullptr;
  ZnxFieldBlock* child = nullptr;
  if (!ParseBlock(v->blockPosition, false, &child)) {
    Corrupted();
    return false;
  }
  child->parent = b;
  child->depth = b->depth + 1;
  b->child = child;
  s->current = child;
  return true;
}

bool ZnxFieldStream::LeaveBlock() {
  ZnxFieldStreamState* s = mState;
  ZnxFieldBlock* b = s->current;
  if (!b || b == s->top || !b->parent) return false;
  ZnxFieldBlock* parent = b->parent;
  parent->child = nullptr;
  s->RecycleBlock(b);
  s->current = parent;
  return true;
}

int32_t ZnxFieldStream::GetBlockDepth() const { return mState->current ? mState->current->depth : -1; }

ZnxFieldValues* ZnxFieldStream::Current() const { return mState->current ? mState->current->currentValues : nullptr; }

namespace {
int64_t ValueCountOf(const ZnxFieldValues* v, bool binary) {
  if (!v) return 0;
  return binary ? v->binary.offsets.count : v->ascii.texts.count;
}
}  // namespace

int32_t ZnxFieldStream::GetValueCount() const { return static_cast<int32_t>(ValueCountOf(Current(), mState->binary)); }

int32_t ZnxFieldStream::GetRemainingValueCount() const {
  ZnxFieldValues* v = Current();
  if (!v) return 0;
  return static_cast<int32_t>(ValueCountOf(v, mState->binary) - v->cursor);
}

char ZnxFieldStream::GetValueType() const {
  ZnxFieldValues* v = Current();
  if (!v || v->cursor >= ValueCountOf(v, mState->binary)) return 'S';
  if (mState->binary) return static_cast<char>(v->binary.list[v->binary.Offset(v->cursor)]);
  return v->ascii.texts[v->cursor][0] == '*' ? 'a' : 'S';
}

// ---- Typed reads ----------------------------------------------------------------------------

bool ZnxFieldStream::NextValue(int64_t* index) const {
  ZnxFieldValues* v = Current();
  if (!v || v->cursor >= ValueCountOf(v, mState->binary)) return false;
  *index = v->cursor++;
  return true;
}

bool ZnxFieldStream::ValueBytes(int64_t index, void* out, int32_t size) const {
  ZnxFieldValues* v = Current();
  std::memset(out, 0, static_cast<size_t>(size));
  int64_t payload = v->binary.Offset(index) + 1;
  int64_t available = v->binary.listLength - payload;
  if (available <= 0) return false;
  std::memcpy(out, v->binary.list + payload, static_cast<size_t>(available < size ? available : size));
  if (mState->swap) FR::SwapElements(out, 1, size);
  return true;
}

const char* ZnxFieldStream::ValueText(int64_t index) const { return Current()->ascii.texts[index]; }

char ZnxFieldStream::ReadChar() {
  int64_t i;
  if (!NextValue(&i)) return 0;
  if (!mState->binary) return ValueText(i)[0];
  ZnxFieldValues* v = Current();
  if (v->binary.list[v->binary.Offset(i)] != 'C') return 0;
  char c;
  ValueBytes(i, &c, 1);
  return c;
}

#define ZNX_INTEGER_READ(Name, Type, Convert)             \
  Type ZnxFieldStream::Name() {                            \
    int64_t i;                                             \
    if (!NextValue(&i)) return 0;                          \
    if (!mState->binary) {                                 \
      const char* t = ValueText(i);                        \
      return static_cast<Type>(Convert);                   \
    }                                                      \
    Type value;                                            \
    ValueBytes(i, &value, sizeof(Type));                   \
    return value;                                          \
  }

ZNX_INTEGER_READ(ReadByte, int8_t, std::strtol(t, nullptr, 10))
ZNX_INTEGER_READ(ReadUnsignedByte, uint8_t, std::strtoul(t, nullptr, 10))
ZNX_INTEGER_READ(ReadShort, int16_t, std::strtol(t, nullptr, 10))
ZNX_INTEGER_READ(ReadUnsignedShort, uint16_t, std::strtoul(t, nullptr, 10))
ZNX_INTEGER_READ(ReadInt, int32_t, static_cast<uint32_t>(std::strtoull(t, nullptr, 10)))
ZNX_INTEGER_READ(ReadUInt, uint32_t, static_cast<uint32_t>(std::strtoull(t, nullptr, 10)))
ZNX_INTEGER_READ(ReadInt64, int64_t, std::strtoll(t, nullptr, 10))
ZNX_INTEGER_READ(ReadUInt64, uint64_t, std::strtoull(t, nullptr, 10))
#undef ZNX_INTEGER_READ

bool ZnxFieldStream::ReadBool() { return ReadInt() != 0; }

float ZnxFieldStream::ReadFloat() {
  int64_t i;
  if (!NextValue(&i)) return 0.0f;
  float value = 0.0f;
  if (!mState->binary) {
    value = static_cast<float>(TextToDouble(ValueText(i)));
  } else {
    char type = static_cast<char>(Current()->binary.list[Current()->binary.Offset(i)]);
    if (type == 'F') {
      ValueBytes(i, &value, 4);
    } else if (type == 'D') {
      double d;
      ValueBytes(i, &d, 8);
      value = static_cast<float>(d);
    }
  }
  return std::fabs(value) < 0x1p-125f ? 0.0f : value;
}

double ZnxFieldStream::ReadDouble() {
  int64_t i;
  if (!NextValue(&i)) return 0.0;
  double value = 0.0;
  if (!mState->binary) {
    value = TextToDouble(ValueText(i));
  } else {
    char type = static_cast<char>(Current()->binary.list[Current()->binary.Offset(i)]);
    if (type == 'D') {
      ValueBytes(i, &value, 8);
    } else if (type == 'F') {
      float f;
      ValueBytes(i, &f, 4);
      value = f;
    }
  }
  return std::fabs(value) < 0x1p-1021 ? 0.0 : value;
}

const char* ZnxFieldStream::ReadString() {
  int64_t i;
  if (!NextValue(&i)) return "";
  ZnxFieldValues* v = Current();
  if (!mState->binary) return ValueText(i);
  if (v->binary.list[v->binary.Offset(i)] != 'S') return "";
  uint32_t length;
  ValueBytes(i, &length, 4);
  int64_t payload = v->binary.Offset(i) + 5;
  int64_t available = v->binary.listLength - payload;
  int64_t n = static_cast<int64_t>(length) < available ? length : (available < 0 ? 0 : available);
  ZnxString text = FR::RestoreNamespace(reinterpret_cast<const char*>(v->binary.list + payload), n);
  return static_cast<const char*>(mState->current->ReplacePool(v, ZnxStrDup(text.CStr()), nullptr, 0));
}

const void* ZnxFieldStream::ReadRaw(int32_t* length) {
  if (length) *length = 0;
  int64_t i;
  if (!NextValue(&i)) return nullptr;
  ZnxFieldValues* v = Current();
  if (!mState->binary) {
    const char* text = ValueText(i);
    int64_t n = static_cast<int64_t>(std::strlen(text));
    if (n == 0 || n > INT32_MAX) return nullptr;
    mState->current->ClearPool(v);
    void* decoded = ZnxMalloc(static_cast<size_t>(n * 3 / 4 + 4));
    int32_t got = ZnxBase64::Decode(text, static_cast<int32_t>(n), decoded, static_cast<int32_t>(n * 3 / 4 + 4));
    if (got <= 0) {
      ZnxFree(decoded);
      return nullptr;
    }
    if (length) *length = got;
    return mState->current->ReplacePool(v, decoded, nullptr, 0);
  }
  uint32_t stored;
  if (!ValueBytes(i, &stored, 4)) return nullptr;
  int64_t payload = v->binary.Offset(i) + 5;
  int64_t available = v->binary.listLength - payload;
  if (available <= 0 || stored == 0) return nullptr;
  int64_t n = static_cast<int64_t>(stored) < available ? stored : available;
  if (n > INT32_MAX) n = INT32_MAX;
  // A lazy block reuses its list buffer for the next record opened; the bytes handed out must
  // stay until the block is left, as an eager block's list does.
  const void* bytes = v->binary.list + payload;
  if (mState->current->lazy && !(bytes = mState->current->KeepCopy(bytes, n))) return nullptr;
  if (length) *length = static_cast<int32_t>(n);
  return bytes;
}

ZnxTime ZnxFieldStream::ReadTime() {
  int64_t i;
  if (!NextValue(&i)) return ZnxTime(0);
  ZnxFieldValues* v = Current();
  if (!mState->binary) {
    v->cursor = i;
    if (GetCurrentSectionVersion() >= 2001) return ZnxTime(ReadInt64());
    ZnxTime t;
    t.SetSecondDouble(ReadDouble());
    return t;
  }
  if (v->binary.list[v->binary.Offset(i)] == 'L') {
    int64_t ticks;
    ValueBytes(i, &ticks, 8);
    return ZnxTime(ticks);
  }
  v->cursor = i;
  ZnxTime t;
  t.SetSecondDouble(ReadDouble());
  return t;
}

void ZnxFieldStream::ReadTimeSpan(ZnxTime* start, ZnxTime* stop) {
  ZnxTime a = ReadTime();
  ZnxTime b = ReadTime();
  if (start) *start = a;
  if (stop) *stop = b;
}

const int64_t ZnxFieldValues::kUniform = 0;

namespace {

// Copies up to count values of the type from the cursor of a uniform binary record, each
// converted by convert(raw); the number copied, 0 when the record is not such a list.
template <typename T, typename Raw, typename Convert>
int64_t ReadUniformRun(ZnxFieldValues* v, bool swap, char type, T* values, int64_t count, Convert convert) {
  if (!v || !v->binary.IsUniform() || static_cast<char>(v->binary.list[0]) != type) return 0;
  const int64_t n = std::min<int64_t>(count, v->binary.offsets.count - v->cursor);
  if (n <= 0) return 0;
  const int64_t stride = 1 + static_cast<int64_t>(sizeof(Raw));
  const uint8_t* at = v->binary.list + v->cursor * stride + 1;
  for (int64_t k = 0; k < n; ++k, at += stride) {
    Raw raw;
    std::memcpy(&raw, at, sizeof(Raw));
    if (swap) FR::SwapElements(&raw, 1, sizeof(Raw));
    values[k] = convert(raw);
  }
  v->cursor += n;
  return n;
}

}  // namespace

void ZnxFieldStream::ReadFloats(float* values, int32_t count) {
  for (int32_t k = 0; k < count; ++k) values[k] = ReadFloat();
}

void ZnxFieldStream::ReadDoubles(double* values, int32_t count) {
  // A long list of doubles is copied in one run, each value as ReadDouble gives it.
  int32_t k = 0;
  if (mState->binary) {
    k = static_cast<int32_t>(ReadUniformRun<double, double>(Current(), mState->swap, 'D', values, count,
                                                             [](double d) { return std::fabs(d) < 0x1p-1021 ? 0.0 : d; }));
  }
  for (; k < count; ++k) values[k] = ReadDouble();
}

void ZnxFieldStream::ReadInts(int32_t* values, int32_t count) {
  int32_t k = 0;
  if (mState->binary) {
    k = static_cast<int32_t>(
        ReadUniformRun<int32_t, int32_t>(Current(), mState->swap, 'I', values, count, [](int32_t i) { return i; }));
  }
  for (; k < count; ++k) values[k] = ReadInt();
}

#define ZNX_FIELD_READ(Name, Type)                          \
  Type ZnxFieldStream::Name##Field(const char* name, Type def) { \
    if (!OpenField(name)) return def;                        \
    Type value = Name();                                     \
    CloseField();                                            \
    return value;                                            \
  }

ZNX_FIELD_READ(ReadChar, char)
ZNX_FIELD_READ(ReadByte, int8_t)
ZNX_FIELD_READ(ReadUnsignedByte, uint8_t)
ZNX_FIELD_READ(ReadShort, int16_t)
ZNX_FIELD_READ(ReadUnsignedShort, uint16_t)
ZNX_FIELD_READ(ReadInt, int32_t)
ZNX_FIELD_READ(ReadUInt, uint32_t)
ZNX_FIELD_READ(ReadBool, bool)
ZNX_FIELD_READ(ReadInt64, int64_t)
ZNX_FIELD_READ(ReadUInt64, uint64_t)
ZNX_FIELD_READ(ReadFloat, float)
ZNX_FIELD_READ(ReadDouble, double)
#undef ZNX_FIELD_READ

const char* ZnxFieldStream::ReadStringField(const char* name, const char* def) {
  if (!OpenField(name)) return def;
  ZnxFieldBlock* b = mState->current;
  const char* value = ReadString();
  // The text lives in the occurrence's pool, which stays with the block after the close.
  b->currentEntry->readIndex++;
  b->currentEntry = nullptr;
  b->currentValues = nullptr;
  return value;
}

const void* ZnxFieldStream::ReadRawField(const char* name, int32_t* length) {
  if (length) *length = 0;
  if (!OpenField(name)) return nullptr;
  const void* value = ReadRaw(length);
  CloseField();
  return value;
}

ZnxTime ZnxFieldStream::ReadTimeField(const char* name) {
  if (!OpenField(name)) return ZnxTime(0);
  ZnxTime t = ReadTime();
  CloseField();
  return t;
}

void ZnxFieldStream::ReadTimeSpanField(const char* name, ZnxTime* start, ZnxTime* stop) {
  if (!OpenField(name)) {
    if (start) *start = ZnxTime(0);
    if (stop) *stop = ZnxTime(0);
    return;
  }
  ReadTimeSpan(start, stop);
  CloseField();
}

void ZnxFieldStream::ReadFloatsField(const char* name, float* values, int32_t count, const float* def) {
  if (!OpenField(name)) {
    if (def) std::memcpy(values, def, sizeof(float) * static_cast<size_t>(count));
    return;
  }
  ReadFloats(values, count);
  CloseField();
}

void ZnxFieldStream::ReadDoublesField(const char* name, double* values, int32_t count, const double* def) {
  if (!OpenField(name)) {
    if (def) std::memcpy(values, def, sizeof(double) * static_cast<size_t>(count));
    return;
  }
  ReadDoubles(values, count);
  CloseField();
}

// ---- Arrays ---------------------------------------------------------------------------------

namespace {

// zlib cannot expand data by more than about 1032:1; a larger declared size is a lie.
constexpr int64_t kMaxInflateRatio = 1040;

template <typename T>
T FromText(const char* text) {
  if constexpr (std::is_same_v<T, bool>) {
    return ZnxLeadingDouble(text) != 0.0;
  } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
    return static_cast<T>(ZnxLeadingDouble(text));
  } else if constexpr (std::is_signed_v<T> && sizeof(T) == 8) {
    return static_cast<T>(std::strtoll(text, nullptr, 10));
  } else if constexpr (sizeof(T) == 8) {
    return static_cast<T>(std::strtoull(text, nullptr, 10));
  } else if constexpr (sizeof(T) == 4) {
    return static_cast<T>(static_cast<uint32_t>(std::strtoull(text, nullptr, 10)));
  } else {
    return static_cast<T>(std::strtol(text, nullptr, 10));
  }
}

}  // namespace

template <typename T>
const T* ZnxFieldStream::ReadArrayOf(int32_t* count, char wanted, char type, ArrayPlacer place, void* context) {
  *count = 0;
  const T* empty = reinterpret_cast<const T*>(kEmptyArray);
  ZnxFieldValues* v = Current();
  if (!v || v->cursor >= ValueCountOf(v, mState->binary)) return empty;
  const char expected = type ? type : wanted;
  int64_t i = v->cursor;
  if (!mState->binary) {
    const char* text = ValueText(i);
    if (text[0] != '*') return empty;
    v->cursor++;
    long long n = std::strtoll(text + 1, nullptr, 10);
    // Each array value has its own block: a field may hold several.
    const int64_t position = v->ascii.valueBlocks ? v->ascii.valueBlocks[i] : 0;
    if (n <= 0 || n > FR::kMaxArrayEntries || position <= 0) return empty;
    ZnxFieldBlock* block = nullptr;
    if (!ParseBlock(position, false, &block)) return empty;
    ZnxAutoFreePtr result;
    if (block->NameCount() == 1 && block->entries[0].count == 1) {
      const ZnxFieldValues* only = block->Occurrence(block->entries[0], 0);
      if (static_cast<long long>(only->ascii.texts.size()) == n) {
        T* out = static_cast<T*>(ZnxMalloc(sizeof(T) * static_cast<size_t>(n)));
        for (long long k = 0; k < n; ++k) out[k] = FromText<T>(only->ascii.texts[k]);
        result.Reset(out);
      }
    }
    mState->RecycleBlock(block);
    if (!result.Get()) return empty;
    if (place) {
      void* room = place(context, n);
      if (!room) return empty;
      std::memcpy(room, result.Get(), sizeof(T) * static_cast<size_t>(n));
      *count = static_cast<int32_t>(n);
      return static_cast<const T*>(room);
    }
    *count = static_cast<int32_t>(n);
    return static_cast<const T*>(mState->current->ReplacePool(v, result.Release(), nullptr, 0));
  }
  if (static_cast<char>(v->binary.list[v->binary.Offset(i)]) != expected) return empty;
  v->cursor++;
  const int32_t elementSize = FR::ArrayElementSize(expected);
  if (elementSize != static_cast<int32_t>(sizeof(T))) return empty;
  uint32_t header[3];
  std::memcpy(header, v->binary.list + v->binary.Offset(i) + 1, 12);
  if (mState->swap) for (uint32_t& h : header) h = FR::Swap32(h);
  const int64_t n = header[0];
  const uint32_t encoding = header[1] & 0xFF;
  const int64_t stored = header[2];
  const uint8_t* bytes = v->binary.list + v->binary.Offset(i) + 1 + FR::kArrayHeaderSize;
  if (n <= 0 || n > FR::kMaxArrayEntries) return empty;
  const int64_t size = n * elementSize;
  if (encoding == 0) {
    if (size != stored) return empty;
  } else if (encoding == 1) {
    if (stored <= 0 || size > stored * kMaxInflateRatio + 64) return empty;
    if (!ChargeInflatedArray(size)) return empty;
  } else {
    return empty;
  }
  int64_t capacity = 0;
  // Placed values go straight to their room: no buffer of the stream's, no second copy.
  void* out = place ? place(context, n) : mState->buffers.TakeToFill(size, &capacity);
  if (!out) return empty;
  if (encoding == 0) {
    std::memcpy(out, bytes, static_cast<size_t>(size));
  } else if (!mState->inflater.InflateExactly(out, size, bytes, stored)) {
    if (!place) mState->buffers.Give(out, capacity);
    return empty;
  }
  if (mState->swap) FR::SwapElements(out, n, elementSize);
  if (place) {
    *count = static_cast<int32_t>(n);
    return static_cast<const T*>(out);
  }
  if constexpr (std::is_same_v<T, bool>) {
    // A bool must hold 0 or 1; other stored bytes read as true.
    uint8_t* b = static_cast<uint8_t*>(out);
    for (int64_t k = 0; k < n; ++k) b[k] = b[k] != 0;
  }
  *count = static_cast<int32_t>(n);
  return static_cast<const T*>(mState->current->ReplacePool(v, out, &mState->buffers, capacity));
}

const bool* ZnxFieldStream::ReadBoolArray(int32_t* c, char t) { return ReadArrayOf<bool>(c, 'b', t); }
const int8_t* ZnxFieldStream::ReadCharArray(int32_t* c, char t) { return ReadArrayOf<int8_t>(c, 'c', t); }
const uint8_t* ZnxFieldStream::ReadUnsignedCharArray(int32_t* c, char t) { return ReadArrayOf<uint8_t>(c, 'c', t); }
const int16_t* ZnxFieldStream::ReadShortArray(int32_t* c, char t) { return ReadArrayOf<int16_t>(c, 'h', t); }
const uint16_t* ZnxFieldStream::ReadUnsignedShortArray(int32_t* c, char t) {
  return ReadArrayOf<uint16_t>(c, 'h', t);
}
const int32_t* ZnxFieldStream::ReadIntArray(int32_t* c, char t) { return ReadArrayOf<int32_t>(c, 'i', t); }
const uint32_t* ZnxFieldStream::ReadUnsignedIntArray(int32_t* c, char t) { return ReadArrayOf<uint32_t>(c, 'i', t); }
const float* ZnxFieldStream::ReadFloatArray(int32_t* c, char t) { return ReadArrayOf<float>(c, 'f', t); }
const double* ZnxFieldStream::ReadDoubleArray(int32_t* c, char t) { return ReadArrayOf<double>(c, 'd', t); }
const int64_t* ZnxFieldStream::ReadInt64Array(int32_t* c, char t) { return ReadArrayOf<int64_t>(c, 'l', t); }
const uint64_t* ZnxFieldStream::ReadUnsignedInt64Array(int32_t* c, char t) {
  return ReadArrayOf<uint64_t>(c, 'l', t);
}
int32_t* ZnxFieldStream::PlaceIntArray(int32_t* c, ArrayPlacer place, void* context, char t) {
  const int32_t* values = ReadArrayOf<int32_t>(c, 'i', t, place, context);
  return *c > 0 ? const_cast<int32_t*>(values) : nullptr;
}
double* ZnxFieldStream::PlaceDoubleArray(int32_t* c, ArrayPlacer place, void* context, char t) {
  const double* values = ReadArrayOf<double>(c, 'd', t, place, context);
  return *c > 0 ? const_cast<double*>(values) : nullptr;
}
