// What the 7.x reader answers before the read: the file's global settings and object counts
// (read at open time) and the scan of GetReadOptions (password state, counts, template flag,
// takes).

#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_take_list.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_global_settings.h"

namespace {

// Option paths under which the open-time scan publishes what it finds, so a caller can inspect
// them before choosing how to read.
constexpr const char* kOpenPasswordEnable = "Import|AdvOptGrp|FileFormat|Znx|Password_Enable";
constexpr const char* kOpenModelCount = "Import|AdvOptGrp|FileFormat|Znx|Model_Count";
constexpr const char* kOpenTemplate = "Import|AdvOptGrp|FileFormat|Znx|Template";
constexpr const char* kOpenDeviceCount = "Import|AdvOptGrp|FileFormat|Znx|Device_Count";
constexpr const char* kOpenCurrentTake = "Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name";

// The part of a name after its last ':'.
const char* OpenAfterLastColon(const char* text) {
  // A null name gives an empty string, which never matches the template marker. A name without ':'
  // comes back whole; for "Model::~znxexport~" the result is "~znxexport~".
  if (!text) return "";
  const char* colon = std::strrchr(text, ':');
  return colon ? colon + 1 : text;
}

}  // namespace

// Returns false only when no stream is attached. Every settings write is skipped when there are no
// IO settings, but the take list is still read into the context.
bool ZnxNativeReaderB::ScanFileInfo() {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  if (!stream) return false;
  ZnxIOSettings* settings = c.mIOSettings;
  // Rewinding first makes the counts and the Model walk start at the block's beginning, whatever
  // was read before.
  stream->RewindBlock();
  if (settings) {
    settings->SetBoolProp(kOpenPasswordEnable, stream->HasPassword());
    settings->SetIntProp(kOpenModelCount, stream->GetFieldCount("Model"));
  }
  // The walk stops at the first Model whose name matches the marker. Template is never set to
  // false, so without a match it keeps its earlier value.
  while (stream->OpenField("Model")) {
    const bool isTemplate = std::strcmp(OpenAfterLastColon(stream->ReadString()), "~znxexport~") == 0;
    stream->CloseField();
    if (isTemplate) {
      if (settings) settings->SetBoolProp(kOpenTemplate, true);
      break;
    }
  }
  if (settings) settings->SetIntProp(kOpenDeviceCount, stream->GetFieldCount("Device"));
  ReadTakeList();
  // Rewinds again so the read that follows starts at the block's beginning.
  stream->RewindBlock();
  return true;
}

void ZnxNativeReaderB::ReadTakeList() {
  ZnxNativeReadContext& c = *mContext;
  // Old take infos are destroyed first, so a second scan replaces the list instead of adding to
  // it.
  c.DestroyTakeInfos();
  const ZnxString current = ZnxNativeReadTakeList(c.mStream, c.mTakeInfos);
  if (c.mIOSettings) c.mIOSettings->SetStringProp(kOpenCurrentTake, current.CStr());
}

// With openSection the first section is opened here, and for 7.0 files the reader descends into
// the Objects block. Everything entered is undone before returning. Without openSection the
// GlobalSettings field is looked up wherever the stream currently stands.
bool ZnxNativeReaderB::ReadGlobalSettingsAtOpen(ZnxGlobalSettings* settings, bool openSection) {
  ZnxFieldStream* stream = mContext->mStream;
  if (!stream) return false;
  bool insideObjects = false;
  bool opened = false;
  if (openSection) {
    if (!OpenNativeFirstSection(stream, &opened)) return false;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    // Only the minor part is checked, so any version whose minor part is 0 takes the Objects path.
    ZnxFieldStream::SplitVersionNumber(stream->GetFileVersion(), &major, &minor, &revision);
    // 7.0 files keep their global settings among the objects.
    if (minor == 0 && stream->OpenField("Objects")) {
      if (stream->EnterBlock()) {
        insideObjects = true;
      } else {
        // If the Objects block can't be entered, its field is closed so GlobalSettings is looked
        // up at section level.
        stream->CloseField();
      }
    }
  }
  if (stream->OpenField("GlobalSettings")) {
    // A null settings pointer still opens and closes the field, only skipping its contents.
    if (settings && stream->EnterBlock()) {
      ReadGlobalSettingsObject(settings);
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  if (openSection) {
    if (insideObjects) {
      stream->LeaveBlock();
      stream->CloseField();
    }
    stream->RewindBlock();
    // The section is closed only if OpenNativeFirstSection reported opening it in this call.
    if (opened) stream->CloseSection();
  }
  return true;
}

// The statistics object is created before any check, so it exists even when this returns false.
bool ZnxNativeReaderB::ReadStatisticsAtOpen() {
  ZnxNativeStatistics* statistics = mContext->GetOrCreateStatistics();
  ZnxFieldStream* stream = mContext->mStream;
  bool opened = false;
  if (!stream || !OpenNativeFirstSection(stream, &opened)) return false;
  if (stream->OpenField("Definitions")) {
    if (stream->EnterBlock()) {
      stream->ReadIntField("Version", 0);  // read and not used
      while (stream->OpenField("ObjectType")) {
        const ZnxString type(stream->ReadString());
        int32_t count = 0;
        if (stream->EnterBlock()) {
          count = stream->ReadIntField("Count", 0);
          stream->LeaveBlock();
        }
        // A type whose block can't be entered, or that has no Count, is still recorded, with a
        // count of 0.
        statistics->AddItem(type.CStr(), count);
        stream->CloseField();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  stream->RewindBlock();
  if (opened) stream->CloseSection();
  return true;
}
