#pragma once
// Test helper: a manager with an exporter and a small scene, exported by the native writers,
// and a reader of the written fields as a tree built from the field stream's navigation.
// Whole-scene round trips (write, read back with the native readers, compare scene dumps)
// belong beside these tests once the 7.x read driver and the object-kind sections exist;
// until then the tests check the written records, fields and values.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

// One field of a written file: its values as text and its nested fields, grouped by name in
// the order the names first appear.
struct WrittenField {
  std::string mName;
  std::vector<std::string> mValues;
  std::vector<WrittenField> mChildren;

  // The occurrences of a child field, in file order.
  std::vector<const WrittenField*> All(const std::string& name) const {
    std::vector<const WrittenField*> found;
    for (const WrittenField& child : mChildren)
      if (child.mName == name) found.push_back(&child);
    return found;
  }
  const WrittenField* Get(const std::string& name, size_t occurrence = 0) const {
    std::vector<const WrittenField*> found = All(name);
    return occurrence < found.size() ? found[occurrence] : nullptr;
  }
  std::string Value(size_t index) const { return index < mValues.size() ? mValues[index] : "<none>"; }
};

// The field's values joined by spaces, numbers without trailing zeros ("0.5", "2"; "-0" as
// "0"); "<none>" without a field.
inline std::string WrittenValues(const WrittenField* field) {
  if (!field) return "<none>";
  std::string out;
  for (std::string value : field->mValues) {
    if (value.find('.') != std::string::npos) {
      while (value.back() == '0') value.pop_back();
      if (value.back() == '.') value.pop_back();
    }
    if (value == "-0") value = "0";
    out += (out.empty() ? "" : " ") + value;
  }
  return out;
}

inline void ReadWrittenBlock(ZnxFieldStream& r, WrittenField& into, int32_t depth) {
  const int32_t names = r.GetFieldNameCount();
  for (int32_t n = 0; n < names; ++n) {
    const std::string name = r.GetFieldName(n);
    const int32_t count = r.GetFieldCount(name.c_str());
    for (int32_t k = 0; k < count; ++k) {
      if (!r.OpenFieldAt(n, k)) continue;
      WrittenField field;
      field.mName = name;
      const int32_t values = r.GetValueCount();
      for (int32_t v = 0; v < values; ++v) {
        const char type = r.GetValueType();
        switch (type) {
          case 'S': field.mValues.push_back(r.ReadString()); break;
          case 'I': field.mValues.push_back(std::to_string(r.ReadInt())); break;
          case 'L': field.mValues.push_back(std::to_string(r.ReadInt64())); break;
          case 'Y': field.mValues.push_back(std::to_string(r.ReadShort())); break;
          case 'C':
          case 'Z': field.mValues.push_back(std::to_string(r.ReadByte())); break;
          case 'F': field.mValues.push_back(std::to_string(r.ReadFloat())); break;
          case 'D': field.mValues.push_back(std::to_string(r.ReadDouble())); break;
          case 'R': {
            int32_t length = 0;
            r.ReadRaw(&length);
            field.mValues.push_back("raw:" + std::to_string(length));
            break;
          }
          case 'd': {
            // Typed arrays of numbers give their values, so tests can check them.
            int32_t elements = 0;
            const double* data = r.ReadDoubleArray(&elements, type);
            for (int32_t e = 0; data && e < elements; ++e) field.mValues.push_back(std::to_string(data[e]));
            break;
          }
          case 'i': {
            int32_t elements = 0;
            const int32_t* data = r.ReadIntArray(&elements, type);
            for (int32_t e = 0; data && e < elements; ++e) field.mValues.push_back(std::to_string(data[e]));
            break;
          }
          default: {
            int32_t elements = 0;
            r.ReadUnsignedCharArray(&elements, type);
            if (elements == 0) r.ReadDoubleArray(&elements, type);
            field.mValues.push_back(std::string("array:") + type);
            break;
          }
        }
      }
      if (depth < 32 && r.HasBlock() && r.EnterBlock()) {
        ReadWrittenBlock(r, field, depth + 1);
        r.LeaveBlock();
      }
      r.CloseField();
      into.mChildren.push_back(std::move(field));
    }
  }
}

// Reads every field of the first section of a native file. The version decides the form.
inline WrittenField ReadWrittenFile(const std::string& path, int32_t* version = nullptr, bool* binary = nullptr) {
  WrittenField top;
  for (bool wide : {true, false}) {
    ZnxStatus status;
    ZnxFieldStream r(&status, wide);
    r.SetVersion7Mode(true);
    if (!r.OpenFile(path.c_str(), nullptr, false, true, nullptr)) continue;
    if (version) *version = r.GetFileVersion();
    if (binary) *binary = r.IsBinary();
    ReadWrittenBlock(r, top, 0);
    r.Close();
    return top;
  }
  ADD_FAILURE() << "cannot read " << path;
  return top;
}

class NativeWriterScene : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mExporter = ZnxExporter::Create(mManager, "exporter");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(mSettings, nullptr);
    mScene = ZnxScene::Create(mManager, "Scene One");
    mCube = ZnxNode::Create(mScene, "Cube");
    mScene->GetRootNode()->AddChild(mCube);
  }
  void TearDown() override { mManager->Destroy(); }

  // Writer ids of the registry: 0 to 2 the 7.x writer (binary, ASCII, encrypted), 3 to 5 the
  // 6.x writer.
  bool Export(const std::string& name, int32_t writerId, const char* version, ZnxDocument* document = nullptr) {
    mPath = mFolder.Sub(name);
    mExporter->Initialize(mPath.c_str(), writerId, mSettings);
    // The writer sets its default options when it is made; choices that differ go here.
    if (mAfterInitialize) mAfterInitialize();
    mExporter->SetExportVersion(version, 0);
    return mExporter->Export(document ? document : mScene);
  }
  // Sets a writer option the way callers do. The setter answers false when the option already
  // shows the value through its class template, so the value read back is what is checked.
  void SetOption(const char* name, bool value) {
    const std::string path = std::string("Export|AdvOptGrp|Znx|") + name;
    ASSERT_TRUE(mSettings->GetOption(path.c_str()).IsValid()) << name;
    mSettings->SetBoolProp(path.c_str(), value);
    ASSERT_EQ(mSettings->GetBoolProp(path.c_str(), !value), value) << name;
  }
  std::string ExportStatus() { return mExporter->GetStatus().GetErrorString(); }

  std::function<void()> mAfterInitialize;
  ZnxTestFolder mFolder;
  std::string mPath;
  ZnxManager* mManager = nullptr;
  ZnxExporter* mExporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxNode* mCube = nullptr;
};
