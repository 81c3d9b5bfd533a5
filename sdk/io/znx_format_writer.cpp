#include "sdk/io/znx_format_writer.h"

ZnxFormatWriter::ZnxFormatWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : mStatus(status), mManager(manager), mId(id) {}

ZnxFormatWriter::~ZnxFormatWriter() = default;

bool ZnxFormatWriter::FileCreate(ZnxUserStream*, void*) { return false; }

void ZnxFormatWriter::WriteObjectProperties(ZnxObject*) {}

ZnxIOSettings* ZnxFormatWriter::GetIOSettings() { return mIOSettings; }

void ZnxFormatWriter::SetIOSettings(ZnxIOSettings* settings) { mIOSettings = settings; }

void ZnxFormatWriter::SetProgress(ZnxProgress*) {}

bool ZnxFormatWriter::SupportsStreams() const { return false; }

bool ZnxFormatWriter::SetVersionName(const char* name) {
  mVersionName = name ? name : "";
  return true;
}
