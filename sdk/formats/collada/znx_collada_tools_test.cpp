// The fixtures against Debian's COLLADA tools, which skip with a message when absent:
// xmllint validates every fixture against the COLLADA 1.4.1 schema (opencollada-tools), assimp's
// raw import counts nodes, meshes and faces (assimp-utils), python3-collada counts geometries and
// polygons and reads positions, and numpy multiplies each node's transform elements in document
// order (collada_check.py).

#include <gtest/gtest.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/formats/collada/znx_collada_test_tools.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

using namespace collada_test;

// These are fixed install paths; the tests skip rather than fail when a tool or file is missing.
const char* kSchema = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";
// The schema imports the XML namespace schema from the web; python3-collada ships a copy.
const char* kXmlSchemaCopy = "/usr/lib/python3/dist-packages/collada/resources/xsd.xml";
const char* kPython = "/usr/bin/python3";

// R_OK only: a readable file counts, whether or not it can be executed.
bool Exists(const char* path) { return access(path, R_OK) == 0; }

// Only these three folders are searched, not PATH, while RunProgram finds programs through
// posix_spawnp's PATH search.
bool OnPath(const std::string& program) {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (access((std::string(folder) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Lists every ".dae" file in the test data folder, sorted so runs and messages come in a stable
// order. An unreadable folder gives an empty list.
std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  if (DIR* folder = opendir(VISTREL_TESTDATA_DIR)) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      // The size check above 4 leaves out a file named just ".dae".
      if (name.size() > 4 && name.substr(name.size() - 4) == ".dae") names.push_back(name);
    }
    closedir(folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FixturePath(const std::string& name) { return std::string(VISTREL_TESTDATA_DIR) + "/" + name; }

// What the import made, counted as the tools count: nodes below the root, distinct geometries,
// and their polygons and line segments.
struct Counts {
  int nodes = 0;
  int meshes = 0;
  int faces = 0;
};

class ColladaToolsTest : public ColladaTest {
 protected:
  // A set, so a geometry attached to several nodes, or twice to one node, counts once.
  std::set<ZnxGeometry*> Geometries() const {
    std::set<ZnxGeometry*> geometries;
    for (ZnxNode* node : Nodes()) {
      for (int32_t a = 0; a < node->GetNodeAttributeCount(); ++a) {
        if (auto* geometry = ZnxObjectCast<ZnxGeometry>(node->GetNodeAttributeByIndex(a))) {
          geometries.insert(geometry);
        }
      }
    }
    return geometries;
  }
  // Every geometry of the scene, those of no node (morph targets) included.
  std::vector<ZnxGeometry*> AllGeometries() const {
    std::vector<ZnxGeometry*> geometries;
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxGeometry::ClassId);
    for (int32_t i = 0; i < mScene->GetMemberCount(filter.Get()); ++i) {
      geometries.push_back(static_cast<ZnxGeometry*>(mScene->GetMember(filter.Get(), i)));
    }
    return geometries;
  }
  // The scene member of the class whose "COLLADA_ID" is the id, or null.
  template <typename T>
  T* ById(const std::string& id) const {
    // A linear scan over the members of the class; the first member whose "COLLADA_ID" matches
    // wins.
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
    for (int32_t i = 0; i < mScene->GetMemberCount(filter.Get()); ++i) {
      auto* object = static_cast<T*>(mScene->GetMember(filter.Get(), i));
      const ZnxProperty property = object->FindProperty("COLLADA_ID");
      if (property.Get<ZnxString>() == id.c_str()) return object;
    }
    return nullptr;
  }
  // The curves, in every take, of the animated member of a target "element/member".
  std::vector<ZnxAnimCurve*> CurvesOf(const std::string& target) const {
    // Splits at the first slash. Without a slash, npos + 1 wraps to 0, so both id and member
    // become the whole target.
    const size_t slash = target.find('/');
    const std::string id = target.substr(0, slash);
    const std::string member = target.substr(slash + 1);
    std::vector<std::pair<ZnxProperty, std::vector<int32_t>>> wanted;
    // Channels 0, 1 and 2 are X, Y and Z of a three-component property.
    const std::vector<int32_t> all{0, 1, 2};
    if (ZnxNode* node = ById<ZnxNode>(id)) {
      for (auto [name, property] : {std::pair<const char*, ZnxProperty*>{"translate", &node->LclTranslation},
                                    std::pair<const char*, ZnxProperty*>{"scale", &node->LclScaling}}) {
        const std::string base = name;
        if (member == base) wanted.push_back({*property, all});
        // A member such as "translate.Y" is the base, a dot and one letter, so its size is the
        // base's size + 2; the letter minus 'X' gives the channel, so 'Y' gives 1.
        if (member.size() == base.size() + 2 && member.compare(0, base.size() + 1, base + ".") == 0) {
          wanted.push_back({*property, {member.back() - 'X'}});
        }
      }
      // A whole "transform" or "matrix" target is looked for on all three channels of translation,
      // rotation and scaling.
      if (member == "transform" || member == "matrix") {
        for (ZnxProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling}) {
          wanted.push_back({*property, all});
        }
      }
      // Matches names shaped like "rotateX.ANGLE": 13 characters, "rotate" at 0, the axis letter
      // at 6 and ".ANGLE" at 7. The axis letter minus 'X' picks the rotation channel.
      if (member.size() == 13 && member.compare(0, 6, "rotate") == 0 && member.compare(7, 6, ".ANGLE") == 0) {
        wanted.push_back({node->LclRotation, {member[6] - 'X'}});
      }
    }
    // Both "xfov" and "yfov" map to channel 0 of FieldOfView.
    if (auto* camera = ById<ZnxCamera>(id); camera && (member == "xfov" || member == "yfov")) {
      wanted.push_back({camera->FieldOfView, {0}});
    }
    if (auto* light = ById<ZnxLight>(id); light && member == "color") wanted.push_back({light->Color, all});
    std::vector<ZnxAnimCurve*> curves;
    ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
    // Curves are gathered over every stack and layer, so a property animated in two takes
    // contributes two curves.
    for (int32_t s = 0; s < mScene->GetMemberCount(stacks.Get()); ++s) {
      auto* stack = static_cast<ZnxAnimStack*>(mScene->GetMember(stacks.Get(), s));
      for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
        for (auto& [property, channels] : wanted) {
          ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(stack->GetLayer(l), false);
          for (int32_t channel : channels) {
            // Channels with no curve node or no curve are skipped, so an empty result means
            // nothing matching was animated.
            if (ZnxAnimCurve* curve = node ? node->GetCurve(channel) : nullptr) curves.push_back(curve);
          }
        }
      }
    }
    return curves;
  }
  // One fact of the independent reading against the import; true when it was compared.
  bool CompareFact(const std::string& kind, const std::string& key, std::istringstream& words,
                   const std::string& file) {
    // where prefixes each failure message with the file, kind and key.
    const std::string where = file + " " + kind + " " + key;
    // The first comparer that returns true ends the search; if none does, the fact counts as not
    // compared.
    for (auto compare : {&ColladaToolsTest::CompareDeformerFact, &ColladaToolsTest::CompareShadingFact,
                         &ColladaToolsTest::CompareAnimationFact}) {
      if ((this->*compare)(kind, key, words, where)) return true;
    }
    // MATERIAL is exempt because CompareShadingFact returns false without a failure when no
    // material carries the id.
    if (kind != "MATERIAL") ADD_FAILURE() << where << ": a fact not compared";
    return false;
  }
  // Skins, their clusters and morph channels.
  bool CompareDeformerFact(const std::string& kind, const std::string& key, std::istringstream& words,
             const std::string& where) {
    if (kind == "SKIN" || kind == "JOINT" || kind == "INFLUENCE" || kind == "BIND") {
      ZnxSkin* skin = ById<ZnxSkin>(key);
      if (!skin) {
        ADD_FAILURE() << where << ": no skin";
        return false;
      }
      int32_t index = 0;
      // The first number is the cluster count for SKIN, the vertex index for INFLUENCE, and the
      // cluster index for JOINT and BIND.
      words >> index;
      if (kind == "SKIN") {
        EXPECT_EQ(skin->GetClusterCount(), index) << where;
        return true;
      }
      if (kind == "INFLUENCE") {
        int32_t joint = 0;
        double weight = 0.0;
        words >> joint >> weight;
        ZnxCluster* cluster = skin->GetCluster(joint);
        bool found = false;
        for (int32_t i = 0; cluster && i < cluster->GetControlPointIndicesCount(); ++i) {
          // Any pair in the cluster with the same vertex index and a weight within 1e-12 is
          // enough.
          found = found || (cluster->GetControlPointIndices()[i] == index &&
                            std::fabs(cluster->GetControlPointWeights()[i] - weight) < 1e-12);
        }
        EXPECT_TRUE(found) << where << " vertex " << index << " joint " << joint;
        return true;
      }
      ZnxCluster* cluster = skin->GetCluster(index);
      if (!cluster) {
        ADD_FAILURE() << where << ": no cluster " << index;
        return false;
      }
      if (kind == "JOINT") {
        std::string joint;
        words >> joint;
        EXPECT_EQ(joint, cluster->GetName()) << where;
        return true;
      }
      double expected[16] = {};
      for (double& value : expected) words >> value;
      const ZnxAffineMatrix link = cluster->GetTransformLinkMatrix();
      for (int r = 0; r < 4; ++r) {
        // BIND's sixteen numbers are compared row r, column c against link.Get(c, r), the same
        // index swap the NODE facts use, within 1e-9.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(link.Get(c, r), expected[r * 4 + c], 1e-9) << where << " " << index;
      }
      return true;
    }
    if (kind == "MORPH") {
      std::string target;
      double weight = 0.0;
      words >> target >> weight;
      ZnxObjectFilterRef channels = ZnxObjectFilter::OfClass(ZnxBlendShapeChannel::ClassId);
      bool found = false;
      for (int32_t i = 0; i < mScene->GetMemberCount(channels.Get()); ++i) {
        auto* channel = static_cast<ZnxBlendShapeChannel*>(mScene->GetMember(channels.Get(), i));
        // DeformPercent is a percentage, so a weight of 0.5 must equal 50 exactly. Only channels
        // with exactly one target shape whose name matches are considered.
        found = found || (channel->GetTargetShapeCount() == 1 && target == channel->GetTargetShape(0)->GetName() &&
                          channel->DeformPercent.Get<double>() == weight * 100.0);
      }
      EXPECT_TRUE(found) << where << " " << target;
      return true;
    }
    return false;
  }
  // Materials, lights and cameras.
  bool CompareShadingFact(const std::string& kind, const std::string& key, std::istringstream& words,
             const std::string& where) {
    if (kind == "MATERIAL") {
      // A material whose effect another material shares carries the last one's id.
      auto* material = ById<ZnxSurfaceMaterial>(key);
      if (!material) return false;
      std::string shading, value;
      words >> shading >> value;
      // Any shading other than "lambert" is expected to import as Phong.
      EXPECT_EQ(material->GetClassId().Is(ZnxSurfacePhong::ClassId), shading != "lambert") << where;
      auto* lambert = ZnxObjectCast<ZnxSurfaceLambert>(material);
      // The diffuse checks need the material as a ZnxSurfaceLambert; if the cast fails, that is a
      // failure.
      if (!lambert) {
        ADD_FAILURE() << where << ": no Lambert or Phong";
        return false;
      }
      if (value == "texture") {
        std::string image;
        words >> image;
        // The texture is expected as the first source connected to DiffuseColor, and is identified
        // by its COLLADA_ID.
        ZnxObject* texture = lambert->DiffuseColor.CountSources() > 0 ? lambert->DiffuseColor.GetSource(0) : nullptr;
        EXPECT_NE(texture, nullptr) << where;
        if (texture) {
          EXPECT_EQ(image, texture->FindProperty("COLLADA_ID").Get<ZnxString>().CStr()) << where;
        }
      } else if (value == "color") {
        double rgb[3] = {};
        words >> rgb[0] >> rgb[1] >> rgb[2];
        // Colors are compared exactly, so the import must keep the file's numbers unchanged.
        EXPECT_EQ(lambert->DiffuseColor.Get<ZnxVector3>(), ZnxVector3(rgb[0], rgb[1], rgb[2])) << where;
      }
      return true;
    }
    if (kind == "LIGHT") {
      std::string type;
      double rgb[3] = {};
      words >> type >> rgb[0] >> rgb[1] >> rgb[2];
      auto* light = ById<ZnxLight>(key);
      // An ambient light is expected not to be imported, so no light may carry its id.
      if (type == "ambient") {
        EXPECT_EQ(light, nullptr) << where;
        return true;
      }
      if (!light) {
        ADD_FAILURE() << where << ": no light";
        return false;
      }
      const int32_t types[3] = {ZnxLight::eDirectional, ZnxLight::ePoint, ZnxLight::eSpot};
      // Any type other than "directional" or "point" maps to index 2, the spot light type.
      const int32_t expected = types[type == "directional" ? 0 : type == "point" ? 1 : 2];
      EXPECT_EQ(light->LightType.Get<int32_t>(), expected) << where;
      EXPECT_EQ(light->Color.Get<ZnxVector3>(), ZnxVector3(rgb[0], rgb[1], rgb[2])) << where;
      double falloff = 0.0;
      // The falloff is optional and is compared only when the fact has a fifth number.
      if (words >> falloff) {
        EXPECT_EQ(light->OuterAngle.Get<double>(), falloff) << where;
      }
      return true;
    }
    if (kind == "CAMERA") {
      auto* camera = ById<ZnxCamera>(key);
      if (!camera) {
        ADD_FAILURE() << where << ": no camera";
        return false;
      }
      std::string projection;
      double first = -1.0, second = -1.0;
      words >> projection >> first >> second;
      if (projection == "orthographic") {
        EXPECT_EQ(camera->CameraProjectionType.Get<int32_t>(), ZnxCamera::eOrthogonal) << where;
        // For an orthographic camera, the first number is compared with OrthoZoom and the second
        // is unused.
        EXPECT_EQ(camera->OrthoZoom.Get<double>(), first) << where;
        return true;
      }
      EXPECT_EQ(camera->CameraProjectionType.Get<int32_t>(), ZnxCamera::ePerspective) << where;
      // An angle counts as given when it is not negative. With both angles given, the camera must
      // use horizontal and vertical apertures; otherwise the one given angle must equal
      // FieldOfView.
      if (first >= 0.0 && second >= 0.0) {
        EXPECT_EQ(camera->GetApertureMode(), ZnxCamera::eHorizAndVert) << where;
      } else {
        EXPECT_EQ(camera->FieldOfView.Get<double>(), first >= 0.0 ? first : second) << where;
      }
      return true;
    }
    return false;
  }
  // Where cameras and lights look, and the keys and slopes of the curves.
  bool CompareAnimationFact(const std::string& kind, const std::string& key, std::istringstream& words,
             const std::string& where) {
    if (kind == "AIM") {
      std::string what;
      double direction[3] = {};
      words >> what >> direction[0] >> direction[1] >> direction[2];
      ZnxNode* node = Node(key);
      if (!node) {
        ADD_FAILURE() << where << ": no node";
        return false;
      }
      // A camera looks along its node's X axis, a light along its node's -Y axis.
      const ZnxAffineMatrix global = node->EvaluateGlobalTransform();
      // The axis row is normalized before comparing, so scaling on the node does not change the
      // result; for a light, a row (0, 2, 0) gives (0, -1, 0).
      const double sign = what == "camera" ? 1.0 : -1.0;
      ZnxVector4 axis = global.GetRow(what == "camera" ? 0 : 1);
      const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(sign * axis[c] / length, direction[c], 1e-9) << where << " " << c;
      return true;
    }
    if (kind == "KEYS") {
      int32_t keys = 0;
      words >> keys;
      const std::vector<ZnxAnimCurve*> curves = CurvesOf(key);
      EXPECT_FALSE(curves.empty()) << where;
      // Every curve found must have the stated key count. An empty list is a failure, and the fact
      // then counts as not compared.
      for (ZnxAnimCurve* curve : curves) EXPECT_EQ(curve->KeyGetCount(), keys) << where;
      return !curves.empty();
    }
    if (kind == "SLOPE") {
      int32_t index = 0;
      double right = 0.0, left = 0.0;
      words >> index >> right >> left;
      const std::vector<ZnxAnimCurve*> curves = CurvesOf(key);
      // SLOPE needs exactly one curve, so the target must name a single channel such as
      // "translate.X".
      if (curves.size() != 1) {
        ADD_FAILURE() << where << ": " << curves.size() << " curves";
        return false;
      }
      // The right derivative at key index and the left derivative at index + 1 bound the same
      // segment. The tolerance is 0.1% of the value plus 1e-4, so 2.0 allows ±0.0021.
      EXPECT_NEAR(curves[0]->KeyGetRightDerivative(index), right, 1e-3 * std::fabs(right) + 1e-4) << where;
      EXPECT_NEAR(curves[0]->KeyGetLeftDerivative(index + 1), left, 1e-3 * std::fabs(left) + 1e-4) << where;
      return true;
    }
    return false;
  }
  // Segments are the index entries minus the end points; for example, 4 indices with 1 end point
  // give 3.
  static int Segments(ZnxLine* line) { return line->GetIndexArraySize() - line->GetEndPointCount(); }
  Counts Count() const {
    Counts counts;
    counts.nodes = int(Nodes().size());
    for (ZnxGeometry* geometry : Geometries()) {
      ++counts.meshes;
      if (auto* mesh = ZnxObjectCast<ZnxMesh>(geometry)) counts.faces += mesh->GetPolygonCount();
      if (auto* line = ZnxObjectCast<ZnxLine>(geometry)) counts.faces += Segments(line);
    }
    return counts;
  }
};

TEST_F(ColladaToolsTest, FixturesAreValidCollada) {
  // All three are needed: xmllint, the schema, and the local copy of the XML namespace schema that
  // the schema imports.
  if (!OnPath("xmllint") || !Exists(kSchema) || !Exists(kXmlSchemaCopy)) {
    GTEST_SKIP() << "xmllint (libxml2-utils), " << kSchema << " (opencollada-tools) or " << kXmlSchemaCopy
                 << " (python3-collada) is not installed";
  }
  // The catalog maps the XML namespace schema's web address, as both URI and system id, to the
  // local copy, so validation under --nonet can resolve it.
  const std::string catalog = Write(
      "catalog.xml",
      "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
      "<uri name=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://" + std::string(kXmlSchemaCopy) + "\"/>\n"
      "<system systemId=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://" + std::string(kXmlSchemaCopy) + "\"/>\n"
      "</catalog>\n");
  const std::vector<std::string> fixtures = Fixtures();
  // Requiring at least ten fixtures makes a wrong or empty test data folder fail instead of
  // passing with nothing checked.
  ASSERT_GE(fixtures.size(), 10u);
  for (const std::string& name : fixtures) {
    std::string output;
    // XML_CATALOG_FILES points xmllint at the catalog; status 0 means the file parsed and was
    // valid against the schema.
    const int status = RunProgram({"xmllint", "--noout", "--nonet", "--schema", kSchema, FixturePath(name)},
                           {"XML_CATALOG_FILES=" + catalog}, output);
    EXPECT_EQ(status, 0) << name << ":\n" << output;
  }
}

TEST_F(ColladaToolsTest, AssimpCountsMatch) {
  if (!OnPath("assimp")) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  // Files with meshes only: assimp puts a stand-in mesh into a scene without one, splits a
  // geometry per material, and imports the default cameras that are skipped here.
  for (const char* name : {"primitive_kinds.dae", "polylist_quad_triangle.dae", "lines.dae", "input_offsets.dae"}) {
    // TearDown followed by SetUp gives each file a fresh manager and scene.
    TearDown();
    SetUp();
    ASSERT_TRUE(ImportFixture(name)) << name;
    std::string output;
    ASSERT_EQ(RunProgram({"assimp", "info", FixturePath(name), "-r"}, {}, output), 0) << name << ":\n" << output;
    std::map<std::string, int> facts;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      for (const char* key : {"Nodes:", "Meshes:", "Faces:"}) {
        std::istringstream words(line);
        std::string first;
        int value = 0;
        // Only the first line that starts with each key is kept; later lines with the same key are
        // ignored.
        if (words >> first && first == key && words >> value && !facts.count(key)) facts[key] = value;
      }
    }
    const Counts ours = Count();
    // assimp's count includes its root node.
    EXPECT_EQ(facts["Nodes:"], ours.nodes + 1) << name;
    EXPECT_EQ(facts["Meshes:"], ours.meshes) << name;
    EXPECT_EQ(facts["Faces:"], ours.faces) << name;
  }
}

TEST_F(ColladaToolsTest, AssimpCountsBonesCamerasLightsAndAnimations) {
  if (!OnPath("assimp")) GTEST_SKIP() << "assimp (assimp-utils) is not installed";
  const std::string name = "character.dae";
  ASSERT_TRUE(ImportFixture(name)) << mStatusText;
  std::string output;
  ASSERT_EQ(RunProgram({"assimp", "info", FixturePath(name), "-r"}, {}, output), 0) << output;
  std::map<std::string, int> facts;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    for (const char* key : {"Bones:", "Cameras:", "Lights:", "Animations:", "Animation Channels:"}) {
      const std::string prefix = key;
      // Keys here can contain a space, as "Animation Channels:" does, so the line prefix is
      // matched and atoi reads the number after it. atoi gives 0 when no number follows.
      if (line.compare(0, prefix.size(), prefix) == 0 && !facts.count(prefix)) {
        facts[prefix] = std::atoi(line.c_str() + prefix.size());
      }
    }
  }
  auto count = [&](const ZnxClassId& id) {
    ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(id);
    return mScene->GetMemberCount(filter.Get());
  };
  int bones = 0;
  ZnxObjectFilterRef skins = ZnxObjectFilter::OfClass(ZnxSkin::ClassId);
  for (int32_t i = 0; i < mScene->GetMemberCount(skins.Get()); ++i) {
    auto* skin = static_cast<ZnxSkin*>(mScene->GetMember(skins.Get(), i));
    // A bone is a cluster with a linked node; clusters without a link are not counted.
    for (int32_t c = 0; c < skin->GetClusterCount(); ++c) bones += skin->GetCluster(c)->GetLink() ? 1 : 0;
  }
  // A take that plays something is an animation; every node it moves, a channel.
  int animations = 0;
  std::set<ZnxNode*> moved;
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  for (int32_t s = 0; s < mScene->GetMemberCount(stacks.Get()); ++s) {
    auto* stack = static_cast<ZnxAnimStack*>(mScene->GetMember(stacks.Get(), s));
    // plays is reset for each stack while moved spans all stacks, so a node moved in two takes
    // adds two animations but only one channel.
    bool plays = false;
    for (ZnxNode* node : Nodes()) {
      for (ZnxProperty* property : {&node->LclTranslation, &node->LclRotation, &node->LclScaling}) {
        for (int32_t l = 0; l < stack->GetLayerCount(); ++l) {
          if (!property->IsAnimated(stack->GetLayer(l))) continue;
          plays = true;
          moved.insert(node);
        }
      }
    }
    animations += plays ? 1 : 0;
  }
  EXPECT_EQ(facts["Bones:"], bones);
  EXPECT_EQ(facts["Cameras:"], count(ZnxCamera::ClassId));
  EXPECT_EQ(facts["Lights:"], count(ZnxLight::ClassId));
  EXPECT_EQ(facts["Animations:"], animations);
  EXPECT_EQ(facts["Animation Channels:"], int(moved.size()));
  // character.dae is expected to carry three bones.
  EXPECT_EQ(bones, 3);
}

TEST_F(ColladaToolsTest, PythonColladaAndNumpyAgree) {
  if (!Exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  std::vector<std::string> arguments{kPython, FixturePath("collada_check.py")};
  for (const std::string& name : Fixtures()) arguments.push_back(FixturePath(name));
  std::string all;
  const int status = RunProgram(arguments, {}, all);
  // Exit status 3 from the script is turned into a skip, with the script's own output as the
  // reason.
  if (status == 3) GTEST_SKIP() << "python3-collada, python3-lxml or python3-numpy is not installed: " << all;
  ASSERT_EQ(status, 0) << all;
  // The facts of each file follow its "FILE" line.
  std::map<std::string, std::string> outputs;
  // Lines before the first FILE line have no current file and are dropped. current points into the
  // map, and std::map keeps that reference valid as more files are inserted.
  std::string* current = nullptr;
  std::istringstream allLines(all);
  for (std::string line; std::getline(allLines, line);) {
    if (line.compare(0, 5, "FILE ") == 0) {
      current = &outputs[line.substr(5)];
    } else if (current) {
      *current += line + "\n";
    }
  }
  // There must be one section per fixture, so every file reached the script.
  ASSERT_EQ(outputs.size(), Fixtures().size());
  int compared = 0;
  for (const auto& [name, output] : outputs) {
    TearDown();
    SetUp();
    // The import result is not checked; facts from a file that fails to import show up as
    // mismatches.
    ImportFixture(name);
    std::map<std::string, ZnxGeometry*> geometries;
    for (ZnxGeometry* geometry : AllGeometries()) {
      // Keyed by COLLADA_ID; when ids repeat, the last geometry wins.
      geometries[geometry->FindProperty("COLLADA_ID").Get<ZnxString>().CStr()] = geometry;
    }
    std::map<std::string, int> named;
    // Node names are counted so that NODE facts can skip names that are missing or shared.
    for (ZnxNode* node : Nodes()) ++named[node->GetName()];
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string kind, key;
      words >> kind >> key;
      if (kind == "GEOMETRY") {
        int polygons = 0, segments = 0, points = 0;
        words >> polygons >> segments >> points;
        int ourPolygons = 0, ourSegments = 0, ourPoints = 0;
        for (ZnxGeometry* geometry : AllGeometries()) {
          // Several geometries can share a COLLADA id. Their polygons and segments add up, while
          // points keep the last geometry's count.
          if (geometry->FindProperty("COLLADA_ID").Get<ZnxString>() != key.c_str()) continue;
          ourPoints = geometry->GetControlPointsCount();
          if (auto* mesh = ZnxObjectCast<ZnxMesh>(geometry)) ourPolygons += mesh->GetPolygonCount();
          if (auto* polyline = ZnxObjectCast<ZnxLine>(geometry)) ourSegments += Segments(polyline);
        }
        EXPECT_EQ(ourPolygons, polygons) << name << " " << key;
        EXPECT_EQ(ourSegments, segments) << name << " " << key;
        EXPECT_EQ(ourPoints, points) << name << " " << key;
        ++compared;
      } else if (kind == "POSITION") {
        int index = 0;
        double xyz[3] = {};
        words >> index >> xyz[0] >> xyz[1] >> xyz[2];
        ZnxGeometry* geometry = geometries.count(key) ? geometries[key] : nullptr;
        ASSERT_NE(geometry, nullptr) << name << " " << key;
        const ZnxVector4 point = geometry->GetControlPointAt(index);
        // Positions are compared exactly, so the imported control points must keep the file's
        // numbers.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(point[c], xyz[c]) << name << " " << key << " " << index;
      } else if (kind == "NODE") {
        // named[key] is 0 for a missing node and above 1 for a shared name. Both cases are
        // skipped, since Node would return null or just the first node in walk order.
        if (named[key] != 1) continue;
        double expected[16] = {};
        for (double& value : expected) words >> value;
        // COLLADA's column-vector matrix is the transpose of the SDK's row-vector form.
        const ZnxAffineMatrix global = Node(key)->EvaluateGlobalTransform();
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(global.Get(c, r), expected[r * 4 + c], 1e-9) << name << " node " << key << " [" << r << "][" << c << "]";
          }
        }
        ++compared;
      } else if (!kind.empty() && kind != "SKIP") {
        compared += CompareFact(kind, key, words, name) ? 1 : 0;
      }
    }
  }
  // Requires more than 100 compared facts across all fixtures, so a run that quietly compares
  // almost nothing fails.
  EXPECT_GT(compared, 100);
}

}  // namespace
