#pragma once
// The text view's format pass: every paragraph laid out into the view's line buffer with
// kerning, letter spacing, tab stops and bullets, broken where word wrap finds a break
// opportunity (after blanks and hyphens, around ideographs) or inside a word wider than the
// line, and placed left, right, centred or justified; inline images take their width and height.
// Lines of paragraphs that did not change since the last pass are kept. The view's listener may
// break lines itself (its word-wrap hook, offered line by line through the line formatter) and
// reorder paragraphs for right-to-left text (its reordering hook). Image substitutions are not
// offered yet.

#include <cstdint>
#include <vector>

namespace Calyxa::Orl {

class LineFormatter;
class Paragraph;
class TextView;

class ParagraphFormatter {
 public:
  explicit ParagraphFormatter(TextView* view) : view_(view) {}

  // Rebuilds every line; false when memory ran out (the lines made so far stay).
  bool Format();

 private:
  // What the reordering hook fills, kept for the pass and grown for longer paragraphs.
  struct BidiBuffers {
    std::vector<char16_t> Visual;
    std::vector<uint32_t> Map;
    std::vector<uint8_t> Levels;
    std::vector<int64_t> Sources;
  };
  // Asks the listener to reorder the paragraph; when it does, the formatter lays the paragraph
  // out in display order, right to left.
  void ReorderParagraph(const Paragraph* paragraph, LineFormatter* formatter, BidiBuffers* buffers);

  TextView* view_;
};

}  // namespace Calyxa::Orl
