#pragma once
// Test helper: the sections and declarations of a small 6.x scene file, written field by field
// through the field stream writer (see znx_native_test_files.h for the file itself).

#include <functional>
#include <string>
#include <vector>

#include "sdk/io/native/znx_field_stream.h"

inline void Read6Document(ZnxFieldStream& w, const char* name) {
  w.BeginField("Document");
  w.WriteString("");
  w.BeginBlock();
  w.WriteStringField("Name", name);
  w.EndBlock();
  w.EndField();
}

inline void Read6Definitions(ZnxFieldStream& w, const std::vector<const char*>& types) {
  w.BeginField("Definitions");
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  for (const char* type : types) {
    w.BeginField("ObjectType");
    w.WriteString(type);
    w.BeginBlock();
    w.WriteIntField("Count", 1);
    w.EndBlock();
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

// One declaration; body writes its block's fields.
inline void Read6Declare(ZnxFieldStream& w, const char* type, const char* name, const char* subType,
                  const std::function<void()>& body = nullptr) {
  w.BeginField(type);
  w.WriteString((std::string(type) + "::" + name).c_str());
  w.WriteString(subType);
  w.BeginBlock();
  if (body) body();
  w.EndBlock();
  w.EndField();
}

inline void Read6Translation(ZnxFieldStream& w, double x, double y, double z) {
  w.BeginField("Properties60");
  w.BeginBlock();
  w.BeginField("Property");
  w.WriteString("Lcl Translation");
  w.WriteString("Lcl Translation");
  w.WriteString("A");
  w.WriteDouble(x), w.WriteDouble(y), w.WriteDouble(z);
  w.EndField();
  w.EndBlock();
  w.EndField();
}

inline void Read6Connections(ZnxFieldStream& w, const std::vector<std::vector<const char*>>& links) {
  w.BeginField("Connections");
  w.BeginBlock();
  for (const auto& link : links) {
    w.BeginField("Connect");
    for (const char* value : link) w.WriteString(value);
    w.EndField();
  }
  w.EndBlock();
  w.EndField();
}

// A field of plain values, as the 6.x layout stores its data.
inline void Read6Doubles(ZnxFieldStream& w, const char* name, const std::vector<double>& values) {
  w.BeginField(name);
  for (double value : values) w.WriteDouble(value);
  w.EndField();
}

inline void Read6Ints(ZnxFieldStream& w, const char* name, const std::vector<int32_t>& values) {
  w.BeginField(name);
  for (int32_t value : values) w.WriteInt(value);
  w.EndField();
}
