/*
 * Chooses a reader for the importer's source by opening it with probe readers in turn: the legacy
 * one, then generation A, then generation B. It returns a new reader of the first generation whose
 * probe opens the source and reports the matching major version. The source is the importer's file
 * name, the path of its file object, or its user stream. With no source, or with a file object
 * that has no existing path, the generation B reader is returned without any probe. All probes are
 * deleted, so the returned reader has opened nothing.
 */
#include "sdk/io/native/znx_native_reader_selection.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_importer.h"

namespace {

// When a file name is present, ProbeMajor uses it and ignores the stream fields.
struct Source {
  const char* mFileName = nullptr;
  ZnxUserStream* mStream = nullptr;
  void* mStreamData = nullptr;
};

// Opens the source with the probe; on success reports the major version and closes again.
bool ProbeMajor(ZnxFormatReader* probe, const Source& source, int32_t* major) {
  const bool opened = source.mFileName ? probe->FileOpen(source.mFileName)
                                       : probe->FileOpen(source.mStream, source.mStreamData);
  if (!opened) return false;
  int32_t minor = 0, revision = 0;
  // Only the reported major number is kept; minor and revision are discarded.
  probe->ReportFileVersion(*major, minor, revision);
  probe->FileClose();
  return true;
}

ZnxFormatReader* Probe(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId, const Source& source) {
  // The status comes from the importer, so the importer must not be null; CreateNativeFormatReader
  // checks this before calling.
  ZnxStatus* status = &importer->GetStatus();
  ZnxFormatReader* chosen = nullptr;
  int32_t major = 0;

  ZnxLegacyV5Reader* legacy = ZnxNew<ZnxLegacyV5Reader>(manager, importer, pluginId, status);
  // Majors below 6, such as 5 for version 5800, choose the legacy reader. The legacy probe stays
  // alive until the end, while the other probes are deleted right after use.
  if (ProbeMajor(legacy, source, &major) && major < 6) {
    chosen = CreateLegacyV5Reader(manager, importer, pluginId, status);
  }
  if (!chosen) {
    ZnxNativeReaderA* probe = ZnxNew<ZnxNativeReaderA>(manager, importer, pluginId, status);
    // Versions 6000 and 6100 both report major 6 and choose generation A.
    if (ProbeMajor(probe, source, &major) && major == 6) {
      chosen = CreateNativeReaderA(manager, importer, pluginId, status);
    }
    ZnxDelete(probe);
  }
  if (!chosen) {
    ZnxNativeReaderB* probe = ZnxNew<ZnxNativeReaderB>(manager, importer, pluginId, status);
    // Major 7, as in 7100 or 7500, chooses B. Major 8 or above, or a source no probe opens, leaves
    // chosen null.
    if (ProbeMajor(probe, source, &major) && major == 7) {
      chosen = CreateNativeReaderB(manager, importer, pluginId, status);
    }
    ZnxDelete(probe);
  }
  ZnxDelete(legacy);
  return chosen;
}

}  // namespace

ZnxFormatReader* CreateLegacyV5Reader(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId,
                                      ZnxStatus* status) {
  return ZnxNew<ZnxLegacyV5Reader>(manager, importer, pluginId, status);
}

ZnxFormatReader* CreateNativeReaderA(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId,
                                     ZnxStatus* status) {
  return ZnxNew<ZnxNativeReaderA>(manager, importer, pluginId, status);
}

ZnxFormatReader* CreateNativeReaderB(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId,
                                     ZnxStatus* status) {
  return ZnxNew<ZnxNativeReaderB>(manager, importer, pluginId, status);
}

ZnxFormatReader* CreateNativeFormatReader(ZnxManager* manager, ZnxImporter* importer, int32_t /*subIndex*/,
                                          int32_t pluginId) {
  if (!importer) return nullptr;
  ZnxStatus* status = &importer->GetStatus();
  Source source;
  // Both strings live in this scope so their CStr pointers stay valid while Probe runs.
  const ZnxString fileName = importer->GetFileName();
  ZnxString filePath;
  // A file name takes precedence over a file object, and a file object over a user stream.
  if (!fileName.IsEmpty()) {
    source.mFileName = fileName.CStr();
    return Probe(manager, importer, pluginId, source);
  }
  if (ZnxFile* file = importer->GetFile()) {
    // A closed file object cannot be opened again, so the probes go by the object's path and
    // leave the object itself to the chosen reader. Content without a path is taken as the
    // current layout.
    filePath = file->GetFileName();
    if (filePath.IsEmpty() || !ZnxFileUtils::Exist(filePath.CStr())) {
      return CreateNativeReaderB(manager, importer, pluginId, status);
    }
    source.mFileName = filePath.CStr();
    return Probe(manager, importer, pluginId, source);
  }
  if (ZnxUserStream* stream = importer->GetStream()) {
    source.mStream = stream;
    source.mStreamData = importer->GetStreamData();
    return Probe(manager, importer, pluginId, source);
  }
  // An importer with no name, no file and no stream gets the current-layout reader.
  return CreateNativeReaderB(manager, importer, pluginId, status);
}
