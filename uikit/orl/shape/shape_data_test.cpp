// Shape data read from writer-made shape tags through the loader: style arrays, the validating
// pass and its failures, the path reader against an independent encoder, bounds, clones and
// image binding.

#include "uikit/orl/shape/shape_data.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/orl/tag_loader_table.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBitWriter;
using Testing::SwfBytes;
using Testing::SwfFillStyle;
using Testing::SwfLineStyle;
using Testing::SwfShapeRecords;
using Testing::SwfTag;

// SetUp gives both types test loaders and saves type 75's earlier loader so that TearDown can put
// it back.
constexpr uint32_t kImageTag = 6;   // DefineBits's type: the tests' image tag (id only)
constexpr uint32_t kGlyphTag = 75;  // DefineFont3's type: the tests' bare glyph outline

// The tests' image tag: an image resource of use 1 under the id.
void ShapeTestImageLoader(MovieLoadTask* task, const TagInfo&) {
  // Only a 16-bit id is read, and a 1x1 RGBA image is added under it. The local image and resource
  // references are released after AddResource.
  const uint32_t id = task->ReadU16();
  auto* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {1, 1}, 0, nullptr, nullptr);
  auto* resource = new ImageResource(image, 1);
  task->GetDataDef()->AddResource(id, resource);
  resource->Release();
  image->Release();
}

// The tests' glyph tag: a glyph outline read like DefineFont3's, kept here.
GlyphShapeData* gShapeTestGlyph = nullptr;
// The byte count is whatever remains of the tag, and false means no style arrays are read. Each
// glyph tag replaces the kept glyph and releases the one before it; the result of Read is not
// checked, so a damaged glyph is kept as it is.
void ShapeTestGlyphLoader(MovieLoadTask* task, const TagInfo& info) {
  auto* glyph = new GlyphShapeData;
  glyph->Read(task, info.TagType, task->GetBytesLeftInTag(), false);
  if (gShapeTestGlyph) gShapeTestGlyph->Release();
  gShapeTestGlyph = glyph;
}

// Each test gets the two test tag loaders and a recording global log. TearDown releases the movie
// and the kept glyph, then restores the loaders, so later tests see DefineFont3's own reader
// again.
class ShapeDataTest : public Testing::LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    RegisterTagLoader(kImageTag, ShapeTestImageLoader);
    // The loader is saved before it is overwritten on the next line; without this TearDown could
    // not restore it.
    fontLoader_ = GetTagLoader(kGlyphTag);
    RegisterTagLoader(kGlyphTag, ShapeTestGlyphLoader);
    global_ = new Testing::RecordingLog;
    // From here on every global log message is recorded, so tests can compare GlobalMessages
    // against the messages they expect.
    Log::SetGlobalLog(global_);
  }
  void TearDown() override {
    if (def_) def_->Release();
    if (gShapeTestGlyph) gShapeTestGlyph->Release();
    gShapeTestGlyph = nullptr;
    RegisterTagLoader(kImageTag, nullptr);
    RegisterTagLoader(kGlyphTag, fontLoader_);
    global_->Release();
    LoaderTestBase::TearDown();
  }

  // Loads a movie of the tags (imports are not followed); the shapes stay with the fixture.
  void LoadTags(std::vector<SwfBytes> tags) {
    // The previous movie is released, so one test can load several movies in a loop, as
    // StyleArrays does.
    if (def_) def_->Release();
    Testing::SwfMovie movie;
    movie.Tags.push_back(Testing::SwfFileAttributesTag(0x08));
    for (SwfBytes& tag : tags) movie.Tags.push_back(std::move(tag));
    movie.Tags.push_back(Testing::SwfShowFrameTag());
    movie.Tags.push_back(Testing::SwfEndTag());
    // The load finishes before this returns, so Shape() can find every character at once.
    def_ = FromBytes(movie.Bytes(), LoaderImpl::Load_WaitCompletion | 0x100000);
    ASSERT_NE(def_, nullptr);
  }
  ShapeData* Shape(uint32_t id) {
    CharacterLookup found;
    // This returns null when no movie is loaded, no character has the id, or the character has no
    // def. Otherwise the def is taken to be a shape character.
    if (!def_ || !def_->LookupCharacter(id, &found) || !found.Def) return nullptr;
    return static_cast<ShapeCharacterDef*>(found.Def)->GetShape();
  }
  std::string GlobalMessages() const {
    std::string all;
    // Each message ends in '|', so an empty string means nothing was logged and expected strings
    // end in '|'.
    for (const auto& m : global_->messages) all += m.text + "|";
    return all;
  }

  MovieDefImpl* def_ = nullptr;
  Testing::RecordingLog* global_ = nullptr;
  TagLoaderFunc fontLoader_ = nullptr;  // DefineFont3's own reader, back after each test
};

// What a shape holds, in the encoder's text.
std::string DumpShape(uint32_t id, const ShapeData& shape) {
  // The base lists start at 0 and grow each time a path reports Path_NewStyles, recording the
  // bases the reader moved to.
  std::vector<uint32_t> fillBases = {0}, lineBases = {0};
  std::string paths;
  char line[160];
  ShapePathState state;
  float start[2];
  uint32_t styles[3];
  // A fresh, zeroed state starts the walk at the first path; the loop ends on Path_End.
  for (int r; (r = shape.ReadPathInfo(&state, start, styles)) != ShapeData::Path_End;) {
    if (r == ShapeData::Path_NewStyles) {
      fillBases.push_back(state.FillBase);
      lineBases.push_back(state.LineBase);
    }
    // Coordinates are truncated to int, so the encoder's text must use whole record units.
    std::snprintf(line, sizeof(line), "path %u %u %u %d %d\n", styles[0], styles[1], styles[2], int(start[0]),
                  int(start[1]));
    paths += line;
    float c[4];
    for (int e; (e = shape.ReadEdge(&state, c)) != ShapeData::Edge_End;) {
      if (e == ShapeData::Edge_Line) {
        std::snprintf(line, sizeof(line), "L %d %d\n", int(c[0]), int(c[1]));
      } else {
        std::snprintf(line, sizeof(line), "C %d %d %d %d\n", int(c[0]), int(c[1]), int(c[2]), int(c[3]));
      }
      paths += line;
    }
  }
  // A style's base is the largest array base below its index.
  auto baseOf = [](const std::vector<uint32_t>& bases, uint32_t index) {
    uint32_t base = 0;
    for (uint32_t b : bases) {
      if (b < index && b > base) base = b;
    }
    return base;
  };
  std::string text = "shape " + std::to_string(id) + "\n";
  for (uint32_t i = 1; i <= shape.GetFillStyleCount(); ++i) {
    FillStyle fill;
    shape.GetFillStyle(i, &fill);
    std::snprintf(line, sizeof(line), "fill %u 0x%08X base %u\n", i, fill.Color, baseOf(fillBases, i));
    text += line;
  }
  for (uint32_t i = 1; i <= shape.GetStrokeStyleCount(); ++i) {
    StrokeStyle stroke;
    shape.GetStrokeStyle(i, &stroke);
    std::snprintf(line, sizeof(line), "line %u %d 0x%08X base %u\n", i, int(stroke.Width), stroke.Color,
                  baseOf(lineBases, i));
    text += line;
  }
  return text + paths;
}

// The Python encoder writes a 200-shape movie and prints the expected dump. Each shape's lines end
// with a bounds line. The dump of each shape is built alongside, and ComputeBounds is compared
// with each bounds line.
TEST_F(ShapeDataTest, EncoderShapesReadBackAsWritten) {
  const std::string movie = folder_.PathOf("encoded.swf");
  const Testing::ChildResult encoded = Testing::RunChildProcess(
      {Testing::Python3(), std::string(VISTREL_TESTDATA_DIR) + "/shape_encode.py", movie, "200", "20240611"});
  // Without the encoder's movie and text there is nothing to compare, so the test stops here.
  ASSERT_EQ(encoded.ExitCode, 0) << "python3 could not run the encoder";
  if (def_) def_->Release();
  def_ = loader_->CreateMovie(movie.c_str(), LoaderImpl::Load_WaitCompletion);
  ASSERT_NE(def_, nullptr) << Messages();
  std::istringstream expected(encoded.Output);
  std::string ours, theirs, text;
  int checkedBounds = 0;
  for (uint32_t id = 1; id <= 200; ++id) {
    ShapeData* shape = Shape(id);
    ASSERT_NE(shape, nullptr) << id;
    ours += DumpShape(id, *shape);
    const RectF bounds = ComputeBounds(*shape);
    // The encoder's lines up to its bounds line belong to this shape.
    while (std::getline(expected, text)) {
      if (text.rfind("bounds ", 0) != 0) {
        theirs += text + "\n";
        continue;
      }
      double b[4];
      ASSERT_EQ(std::sscanf(text.c_str(), "bounds %lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3]), 4);
      const float got[4] = {bounds.x1, bounds.y1, bounds.x2, bounds.y2};
      for (int i = 0; i < 4; ++i) {
        // An encoder bound of magnitude 1e29 or more marks a shape with no filled path, where
        // ComputeBounds gives plus or minus 1e30.
        if (std::fabs(b[i]) >= 1e29) {
          EXPECT_EQ(std::fabs(got[i]), 1e30f) << "shape " << id << " has no filled path";
        } else {
          EXPECT_NEAR(got[i], b[i], 1e-3) << "shape " << id << " bound " << i;
          ++checkedBounds;
        }
      }
      break;
    }
  }
  EXPECT_EQ(ours, theirs);
  // 200 shapes give up to 800 bounds, so more than 400 means over 100 shapes had real bounds.
  EXPECT_GT(checkedBounds, 400) << "most shapes have filled paths";
  EXPECT_EQ(GlobalMessages(), "");
}

TEST_F(ShapeDataTest, StyleArrays) {
  // Fill counts of 255: plain in DefineShape, extended from DefineShape2; line counts always
  // extended.
  auto manyFills = [](uint32_t tagType, size_t fills, size_t lines) {
    std::vector<SwfFillStyle> f(fills, SwfFillStyle::Solid(0xFF102030u));
    std::vector<SwfLineStyle> l(lines);
    SwfShapeRecords records(tagType, f.size(), l.size());
    records.Change(true, 0, 0, 1, -1, -1);
    records.Line(100, 0);
    const int32_t bounds[4] = {0, 100, 0, 0};
    return Testing::SwfDefineShapeTag(tagType, 1, bounds, f, l, records.Finish());
  };
  const struct {
    uint32_t tagType;
    size_t fills, lines;
  } counts[] = {{2, 255, 0}, {22, 255, 0}, {22, 300, 0}, {2, 1, 255}, {2, 1, 300}, {32, 0, 3}};
  for (const auto& c : counts) {
    SCOPED_TRACE(std::to_string(c.tagType) + " " + std::to_string(c.fills) + " " + std::to_string(c.lines));
    LoadTags({manyFills(c.tagType, c.fills, c.lines)});
    ShapeData* shape = Shape(1);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetFillStyleCount(), c.fills);
    EXPECT_EQ(shape->GetStrokeStyleCount(), c.lines);
    FillStyle fill;
    if (c.fills) {
      // The last valid index is the count itself, because indices start at 1.
      ASSERT_TRUE(shape->GetFillStyle(uint32_t(c.fills), &fill));
      EXPECT_EQ(fill.Color, 0xFF102030u) << "RGB gets alpha 255";
    }
    // Indices 0 and count+1 both fall outside the table and must fail.
    EXPECT_FALSE(shape->GetFillStyle(0, &fill));
    EXPECT_FALSE(shape->GetFillStyle(uint32_t(c.fills) + 1, &fill));
  }
  EXPECT_EQ(GlobalMessages(), "");
}

TEST_F(ShapeDataTest, GradientsStrokesAndBitmaps) {
  SwfFillStyle linear;
  linear.Type = 0x10;
  linear.GradientHead = 0xD0;  // spread 3, linear RGB; the spread changes nothing
  linear.Records = {{0, 0xFF0000FFu}, {128, 0x8000FF00u}, {255, 0xFFFF0000u}};
  SwfFillStyle focal;
  focal.Type = 0x13;
  focal.Records = {{0, 0xFF000000u}};
  focal.Focal = -128;
  focal.Matrix.HasScale = true;
  focal.Matrix.ScaleX = focal.Matrix.ScaleY = 0x8000;  // 0.5
  focal.Matrix.TranslateX = 400;
  const std::vector<SwfFillStyle> fills = {linear,
                                           focal,
                                           SwfFillStyle::Bitmap(0x41, 0xFFFF),
                                           SwfFillStyle::Bitmap(0x40, 77),
                                           SwfFillStyle::Bitmap(0x43, 5),
                                           SwfFillStyle::Bitmap(0x42, 9)};
  SwfLineStyle hinted;
  hinted.Flags = 0x0001 | 0x0002 | 0x0004;  // pixel hinting, no vertical and no horizontal scaling
  hinted.Color = 0x80112233u;
  SwfLineStyle miter;
  miter.Flags = 0x0020 | 0x0100;  // miter join, end cap none
  // The miter limit is fixed point with 8 fraction bits, so 0x0180 is 1.5, as checked below.
  miter.Miter = 0x0180;
  SwfLineStyle filled;
  filled.Flags = 0x0008;
  filled.Fill = linear;
  const std::vector<SwfLineStyle> lines = {hinted, miter, filled};
  // Tag 83 is DefineShape4, whose line styles carry the flag word; shape 2 reuses the records as
  // DefineShape3.
  SwfShapeRecords records(83, fills.size(), lines.size());
  records.Change(true, 0, 0, 1, -1, 1);
  records.Line(100, 100);
  const int32_t bounds[4] = {0, 100, 0, 100};
  // Image 5 is in the movie; 9 is imported, so bound per movie.
  LoadTags({SwfTag(kImageTag, {5, 0}), Testing::SwfImportAssetsTag("lib.swf", {{9, "Picture"}}),
            Testing::SwfDefineShapeTag(83, 1, bounds, fills, lines, records.Finish()),
            Testing::SwfDefineShapeTag(32, 2, bounds, {}, {miter}, records.Finish())});
  ShapeData* shape = Shape(1);
  ASSERT_NE(shape, nullptr);
  // Image 5 is loaded and image 9 is imported, so only the fill naming 77 reports a missing image.
  EXPECT_EQ(GlobalMessages(), "An image with resource id 77 is not found in resource table.|")
      << "id 0xFFFF is no image and stays quiet";
  FillStyle f;
  ASSERT_TRUE(shape->GetFillStyle(1, &f));
  ASSERT_NE(f.Fill, nullptr);
  const Render::GradientData* gradient = f.Fill->GetGradient();
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->GetRecordCount(), 3u);
  EXPECT_TRUE(gradient->IsLinearRgb());
  EXPECT_EQ(gradient->GetKind(), Render::GradientData::Kind_Linear);
  EXPECT_EQ(gradient->GetRecords()[1].Ratio, 128);
  EXPECT_EQ(gradient->GetRecords()[1].Color, 0x8000FF00u);
  // The gradient square -16384..16384 maps to 0..1 along x; a linear gradient keeps y at 0.
  EXPECT_FLOAT_EQ(f.Fill->FillMatrix.M[0][0], 1.0f / 32768.0f);
  // Check: x = -16384 gives -0.5 + 0.5 = 0, and x = 16384 gives 0.5 + 0.5 = 1.
  EXPECT_FLOAT_EQ(f.Fill->FillMatrix.M[0][3], 0.5f);
  EXPECT_FLOAT_EQ(f.Fill->FillMatrix.M[1][3], 0.0f);
  ASSERT_TRUE(shape->GetFillStyle(2, &f));
  EXPECT_EQ(f.Fill->GetGradient()->GetKind(), Render::GradientData::Kind_Focal);
  // The focal byte -128 as 8.8 fixed point is -128/256 = -0.5.
  EXPECT_FLOAT_EQ(f.Fill->GetGradient()->GetFocalRatio(), -0.5f);
  // G x inverse(M): M scales by 0.5 and moves x by 400; x = 400 maps to 0.5, x = 400 + 8192 to 1.
  EXPECT_FLOAT_EQ(f.Fill->FillMatrix.M[0][0] * 400 + f.Fill->FillMatrix.M[0][3], 0.5f);
  EXPECT_FLOAT_EQ(f.Fill->FillMatrix.M[0][0] * (400 + 8192) + f.Fill->FillMatrix.M[0][3], 1.0f);
  EXPECT_FLOAT_EQ(f.Fill->FillMatrix.M[1][3], 0.5f);
  // Fills 3 and 4 name ids 0xFFFF and 77, and neither is an image in the movie or an import.
  for (uint32_t missing : {3u, 4u}) {
    ASSERT_TRUE(shape->GetFillStyle(missing, &f));
    EXPECT_EQ(f.Color, kMissingImageColor);
    EXPECT_EQ(f.Fill, nullptr) << "a bitmap without image becomes a solid colour";
  }
  // Fill 5 is image 5 from this movie, so it is bound at load time, and its bitmap type gives
  // clamp mode.
  ASSERT_TRUE(shape->GetFillStyle(5, &f));
  ASSERT_NE(f.Fill, nullptr);
  EXPECT_NE(f.Fill->GetImage(), nullptr);
  EXPECT_EQ(f.Fill->FillMode, Render::PaintFill::Mode_Clamp);
  // Fill 6 names imported image 9. It keeps a fill with binding index 0 and the missing colour
  // until BindImages resolves it per movie.
  ASSERT_TRUE(shape->GetFillStyle(6, &f));
  EXPECT_EQ(f.Color, kMissingImageColor);
  EXPECT_EQ(f.Fill->ImageIndex, 0u) << "the import's binding index";
  EXPECT_EQ(f.Fill->FillMode, 0);
  // The bitmap fills set Flag_HasImage, and the imported one also sets Flag_ImageToBind.
  EXPECT_EQ(shape->GetFlags(), ShapeData::Flag_WithStyles | ShapeData::Flag_HasImage | ShapeData::Flag_ImageToBind);

  StrokeStyle s;
  ASSERT_TRUE(shape->GetStrokeStyle(1, &s));
  EXPECT_EQ(s.Flags, 6u) << "hinting is dropped when neither direction scales";
  EXPECT_EQ(s.Color, 0x80112233u);
  EXPECT_FLOAT_EQ(s.Width, 20.0f);
  EXPECT_FLOAT_EQ(s.Units, 0.05f);
  // This stroke has no miter join, and its limit reads as 3.
  EXPECT_FLOAT_EQ(s.MiterLimit, 3.0f);
  ASSERT_TRUE(shape->GetStrokeStyle(2, &s));
  EXPECT_EQ(s.Flags, 0x120u);
  EXPECT_FLOAT_EQ(s.MiterLimit, 1.5f);
  ASSERT_TRUE(shape->GetStrokeStyle(3, &s));
  ASSERT_NE(s.Fill, nullptr);
  EXPECT_EQ(s.Color, 0xFF0000FFu) << "the first gradient record's colour";
  // The same miter stroke in DefineShape3: no flag word, the limit stays 3.
  ASSERT_TRUE(Shape(2)->GetStrokeStyle(1, &s));
  EXPECT_EQ(s.Flags, 0u);
  EXPECT_FLOAT_EQ(s.MiterLimit, 3.0f);
}

// Two clones of a shape with an imported image are bound through different bindings, and each
// clone and the original are checked separately.
TEST_F(ShapeDataTest, ClonesBindImagesApart) {
  const std::vector<SwfFillStyle> fills = {SwfFillStyle::Bitmap(0x40, 9), SwfFillStyle::Solid(0xFFFFFFFFu)};
  SwfShapeRecords records(32, fills.size(), 0);
  records.Change(true, 0, 0, 1, -1, -1);
  records.Line(10, 0);
  const int32_t bounds[4] = {0, 10, 0, 0};
  LoadTags({Testing::SwfImportAssetsTag("lib.swf", {{9, "Picture"}}),
            Testing::SwfDefineShapeTag(32, 1, bounds, fills, {}, records.Finish())});
  ShapeData* shape = Shape(1);
  ASSERT_NE(shape, nullptr);
  auto* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {1, 1}, 0, nullptr, nullptr);
  auto* resource = new ImageResource(image, 1);
  ResourceBinding bound(GlobalHeap), empty(GlobalHeap);
  // Slot 0 is the binding index the loaded fill carries for the import of id 9.
  bound.SetResourceData(0, ResourceBindData(resource, &bound));
  ShapeData* withImage = shape->Clone();
  ShapeData* without = shape->Clone();
  ASSERT_TRUE(withImage && without);
  EXPECT_EQ(withImage->GetRecords(), shape->GetRecords()) << "clones share the records";
  EXPECT_EQ(withImage->GetBounds(), RectF()) << "and start without bounds";
  withImage->BindImages(&bound);
  // The empty binding resolves nothing, so this clone's image fill is dropped to the missing
  // colour.
  without->BindImages(&empty);
  FillStyle f;
  withImage->GetFillStyle(1, &f);
  ASSERT_NE(f.Fill, nullptr);
  EXPECT_EQ(f.Fill->GetImage(), image);
  EXPECT_EQ(f.Fill->ImageIndex, Render::PaintFill::kNoImageIndex);
  without->GetFillStyle(1, &f);
  EXPECT_EQ(f.Fill, nullptr);
  EXPECT_EQ(f.Color, kMissingImageColor);
  shape->GetFillStyle(1, &f);
  ASSERT_NE(f.Fill, nullptr);
  EXPECT_EQ(f.Fill->GetImage(), nullptr) << "the loaded shape is left as it was";
  EXPECT_EQ(f.Fill->ImageIndex, 0u);
  // The solid fill has no image index, so binding leaves its colour as loaded.
  withImage->GetFillStyle(2, &f);
  EXPECT_EQ(f.Color, 0xFFFFFFFFu);
  withImage->Release();
  without->Release();
  resource->Release();
  image->Release();
}

TEST_F(ShapeDataTest, DamagedRecordsLeaveAnEmptyShape) {
  const std::vector<SwfFillStyle> fills = {SwfFillStyle::Solid(0xFF00FF00u)};
  const int32_t bounds[4] = {0, 100, 0, 100};
  auto shapeTag = [&](uint16_t id, SwfBytes records) {
    return Testing::SwfDefineShapeTag(32, id, bounds, fills, {}, records);
  };
  SwfShapeRecords whole(32, 1, 0);
  whole.Change(true, 0, 0, 1, -1, -1);
  whole.Line(100, 0);
  whole.Line(0, 100);
  const SwfBytes complete = whole.Finish();
  // Cut inside the last edge: that record runs past the byte count.
  SwfBytes cutEdge(complete.begin(), complete.end() - 2);
  // Cut just before the end record: the missing bits read as zeros, an end record.
  SwfShapeRecords noEnd(32, 1, 0);
  noEnd.Change(true, 0, 0, 1, -1, -1);
  noEnd.Line(100, 0);
  const SwfBytes withoutEnd = noEnd.Cut();
  // New style arrays whose fill type is unknown: one byte, too short for a style-base marker.
  SwfShapeRecords shortStyles(32, 1, 0);
  SwfFillStyle unknown;
  unknown.Type = 0x20;
  shortStyles.NewStyles({unknown}, {}, false, 0, 0);
  shortStyles.Line(10, 0);
  // Style indices beyond the tables name no style.
  SwfShapeRecords beyond(32, 3, 0);
  beyond.Change(true, 0, 0, 3, 2, -1);
  beyond.Line(10, 0);
  // Empty new style arrays: zero markers, bases 0.
  SwfShapeRecords emptyArrays(32, 1, 0);
  emptyArrays.NewStyles({}, {}, false, 0, 0);
  emptyArrays.Change(true, 0, 0, -1, -1, -1);
  emptyArrays.Line(10, 0);
  // Shape 7 has no record bytes at all. Tag 8 is a DefineShape3 body of four bytes, the id and two
  // more.
  LoadTags({shapeTag(1, complete), shapeTag(2, cutEdge), shapeTag(3, withoutEnd), shapeTag(4, shortStyles.Finish()),
            shapeTag(5, beyond.Finish()), shapeTag(6, emptyArrays.Finish()), shapeTag(7, {}),
            SwfTag(32, {8, 0, 0x10, 0})});
  // Shapes 2, 4, 7 (no records at all) and 8 (a tag shorter than its bounds) are damaged.
  std::string corrupted;
  // One corruption message for each damaged shape, 2, 4, 7 and 8, each naming the movie's URL.
  for (int i = 0; i < 4; ++i) corrupted += std::string("Corrupted shape detected in file ") + def_->GetFileURL() + "|";
  EXPECT_EQ(GlobalMessages(), corrupted);
  const struct {
    uint32_t id;
    bool empty;
    uint32_t fills;
  } cases[] = {{1, false, 1}, {2, true, 0}, {3, false, 1}, {4, true, 0}, {5, false, 1}, {6, false, 1},
               {7, true, 0},  {8, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ShapeData* shape = Shape(c.id);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetFillStyleCount(), c.fills);
    ShapePathState state;
    float start[2];
    // The styles start at 9 so that the reader's zeros for shape 5 are visible.
    uint32_t styles[3] = {9, 9, 9};
    const int first = shape->ReadPathInfo(&state, start, styles);
    EXPECT_EQ(first == ShapeData::Path_End, c.empty);
    if (c.id == 5) {
      EXPECT_EQ(styles[0], 0u) << "fill 3 of a one-fill table";
      EXPECT_EQ(styles[1], 0u);
    }
    if (c.id == 6) {
      EXPECT_EQ(first, ShapeData::Path_NewStyles);
      EXPECT_EQ(state.FillBase, 0u);
      EXPECT_EQ(state.LineBase, 0u);
    }
  }
  EXPECT_EQ(Shape(1)->GetRecordsSize(), complete.size()) << "an exact end is accepted";
}

// Glyph units are 20 per unit. The start (40, -60) reads as (2, -3), and the line of 20 ends at x
// 3.
TEST_F(ShapeDataTest, GlyphsOfDefineFont3AreTwentyTimesFiner) {
  SwfShapeRecords glyph(kGlyphTag, 1, 0);
  glyph.Change(true, 40, -60, 1, -1, -1);
  glyph.Line(20, 0);
  glyph.Curve(20, 0, 0, 20);
  LoadTags({SwfTag(kGlyphTag, glyph.Finish())});
  ASSERT_NE(gShapeTestGlyph, nullptr);
  // Only Flag_GlyphUnits is set, with no styles and no images.
  EXPECT_EQ(gShapeTestGlyph->GetFlags(), ShapeData::Flag_GlyphUnits);
  EXPECT_EQ(gShapeTestGlyph->GetFillStyleCount(), 0u);
  ShapePathState state;
  float start[2], c[4];
  uint32_t styles[3];
  ASSERT_EQ(gShapeTestGlyph->ReadPathInfo(&state, start, styles), ShapeData::Path_Next);
  EXPECT_EQ(styles[0], 1u) << "a glyph has no tables to check its indices against";
  EXPECT_FLOAT_EQ(start[0], 2.0f);
  EXPECT_FLOAT_EQ(start[1], -3.0f);
  ASSERT_EQ(gShapeTestGlyph->ReadEdge(&state, c), ShapeData::Edge_Line);
  EXPECT_FLOAT_EQ(c[0], 3.0f) << "an edge of 20 units reads back as 1.0";
  // The walk resumes from its packed position alone.
  ShapePathState resumed;
  // Only Packed is copied, so the pen stays at 0. The curve's control (20, 0) and anchor (20, 20)
  // read as (1, 0) and (1, 1).
  resumed.Packed = state.Packed;
  ASSERT_EQ(gShapeTestGlyph->ReadEdge(&resumed, c), ShapeData::Edge_Curve);
  EXPECT_FLOAT_EQ(c[2], 1.0f) << "a fresh state starts its pen at 0";
  EXPECT_FLOAT_EQ(c[3], 1.0f);
  EXPECT_EQ(gShapeTestGlyph->ReadEdge(&resumed, c), ShapeData::Edge_End);
  EXPECT_EQ(gShapeTestGlyph->ReadPathInfo(&resumed, start, styles), ShapeData::Path_End);
  // The points are start (2, -3), line end (3, -3), curve control (4, -3) and anchor (4, -2). The
  // curve reaches x 4 only at its anchor, which gives 2..4 by -3..-2.
  const RectF bounds = ComputeBounds(*gShapeTestGlyph);
  EXPECT_EQ(bounds, (RectF{2, -3, 4, -2}));
}

}  // namespace
}  // namespace Calyxa::Orl
