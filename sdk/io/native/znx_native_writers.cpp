/*
 * Builds the writers of the 6.x layout and of the current native layout on the pending writer
 * base, each with its own format name, keeping the exporter and taking the exporter's IO settings
 * when one is given.
 */
#include "sdk/io/native/znx_native_writer_a.h"
#include "sdk/io/native/znx_native_writer_b.h"
#include "sdk/io/znx_exporter.h"

ZnxNativeWriterB::ZnxNativeWriterB(ZnxManager* manager, ZnxExporter* exporter, int32_t mode, int32_t id,
                                   ZnxStatus* status)
    : ZnxPendingFormatWriter(manager, id, status, "ZNX"), mExporter(exporter), mMode(mode) {
  if (exporter) SetIOSettings(exporter->GetIOSettings());
}

ZnxNativeWriterA::ZnxNativeWriterA(ZnxManager* manager, ZnxExporter* exporter, int32_t id, ZnxStatus* status)
    : ZnxPendingFormatWriter(manager, id, status, "ZNX 6.0"), mExporter(exporter) {
  if (exporter) SetIOSettings(exporter->GetIOSettings());
}
