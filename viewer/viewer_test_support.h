/*
 * Provides test doubles that need no GPU, plus a tiny scene format the viewer can open.
 * TestRenderer answers every drawing call with nothing and hands out TestDisplayObjects for
 * meshes, nulls and markers, whose work is tallied in the shared gCounters. TestCore makes the
 * viewer build that renderer. WriteSceneFile writes a SceneSpec as named fields. SceneFileReader,
 * made the native reader by RegisterSceneFileReader, reads them back into a ZnxScene: globals and
 * takes first, then nodes in list order, then layers. Parents, instance sources and layer members
 * are found by name among nodes already created, so a node's parent must be listed before it.
 */
#pragma once
// Shared by the viewer's tests: a renderer without a GPU, a viewer core that uses it, and a
// small native-format scene file with the reader that brings it in.
#include <cstdio>
#include <string>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "viewer/display_object.h"
#include "viewer/display_object_factory.h"
#include "viewer/node_display_object.h"
#include "viewer/scene_renderer.h"
#include "viewer/viewer_core.h"

namespace viewer_test {

// Counts what the display objects of a test did.
struct Counters {
  int destroyed = 0;
  int draws = 0;
  int updates = 0;
};
// A single instance for the whole program, since it is an inline variable; nothing here resets it,
// so counts keep growing across tests unless a test resets it.
inline Counters gCounters;

// A geometry display object for meshes; a null whose name starts with "Invalid" gets one that
// reports itself not valid.
class TestDisplayObject : public SceneDisplayObject {
 public:
  // valid is applied through SetValid at construction; geometry is fixed for the object's life and
  // is what IsGeometry answers.
  TestDisplayObject(ZnxObject* object, ViewerCore* core, bool geometry, bool valid)
      : SceneDisplayObject(object, core), mGeometry(geometry) {
    SetValid(valid);
  }
  ~TestDisplayObject() override { ++gCounters.destroyed; }
  bool Update(const ZnxTime&) override {
    ++gCounters.updates;
    return true;
  }
  bool Draw() override {
    ++gCounters.draws;
    return true;
  }
  bool IsGeometry() const override { return mGeometry; }

 private:
  bool mGeometry;
};

// Every GPU call is a no-op. Initialize records the startup description and returns the result
// fixed at construction, and IsReady repeats that same result.
class TestRenderer : public SceneRenderer {
 public:
  explicit TestRenderer(ViewerCore* core, bool initResult = true)
      : SceneRenderer(core), mInitResult(initResult) {}
  bool Initialize(const GraphicsStartupDesc& desc) override {
    SetStartupDesc(desc);
    return mInitResult;
  }
  void Shutdown() override {}
  bool IsReady() const override { return mInitResult; }
  // Window events are only recorded, by kind, in mWindowEvents, so tests can see which reached the
  // renderer.
  void OnWindowEvent(const ViewerInputEvent& event) override { mWindowEvents.push_back(event.kind); }
  int32_t GetTextureSlotCount() const override { return 16; }
  void BeginFrame() override {}
  void ClearDepth() override {}
  void ClearTextureSlot(int32_t) override {}
  void BindMainTarget() override {}
  void SetPass(int32_t) override {}
  void UpdateLights() override {}
  void SetRasterizerState(int32_t) override {}
  void SetBlendEnabled(bool) override {}
  void SetDepthState(int32_t) override {}
  void BindDefaultMaterial() override {}
  void Present() override {}
  void DrawGrid() override {}
  void DrawAxis() override {}
  // Read-back always fails because no pixels exist.
  bool ReadBack(void*, uint32_t, uint32_t) override { return false; }
  // Lookup order: an existing display object wins. Then meshes get geometry objects, and nulls and
  // markers get non-geometry ones. Any other class goes to the class factory, and last to the base
  // renderer.
  SceneDisplayObject* GetDisplayObject(ZnxObject* object) override {
    if (!object) return nullptr;
    if (HasDisplayObject(object)) return FindDisplayObject(object);
    if (ZnxObjectCast<ZnxMesh>(object)) {
      return ZnxNew<TestDisplayObject>(object, GetViewerCore(), true, true);
    }
    if (ZnxObjectCast<ZnxNull>(object) || ZnxObjectCast<ZnxMarker>(object)) {
      // rfind starting at position 0 only matches at the start of the name: "InvalidA" gives 0, so
      // the object is not valid; "MyInvalid" gives npos, so it is valid.
      bool valid = std::string(object->GetName()).rfind("Invalid", 0) != 0;
      return ZnxNew<TestDisplayObject>(object, GetViewerCore(), false, valid);
    }
    if (SceneDisplayObject* created = CreateDisplayObjectByClass(object, GetViewerCore())) return created;
    return SceneRenderer::GetDisplayObject(object);
  }
  std::vector<int32_t> mWindowEvents;

 private:
  bool mInitResult;
};

class TestCore : public ViewerCore {
 public:
  // The flag is handed to each TestRenderer that CreateRenderer makes; false makes the renderer's
  // Initialize and IsReady fail.
  explicit TestCore(bool rendererInitResult = true) : mRendererInitResult(rendererInitResult) {}
  // Runs InitGraphics with a default startup description and 0 as the second argument.
  bool StartGraphics() { return InitGraphics(GraphicsStartupDesc(), 0); }

 protected:
  SceneRenderer* CreateRenderer() override {
    return ZnxNew<TestRenderer>(this, mRendererInitResult);
  }

 private:
  bool mRendererInitResult;
};

// ---- a small scene file in the native field format ----

struct NodeSpec {
  std::string name;
  std::string parent;  // empty: below the root
  // "", "mesh", "emptymesh", "camera", "ortho", "marker", "null", or "instance:<node>" for
  // the attribute of a node listed before
  std::string type;
  // The defaults match the fallbacks Read uses for a missing field.
  double visibility = 1.0;
  bool inherit = true;
  bool show = true;
  // Only marker and null attributes take the size.
  double size = 100.0;
};

struct LayerSpec {
  std::string name;
  bool show = true;
  // Node names; a name that matches no node is dropped on read.
  std::vector<std::string> members;
};

struct SceneSpec {
  double unitScale = 1.0;
  int32_t upAxis = 2;  // as the axis-system constructor takes it: 2 Y, 3 Z
  std::string defaultCamera;
  std::vector<NodeSpec> nodes;
  std::vector<LayerSpec> layers;
  std::vector<std::string> takes;
  // Applied on read only when not empty; otherwise the scene keeps its own active stack name.
  std::string activeTake;
};

inline bool WriteSceneFile(const std::string& path, const SceneSpec& spec) {
  ZnxStatus status;
  ZnxFieldStream stream(&status, true);
  // Version-7 mode and the 7500 header must agree with SceneFileReader's stream, which sets the
  // same mode.
  stream.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  // The writer gives any name but ".znx" and ".tmp" the ".znx" extension, which belongs to the
  // built-in reader; the file is written as ".tmp" and takes the test reader's name after.
  const std::string temporary = path + ".tmp";
  if (!stream.CreateFileWithHeader(temporary.c_str(), nullptr, true, false, &info)) return false;
  stream.WriteDoubleField("UnitScaleFactor", spec.unitScale);
  stream.WriteIntField("UpAxis", spec.upAxis);
  stream.WriteStringField("DefaultCamera", spec.defaultCamera.c_str());
  stream.WriteStringField("ActiveTake", spec.activeTake.c_str());
  for (const std::string& take : spec.takes) stream.WriteStringField("Take", take.c_str());
  for (const NodeSpec& node : spec.nodes) {
    stream.BeginField("Model");
    stream.BeginBlock();
    stream.WriteStringField("Name", node.name.c_str());
    stream.WriteStringField("Parent", node.parent.c_str());
    stream.WriteStringField("Type", node.type.c_str());
    stream.WriteDoubleField("Visibility", node.visibility);
    stream.WriteIntField("Inherit", node.inherit ? 1 : 0);
    stream.WriteIntField("Show", node.show ? 1 : 0);
    stream.WriteDoubleField("Size", node.size);
    stream.EndBlock();
    // Each Model is a block inside a field; Read opens the field and enters the block in the same
    // nesting.
    stream.EndField();
  }
  for (const LayerSpec& layer : spec.layers) {
    stream.BeginField("Layer");
    stream.BeginBlock();
    stream.WriteStringField("Name", layer.name.c_str());
    stream.WriteIntField("Show", layer.show ? 1 : 0);
    for (const std::string& member : layer.members) stream.WriteStringField("Member", member.c_str());
    stream.EndBlock();
    stream.EndField();
  }
  // && keeps the rename from running when Close fails, so a half-written file never gets the final
  // name.
  return stream.Close() && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Reads the files above; records the path it was asked to open.
inline std::string gLastOpened;

class SceneFileReader : public ZnxFormatReader {
 public:
  SceneFileReader(ZnxManager* manager, ZnxImporter* importer, int32_t id)
      : ZnxFormatReader(manager, id, &importer->GetStatus()), mStream(&mStreamStatus, true) {
    mStream.SetVersion7Mode(true);
  }
  bool FileOpen(const char* fileName) override {
    gLastOpened = fileName;
    if (!mStream.OpenFile(fileName)) {
      // The stream's own error text goes into the importer's status, which is where callers look.
      mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "cannot open %s: %s", fileName,
                                mStreamStatus.GetErrorString());
      return false;
    }
    mOpen = true;
    return true;
  }
  bool FileClose() override {
    // The stream is closed only while mOpen, so a second close does nothing.
    if (mOpen) mStream.Close();
    mOpen = false;
    return true;
  }
  bool IsFileOpen() override { return mOpen; }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument* document) override;

 private:
  ZnxStatus mStreamStatus;
  ZnxFieldStream mStream;
  bool mOpen = false;
};

inline bool SceneFileReader::Read(ZnxDocument* document) {
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  // Fails unless the document is a ZnxScene and a file is open.
  if (!scene || !mOpen) {
    mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "no scene to read into");
    return false;
  }
  ZnxFieldStream& s = mStream;
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  // A missing unit or up axis falls back to 1 and 2, the same as SceneSpec's defaults.
  settings->SetSystemUnit(ZnxSystemUnit(s.ReadDoubleField("UnitScaleFactor", 1.0)));
  int32_t up = s.ReadIntField("UpAxis", 2);
  settings->SetAxisSystem(ZnxAxisSystem(up, ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded));
  settings->SetDefaultCamera(s.ReadStringField("DefaultCamera", ""));
  std::string active = s.ReadStringField("ActiveTake", "");
  if (!active.empty()) scene->ActiveAnimStackName.Set<ZnxString>(ZnxString(active.c_str()));
  int32_t takes = s.GetFieldCount("Take");
  // Creates one anim stack for each Take field, named by the value read.
  for (int32_t i = 0; i < takes; ++i) ZnxAnimStack::Create(scene, s.ReadStringField("Take", ""));
  int32_t models = s.GetFieldCount("Model");
  for (int32_t i = 0; i < models; ++i) {
    // An unreadable model stops the whole read; nodes already created stay in the scene.
    if (!s.OpenField("Model") || !s.EnterBlock()) {
      mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "model %d unreadable", i);
      return false;
    }
    std::string name = s.ReadStringField("Name", "");
    std::string parentName = s.ReadStringField("Parent", "");
    std::string type = s.ReadStringField("Type", "");
    double visibility = s.ReadDoubleField("Visibility", 1.0);
    bool inherit = s.ReadIntField("Inherit", 1) != 0;
    bool show = s.ReadIntField("Show", 1) != 0;
    double size = s.ReadDoubleField("Size", 100.0);
    // The block and field are left before the node is built, so the next pass opens the next
    // Model.
    s.LeaveBlock();
    s.CloseField();
    ZnxNode* node = ZnxNode::Create(scene, name.c_str());
    ZnxNode* parent = parentName.empty() ? scene->GetRootNode()
                                         : scene->FindNodeByName(ZnxString(parentName.c_str()));
    // A parent name with no earlier node falls back to the root: a child listed before its parent
    // ends up under the root.
    if (!parent) parent = scene->GetRootNode();
    parent->AddChild(node);
    node->Visibility.Set<double>(visibility);
    node->VisibilityInheritance.Set<bool>(inherit);
    node->Show.Set<bool>(show);
    // "mesh" gets three control points, at the origin, 10 along x and 10 along y; "emptymesh" gets
    // a mesh with none; an unknown type, including "", leaves the node without an attribute.
    if (type == "mesh") {
      ZnxMesh* mesh = ZnxMesh::Create(scene, (name + "_mesh").c_str());
      mesh->InitControlPoints(3);
      mesh->SetControlPointAt(ZnxVector4(0, 0, 0, 1), 0);
      mesh->SetControlPointAt(ZnxVector4(10, 0, 0, 1), 1);
      mesh->SetControlPointAt(ZnxVector4(0, 10, 0, 1), 2);
      node->SetNodeAttribute(mesh);
    } else if (type.rfind("instance:", 0) == 0) {
      // Shares the attribute of a node read before.
      ZnxNode* source = scene->FindNodeByName(ZnxString(type.substr(9).c_str()));
      // substr(9) drops the nine-character "instance:" prefix; a missing source, or one with no
      // attribute, leaves the node bare.
      if (source && source->GetNodeAttributeCount() > 0) {
        node->SetNodeAttribute(source->GetNodeAttributeByIndex(0));
      }
    } else if (type == "emptymesh") {
      node->SetNodeAttribute(ZnxMesh::Create(scene, (name + "_mesh").c_str()));
    } else if (type == "camera" || type == "ortho") {
      ZnxCamera* camera = ZnxCamera::Create(scene, (name + "_camera").c_str());
      if (type == "ortho") camera->CameraProjectionType.Set<int32_t>(ZnxCamera::eOrthogonal);
      node->SetNodeAttribute(camera);
    } else if (type == "marker") {
      // Marker and null attributes take the node's own name; meshes and cameras get a suffix.
      ZnxMarker* marker = ZnxMarker::Create(scene, name.c_str());
      marker->Size.Set<double>(size);
      node->SetNodeAttribute(marker);
    } else if (type == "null") {
      ZnxNull* null = ZnxNull::Create(scene, name.c_str());
      null->Size.Set<double>(size);
      node->SetNodeAttribute(null);
    }
  }
  int32_t layers = s.GetFieldCount("Layer");
  for (int32_t i = 0; i < layers; ++i) {
    if (!s.OpenField("Layer") || !s.EnterBlock()) {
      mStatus->SetCodeFormatted(ZnxStatus::MalformedScene, "layer %d unreadable", i);
      return false;
    }
    ZnxDisplayLayer* layer = ZnxDisplayLayer::Create(scene, s.ReadStringField("Name", ""));
    layer->Show.Set<bool>(s.ReadIntField("Show", 1) != 0);
    int32_t members = s.GetFieldCount("Member");
    for (int32_t m = 0; m < members; ++m) {
      ZnxNode* node = scene->FindNodeByName(ZnxString(s.ReadStringField("Member", "")));
      // Members are looked up among all nodes read above, so any node order works here.
      if (node) layer->AddMember(node);
    }
    s.LeaveBlock();
    s.CloseField();
  }
  return true;
}

inline ZnxFormatReader* CreateSceneFileReader(ZnxManager* manager, ZnxImporter* importer, int32_t,
                                              int32_t id) {
  return ZnxNew<SceneFileReader>(manager, importer, id);
}

// Null-terminated list of extensions, written without the dot.
inline const char* gSceneFileExtensions[] = {"tnx", nullptr};
inline uint8_t gSceneFileNative[] = {1};
// Answers the registry's questions: the extension list, and a native flag for sub-index 0 only;
// any other question or sub-index gets null.
inline void* SceneFileInfo(int32_t question, int32_t subIndex) {
  if (question == eZnxPluginExtensions) return gSceneFileExtensions;
  if (question == eZnxPluginIsNative) return subIndex < 1 ? &gSceneFileNative[subIndex] : nullptr;
  return nullptr;
}

// Registers the reader for ".tnx" on the manager; the built-in native reader keeps ".znx".
inline void RegisterSceneFileReader(ZnxManager* manager) {
  // RegisterReader stores the id of the reader it added in first; that id becomes the native
  // reader id.
  int32_t first = -1, count = 0;
  ZnxIOPluginRegistry* registry = manager->GetIOPluginRegistry();
  registry->RegisterReader(CreateSceneFileReader, SceneFileInfo, &first, &count);
  registry->SetNativeReaderId(first);
}

}  // namespace viewer_test
