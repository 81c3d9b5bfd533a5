// What the 6.x reader answers before the read: the summary a later section may carry, or a
// scan of the first section, and the two reads FileOpen may run. A read never writes into the
// file: the summary the file lacks is not appended.

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_header_info.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"

namespace {

// Prefix of this reader's IO settings options. OpenAOption("Template") gives
// "Import|AdvOptGrp|FileFormat|Znx|Template".
constexpr const char* kOpenAPrefix = "Import|AdvOptGrp|FileFormat|Znx|";
// The summary's counts, in the order of its "ContentCount" block, and their options.
constexpr const char* kOpenACounts[] = {"Model", "Device", "Character", "Actor", "Constraint", "Media"};

ZnxString OpenAOption(const char* name) { return ZnxString(kOpenAPrefix) + name; }

// Example: OpenACountOption("Model") gives "Import|AdvOptGrp|FileFormat|Znx|Model_Count".
ZnxString OpenACountOption(const char* count) { return OpenAOption(count) + "_Count"; }

}  // namespace

// Replaces this reader's takes with those the content reader parsed. The shared list is cleared
// afterwards so the same pointers do not sit in both lists.
void ZnxNativeReaderA::TakeContentTakeInfos() {
  DestroyTakeInfos();
  if (!mContentReader) return;
  ZnxArray<ZnxTakeInfo*>& shared = mContentReader->GetContext()->mTakeInfos;
  for (ZnxTakeInfo* take : shared) mTakeInfos.Add(take);
  shared.Clear();
}

void ZnxNativeReaderA::ReadTakeList() {
  GetContentReader()->ReadTakeList();
  TakeContentTakeInfos();
}

// The take list is taken over whether or not the scan succeeded.
bool ZnxNativeReaderA::ScanFileInfo() {
  const bool scanned = GetContentReader()->ScanFileInfo();
  TakeContentTakeInfos();
  return scanned;
}

// Progress is reported only when it has not been suppressed.
ZnxDocumentInfo* ZnxNativeReaderA::ReadSceneInfo(const char* type) {
  return ReadNativeSceneInfoBlock(mStream, mManager, type, mProgressSuppressed ? nullptr : mProgress);
}

// Returns null when there is no SceneInfo field. The field is closed even if its block cannot be
// entered.
ZnxDocumentInfo* ZnxNativeReaderA::ReadSceneInfoField() {
  if (!mStream || !mStream->OpenField("SceneInfo")) return nullptr;
  ZnxDocumentInfo* info = nullptr;
  if (mStream->EnterBlock()) {
    const ZnxString type(mStream->ReadStringField("Type", ""));
    info = ReadSceneInfo(type.CStr());
    mStream->LeaveBlock();
  }
  mStream->CloseField();
  return info;
}

// Closes any open section, then searches embedded sections from the last down for a Summary field;
// the first one found wins. Example: with a section count of 3 it opens embedded sections 1 and
// then 0, and *section receives one more than the embedded index opened. A count of 1 or less
// finds nothing.
bool ZnxNativeReaderA::ReadSummary(int32_t* section) {
  ZnxFieldStream* stream = mStream;
  if (!stream) return false;
  ZnxIOSettings* settings = GetIOSettings();
  if (stream->GetCurrentSectionIndex() != -1) stream->CloseSection();
  for (int32_t index = stream->GetSectionCount() - 1; index >= 1; --index) {
    if (!stream->OpenEmbeddedSection(index - 1)) continue;
    if (!stream->OpenField("Summary")) {
      stream->CloseSection();
      continue;
    }
    if (stream->EnterBlock()) {
      const int32_t version = stream->ReadIntField("Version", 100);
      const bool isTemplate = stream->ReadIntField("Template", 0) != 0;
      const bool password = stream->ReadIntField("PasswordProtection", 0) != 0;
      // Without settings the fields are still read, so the stream advances the same way.
      if (settings) {
        settings->SetBoolProp(OpenAOption("Template").CStr(), isTemplate);
        settings->SetBoolProp(OpenAOption("Password_Enable").CStr(), password);
      }
      if (stream->OpenField("ContentCount")) {
        if (stream->EnterBlock()) {
          // A count missing from the block reads as 0 and still overwrites the option.
          for (const char* count : kOpenACounts) {
            const int32_t value = stream->ReadIntField(count, 0);
            if (settings) settings->SetIntProp(OpenACountOption(count).CStr(), value);
          }
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
      // Summaries from version 101 on carry the scene information.
      if (version > 100) {
        if (mSceneInfo) mSceneInfo->Destroy();
        mSceneInfo = ReadSceneInfoField();
      }
      // The take list sits inside the summary block, so it is read before the block is left.
      ReadTakeList();
      stream->LeaveBlock();
    }
    stream->CloseField();
    stream->CloseSection();
    if (section) *section = index;
    return true;
  }
  return false;
}

// Temporarily reads from the given stream, if any. If a section is already open, the answer comes
// from a scan, and only when parse is set. Otherwise a summary answers. Failing that, and only
// with parse, the first section is opened, scanned and closed, and the scan's own result is
// ignored. A borrowed stream is swapped back and the content reader unbound.
bool ZnxNativeReaderA::GetReadOptions(ZnxFieldStream* stream, bool parse) {
  if (!stream && !mStream) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  ZnxFieldStream* own = mStream;
  if (stream) mStream = stream;
  bool result = false;
  if (mStream->GetCurrentSectionIndex() != -1) {
    result = parse && ScanFileInfo();
  } else if (ReadSummary(nullptr)) {
    result = true;
  } else if (parse) {
    result = mStream->OpenFirstSection();
    if (result) {
      ScanFileInfo();
      mStream->CloseSection();
    }
  }
  if (stream) {
    mStream = own;
    UnbindContentReader();
  }
  return result;
}

// Opens the first section, with opened telling whether this call opened it, and reads the axis
// system, unit and time mode from its GlobalSettings block through a temporary object. It returns
// true even when no such block exists.
bool ZnxNativeReaderA::ReadGlobalSettingsAtOpen() {
  ZnxFieldStream* stream = mStream;
  bool opened = false;
  if (!stream || !OpenNativeFirstSection(stream, &opened)) return false;
  if (stream->OpenField("Objects")) {
    if (stream->EnterBlock()) {
      // The settings object is made only when there is a block to read into it: a file
      // without one (or a damaged one) then costs no object.
      if (stream->OpenField("GlobalSettings")) {
        ZnxGlobalSettings* temporary = nullptr;
        if (stream->EnterBlock()) {
          temporary = ZnxGlobalSettings::Create(mManager, "TempGlobalSettings");
          if (temporary) {
            ReadGlobalSettingsObject(temporary);
            mAxisSystem = temporary->GetAxisSystem();
            mSystemUnit = temporary->GetSystemUnit();
            mTimeMode = temporary->GetTimeMode();
          }
          stream->LeaveBlock();
        }
        stream->CloseField();
        if (temporary) temporary->Destroy();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  // Rewound so the full read starts from the top of the section.
  stream->RewindBlock();
  if (opened) stream->CloseSection();
  return true;
}

// Builds the statistics from the Definitions counts the content reader produces. A summary then
// adds each of its counts that the Definitions lack or hold as zero; "Media" counts as present
// when "Video" is held. Example: Definitions Model 1 with a summary of Model 9, Character 3 and
// Media 1 gives Model 1, Character 3 and Media 1.
bool ZnxNativeReaderA::ReadStatisticsAtOpen() {
  ZnxFieldStream* stream = mStream;
  if (!stream) return false;
  if (!mStatistics) mStatistics = ZnxNew<ZnxNativeStatistics>();
  // The counts of "Definitions" are read as the 7.x reader reads them, into its statistics.
  ZnxNativeReadContext* context = GetContentReader()->GetContext();
  // Cleared so the content reader builds its statistics afresh instead of keeping an earlier set.
  ZnxDelete(context->mStatistics);
  context->mStatistics = nullptr;
  if (!mContentReader->ReadStatisticsAtOpen()) return false;
  ZnxString type;
  int32_t typeCount = 0;
  for (int32_t i = 0; i < context->mStatistics->GetItemCount(); ++i) {
    if (context->mStatistics->GetItem(i, type, typeCount)) mStatistics->AddItem(type.CStr(), typeCount);
  }
  // The summary sits in a later section; the read opens the first one again.
  if (stream->GetCurrentSectionIndex() != -1) stream->CloseSection();
  // Without a summary, the Definitions counts stand alone and the call still succeeds.
  if (!ReadSummary(nullptr)) return true;
  const ZnxIOSettings* settings = GetIOSettings();
  auto held = [this](const char* name) {
    ZnxString item;
    int32_t count = 0;
    for (int32_t i = 0; i < mStatistics->GetItemCount(); ++i) {
      if (mStatistics->GetItem(i, item, count) && item == name && count > 0) return true;
    }
    return false;
  };
  for (const char* name : kOpenACounts) {
    // The summary's counts come back through the settings ReadSummary just wrote. Without settings
    // every count is 0 and nothing is added.
    const int32_t count = settings ? settings->GetIntProp(OpenACountOption(name).CStr(), 0) : 0;
    const bool present = held(name) || (std::strcmp(name, "Media") == 0 && held("Video"));
    if (count > 0 && !present) mStatistics->AddItem(name, count);
  }
  return true;
}
