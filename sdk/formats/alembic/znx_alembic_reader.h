#pragma once
// The reader plug-in for Alembic archives (".abc"): a thin shell around one ZnxAlembicImporter
// that opens the file, imports it into a scene and is closed with it. Archives in Ogawa form
// are read; one in HDF5 form is refused with a status that says so. Each reader reports on its
// own importer's status.

#include <cstdint>

#include "sdk/io/znx_format_reader.h"

class ZnxAlembicImporter;

class ZnxAlembicReader : public ZnxFormatReader {
 public:
  ZnxAlembicReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxAlembicReader() override;
  ZnxAlembicReader(const ZnxAlembicReader&) = delete;
  ZnxAlembicReader& operator=(const ZnxAlembicReader&) = delete;

  // The plug-in's own version: 1.0.0.
  bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) override;
  bool FileOpen(const char* fileName) override;
  // Destroys the importer: the reader cannot open another file after it.
  bool FileClose() override;
  bool IsFileOpen() override;
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument* document) override;
  void SetProgress(ZnxProgress* progress) override;

 private:
  ZnxAlembicImporter* mImporter = nullptr;
};
