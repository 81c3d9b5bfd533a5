// The formatter and the view's hit test against an independent model (testdata/wrap_model.py)
// over random paragraphs of the box font.

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Each field is written to the model's input in this order, space-separated, before a '|' and the
// text, and the same values set up the view below; size becomes twips (×20), width sets the view's
// width, align, indent, left, right and block go to the paragraph format, and a nonzero spacing
// sets letter spacing.
struct WrapCase {
  int size, width, align, indent, left, right, block, spacing;
  std::string text;  // '~' for a tab
};

// The fixed seed makes both the model and the engine see the same cases on every run. Spacing is
// nonzero in about one case in four. Each of 1 to 12 words has 1 to 15 characters, each a '-' one
// time in 13 and otherwise one of the eight letters. Between words the gap is a tab ('~'), two
// spaces or a '-' one time in ten each, and a single space otherwise. No gap follows the last
// word.
std::vector<WrapCase> MakeWrapCases(size_t count) {
  std::mt19937 random(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const char letters[] = "abcdefWi";
  std::vector<WrapCase> cases;
  for (size_t i = 0; i < count; ++i) {
    WrapCase c{pick(10, 30), pick(100, 600), pick(0, 3), pick(-10, 20), pick(0, 20), pick(0, 20), pick(0, 10),
               pick(0, 3) == 0 ? pick(1, 40) : 0, std::string()};
    const int words = pick(1, 12);
    for (int w = 0; w < words; ++w) {
      const int n = pick(1, 15);
      for (int k = 0; k < n; ++k) c.text += pick(0, 12) == 0 ? '-' : letters[pick(0, 7)];
      if (w + 1 < words) {
        const int gap = pick(0, 9);
        c.text += gap == 0 ? "~" : gap == 1 ? "  " : gap == 2 ? "-" : " ";
      }
    }
    cases.push_back(c);
  }
  return cases;
}

class WrapModelTest : public Testing::KitTest {};

TEST_F(WrapModelTest, LinesAndHitsMatchTheModel) {
  const std::vector<WrapCase> cases = MakeWrapCases(500);
  char path[] = "/tmp/vistrel_wrap_XXXXXX";
  // mkstemp only creates a unique file here; its descriptor is closed because the stream below
  // reopens the file by path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    // The inner scope closes the stream, so every case is flushed to the file before the child
    // process reads it.
    std::ofstream out(path);
    for (const WrapCase& c : cases) {
      out << c.size << ' ' << c.width << ' ' << c.align << ' ' << c.indent << ' ' << c.left << ' ' << c.right << ' '
          << c.block << ' ' << c.spacing << '|' << c.text << '\n';
    }
  }
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/wrap_model.py";
  Testing::ChildResult run = Testing::RunChildProcess({Testing::Python3(), script, path});
  // The file is removed before the exit code is checked, so a failing model run does not leave it
  // behind.
  std::remove(path);
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  // For each case, in order, the model prints its line records, then one line starting "hits",
  // then "end".
  std::istringstream model(run.Output);

  FontHandle* handle = Testing::MakeBoxFontHandle();
  size_t mismatches = 0;
  for (const WrapCase& c : cases) {
    std::vector<std::string> expected;
    std::string hitsExpected;
    // The loop also stops at the end of the output, so a model that prints too little leaves this
    // case's expectations empty and it counts as a mismatch instead of hanging.
    for (std::string line; std::getline(model, line) && line != "end";) {
      if (line.rfind("hits", 0) == 0) {
        hitsExpected = line;
      } else {
        expected.push_back(line);
      }
    }
    TextView* view = new TextView(nullptr, nullptr, nullptr);
    TextFormat format;
    format.InitByDefaultValues();
    format.SetFontHandle(handle);
    format.SetFontSizeTwips(uint16_t(c.size * 20));
    if (c.spacing) format.SetLetterSpacing(float(c.spacing));
    view->GetDocument()->SetDefaultTextFormat(format);
    ParagraphFormat paragraph;
    paragraph.InitByDefaultValues();
    paragraph.SetAlignment(ParagraphFormat::Align(c.align));
    paragraph.SetIndent(int16_t(c.indent));
    paragraph.SetLeftMargin(uint16_t(c.left));
    paragraph.SetRightMargin(uint16_t(c.right));
    paragraph.SetBlockIndent(uint16_t(c.block));
    view->GetDocument()->SetDefaultParagraphFormat(paragraph);
    std::string text = c.text;
    for (char& ch : text) ch = ch == '~' ? '\t' : ch;
    view->GetDocument()->SetText(text.c_str());
    // The view is c.width * 20 + 80 wide, so width 100 gives 2080. The height is far larger than
    // any generated case needs.
    view->SetViewRect(Render::RectF{0, 0, float(c.width * 20 + 80), 100000});
    view->SetWordWrap(true);
    std::vector<std::string> actual;
    for (uint32_t i = 0; i < view->GetNumLines(); ++i) {
      const Line* l = view->GetLineBuffer().GetLine(i);
      // One record per line: text position, length, x, width, height and y, in the format the
      // model prints.
      actual.push_back(std::to_string(l->GetTextPosition()) + ' ' + std::to_string(l->GetTextLength()) + ' ' +
                       std::to_string(l->GetX()) + ' ' + std::to_string(l->GetWidth()) + ' ' +
                       std::to_string(l->GetHeight()) + ' ' + std::to_string(l->GetY()));
    }
    const Line* last = view->GetLineBuffer().GetLine(view->GetNumLines() - 1);
    std::string hits = "hits";
    // With no lines, last is null and the grid covers only the rows below 80.
    const int total = last ? last->GetY() + int(last->GetHeight()) : 0;
    // The probe grid has rows every 61 from 0 up to 80 past the text's bottom, and columns every
    // 197 below 12500. With total 300 that gives rows 0, 61, …, 366 (seven rows) and 64 columns
    // each.
    for (int gy = 0; gy < total + 80; gy += 61) {
      for (int gx = 0; gx < 12500; gx += 197) hits += ' ' + std::to_string(view->GetCharIndexAtPoint(float(gx), float(gy)));
    }
    view->Release();
    const bool same = actual == expected && hits == hitsExpected;
    // Every mismatch is counted, but only the first three print their case, so a broken formatter
    // does not flood the log.
    if (!same && ++mismatches <= 3) {
      ADD_FAILURE() << "size " << c.size << " width " << c.width << " align " << c.align << " indent " << c.indent
                    << " left " << c.left << " right " << c.right << " block " << c.block << " spacing " << c.spacing
                    << " text \"" << c.text << "\"\n"
                    << ::testing::PrintToString(actual) << "\nmodel:\n"
                    << ::testing::PrintToString(expected) << (hits == hitsExpected ? "" : "\nhits differ");
    }
  }
  EXPECT_EQ(mismatches, 0u);
  handle->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
