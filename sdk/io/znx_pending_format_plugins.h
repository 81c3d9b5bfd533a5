#pragma once
// Readers and writers of formats that are registered but whose file handling is not in this
// build yet: they take part in the registry like any plug-in, and every attempt to open or
// create a file fails with a status that names the format, so a caller never gets an empty
// scene or an empty file in place of an error.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_format_writer.h"

// The refusal of a format whose file handling is not in this build yet: the status names the
// format ("… files cannot be read by this version"). Always false.
bool ZnxRefusePendingRead(ZnxStatus* status, const char* format);

class ZnxPendingFormatReader : public ZnxFormatReader {
 public:
  ZnxPendingFormatReader(ZnxManager* manager, int32_t id, ZnxStatus* status, const char* format);

  bool FileOpen(const char* fileName) override;
  bool FileOpen(ZnxUserStream* stream, void* streamData) override;
  bool FileClose() override;
  bool IsFileOpen() override { return false; }
  bool GetReadOptions(bool parse) override;
  bool Read(ZnxDocument* document) override;
  const char* GetFormatName() const { return mFormat.CStr(); }

 private:
  bool Refuse();
  ZnxString mFormat;
};

class ZnxPendingFormatWriter : public ZnxFormatWriter {
 public:
  ZnxPendingFormatWriter(ZnxManager* manager, int32_t id, ZnxStatus* status, const char* format);

  bool FileCreate(const char* fileName) override;
  bool FileCreate(ZnxUserStream* stream, void* streamData) override;
  bool FileClose() override;
  bool IsFileOpen() override { return false; }
  void GetWriteOptions() override {}
  bool Write(ZnxDocument* document) override;
  void PrepareSceneForWrite(ZnxScene*) override {}
  void RestoreSceneAfterWrite(ZnxScene*) override {}
  const char* GetFormatName() const { return mFormat.CStr(); }

 private:
  bool Refuse();
  ZnxString mFormat;
};
