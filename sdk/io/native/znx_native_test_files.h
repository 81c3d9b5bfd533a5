#pragma once
// Test helper: writes a small native file through the field stream writer, with the body a test
// gives, in the version and record width a test asks for.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"

struct ZnxNativeTestFile {
  int32_t mVersion = 7500;
  bool mBinary = true;
  const char* mPassword = nullptr;
};

// Files of 6.x versions other than 6100 (such as 6000) come from older products; the writer
// makes only 6100, so such a file is written as 6100 and its version stamps (binary magic or
// ASCII header line, "ZNXVersion" and the section footer) are then changed to the one asked for.
inline bool RestampNativeTestFile(const std::string& path, int32_t from, int32_t to, bool binary) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
  }
  auto replace = [&bytes](const std::string& was, const std::string& now) {
    const size_t at = bytes.find(was);
    if (at == std::string::npos) return false;
    bytes.replace(at, was.size(), now);
    return true;
  };
  auto little = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto header = [](int32_t v) {
    char text[64];
    std::snprintf(text, sizeof(text), "; ZNX %d.%d.%d project file", v / 1000, (v % 1000) / 100, v % 100);
    return std::string(text);
  };
  bool ok = true;
  if (binary) {
    if (bytes.size() < 27 + 144) return false;
    std::memcpy(&bytes[23], &to, 4);
    ok = replace(std::string("ZNXVersion") + "I" + little(from), std::string("ZNXVersion") + "I" + little(to));
    const size_t footer = bytes.size() - (bytes.size() % 16) - 144;
    int32_t stamped = 0;
    std::memcpy(&stamped, &bytes[footer + 4], 4);
    if (stamped == from) std::memcpy(&bytes[footer + 4], &to, 4);
  } else {
    ok = replace(header(from), header(to)) &&
         replace("ZNXVersion: " + std::to_string(from), "ZNXVersion: " + std::to_string(to));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return ok && static_cast<bool>(out);
}

inline bool WriteNativeTestFile(const std::string& path, const ZnxNativeTestFile& form,
                                const std::function<void(ZnxFieldStream&)>& body) {
  ZnxStatus status;
  const bool older6 = form.mVersion >= 6000 && form.mVersion < 7000 && form.mVersion != 6100;
  const int32_t written = older6 ? 6100 : form.mVersion;
  const bool wide = written >= 7500;
  ZnxFieldStream w(&status, wide);
  w.SetVersion7Mode(written >= 7000);
  ZnxFileHeaderInfo info;
  info.mFileVersion = written;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, form.mBinary, false, &info)) {
    ADD_FAILURE() << status.GetErrorString();
    return false;
  }
  if (form.mPassword) {
    EXPECT_TRUE(w.WritePassword(form.mPassword));
  }
  if (body) body(w);
  EXPECT_FALSE(status.Error()) << status.GetErrorString();
  if (!w.Close()) return false;
  if (older6) return RestampNativeTestFile(path, written, form.mVersion, form.mBinary);
  return true;
}

// One "P" entry of a "Properties70" block with the leading texts; the caller writes the values.
inline void BeginP(ZnxFieldStream& w, const char* name, const char* type, const char* dataType,
                   const char* flags) {
  w.BeginField("P");
  w.WriteString(name);
  w.WriteString(type);
  w.WriteString(dataType);
  w.WriteString(flags);
}
