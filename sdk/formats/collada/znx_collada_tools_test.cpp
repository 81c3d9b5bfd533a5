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
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"

extern char** environ;

namespace {

using namespace collada_test;

const char* kSchema = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";
// The schema imports the XML namespace schema from the web; python3-collada ships a copy.
const char* kXmlSchemaCopy = "/usr/lib/python3/dist-packages/collada/resources/xsd.xml";
const char* kPython = "/usr/bin/python3";

bool Exists(const char* path) { return access(path, R_OK) == 0; }

bool OnPath(const std::string& program) {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (access((std::string(folder) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Runs the program with an argument vector (no shell) and the extra environment entries;
// stdout and stderr together into `output`. The exit status, or -1 when it could not run.
int RunProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
        std::string& output) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> entries(environment);
  for (char** e = environ; *e; ++e) entries.push_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  output.clear();
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, size_t(got));
  close(pipe_fds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Fixtures() {
  std::vector<std::string> names;
  if (DIR* folder = opendir(VISTREL_TESTDATA_DIR)) {
    while (dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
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
  if (!OnPath("xmllint") || !Exists(kSchema) || !Exists(kXmlSchemaCopy)) {
    GTEST_SKIP() << "xmllint (libxml2-utils), " << kSchema << " (opencollada-tools) or " << kXmlSchemaCopy
                 << " (python3-collada) is not installed";
  }
  const std::string catalog = Write(
      "catalog.xml",
      "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
      "<uri name=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://" + std::string(kXmlSchemaCopy) + "\"/>\n"
      "<system systemId=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"file://" + std::string(kXmlSchemaCopy) + "\"/>\n"
      "</catalog>\n");
  const std::vector<std::string> fixtures = Fixtures();
  ASSERT_GE(fixtures.size(), 10u);
  for (const std::string& name : fixtures) {
    std::string output;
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

TEST_F(ColladaToolsTest, PythonColladaAndNumpyAgree) {
  if (!Exists(kPython)) GTEST_SKIP() << kPython << " is not installed";
  const std::string script = FixturePath("collada_check.py");
  int compared = 0;
  for (const std::string& name : Fixtures()) {
    std::string output;
    const int status = RunProgram({kPython, script, FixturePath(name)}, {}, output);
    if (status == 3) GTEST_SKIP() << "python3-collada, python3-lxml or python3-numpy is not installed: " << output;
    ASSERT_EQ(status, 0) << name << ":\n" << output;
    TearDown();
    SetUp();
    ImportFixture(name);
    std::map<std::string, ZnxGeometry*> geometries;
    for (ZnxGeometry* geometry : Geometries()) {
      geometries[geometry->FindProperty("COLLADA_ID").Get<ZnxString>().CStr()] = geometry;
    }
    std::map<std::string, int> named;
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
        for (ZnxGeometry* geometry : Geometries()) {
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
        for (int c = 0; c < 3; ++c) EXPECT_EQ(point[c], xyz[c]) << name << " " << key << " " << index;
      } else if (kind == "NODE") {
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
      }
    }
  }
  EXPECT_GT(compared, 20);
}

}  // namespace
