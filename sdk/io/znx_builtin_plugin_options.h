#pragma once
// The options each built-in reader and writer adds to an IO-settings tree: its group below
// "Import|AdvOptGrp" or "Export|AdvOptGrp" (mostly their "FileFormat" group) with every option's
// label, type, default and interface flags. The registry runs these fill callbacks over every
// new settings object; each answers whether its group exists afterwards.
//
// The native and motion-base callbacks leave an existing group alone. The others find or make
// their group and write every option's default again, so running one twice resets its options.

#include "sdk/io/znx_io_plugin_registry.h"

class ZnxIOSettings;

using ZnxPluginFillWithResultProc = bool (*)(ZnxIOSettings* settings, const ZnxPluginEntry* entry);

// The registry's fill callbacks answer nothing; this hands it one of ours.
template <ZnxPluginFillWithResultProc Fill>
void ZnxFillIgnoringResult(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  Fill(settings, entry);
}

// ---- readers ----
bool FillNativeFormatReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillDxfReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillObjReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillYzrReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillColladaReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAlembicReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillBvhReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillHtrReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillTrcReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAsfReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAmcReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillC3dReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAoaReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillMcdReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillZipReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);

// ---- writers (both native writers share one) ----
bool FillNativeFormatWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillDxfWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillObjWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillColladaWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillBvhWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillHtrWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillTrcWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAsfWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAmcWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillC3dWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAoaWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillMcdWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
// Writers that no registration reaches.
bool FillYzrWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillAlembicWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillZipWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);

// ---- shared by the motion-capture formats ----
bool FillMotionBaseReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);
bool FillMotionBaseWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry);

// The native writers' version tables, newest first: the current layout's five, then the 6.x
// layout's three. Identifiers, interface labels and compatibility descriptions are parallel.
constexpr int kZnxNativeVersionCount = 8;
extern const char* const kZnxNativeVersionIds[kZnxNativeVersionCount];
extern const char* const kZnxNativeVersionLabels[kZnxNativeVersionCount];
extern const char* const kZnxNativeVersionDescriptions[kZnxNativeVersionCount];
