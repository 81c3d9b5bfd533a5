// The ASCII form of a block: its text gathered line by line from the file, nested blocks
// passed over and marked by the position of their opening brace, then split into fields and
// values.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_record.h"
#include "sdk/io/native/znx_field_stream_scan.h"
#include "sdk/io/native/znx_field_stream_state.h"
#include "sdk/io/znx_byte_stream.h"

namespace {

namespace FR = ZnxFieldRecord;
namespace FS = ZnxFieldScan;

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
  const int64_t size = s->openMode == 0 ? FS::ReadStreamSize(s) : 0;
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
}  // namespace

bool ZnxFieldScan::ParseAsciiBlock(ZnxFieldStreamState* s, int64_t start, bool top, ZnxFieldBlock* block) {
  ZnxVec<char>& text = s->asciiText;
  ZnxVec<int64_t>& braces = s->asciiBraces;
  text.clear();
  braces.clear();
  if (!ReadAsciiBlockText(s, start, top, &s->asciiChunk, &text, &braces)) return false;
  TokenizeAscii(text, braces, block);
  // The room of a large block's text goes back at once rather than staying with the stream.
  if (text.capacity() > kKeptAsciiText) ZnxVec<char>().swap(text);
  if (braces.capacity() > kKeptAsciiText / sizeof(int64_t)) ZnxVec<int64_t>().swap(braces);
  block->FinishParse(true);
  return true;
}
