#pragma once
// What a movie says of an image kept in a file of its own and loaded when the movie is bound:
// the file's format, the movie's exporter information and the file name (the base, which keys
// the loaded image in the resource library), with the target size, use and export name.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/resource.h"

#include <cstdint>

namespace Calyxa::Orl {

struct ExporterInfo;

class ImageFileInfoBase : public RefCountBase {
 public:
  ImageFileInfoBase() = default;
  // Copies the base fields of `source`.
  explicit ImageFileInfoBase(const ImageFileInfoBase& source)
      : RefCountBase(), Format(source.Format), Exporter(source.Exporter), FileName(source.FileName) {}

  // The file name's string hash (seed 5381) XOR the format.
  uint64_t GetHashCode() const {
    return String::BernsteinHash(FileName.ToCStr(), FileName.GetSize(), 5381) ^ uint64_t(Format);
  }

  int32_t Format = 1;
  const ExporterInfo* Exporter = nullptr;  // the movie's, when it has one
  String FileName;
};

class ImageFileInfo : public ImageFileInfoBase {
 public:
  ImageFileInfo() = default;
  // The base of `source`, with the rest default.
  explicit ImageFileInfo(const ImageFileInfoBase& source) : ImageFileInfoBase(source) {}

  uint16_t TargetWidth = 0, TargetHeight = 0;  // 0: the file's own size
  uint32_t Use = 1;
  String ExportName;
};

// A rectangle, in pixels, of another image of the movie (the kit's DefineSubImage tag).
class SubImageInfo : public RefCountBase {
 public:
  uint32_t ImageId = 0x40000;  // the base image's resource id
  Resource* Image = nullptr;   // the base image once resolved (counted)
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

 protected:
  ~SubImageInfo() override;
};

}  // namespace Calyxa::Orl
