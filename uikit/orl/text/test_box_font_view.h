#pragma once
// A fixture for tests of a text view on its own: a view without a movie, set in the 12 px box
// font (text_test_fonts.h) with the default text and paragraph formats.

#include "uikit/kernel/test_support.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

namespace Calyxa::Testing {

class BoxFontViewTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    handle_ = MakeBoxFontHandle();
    view_ = new Orl::TextView(nullptr, nullptr, nullptr);
    Orl::TextFormat format;
    format.InitByDefaultValues();
    format.SetFontHandle(handle_);
    format.SetFontSizeTwips(240);
    view_->GetDocument()->SetDefaultTextFormat(format);
    Orl::ParagraphFormat paragraph;
    paragraph.InitByDefaultValues();
    view_->GetDocument()->SetDefaultParagraphFormat(paragraph);
  }
  void TearDown() override {
    view_->Release();
    handle_->Release();
    KitTest::TearDown();
  }
  // A text area of width x height twips inside the 40-twip gutters.
  void Area(float width, float height) { view_->SetViewRect(Render::RectF{0, 0, width + 80, height + 80}); }

  Orl::FontHandle* handle_ = nullptr;
  Orl::TextView* view_ = nullptr;
};

}  // namespace Calyxa::Testing
