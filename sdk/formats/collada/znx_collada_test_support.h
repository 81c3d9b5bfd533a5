/*
 * Helpers for the COLLADA tests. Snippet parses XML text into a libxml2 document that it owns, and
 * ToXml turns an element back into text. Document, FloatSource, Geometry and Geometries splice
 * strings into small COLLADA files. ColladaTest creates a manager, scene and user notification in
 * SetUp and destroys the manager in TearDown, so a test that imports several files calls TearDown
 * and then SetUp between them. Import writes the text into the test folder and runs the importer
 * into mScene; Details, Nodes and the look-ups then read what the import left behind.
 */
#pragma once
// Shared by the Collada tests: a manager and scene with a user notification, small COLLADA
// documents put together from their parts, imports through the importer, and look-ups of what
// the import made.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

namespace collada_test {

// A parsed snippet, freed with the test.
class Snippet {
 public:
  // XML_PARSE_NONET stops libxml2 from fetching anything over the network. Malformed text leaves
  // mDocument null, and Root then returns null.
  explicit Snippet(const std::string& xml)
      : mDocument(xmlReadMemory(xml.data(), int(xml.size()), "snippet.xml", nullptr, XML_PARSE_NONET)) {}
  ~Snippet() { xmlFreeDoc(mDocument); }
  // Copying is removed because two copies would free the same document.
  Snippet(const Snippet&) = delete;
  Snippet& operator=(const Snippet&) = delete;
  _xmlNode* Root() const { return mDocument ? xmlDocGetRootElement(mDocument) : nullptr; }

 private:
  xmlDocPtr mDocument;
};

// The element as XML text, without indentation.
inline std::string ToXml(_xmlNode* element) {
  xmlBufferPtr buffer = xmlBufferCreate();
  // Level 0 and format 0 write the element with no indentation or added line breaks. The text is
  // copied into the string before the buffer is freed.
  xmlNodeDump(buffer, element ? element->doc : nullptr, element, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

// A COLLADA 1.4.1 document: the libraries as given, then a visual scene "scene" of the nodes.
inline std::string Document(const std::string& libraries, const std::string& nodes,
                            const std::string& asset = "") {
  // The asset text goes inside "<asset>" exactly as given. The visual scene always has the id
  // "scene", which matches the url "#scene" of its instance.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
         "<asset>" + asset + "</asset>\n" + libraries +
         "<library_visual_scenes><visual_scene id=\"scene\">" + nodes +
         "</visual_scene></library_visual_scenes>\n"
         "<scene><instance_visual_scene url=\"#scene\"/></scene>\n</COLLADA>\n";
}

// A "source" of `stride` floats per element.
inline std::string FloatSource(const std::string& id, const std::string& values, int count,
                               int stride) {
  // The float_array count is count × stride; for example, count 4 and stride 3 give count="12" on
  // the array and count="4" stride="3" on the accessor. The values text is inserted as given, so
  // it has to hold that many numbers.
  return "<source id=\"" + id + "\"><float_array id=\"" + id + "-array\" count=\"" +
         std::to_string(count * stride) + "\">" + values +
         "</float_array><technique_common><accessor source=\"#" + id + "-array\" count=\"" +
         std::to_string(count) + "\" stride=\"" + std::to_string(stride) +
         "\"/></technique_common></source>";
}

// A geometry "id" with positions, "vertices" and the given primitives (and extra sources).
inline std::string Geometry(const std::string& id, const std::string& positions, int count,
                            const std::string& primitives, const std::string& sources = "") {
  // Positions always have stride 3 and the id "<id>-positions", and "<id>-vertices" points at
  // them, so the given primitives can refer to "#<id>-vertices". Extra sources are placed between
  // the positions and the vertices.
  return "<geometry id=\"" + id + "\" name=\"" + id + "\"><mesh>" +
         FloatSource(id + "-positions", positions, count, 3) + sources + "<vertices id=\"" + id +
         "-vertices\"><input semantic=\"POSITION\" source=\"#" + id +
         "-positions\"/></vertices>" + primitives + "</mesh></geometry>";
}

inline std::string Geometries(const std::string& geometries) {
  return "<library_geometries>" + geometries + "</library_geometries>";
}

class ColladaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene and the notification are both created under this manager, and only the manager is
    // destroyed in TearDown.
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    mNotification = ZnxUserNotification::Create(mManager, "", "");
  }
  void TearDown() override { mManager->Destroy(); }

  std::string Write(const std::string& name, const std::string& text) {
    // The returned path is what ImportFile opens.
    return mFolder.WriteFile(name, text);
  }

  // Imports the file through the importer, as the viewer does.
  bool ImportFile(const std::string& path) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    // Import runs only when Initialize succeeds. The status text is read in both cases before the
    // importer is destroyed, so a failing assertion can print it.
    bool ok = importer->Initialize(path.c_str());
    if (ok) ok = importer->Import(mScene);
    mStatusText = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }
  bool Import(const std::string& text, const std::string& name = "model.dae") {
    return ImportFile(Write(name, text));
  }
  bool ImportFixture(const std::string& name) {
    // Fixtures are read from the folder that VISTREL_TESTDATA_DIR names.
    return ImportFile(std::string(VISTREL_TESTDATA_DIR) + "/" + name);
  }

  std::vector<std::string> Details() const {
    std::vector<std::string> details;
    // Only entry 7 of the notification is read; with no notification or no such entry, the list is
    // empty.
    ZnxUserNotificationEntry* entry = mNotification ? mNotification->GetEntry(7) : nullptr;
    for (int32_t i = 0; entry && i < entry->GetDetailCount(); ++i) {
      details.push_back(entry->GetDetail(i)->CStr());
    }
    return details;
  }
  bool HasDetail(const std::string& text) const {
    for (const std::string& detail : Details()) {
      if (detail == text) return true;
    }
    return false;
  }
  bool HasDetailContaining(const std::string& text) const {
    for (const std::string& detail : Details()) {
      if (detail.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Every node below the root, parents first.
  std::vector<ZnxNode*> Nodes() const {
    std::vector<ZnxNode*> nodes;
    // This is a depth-first walk with an explicit stack. Children are pushed last to first, so the
    // first child is popped next, giving a parent, then its whole first subtree, then the next
    // child. The root itself is left out.
    std::vector<ZnxNode*> stack{mScene->GetRootNode()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (node != mScene->GetRootNode()) nodes.push_back(node);
      for (int32_t c = node->GetChildCount() - 1; c >= 0; --c) stack.push_back(node->GetChild(c));
    }
    return nodes;
  }
  ZnxNode* Node(const std::string& name) const {
    for (ZnxNode* node : Nodes()) {
      // The first match in walk order wins, so with repeated names only the first node is found;
      // NodesNamed shows whether a name is unique.
      if (name == node->GetName()) return node;
    }
    return nullptr;
  }
  int NodesNamed(const std::string& name) const {
    int count = 0;
    for (ZnxNode* node : Nodes()) count += name == node->GetName() ? 1 : 0;
    return count;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxUserNotification* mNotification = nullptr;
  // Overwritten by each ImportFile, so it holds the status of the latest import only.
  std::string mStatusText;
};

}  // namespace collada_test
