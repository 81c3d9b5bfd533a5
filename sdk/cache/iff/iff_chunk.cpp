// Chunks and groups of both builds: classification, reading and skipping, writing with sizes
// known or patched afterwards, end markers on streams that cannot seek, and the nesting levels.
//
// Sizes read from a file are checked against the room left in the enclosing group and, where
// the stream knows its length, against the bytes left in it, before anything is allocated;
// buffers of streams of unknown length grow only as the data arrive. Nesting is bounded.

#include <algorithm>
#include <cstring>
#include <limits>

#include "sdk/cache/iff/iff_stream.h"
#include "sdk/cache/iff/iff_stream_internal.h"
#include "sdk/foundation/znx_alloc.h"

namespace ii = iff_internal;

namespace {

using ii::Offset;
using ii::Size;

// Nesting bound: IffReadGroupHeader and IffBeginGroup refuse to enter a level at this depth or
// deeper with error 16, and EndReadGroupAt stops recursing at it, so recursion over groups of
// unknown size stays bounded.
constexpr int32_t kMaxDepth = 256;
// ReadEndMarker scans for this word. IffEndChunk writes it, with a size field whose first byte is
// 0x80 and whose other bytes are zero, after a streamed plain chunk. EndReadGroupAt consumes it if
// it follows the members of a group of unknown size.
constexpr uint8_t kEndWord[4] = {0x45, 0x4F, 0x56, 0x43};  // "EOVC"

// A family of group tags, matched on the first three characters. The fourth character picks the
// variant, whose entry in masks is an alignment mask: mask 3 rounds to multiples of 4, 1 to even
// offsets, 7 to multiples of 8.
struct Family {
  char prefix[4];
  char last[3];      // the fourth characters of the three variants
  int32_t masks[3];  // their alignment masks
  // OR-ed into the chunk's flags by IffClassify when a tag of this family and one of its variants
  // is seen.
  uint32_t flags;
  bool nested;       // only inside a group
};

// IffClassify tries every entry and keeps the last match. The prefixes differ, so at most one
// matches. "PRO" counts only below the top level, so at the root such a tag is rejected with error
// 12.
constexpr Family kFamilies[] = {
    {"FOR", {'4', 'M', '8'}, {3, 1, 7}, 0x1160000, false},
    {"CAT", {'4', ' ', '8'}, {3, 1, 7}, 0x1260000, false},
    {"LIS", {'4', 'T', '8'}, {3, 1, 7}, 0x14E0000, false},
    {"PRO", {'4', 'P', '8'}, {3, 1, 7}, 0x1820000, true},
};

// The end chunk that closes a group of unknown size. IffClassify gives it, like PATH and INCL, an
// alignment mask of at least 3.
constexpr IffTag kGend = IffMakeTag('G', 'E', 'N', 'D');
// Reserved like GEND, and refused on reading with error 10.
constexpr IffTag kPath = IffMakeTag('P', 'A', 'T', 'H');
// Aligned like GEND but not reserved, so its data are skipped like any plain chunk's.
constexpr IffTag kIncl = IffMakeTag('I', 'N', 'C', 'L');

// Character i of a tag, counting from the most significant byte: i = 0 shifts by 24 and gives the
// first character, i = 3 shifts by 0 and gives the last.
char TagChar(IffTag tag, int i) { return static_cast<char>((tag >> (24 - 8 * i)) & 0xFF); }

template <class W>
Offset<W> RoundUp(Offset<W> n, Offset<W> mask) {
  // The mask must be a power of two minus one. With n = 5 and mask 3 the result is 8 & ~3 = 8;
  // with n = 8 it is 11 & ~3 = 8.
  return (n + mask) & ~mask;
}

using ii::Position;

// What is left of the group a chunk at the current level is written into.
template <class W>
Size<W> RoomInParent(const IffStreamT<W>* s) {
  // At the root there is no group to fill, so the room is the build's top limit.
  const IffGroupContextT<W>* parent = s->current->parent;
  if (!parent) return static_cast<Size<W>>(W::kTopRoom);
  // The parent's bytes accounted so far plus those written since its recorded position. For
  // example, size 100, used 40 and 20 bytes since leave 40 bytes of room.
  const Size<W> progress = parent->used + static_cast<Size<W>>(Position(s) - parent->position);
  // Clamped at zero, so a group already overfull reports no room instead of wrapping around.
  return parent->size >= progress ? parent->size - progress : 0;
}

// The repaired size of the old "FRAM", "GRUP" and "SHAP" chunks: what follows up to the next
// of them at an even offset, looked for in the next 4096 bytes.
template <class W>
Size<W> RepairedSize(IffStreamT<W>* s) {
  // The look-ahead is pushed back right after reading, so the stream position is where the chunk's
  // data begin.
  uint8_t ahead[4096];
  const Offset<W> count = IffReadBytes(s, ahead, static_cast<Offset<W>>(sizeof ahead));
  if (count <= 0) return 0;
  IffUnreadBytes(s, ahead, count);
  // Only even offsets are tried. With count 9 the limit is 8, and the at + 4 <= count test leaves
  // offsets 0, 2 and 4.
  const Offset<W> limit = (count - 1) & ~Offset<W>(1);
  for (Offset<W> at = 0; at < limit && at + 4 <= count; at += 2) {
    if (std::memcmp(ahead + at, "FRAM", 4) == 0 || std::memcmp(ahead + at, "GRUP", 4) == 0 ||
        std::memcmp(ahead + at, "SHAP", 4) == 0)
      return static_cast<Size<W>>(at);
  }
  // No tag found: the chunk takes all the bytes looked at, up to 4096.
  return static_cast<Size<W>>(count);
}

template <class W>
bool WriteZeros(IffStreamT<W>* s, Offset<W> n, bool counted) {
  // Zeros are written in pieces of at most 16, so 20 bytes go out as 16 and then 4. A count of
  // zero or less writes nothing.
  static const uint8_t zeros[16] = {};
  while (n > 0) {
    const Offset<W> piece = std::min<Offset<W>>(n, 16);
    // counted sends the zeros through IffWriteChunkBytes, which counts them as chunk data.
    // Otherwise IffWriteBytes writes them as plain padding.
    const Offset<W> done = counted ? IffWriteChunkBytes(s, zeros, piece) : IffWriteBytes(s, zeros, piece);
    if (done != piece) return false;
    n -= piece;
  }
  return true;
}

template <class W>
int WriteHeader(IffStreamT<W>* s, IffTag id, Size<W> size) {
  // The tag fills the first four bytes and the size, big-endian, fills the last kSizeField bytes
  // of the header. Any bytes between them stay zero.
  uint8_t header[16] = {};
  ii::PutBig(header, id, 4);
  ii::PutBig(header + W::kHeaderBytes - W::kSizeField, static_cast<uint64_t>(size), W::kSizeField);
  // A short write keeps an error already set and otherwise reports 40.
  if (IffWriteBytes(s, header, W::kHeaderBytes) != W::kHeaderBytes) return IffError = IffError ? IffError : 40;
  return 0;
}

// Reads the end marker of a streamed chunk: 4-byte words up to "EOVC" and the word after it.
template <class W>
int ReadEndMarker(IffStreamT<W>* s) {
  // Any short read ends the scan with error 15. A word other than the end word, or an end word
  // whose size field is not 0x80 followed by zeros, only moves the scan on by another word.
  uint8_t word[8];
  for (;;) {
    if (IffReadBytes(s, word, 4) != 4) return IffError = 15;
    if (std::memcmp(word, kEndWord, 4) != 0) continue;
    // With an eight-byte size field, four more bytes stand between the word and the size field.
    // They are read and passed over.
    if (W::kSizeField == 8 && IffReadBytes(s, word, 4) != 4) return IffError = 15;
    const int rest = W::kSizeField;
    if (IffReadBytes(s, word, rest) != rest) return IffError = 15;
    if (word[0] == 0x80 && std::all_of(word + 1, word + rest, [](uint8_t b) { return b == 0; })) return 0;
  }
}

template <class W>
uint8_t* ReadIntoWork(IffStreamT<W>* s, Offset<W> n) {
  // Buffer sizes reach IffMemGrow as 32-bit values, so larger requests fail with error 16 before
  // any allocation.
  if (static_cast<uint64_t>(n) >= UINT32_MAX) {
    IffError = 16;
    return nullptr;
  }
  // A stream of unknown length gets a buffer only as large as the data that came so far.
  const bool known = ii::IsMemoryResident(s) || ii::IsSeekable(s);
  Offset<W> done = 0;
  // A stream of unknown length starts with 64 KiB at most.
  Offset<W> step = known ? n : std::min<Offset<W>>(n, 1 << 16);
  do {
    // The size is never below 1, so a request of zero bytes still leaves a non-null work buffer.
    void* work = IffMemGrow(s->work, static_cast<uint32_t>(std::max<Offset<W>>(done + step, 1)), &s->common.buffers);
    if (!work) return nullptr;
    s->work = static_cast<uint8_t*>(work);
    const Offset<W> got = IffReadChunkBytes(s, s->work + done, step);
    done += got;
    // A short read returns null; the bytes already read stay counted in the chunk.
    if (got < step) return nullptr;
    // The step grows to the amount read so far, capped by what remains. For n = 200000 the steps
    // are 65536, 65536 and then 68928.
    step = std::min(n - done, std::max(step, done));
  } while (done < n);
  return s->work;
}

template <class W>
int EndReadGroupAt(IffStreamT<W>* s, int32_t depth);

// Levels left go back to a pool of the build and are taken again by the next group entered, so
// walking a file of many groups makes no heap call per group.
template <class W>
IffGroupContextT<W>*& Pool() {
  // One list per width, shared by every stream of that width, linked through next.
  static IffGroupContextT<W>* pool = nullptr;
  return pool;
}

}  // namespace

namespace iff_internal {

template <class W>
void EnterLevel(IffStreamT<W>* s) {
  // The child starts from a pooled context reset to its defaults, or from a zeroed block from
  // ZnxCalloc. It inherits the parent's alignment, position, buffer and flags, without the
  // parent's header-read and header-written bits.
  IffGroupContextT<W>* parent = s->current;
  IffGroupContextT<W>* child = Pool<W>();
  if (child) {
    Pool<W>() = child->next;
    *child = IffGroupContextT<W>{};
  } else {
    child = static_cast<IffGroupContextT<W>*>(ZnxCalloc(1, sizeof(IffGroupContextT<W>)));
  }
  child->parent = parent;
  // The header bits belong to the chunk held at the parent's level. Clearing them means the new
  // level starts with no chunk open.
  child->flags = parent->flags & ~(kIffHeaderWritten | kIffHeaderRead);
  child->align = parent->align;
  child->position = parent->position;
  child->buffer = parent->buffer;
  child->depth = parent->depth + 1;
  // Where the group's members end; an unknown size ends where its end chunk says.
  if (parent->size & W::kTopBit)
    parent->end = std::numeric_limits<Offset<W>>::max();
  else
    parent->end = parent->dataStart + static_cast<Offset<W>>(std::min<Size<W>>(parent->size, W::kTopRoom));
  // From here on, reads and writes are accounted at the child's level until LeaveLevel.
  s->current = child;
}

template <class W>
void LeaveLevel(IffStreamT<W>* s) {
  // At the root there is nothing to leave, and the call does nothing.
  IffGroupContextT<W>* child = s->current;
  IffGroupContextT<W>* parent = child->parent;
  if (!parent) return;
  // The bytes the child level advanced are added to the parent's count. For example, positions 100
  // and 164 add 64 to used.
  parent->used += static_cast<Size<W>>(child->position - parent->position);
  parent->position = child->position;
  // A buffer the child shares with its parent is kept; only a buffer of its own is freed.
  if (child->buffer != parent->buffer) ZnxFree(child->buffer);
  child->next = Pool<W>();
  Pool<W>() = child;
  s->current = parent;
}

}  // namespace iff_internal

template <class W>
int IffClassify(IffStreamT<W>* s, IffTag id, Size<W> size) {
  // Classification resets the class bits and starts from the parent's alignment mask, or 1 (even
  // offsets) at the root.
  IffGroupContextT<W>* c = s->current;
  c->id = id;
  c->size = size;
  IffError = 0;
  c->flags &= ~kIffClassBits;
  c->align = c->parent ? c->parent->align : 1;
  const Family* family = nullptr;
  for (const Family& f : kFamilies)
    if (TagChar(id, 0) == f.prefix[0] && TagChar(id, 1) == f.prefix[1] && TagChar(id, 2) == f.prefix[2] &&
        (!f.nested || c->parent))
      family = &f;
  // Only family tags may stand at the top level, so a GEND or plain tag there fails with 12.
  if (!family && !c->parent) return IffError = 12;
  if (family) {
    for (int i = 0; i < 3; ++i) {
      if (TagChar(id, 3) != family->last[i]) continue;
      // The alignment only ever grows, so a "FORM" inside a level aligned to 8 stays aligned to 8.
      c->align = std::max<Offset<W>>(c->align, family->masks[i]);
      c->flags |= family->flags;
      // A group declared with size 0 is taken as a size to be found later, for example from its
      // GEND chunk.
      if (size == 0) c->size = W::kUnknownSeekable;
      return 0;
    }
    // A digit that names no variant, such as "FOR2", is an error. Any other fourth character, such
    // as "FORX", falls through to the plain chunks.
    if (TagChar(id, 3) >= '0' && TagChar(id, 3) <= '9') return IffError = 34;
  }
  if (id == kGend || id == kPath || id == kIncl) {
    c->align = std::max<Offset<W>>(c->align, 3);
    if (id != kIncl) c->flags |= kIffReserved;
    return 0;
  }
  c->flags |= kIffOrdinary;
  // When reading, these three tags get their size from RepairedSize, whatever the header declared.
  if ((ii::Flags(s) & kIffRead) && (id == IffMakeTag('F', 'R', 'A', 'M') || id == IffMakeTag('G', 'R', 'U', 'P') ||
                                     id == IffMakeTag('S', 'H', 'A', 'P')))
    c->size = RepairedSize(s);
  return 0;
}

template <class W>
int IffReadChunkHeader(IffStreamT<W>* s, IffTag* id, Size<W>* size) {
  IffGroupContextT<W>* c = s->current;
  // A chunk already held at this level is reported again without reading. A held GEND reports the
  // end of the group.
  if (c->id != 0) {
    if (c->id == kGend) return 1;
    if (id) *id = c->id;
    if (size) *size = c->size;
    return (c->flags & kIffGroup) ? 31 : 0;
  }
  const IffGroupContextT<W>* parent = c->parent;
  const Offset<W> start = Position(s);
  // Inside a group, the room runs to the end EnterLevel set for the parent.
  const Offset<W> room = parent ? parent->end - start : W::kTopRoom;
  // No room left ends the group normally with 1. A partial header fails with 5, and a short read
  // at the start of a header counts as the end.
  if (room <= 0) return 1;
  if (room < W::kHeaderBytes) return IffError = 5;
  uint8_t header[16];
  if (IffReadBytes(s, header, W::kHeaderBytes) < W::kHeaderBytes) return 1;
  c->flags |= kIffHeaderRead;
  c->used = 0;
  const IffTag tag = static_cast<IffTag>(ii::GetBig(header, 4));
  const Size<W> declared = static_cast<Size<W>>(ii::GetBig(header + W::kHeaderBytes - W::kSizeField, W::kSizeField));
  if (declared & W::kTopBit) {
    // Top-bit sizes are allowed only up to kUnknownLast, the markers of unknown sizes.
    if (declared > W::kUnknownLast) return IffError = parent ? 16 : 12;
  } else {
    if (declared > static_cast<Size<W>>(room) - W::kHeaderBytes) return IffError = 16;
    // Nor can a chunk be longer than what is left of a stream whose length is known.
    const Offset<W> left = static_cast<Offset<W>>(s->size) - Position(s);
    // Memory streams and seekable streams with a recorded size know their length.
    const bool lengthKnown = ii::IsMemoryResident(s) || (ii::IsSeekable(s) && s->size != ii::kUnknownSize<W>);
    if (lengthKnown && (left < 0 || declared > static_cast<Size<W>>(left))) return IffError = 16;
  }
  // A family tag at the top level, a kIffPropFamily chunk only directly inside a level flagged
  // kIffListFamily.
  if (const int error = IffClassify(s, tag, declared)) return error;
  if (!parent && !(c->flags & kIffTopLevel)) return IffError = 12;
  if ((c->flags & kIffPropFamily) && !(parent && (parent->flags & kIffListFamily))) return IffError = 14;
  c->dataStart = Position(s);
  if (c->flags & kIffGroup) {
    uint8_t type[4];
    // Error 8 for a missing type word lets IffReadGroupHeader treat a cut-off group at the top
    // level as the end of the stream.
    if (IffReadChunkBytes(s, type, 4) != 4) return IffError ? IffError : 8;
    c->type = static_cast<IffTag>(ii::GetBig(type, 4));
  }
  if (tag == kGend) {
    // The end chunk closes the enclosing group: an unknown size is taken from it, a known one
    // must agree with it.
    IffGroupContextT<W>* group = c->parent;
    // GEND never gets here at the top level, because IffClassify rejects it there, so group is not
    // null. For example, a group with data starting at 12 and a GEND header ending at 60 measures
    // 48.
    const Size<W> measured = static_cast<Size<W>>(Position(s) - group->dataStart);
    if (group->size == W::kUnknownSeekable) {
      group->size = measured;
      // The group's members end at the end chunk.
      group->end = Position(s);
    } else if (!(group->size & W::kTopBit) && group->size != measured) {
      return IffError = 19;
    }
    if (id) *id = tag;
    if (size) *size = c->size;
    return 1;
  }
  if (tag == kPath) return IffError = 10;
  if (id) *id = tag;
  if (size) *size = c->size;
  return (c->flags & kIffGroup) ? 31 : 0;
}

template <class W>
int IffSkipChunkData(IffStreamT<W>* s) {
  IffGroupContextT<W>* c = s->current;
  // GEND and PATH carry nothing to skip.
  if (c->flags & kIffReserved) return 0;
  Size<W> size = c->size;
  const bool streamed = size == W::kUnknownStreamed;
  // Other unknown sizes cannot be passed over: error 27 on a seekable stream, 16 otherwise.
  if ((size & W::kTopBit) && !streamed) return IffError = ii::IsSeekable(s) ? 27 : 16;
  // A streamed chunk's data end where reading stopped.
  if (streamed) size = c->used;
  // A streamed chunk's end marker stands at a multiple of four after its data.
  const Offset<W> mask = streamed ? std::max<Offset<W>>(c->align, 3) : c->align;
  const Offset<W> end = RoundUp<W>(static_cast<Offset<W>>(size), mask);
  if (end > static_cast<Offset<W>>(c->used)) {
    // The seek is relative, from what was consumed to the padded end. Size 5 with mask 1 and 2
    // bytes read seeks 4.
    if (const int error = IffSeek(s, end - static_cast<Offset<W>>(c->used), 1)) return error;
  }
  return streamed ? ReadEndMarker(s) : 0;
}

template <class W>
int IffEndReadChunk(IffStreamT<W>* s) {
  IffGroupContextT<W>* c = s->current;
  // Ending with no chunk held does nothing.
  if (c->id == 0) return 0;
  const int result = IffSkipChunkData(s);
  // The chunk is released even when skipping failed, so the next header read starts fresh.
  c->id = 0;
  c->flags &= ~kIffHeaderRead;
  return result;
}

template <class W>
void* IffReadChunkDataInPlace(IffStreamT<W>* s, Offset<W> n) {
  if (n < 0) {
    IffError = 16;
    return nullptr;
  }
  if (ii::IsMemoryResident(s)) {
    const uint64_t at = static_cast<uint64_t>(Position(s));
    // Written as two comparisons so that at + n cannot overflow.
    if (at > s->memoryCapacity || static_cast<uint64_t>(n) > s->memoryCapacity - at) {
      IffError = 16;
      return nullptr;
    }
    // The result points into the stream's own memory. The bytes are not read through the stream,
    // and IffEndReadChunk later passes over them.
    return s->memory + at;
  }
  // Other streams copy the bytes into the shared work buffer, which later calls reuse and regrow.
  return ReadIntoWork(s, n);
}

namespace {

// The header of a whole chunk to read: inside a group, plain, of a known size.
template <class W>
bool ReadWholeChunkHeader(IffStreamT<W>* s, IffTag& tag, Size<W>& declared) {
  // Whole chunks exist only inside groups: at the root this is error 25.
  if (!s->current->parent) {
    IffError = 25;
    return false;
  }
  // Only a plain chunk passes; a group header or the end of a group returns false.
  if (IffReadChunkHeader(s, &tag, &declared) != 0) return false;
  if ((declared & W::kTopBit) || static_cast<uint64_t>(declared) >= UINT32_MAX) {
    IffError = 16;
    return false;
  }
  return true;
}

}  // namespace

template <class W>
void* IffReadChunk(IffStreamT<W>* s, IffTag* id, Size<W>* size) {
  IffTag tag = 0;
  Size<W> declared = 0;
  if (!ReadWholeChunkHeader(s, tag, declared)) return nullptr;
  // The chunk is ended whether or not the data came, so the level never stays holding it.
  void* data = IffReadChunkDataInPlace(s, static_cast<Offset<W>>(declared));
  const int ended = IffEndReadChunk(s);
  // The outputs are set only on success.
  if (!data || ended) return nullptr;
  if (id) *id = tag;
  if (size) *size = declared;
  return data;
}

template <class W>
void* IffReadChunkAlloc(IffStreamT<W>* s, IffTag* id, Size<W>* size) {
  IffTag tag = 0;
  Size<W> declared = 0;
  if (!ReadWholeChunkHeader(s, tag, declared)) return nullptr;
  // Read first, so that the block is only as large as data that exist.
  uint8_t* read = ReadIntoWork(s, static_cast<Offset<W>>(declared));
  void* block = nullptr;
  if (read) {
    // A zero-size chunk still gets a one-byte block, so success always returns non-null. The
    // caller takes over the block.
    block = ZnxMalloc(declared ? static_cast<size_t>(declared) : 1);
    if (!block) IffError = 33;
    else if (declared) std::memcpy(block, read, static_cast<size_t>(declared));
  }
  // A failure to end the chunk frees the copy and returns null.
  if (IffEndReadChunk(s) != 0 && block) {
    ZnxFree(block);
    block = nullptr;
  }
  if (block) {
    if (id) *id = tag;
    if (size) *size = declared;
  }
  return block;
}

template <class W>
int IffReadGroupHeader(IffStreamT<W>* s, IffTag* id, IffTag* type) {
  IffGroupContextT<W>* c = s->current;
  // IffReadChunkHeader may already have read this group's header and returned 31. That header is
  // used instead of a new one.
  const bool held = c->id != 0 && (c->flags & kIffGroup) && (c->flags & kIffHeaderRead);
  if (!held) {
    const int result = IffReadChunkHeader(s, nullptr, static_cast<Size<W>*>(nullptr));
    // A plain chunk where a group was expected gives 32.
    if (result == 0) return 32;
    if (result != 31) {
      // At the top level a cut-off type word, error 8, is taken as the end of the stream, with the
      // error cleared.
      if (!c->parent && IffError == 8) {
        IffError = 0;
        return 1;
      }
      return result;
    }
  }
  if (c->depth >= kMaxDepth) return IffError = 16;
  if (id) *id = c->id;
  if (type) *type = c->type;
  // The group's members are read at the new level until IffEndReadGroup or IffEndGroup.
  ii::EnterLevel(s);
  return 0;
}

namespace {

template <class W>
int EndReadGroupAt(IffStreamT<W>* s, int32_t depth) {
  // Runs at the level inside the group and ends by leaving that level.
  IffGroupContextT<W>* c = s->current;
  IffGroupContextT<W>* parent = c->parent;
  if (!parent) {
    c->id = 0;
    return 0;
  }
  int result = 0;
  if (parent->id != 0 && (parent->flags & kIffGroup)) {
    if (!(parent->size & W::kTopBit)) {
      // A known size gives an absolute seek to the members' end set by EnterLevel.
      result = IffSeek(s, parent->end, 0);
    } else if (depth >= kMaxDepth) {
      result = IffError = 16;
    } else {
      // Members of a group of unknown size are passed one by one up to its end chunk.
      for (;;) {
        IffGroupContextT<W>* level = s->current;
        int header;
        // A member whose header was already read is taken from the context, not read again.
        if (level->id != 0 && level->id != kGend) {
          header = (level->flags & kIffGroup) ? 31 : 0;
        } else {
          header = IffReadChunkHeader(s, nullptr, static_cast<Size<W>*>(nullptr));
        }
        if (header == 0) {
          if ((result = IffEndReadChunk(s)) != 0) break;
        } else if (header == 31) {
          ii::EnterLevel(s);
          // Nested groups of unknown size recurse with depth + 1, against kMaxDepth.
          if ((result = EndReadGroupAt(s, depth + 1)) != 0) break;
        } else {
          if (header != 1) result = header;
          break;
        }
      }
      if (result == 0) {
        uint8_t marker[16];
        const Offset<W> got = IffReadBytes(s, marker, W::kHeaderBytes);
        // An end word that follows the members is consumed; any other bytes are pushed back for
        // the next read.
        if (got > 0 && !(got >= 4 && std::memcmp(marker, kEndWord, 4) == 0)) IffUnreadBytes(s, marker, got);
      }
    }
  }
  ii::LeaveLevel(s);
  // The group chunk at the parent level is released too.
  s->current->id = 0;
  s->current->flags &= ~kIffHeaderRead;
  return result;
}

}  // namespace

template <class W>
int IffEndReadGroup(IffStreamT<W>* s) {
  // Depth starts at the current level, so the recursion bound counts the whole nesting.
  return EndReadGroupAt(s, s->current->depth);
}

template <class W>
int IffSkipGroup(IffStreamT<W>* s) {
  // Reads the next group header, then passes over all of its members.
  if (IffReadGroupHeader(s, nullptr, nullptr) != 0) return IffError;
  return IffEndReadGroup(s);
}

template <class W>
int IffBeginChunk(IffStreamT<W>* s, IffTag id, Offset<W> size) {
  IffGroupContextT<W>* c = s->current;
  // A negative size means unknown. It is classified as 0 here and replaced below.
  int error = IffClassify(s, id, size < 0 ? 0 : static_cast<Size<W>>(size));
  if (!error && !c->parent && !(c->flags & kIffTopLevel)) error = IffError = 12;
  if (!error && (c->flags & kIffPropFamily) && !(c->parent && (c->parent->flags & kIffListFamily)))
    error = IffError = 14;
  // A known size plus its header must fit the room left in the enclosing group.
  if (!error && size >= 0 && static_cast<Size<W>>(size) + W::kHeaderBytes > RoomInParent(s)) error = IffError = 13;
  if (!error) {
    // An unknown size on a seekable stream is patched by IffEndChunk. On other streams it is
    // marked streamed and closed with end markers.
    c->size = size < 0 ? (ii::IsSeekable(s) ? W::kUnknownSeekable : W::kUnknownStreamed) : static_cast<Size<W>>(size);
    error = WriteHeader(s, id, c->size);
  }
  if (error) {
    // On failure no chunk is held at this level.
    c->id = 0;
    c->size = 0;
    return error;
  }
  c->flags |= kIffHeaderWritten;
  c->used = 0;
  // The size field to patch lies just before dataStart.
  c->dataStart = Position(s);
  return 0;
}

template <class W>
int IffEndChunk(IffStreamT<W>* s) {
  IffGroupContextT<W>* c = s->current;
  if (c->id == 0) return 0;
  // A chunk opened by reading is ended by skipping its rest.
  if (c->flags & kIffHeaderRead) return IffEndReadChunk(s);
  int result = 0;
  const bool group = (c->flags & kIffGroup) != 0;
  if (c->size & W::kTopBit) {
    // The padding counts as data, so that a patched size reaches the next chunk.
    if (!group || W::kPadStreamedGroups) {
      const Offset<W> used = static_cast<Offset<W>>(c->used);
      // If kStreamedMultiple were 4, then used 5 with mask 1 rounds to 6, then to 8, writing 3
      // zeros.
      const Offset<W> padded = RoundUp<W>(RoundUp<W>(used, c->align), W::kStreamedMultiple - 1);
      if (!WriteZeros(s, padded - used, true)) result = IffError ? IffError : 40;
    }
    if (!result && c->size == W::kUnknownSeekable) {
      uint8_t field[8];
      ii::PutBig(field, static_cast<uint64_t>(c->used), W::kSizeField);
      // For memory streams, a field outside the buffer is left unwritten.
      const Offset<W> at = c->dataStart - W::kSizeField;
      if (ii::IsMemoryResident(s)) {
        if (at >= 0 && static_cast<uint64_t>(at) + W::kSizeField <= s->memoryCapacity)
          std::memcpy(s->memory + at, field, W::kSizeField);
      } else {
        const Offset<W> here = Position(s);
        // The write position is restored after the patch, so later output continues where it was.
        if (IffSeekFile(s, at, 0) || IffWriteBytes(s, field, W::kSizeField) != W::kSizeField ||
            IffSeekFile(s, here, 0))
          result = IffError = 40;
      }
    } else if (!result && c->size == W::kUnknownStreamed && !group) {
      uint8_t marker[16] = {};
      std::memcpy(marker, kEndWord, 4);
      marker[W::kHeaderBytes - W::kSizeField] = 0x80;
      if (IffWriteBytes(s, marker, W::kHeaderBytes) != W::kHeaderBytes) result = IffError = 40;
    }
  } else if (c->used != c->size) {
    result = IffError = 16;
  } else if (!WriteZeros(s, RoundUp<W>(static_cast<Offset<W>>(c->size), c->align) - static_cast<Offset<W>>(c->size), false)) {
    result = IffError ? IffError : 40;
  }
  // The state is cleared even on failure.
  c->flags &= ~kIffHeaderWritten;
  c->id = 0;
  c->size = 0;
  c->used = 0;
  return result;
}

template <class W>
int IffWriteChunk(IffStreamT<W>* s, IffTag id, Offset<W> size, const void* data) {
  if (size < 0) return IffError = 16;
  if (const int error = IffBeginChunk(s, id, size)) return error;
  // On a short write the chunk is still ended to release it. The write's error is reported, not
  // the end's.
  if (size > 0 && IffWriteChunkBytes(s, data, size) != size) {
    const int error = IffError ? IffError : 40;
    IffEndChunk(s);
    return IffError = error;
  }
  return IffEndChunk(s);
}

template <class W>
int IffWriteChunkPrefixed(IffStreamT<W>* s, IffTag id, Offset<W> size, const void* data, uint32_t prefix) {
  // The size includes the four-byte prefix. The prefix goes out in the machine's byte order,
  // unlike the header fields, which PutBig writes big-endian.
  if (size < 4) return IffError = 16;
  if (const int error = IffBeginChunk(s, id, size)) return error;
  if (IffWriteChunkBytes(s, &prefix, 4) != 4 || (size > 4 && IffWriteChunkBytes(s, data, size - 4) != size - 4)) {
    const int error = IffError ? IffError : 40;
    IffEndChunk(s);
    return IffError = error;
  }
  return IffEndChunk(s);
}

template <class W>
void* IffReserveChunk(IffStreamT<W>* s, IffTag id, Offset<W> size) {
  IffGroupContextT<W>* c = s->current;
  // A chunk already open at this level makes reserving fail with 29.
  if (c->id != 0) {
    IffError = 29;
    return nullptr;
  }
  if (size < 0) {
    IffError = 16;
    return nullptr;
  }
  // The tag is classified only to check it and learn its alignment. The chunk is not held, so id
  // and size are cleared right after.
  int error = IffClassify(s, id, static_cast<Size<W>>(size));
  if (!error && !c->parent && !(c->flags & kIffTopLevel)) error = IffError = 12;
  if (!error && (c->flags & kIffPropFamily) && !(c->parent && (c->parent->flags & kIffListFamily)))
    error = IffError = 14;
  const Offset<W> align = c->align;
  c->id = 0;
  c->size = 0;
  if (error) return nullptr;
  const Offset<W> padded = RoundUp<W>(size, align);
  // The padded size plus the header must fit the room in the enclosing group.
  if (static_cast<Size<W>>(padded) + W::kHeaderBytes > RoomInParent(s)) {
    IffError = 13;
    return nullptr;
  }
  uint8_t* area = static_cast<uint8_t*>(IffReserveOutput(s, padded + W::kHeaderBytes));
  if (!area) return nullptr;
  std::memset(area, 0, W::kHeaderBytes);
  ii::PutBig(area, id, 4);
  // The reserved size goes into the header now. IffCommitChunk reads it back to check the
  // committed size.
  ii::PutBig(area + W::kHeaderBytes - W::kSizeField, static_cast<uint64_t>(size), W::kSizeField);
  // IffCommitChunk pads with the current alignment, so the classified one is set again after
  // IffReserveOutput.
  s->current->align = align;
  // The caller fills the data after the header, then calls IffCommitChunk.
  return area + W::kHeaderBytes;
}

template <class W>
int IffCommitChunk(IffStreamT<W>* s, Offset<W> size) {
  // A negative size commits nothing and returns 0.
  if (size < 0) return 0;
  uint8_t* area = ii::IsMemoryResident(s) ? s->memory + Position(s) : s->work;
  if (!area || s->workReserved == 0) return IffError = 16;  // nothing reserved
  const Offset<W> reserved = static_cast<Offset<W>>(ii::GetBig(area + W::kHeaderBytes - W::kSizeField, W::kSizeField));
  if (size > reserved) return IffError = 16;
  // Size 0 keeps the reserved size, so an empty chunk must be reserved with size 0.
  if (size == 0) size = reserved;
  if (size < reserved) ii::PutBig(area + W::kHeaderBytes - W::kSizeField, static_cast<uint64_t>(size), W::kSizeField);
  // For example, reserved 20, size 13 and mask 3 write 13 as the size and commit 16 bytes plus the
  // header, 3 of them zeros.
  const Offset<W> padded = RoundUp<W>(size, s->current->align);
  // The padding is written as zeros, not as whatever the work area held.
  std::memset(area + W::kHeaderBytes + size, 0, static_cast<size_t>(padded - size));
  const int result = IffCommitOutput(s, padded + W::kHeaderBytes);
  // The whole chunk, header and padding included, counts toward the level's bytes.
  s->current->used += static_cast<Size<W>>(padded + W::kHeaderBytes);
  return result;
}

template <class W>
int IffBeginGroup(IffStreamT<W>* s, IffTag id, IffTag type) {
  // A type word with its top bit set fails with error 3.
  if (type & 0x80000000u) return IffError = 3;
  if (s->current->depth >= kMaxDepth) return IffError = 16;
  // The group is written with its size unknown, to be patched or closed by GEND when it ends.
  if (const int error = IffBeginChunk(s, id, -1)) return error;
  uint8_t bytes[4];
  ii::PutBig(bytes, type, 4);
  // The type word counts as group data.
  if (IffWriteChunkBytes(s, bytes, 4) != 4) return IffError ? IffError : (IffError = 40);
  s->current->type = type;
  ii::EnterLevel(s);
  return 0;
}

template <class W>
int IffEndGroup(IffStreamT<W>* s) {
  IffGroupContextT<W>* parent = s->current->parent;
  if (!parent) {
    s->current->id = 0;
    return 0;
  }
  int result = 0;
  // IffEndGroup runs at the level inside the group; the parent holds the group chunk.
  if (parent->flags & kIffHeaderWritten) {
    // Only streams that cannot seek need GEND, since on seekable ones IffEndChunk patches the
    // size.
    if ((parent->size & W::kTopBit) && !ii::IsSeekable(s)) {
      uint8_t end[16] = {};
      ii::PutBig(end, kGend, 4);
      if (IffWriteBytes(s, end, W::kHeaderBytes) != W::kHeaderBytes) result = IffError = 40;
    }
    // The level is left before the group chunk is ended, so the parent's used includes the
    // members. The patched size then covers them.
    ii::LeaveLevel(s);
    const int ended = IffEndChunk(s);
    if (!result) result = ended;
  } else if (parent->flags & kIffHeaderRead) {
    result = IffEndReadGroup(s);
  } else {
    ii::LeaveLevel(s);
  }
  // After ending, the level holds no chunk.
  s->current->id = 0;
  return result;
}

template <class W>
void IffFinishLevels(IffStreamT<W>* s) {
  for (;;) {
    // Each round ends the open chunk, then its group, until the root is reached or a step fails.
    if (IffEndChunk(s) != 0 || s->current == &s->root) break;
    if (IffEndGroup(s) != 0) break;
  }
}

template <class W>
void IffLeaveAllLevels(IffStreamT<W>* s) {
  while (s->current != &s->root) ii::LeaveLevel(s);
}

// Explicit instantiations for both widths, so the template definitions can stay in this file.
#define IFF_CHUNK_INSTANCES(W)                                                                \
  template void iff_internal::EnterLevel(IffStreamT<W>*);                                     \
  template void iff_internal::LeaveLevel(IffStreamT<W>*);                                     \
  template int IffClassify(IffStreamT<W>*, IffTag, Size<W>);                                  \
  template int IffReadChunkHeader(IffStreamT<W>*, IffTag*, Size<W>*);                         \
  template int IffEndReadChunk(IffStreamT<W>*);                                               \
  template int IffSkipChunkData(IffStreamT<W>*);                                              \
  template void* IffReadChunkDataInPlace(IffStreamT<W>*, Offset<W>);                          \
  template void* IffReadChunk(IffStreamT<W>*, IffTag*, Size<W>*);                             \
  template void* IffReadChunkAlloc(IffStreamT<W>*, IffTag*, Size<W>*);                        \
  template int IffReadGroupHeader(IffStreamT<W>*, IffTag*, IffTag*);                          \
  template int IffEndReadGroup(IffStreamT<W>*);                                               \
  template int IffSkipGroup(IffStreamT<W>*);                                                  \
  template int IffBeginChunk(IffStreamT<W>*, IffTag, Offset<W>);                              \
  template int IffEndChunk(IffStreamT<W>*);                                                   \
  template int IffWriteChunk(IffStreamT<W>*, IffTag, Offset<W>, const void*);                 \
  template int IffWriteChunkPrefixed(IffStreamT<W>*, IffTag, Offset<W>, const void*, uint32_t); \
  template void* IffReserveChunk(IffStreamT<W>*, IffTag, Offset<W>);                          \
  template int IffCommitChunk(IffStreamT<W>*, Offset<W>);                                     \
  template int IffBeginGroup(IffStreamT<W>*, IffTag, IffTag);                                 \
  template int IffEndGroup(IffStreamT<W>*);                                                   \
  template void IffFinishLevels(IffStreamT<W>*);                                              \
  template void IffLeaveAllLevels(IffStreamT<W>*);

IFF_CHUNK_INSTANCES(IffWidth4)
IFF_CHUNK_INSTANCES(IffWidth8)
