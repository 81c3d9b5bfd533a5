// A script's bitmap-data draw of a sprite, on the real driver (Mesa's llvmpipe, headless): the
// sprite holds a red square, a static text in DejaVu Sans (the text tests' Python writer) and a
// text field in the same font. The movie is displayed through the OpenGL back end and read back,
// and the same sprite is drawn into a drawable image of the movie's drawable-image context
// through the sprite's place on the screen. Both pictures must agree pixel for pixel (within the
// blending's rounding) and show the square and the text, also when the field's text was set just
// before the draw, and with a colour transform or a blend mode given to the draw (which replace
// the sprite's own); a clip rectangle keeps the draw to its part. The scenario runs in a child process: the driver keeps threads and
// allocations until it ends.

#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/text/test_dejavu_hello_tags.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/image/render_interfaces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

constexpr int kWidth = 224, kHeight = 64;
constexpr int32_t kTwips = 20;

// A filled square of `size` pixels with its corner at the shape's origin.
Testing::SwfBytes SquareTag(uint16_t id, int32_t size, uint32_t color) {
  const std::vector<Testing::SwfFillStyle> fills = {Testing::SwfFillStyle::Solid(color)};
  const std::vector<Testing::SwfLineStyle> lines;
  Testing::SwfShapeRecords records(32, fills.size(), lines.size());
  const int32_t s = size * kTwips;
  records.Change(true, 0, 0, -1, 1);
  records.Line(s, 0);
  records.Line(0, s);
  records.Line(-s, 0);
  records.Line(0, -s);
  const int32_t bounds[4] = {0, s, 0, s};
  return Testing::SwfDefineShapeTag(32, id, bounds, fills, lines, records.Finish());
}

Testing::SwfBytes Place(uint16_t depth, uint16_t id, int32_t x, int32_t y) {
  Testing::SwfPlace p;
  p.depth = depth;
  p.id = id;
  p.matrix = true;
  p.tx = x * kTwips;
  p.ty = y * kTwips;
  return Testing::SwfPlaceTag(p);
}

class MovieDrawableImagesTest : public Testing::MovieTestBase {
 protected:
  // Sprite 11: the Python writer's DefineFont3 (1) and DefineText2 (2) at its origin and a red
  // square (10) beside them; placed at (6, 4) on the main timeline.
  bool MakeMovie(Testing::SwfMovie* m) {
    Testing::SwfBytes fontTag, textTag;
    if (!Testing::DejaVuHelloTags(folder_.PathOf("hello.swf"), &fontTag, &textTag)) return false;
    m->XMax = kWidth * kTwips;
    m->YMax = kHeight * kTwips;
    m->Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    m->Tags.push_back(fontTag);
    m->Tags.push_back(textTag);
    m->Tags.push_back(SquareTag(10, 24, 0xFFE02010u));
    m->Tags.push_back(Testing::DejaVuHiFieldTag(3));
    Testing::SwfPlace text;
    text.depth = 2;
    text.id = 2;
    text.matrix = true;
    m->Tags.push_back(Testing::SwfDefineSpriteTag(11, 1, {Place(1, 10, 180, 20), Testing::SwfPlaceTag(text), Place(3, 3, 120, 30),
                                                          Testing::SwfShowFrameTag(), Testing::SwfEndTag()}));
    m->Tags.push_back(Place(1, 11, 6, 4));
    m->Tags.push_back(Testing::SwfShowFrameTag());
    m->Tags.push_back(Testing::SwfEndTag());
    return true;
  }

  std::string Scenario(const Testing::SwfMovie& swf) {
    Testing::DrawnMovieTarget target;
    const std::string opened = target.Open("drawn bitmap", kWidth, kHeight);
    if (!opened.empty()) return opened;
    // The host: the back end on this thread, which is also the movie's.
    Render::RenderInterfaceProvider host(target.GetHal());

    MovieDefImpl* def = FromBytes(swf.Bytes(), LoaderImpl::Load_WaitCompletion);
    DRAWN_CHECK(def, "movie loaded");
    MovieImpl* movie = Play(def);
    DRAWN_CHECK(movie, "movie made");
    movie->SetRenderInterfaceProvider(&host);
    target.FitViewport(movie);
    movie->SetBackgroundColor(0xFFFFFFFFu);
    auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
    DRAWN_CHECK(main, "a main timeline");
    movie->Advance(0.0f, 0, true);
    DisplayObject* sprite = main->GetDisplayList().GetDisplayObjectAtDepth(1);
    DRAWN_CHECK(sprite && sprite->GetType() == DisplayObject::Type_Sprite, "the sprite placed");

    Render::DrawableImageContext* images = movie->GetDrawableImageContext();
    DRAWN_CHECK(images && movie->GetDrawableImageContext() == images, "one drawable-image context per movie");
    Render::DrawableImage* image = Render::DrawableImage::Create(Render::Format_R8G8B8A8, {kWidth, kHeight}, false, 0xFFFFFFFFu, images);
    DRAWN_CHECK(image && image->GetRenderTarget(), "an image with a render target of the host's back end");

    // The sprite's place on the screen: its matrix and its ancestors', the view's included.
    Render::TreeNode* node = sprite->GetRenderNode();
    DRAWN_CHECK(node, "the sprite's render node");
    Render::Matrix2x4 world = static_cast<const Render::TreeNodeData*>(node->GetData())->GetMatrix2D();
    for (Render::TreeNode* up = node->GetParent(); up; up = up->GetParent()) {
      world.Append(static_cast<const Render::TreeNodeData*>(up->GetData())->GetMatrix2D());
    }
    image->Draw(node, world, Render::Cxform(), 1, nullptr);

    // The image against the screen drawn from the next capture: `pass` names the step, `square`
    // is the square's colour.
    auto compare = [&](Render::DrawableImage* drawn, const std::string& pass, uint32_t square) -> std::string {
      movie->Capture(false);
      const std::string shown = target.Draw(movie);
      if (!shown.empty()) return pass + ": " + shown;
      std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
      size_t written = 0;
      DRAWN_CHECK(drawn->GetPixels(Render::Rect{0, 0, kWidth, kHeight}, pixels.data(), pixels.size(), &written) && written == pixels.size(),
                  pass + ": the image's pixels");
      int red = 0, ink = 0, worst = 0;
      std::string where;
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const uint32_t p = pixels[size_t(y) * kWidth + x] & 0x00FFFFFFu, screen = target.At(x, y);
          for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(int((p >> shift) & 0xFF) - int((screen >> shift) & 0xFF));
            if (d > worst) worst = d, where = target.Where(x, y) + " against the image's " + std::to_string(p);
          }
          bool inSquare = true;
          for (int shift = 0; shift < 24; shift += 8) inSquare &= std::abs(int((p >> shift) & 0xFF) - int((square >> shift) & 0xFF)) <= 1;
          red += inSquare;
          if (x < 120 && ((p >> 16) & 0xFF) < 128) ++ink;
        }
      }
      DRAWN_CHECK(worst <= 2, pass + ": the image differs from the screen by " + std::to_string(worst) + where);
      DRAWN_CHECK(red >= 24 * 24 - 4 * 24, pass + ": the square drawn into the image: " + std::to_string(red));
      DRAWN_CHECK(ink > 100, pass + ": the text drawn into the image: " + std::to_string(ink));
      return "";
    };
    std::string failure = compare(image, "drawn", 0xE02010u);
    if (!failure.empty()) return failure;

    // A clip rectangle keeps the draw to its part of the image: the text inside, not the square.
    Render::DrawableImage* clipped = Render::DrawableImage::Create(Render::Format_R8G8B8A8, {kWidth, kHeight}, false, 0xFFFFFFFFu, images);
    DRAWN_CHECK(clipped, "a clipped image");
    const Render::Rect clip{0, 0, 100, kHeight};
    clipped->Draw(node, world, Render::Cxform(), 1, &clip);
    int inked = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = clipped->GetPixel32(x, y);
        if (x >= 100) {
          DRAWN_CHECK(p == 0xFFFFFFFFu, "outside the clip at " + std::to_string(x) + ", " + std::to_string(y));
        } else {
          DRAWN_CHECK(p == (image->GetPixel32(x, y) | 0xFF000000u), "inside the clip as unclipped at " + std::to_string(x) + ", " + std::to_string(y));
          inked += ((p >> 16) & 0xFF) < 128;
        }
      }
    }
    DRAWN_CHECK(inked > 100, "the text inside the clip: " + std::to_string(inked));
    clipped->Release();

    // A field's text set just before a draw shows in the image as it will on the screen.
    auto* field = static_cast<Sprite*>(sprite)->GetDisplayList().GetDisplayObjectAtDepth(3);
    DRAWN_CHECK(field && field->GetType() == DisplayObject::Type_TextField, "the field placed");
    DRAWN_CHECK(static_cast<TextField*>(field)->SetText("Ox", false), "the field's new text");
    Render::DrawableImage* again = Render::DrawableImage::Create(Render::Format_R8G8B8A8, {kWidth, kHeight}, false, 0xFFFFFFFFu, images);
    DRAWN_CHECK(again, "a second image");
    again->Draw(node, world, Render::Cxform(), 1, nullptr);
    failure = compare(again, "a new text", 0xE02010u);
    again->Release();
    if (!failure.empty()) return failure;

    // The draw's colour transform stands in for the sprite's own: the sprite tinted on the screen
    // and drawn with the same tint agree.
    Render::Cxform tint;
    tint.M[Render::Cxform::Mult][0] = 0.5f;
    tint.M[Render::Cxform::Add][2] = 0.25f;
    sprite->SetCxform(tint);
    Render::DrawableImage* tinted = Render::DrawableImage::Create(Render::Format_R8G8B8A8, {kWidth, kHeight}, false, 0xFFFFFFFFu, images);
    DRAWN_CHECK(tinted, "a third image");
    tinted->Draw(node, world, tint, 1, nullptr);
    failure = compare(tinted, "tinted", 0x70204Fu);
    if (!failure.empty()) return failure;
    // and the sprite's tint is not applied twice, nor at all when the draw gives none.
    tinted->Draw(node, world, Render::Cxform(), 1, nullptr);
    DRAWN_CHECK(tinted->GetPixel32(6 + 180 + 12, 4 + 20 + 12) == 0xFFE02010u, "the draw's identity colour transform replaces the sprite's");
    tinted->Release();

    // The draw's blend mode: the sprite multiplied over a coloured background on the screen, and
    // drawn with multiply over an image of that colour.
    sprite->SetCxform(Render::Cxform());
    sprite->SetBlendMode(3);
    movie->SetBackgroundColor(0xFF80C0FFu);
    Render::DrawableImage* multiplied =
        Render::DrawableImage::Create(Render::Format_R8G8B8A8, {kWidth, kHeight}, false, 0xFF80C0FFu, images);
    DRAWN_CHECK(multiplied, "a fourth image");
    multiplied->Draw(node, world, Render::Cxform(), 3, nullptr);
    failure = compare(multiplied, "multiplied", 0x701810u);
    if (!failure.empty()) return failure;
    multiplied->Draw(node, world, Render::Cxform(), 1, nullptr);
    DRAWN_CHECK(multiplied->GetPixel32(6 + 180 + 12, 4 + 20 + 12) == 0xFFE02010u, "the draw's normal blend mode replaces the sprite's");
    multiplied->Release();

    // An image a script still holds outlives its movie: the movie's end ran what was queued,
    // later draws are ignored, and the pixels stay readable and writable.
    image->FillRect(Render::Rect{0, 0, 4, 4}, 0xFF00FF00u);
    image->Draw(node, world, Render::Cxform(), 1, nullptr);
    movie->Release();
    def->Release();
    DRAWN_CHECK(image->GetPixel32(1, 1) == 0xFF00FF00u, "the queued fill ran at the movie's end");
    image->FillRect(Render::Rect{0, 0, 2, 2}, 0xFF0000FFu);
    image->Draw(node, world, Render::Cxform(), 1, nullptr);
    DRAWN_CHECK(image->GetPixel32(1, 1) == 0xFF0000FFu && image->GetPixel32(3, 3) == 0xFF00FF00u, "the image after its movie");
    image->Release();
    target.Close();
    return "";
  }
};

TEST_F(MovieDrawableImagesTest, ASpriteOfShapesAndTextDrawsIntoAnImageAsOnTheScreen) {
  Testing::SwfMovie swf;
  if (!MakeMovie(&swf)) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  Testing::ExpectDrawnInChild("drawn bitmap", [&] { return Scenario(swf); });
}

}  // namespace
}  // namespace Calyxa::Orl
