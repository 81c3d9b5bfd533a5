// Opening, re-opening, releasing and closing streams of both builds.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "sdk/cache/iff/iff_lzw.h"
#include "sdk/cache/iff/iff_pipe.h"
#include "sdk/cache/iff/iff_search.h"
#include "sdk/cache/iff/iff_stream.h"
#include "sdk/cache/iff/iff_stream_internal.h"
#include "sdk/foundation/znx_alloc.h"

namespace ii = iff_internal;

namespace {

// How a record's spec text is taken.
enum class Source { kSpec, kPlainFile, kMemory, kDescriptor };

// The first letter chooses reading for 'r' and writing for anything else; a '+' anywhere after
// adds both.
uint32_t ModeBits(const char* mode) {
  uint32_t bits = mode[0] == 'r' ? kIffRead : kIffWrite;
  for (const char* p = mode + 1; *p; ++p)
    if (*p == '+') bits |= kIffRead | kIffWrite;
  return bits;
}

// The mode for fopen: the caller's letters (the "t" and "b" of other systems do nothing here),
// and the descriptor closed across exec, so no child of this process inherits it.
std::string FileMode(const char* mode) {
  // Example: "rb+" becomes "r+e".
  std::string m;
  for (const char* p = mode; *p; ++p)
    if (*p == 'r' || *p == 'w' || *p == 'a' || *p == '+') m.push_back(*p);
  return m + "e";
}

bool IsStandardName(const char* name) {
  return std::strcmp(name, "stdin") == 0 || std::strcmp(name, "stdout") == 0 || std::strcmp(name, "stderr") == 0;
}

// Any name other than stdin or stdout gives stderr, so this is called only after IsStandardName.
std::FILE* StandardStream(const char* name) {
  if (std::strcmp(name, "stdin") == 0) return stdin;
  if (std::strcmp(name, "stdout") == 0) return stdout;
  return stderr;
}

template <class W>
void FreeRecord(IffStreamT<W>* s) {
  ZnxFree(s->writeBuffer);
  s->writeBuffer = nullptr;
  IffLeaveAllLevels(s);
  IffMemFreeAll(&s->common.buffers);
  IffMemFreeAll(&s->common.attached);
  IffLzwDecoder::Destroy(s->decoder);
  ZnxFree(s->foundDirectory);
  IffNodeRemove(&s->common.node);
  ZnxFree(s->common.node.name);
  ZnxFree(s);
}

template <class W>
IffStreamT<W>* NewRecord(const char* spec, const char* mode, size_t recordSize) {
  using S = IffStreamT<W>;
  // A record larger than the stream type is allowed: the extra bytes form the user area, whose
  // size is recorded.
  if (!spec || IffModeKind(mode) == 0 || recordSize < sizeof(S)) {
    IffError = 24;
    return nullptr;
  }
  // The record is zero-filled, so every pointer starts null and every count zero.
  S* s = static_cast<S*>(ZnxCalloc(1, recordSize));
  s->common.recordSize = recordSize;
  s->userAreaSize = static_cast<int32_t>(recordSize - sizeof(S));
  IffNodeInit(&s->common.node, spec, static_cast<uint32_t>(IffModeKind(mode)));
  IffListAddHead(IffOpenStreamList(), &s->common.node);
  IffListInit(&s->common.buffers);
  IffListInit(&s->common.attached);
  s->current = &s->root;
  // -1 marks no child process; IffReleaseFile waits only for a positive helper.
  s->helper = -1;
  return s;
}

// Fills the record's file fields from the open data handle: status, seekability, size.
template <class W>
bool TakeStatus(IffStreamT<W>* s, const char* mode, uint32_t& gathered) {
  struct stat info;
  if (fstat(fileno(s->file), &info) != 0) {
    IffSetErrno(errno);
    return false;
  }
  // The file's inode number replaces the mode kind kept in the node's value.
  s->common.node.value = static_cast<uint32_t>(info.st_ino);
  // A file this build cannot address is refused rather than read with wrapped positions.
  if (static_cast<uint64_t>(info.st_size) > static_cast<uint64_t>(W::kTopRoom)) {
    IffSetErrno(EFBIG);
    return false;
  }
  s->size = static_cast<typename W::Size>(info.st_size);
  s->highWater = static_cast<typename W::Offset>(info.st_size);
  // For mode kind 2 on a regular file the position starts at the file's end, and a non-empty file
  // is then marked as unable to seek.
  if (S_ISREG(info.st_mode)) {
    if (IffModeKind(mode) == 2) {
      s->root.position = static_cast<typename W::Offset>(info.st_size);
      if (info.st_size != 0) gathered |= kIffNotSeekable;
    }
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    gathered |= kIffNotSeekable;
  } else {
    IffError = 11;
    return false;
  }
  return true;
}

// A reader of a descriptor waits for its first byte, so that an empty input fails the open.
bool WaitForFirstByte(std::FILE* file) {
  for (;;) {
    errno = 0;
    const int c = std::fgetc(file);
    // The byte read is pushed back, so the stream's first read still sees it.
    if (c != EOF) return std::ungetc(c, file) != EOF;
    if (errno != EINTR) return false;
    clearerr(file);
  }
}

template <class W>
void CloseUnlessBorrowed(IffStreamT<W>* s) {
  // Borrowed standard streams stay open; the handle is forgotten either way.
  if (s->file && !(ii::Flags(s) & kIffBorrowed)) std::fclose(s->file);
  s->file = nullptr;
}

// Opens the plain file name: for reading along the search path, for writing as it is.
template <class W>
bool OpenPlain(IffStreamT<W>* s, const char* name, const char* mode) {
  std::string full = name;
  if (IffModeKind(mode) == 1) {
    const char* folder = IffFindFile(name, mode);
    if (!folder) return false;
    // The folder is joined to the name as given, with no separator added.
    full = std::string(folder) + name;
    s->foundDirectory = ZnxStrDup(folder);
  } else if (W::kSizeField == 8 && s->file) {
    return true;  // a data handle attached already stays
  }
  s->file = std::fopen(full.c_str(), FileMode(mode).c_str());
  if (!s->file) {
    IffSetErrno(errno ? errno : ENOENT);
    return false;
  }
  return true;
}

// Reads two bytes and, when they are the compress format's signature, decodes the input in
// process from then on: the stream then reads like a pipe.
template <class W>
bool ProbeCompressedInput(IffStreamT<W>* s, bool descriptor) {
  uint8_t probe[2];
  // Zero bytes fail the open, with ENOENT for a descriptor and EPIPE otherwise.
  const auto got = IffReadBytes(s, probe, 2);
  if (got <= 0) {
    IffSetErrno(descriptor ? ENOENT : EPIPE);
    return false;
  }
  // The probe bytes go back before the check: a seekable stream seeks back, one that cannot seek
  // keeps them pushed back.
  IffUnreadBytes(s, probe, got);
  if (got != 2 || probe[0] != 0x1F || probe[1] != 0x9D) return true;
  // The signature bytes go back to the decoder: from the file when it can seek, else from
  // the bytes pushed back.
  s->decoder = ii::IsSeekable(s) ? IffLzwDecoder::Create(s->file)
                                 : IffLzwDecoder::Create(s->file, s->pushed, s->pushedCount);
  s->pushedCount = 0;
  // From here on the decoder feeds the stream, so it cannot seek and its size and end are unknown.
  ii::Flags(s) |= kIffNotSeekable;
  s->size = ii::kUnknownSize<W>;
  s->highWater = ii::kUnknownEnd<W>;
  s->root.position = 0;
  return s->decoder != nullptr;
}

// "w+" on an output that cannot seek: the data go to a temporary file first and are copied to
// the real output when the stream is released.
template <class W>
bool BehindTemporaryFile(IffStreamT<W>* s, const char* mode) {
  const int fd = IffOpenTempFile();
  std::FILE* temporary = fd >= 0 ? fdopen(fd, FileMode(mode).c_str()) : nullptr;
  if (!temporary) {
    if (fd >= 0) close(fd);
    IffSetErrno(errno ? errno : EIO);
    return false;
  }
  // The original handle is kept in realOutput, which IffReleaseFile copies the temporary file to.
  s->realOutput = s->file;
  s->file = temporary;
  // The temporary file can seek and is the stream's own, so release closes it.
  ii::Flags(s) &= ~(kIffNotSeekable | kIffBorrowed);
  s->size = 0;
  s->highWater = 0;
  s->root.position = 0;
  return true;
}

template <class W>
bool OpenSpec(IffStreamT<W>* s, const char* mode, Source source, int fd = -1) {
  const char* spec = s->common.node.name;
  const char* name = spec;
  uint32_t gathered = 0;
  const int kind = IffModeKind(mode);
  bool standard = false;
  bool probe = kind == 1 && source != Source::kPlainFile && !(IffOptions & 0x400);
  if (source == Source::kSpec) {
    // A colon as the second character does not start a prefix, so such a spec is taken whole as a
    // file name.
    const char* colon = spec[0] && spec[1] == ':' ? nullptr : std::strchr(spec, ':');
    const std::string prefix = colon ? std::string(spec, colon) : std::string();
    // Text reaches no command, descriptor or raw memory.
    if (spec[0] == '|' || (colon && (prefix == "pipe" || prefix == "fd" || prefix == "mem"))) {
      IffNotSupported();
      return false;
    }
    // Any other prefix ("mmap:", or a driver's name) names the plain file after it.
    if (colon) name = colon + 1;
    // "mmap:data.iff", for example, opens the file data.iff.
    standard = !colon && IsStandardName(spec);
    // A ".Z" output would need the compress program: refused before any file is made.
    if (kind == 2 && !standard && !(IffOptions & 0x200) && IffHasExtension(spec, "Z")) {
      IffNotSupported();
      return false;
    }
  }
  // path points into the node's name, so it stays valid only while that name is unchanged.
  s->path = name;
  switch (source) {
    case Source::kMemory:
      gathered |= kIffMemory;
      probe = false;
      break;
    case Source::kDescriptor:
      s->file = fdopen(fd, FileMode(mode).c_str());
      if (!s->file) {
        IffSetErrno(errno);
        close(fd);
        return false;
      }
      if (kind == 1 && !WaitForFirstByte(s->file)) {
        std::fclose(s->file);
        s->file = nullptr;
        IffSetErrno(ENOENT);
        return false;
      }
      break;
    default:
      if (standard) {
        s->file = StandardStream(name);
        gathered |= kIffBorrowed;
        // Set in the flags now as well, since CloseUnlessBorrowed may run before the root is
        // rebuilt below.
        ii::Flags(s) |= kIffBorrowed;
      } else if (!OpenPlain(s, name, mode)) {
        return false;
      }
      break;
  }
  if (source != Source::kMemory && !TakeStatus(s, mode, gathered)) {
    CloseUnlessBorrowed(s);
    return false;
  }
  if (gathered & kIffNotSeekable) {
    s->size = ii::kUnknownSize<W>;
    s->highWater = ii::kUnknownEnd<W>;
  }
  const typename W::Offset position = s->root.position;
  // The root is rebuilt from scratch, keeping only the position TakeStatus set; both direction
  // flags start set so the first read or write places the file at that position.
  s->root = IffGroupContextT<W>{};
  s->root.flags = ModeBits(mode) | gathered | kIffWrittenSinceFlush | kIffReadSinceFlush;
  s->root.position = position;
  s->root.align = 1;
  s->current = &s->root;
  s->workReserved = 0;
  // "r+" on an input that cannot seek copies it to a temporary file that can be both read and
  // written.
  if ((gathered & kIffNotSeekable) && std::strcmp(mode, "r+") == 0) IffCopyInputToTemp(s);
  // A failed copy leaves its code in IffError, which fails the open here.
  if (IffError != 0) {
    IffReleaseFile(s);
    return false;
  }
  if (probe && !(ii::Flags(s) & kIffNoSniff) && !ProbeCompressedInput(s, source == Source::kDescriptor)) {
    IffReleaseFile(s);
    return false;
  }
  if (std::strcmp(mode, "w+") == 0 && !ii::IsSeekable(s) && !BehindTemporaryFile(s, mode)) {
    IffReleaseFile(s);
    return false;
  }
  // A stream found nowhere along the search path still gets an empty found directory.
  if (!s->foundDirectory) s->foundDirectory = ZnxStrDup("");
  return true;
}

template <class W>
IffStreamT<W>* Finish(IffStreamT<W>* s, bool opened) {
  if (opened) {
    IffError = 0;
    return s;
  }
  // The error survives freeing the record.
  const int32_t error = IffError;
  FreeRecord(s);
  IffError = error;
  return nullptr;
}

}  // namespace

IffList* IffOpenStreamList() {
  static IffList list;
  // The list is initialized once, on first use, through a function-local static.
  static const bool ready = (IffListInit(&list), true);
  (void)ready;
  return &list;
}

template <class S>
S* IffOpen(const char* spec, const char* mode) {
  return IffOpenSized<S>(spec, mode, sizeof(S));
}

template <class S>
S* IffOpen(const char* spec, const char* mode, int, int) {
  // The two int arguments are ignored.
  return IffOpenSized<S>(spec, mode, sizeof(S));
}

template <class S>
S* IffOpenSized(const char* spec, const char* mode, size_t recordSize) {
  using W = typename S::Width;
  IffError = 0;
  S* s = NewRecord<W>(spec, mode, recordSize);
  if (!s) return nullptr;
  // Writing streams start with the default write-behind buffer.
  if (IffModeKind(mode) == 2) IffSetWriteBuffer(s, ii::kDefaultWriteBuffer);
  return Finish(s, OpenSpec(s, mode, Source::kSpec));
}

template <class S>
S* IffOpenFile(const char* path, const char* mode) {
  using W = typename S::Width;
  IffError = 0;
  S* s = NewRecord<W>(path, mode, sizeof(S));
  if (!s) return nullptr;
  if (IffModeKind(mode) == 2) IffSetWriteBuffer(s, ii::kDefaultWriteBuffer);
  return Finish(s, OpenSpec(s, mode, Source::kPlainFile));
}

template <class S>
S* IffOpenMemory(void* address, size_t length, const char* mode, size_t capacity) {
  using W = typename S::Width;
  IffError = 0;
  // The capacity is at least the length; a null address is accepted only when both are zero.
  capacity = std::max(capacity, length);
  if (!address && capacity) {
    IffError = 24;
    return nullptr;
  }
  if (capacity > static_cast<uint64_t>(W::kTopRoom)) {
    IffError = 16;
    return nullptr;
  }
  S* s = NewRecord<W>("memory", mode, sizeof(S));
  if (!s) return nullptr;
  s->memory = static_cast<uint8_t*>(address);
  s->memoryCapacity = capacity;
  s->size = static_cast<typename W::Size>(length);
  // Reads see the first length bytes; writes may go on up to the capacity.
  s->highWater = static_cast<typename W::Offset>(length);
  return Finish(s, OpenSpec(s, mode, Source::kMemory));
}

namespace iff_internal {

template <class W>
IffStreamT<W>* ReopenDescriptor(int fd, const char* mode, IffStreamT<W>* stream, const char* displayName) {
  IffError = 0;
  if (IffModeKind(mode) == 0) {
    IffError = 24;
    return nullptr;
  }
  IffStreamT<W>* s = stream;
  if (s) {
    // An existing record is released and renamed, then reused.
    IffReleaseFile(s);
    IffNodeSetName(&s->common.node, displayName);
    s->common.node.value = static_cast<uint32_t>(IffModeKind(mode));
  } else {
    s = NewRecord<W>(displayName, mode, sizeof(IffStreamT<W>));
    if (!s) return nullptr;
  }
  const bool opened = OpenSpec(s, mode, Source::kDescriptor, fd);
  if (!opened && stream) {
    // The record was the caller's: it goes as a whole, as a failed open leaves nothing.
    IffClose(s);
    return nullptr;
  }
  return Finish(s, opened);
}

}  // namespace iff_internal

template <class W>
IffStreamT<W>* IffReopen(const char* spec, const char* mode, IffStreamT<W>* stream) {
  // Without a stream, or one writing through a temporary file, a fresh record is opened; the
  // latter is closed first, which copies its data out.
  if (!stream) return IffOpenSized<IffStreamT<W>>(spec, mode, sizeof(IffStreamT<W>));
  if (stream->realOutput) {
    IffClose(stream);
    return IffOpenSized<IffStreamT<W>>(spec, mode, sizeof(IffStreamT<W>));
  }
  if (IffModeKind(mode) == 0) {
    IffClose(stream);
    IffError = 24;
    return nullptr;
  }
  // Groups with headers written are finished before the levels are left.
  if (stream->current->flags & kIffHeaderWritten) IffFinishLevels(stream);
  IffLeaveAllLevels(stream);
  const bool sameSpec = !spec || std::strcmp(spec, stream->common.node.name) == 0;
  // A seekable reader asked to read again from the start is only rewound.
  if (ii::IsSeekable(stream) && std::strcmp(mode, "r") == 0 && sameSpec && (ii::Flags(stream) & kIffRead)) {
    // Rewinding keeps the handle and resets the root's id, size and type.
    IffSeek(stream, 0, 0);
    stream->root.id = 0;
    stream->root.size = 0;
    stream->root.type = 0;
    return stream;
  }
  // The spec is copied before the node is renamed, because it may be the node's own name.
  const std::string text = spec ? spec : stream->common.node.name;
  IffReleaseFile(stream);
  IffNodeSetName(&stream->common.node, text.c_str());
  stream->common.node.value = static_cast<uint32_t>(IffModeKind(mode));
  IffError = 0;
  // A failed open closes the whole stream while keeping its error code.
  if (!OpenSpec(stream, mode, Source::kSpec)) {
    const int32_t error = IffError;
    IffClose(stream);
    IffError = error;
    return nullptr;
  }
  return stream;
}

template <class W>
int IffClose(IffStreamT<W>* s) {
  // An earlier error is restored after a successful close; a failed close returns -1 and leaves
  // its own code.
  const int32_t kept = IffError;
  IffError = 0;
  if (!s) {
    IffError = kept;
    return 0;
  }
  // The file is unlinked before the final writes, which still go to the open handle.
  if ((ii::Flags(s) & kIffRemoveOnClose) && s->path) unlink(s->path);
  // Only writers finish their levels; IffCloseNoFinish clears the write bit to skip this.
  if (ii::Flags(s) & kIffWrite) IffFinishLevels(s);
  IffFlushWriteBuffer(s);
  IffFlush(s);
  ZnxFree(s->writeBuffer);
  s->writeBuffer = nullptr;
  s->writeCapacity = 0;
  IffLeaveAllLevels(s);
  const int released = IffReleaseFile(s);
  const int32_t error = IffError;
  FreeRecord(s);
  if (error != 0) {
    IffError = error;
    return -1;
  }
  IffError = kept;
  return released;
}

template <class W>
int IffCloseNoFinish(IffStreamT<W>* s) {
  // Without the write bit, a 4-byte build's release also skips fflush before fclose.
  if (s) ii::Flags(s) &= ~kIffWrite;
  return IffClose(s);
}

template <class W>
void IffSetWriteBuffer(IffStreamT<W>* s, size_t capacity) {
  if (!s) return;
  // Any bytes still in the old buffer are dropped, so it is flushed before this call where that
  // matters.
  ZnxFree(s->writeBuffer);
  // 256 bytes beyond the capacity are allocated; a capacity of 0 turns write-behind off.
  s->writeBuffer = capacity ? static_cast<uint8_t*>(ZnxMalloc(capacity + 256)) : nullptr;
  s->writeCapacity = s->writeBuffer ? capacity : 0;
  s->writeFilled = 0;
  s->writeOffset = 0;
}

template <class W>
void IffSetRemoveOnClose(IffStreamT<W>* s, int on) {
  // Streams that cannot seek, memory streams, and those tested or without sniffing are left as
  // they are.
  if (!s || (ii::Flags(s) & (kIffNotSeekable | kIffTested | kIffMemory | kIffNoSniff))) return;
  if (on)
    ii::Flags(s) |= kIffRemoveOnClose;
  else
    ii::Flags(s) &= ~kIffRemoveOnClose;
}

template <class W>
int IffHasNoSniffFlag(const IffStreamT<W>* s) {
  return s && (ii::Flags(s) & kIffNoSniff) ? 1 : 0;
}

template <class W>
int IffReleaseFile(IffStreamT<W>* s) {
  IffMemFreeAll(&s->common.attached);
  bool failed = false;
  if (s->file || s->memory) {
    if (s->realOutput) {
      std::FILE* real = s->realOutput;
      // realOutput is cleared first, so the seek and reads below work on the temporary file.
      s->realOutput = nullptr;
      IffSeek(s, 0, 0);
      uint8_t block[512];
      typename W::Offset got;
      const int fd = fileno(real);
      while ((got = IffReadBytes(s, block, 512)) > 0) {
        if (IffWriteAll(fd, block, static_cast<size_t>(got)) != static_cast<size_t>(got)) {
          failed = true;
          break;
        }
      }
      // Descriptors 0 to 2 are copied to but not closed.
      if (fd > 2) failed = std::fclose(real) != 0 || failed;
    }
    if (s->file && !(ii::Flags(s) & (kIffMemory | kIffMemoryView | kIffBorrowed))) {
      // The 8-byte build flushes every handle, the 4-byte one only writers; a seekable 4-byte
      // writer is also synced to disk.
      if (W::kSizeField == 8 || (ii::Flags(s) & kIffWrite)) {
        failed = std::fflush(s->file) != 0 || failed;
        if (W::kSizeField == 4 && (ii::Flags(s) & kIffWrite) && ii::IsSeekable(s)) fsync(fileno(s->file));
      }
      failed = std::fclose(s->file) != 0 || failed;
    }
    s->file = nullptr;
    s->memory = nullptr;
    IffLzwDecoder::Destroy(s->decoder);
    s->decoder = nullptr;
    s->pushedCount = 0;
    if (s->helper > 0) {
      int status = 0;
      // A helper process is waited for, retrying interruptions, so none is left behind.
      while (waitpid(s->helper, &status, 0) < 0 && errno == EINTR) {
      }
      s->helper = -1;
    }
  }
  ZnxFree(s->foundDirectory);
  s->foundDirectory = nullptr;
  // Any failed copy, flush or close returns 40 and sets it in IffError.
  if (failed) {
    IffError = 40;
    return 40;
  }
  return 0;
}

template <class W>
void IffCopyInputToTemp(IffStreamT<W>* s) {
  if ((IffOptions & 0xF0u) == 0xF0u) return;
  const int fd = IffOpenTempFile();
  if (fd < 0) {
    IffSetErrno(errno ? errno : EIO);
    return;
  }
  uint8_t* block = static_cast<uint8_t*>(ZnxMalloc(16384));
  uint64_t total = 0;
  bool failed = false;
  typename W::Offset got;
  while ((got = IffReadBytes(s, block, 16384)) > 0) {
    if (IffWriteAll(fd, block, static_cast<size_t>(got)) != static_cast<size_t>(got)) {
      failed = true;
      break;
    }
    total += static_cast<uint64_t>(got);
  }
  ZnxFree(block);
  std::FILE* copy = nullptr;
  // Empty input sets code 7, which fails the open in OpenSpec.
  if (!failed && total == 0) IffError = 7;
  if (!failed && total > 0) {
    lseek(fd, 0, SEEK_SET);
    copy = fdopen(fd, "r+e");
    failed = copy == nullptr;
  }
  if (!copy) close(fd);
  // The original handle is closed unless borrowed, even when no copy is made.
  CloseUnlessBorrowed(s);
  if (failed || !copy) {
    if (failed) IffError = 40;
    return;
  }
  s->file = copy;
  IffLzwDecoder::Destroy(s->decoder);
  s->decoder = nullptr;
  s->pushedCount = 0;
  // The copy can seek and is written as well as read; sniffing is allowed again.
  ii::Flags(s) = (ii::Flags(s) & ~(kIffNotSeekable | kIffTested | kIffNoSniff | kIffBorrowed)) | kIffCopiedInput | kIffWrite;
  s->size = static_cast<typename W::Size>(total);
  s->highWater = static_cast<typename W::Offset>(total);
  s->current->position = 0;
}

int IffOpenTempFile() {
  char name[4096];
  if (!IffTempName(name, sizeof name, "floc")) return -1;
  const int fd = open(name, O_RDWR | O_TRUNC | O_CLOEXEC);
  // The name is unlinked at once, so the file goes when its descriptor is closed.
  unlink(name);
  if (fd < 0) IffSetErrno(errno);
  return fd;
}

int IffIsTerminal(const char* spec) {
  if (!spec) return 0;
  if (std::strcmp(spec, "stdin") == 0) return isatty(0);
  if (std::strcmp(spec, "stdout") == 0) return isatty(1);
  if (std::strcmp(spec, "stderr") == 0) return isatty(2);
  // A spec with a prefix is never a terminal.
  if (spec[0] && spec[1] != ':' && std::strchr(spec, ':')) return 0;
  // Non-blocking open keeps a FIFO or device from hanging the check; O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  const int fd = open(spec, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  const int terminal = isatty(fd);
  close(fd);
  return terminal;
}

bool IffCanCreate(const char* name) {
  if (!name) return false;
  // Opening with "w" creates the file or truncates an existing one to empty.
  std::FILE* f = std::fopen(name, "we");
  if (!f) return false;
  return std::fclose(f) == 0;
}

uint64_t IffMemoryUsage(const void* streamOrNull, uint64_t* overhead) {
  uint64_t bytes = 0;
  uint64_t extra = 0;
  auto walk = [&](const IffStreamCommon* c) {
    IffList* list = const_cast<IffList*>(&c->buffers);
    // Each buffer's node value counts as bytes, with 32 bytes of overhead per buffer plus the
    // record size.
    for (IffNode* n = IffListFirst(list); n && n->successor; n = n->successor) {
      bytes += n->value;
      extra += 32;
    }
    extra += c->recordSize;
  };
  if (streamOrNull) {
    walk(static_cast<const IffStreamCommon*>(streamOrNull));
  } else {
    for (IffNode* n = IffListFirst(IffOpenStreamList()); n && n->successor; n = n->successor)
      walk(reinterpret_cast<const IffStreamCommon*>(n));
  }
  if (overhead) *overhead = extra;
  return bytes;
}

template <class W>
int IffFreeStreamBuffer(IffStreamT<W>* s, uint32_t value) {
  IffNode* entry = s ? IffListFindValue(&s->common.attached, value) : nullptr;
  if (!entry) {
    // Code 35 means no attached buffer has that value.
    IffError = 35;
    return 35;
  }
  IffNodeFree(entry);
  return 0;
}

template <class W>
int IffCheckStreamBuffer(IffStreamT<W>* s, uint32_t value) {
  // 10 means the buffer is attached, 35 that it is not; the code is also stored in IffError.
  IffError = s && IffListFindValue(&s->common.attached, value) ? 10 : 35;
  return IffError;
}

// As in the I/O file, every template here is instantiated for both widths.
#define IFF_OPEN_INSTANCES(W)                                                                              \
  template IffStreamT<W>* IffOpen<IffStreamT<W>>(const char*, const char*);                               \
  template IffStreamT<W>* IffOpen<IffStreamT<W>>(const char*, const char*, int, int);                     \
  template IffStreamT<W>* IffOpenSized<IffStreamT<W>>(const char*, const char*, size_t);                  \
  template IffStreamT<W>* IffOpenFile<IffStreamT<W>>(const char*, const char*);                           \
  template IffStreamT<W>* IffOpenMemory<IffStreamT<W>>(void*, size_t, const char*, size_t);               \
  template IffStreamT<W>* IffReopen(const char*, const char*, IffStreamT<W>*);                            \
  template IffStreamT<W>* iff_internal::ReopenDescriptor(int, const char*, IffStreamT<W>*, const char*);   \
  template int IffClose(IffStreamT<W>*);                                                                  \
  template int IffCloseNoFinish(IffStreamT<W>*);                                                          \
  template void IffSetWriteBuffer(IffStreamT<W>*, size_t);                                                \
  template void IffSetRemoveOnClose(IffStreamT<W>*, int);                                                 \
  template int IffHasNoSniffFlag(const IffStreamT<W>*);                                                   \
  template int IffReleaseFile(IffStreamT<W>*);                                                            \
  template void IffCopyInputToTemp(IffStreamT<W>*);                                                       \
  template int IffFreeStreamBuffer(IffStreamT<W>*, uint32_t);                                             \
  template int IffCheckStreamBuffer(IffStreamT<W>*, uint32_t);

IFF_OPEN_INSTANCES(IffWidth4)
IFF_OPEN_INSTANCES(IffWidth8)
