// Movie text drawn on the real driver (Mesa's llvmpipe, headless): the font tests' DefineFont3 of
// DejaVu Sans and a DefineText2 of "Hello, World" / "Hello" (written by the text tests' Python
// writer) and a DefineEditText field of "Hi" in the same font beside them are placed by a
// timeline; the movie is played and displayed through the OpenGL back end, and the frame read
// back. Ink must lie inside the glyphs' boxes (the font's bounds at the layout's pen positions,
// under the text node's matrix) and every glyph with a box must show ink; a second frame moves
// the field. The scenario runs in a child process: the driver keeps threads and allocations until
// it ends.

#include "uikit/orl/display/sprite.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_test_support.h"
#include "uikit/orl/movie/test_drawn_movie.h"
#include "uikit/orl/test_swf_writer.h"
#include "uikit/orl/text/test_dejavu_hello_tags.h"
#include "uikit/orl/text/text_bundle_item.h"
#include "uikit/orl/text/text_cache_node.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/text_primitive_bundle.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/text/text_mesh_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

constexpr int kWidth = 224, kHeight = 64;

class TextDrawnTest : public Testing::MovieTestBase {
 protected:
  // The font and text tags of the Python writer's movie, placed at depth 1 on a small stage.
  bool MakeMovie(Testing::SwfMovie* m) {
    Testing::SwfBytes fontTag, textTag;
    if (!Testing::DejaVuHelloTags(folder_.PathOf("hello.swf"), &fontTag, &textTag)) return false;
    m->XMax = kWidth * 20;
    m->YMax = kHeight * 20;
    m->Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    m->Tags.push_back(fontTag);
    m->Tags.push_back(textTag);
    m->Tags.push_back(Testing::DejaVuHiFieldTag(3));
    Testing::SwfPlace place;
    place.depth = 1;
    place.id = 2;
    place.matrix = true;
    m->Tags.push_back(Testing::SwfPlaceTag(place));
    place.depth = 2;
    place.id = 3;
    place.tx = 180 * 20;
    m->Tags.push_back(Testing::SwfPlaceTag(place));
    m->Tags.push_back(Testing::SwfShowFrameTag());
    m->Tags.push_back(Testing::SwfEndTag());
    return true;
  }

  // Each glyph's box in pixels: the font's bounds at the layout's pen, under the node's matrix.
  static void AddGlyphBoxes(const TreeTextData& data, std::vector<Render::RectF>* out) {
    std::vector<Render::RectF>& boxes = *out;
    const TextLayout* layout = data.GetLayout();
    if (!layout) return;
    const Render::Matrix2x4 m = data.GetMatrix2D();
    float x = 0, y = 0, scale = 0;
    Font* font = nullptr;
    uint8_t record[32];
    for (const uint8_t* at = layout->GetRecords(); (at = layout->ReadRecord(at, record)) != nullptr;) {
      float a, b;
      switch (record[0]) {
        case TextLayout::Record_LineStart:
          std::memcpy(&x, record + 4, 4);
          std::memcpy(&y, record + 8, 4);
          break;
        case TextLayout::Record_Font: {
          FontResource* resource;
          std::memcpy(&a, record + 4, 4);
          std::memcpy(&resource, record + 8, sizeof resource);
          font = resource ? resource->GetFont() : nullptr;
          scale = font ? a / font->GetNominalGlyphHeight() : 0;
          break;
        }
        case TextLayout::Record_Glyph: {
          uint16_t index;
          std::memcpy(&index, record + 2, 2);
          std::memcpy(&b, record + 4, 4);
          const Render::RectF g = font ? font->GetGlyphBounds(index) : Render::RectF();
          if (g.x2 > g.x1 && g.y2 > g.y1) {
            Render::RectF box;
            m.EncloseTransform(&box, Render::RectF{x + g.x1 * scale, y + g.y1 * scale, x + g.x2 * scale, y + g.y2 * scale});
            boxes.push_back(Render::RectF{box.x1 / 20, box.y1 / 20, box.x2 / 20, box.y2 / 20});
          }
          x += b;
          break;
        }
        default:
          break;
      }
    }
  }

  std::string Scenario(const Testing::SwfMovie& swf) {
    Testing::DrawnMovieTarget target;
    const std::string opened = target.Open("drawn text", kWidth, kHeight);
    if (!opened.empty()) return opened;

    MovieDefImpl* def = FromBytes(swf.Bytes(), LoaderImpl::Load_WaitCompletion);
    DRAWN_CHECK(def, "movie loaded");
    MovieImpl* movie = Play(def);
    DRAWN_CHECK(movie, "movie made");
    target.FitViewport(movie);
    movie->SetBackgroundColor(0xFFFFFFFFu);

    auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
    DRAWN_CHECK(main, "a main timeline");
    movie->Advance(0.0f, 0, true);
    DisplayObject* object = main->GetDisplayList().GetDisplayObjectAtDepth(1);
    DRAWN_CHECK(object && object->GetType() == DisplayObject::Type_StaticText, "the static text placed");
    DisplayObject* field = main->GetDisplayList().GetDisplayObjectAtDepth(2);
    DRAWN_CHECK(field && field->GetType() == DisplayObject::Type_TextField, "the text field placed");
    Render::Matrix2x4 at = field->GetMatrix();

    auto frame = [&](const std::string& pass) -> std::string {
      movie->Capture(false);
      const std::string drawn = target.Draw(movie);
      if (!drawn.empty()) return pass + ": " + drawn;

      std::vector<Render::RectF> boxes;
      for (DisplayObject* text : {object, static_cast<DisplayObject*>(field)}) {
        const auto* shown = static_cast<const TreeTextData*>(text->GetRenderNode()->GetDisplayData());
        DRAWN_CHECK(shown && shown->Type == Render::TreeNodeData::Type_Text, pass + ": a text node");
        AddGlyphBoxes(*shown, &boxes);
      }
      DRAWN_CHECK(boxes.size() == 18, pass + ": a box per visible glyph of \"Hello, World\", \"Hello\" and \"Hi\": " +
                                          std::to_string(boxes.size()));
      // Ink: any channel clearly below the white background. The texts are dark blue, red at
      // half alpha and black.
      std::vector<int> ink(boxes.size(), 0);
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          const uint8_t* p = target.PixelAt(x, y);
          if (std::min({p[0], p[1], p[2]}) > 200) continue;
          bool inside = false;
          for (size_t g = 0; g < boxes.size(); ++g) {
            const Render::RectF& b = boxes[g];
            if (x + 1 > b.x1 - 1.5f && x < b.x2 + 1.5f && y + 1 > b.y1 - 1.5f && y < b.y2 + 1.5f) {
              inside = true;
              ++ink[g];
            }
          }
          DRAWN_CHECK(inside, pass + ": ink at " + std::to_string(x) + ", " + std::to_string(y) + " outside every glyph");
        }
      }
      for (size_t g = 0; g < boxes.size(); ++g) {
        const float area = (boxes[g].x2 - boxes[g].x1) * (boxes[g].y2 - boxes[g].y1);
        DRAWN_CHECK(ink[g] > area / 8, pass + ": glyph " + std::to_string(g) + " drawn: " + std::to_string(ink[g]));
      }
      return "";
    };
    std::string failure = frame("first frame");
    if (!failure.empty()) return failure;
    // The field moved down: its glyphs are built again where it now is.
    at.M[1][3] = 20 * 20;
    field->SetMatrix(at);
    failure = frame("moved");
    if (!failure.empty()) return failure;

    movie->Release();
    def->Release();
    target.Close();
    return "";
  }
};

TEST_F(TextDrawnTest, StaticTextInDejaVuInksInsideItsGlyphBoxes) {
  Testing::SwfMovie swf;
  if (!MakeMovie(&swf)) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  Testing::ExpectDrawnInChild("drawn text", [&] { return Scenario(swf); });
}

// The drawn texts' cache nodes make the items a text bundle batches: from the meshes the frame
// drew, one bundle takes both texts, and an item whose text is built again leaves it.
class TextCacheItemDrawnTest : public TextDrawnTest {
 protected:
  static TreeCacheTextLayout* NodeOf(DisplayObject* object) {
    return dynamic_cast<TreeCacheTextLayout*>(Render::CacheNodeOf(object->GetRenderNode()));
  }
  // The item's entries are the node's plain-mesh layers, each with its fill.
  static std::string CheckEntries(TreeCacheTextLayout* node, TextBundleItem* item, const std::string& name) {
    Render::TextMeshProvider* provider = node->GetProvider();
    DRAWN_CHECK(provider && provider->IsBuilt(), name + ": built meshes");
    uint32_t simple = 0;
    for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
      const Render::TextMeshProvider::Layer& layer = provider->GetLayer(i);
      if (layer.Simple && layer.Mesh && layer.Fill) ++simple;
    }
    DRAWN_CHECK(simple > 0 && item->GetLayerEntryCount() == simple, name + ": an entry per plain layer");
    for (uint32_t e = 0; e < item->GetLayerEntryCount(); ++e) {
      const TextBundleItem::LayerEntry entry = item->GetLayerEntry(e);
      bool found = false;
      for (uint32_t i = 0; i < provider->GetLayerCount(); ++i) {
        const Render::TextMeshProvider::Layer& layer = provider->GetLayer(i);
        found |= layer.Mesh == entry.Mesh && layer.Fill == entry.Key && layer.Type == entry.Kind;
      }
      DRAWN_CHECK(found, name + ": entry " + std::to_string(e) + " is a layer of the node");
    }
    return "";
  }

  std::string BundleScenario(const Testing::SwfMovie& swf) {
    Testing::DrawnMovieTarget target;
    const std::string opened = target.Open("text bundle", kWidth, kHeight);
    if (!opened.empty()) return opened;
    MovieDefImpl* def = FromBytes(swf.Bytes(), LoaderImpl::Load_WaitCompletion);
    DRAWN_CHECK(def, "movie loaded");
    MovieImpl* movie = Play(def);
    DRAWN_CHECK(movie, "movie made");
    target.FitViewport(movie);
    auto* main = static_cast<Sprite*>(movie->GetScriptRoot()->GetMainTimeline());
    DRAWN_CHECK(main, "a main timeline");
    movie->Advance(0.0f, 0, true);
    DisplayObject* text = main->GetDisplayList().GetDisplayObjectAtDepth(1);
    DisplayObject* field = main->GetDisplayList().GetDisplayObjectAtDepth(2);
    DRAWN_CHECK(text && field, "both texts placed");
    movie->Capture(false);
    std::string drawn = target.Draw(movie);
    if (!drawn.empty()) return drawn;

    Render::HAL* hal = target.GetHal();
    TreeCacheTextLayout* textNode = NodeOf(text);
    TreeCacheTextLayout* fieldNode = NodeOf(field);
    DRAWN_CHECK(textNode && fieldNode, "text cache nodes");
    DRAWN_CHECK(!textNode->PeekCacheItem(), "no item before a bundle asks");
    TextBundleItem* textItem = textNode->GetCacheItem(hal);
    TextBundleItem* fieldItem = fieldNode->GetCacheItem(hal);
    DRAWN_CHECK(textItem && fieldItem, "items made from the drawn meshes");
    DRAWN_CHECK(textNode->GetCacheItem(hal) == textItem, "the same item while the text stands");
    std::string failure = CheckEntries(textNode, textItem, "static text");
    if (failure.empty()) failure = CheckEntries(fieldNode, fieldItem, "field");
    if (!failure.empty()) return failure;

    auto* bundle = new TextPrimitiveBundle();
    DRAWN_CHECK(bundle->AddItem(hal, textItem) && bundle->AddItem(hal, fieldItem), "both items added");
    // One font at one scale: the glyphs share the cache's texture, so both texts' glyphs are
    // one layer.
    size_t shared = 0;
    for (size_t l = 0; l < bundle->GetLayerCount(); ++l) shared += bundle->GetLayer(l)->GetItemCount() == 2;
    DRAWN_CHECK(shared > 0, "a layer drawn for both texts");

    // The field moves: its meshes are built again and its old item leaves the bundle.
    fieldItem->AddRef();
    Render::Matrix2x4 at = field->GetMatrix();
    at.M[1][3] = 20 * 20;
    field->SetMatrix(at);
    movie->Capture(false);
    drawn = target.Draw(movie);
    if (!drawn.empty()) return drawn;
    DRAWN_CHECK(fieldItem->GetBundle() == nullptr && fieldItem->GetLayerEntryCount() == 0, "the moved field's old item left");
    DRAWN_CHECK(textItem->GetBundle() == bundle, "the static text's item stays");
    for (size_t l = 0; l < bundle->GetLayerCount(); ++l) DRAWN_CHECK(bundle->GetLayer(l)->GetItemCount() == 1, "only the static text left");
    TextBundleItem* moved = fieldNode->GetCacheItem(hal);
    DRAWN_CHECK(moved && moved != fieldItem, "a new item for the moved field");
    fieldItem->Release();
    bundle->Release();

    movie->Release();
    def->Release();
    target.Close();
    return "";
  }
};

TEST_F(TextCacheItemDrawnTest, DrawnTextsGiveItemsThatShareABundle) {
  Testing::SwfMovie swf;
  if (!MakeMovie(&swf)) GTEST_SKIP() << "python3 with fonttools and fonts-dejavu-core are needed";
  Testing::ExpectDrawnInChild("text bundle", [&] { return BundleScenario(swf); });
}

}  // namespace
}  // namespace Calyxa::Orl
