#pragma once
// Test helper: version-5 files written with the field-stream writer (5800, 32-bit record
// headers, binary or ASCII; other versions are written as 5800 and restamped), and a reader set
// up as the importer sets it up, with the read steps a test asks for.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

struct ZnxLegacyV5TestFile {
  int32_t mVersion = 5800;
  bool mBinary = true;
  const char* mPassword = nullptr;
};

inline bool WriteLegacyV5TestFile(const std::string& path, const ZnxLegacyV5TestFile& form,
                                  const std::function<void(ZnxFieldStream&)>& body) {
  ZnxNativeTestFile written;
  written.mVersion = 5800;
  written.mBinary = form.mBinary;
  written.mPassword = form.mPassword;
  if (!WriteNativeTestFile(path, written, body)) return false;
  return form.mVersion == 5800 || RestampNativeTestFile(path, 5800, form.mVersion, form.mBinary);
}

// "Name": "Type::name" { ... } as the version-5 writer frames an object.
inline void WriteLegacyV5Object(ZnxFieldStream& w, const char* field, const char* name, const char* subType,
                                const std::function<void()>& body) {
  w.BeginField(field);
  w.WriteString(name);
  if (subType) w.WriteString(subType);
  w.BeginBlock();
  if (body) body();
  w.EndBlock();
  w.EndField();
}

// A "Channel" field holding one default per child channel ("X", "Y", "Z" ...).
inline void WriteLegacyV5Channel(ZnxFieldStream& w, const char* name, std::initializer_list<double> defaults) {
  static const char* const kAxes[] = {"X", "Y", "Z", "W"};
  w.BeginField("Channel");
  w.WriteString(name);
  w.BeginBlock();
  int32_t axis = 0;
  for (double value : defaults) {
    w.BeginField("Channel");
    w.WriteString(axis < 4 ? kAxes[axis] : "?");
    w.BeginBlock();
    w.WriteDoubleField("Default", value);
    w.EndBlock();
    w.EndField();
    ++axis;
  }
  w.EndBlock();
  w.EndField();
}

// A manager, import options as the importer fills them, and a scene to read into.
class LegacyV5ReaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxLegacyV5Reader* NewReader() {
    mStatus.Clear();
    auto* reader = new ZnxLegacyV5Reader(mManager, nullptr, 0, &mStatus);
    reader->SetIOSettings(mSettings);
    return reader;
  }

  // Opens, gathers the read options (unless told not to) and reads; the read's result.
  bool ReadFile(const std::string& path, bool readOptions = true) {
    std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
    if (!reader->FileOpen(path.c_str())) return false;
    if (readOptions) reader->GetReadOptions(true);
    const bool read = reader->Read(mScene);
    reader->FileClose();
    return read;
  }

  ZnxManager* mManager = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxStatus mStatus;
};
