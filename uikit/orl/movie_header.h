#pragma once
// The movie container: SWF files ("FWS" plain, "CWS" with a zlib-compressed body) and the kit's
// own variant ("ORL" plain, "CZL" compressed), which carries an exporter-information tag (1000)
// in front of the ordinary tags. The header check validates the magic, reads the header values,
// switches to an inflating file for a compressed body, reads the exporter information of an
// own-format file and peeks at the first tag for the SWF file-attribute flags.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/stream.h"

#include <cstdint>

namespace Calyxa {

class File;
class Log;
class LoaderOptionsState;
class ZlibSupport;

namespace Orl {

enum MovieTag : uint32_t {
  Tag_End = 0,
  Tag_ShowFrame = 1,
  Tag_SetBackgroundColor = 9,
  Tag_FileAttributes = 69,
  Tag_Metadata = 77,
  Tag_ExporterInfo = 1000,
};

// Bit of the FileAttributes word that marks an ActionScript 3 movie.
constexpr uint32_t kFileAttr_ActionScript3 = 0x08;

struct ExporterInfo {
  uint32_t Format = 0;  // file format of the exported bitmaps; 0 = no exporter information
  String Prefix;
  String SWFName;
  uint32_t Version = 0;  // major in the high byte, minor in the low byte
  uint32_t Flags = 0;
  ArrayBuf<uint32_t> Values;

  ExporterInfo() = default;
  ExporterInfo(const ExporterInfo&) = delete;
  ExporterInfo& operator=(const ExporterInfo& other) {
    Set(other.Format, other.Version, other.Prefix.ToCStr(), other.SWFName.ToCStr(), other.Flags, &other.Values);
    return *this;
  }
  // Absent texts become empty, an absent value list an empty one.
  void Set(uint32_t format, uint32_t version, const char* prefix, const char* swfName, uint32_t flags,
           const ArrayBuf<uint32_t>* values);
};

struct MovieHeaderInfo {
  enum Flags : uint32_t { Flag_Compressed = 0x1, Flag_OwnFormat = 0x10 };

  uint32_t FileLength = 0;
  int32_t Version = -1;
  RectF FrameRect;
  float FrameRate = 1.0f;
  uint32_t FrameCount = 1;
  uint32_t Flags = 0;
  ExporterInfo Exporter;

  MovieHeaderInfo() = default;
  MovieHeaderInfo(const MovieHeaderInfo&) = delete;
  MovieHeaderInfo& operator=(const MovieHeaderInfo& other);
};

// Where the header check leaves the body for the frame loader.
struct MovieBodyInfo {
  int32_t DataStart = 0;  // the stream position at which the header was read
  int32_t DataEnd = 0;    // the end of the movie's data, in the stream's positions
  uint16_t FileAttributes = 0;
};

// A compressed body is never inflated beyond this, whatever its header declares.
constexpr uint32_t kMaxInflatedMovieLength = 256u << 20;

// The header check on `file` from its current position. On success `stream` reads the body
// (through an inflating file when it is compressed, whose positions count inflated bytes from
// 0). Failures are logged to `log` when there is one.
bool ReadMovieHeader(Stream* stream, MovieHeaderInfo* header, MovieBodyInfo* body, File* file, Log* log,
                     ZlibSupport* zlibSupport, LoaderOptionsState* parseControl, bool logHeader);

// The body of an ExporterInfo tag at the stream's position.
void ReadExporterInfo(ExporterInfo* info, Stream* stream, uint32_t tagType);

}  // namespace Orl
}  // namespace Calyxa
