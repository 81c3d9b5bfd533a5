#pragma once
// For tests that place real glyphs: the DejaVu Sans DefineFont3 (id 1) and the DefineText2 of
// "Hello, World" / "Hello" (id 2) that the text tests' Python writer makes, as whole tag records
// to add to a movie of the test's own, and a field of "Hi" in that font.

#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/test_swf_writer.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Calyxa::Testing {

// The whole records (header and body) of the tags of `type` in an uncompressed SWF file.
inline std::vector<SwfBytes> SwfTagsOfType(const std::vector<uint8_t>& file, uint16_t type) {
  std::vector<SwfBytes> found;
  if (file.size() < 9 || std::memcmp(file.data(), "FWS", 3) != 0) return found;
  const size_t rectBits = 5 + 4 * size_t(file[8] >> 3);
  size_t p = 8 + (rectBits + 7) / 8 + 4;
  while (p + 2 <= file.size()) {
    const uint16_t code = uint16_t(file[p] | (file[p + 1] << 8));
    size_t header = 2, length = code & 0x3F;
    if (length == 0x3F) {
      if (p + 6 > file.size()) break;
      length = size_t(file[p + 2]) | size_t(file[p + 3]) << 8 | size_t(file[p + 4]) << 16 | size_t(file[p + 5]) << 24;
      header = 6;
    }
    if (length > file.size() - p - header) break;
    if ((code >> 6) == type) found.emplace_back(file.begin() + long(p), file.begin() + long(p + header + length));
    if ((code >> 6) == 0) break;
    p += header + length;
  }
  return found;
}

// Writes the Python writer's movie to `path` and takes its font and text tags; false where
// python3 with fonttools or fonts-dejavu-core is missing.
inline bool DejaVuHelloTags(const std::string& path, SwfBytes* font, SwfBytes* text) {
  const ChildResult made =
      RunChildProcess({Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/text/testdata/text_to_swf.py",
                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", path});
  if (made.ExitCode != 0) return false;
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::vector<SwfBytes> fonts = SwfTagsOfType(file, 75), texts = SwfTagsOfType(file, 33);
  if (fonts.size() != 1 || texts.size() != 1) return false;
  *font = fonts[0];
  *text = texts[0];
  return true;
}

// A read-only field `id` of "Hi" in black 20 px outlines of the DejaVu font (id 1), 44 x 30 pixels.
inline SwfBytes DejaVuHiFieldTag(uint16_t id) {
  SwfEditText field;
  field.id = id;
  field.xMax = 880;
  field.yMax = 600;
  field.fontId = 1;
  field.fontHeight = 400;
  field.color = 0x000000FF;
  field.readOnly = true;
  field.useOutlines = true;
  field.hasText = true;
  field.initialText = "Hi";
  return field.Tag();
}

}  // namespace Calyxa::Testing
