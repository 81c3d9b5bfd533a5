// Animation: samplers read through their accessors and turned into curves (every interpolation,
// tangents of one value and of (time, value) pairs, keys at one time, arrays too short), matrix
// animations, clips as animation stacks, the unit of an animation, and the writing of a curve
// as an animation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/formats/collada/znx_collada_animation.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"

namespace {

using namespace collada_test;
using namespace ZnxColladaUtils;

// Interpolation flags as the tests expect them back from KeyGetInterpolation, and as the writer
// test passes them to KeySet, for constant (STEP), linear and cubic (BEZIER or HERMITE) keys.
constexpr uint32_t kConstant = 0x2;
constexpr uint32_t kLinear = 0x4;
constexpr uint32_t kCubic = 0x8;

// One animation of the target with the sampler inputs given as (semantic, source) pairs.
std::string Animation(const std::string& id, const std::string& target, const std::string& sources,
                      const std::vector<std::pair<std::string, std::string>>& inputs) {
  // The sampler's id is the animation id plus "-sampler", and the channel refers to it by that id.
  // Inputs are written in the order given, so a test can leave out INPUT or OUTPUT, or point one
  // at an odd source.
  std::string sampler = "<sampler id=\"" + id + "-sampler\">";
  for (const auto& [semantic, source] : inputs) {
    sampler += "<input semantic=\"" + semantic + "\" source=\"#" + source + "\"/>";
  }
  // Sources come before the sampler and the channel last. For example, Animation("a", "n/x", ...)
  // yields a channel with source "#a-sampler" and target "n/x", which is the target string that
  // SamplerFixture::Read must pass to match.
  return "<animation id=\"" + id + "\">" + sources + sampler + "</sampler><channel source=\"#" + id +
         "-sampler\" target=\"" + target + "\"/></animation>";
}

// The Name_array and its accessor share one count, and no stride is written, so each name is one
// record. The interpolation sources in these tests use it with one name per key.
std::string NameSource(const std::string& id, const std::string& names, int count) {
  return "<source id=\"" + id + "\"><Name_array id=\"" + id + "-array\" count=\"" + std::to_string(count) + "\">" +
         names + "</Name_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
         std::to_string(count) + "\"/></technique_common></source>";
}

// Reads one sampler of a snippet holding animations and sources, and converts it.
class SamplerFixture {
 public:
  // Wraps the animations in library_animations and maps every source element below the root,
  // however deeply nested, by its id. ReadChannel resolves the sampler inputs' "#id" references
  // through this map.
  explicit SamplerFixture(const std::string& animations)
      : mSnippet("<library_animations>" + animations + "</library_animations>"), mManager(ZnxManager::Create()) {
    std::vector<_xmlNode*> sources;
    CollectDescendantElements(mSnippet.Root(), "source", sources);
    for (_xmlNode* source : sources) mSources[GetAttribute(source, "id").CStr()] = source;
  }
  // The manager outlives every curve made by Convert, so curves the tests still hold stay usable
  // until the fixture is destroyed.
  ~SamplerFixture() { mManager->Destroy(); }
  // Reads only the first animation element of the snippet. The tests show ReadChannel returning
  // false on malformed accessors, and true with no keys when an input is missing or the target
  // does not match.
  bool Read(const char* target) {
    return mAnimation.ReadChannel(FindChildElement(mSnippet.Root(), "animation"), mSources, target);
  }
  // Each call makes a new curve, so one sampler can be converted once per component. The component
  // picks which value of each output record to use. The factor multiplies values and slopes: in
  // InterpolationsAndTangents, factor 2 turns output 10 into key value 20. The curve is returned
  // even when ToCurve fails, so its key count can be checked.
  ZnxAnimCurve* Convert(int32_t component, double factor, bool* converted = nullptr) {
    ZnxAnimCurve* curve = ZnxAnimCurve::Create(mManager, "curve");
    const bool ok = mAnimation.ToCurve(curve, component, factor);
    if (converted) *converted = ok;
    return curve;
  }
  // Public so that tests can query what was read (key counts, strides, interpolations) without
  // converting.
  ZnxColladaAnimation mAnimation;

 private:
  Snippet mSnippet;
  ZnxColladaSourceMap mSources;
  ZnxManager* mManager;
};

double Seconds(ZnxAnimCurve* curve, int32_t key) { return curve->KeyGetTime(key).GetSecondDouble(); }

class ColladaAnimationTest : public ColladaTest {
 protected:
  // Linear search over the scene's animation stacks by exact name. Returns nullptr when no stack
  // has that name, which the tests use to show that a clip was or was not made.
  ZnxAnimStack* Stack(const char* name) {
    ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
    for (int32_t i = 0; i < mScene->GetMemberCount(stacks.Get()); ++i) {
      auto* stack = static_cast<ZnxAnimStack*>(mScene->GetMember(stacks.Get(), i));
      if (std::string(stack->GetName()) == name) return stack;
    }
    return nullptr;
  }
  // Looks only at the first layer of the stack and yields nullptr when the stack is missing or has
  // no layers. Pass a null channel for a single-valued property such as the camera's FieldOfView.
  ZnxAnimCurve* Curve(ZnxProperty& property, const char* stack, const char* channel) {
    ZnxAnimStack* found = Stack(stack);
    if (!found || found->GetLayerCount() == 0) return nullptr;
    return property.GetCurveInLayer(found->GetLayer(0), property.GetName(), channel, false);
  }
};

TEST_F(ColladaAnimationTest, ClipsBecomeStacksAndChannelsCurves) {
  ASSERT_TRUE(ImportFixture("animation.dae")) << mStatusText;
  for (const char* name : {"Take 001", "walk", "run"}) EXPECT_NE(Stack(name), nullptr) << name;
  // The default take plays the animations of no clip: it stays the one that opens.
  EXPECT_EQ(mScene->ActiveAnimStackName.Get<ZnxString>(), "");
  // The clips play between their start and end, the default take from its first key to its last.
  const double spans[3][2] = {{0.0, 1.0}, {0.0, 2.0}, {0.0, 2.0}};
  // Same order as the rows of spans above, so each stack is checked against its own start and
  // stop.
  const char* takes[3] = {"Take 001", "walk", "run"};
  for (int t = 0; t < 3; ++t) {
    const ZnxTimeSpan span = Stack(takes[t])->GetLocalTimeSpan();
    EXPECT_NEAR(span.GetStart().GetSecondDouble(), spans[t][0], 1e-9) << takes[t];
    EXPECT_NEAR(span.GetStop().GetSecondDouble(), spans[t][1], 1e-9) << takes[t];
    // Each stack's reference span must match its local span exactly, not just its start and stop
    // in seconds.
    EXPECT_EQ(Stack(takes[t])->GetReferenceTimeSpan(), span) << takes[t];
  }
  ZnxNode* n = Node("n");
  ASSERT_NE(n, nullptr);
  // "move" is in both clips: the first one plays it.
  const double expected[3][3] = {{0, 1, 4}, {0, 2, 5}, {0, 3, 6}};
  const char* axes[3] = {"X", "Y", "Z"};
  // Each axis of "move" in "walk" has three linear keys at 0, 1 and 2 seconds. The values come
  // from the rows of expected, so X keys are 0, 1 and 4.
  for (int c = 0; c < 3; ++c) {
    ZnxAnimCurve* curve = Curve(n->LclTranslation, "walk", axes[c]);
    ASSERT_NE(curve, nullptr) << axes[c];
    ASSERT_EQ(curve->KeyGetCount(), 3);
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(Seconds(curve, k), double(k), 1e-9);
      EXPECT_EQ(curve->KeyGetValue(k), float(expected[c][k]));
      EXPECT_EQ(curve->KeyGetInterpolation(k), kLinear);
    }
    // The second clip that lists "move" gets no translation curve, because only the first clip
    // plays it.
    EXPECT_EQ(Curve(n->LclTranslation, "run", axes[c]), nullptr);
  }
  // The field of view sits in an animation nested in one the clip "walk" names.
  ZnxCamera* camera = Node("cam-node")->GetCamera();
  ASSERT_NE(camera, nullptr);
  ZnxAnimCurve* fov = Curve(camera->FieldOfView, "walk", nullptr);
  ASSERT_NE(fov, nullptr);
  EXPECT_EQ(fov->KeyGetValue(1), 60.0f);
  // A light colour of stride 3 in no clip: the default take.
  ZnxLight* lamp = Node("lamp-node")->GetLight();
  ASSERT_NE(lamp, nullptr);
  ZnxAnimCurve* green = Curve(lamp->Color, "Take 001", "Y");
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->KeyGetValue(1), 0.5f);
}

TEST_F(ColladaAnimationTest, ADocumentWhoseAnimationIsAllInClipsOpensOnAClip) {
  ASSERT_TRUE(ImportFixture("character.dae")) << mStatusText;
  // With no animation left outside clips, the scene opens on the clip "wave" instead of an empty
  // default take.
  EXPECT_EQ(mScene->ActiveAnimStackName.Get<ZnxString>(), "wave");
  ZnxAnimCurve* bend = Curve(Node("mid")->LclRotation, "wave", "Z");
  ASSERT_NE(bend, nullptr);
  EXPECT_EQ(bend->KeyGetValue(1), 45.0f);
}

TEST_F(ColladaAnimationTest, BezierKeysTakeTheirTangentsAndALinearNeighbourItsChord) {
  ASSERT_TRUE(ImportFixture("animation.dae")) << mStatusText;
  ZnxAnimCurve* curve = Curve(Node("n")->LclRotation, "run", "Z");
  ASSERT_NE(curve, nullptr);
  ASSERT_EQ(curve->KeyGetCount(), 3);
  // The run clip's Z rotation mixes interpolations: key 0 is BEZIER and becomes cubic, while key 2
  // is LINEAR.
  EXPECT_EQ(curve->KeyGetInterpolation(0), kCubic);
  EXPECT_EQ(curve->KeyGetInterpolation(2), kLinear);
  // Key 0, out-tangent (0.25, 22.5): (22.5 - 0) / 0.25 over a quarter of the interval; key 1's
  // in-tangent (0.75, 45): (90 - 45) / 0.25, also a quarter.
  EXPECT_NEAR(curve->KeyGetRightDerivative(0), 90.0f, 1e-3);
  EXPECT_NEAR(curve->KeyGetRightTangentWeight(0), 0.25f, 1e-3);
  EXPECT_TRUE(curve->KeyIsRightTangentWeighted(0));
  EXPECT_NEAR(curve->KeyGetLeftDerivative(1), 180.0f, 1e-3);
  EXPECT_NEAR(curve->KeyGetLeftTangentWeight(1), 0.25f, 1e-3);
  EXPECT_TRUE(curve->KeyIsLeftTangentWeighted(1));
  // Key 1, out-tangent (1.5, 100): 10 / 0.5 over half the interval; the LINEAR key after it
  // makes its next-left slope the chord (180 - 90) / 1, whatever key 2's in-tangent says.
  EXPECT_NEAR(curve->KeyGetRightDerivative(1), 20.0f, 1e-3);
  EXPECT_NEAR(curve->KeyGetRightTangentWeight(1), 0.5f, 1e-3);
  EXPECT_NEAR(curve->KeyGetLeftDerivative(2), 90.0f, 1e-3);
  // Because the chord replaces the tangent, key 2's left side carries no weight, unlike the Bezier
  // sides checked above.
  EXPECT_FALSE(curve->KeyIsLeftTangentWeighted(2));
}

TEST_F(ColladaAnimationTest, MatrixAnimationGivesNineLinearCurves) {
  ASSERT_TRUE(ImportFixture("animation.dae")) << mStatusText;
  ZnxNode* m = Node("m");
  ASSERT_NE(m, nullptr);
  // Key 1 is a translation (1, 2, 3) after a quarter turn about Z after a scaling of 2.
  const double last[3][3] = {{1, 2, 3}, {0, 0, 90}, {2, 2, 2}};
  // Key 0 decomposes to zero translation, zero rotation and unit scale. Each of the nine
  // property/axis curves gets two linear keys.
  const double first[3][3] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
  ZnxProperty* properties[3] = {&m->LclTranslation, &m->LclRotation, &m->LclScaling};
  const char* axes[3] = {"X", "Y", "Z"};
  for (int p = 0; p < 3; ++p) {
    for (int c = 0; c < 3; ++c) {
      ZnxAnimCurve* curve = Curve(*properties[p], "Take 001", axes[c]);
      ASSERT_NE(curve, nullptr) << p << c;
      ASSERT_EQ(curve->KeyGetCount(), 2);
      EXPECT_EQ(curve->KeyGetInterpolation(0), kLinear);
      EXPECT_NEAR(curve->KeyGetValue(0), first[p][c], 1e-5) << p << c;
      EXPECT_NEAR(curve->KeyGetValue(1), last[p][c], 1e-5) << p << c;
    }
  }
}

TEST_F(ColladaAnimationTest, AMatrixAnimationThatIsNoneFailsTheRead) {
  // The output holds one number per key, not sixteen for a matrix, so it cannot be split into
  // translation, rotation and scaling.
  const std::string animation =
      Animation("a", "n/transform", FloatSource("a-in", "0 1", 2, 1) + FloatSource("a-out", "1 2", 2, 1),
                {{"INPUT", "a-in"}, {"OUTPUT", "a-out"}});
  // The import reports failure with the status text checked below, yet the node itself is still
  // built.
  EXPECT_FALSE(Import(Document("<library_animations>" + animation + "</library_animations>",
                               "<node id=\"n\"><matrix sid=\"transform\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix></node>")));
  EXPECT_EQ(mStatusText, "Corrupted data structure");
  EXPECT_NE(Node("n"), nullptr);
}

TEST_F(ColladaAnimationTest, AnAnimationsOwnUnitScalesLengthsOnly) {
  const std::string unit = "<asset><unit meter=\"0.01\"/></asset>";
  // Inserts the asset right after the first '>' of the animation text, making it the first child
  // of the animation element. It is placed before the sources, so the unit applies to that
  // animation alone.
  auto withUnit = [&](const std::string& animation) {
    std::string text = animation;
    text.insert(text.find('>') + 1, unit);
    return text;
  };
  const std::string move = withUnit(Animation("t", "n/translate.X",
                                              FloatSource("t-in", "0 1", 2, 1) + FloatSource("t-out", "100 300", 2, 1),
                                              {{"INPUT", "t-in"}, {"OUTPUT", "t-out"}}));
  const std::string turn = withUnit(Animation("r", "n/rotateZ.ANGLE",
                                              FloatSource("r-in", "0 1", 2, 1) + FloatSource("r-out", "10 30", 2, 1),
                                              {{"INPUT", "r-in"}, {"OUTPUT", "r-out"}}));
  // The third Document argument gives the document a unit of 1 metre, so the translation's
  // centimetres must be scaled by 0.01 and the angles left alone.
  ASSERT_TRUE(Import(Document("<library_animations>" + move + turn + "</library_animations>",
                              "<node id=\"n\"><translate sid=\"translate\">0 0 0</translate>"
                              "<rotate sid=\"rotateZ\">0 0 1 0</rotate></node>",
                              "<unit meter=\"1\"/>")));
  ZnxNode* n = Node("n");
  ZnxAnimCurve* x = Curve(n->LclTranslation, "Take 001", "X");
  ASSERT_NE(x, nullptr);
  // Centimetres in a document of metres.
  EXPECT_FLOAT_EQ(x->KeyGetValue(1), 3.0f);
  ZnxAnimCurve* z = Curve(n->LclRotation, "Take 001", "Z");
  ASSERT_NE(z, nullptr);
  // The rotation keeps 30 degrees, since the animation's unit scales lengths only.
  EXPECT_FLOAT_EQ(z->KeyGetValue(1), 30.0f);
}

TEST(ColladaSamplerTest, ArraysMustHoldWhatTheirAccessorsSay) {
  // An INPUT with more numbers than its count is rejected, and nothing kept.
  {
    // The float_array holds three numbers but its accessor declares a count of two. The read
    // fails, no keys remain, and converting gives an empty curve with converted set to false.
    SamplerFixture sampler(Animation("a", "n/x",
                                     "<source id=\"in\"><float_array id=\"in-array\" count=\"3\">0 1 2</float_array>"
                                     "<technique_common><accessor source=\"#in-array\" count=\"2\"/></technique_common>"
                                     "</source>" + FloatSource("out", "1 2", 2, 1),
                                     {{"INPUT", "in"}, {"OUTPUT", "out"}}));
    EXPECT_FALSE(sampler.Read("n/x"));
    EXPECT_EQ(sampler.mAnimation.GetKeyCount(), 0);
    bool converted = true;
    EXPECT_EQ(sampler.Convert(0, 1.0, &converted)->KeyGetCount(), 0);
    EXPECT_FALSE(converted);
  }
  // No INPUT or OUTPUT: nothing read, no failure; another target: nothing either.
  {
    // Only an OUTPUT input: the read succeeds with zero keys. A target that matches no channel
    // succeeds as well.
    SamplerFixture sampler(Animation("a", "n/x", FloatSource("out", "1 2", 2, 1), {{"OUTPUT", "out"}}));
    EXPECT_TRUE(sampler.Read("n/x"));
    EXPECT_EQ(sampler.mAnimation.GetKeyCount(), 0);
    EXPECT_TRUE(sampler.Read("n/y"));
  }
  // An OUTPUT that holds fewer records than there are keys reads but converts nothing.
  {
    // Three key times against two output records: the read succeeds, but ToCurve refuses and
    // leaves the curve empty.
    SamplerFixture sampler(Animation("a", "n/x", FloatSource("in", "0 1 2", 3, 1) + FloatSource("out", "1 2", 2, 1),
                                     {{"INPUT", "in"}, {"OUTPUT", "out"}}));
    EXPECT_TRUE(sampler.Read("n/x"));
    bool converted = true;
    EXPECT_EQ(sampler.Convert(0, 1.0, &converted)->KeyGetCount(), 0);
    EXPECT_FALSE(converted);
  }
  // An interpolation source whose stride asks for more names than its text could hold.
  {
    // The accessor claims a count of 2 at a stride of 100000000, which the two names in the array
    // cannot satisfy, so the read fails.
    SamplerFixture sampler(Animation(
        "a", "n/x",
        FloatSource("in", "0 1", 2, 1) + FloatSource("out", "1 2", 2, 1) +
            "<source id=\"names\"><Name_array id=\"names-array\" count=\"2\">LINEAR LINEAR</Name_array>"
            "<technique_common><accessor source=\"#names-array\" count=\"2\" stride=\"100000000\"/>"
            "</technique_common></source>",
        {{"INPUT", "in"}, {"OUTPUT", "out"}, {"INTERPOLATION", "names"}}));
    EXPECT_FALSE(sampler.Read("n/x"));
  }
  // A stride of 0 (found by fuzzing) or below on any source, or a negative count: refused, not
  // read as one value for every key.
  for (const char* accessor : {"count=\"2\" stride=\"0\"", "count=\"2\" stride=\"-3\"", "count=\"-2\""}) {
    for (const char* semantic : {"INTERPOLATION", "OUTPUT"}) {
      // Interpolation sources need a Name_array and outputs a float_array, so the odd source's
      // array kind follows the semantic.
      const bool names = std::string(semantic) == "INTERPOLATION";
      const std::string odd =
          std::string("<source id=\"odd\"><") + (names ? "Name_array" : "float_array") +
          " id=\"odd-array\" count=\"2\">" + (names ? "LINEAR LINEAR" : "1 2") + "</" +
          (names ? "Name_array" : "float_array") + "><technique_common><accessor source=\"#odd-array\" " + accessor +
          "/></technique_common></source>";
      const std::string sources = FloatSource("in", "0 1", 2, 1) + FloatSource("out", "1 2", 2, 1) + odd;
      // For INTERPOLATION the odd source is added as a third input. For OUTPUT it replaces "out",
      // which stays in the snippet but is not referenced.
      SamplerFixture sampler(names ? Animation("a", "n/x", sources, {{"INPUT", "in"}, {"OUTPUT", "out"}, {semantic, "odd"}})
                                   : Animation("a", "n/x", sources, {{"INPUT", "in"}, {semantic, "odd"}}));
      EXPECT_FALSE(sampler.Read("n/x")) << accessor << " " << semantic;
      bool converted = true;
      EXPECT_EQ(sampler.Convert(0, 1.0, &converted)->KeyGetCount(), 0) << accessor << " " << semantic;
    }
  }
}

TEST(ColladaSamplerTest, InterpolationsAndTangents) {
  // STEP, HERMITE, an unknown name read as BEZIER, BEZIER with one tangent value per key.
  SamplerFixture sampler(Animation(
      "a", "n/x",
      FloatSource("in", "0 1 2 4", 4, 1) + FloatSource("out", "0 10 30 30", 4, 1) +
          NameSource("names", "STEP HERMITE CARDINAL BEZIER", 4) + FloatSource("intan", "0 1 2 3", 4, 1) +
          FloatSource("outtan", "4 5 6 7", 4, 1),
      {{"INPUT", "in"}, {"OUTPUT", "out"}, {"INTERPOLATION", "names"}, {"IN_TANGENT", "intan"},
       {"OUT_TANGENT", "outtan"}}));
  // Key times are 0, 1, 2 and 4. With factor 2, the outputs 0, 10, 30 and 30 become 0, 20, 60 and
  // 60. One interpolation name is read per key.
  ASSERT_TRUE(sampler.Read("n/x"));
  EXPECT_EQ(sampler.mAnimation.GetInterpolationCount(), 4);
  bool converted = true;
  ZnxAnimCurve* curve = sampler.Convert(0, 2.0, &converted);
  // The unknown name converts, but the conversion reports it.
  EXPECT_FALSE(converted);
  ASSERT_EQ(curve->KeyGetCount(), 4);
  // STEP becomes a constant key, and its constant mode is 0.
  EXPECT_EQ(curve->KeyGetInterpolation(0), kConstant);
  EXPECT_EQ(curve->KeyGetConstantMode(0), 0u);
  EXPECT_EQ(curve->KeyGetValue(1), 20.0f);
  // HERMITE: the chord (60 - 20) times the tangent over the interval 1: right 5 × 40, the next
  // key's left 2 × 40.
  EXPECT_NEAR(curve->KeyGetRightDerivative(1), 200.0f, 1e-3);
  EXPECT_NEAR(curve->KeyGetLeftDerivative(2), 80.0f, 1e-3);
  // BEZIER rules with one value per key: factor × tangent over a third of the interval 2.
  EXPECT_NEAR(curve->KeyGetRightDerivative(2), 2.0 * 6.0 / (0.33333334 * 2.0), 1e-3);
  // The same rule applied to key 3's in-tangent of 3 gives 2 × 3 / (2/3) = 9.
  EXPECT_NEAR(curve->KeyGetLeftDerivative(3), 2.0 * 3.0 / (0.33333334 * 2.0), 1e-3);
}

TEST(ColladaSamplerTest, KeysAtOneTimeAndShortTangentsGiveFiniteSlopes) {
  // Three keys at 0, 1, 1 and a fourth before them; tangent pairs whose times equal the keys'.
  SamplerFixture sampler(Animation(
      "a", "n/t",
      FloatSource("in", "0 1 1 0.5", 4, 1) + FloatSource("out", "0 0 0 1 1 1 2 2 2 3 3 3", 4, 3) +
          NameSource("names", "BEZIER BEZIER BEZIER BEZIER", 4) +
          FloatSource("intan", "0 0 0 0 0 0 1 1 1 1 1 1 1 2 1 2 1 2 0 0 0 0 0 0", 4, 6) +
          FloatSource("outtan", "0 0 0 0 0 0", 6, 1),
      {{"INPUT", "in"}, {"OUTPUT", "out"}, {"INTERPOLATION", "names"}, {"IN_TANGENT", "intan"},
       {"OUT_TANGENT", "outtan"}}));
  ASSERT_TRUE(sampler.Read("n/t"));
  // Only a key count above zero is required, since keys sharing a time or out of order may merge.
  // Every slope and every value evaluated at a key time must be finite.
  for (int32_t component = 0; component < 3; ++component) {
    ZnxAnimCurve* curve = sampler.Convert(component, 1.0);
    ASSERT_GT(curve->KeyGetCount(), 0);
    for (int32_t k = 0; k < curve->KeyGetCount(); ++k) {
      EXPECT_TRUE(std::isfinite(curve->KeyGetLeftDerivative(k))) << component << " " << k;
      EXPECT_TRUE(std::isfinite(curve->KeyGetRightDerivative(k))) << component << " " << k;
      EXPECT_TRUE(std::isfinite(curve->Evaluate(curve->KeyGetTime(k)))) << component << " " << k;
    }
  }
  // An output of stride 2 converts nothing.
  SamplerFixture pairs(Animation("a", "n/t", FloatSource("in", "0 1", 2, 1) + FloatSource("out", "0 0 1 1", 2, 2),
                                 {{"INPUT", "in"}, {"OUTPUT", "out"}}));
  ASSERT_TRUE(pairs.Read("n/t"));
  EXPECT_EQ(pairs.mAnimation.GetOutputStride(), 2);
  // An output stride of 2 matches no transform, so ToTransformCurves refuses it, with null targets
  // passed because nothing should be written.
  EXPECT_FALSE(pairs.mAnimation.ToTransformCurves(nullptr, nullptr, 1.0));
}

TEST_F(ColladaAnimationTest, StrideTwoAndUnknownInterpolationsInTheScene) {
  const std::string pairs = Animation("p", "n/translate", FloatSource("p-in", "0 1", 2, 1) +
                                                              FloatSource("p-out", "0 0 1 1", 2, 2),
                                      {{"INPUT", "p-in"}, {"OUTPUT", "p-out"}});
  const std::string odd = Animation("o", "n/scale.X",
                                    FloatSource("o-in", "0 1", 2, 1) + FloatSource("o-out", "1 2", 2, 1) +
                                        NameSource("o-names", "CARDINAL CARDINAL", 2),
                                    {{"INPUT", "o-in"}, {"OUTPUT", "o-out"}, {"INTERPOLATION", "o-names"}});
  ASSERT_TRUE(Import(Document("<library_animations>" + pairs + odd + "</library_animations>",
                              "<node id=\"n\"><translate sid=\"translate\">0 0 0</translate>"
                              "<scale sid=\"scale\">1 1 1</scale></node>")));
  ZnxNode* n = Node("n");
  // A stride-2 output on the whole translate gives no curve node on the node's translation at all.
  EXPECT_EQ(n->LclTranslation.GetCurveNodeInLayer(Stack("Take 001")->GetLayer(0), false), nullptr);
  ZnxAnimCurve* x = Curve(n->LclScaling, "Take 001", "X");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->KeyGetCount(), 2);
  // CARDINAL is not supported: it is read as BEZIER, so the key is cubic and a warning names the
  // type.
  EXPECT_EQ(x->KeyGetInterpolation(0), kCubic);
  EXPECT_TRUE(HasDetail("Warning: This interpolation type is not supported: CARDINAL It will be interpreted as BEZIER."));
}

TEST(ColladaAnimationWriterTest, CurvesWriteAsSamplersAndReadBack) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxAnimCurve* curve = ZnxAnimCurve::Create(manager, "curve");
  const uint32_t kinds[3] = {kConstant, kLinear, kCubic};
  const float values[3] = {2.0f, 4.0f, 10.0f};
  for (int32_t i = 0; i < 3; ++i) {
    ZnxTime time;
    time.SetSecondDouble(i);
    const int32_t key = curve->KeyAdd(time);
    // Each key gets its own interpolation and value. The remaining arguments are the same for
    // every key and give the tangent data that FromCurve turns into pairs.
    curve->KeySet(key, time, values[i], kinds[i], 0x400, 6.0f, 3.0f, 0, 0.25f, 0.5f, 0.0f, 0.0f);
  }
  ZnxColladaAnimation animation;
  // FromCurve divides by the factor, so the values 2, 4 and 10 are written as 1, 2 and 5.
  animation.FromCurve(curve, 2.0);
  ASSERT_EQ(animation.GetKeyCount(), 3);
  EXPECT_EQ(animation.GetOutput(), (std::vector<double>{1.0, 2.0, 5.0}));
  EXPECT_STREQ(animation.GetInterpolation(0), "STEP");
  EXPECT_STREQ(animation.GetInterpolation(1), "LINEAR");
  EXPECT_STREQ(animation.GetInterpolation(2), "BEZIER");
  // Pairs: key 0's in-tangent and the last key's out-tangent are (0, 0); the others lie a
  // weight of the interval away, along the key's slope divided by 2.
  ASSERT_EQ(animation.GetInTangents().size(), 6u);
  EXPECT_EQ(animation.GetInTangents()[0], 0.0);
  EXPECT_EQ(animation.GetOutTangents()[4], 0.0);
  const double rightWeight = curve->KeyGetRightTangentWeight(0);
  // Key 0 sits at time 0 and the interval to key 1 is 1 second, so the out-tangent time equals the
  // right weight.
  EXPECT_NEAR(animation.GetOutTangents()[0], rightWeight, 1e-12);
  // The value is key 0's output of 1 plus its slope divided by the factor 2, times the weight
  // times the 1-second interval.
  EXPECT_NEAR(animation.GetOutTangents()[1], 1.0 + curve->KeyGetRightDerivative(0) / 2.0 * rightWeight, 1e-9);

  // The document owns library_animations as its root, so freeing the document at the end releases
  // everything Write attached.
  xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  xmlNodePtr library = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("library_animations"));
  xmlDocSetRootElement(document, library);
  // Ids are built from the node name and the target: "box-translate.X" with suffixes for each
  // source, and "box/translate.X" as the channel target.
  EXPECT_TRUE(animation.Write(library, "box", "translate.X"));
  _xmlNode* written = FindChildElement(library, "animation");
  ASSERT_NE(written, nullptr);
  std::vector<_xmlNode*> sources;
  CollectChildElements(written, "source", sources);
  // Five sources in a fixed order: input, output, interpolation, then tangent sources, the fourth
  // being the one checked for pairs.
  ASSERT_EQ(sources.size(), 5u);
  EXPECT_STREQ(GetAttribute(sources[0], "id").CStr(), "box-translate.X-input");
  EXPECT_EQ(ToXml(FindChildElement(sources[2], "Name_array")),
            "<Name_array id=\"box-translate.X-interpolation-array\" count=\"3\">STEP LINEAR BEZIER</Name_array>");
  // Output numbers are written with six decimals.
  EXPECT_EQ(ToXml(FindChildElement(sources[1], "float_array")),
            "<float_array id=\"box-translate.X-output-array\" count=\"3\">1.000000 2.000000 5.000000</float_array>");
  _xmlNode* accessor = FindAccessor(sources[3]);
  EXPECT_STREQ(GetAttribute(accessor, "count").CStr(), "3");
  // The tangent accessor has one record per key, each a stride-2 (time, value) pair of floats.
  EXPECT_STREQ(GetAttribute(accessor, "stride").CStr(), "2");
  EXPECT_STREQ(GetAttribute(FindChildElement(accessor, "param"), "type").CStr(), "float");
  _xmlNode* channel = FindChildElement(written, "channel");
  EXPECT_STREQ(GetAttribute(channel, "source").CStr(), "#box-translate.X");
  EXPECT_STREQ(GetAttribute(channel, "target").CStr(), "box/translate.X");

  // Read back through its sources: the same keys.
  ZnxColladaSourceMap map;
  // The map is built from the written sources only, the same way SamplerFixture builds it, so
  // ReadChannel resolves every input against what Write produced.
  for (_xmlNode* source : sources) map[GetAttribute(source, "id").CStr()] = source;
  ZnxColladaAnimation back;
  ASSERT_TRUE(back.ReadChannel(written, map, "box/translate.X"));
  // Times round-trip exactly, and the outputs match the written ones, not the curve's unscaled
  // values.
  EXPECT_EQ(back.GetTimes(), (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_EQ(back.GetOutput(), animation.GetOutput());
  EXPECT_STREQ(back.GetInterpolation(2), "BEZIER");
  EXPECT_EQ(back.GetInTangents().size(), 6u);
  xmlFreeDoc(document);
  manager->Destroy();
}

}  // namespace
