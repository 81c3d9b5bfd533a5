#pragma once
// Test helper: the object records of a small 7.x scene file, written through the field
// stream writer (see znx_native_test_files.h for the file itself).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sdk/io/native/znx_field_stream.h"

using NativeTestBody = std::function<void(ZnxFieldStream&)>;

inline void NativeTestInts(ZnxFieldStream& w, const char* name, const std::vector<int32_t>& values) {
  w.BeginField(name);
  w.WriteIntArray(static_cast<int64_t>(values.size()), values.data());
  w.EndField();
}

inline void NativeTestDoubles(ZnxFieldStream& w, const char* name, const std::vector<double>& values) {
  w.BeginField(name);
  w.WriteDoubleArray(static_cast<int64_t>(values.size()), values.data());
  w.EndField();
}

// A scene file whose objects the body writes, without links.
inline void NativeTestRecords(ZnxFieldStream& w, const std::vector<const char*>& types,
                              const NativeTestBody& body) {
  w.BeginField("Documents");
  w.BeginBlock();
  w.WriteIntField("Count", 1);
  w.BeginField("Document");
  w.WriteInt64(1000);
  w.WriteString("Scene");
  w.WriteString("Scene");
  w.BeginBlock();
  w.WriteInt64Field("RootNode", 0);
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  w.BeginField("Definitions");
  w.BeginBlock();
  for (const char* type : types) {
    w.BeginField("ObjectType");
    w.WriteString(type);
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
  w.BeginField("Objects");
  w.BeginBlock();
  body(w);
  w.EndBlock();
  w.EndField();
}

// One record of the type with the name and sub-type; the body writes its block.
inline void NativeTestRecord(ZnxFieldStream& w, const char* type, int64_t id, const char* name,
                             const char* subType, const NativeTestBody& body) {
  w.BeginField(type);
  w.WriteInt64(id);
  w.WriteString((std::string(type) + "::" + name).c_str());
  w.WriteString(subType);
  w.BeginBlock();
  body(w);
  w.EndBlock();
  w.EndField();
}
