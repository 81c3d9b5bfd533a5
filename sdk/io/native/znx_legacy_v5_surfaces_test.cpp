// NURBS surfaces and patches of version-5 models: forms and types, the checks on points,
// multiplicities and knots (reported, never stopping the read), dimensions the file cannot
// fill, and the layer an old-layout surface always gets.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"

namespace {

// Each read rewrites the same "surface.znx" in the test folder, so a later read in one test
// replaces the earlier file, and mRead and the status describe the last read only, because
// NewReader clears the status first.
class LegacyV5SurfacesTest : public LegacyV5ReaderFixture {
 protected:
  // An old-layout file of one model "Surface" of the given type; the node, or null.
  ZnxNode* ReadSurface(const char* type, const std::function<void(ZnxFieldStream&)>& body) {
    const std::string path = mFolder.Sub("surface.znx");
    // Asks for version 5700, binary, with no password; WriteLegacyV5TestFile writes it as 5800 and
    // then restamps it to 5700.
    EXPECT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [&](ZnxFieldStream& w) {
      // The model object is framed as "Model::Surface" with no subtype; it is looked up below as
      // the root's child "Surface".
      WriteLegacyV5Object(w, "Model", "Model::Surface", nullptr, [&] {
        w.WriteStringField("Type", type);
        body(w);
      });
    }));
    // The node is looked up even when the read failed, so callers check mRead on its own.
    mRead = ReadFile(path);
    return mScene->GetRootNode()->FindChild("Surface");
  }
  ZnxNurbs* ReadNurbs(const std::function<void(ZnxFieldStream&)>& body) {
    // A missing node gives null here instead of a dereference, so a test's ASSERT on the pointer
    // reports the failure.
    ZnxNode* node = ReadSurface("Nurb", body);
    return node ? node->GetNurbs() : nullptr;
  }
  ZnxPatch* ReadPatch(const std::function<void(ZnxFieldStream&)>& body) {
    ZnxNode* node = ReadSurface("Patch", body);
    return node ? node->GetPatch() : nullptr;
  }
  std::string Message() const { return mStatus.GetErrorString(); }

  ZnxTestFolder mFolder;
  bool mRead = false;
};

// All the values go into one field in order, with no count before them; the reader must judge the
// count from the values alone.
void SurfaceInts(ZnxFieldStream& w, const char* field, std::vector<int32_t> values) {
  w.BeginField(field);
  for (int32_t value : values) w.WriteInt(value);
  w.EndField();
}

void SurfaceTexts(ZnxFieldStream& w, const char* field, const char* u, const char* v) {
  w.BeginField(field);
  w.WriteString(u);
  w.WriteString(v);
  w.EndField();
}

void SurfaceDoubles(ZnxFieldStream& w, const char* field, const std::vector<double>& values) {
  w.WriteDoublesField(field, values.data(), static_cast<int32_t>(values.size()));
}

// A 2 x 2 grid of order 2 in both directions, open, with its knots.
void SurfaceBilinear(ZnxFieldStream& w, double weight) {
  // Order 2 with 2 points in each direction needs 2 + 2 = 4 knots per direction, which is what
  // both knot vectors hold.
  w.WriteIntField("NurbVersion", 101);
  SurfaceInts(w, "NurbOrder", {2, 2});
  SurfaceTexts(w, "Form", "Open", "Open");
  SurfaceInts(w, "Dimensions", {2, 2});
  // Four values per control point (x, y, z, w): point 0 is (0,0,0,1), point 1 is (1,0,0,weight),
  // point 2 is (0,1,0,1) and point 3 is (1,1,0,1).
  SurfaceDoubles(w, "Points", {0, 0, 0, 1, 1, 0, 0, weight, 0, 1, 0, 1, 1, 1, 0, 1});
  // One multiplicity per point in each direction, so two values each.
  SurfaceInts(w, "MultiplicityU", {1, 1});
  SurfaceInts(w, "MultiplicityV", {2, 2});
  SurfaceDoubles(w, "KnotVectorU", {0, 0, 1, 1});
  SurfaceDoubles(w, "KnotVectorV", {0, 0, 1, 1});
}

// The same "Closed" gives type 0 at version 100 but 1 at version 101. "open" in lower case reads
// the same as "Open" (2). An unknown "Spiral" reads as 0 and only adds a message.
TEST_F(LegacyV5SurfacesTest, FormsGiveTheTypesByVersion) {
  const struct {
    int32_t version;
    const char* u;
    const char* v;
    int32_t uType;
    int32_t vType;
    bool known;
  } cases[] = {
      {100, "Closed", "Open", 0, 2, true},   {101, "Closed", "Open", 1, 2, true},
      {101, "periodic", "open", 0, 2, true}, {101, "Spiral", "Open", 0, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " " + c.u + " " + c.v);
    ZnxNurbs* nurbs = ReadNurbs([&](ZnxFieldStream& w) {
      w.WriteIntField("NurbVersion", c.version);
      SurfaceTexts(w, "Form", c.u, c.v);
      // No points are written; the U count of 3 still comes from Dimensions alone.
      SurfaceInts(w, "Dimensions", {3, 3});
    });
    ASSERT_TRUE(mRead) << Message();
    ASSERT_TRUE(nurbs);
    EXPECT_EQ(nurbs->GetUType(), c.uType);
    EXPECT_EQ(nurbs->GetVType(), c.vType);
    EXPECT_EQ(nurbs->GetUCount(), 3);
    // The message must appear for the unknown form and must be absent for every known one.
    EXPECT_EQ(Message().find("Type of nurb unknown") != std::string::npos, !c.known) << Message();
  }
}

TEST_F(LegacyV5SurfacesTest, AWholeSurfaceIsReadAndAZeroWeightIsReportedButKept) {
  ZnxNurbs* nurbs = ReadNurbs([](ZnxFieldStream& w) {
    SurfaceBilinear(w, 1.0);
    // SurfaceDisplay carries the mode (2) and steps 5 and 6; the Step field written after it must
    // replace those steps with 7 and 8.
    SurfaceInts(w, "SurfaceDisplay", {2, 5, 6});
    SurfaceInts(w, "Step", {7, 8});
  });
  ASSERT_TRUE(mRead && nurbs) << Message();
  EXPECT_TRUE(mStatus.GetCode() == ZnxStatus::Success) << Message();
  EXPECT_EQ(nurbs->GetSurfaceMode(), 2);
  EXPECT_EQ(nurbs->GetUStep(), 7) << "Step wins over SurfaceDisplay";
  EXPECT_EQ(nurbs->GetVStep(), 8);
  ASSERT_EQ(nurbs->GetControlPointsCount(), 4);
  // Point 3 is (1,1,0,1), so its y is 1.
  EXPECT_DOUBLE_EQ(nurbs->GetControlPointAt(3)[1], 1.0);
  EXPECT_EQ(nurbs->GetVMultiplicityVector()[1], 2);
  ASSERT_EQ(nurbs->GetUKnotCount(), 4);
  EXPECT_DOUBLE_EQ(nurbs->GetUKnotVector()[3], 1.0);

  // The second read replaces the file with the same grid, but point 1 now has w = 0.
  nurbs = ReadNurbs([](ZnxFieldStream& w) { SurfaceBilinear(w, 0.0); });
  ASSERT_TRUE(mRead) << "a weight of 0 does not fail the read";
  ASSERT_TRUE(nurbs) << "the node keeps its NURBS";
  EXPECT_EQ(Message(), "Weight must be greater than 0 (invalid data)");
  ASSERT_EQ(nurbs->GetControlPointsCount(), 4);
  EXPECT_DOUBLE_EQ(nurbs->GetControlPointAt(1)[0], 1.0) << "every point is stored";
  // Point 1 keeps x = 1 and its zero weight, so the check reports without dropping data.
  EXPECT_DOUBLE_EQ(nurbs->GetControlPointAt(1)[3], 0.0);
}

// Each case writes only its own fields. The read still succeeds and the node keeps its NURBS, and
// the status carries the exact message named for that case.
TEST_F(LegacyV5SurfacesTest, CountsThatDoNotFitAreReported) {
  const struct {
    const char* what;
    std::function<void(ZnxFieldStream&)> spoil;
    const char* message;
  } cases[] = {
      {"points without dimensions",
       [](ZnxFieldStream& w) { SurfaceDoubles(w, "Points", {0, 0, 0, 1}); },
       "Control point definition error (wrong number of data)"},
      {"points short",
       [](ZnxFieldStream& w) {
         SurfaceInts(w, "Dimensions", {2, 2});
         // A 2 x 2 grid needs 16 values at four per point; only 4 are given.
         SurfaceDoubles(w, "Points", {0, 0, 0, 1});
       },
       "Control point definition error (wrong number of data)"},
      {"multiplicity U",
       [](ZnxFieldStream& w) {
         SurfaceInts(w, "Dimensions", {2, 2});
         // Two U columns but one multiplicity.
         SurfaceInts(w, "MultiplicityU", {1});
       },
       "Multiplicity U definition error (wrong number of data)"},
      {"multiplicity V",
       [](ZnxFieldStream& w) {
         SurfaceInts(w, "Dimensions", {2, 2});
         SurfaceInts(w, "MultiplicityV", {1, 1, 1});
       },
       "Multiplicity V definition error (wrong number of data)"},
      {"knots U",
       [](ZnxFieldStream& w) {
         SurfaceInts(w, "NurbOrder", {2, 2});
         SurfaceTexts(w, "Form", "Open", "Open");
         SurfaceInts(w, "Dimensions", {2, 2});
         // Order 2, open, 2 points expects 4 U knots; 2 are given, while the V case below gives 5.
         SurfaceDoubles(w, "KnotVectorU", {0, 1});
       },
       "U knot vector definition error (wrong number of data)"},
      {"knots V",
       [](ZnxFieldStream& w) {
         SurfaceInts(w, "NurbOrder", {2, 2});
         SurfaceTexts(w, "Form", "Open", "Open");
         SurfaceInts(w, "Dimensions", {2, 2});
         SurfaceDoubles(w, "KnotVectorV", {0, 1, 2, 3, 4});
       },
       "V knot vector definition error (wrong number of data)"},
      // A grid the file holds no points for is refused before anything is allocated.
      {"huge grid",
       [](ZnxFieldStream& w) {
         // 2e9 x 2e9 is about 4e18 points, far past the int32 range, while the file holds the
         // values of a single point.
         SurfaceInts(w, "Dimensions", {2000000000, 2000000000});
         SurfaceDoubles(w, "Points", {0, 0, 0, 1});
       },
       "Control point definition error (wrong number of data)"},
      {"negative count",
       [](ZnxFieldStream& w) { SurfaceInts(w, "Dimensions", {-3, 2}); },
       "Control point definition error (wrong number of data)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZnxNurbs* nurbs = ReadNurbs(c.spoil);
    EXPECT_TRUE(mRead);
    ASSERT_TRUE(nurbs);
    EXPECT_EQ(Message(), c.message);
  }
  // 60000 x 60000 = 3.6e9 points, above the int32 maximum of about 2.1e9; with no Points field the
  // grid must stay empty.
  ZnxNurbs* nurbs = ReadNurbs([](ZnxFieldStream& w) {
    SurfaceInts(w, "Dimensions", {60000, 60000});
    SurfaceInts(w, "NurbOrder", {4, 4});
  });
  ASSERT_TRUE(nurbs);
  EXPECT_EQ(nurbs->GetControlPointsCount(), 0) << "no grid of 3.6e9 points without the values";
}

TEST_F(LegacyV5SurfacesTest, PatchTypesFlagsAndPoints) {
  ZnxPatch* patch = ReadPatch([](ZnxFieldStream& w) {
    // "bspline" in lower case and "Hermite" map to types 3 and 4. SurfaceDisplay (1, 3, 4) gives
    // the mode and both steps, since no Step field follows.
    w.WriteIntField("PatchVersion", 100);
    SurfaceTexts(w, "PatchType", "bspline", "Hermite");
    SurfaceInts(w, "Dimensions", {2, 2});
    SurfaceInts(w, "SurfaceDisplay", {1, 3, 4});
    w.BeginField("Closed");
    w.WriteBool(true);
    w.WriteBool(false);
    w.EndField();
    // Start and end caps are read as a pair: start false, end true.
    w.BeginField("VCapped");
    w.WriteBool(false);
    w.WriteBool(true);
    w.EndField();
    // Two points and a half: the rest reads as 0.
    SurfaceDoubles(w, "Points", {1, 2, 3, 4, 5, 6, 7});
  });
  ASSERT_TRUE(mRead && patch) << Message();
  EXPECT_EQ(patch->UType, 3);
  EXPECT_EQ(patch->VType, 4);
  EXPECT_EQ(patch->SurfaceMode, 1);
  EXPECT_EQ(patch->UStep, 3);
  EXPECT_EQ(patch->VStep, 4);
  EXPECT_FALSE(patch->VCappedStart);
  EXPECT_TRUE(patch->VCappedEnd);
  ASSERT_EQ(patch->GetControlPointsCount(), 4);
  // Patch points are read as x, y, z triples, unlike the NURBS quadruples: point 1 is (4,5,6),
  // point 2 gets 7 and then zeros, and w is set to 1.
  EXPECT_DOUBLE_EQ(patch->GetControlPointAt(1)[2], 6.0);
  EXPECT_DOUBLE_EQ(patch->GetControlPointAt(2)[0], 7.0);
  EXPECT_DOUBLE_EQ(patch->GetControlPointAt(2)[1], 0.0);
  EXPECT_DOUBLE_EQ(patch->GetControlPointAt(3)[3], 1.0) << "w is 1";

  // 2e9 x 3 = 6e9 points, past the int32 range: the patch stays on the node with no points.
  patch = ReadPatch([](ZnxFieldStream& w) { SurfaceInts(w, "Dimensions", {2000000000, 3}); });
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->GetControlPointsCount(), 0);
}

TEST_F(LegacyV5SurfacesTest, AnOldLayoutSurfaceAlwaysHasOneLayer) {
  ZnxNurbs* nurbs = ReadNurbs([](ZnxFieldStream& w) { SurfaceBilinear(w, 1.0); });
  ASSERT_TRUE(nurbs);
  ASSERT_EQ(nurbs->GetLayerCount(), 1);
  // The single layer holds neither materials nor diffuse textures.
  EXPECT_EQ(nurbs->GetLayer(0)->GetMaterials(), nullptr);
  EXPECT_EQ(nurbs->GetLayer(0)->GetTextures(ZnxLayerElement::eTextureDiffuse), nullptr);
  // A patch with nothing but its dimensions also gets exactly one layer.
  ZnxPatch* patch = ReadPatch([](ZnxFieldStream& w) { SurfaceInts(w, "Dimensions", {2, 2}); });
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->GetLayerCount(), 1);
}

}  // namespace
