#pragma once
// The text view's format pass: every paragraph laid out into the view's line buffer with
// kerning, letter spacing, tab stops and bullets, broken where word wrap finds a break
// opportunity (after blanks and hyphens, around ideographs) or inside a word wider than the
// line, and placed left, right, centred or justified; inline images take their width and height.
// Lines of paragraphs that did not change since the last pass are kept. The host's wrap and
// reordering hooks and image substitutions are not offered yet.

namespace Calyxa::Orl {

class TextView;

class ParagraphFormatter {
 public:
  explicit ParagraphFormatter(TextView* view) : view_(view) {}

  // Rebuilds every line; false when memory ran out (the lines made so far stay).
  bool Format();

 private:
  TextView* view_;
};

}  // namespace Calyxa::Orl
