// What a version-5 file says of itself before the scene: the Summary with its content counts
// and take list, the scene information with its thumbnail, the object types of "Definitions",
// and the options an old-layout file gives by its own sections.

#include <algorithm>
#include <cstring>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_header_info.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_document_info.h"

namespace {

constexpr const char* kV5OptionGroup = "Import|AdvOptGrp|FileFormat|Znx|";

ZnxString V5HeaderOption(const char* name) { return ZnxString(kV5OptionGroup) + name; }

// The Summary's counts: the field name and the option's name.
struct V5HeaderCount {
  const char* mField;
  const char* mOption;
};
constexpr V5HeaderCount kV5HeaderCounts[] = {
    {"Model", "Model_Count"},         {"Device", "Device_Count"},         {"Character", "Character_Count"},
    {"Actor", "Actor_Count"},         {"Constraint", "Constraint_Count"}, {"Media", "Media_Count"},
};

// Runs body inside the named field's block when it has one; false when there is none.
template <typename Body>
bool V5HeaderInBlock(ZnxFieldStream* stream, const char* name, Body body) {
  if (!stream->OpenField(name)) return false;
  const bool entered = stream->EnterBlock();
  if (entered) {
    body();
    stream->LeaveBlock();
  }
  stream->CloseField();
  return entered;
}

}  // namespace

bool ZnxLegacyV5Reader::ReadSummary() {
  ZnxFieldStream* stream = mStream;
  ZnxIOSettings* settings = GetIOSettings();
  // Section 0 holds the scene; a summary is only looked for after it.
  for (int32_t index = stream->GetSectionCount() - 1; index >= 1; --index) {
    // A later section that cannot be read holds no scene: its report must not fail the read.
    const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
    if (!stream->OpenSection(index)) {
      if (mStatus) *mStatus = before;
      continue;
    }
    if (stream->GetFieldCount("Summary") == 0) {
      stream->CloseSection();
      continue;
    }
    V5HeaderInBlock(stream, "Summary", [&] {
      const int32_t version = stream->ReadIntField("Version", 100);
      const bool isTemplate = stream->ReadBoolField("Template", false);
      const bool password = stream->ReadBoolField("PasswordProtection", false);
      if (settings) {
        settings->SetBoolProp(V5HeaderOption("Template").CStr(), isTemplate);
        settings->SetBoolProp(V5HeaderOption("Password_Enable").CStr(), password);
      }
      V5HeaderInBlock(stream, "ContentCount", [&] {
        for (const V5HeaderCount& count : kV5HeaderCounts) {
          const int32_t value = stream->ReadIntField(count.mField, 0);
          if (settings) settings->SetIntProp(V5HeaderOption(count.mOption).CStr(), value);
        }
      });
      if (version >= 101) {
        if (mSceneInfo) mSceneInfo->Destroy();
        mSceneInfo = ReadSceneInfo();
      }
      ReadTakeList();
    });
    stream->CloseSection();
    return true;
  }
  return false;
}

ZnxDocumentInfo* ZnxLegacyV5Reader::ReadSceneInfo() {
  ZnxDocumentInfo* info = nullptr;
  V5HeaderInBlock(mStream, "SceneInfo", [&] {
    const ZnxString type(mStream->ReadStringField("Type", ""));
    info = ReadSceneInfoBody(type.CStr());
  });
  return info;
}

ZnxDocumentInfo* ZnxLegacyV5Reader::ReadSceneInfoBody(const char* type) {
  // The block's "Version", thumbnail (one value per picture byte, as the older layouts store
  // it) and "MetaData" texts; a type other than "UserData" gives none.
  return ReadNativeSceneInfoBlock(mStream, mManager, type);
}

bool ZnxLegacyV5Reader::ReadDefinitions(ZnxLegacyV5TypeList& types) {
  types.clear();
  if (IsOldLayout()) return true;
  V5HeaderInBlock(mStream, "Definitions", [&] {
    while (mStream->OpenField("ObjectType")) {
      const ZnxString type(mStream->ReadString());
      mStream->CloseField();
      // A list of a few dozen names at most in any real file; a damaged one cannot make the
      // search costly, since each name enters once.
      if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
    }
  });
  return true;
}

void ZnxLegacyV5Reader::ReadOldLayoutOptions() {
  ZnxFieldStream* stream = mStream;
  ZnxIOSettings* settings = GetIOSettings();
  stream->RewindBlock();
  auto setInt = [settings](const char* option, int32_t value) {
    if (settings) settings->SetIntProp(V5HeaderOption(option).CStr(), value);
  };
  if (settings) settings->SetBoolProp(V5HeaderOption("Password_Enable").CStr(), stream->HasPassword());
  setInt("Model_Count", stream->GetFieldCount("Model"));
  while (stream->OpenField("Model")) {
    const char* name = stream->ReadString();
    const char* colon = std::strrchr(name, ':');
    const bool isTemplate = std::strcmp(colon ? colon + 1 : name, "~znxexport~") == 0;
    stream->CloseField();
    if (isTemplate) {
      if (settings) settings->SetBoolProp(V5HeaderOption("Template").CStr(), true);
      break;
    }
  }
  setInt("Device_Count", stream->GetFieldCount("Device"));
  setInt("Character_Count", stream->GetFieldCount("CHARACTER"));
  setInt("Actor_Count", stream->GetFieldCount("ACTOR"));
  int32_t constraints = 0;
  V5HeaderInBlock(stream, "Constraints", [&] {
    while (stream->OpenField("Group")) {
      if (stream->EnterBlock()) {
        constraints += stream->GetFieldCount("Constraint");
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
  });
  setInt("Constraint_Count", constraints);
  int32_t media = 0;
  V5HeaderInBlock(stream, "Media", [&] {
    V5HeaderInBlock(stream, "Video", [&] {
      while (stream->OpenField("Video")) {
        if (stream->EnterBlock()) {
          if (std::strcmp(stream->ReadStringField("Type", ""), "Clip") == 0) ++media;
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
    });
  });
  setInt("Media_Count", media);
  ReadTakeList();
  V5HeaderInBlock(stream, "SceneGenericPersistence", [&] {
    if (mSceneInfo) mSceneInfo->Destroy();
    mSceneInfo = ReadSceneInfo();
  });
  stream->RewindBlock();
}
