#pragma once
// The reader of version-5 native files (the layouts before 6.x). It opens the file through the
// field stream with 32-bit record headers and refuses 7.x files. Reading the version-5 object
// layout itself is not built yet: the reads report failure.

#include <cstdint>

#include "sdk/io/znx_format_reader.h"

class ZnxFieldStream;
class ZnxImporter;

class ZnxLegacyV5Reader : public ZnxFormatReader {
 public:
  ZnxLegacyV5Reader(ZnxManager* manager, ZnxImporter* importer, int32_t id, ZnxStatus* status);
  ~ZnxLegacyV5Reader() override;

  bool FileOpen(const char* fileName) override;
  bool FileOpen(const char* fileName, uint32_t openFlags) override;
  bool FileOpen(ZnxFile* file) override;
  bool FileOpen(ZnxUserStream* stream, void* streamData) override;
  bool FileClose() override;
  bool IsFileOpen() override;
  bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
  bool SupportsStreams() const override { return true; }
  bool GetReadOptions(bool parse) override;
  bool Read(ZnxDocument* document) override;

  // Embedded version-5 content on a caller's open field stream.
  bool GetReadOptions(ZnxFieldStream* stream, bool parse);
  bool Read(ZnxScene* scene, ZnxFieldStream* stream);

 private:
  // Keeps the stream when it holds a file below 7.x; closes it otherwise.
  bool Accept(bool opened);

  ZnxImporter* mImporter;
  ZnxFieldStream* mStream = nullptr;
  int32_t mVersion = 0;
};
