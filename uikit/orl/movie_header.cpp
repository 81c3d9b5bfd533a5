/*
 * Checks a movie file's header and leaves the stream on the body for the frame loader.
 * ReadMovieHeader matches the three-byte magic and records version, declared length and format
 * flags. For a compressed body it moves the stream onto an inflating file. It then reads the frame
 * rectangle, rate and count, and, for the kit's own format, the exporter-information tag. A last
 * peek at the first ordinary tag fills the file-attribute word and rewinds, so the frame loader
 * still reads every tag.
 */
#include "uikit/orl/movie_header.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/log.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/loader.h"

namespace Calyxa::Orl {

void ExporterInfo::Set(uint32_t format, uint32_t version, const char* prefix, const char* swfName, uint32_t flags,
                       const ArrayBuf<uint32_t>* values) {
  Format = format;
  Version = version;
  Flags = flags;
  Prefix = prefix ? prefix : "";
  SWFName = swfName ? swfName : "";
  // On self-assignment the Clear below would empty the source list before it is copied, so the
  // copy stops here.
  if (values == &Values) return;
  Values.Clear();
  // When Resize fails, the list stays as the Clear left it and no values are copied.
  if (values && Values.Resize(values->GetSize())) {
    for (size_t i = 0; i < values->GetSize(); ++i) Values[i] = (*values)[i];
  }
}

MovieHeaderInfo& MovieHeaderInfo::operator=(const MovieHeaderInfo& other) {
  if (this == &other) return *this;
  FileLength = other.FileLength;
  Version = other.Version;
  FrameRect = other.FrameRect;
  FrameRate = other.FrameRate;
  FrameCount = other.FrameCount;
  Flags = other.Flags;
  Exporter = other.Exporter;
  return *this;
}

void ReadExporterInfo(ExporterInfo* info, Stream* stream, uint32_t tagType) {
  (void)tagType;
  const uint32_t version = stream->ReadU16();
  // Only versions from 0x10A carry the Flags field; 0x109 reads none and stores 0.
  const uint32_t flags = version > 0x109 ? stream->ReadU32() : 0;
  const uint32_t format = stream->ReadU16();
  String prefix, swfName;
  stream->ReadStringWithLength(&prefix);
  stream->ReadStringWithLength(&swfName);
  info->Set(format, version, prefix.ToCStr(), swfName.ToCStr(), flags, nullptr);
  // Only versions from 0x401 carry the value list; 0x400 leaves Values as Set left it, cleared.
  if (version > 0x400) {
    uint32_t count = stream->ReadU16();
    // A count the tag cannot hold stops at the tag's end: never more than its bytes can fill.
    const int32_t end = stream->GetTagEndPosition();
    if (end > 0) {
      // Each value takes 4 bytes. A declared count of 60000 with 4 bytes left in the tag gives
      // room 1, so exactly one value is read.
      const int64_t room = (int64_t(end) - stream->GetPosition()) / 4;
      if (int64_t(count) > room) count = room > 0 ? uint32_t(room) : 0;
    }
    if (info->Values.Resize(count)) {
      for (uint32_t i = 0; i < count; ++i) info->Values[i] = stream->ReadU32();
    }
  }
  stream->LogParse("  ExporterInfo: version = 0x%X, format = %u\n", version, format);
}

namespace {

// The FileAttributes peek: the first tag of the body, when it is one.
void MovieHeaderPeekAttributes(Stream* stream, const TagInfo& tag, MovieBodyInfo* body) {
  // Any other first tag leaves the word at the 0 that ReadMovieHeader set.
  if (tag.TagType == Tag_FileAttributes) body->FileAttributes = stream->ReadU16();
  stream->CloseTag();
}

bool MovieHeaderIsMagic(uint32_t magic, char a, char b, char c) {
  // The first file byte is the low byte of the little-endian word, so the characters are packed
  // from the low byte upward.
  return magic == (uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16));
}

}  // namespace

bool ReadMovieHeader(Stream* stream, MovieHeaderInfo* header, MovieBodyInfo* body, File* file, Log* log,
                     ZlibSupport* zlibSupport, LoaderOptionsState* parseControl, bool logHeader) {
  stream->Initialize(file, log, parseControl);
  body->DataStart = stream->GetPosition();
  body->FileAttributes = 0;
  const uint32_t word = stream->ReadU32();
  const uint32_t fileLength = stream->ReadU32();
  // The low 24 bits hold the magic characters in file order; the high byte holds the version.
  const uint32_t magic = word & 0xFFFFFF;
  const int32_t version = int32_t(word >> 24);
  const bool fws = MovieHeaderIsMagic(magic, 'F', 'W', 'S'), cws = MovieHeaderIsMagic(magic, 'C', 'W', 'S');
  const bool orl = MovieHeaderIsMagic(magic, 'O', 'R', 'L'), czl = MovieHeaderIsMagic(magic, 'C', 'Z', 'L');
  if (!fws && !cws && !orl && !czl) {
    Log::LogError(log, "Loader read failed - file does not start with a SWF header");
    return false;
  }
  // This check follows the magic test, so an empty file reports a bad magic. A 4- to 7-byte file
  // passes the magic and fails here.
  if (stream->HasReadPastEnd()) {
    Log::LogError(log, "Loader read failed - file is shorter than its SWF header");
    return false;
  }
  header->FileLength = fileLength;
  header->Version = version;
  header->Flags = 0;
  if (cws || czl) header->Flags |= MovieHeaderInfo::Flag_Compressed;
  if (orl || czl) header->Flags |= MovieHeaderInfo::Flag_OwnFormat;
  const bool verbose = log && logHeader && stream->IsVerboseParse();
  if (verbose) {
    Log::LogMessageById(log, LogMessageId{0x5000}, "SWF File version = %d, File length = %d\n", version,
                        int32_t(fileLength));
  }

  // The declared length counts from the header's start, so the data end is measured from
  // DataStart.
  int64_t end = int64_t(body->DataStart) + fileLength;
  if (header->Flags & MovieHeaderInfo::Flag_Compressed) {
    if (!zlibSupport) {
      Log::LogError(log, "Loader - unable to read compressed SWF data; OrlZlibState is not set.");
      return false;
    }
    if (verbose) Log::LogMessageById(log, LogMessageId{0x5000}, "SWF file is compressed.\n");
    // The inflated length is the declared one, but never more than a movie can sensibly hold.
    uint32_t inflated = fileLength > 8 ? fileLength - 8 : 0;
    if (inflated > kMaxInflatedMovieLength) inflated = kMaxInflatedMovieLength;
    // The inflater starts where the stream stands: right after the 8 header bytes.
    stream->SyncFileToPosition();
    File* inflating = zlibSupport->CreateZlibFile(file, inflated);
    if (!inflating) return false;
    stream->Initialize(inflating, log, parseControl);
    inflating->Release();
    // Positions of the inflating file start at 0 with the first inflated byte.
    body->DataStart = 0;
    end = inflated;
  }
  // DataEnd is 32-bit signed, so a larger declared end is clamped to the stream's no-limit value.
  if (end > Stream::kNoLimit) end = Stream::kNoLimit;
  body->DataEnd = int32_t(end);
  stream->SetDataLimit(body->DataEnd);

  stream->ReadRect(&header->FrameRect);
  // The rate is 8.8 fixed point: 0x0C00 gives 12.0 and 0x1800 gives 24.0.
  header->FrameRate = float(stream->ReadU16()) / 256.0f;
  header->FrameCount = stream->ReadU16();
  if (stream->HasReadPastEnd()) {
    Log::LogError(log, "Loader read failed - file is shorter than its SWF header");
    return false;
  }

  TagInfo tag;
  if (header->Flags & MovieHeaderInfo::Flag_OwnFormat) {
    // An own-format body that ends right after the frame count passes without exporter
    // information.
    if (stream->GetPosition() < body->DataEnd) {
      if (stream->ReadTagHeader(&tag) != Tag_ExporterInfo) {
        Log::LogError(log, "Loader read failed - no mExporterInfo tag in ORL file header");
        return false;
      }
      ReadExporterInfo(&header->Exporter, stream, tag.TagType);
      stream->CloseTag();
    }
    if (version > 8 && stream->GetPosition() < body->DataEnd) {
      // The scan below only peeks. Rewinding leaves the stream on the first tag after the exporter
      // information.
      const int32_t resume = stream->GetPosition();
      // The kit's own tags (1000 and up) may stand before the first SWF tag.
      while (stream->GetPosition() < body->DataEnd) {
        // The kit's own tags (1000 and up) are skipped; the first tag numbered 999 or below is the
        // one peeked.
        if (stream->ReadTagHeader(&tag) <= 999) {
          MovieHeaderPeekAttributes(stream, tag, body);
          break;
        }
        stream->CloseTag();
      }
      stream->SetPosition(resume);
    }
  } else if (version > 8 && stream->GetPosition() < body->DataEnd) {
    stream->ReadTagHeader(&tag);
    MovieHeaderPeekAttributes(stream, tag, body);
    // Rewinding to the tag's start leaves the tag for the frame loader to read.
    stream->SetPosition(tag.TagOffset);
  }
  return true;
}

}  // namespace Calyxa::Orl
