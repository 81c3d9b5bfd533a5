#pragma once
// The create callback of the native reader entry: it opens the importer's source with throw-
// away probe readers and returns a fresh reader of the generation the file's version names.

#include <cstdint>

class ZnxFormatReader;
class ZnxImporter;
class ZnxManager;
class ZnxStatus;

// A reader that has not opened anything, or null when no generation matches (a file of major
// version 8 or above, or no native file at all). The sub-index is not used.
ZnxFormatReader* CreateNativeFormatReader(ZnxManager* manager, ZnxImporter* importer, int32_t subIndex,
                                          int32_t pluginId);

ZnxFormatReader* CreateLegacyV5Reader(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId,
                                      ZnxStatus* status);
ZnxFormatReader* CreateNativeReaderA(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId,
                                     ZnxStatus* status);
ZnxFormatReader* CreateNativeReaderB(ZnxManager* manager, ZnxImporter* importer, int32_t pluginId,
                                     ZnxStatus* status);
