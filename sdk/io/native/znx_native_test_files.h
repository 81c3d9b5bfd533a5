#pragma once
// Test helper: writes a small native file through the field stream writer, with the body a test
// gives, in the version and record width a test asks for.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"

struct ZnxNativeTestFile {
  int32_t mVersion = 7500;
  bool mBinary = true;
  const char* mPassword = nullptr;
};

inline bool WriteNativeTestFile(const std::string& path, const ZnxNativeTestFile& form,
                                const std::function<void(ZnxFieldStream&)>& body) {
  ZnxStatus status;
  const bool wide = form.mVersion >= 7500;
  ZnxFieldStream w(&status, wide);
  w.SetVersion7Mode(form.mVersion >= 7000);
  ZnxFileHeaderInfo info;
  info.mFileVersion = form.mVersion;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, form.mBinary, false, &info)) {
    ADD_FAILURE() << status.GetErrorString();
    return false;
  }
  if (form.mPassword) {
    EXPECT_TRUE(w.WritePassword(form.mPassword));
  }
  if (body) body(w);
  EXPECT_FALSE(status.Error()) << status.GetErrorString();
  return w.Close();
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
