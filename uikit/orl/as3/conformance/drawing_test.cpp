// The drawing API as a movie uses it: the haxe program testdata/haxe/draw of the display classes
// draws on its main timeline; the frame, drawn headless through the kit's back end and read back,
// is compared by draw_oracle.py with what cairo draws from the same definitions (interior pixels
// within 2 steps a channel, gradients within 4). A failing frame is kept as failed.png beside the
// movie.
// Text the same way: the haxe program testdata/haxe/text_layout of the text classes leaves a line
// of DejaVu Sans (embedded, size 20, red) on its stage; text_oracle.py checks the frame's ink
// against the glyph boxes fonttools gives and the line's ink box against Pillow's rendering.
// Symbols too: the haxe program testdata/haxe/symbols leaves a library star and one of a class
// derived from it on its stage; star_oracle.py compares the pixels with shapely's star.
// And, each against a hand-worked oracle of the display testdata: dense_drawing fills 30,000
// one-pixel squares in one fill (dense_oracle.py checks every pixel against the pattern), and
// dense_polyline a line of 30,302 segments (dense_polyline_oracle.py);
// draw_3d draws a 3D child into bitmaps at three scales (draw3d_oracle.py projects its corners);
// draw_now draws a fresh drawing into a bitmap (draw_now_oracle.py); mask_follow moves the
// ancestors of masked and scroll-rectangled clips (mask_oracle.py).

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_drawn_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Testing {
namespace {

#ifdef VISTREL_TWIN_CASES
const std::string kDrawDir = std::string(VISTREL_TWIN_DIR) + "/draw";
const std::string kTextDir = std::string(VISTREL_TWIN_DIR) + "/text_layout";
const std::string kSymbolsDir = std::string(VISTREL_TWIN_DIR) + "/symbols";
const std::string kDrawingTwinDir = VISTREL_TWIN_DIR;
const char* const kOraclePython = VISTREL_TWIN_PYTHON;
#else
const std::string kDrawDir;
const std::string kTextDir;
const std::string kSymbolsDir;
const std::string kDrawingTwinDir;
const char* const kOraclePython = "";
#endif

using DrawingTest = KitTest;

TEST_F(DrawingTest, GraphicsAgreesWithCairo) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kDrawDir + "/frame.rgba";
  std::remove(frame.c_str());
  // The movie's size is known only in the child: the stage of the program is 400 x 300.
  ExpectDrawnInChild("drawing", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(kDrawDir + "/t.swf", frame, "drawing", &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared = RunChildProcess({kOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/display/testdata/draw_oracle.py",
                                                frame, "400", "300", kDrawDir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

TEST_F(DrawingTest, EmbeddedTextAgreesWithFonttoolsAndPillow) {
  if (kTextDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kTextDir + "/frame.rgba";
  std::remove(frame.c_str());
  ExpectDrawnInChild("text", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(kTextDir + "/t.swf", frame, "text", &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared = RunChildProcess({kOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/text/testdata/text_oracle.py",
                                                frame, "400", "300"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

TEST_F(DrawingTest, ScriptMadeSymbolsAgreeWithShapely) {
  if (kSymbolsDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  const std::string frame = kSymbolsDir + "/frame.rgba";
  std::remove(frame.c_str());
  ExpectDrawnInChild("symbols", [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(kSymbolsDir + "/t.swf", frame, "symbols", &width, &height);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared = RunChildProcess({kOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/display/testdata/star_oracle.py",
                                                frame, "400", "300"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

// Plays the case `name` as `options` say and has `oracle` of the display testdata compare its
// frame; the stage of each of these programs is 400 x 300.
void ExpectFrameAgrees(const std::string& name, const char* oracle, const DrawFrameOptions& options = {}) {
  const std::string dir = kDrawingTwinDir + "/" + name;
  const std::string frame = dir + "/frame.rgba";
  std::remove(frame.c_str());
  ExpectDrawnInChild(name.c_str(), [&] {
    int width = 0, height = 0;
    const std::string failed = DrawMovieFrame(dir + "/t.swf", frame, name.c_str(), &width, &height, options);
    if (failed.empty() && (width != 400 || height != 300)) return std::string("a 400 x 300 stage");
    return failed;
  });
  const ChildResult compared =
      RunChildProcess({kOraclePython, std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/classes/display/testdata/" + oracle, frame,
                       "400", "300", dir + "/failed.png"});
  EXPECT_EQ(compared.ExitCode, 0) << compared.Output;
  std::printf("%s", compared.Output.c_str());
}

// 120,000 corners in one fill: more than one layer's meshes reach with 16-bit indices, so the
// drawing goes on in further layers.
TEST_F(DrawingTest, FillPastOneMeshesReachIsDrawnWhole) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  ExpectFrameAgrees("dense_drawing", "dense_oracle.py");
}

// A line of 30,302 segments in one path, with no fill: cut into layers within the path.
TEST_F(DrawingTest, LinePastOneMeshesReachIsDrawnWhole) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  ExpectFrameAgrees("dense_polyline", "dense_polyline_oracle.py");
}

// A 3D child drawn into bitmaps by matrices of scale 2, 0.5 and 1 lands where its projected
// corners, mapped by each matrix, put it.
TEST_F(DrawingTest, ThreeDChildDrawnIntoBitmapsAtEachScale) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  DrawFrameOptions options;
  options.HostWidth = 400;
  options.HostHeight = 300;
  ExpectFrameAgrees("draw_3d", "draw3d_oracle.py", options);
}

// A sprite drawn by the script a moment before, off the display list, is drawn into a bitmap
// as it stands.
TEST_F(DrawingTest, FreshDrawingIsDrawnIntoBitmap) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  DrawFrameOptions options;
  options.HostWidth = 400;
  options.HostHeight = 300;
  ExpectFrameAgrees("draw_now", "draw_now_oracle.py", options);
}

// Masks and a scroll rectangle follow their clips' moving ancestors; every frame is drawn, so
// the render tree exists before the ancestors move.
TEST_F(DrawingTest, MasksFollowMovingAncestors) {
  if (kDrawDir.empty()) GTEST_SKIP() << "haxe, node or python3 is not installed";
  DrawFrameOptions options;
  options.Frames = 12;
  options.DrawEachFrame = true;
  ExpectFrameAgrees("mask_follow", "mask_oracle.py", options);
}

}  // namespace
}  // namespace Calyxa::Testing
