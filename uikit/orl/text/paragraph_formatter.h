#pragma once
// The least form of the text view's format pass: every paragraph laid out from the left margin
// (or right-aligned or centred), broken at spaces when word wrap is on, into the view's line
// buffer. Justification, tab stops, bullets, images and text reordering come with the full
// formatter.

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
