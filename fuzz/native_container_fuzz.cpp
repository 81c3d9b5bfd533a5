// libFuzzer target: the native container around the record tree. Opens arbitrary bytes with
// checksums on and the header extension read, visits every section's footer and version, tries
// the password record, and feeds the same bytes to the container's own text parsers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_native_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;

  // The text parsers see the input as one NUL-terminated line.
  const std::string text(reinterpret_cast<const char*>(bytes), length);
  ZnxNativeContainer::ParseAsciiHeaderLine(text.c_str());
  ZnxCreationTime time;
  ZnxNativeContainer::ParseCreationTime(text.c_str(), &time);
  ZnxNativeContainer::UnscramblePassword(text.c_str(), static_cast<int64_t>(length));

  ZnxStatus status;
  ZnxFieldStream stream(&status, flags & 1);
  stream.SetVersion7Mode(flags & 2);
  ZnxFileHeaderInfo info;
  if (!stream.OpenMemory(bytes, static_cast<int64_t>(length), nullptr, flags & 4, flags & 8, &info)) return 0;
  int32_t major = 0, minor = 0, revision = 0;
  ZnxFieldStream::SplitVersionNumber(stream.GetFileVersion(), &major, &minor, &revision);
  for (int32_t e = 0; e < stream.GetEmbeddedSectionCount(); ++e) stream.GetEmbeddedVersion(e);
  for (int32_t section = 0; section < stream.GetSectionCount(); ++section) {
    stream.GetSectionStart(section);
    stream.ResetSection();
    if (!stream.OpenSection(section)) continue;
    stream.GetCurrentSectionVersion();
    if (stream.HasPassword()) {
      stream.CheckPassword("");
      stream.CheckPassword("secret");
    }
    stream.CloseSection();
  }
  stream.Close();
  return 0;
}
