// Writes the seed corpora of the fuzz targets with the project's own writers:
//   fuzz_corpus_writer <corpus folder>
// fills <corpus folder>/<target>/ for every target. The native inputs start with the flag byte
// their target reads before the file bytes. Run by `tools/fuzz.sh --write-corpus`.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_translation_table.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/foundation/znx_xml_writer.h"
#include "sdk/formats/dxf/znx_dxf_test_text.h"
#include "sdk/formats/motion/znx_acclaim_test_text.h"
#include "sdk/formats/yzr/toolkit/yzr_test_writer.h"
#include "sdk/formats/zip/znx_zip_test_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_exporter.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "fuzz/abc_method_seeds.h"
#include "fuzz/abc_bind_seeds.h"
#include "fuzz/bitmap_seeds.h"
#include "fuzz/cache_seeds.h"
#include "fuzz/display_class_seeds.h"
#include "fuzz/iff_seeds.h"
#include "fuzz/font_seeds.h"
#include "fuzz/format_write_seeds.h"
#include "fuzz/image_file_seeds.h"
#include "fuzz/legacy_v5_seeds.h"
#include "fuzz/marker_seeds.h"
#include "fuzz/native_six_seeds.h"
#include "fuzz/shape_path_seeds.h"
#include "fuzz/stroker_seeds.h"
#include "fuzz/text_engine_seeds.h"
#include "fuzz/text_field_seeds.h"
#include "fuzz/text_seeds.h"
#include "uikit/kernel/uri_test_corpus.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/display/test_timeline_movie.h"
#include "uikit/orl/test_swf_shape_writer.h"
#include "uikit/orl/test_swf_writer.h"

namespace {

// Flag bits of the native targets' first byte.
constexpr uint8_t kWide = 1, kVersion7 = 2, kChecksum = 4, kOpenFirstSection = 8;
// The field-stream target reads bit 4 as: open the bytes as a file for reading only.
constexpr uint8_t kFieldStreamFromFile = 4;

std::string gScratch;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Store(const std::string& folder, const std::string& name, const std::string& bytes) {
  mkdir(folder.c_str(), 0755);
  std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out || bytes.empty()) {
    std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
    return false;
  }
  return true;
}

// A native seed: the target's flag byte, then the file.
bool StoreNative(const std::string& folder, const std::string& name, uint8_t flags, const std::string& file) {
  if (file.empty()) {
    std::fprintf(stderr, "no file written for %s/%s\n", folder.c_str(), name.c_str());
    return false;
  }
  return Store(folder, name, std::string(1, static_cast<char>(flags)) + file);
}

// Every kind of value the field stream knows, in nested blocks, with arrays on both sides
// of the compression threshold.
void WriteContent(ZnxFieldStream& w) {
  w.WriteIntField("Version", 232);
  w.WriteStringField("Name", "Model::Cube");
  w.WriteBoolField("Visible", true);
  w.WriteShortField("Short", -12);
  w.WriteInt64Field("Big", 1LL << 40);
  w.WriteFloatField("Float", 0.5f);
  w.WriteDoubleField("Double", -2.25);
  w.WriteTimeField("Time", ZnxTime(46186158000LL));
  w.WriteTimeSpanField("Span", ZnxTime(0), ZnxTime(46186158000LL * 2));
  const char raw[] = "raw\0bytes";
  w.WriteRawField("Raw", raw, sizeof raw);
  const double triple[3] = {1.0, 2.0, 3.0};
  w.WriteDoublesField("Triple", triple, 3);

  w.BeginObject("Model", "Model::Cube", "Mesh");
  w.BeginField("Properties70");
  w.BeginBlock();
  w.BeginField("P");
  w.WriteString("Lcl Translation");
  w.WriteString("Lcl Translation");
  w.WriteString("");
  w.WriteString("A");
  w.WriteDouble(1.0);
  w.WriteDouble(2.0);
  w.WriteDouble(3.0);
  w.EndField();
  w.EndBlock();
  w.EndField();

  int32_t small[8];
  for (int32_t i = 0; i < 8; ++i) small[i] = i * i - 3;
  w.BeginField("PolygonVertexIndex");
  w.WriteIntArray(8, small);
  w.EndField();
  // Large enough to be stored compressed.
  double vertices[300];
  for (int32_t i = 0; i < 300; ++i) vertices[i] = 0.25 * (i % 17) - 1.0;
  w.BeginField("Vertices");
  w.WriteDoubleArray(100, vertices, 3);
  w.EndField();
  float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  w.BeginField("Weights");
  w.WriteFloatArray(4, weights);
  w.EndField();
  bool flags[5] = {true, false, true, true, false};
  w.BeginField("Flags");
  w.WriteBoolArray(5, flags);
  w.EndField();
  int64_t keys[3] = {0, 1924423250, 3848846500};
  w.BeginField("KeyTime");
  w.WriteInt64Array(3, keys);
  w.EndField();
  w.EndObject();
}

struct NativeForm {
  int32_t version;
  bool wide;
  bool binary;
};

// A whole file through CreateFileWithHeader; empty on failure.
std::string WriteNative(const NativeForm& form, const char* password, int32_t extraSections) {
  const std::string path = gScratch + "/native.znx";
  ZnxStatus status;
  ZnxFieldStream w(&status, form.wide);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = form.version;
  info.mCreator = "Vistrel corpus writer";
  info.mCameraResolutionPresent = true;
  info.mCameraName = "Producer Perspective";
  info.mCameraResolutionMode = "Fixed Resolution";
  info.mCameraWidth = 640.0;
  info.mCameraHeight = 480.0;
  info.mTimeStampPresent = true;
  info.mYear = 2026;
  info.mMonth = 12;
  info.mDay = 13;
  info.mHour = 9;
  info.mMinute = 30;
  if (!w.CreateFileWithHeader(path.c_str(), nullptr, form.binary, false, &info)) return {};
  if (password && !w.WritePassword(password)) return {};
  w.SetCompressionThreshold(256);
  WriteContent(w);
  for (int32_t i = 1; i <= extraSections; ++i) {
    if (!w.CloseSection() || !w.AppendSection(false)) return {};
    w.WriteIntField("Section", i);
  }
  if (!w.Close() || status.Error()) {
    std::fprintf(stderr, "native writer: %s\n", status.GetErrorString());
    return {};
  }
  return ReadAll(path);
}

bool WriteNativeSeeds(const std::string& corpus) {
  bool ok = true;
  const std::string fieldStream = corpus + "/field_stream_fuzz";
  const std::string container = corpus + "/native_container_fuzz";
  const NativeForm forms[] = {{7500, true, true}, {7400, false, true}, {7500, true, false}, {7400, false, false}};
  for (const NativeForm& form : forms) {
    const std::string bytes = WriteNative(form, nullptr, 0);
    const uint8_t flags = (form.wide ? kWide : 0) | kVersion7;
    const std::string name = std::string(form.binary ? "binary_" : "ascii_") + std::to_string(form.version);
    ok = StoreNative(fieldStream, name, flags, bytes) && ok;
    if (form.binary) ok = StoreNative(fieldStream, name + "_file", flags | kFieldStreamFromFile, bytes) && ok;
  }
  struct ContainerSeed {
    const char* name;
    NativeForm form;
    const char* password;
    int32_t extraSections;
  };
  const ContainerSeed seeds[] = {
      {"binary_7500_password", {7500, true, true}, "secret", 0},
      {"binary_7500_three_sections", {7500, true, true}, nullptr, 2},
      {"binary_7400_two_sections", {7400, false, true}, nullptr, 1},
      {"ascii_7500", {7500, true, false}, nullptr, 0},
  };
  for (const ContainerSeed& seed : seeds) {
    const std::string bytes = WriteNative(seed.form, seed.password, seed.extraSections);
    const uint8_t flags = (seed.form.wide ? kWide : 0) | kVersion7 | kChecksum | kOpenFirstSection;
    ok = StoreNative(container, seed.name, flags, bytes) && ok;
  }
  return ok;
}

// A small 7.x scene: documents, definitions with a template, models and node attributes, the
// links between them and two takes.
void WriteScene7(ZnxFieldStream& w) {
  w.BeginField("Documents"), w.BeginBlock(), w.WriteIntField("Count", 1);
  w.BeginField("Document"), w.WriteInt64(1), w.WriteString("Scene"), w.WriteString("Scene");
  w.BeginBlock(), w.WriteInt64Field("RootNode", 0), w.EndBlock(), w.EndField();
  w.EndBlock(), w.EndField();
  w.BeginField("Definitions"), w.BeginBlock();
  for (const char* type : {"Model", "NodeAttribute", "Texture", "Gadget"}) {
    w.BeginField("ObjectType"), w.WriteString(type), w.BeginBlock(), w.WriteIntField("Count", 2);
    if (std::string(type) == "NodeAttribute") {
      w.BeginField("PropertyTemplate"), w.WriteString("ZnxNull"), w.BeginBlock();
      w.BeginField("Properties70"), w.BeginBlock();
      w.BeginField("P"), w.WriteString("Size"), w.WriteString("double"), w.WriteString("Number");
      w.WriteString(""), w.WriteDouble(5.0), w.EndField();
      w.EndBlock(), w.EndField();
      w.EndBlock(), w.EndField();
    }
    w.EndBlock(), w.EndField();
  }
  w.EndBlock(), w.EndField();
  auto record = [&w](const char* type, int64_t id, const char* name, const char* subType) {
    w.BeginField(type), w.WriteInt64(id), w.WriteString(name), w.WriteString(subType);
    w.BeginBlock(), w.WriteIntField("Version", 232), w.EndBlock(), w.EndField();
  };
  w.BeginField("Objects"), w.BeginBlock();
  record("NodeAttribute", 10, "NodeAttribute::n", "Null");
  record("NodeAttribute", 11, "NodeAttribute::b", "LimbNode");
  record("Model", 20, "Model::Base", "Null");
  record("Model", 21, "Model::Bone", "LimbNode");
  record("Texture", 30, "Texture::Wood", "");
  record("Gadget", 40, "Gadget::g", "Kind");
  w.EndBlock(), w.EndField();
  w.BeginField("Connections"), w.BeginBlock();
  const int64_t links[][2] = {{20, 0}, {21, 20}, {10, 20}, {11, 21}, {20, 21}};
  for (const auto& link : links) {
    w.BeginField("C"), w.WriteString("OO"), w.WriteInt64(link[0]), w.WriteInt64(link[1]), w.EndField();
  }
  w.EndBlock(), w.EndField();
  w.BeginField("Takes"), w.BeginBlock(), w.WriteStringField("Current", "Walk");
  for (const char* take : {"Walk", "Run"}) {
    w.BeginField("Take"), w.WriteString(take), w.BeginBlock(), w.WriteStringField("Comments", take);
    w.EndBlock(), w.EndField();
  }
  w.EndBlock(), w.EndField();
}

bool WriteReader7Seeds(const std::string& corpus) {
  bool ok = true;
  for (const NativeForm& form : {NativeForm{7500, true, true}, NativeForm{7300, false, false}}) {
    const std::string path = gScratch + "/native.znx";
    ZnxStatus status;
    ZnxFieldStream w(&status, form.wide);
    w.SetVersion7Mode(true);
    ZnxFileHeaderInfo info;
    info.mFileVersion = form.version;
    if (!w.CreateFileWithHeader(path.c_str(), nullptr, form.binary, false, &info)) return false;
    WriteScene7(w);
    ok = w.Close() && !status.Error() && ok;
    const std::string name = std::string(form.binary ? "binary_" : "ascii_") + std::to_string(form.version);
    ok = Store(corpus + "/native_reader7_fuzz", name, ReadAll(path)) && ok;
  }
  return ok;
}

// Scenes exported by the 6.x writer in binary and ASCII, shortened: a triangle mesh under a
// null beside another null, and a camera. Apart, each seed is smaller than one file holding
// them all, and every input mutated from it costs that much less to read.
bool WriteReader6Seeds(const std::string& corpus) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  ZnxScene* meshScene = ZnxScene::Create(manager, "Seed");
  ZnxNode* parent = ZnxNode::Create(meshScene, "Parent");
  parent->SetNodeAttribute(ZnxNull::Create(meshScene, "ParentNull"));
  meshScene->GetRootNode()->AddChild(parent);
  ZnxNode* shape = ZnxNode::Create(meshScene, "Tri");
  ZnxMesh* mesh = ZnxMesh::Create(meshScene, "TriMesh");
  mesh->InitControlPoints(3);
  mesh->SetControlPointAt(ZnxVector4(1, 0, 0, 1), 1);
  mesh->SetControlPointAt(ZnxVector4(0, 1, 0, 1), 2);
  mesh->BeginPolygon();
  for (int32_t i = 0; i < 3; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  shape->SetNodeAttribute(mesh);
  parent->AddChild(shape);
  // A second child of the root, as the null had beside the camera; it also keeps the objects
  // block past the 4 KiB under which the field stream parses a nested block by its short path.
  ZnxNode* aim = ZnxNode::Create(meshScene, "Aim");
  aim->SetNodeAttribute(ZnxNull::Create(meshScene, "AimNull"));
  meshScene->GetRootNode()->AddChild(aim);
  ZnxScene* cameraScene = ZnxScene::Create(manager, "Seed");
  ZnxNode* camera = ZnxNode::Create(cameraScene, "Cam");
  camera->SetNodeAttribute(ZnxCamera::Create(cameraScene, "CamAttr"));
  cameraScene->GetRootNode()->AddChild(camera);
  bool ok = true;
  const std::pair<ZnxScene*, const char*> scenes[] = {{meshScene, "mesh"}, {cameraScene, "camera"}};
  for (const auto& [scene, kind] : scenes) {
    // Writer ids 3 and 4 are the 6.x writer's binary and ASCII forms.
    for (int32_t writerId : {3, 4}) {
      const std::string path = gScratch + "/native6.znx";
      const std::string shortened = gScratch + "/native6_short.znx";
      ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
      bool written = exporter->Initialize(path.c_str(), writerId, settings) && exporter->Export(scene);
      exporter->Destroy();
      std::string bytes;
      if (writerId == 3) {
        written = written && native_six_seeds::Shorten(path, shortened, true);
        bytes = ReadAll(shortened);
      } else {
        bytes = native_six_seeds::ShortenText(ReadAll(path));
      }
      const std::string name = std::string(writerId == 3 ? "binary_6100_" : "ascii_6100_") + kind;
      ok = written && Store(corpus + "/native_reader6_fuzz", name, bytes) && ok;
      unlink(path.c_str());
      unlink(shortened.c_str());
    }
  }
  manager->Destroy();
  return ok;
}

// Version-5 files: the hand-written fixtures of the reader's tests; binary files written field
// by field for what the version-5 writer never writes (a new-layout mesh with layer elements,
// connections and a Summary section, old-layout layer fields, pivots, take files); and a scene
// written by the version-5 writer: a skinned mesh with a shape, a material, a camera, a light,
// a character and a take, with its Summary, cut into small seeds.
// A scene written with the version-5 writer itself, in parts.
bool WriteLegacyV5WriterSeed(const std::string& folder) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxMesh* mesh = ZnxMesh::Create(manager, "bodyMesh");
  mesh->InitControlPoints(4);
  for (int32_t i = 0; i < 4; ++i) mesh->SetControlPointAt(ZnxVector4(i & 1, i >> 1, 0, 1), i);
  mesh->BeginPolygon();
  for (int32_t i : {0, 1, 3, 2}) mesh->AddPolygon(i);
  mesh->EndPolygon();
  ZnxNode* body = ZnxNode::Create(scene, "body");
  body->SetNodeAttribute(mesh);
  body->AddMaterial(ZnxSurfacePhong::Create(manager, "paint"));
  ZnxNode* bone = ZnxNode::Create(scene, "bone");
  scene->GetRootNode()->AddChild(body);
  scene->GetRootNode()->AddChild(bone);
  ZnxSkin* skin = ZnxSkin::Create(scene, "skin");
  mesh->AddDeformer(skin);
  ZnxCluster* cluster = ZnxCluster::Create(scene, "cluster");
  cluster->SetLink(bone);
  cluster->AddControlPointIndex(1, 0.5);
  skin->AddCluster(cluster);
  ZnxBlendShape* blend = ZnxBlendShape::Create(scene, "blend");
  mesh->AddDeformer(blend);
  ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(scene, "channel");
  blend->AddBlendShapeChannel(channel);
  ZnxShape* shape = ZnxShape::Create(scene, "smile");
  shape->InitControlPoints(4);
  for (int32_t i = 0; i < 4; ++i) shape->GetControlPoints()[i] = mesh->GetControlPoints()[i];
  shape->GetControlPoints()[2] = ZnxVector4(0, 1, 0.5, 1);
  channel->AddTargetShape(shape);
  ZnxNode* eye = ZnxNode::Create(scene, "eye");
  eye->SetNodeAttribute(ZnxCamera::Create(manager, "eyeShape"));
  scene->GetRootNode()->AddChild(eye);
  ZnxNode* lamp = ZnxNode::Create(scene, "lamp");
  lamp->SetNodeAttribute(ZnxLight::Create(manager, "lampShape"));
  scene->GetRootNode()->AddChild(lamp);
  ZnxCharacter* character = scene->GetCharacter(scene->CreateCharacter("hero"));
  ZnxAnimStack* stack = ZnxAnimStack::Create(static_cast<ZnxObject*>(scene), "Take 001");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(scene), "base");
  stack->AddMember(layer);
  ZnxAnimCurve* curve = bone->LclRotation.GetCurveInLayer(layer, bone->LclRotation.GetName(), "X", true);
  curve->KeyModifyBegin();
  for (int32_t k = 0; k < 3; ++k) {
    const ZnxTime time(k * 46186158000LL);
    curve->KeySet(curve->KeyAdd(time), time, float(k * 30), 4, 0, 0, 0, 0, 1.0f / 3, 1.0f / 3, 0, 0);
  }
  curve->KeyModifyEnd();

  const std::string path = gScratch + "/legacy_v5_written.znx";
  ZnxStatus status;
  bool written = false;
  {
    ZnxLegacyV5Writer writer(manager, nullptr, 0, &status);
    writer.SetIOSettings(settings);
    written = writer.FileCreate(path.c_str()) && writer.Write(scene);
    written = writer.FileClose() && written;
  }
  if (!written) std::fprintf(stderr, "legacy_v5_written.znx: %s\n", status.GetErrorString());
  // The file whole is 135 KB; each seed holds a part of it (see fuzz/legacy_v5_seeds.h).
  auto property = [&](const char* name) {
    const ZnxProperty found = name && character ? character->FindProperty(name) : ZnxProperty();
    return found.IsValid() ? std::to_string(found.GetPropertyDataType().GetType()) : std::string("-");
  };
  legacy_v5_seeds::Cut cut;
  cut.parameterKind = [&](const std::string& name) {
    const char* valueName = nullptr;
    const char* modeName = nullptr;
    int32_t component = 0;
    if (!ZnxCharacter::FindParameter(name.c_str(), valueName, modeName, component)) return std::string("unknown");
    return property(valueName) + "/" + property(modeName);
  };
  using Values = std::vector<legacy_v5_seeds::Value>;
  auto model = [](const Values& values, std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (!values.empty() && values[0].text == std::string("Model::") + name) return true;
    }
    return false;
  };
  // Each seed keeps the top-level fields named, the models named, and in its character the
  // fields named (all when none is).
  struct Part {
    const char* seed;
    std::vector<std::string> top;
    std::initializer_list<const char*> models;
    std::vector<std::string> character;
    int32_t padding;
  };
  const std::vector<std::string> sections = {"Media",       "Takes", "SceneGenericPersistence",
                                             "Constraints", "AmbientRenderSettings", "RendererSetting"};
  const std::vector<std::string> links = {"REFERENCE", "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR",
                                          "RIGHT_HANDFLOOR", "BASE", "AUXILIARY", "SPINE", "NECK", "ROLL",
                                          "SPECIAL", "LEFTHAND", "RIGHTHAND", "LEFTFOOT", "RIGHTFOOT", "PROPS"};
  const Part parts[] = {
      {"writer_mesh.znx", sections, {"body", "bone"}, {}, 0},
      {"writer_camera.znx", {"Switcher", "RendererSetting"}, {"eye"}, {}, 0},
      {"writer_light.znx", {"GoboManager"}, {"lamp"}, {}, 0},
      {"writer_character_links.znx", {"CHARACTER", "Constraints", "Takes"}, {}, links, 0},
      {"writer_character_filters.znx",
       {"CHARACTER", "Constraints", "Takes"},
       {},
       {"FILTERSET", "GAMEMODEPARENT", "TQ_CONTROLSET"},
       0},
      {"writer_settings.znx", {"Settings", "FogOptions", "AmbientRenderSettings"}, {}, {}, 0},
      // The scene's own sections in a first section long enough to be indexed lazily.
      {"writer_long.znx", sections, {}, {}, 16},
  };
  bool ok = written;
  const std::string part = gScratch + "/legacy_v5_part.znx";
  auto among = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const Part& each : parts) {
    cut.keep = [&](const std::string& block, const std::string& name, const Values& values) {
      // The file's own header fields are written anew with each seed's header.
      if (block.empty()) return name == "Model" ? model(values, each.models) : among(each.top, name);
      if (block != "CHARACTER" || each.character.empty()) return true;
      // The character's own values stay with either part.
      const bool divided =
          among(links, name) || name == "FILTERSET" || name == "GAMEMODEPARENT" || name == "TQ_CONTROLSET";
      return !divided || among(each.character, name);
    };
    cut.padding = each.padding;
    const bool cutOk = written && legacy_v5_seeds::CutFile(path, part, cut);
    if (written && !cutOk) std::fprintf(stderr, "%s: the cut failed\n", each.seed);
    ok = cutOk && Store(folder, each.seed, ReadAll(part)) && ok;
    unlink(part.c_str());
  }
  manager->Destroy();
  unlink(path.c_str());
  return ok;
}

bool WriteLegacyV5Seeds(const std::string& corpus) {
  const std::string folder = corpus + "/legacy_v5_reader_fuzz";
  bool ok = true;
  for (const char* name : {"old_layout_models.znx", "new_layout_scene.znx", "cube_old_layout.znx",
                           "new_layout_shading.znx"}) {
    ok = Store(folder, name, ReadAll(std::string("sdk/io/native/testdata/v5/") + name)) && ok;
  }
  // The two fixtures that hold most kinds of section, each cut into parts that read together.
  const std::vector<std::pair<const char*, std::vector<legacy_v5_seeds::AsciiPart>>> fixtures = {
      {"old_layout_sections.znx",
       {{"sections_surfaces.znx", {"Model: \"Model::Sheet\"", "Model: \"Model::Bezier\""}},
        {"sections_texture.znx",
         {"Model: \"Model::Board\"", "Model: \"Model::Spot\"", "Model: \"Model::Hips\"", "Media"}},
        {"sections_gobo.znx", {"Model: \"Model::Spot\"", "Model: \"Model::Hips\"", "GoboManager"}},
        {"sections_characters.znx", {"Model: \"Model::Hips\"", "CHARACTER"}},
        {"sections_poses.znx", {"Model: \"Model::Hips\"", "SceneGenericPersistence"}},
        {"sections_settings.znx", {"AmbientRenderSettings", "FogOptions", "RendererSetting", "Settings"}}}},
      {"old_layout_rig.znx",
       {{"rig_skin.znx", {"Model: \"Model::Body\"", "Model: \"Model::Bone"}},
        {"rig_cameras.znx", {"Model: \"Model::Cam", "Model: \"Model::Switch\""}},
        {"rig_lights.znx", {"Model: \"Model::Lamp"}}}},
  };
  for (const auto& [fixture, parts] : fixtures) {
    const std::string text = ReadAll(std::string("sdk/io/native/testdata/v5/") + fixture);
    if (text.empty()) std::fprintf(stderr, "%s: not read\n", fixture);
    for (const auto& [name, bytes] : legacy_v5_seeds::SplitAscii(text, parts)) {
      ok = !text.empty() && Store(folder, name, bytes) && ok;
    }
  }
  auto ints = [](ZnxFieldStream& w, const char* name, std::initializer_list<int32_t> values) {
    w.BeginField(name);
    for (int32_t v : values) w.WriteInt(v);
    w.EndField();
  };
  auto doubles = [](ZnxFieldStream& w, const char* name, std::initializer_list<double> values) {
    w.BeginField(name);
    for (double v : values) w.WriteDouble(v);
    w.EndField();
  };
  auto block = [](ZnxFieldStream& w, const char* name, const char* value, const std::function<void()>& body) {
    w.BeginField(name);
    if (value) w.WriteString(value);
    w.BeginBlock();
    body();
    w.EndBlock();
    w.EndField();
  };
  auto square = [&](ZnxFieldStream& w) {
    doubles(w, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
    ints(w, "PolygonVertexIndex", {0, 1, -3, 2, 3, -1});
  };
  auto write = [&](const char* name, int32_t version, const std::function<void(ZnxFieldStream&)>& body) {
    const std::string path = gScratch + "/legacy_v5.znx";
    ZnxStatus status;
    ZnxFieldStream w(&status, false);
    ZnxFileHeaderInfo info;
    info.mFileVersion = version;
    const bool written = w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info) &&
                         (body(w), true) && w.Close() && !status.Error();
    if (!written) std::fprintf(stderr, "%s: %s\n", name, status.GetErrorString());
    ok = written && Store(folder, name, ReadAll(path)) && ok;
    unlink(path.c_str());
  };
  write("old_layout_mesh.znx", 5800, [&](ZnxFieldStream& w) {
    block(w, "Model", "Model::Shape", [&] {
      square(w);
      doubles(w, "Normals", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});
      ints(w, "PolygonGroup", {0, 1});
      block(w, "VertexColorInfo", nullptr, [&] {
        w.WriteStringField("MappingInformationType", "ByPolygonVertex");
        doubles(w, "Colors", {1, 0, 0, 1, 0, 1, 0, 1});
        ints(w, "ColorIndex", {0, 1, 0, 1, 0, 1});
      });
      w.WriteStringField("MaterialAssignation", "ByPolygon");
      ints(w, "Materials", {0, 0});
      block(w, "GeometryLayer", nullptr, [&] {
        block(w, "LayerTextureInfo", nullptr, [&] {
          w.WriteIntField("TextureMode", 6);
          ints(w, "TextureId", {0, 0});
          w.WriteIntField("UVMode", 8);
          w.WriteIntField("UVCount", 2);
          doubles(w, "UV", {0, 0, 1, 1});
          ints(w, "UVId", {0, 1, 0, 1, 0, 1});
        });
      });
      block(w, "Pivots", nullptr, [&] {
        block(w, "Package", nullptr, [&] { doubles(w, "RotationPivot", {0, 1, 0}); });
      });
      block(w, "Limits", nullptr, [&] { w.WriteIntField("RAuto", 0); });
      w.WriteStringField("Children", "Child");
    });
    block(w, "Model", "Child", [&] { w.WriteStringField("Type", "LimbNode"); });
  });
  write("new_layout_mesh.znx", 5800, [&](ZnxFieldStream& w) {
    block(w, "Definitions", nullptr, [&] { w.WriteStringField("ObjectType", "Model"); });
    block(w, "Objects", nullptr, [&] {
      w.BeginField("Model");
      w.WriteString("Model::Shape");
      w.WriteString("Mesh");
      w.BeginBlock();
      square(w);
      w.BeginField("LayerElementUV");
      w.WriteInt(0);
      w.BeginBlock();
      w.WriteStringField("MappingInformationType", "ByPolygonVertex");
      w.WriteStringField("ReferenceInformationType", "IndexToDirect");
      doubles(w, "UV", {0, 0, 1, 1});
      ints(w, "UVIndex", {0, 1, 0, 1, 0, 1});
      w.EndBlock();
      w.EndField();
      w.BeginField("Layer");
      w.WriteInt(0);
      w.BeginBlock();
      block(w, "LayerElement", nullptr, [&] {
        w.WriteStringField("Type", "LayerElementUV");
        w.WriteIntField("TypedIndex", 0);
      });
      w.EndBlock();
      w.EndField();
      w.EndBlock();
      w.EndField();
    });
    block(w, "Connections", nullptr, [&] {
      w.BeginField("Connect");
      w.WriteString("OO");
      w.WriteString("Model::Shape");
      w.WriteString("Model::Scene");
      w.EndField();
    });
    w.CloseSection();
    if (!w.AppendSection(false)) return;
    block(w, "Summary", nullptr, [&] {
      w.WriteIntField("Version", 101);
      block(w, "Takes", nullptr, [&] { block(w, "Take", "Take 001", [&] { w.WriteStringField("Comments", "c"); }); });
    });
    w.CloseSection();
  });
  CurveCorePools::Init();
  write("old_layout_takes.znx", 5800, [&](ZnxFieldStream& w) {
    block(w, "Model", "Model::Shape", [&] {
      square(w);
      block(w, "Link", "Model::Bone", [&] {
        ints(w, "Indexes", {0, 3, 7});
        doubles(w, "Weights", {1, 0.5});
        doubles(w, "TransformLink", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
      });
      block(w, "Shape", "Shape::Smile", [&] {
        ints(w, "Indexes", {1, 9});
        doubles(w, "Vertices", {0, 1, 0, 0, 0, 1});
      });
    });
    block(w, "Model", "Model::Bone", [&] { w.WriteStringField("Type", "LimbNode"); });
    CurveChannelNode* t = CurveChannelNode::CreateForDataType(
        CurveChannelDataType::FindDataType("Lcl Translation"), "Lcl Translation");
    t->CreateMissingCurves();
    for (int32_t i = 0; i < t->GetCount(); ++i) {
      AnimCurveCore* curve = t->Get(i)->GetCurve();
      for (int32_t k = 0; curve && k < 3; ++k) curve->KeyAppendFast(ZnxTime((k + 1) * 46186158000LL), float(k));
    }
    block(w, "Takes", nullptr, [&] {
      w.WriteStringField("Current", "Walk");
      for (const char* take : {"Walk", "Run"}) {
        block(w, "Take", take, [&] {
          if (take[0] == 'R') w.WriteStringField("FileName", "run.tak");
          w.WriteTimeSpanField("LocalTime", ZnxTime(0), ZnxTime(3 * 46186158000LL));
          block(w, "Model", "Model::Bone", [&] { CurveChannelStorage::Store(*t, &w, false, true, false, "Channel", true, 4005); });
        });
      }
    });
    CurveChannelNode::Destroy(t);
  });
  ok = WriteLegacyV5WriterSeed(folder) && ok;
  return ok;
}

// A take's tree: transform nodes with curves, a layer and a child named with a suffix.
bool WriteChannelSeeds(const std::string& corpus) {
  CurveCorePools::Init();
  CurveChannelNode* take = CurveChannelNode::Create("Take", nullptr);
  for (const char* type : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
    CurveChannelNode* node = CurveChannelNode::CreateForDataType(
        CurveChannelDataType::FindDataType(type), type);
    node->CreateMissingCurves();
    for (int32_t i = 0; i < node->GetCount(); ++i) {
      AnimCurveCore* curve = node->Get(i)->GetCurve();
      for (int32_t k = 0; curve && k < 3; ++k) curve->KeyAppendFast(ZnxTime(k * 46186158000LL), float(k + i));
    }
    take->Add(node);
  }
  take->Add(CurveChannelNode::Create("Intensity (1)", nullptr));
  take->Get(0)->CreateLayer(1, true);
  const std::string path = gScratch + "/channels.znx";
  ZnxStatus status;
  ZnxFieldStream w(&status, true);
  w.SetVersion7Mode(true);
  ZnxFileHeaderInfo info;
  info.mFileVersion = 7500;
  bool ok = w.CreateFileWithHeader(path.c_str(), nullptr, true, false, &info);
  for (int32_t i = 0; ok && i < take->GetCount(); ++i) {
    CurveChannelStorage::Store(*take->Get(i), &w, false, true, false, "Channel", true, 4005);
  }
  ok = w.Close() && ok && !status.Error();
  CurveChannelNode::Destroy(take);
  if (!ok) return false;
  const std::string bytes = ReadAll(path);
  unlink(path.c_str());
  return StoreNative(corpus + "/channel_tree_fuzz", "take_binary_7500", kWide | kVersion7 | 8, bytes);
}

bool WriteXliffSeeds(const std::string& corpus) {
  ZnxTranslationTable* table = ZnxTranslationTable::Create("fr");
  table->AddEntry("open", "Open", "Ouvrir");
  table->AddEntry("", "Close", "Fermer");
  table->AddEntry("save.as", "Save <as> & \"copy\"", "Enregistrer sous");
  const std::string path = gScratch + "/table.xlf";
  const bool written = table->WriteXliff(path.c_str());
  ZnxTranslationTable::Destroy(table);
  ZnxFree(table);
  return written && Store(corpus + "/xliff_fuzz", "three_entries.xlf", ReadAll(path));
}

bool WriteTemplateSeeds(const std::string& corpus) {
  ZnxXmlWriter* writer = ZnxXmlWriter::Create();
  writer->BeginElement("templates");
  writer->BeginElement("template");
  writer->SetAttribute("name", "rig");
  writer->BeginElement("extends");
  writer->SetAttribute("template", "base.template");
  writer->EndElement();
  writer->BeginElement("extends");
  writer->SetAttribute("template", "parts/arm.template");
  writer->EndElement();
  writer->EndElement();
  writer->BeginElement("template");
  writer->AddElement("description", "second");
  writer->EndElement();
  writer->EndElement();
  const std::string path = gScratch + "/rig.template";
  const bool written = writer->Save(path.c_str());
  ZnxXmlWriter::Destroy(writer);
  return written && Store(corpus + "/container_template_fuzz", "two_templates.template", ReadAll(path));
}

}  // namespace

namespace {

// A drawing without the sections the reader passes over after reading them (HEADER, OBJECTS:
// most of an ezdxf file), which every mutation of it had to scan again. A comment in front keeps the size's
// remainder by 6, so the target still reads it with the whole file's object derivation and
// welding. An empty text when the file could not be read.
std::string WithoutPassedSections(const std::string& text) {
  if (text.empty()) return text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string kept;
  bool passing = false;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string code = lines[i].substr(std::min(lines[i].size(), lines[i].find_first_not_of(' ')));
    if (code == "0" && lines[i + 1] == "SECTION" && i + 3 < lines.size()) {
      const std::string& name = lines[i + 3];
      passing = name == "HEADER" || name == "OBJECTS";
    }
    if (!passing) kept += lines[i] + "\n" + lines[i + 1] + "\n";
    if (passing && code == "0" && lines[i + 1] == "ENDSEC") passing = false;
  }
  // "999", the comment's text and two line ends: 5 bytes and 1 to 6 letters.
  const size_t rest = (text.size() % 6 + 12 - kept.size() % 6 - 5) % 6;
  return "999\n" + std::string(rest == 0 ? 6 : rest, 'x') + "\n" + kept;
}

}  // namespace

// DXF: the reader tests' fixtures (written with ezdxf; run from the repository's root; the
// polyface drawing without its header, as the other two pass over theirs and layers.dxf, above
// the pair reader's first block, also reads on) and small drawings of every entity the reader
// knows, in both line ends.
bool WriteDxfSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/dxf_reader_fuzz";
  const std::string testdata = "sdk/formats/dxf/testdata/";
  bool ok = true;
  for (const char* name : {"layers.dxf", "blocks.dxf"}) ok = Store(folder, name, ReadAll(testdata + name)) && ok;
  ok = Store(folder, "polyface.dxf", WithoutPassedSections(ReadAll(testdata + "polyface.dxf"))) && ok;
  using Text = ZnxDxfTestText;
  const std::string entities = Text()
                                   .Layers({{"walls", 3}, {"off", -5}})
                                   .Section("BLOCKS").Block("PART", {1, 0, 0})
                                   .Face("0", 1, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}})
                                   .Insert("INNER", {0, 0, 1}).EndBlock()
                                   .Block("INNER").Polyface("0", 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}})
                                   .EndBlock().EndSection()
                                   .Section("ENTITIES")
                                   .Face("walls", 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})
                                   .Face("off", 256, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}})
                                   .Polyface("walls", 5, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3, 4}, {1, -3, 4}})
                                   .Insert("PART", {5, 5, 0}, {2, 3, 4}, 30)
                                   .EndSection().Eof().Text();
  ok = Store(folder, "entities.dxf", entities) && ok;
  std::string crlf;
  for (char c : entities) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ok = Store(folder, "entities-crlf.dxf", crlf) && ok;
  ok = Store(folder, "self-insert.dxf",
             Text().Section("BLOCKS").Block("A").Insert("A", {1, 0, 0}).EndBlock().EndSection()
                 .Section("ENTITIES").Insert("A", {0, 0, 0}).EndSection().Eof().Text()) && ok;
  return ok;
}

namespace {

// A BVH text with its "Frames:" count set to frames and only that many frame lines after its
// frame time (frames no more than the text holds).
std::string WithFirstBvhFrames(const std::string& text, int frames) {
  const size_t label = text.find("\nFrames:");
  if (label == std::string::npos) return text;
  const size_t count = text.find_first_of("0123456789", label);
  const size_t countEnd = text.find('\n', count);
  std::string kept = text.substr(0, count) + std::to_string(frames);
  size_t at = countEnd;
  for (int line = 0; line <= frames && at != std::string::npos && at + 1 < text.size(); ++line) {
    const size_t end = text.find('\n', at + 1);
    kept += text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end;
  }
  return kept + "\n";
}

// An Acclaim motion's header and its first frames (a frame starts at a line of only its number).
std::string WithFirstAmcFrames(const std::string& text, int frames) {
  std::istringstream in(text);
  std::string kept;
  int seen = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos && ++seen > frames) break;
    kept += line + "\n";
  }
  return kept;
}

}  // namespace

// BVH. A seed's size sets the inputs made from it, and every input pays for the objects of each
// joint, so the seeds are small and together reach what one long file did: the motion
// generator's skeleton with its first two frames, and the same written back by the project's
// BVH writer; a small file with every kind of joint and channel order, in both line ends; one
// joint moving for 88 frames; and that small file with its second frame line spread over more
// than the reader's first line buffer, at the size of the long file this set replaced (libFuzzer
// takes its longest input from the largest seed).
bool WriteBvhSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/bvh_reader_fuzz";
  const std::string walk = ReadAll("sdk/formats/motion/testdata/walk.bvh");
  bool ok = !walk.empty() && Store(folder, "walk.bvh", WithFirstBvhFrames(walk, 2));
  const std::string small =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
      "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Yrotation Xrotation Zrotation\n"
      "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n  joint Leg\n  {\n    OFFSET 2 -3 0\n"
      "    CHANNELS 3 Xposition Yposition Zposition\n    End Site\n    {\n      OFFSET 0 -5 0\n    }\n  }\n}\n"
      "MOTION\nFrames: 4\nFrame Time: 0.0083333\n"
      "0 0 0 10 20 30 5 -40 60 0 0 0\n1 0 0 100 -80 170 -90 45 10 1 1 1\n"
      "2 0 0 -170 85 -175 179 -1 89 2 2 2\n3 0 0 12.5 -33 0.5 30 60 90 3 3 3\n";
  ok = Store(folder, "channels.bvh", small) && ok;
  std::string crlf;
  for (char c : small) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ok = Store(folder, "channels-crlf.bvh", crlf) && ok;

  // The second frame line's values 1,100 blanks apart, and blanks after its last value up to
  // 13,224 bytes (the size of walk.bvh, whose frames this set no longer holds whole).
  const std::string second = "1 0 0 100 -80 170 -90 45 10 1 1 1\n";
  std::string spread;
  for (char c : second.substr(0, second.size() - 1)) spread += c == ' ' ? std::string(1100, ' ') : std::string(1, c);
  std::string longLine = small;
  longLine.replace(longLine.find(second), second.size(), spread + "\n");
  if (longLine.size() < 13224) longLine.insert(longLine.find(spread) + spread.size(), 13224 - longLine.size(), ' ');
  ok = Store(folder, "long-line.bvh", longLine) && ok;

  std::string motion =
      "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
      "  End Site\n  {\n    OFFSET 0 10 0\n  }\n}\nMOTION\nFrames: 88\nFrame Time: 0.0333333\n";
  for (int frame = 0; frame < 88; ++frame) {
    const double t = frame / 30.0;
    char line[160];
    std::snprintf(line, sizeof line, "%.8g %.8g %.8g %.8g %.8g %.8g\n", 10 * std::sin(t), 90 + std::cos(t),
                  -0.15 * frame, 40 * std::sin(0.7 * t), 25 * std::cos(1.3 * t), 170 * std::sin(0.2 * t));
    motion += line;
  }
  ok = Store(folder, "motion.bvh", motion) && ok;

  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  const std::string source = gScratch + "/walk.bvh", printed = gScratch + "/printed.bvh";
  bool read = Store(gScratch, "walk.bvh", walk) && importer->Initialize(source.c_str()) && importer->Import(scene);
  importer->Destroy();
  // Written back by the BVH writer: the selected root joint, its first two frames.
  ZnxNode* root = scene->GetRootNode()->FindChild("root", true);
  if (root) root->SetSelected(true);
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  read = read && root && exporter->Initialize(printed.c_str(), -1, settings) && exporter->GetExportOptions();
  settings->SetIntProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 2);
  read = read && exporter->Export(scene);
  exporter->Destroy();
  manager->Destroy();
  ok = read && Store(folder, "printed.bvh", ReadAll(printed)) && ok;
  unlink(source.c_str());
  unlink(printed.c_str());
  return ok;
}

// YZR: a mesh with its node and a key-framer track, written by the toolkit's test writer (the
// other seeds are the reader's test fixtures, kept as they are in the corpus), and the reader's
// crate fixture as the YZR writer writes it back. The writer's target starts from the reader's
// seeds.
bool WriteYzrSeeds(const std::string& corpus) {
  using namespace yzr_test;
  const std::string box =
      MeshFile({MeshObject("Box", {PointArray({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), FaceArray({{0, 1, 2}})})},
               {Node(0xB002, 0, "Box", 0xFFFF, {Track(0xB020, {{0, 0, {}, {1, 2, 3}}})})})
          .Bytes();
  bool ok = Store(corpus + "/yzr_reader_fuzz", "mesh_node_track.yzr", box);
  ok = Store(corpus + "/yzr_write_fuzz", "mesh_node_track.yzr", box) && ok;
  for (const char* name : {"box.yzr", "quad_short_uvs.yzr", "material_library.yzr", "extension_data.yzr"}) {
    ok = Store(corpus + "/yzr_write_fuzz", name, ReadAll(std::string("sdk/formats/yzr/testdata/") + name)) && ok;
  }
  ZnxManager* manager = ZnxManager::Create();
  ZnxScene* scene = ZnxScene::Create(manager, "scene");
  ZnxImporter* importer = ZnxImporter::Create(manager, "importer");
  const std::string written = gScratch + "/written.yzr";
  bool read = importer->Initialize("sdk/formats/yzr/testdata/box.yzr") && importer->Import(scene);
  importer->Destroy();
  ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
  read = read && exporter->Initialize(written.c_str(), -1, nullptr) && exporter->Export(scene);
  exporter->Destroy();
  manager->Destroy();
  ok = read && Store(corpus + "/yzr_reader_fuzz", "writer_box.yzr", ReadAll(written)) && ok;
  unlink(written.c_str());
  // The writer copied the crate's texture beside its file.
  unlink((gScratch + "/crate.png").c_str());
  return ok;
}

// ASF and AMC: the skeleton, a NUL byte, then the motion, as the target splits them. As for BVH
// the seeds are small (each bone and frame costs every input made from a seed): the generator's
// skeleton with its first three frames, the test skeleton with a short motion and with 20
// frames, the test skeleton alone in radians, and the test skeleton with a documentation line
// longer than the reader's first line buffer, at about the size of the generator's whole file.
bool WriteAcclaimSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/asf_amc_reader_fuzz";
  const std::string nul(1, '\0');
  const std::string walkAsf = ReadAll("sdk/formats/motion/testdata/walk.asf");
  const std::string walkAmc = ReadAll("sdk/formats/motion/testdata/walk.amc");
  bool ok = !walkAsf.empty() && !walkAmc.empty() &&
            Store(folder, "walk.asf-amc", walkAsf + nul + WithFirstAmcFrames(walkAmc, 3));
  const std::string header = ":FULLY-SPECIFIED\n:DEGREES\n:SAMPLES-PER-SECOND 120\n";
  const std::string motion = header + ":FRAME-RANGE 1-3\n"
      "1\nroot 1 2 3 10 20 30\nupper 15 -25 40\nlower 30\nfinger 5\n"
      "3\nroot 2 2 3 12 22 32\nupper 17 -23 42\nlower 32\nfinger 5\n"
      "2\nroot 1.5 2 3 11 21 31\nupper 16 -24 41\nlower 31\nfinger 5\nlower 33\n";
  const std::string skeleton = AcclaimTestText::Skeleton();
  ok = Store(folder, "arm.asf-amc", skeleton + nul + motion) && ok;
  ok = Store(folder, "arm-rad.asf", AcclaimTestText::Skeleton("  mass 1\n  length 0.45\n  angle rad\n")) && ok;

  std::string frames = header;
  for (int frame = 1; frame <= 20; ++frame) {
    char lines[240];
    std::snprintf(lines, sizeof lines, "%d\nroot %g 2 3 %g %g %g\nupper %g %g %g\nlower %g\nfinger %g\n", frame,
                  frame / 10.0, 10 * std::sin(frame / 9.0), 20 + frame / 3.0, 30 * std::cos(frame / 11.0), 15.0 + frame,
                  -25 + frame / 2.0, 40 * std::sin(frame / 13.0), 30.0 + frame, 5 * std::cos(frame / 4.0));
    frames += lines;
  }
  ok = Store(folder, "frames.asf-amc", skeleton + nul + frames) && ok;

  std::string longDoc = skeleton;
  std::string documentation = "  ";
  for (int i = 0; i < 890; ++i) documentation += "and a long one ";
  longDoc.insert(longDoc.find("  with two lines\n") + 17, documentation + "\n");
  ok = Store(folder, "long-doc.asf-amc", longDoc + nul + motion) && ok;
  return ok;
}

// Zip: archives written with minizip holding OBJ, DXF, an archive inside, and names and
// entries the reader must leave out.
bool WriteZipSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/zip_reader_fuzz";
  const std::string obj = "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\ng tri\nusemtl m\nf 1/1 2/1 3/1\n";
  const std::string dxf = ZnxDxfTestText().Section("ENTITIES").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                              .EndSection().Eof().Text();
  const std::string scratch = gScratch + "/seed.zip";
  auto archive = [&](const std::vector<ZnxZipTestEntry>& entries) {
    return ZnxWriteTestZip(scratch, entries) ? ReadAll(scratch) : std::string();
  };
  const std::string inner = archive({{"scene.obj", obj}});
  bool ok = Store(folder, "obj.zip", archive({{"readme.txt", "words"}, {"scene.mtl", "newmtl m\nKd 1 0 0\n"},
                                                {"scene.obj", obj}}));
  ok = Store(folder, "dxf.zip", archive({{"models/", ""}, {"models/part.dxf", dxf, true}})) && ok;
  ok = Store(folder, "nested.zip", archive({{"inner.zip", inner}})) && ok;
  ok = Store(folder, "hostile.zip", archive({{"../x.obj", obj}, {"C:\\x.obj", obj}, {"link.obj", "/etc/passwd", false, 0120777},
                                               {"scene.obj", obj}, {"scene.obj", "v 1\n"}})) && ok;
  unlink(scratch.c_str());
  return ok;
}

// Movies for the loader: the three-frame movie in all four forms, Metadata tags on both sides of
// the long-header boundary, a sprite with nested tags and records, and the damaged ones: a tag
// length of 0xFFFFFFFF, a cut zlib stream, an own-format file without ExporterInfo, a compressed
// body that declares 4 GB.
bool WriteSwfSeeds(const std::string& corpus) {
  using namespace Calyxa::Testing;
  const std::string folder = corpus + "/swf_movie_fuzz";
  auto store = [&](const char* name, const SwfBytes& bytes) {
    return Store(folder, name, std::string(bytes.begin(), bytes.end()));
  };
  bool ok = true;
  for (const char* magic : {"FWS", "CWS", "ORL", "CZL"}) {
    ok = store((std::string("three_frames_") + magic + ".swf").c_str(), SwfThreeFrameMovie(magic).Bytes()) && ok;
  }
  SwfMovie metadata = SwfThreeFrameMovie("CWS");
  metadata.Tags.insert(metadata.Tags.begin() + 1, {SwfMetadataTag(62), SwfMetadataTag(63)});
  ok = store("metadata.swf", metadata.Bytes()) && ok;

  SwfBitWriter records;
  records.U16(3);
  records.Rect(-100, 100, -50, 50);
  records.Matrix(true, 3 << 16, 1 << 15, true, 1 << 14, -(1 << 14), 2000, -3000);
  const int32_t mult[4] = {256, 128, 64, 256};
  const int32_t add[4] = {-255, 0, 255, 10};
  records.Cxform(true, true, mult, true, add);
  records.EncodedU32(0xFFFFFFFF);
  records.String("instance");
  records.StringWithLength("label");
  SwfBitWriter sprite;
  sprite.U16(7);
  sprite.U16(2);
  sprite.Bytes(SwfTag(26, records.Data()));
  sprite.Bytes(SwfShowFrameTag());
  sprite.Bytes(SwfTag(43, SwfBytes{'a', 0}));
  sprite.Bytes(SwfShowFrameTag());
  sprite.Bytes(SwfEndTag());
  SwfMovie nested = SwfThreeFrameMovie("FWS");
  nested.Tags.insert(nested.Tags.begin() + 1, {SwfTag(39, sprite.Data()), SwfTag(26, records.Data(), true)});
  ok = store("sprite_and_records.swf", nested.Bytes()) && ok;

  SwfMovie huge = SwfThreeFrameMovie("FWS");
  huge.Tags.insert(huge.Tags.begin() + 1, SwfTagHeader(77, 0xFFFFFFFF, true));
  ok = store("tag_length_ffffffff.swf", huge.Bytes()) && ok;
  const SwfBytes compressed = SwfThreeFrameMovie("CWS").Bytes();
  ok = store("cut_zlib.swf", SwfBytes(compressed.begin(), compressed.begin() + long(compressed.size() / 2))) && ok;
  SwfMovie noExporter = SwfThreeFrameMovie("FWS");
  noExporter.Magic = "ORL";
  ok = store("orl_without_exporter.swf", noExporter.Bytes()) && ok;
  SwfMovie bomb = SwfThreeFrameMovie("CWS");
  bomb.DeclaredLength = 0xFFFFFFFF;
  ok = store("declared_4gb.swf", bomb.Bytes()) && ok;

  // What the frame loop and the binder read: shapes placed over frames, labels, scenes, exports,
  // imports (which a byte block cannot follow), script tags; a sprite inside a sprite; a shape tag
  // that claims more than the file holds.
  SwfMovie controls;
  controls.FrameCount = 2;
  controls.Tags = {SwfFileAttributesTag(0x08),
                   SwfSceneAndFrameLabelDataTag({{0, "Scene 1"}}, {{0, "start"}}),
                   SwfSquareShapeTag(1, 0, 0, 400),
                   SwfExportAssetsTag({{1, "Square"}}),
                   SwfImportAssetsTag("lib.swf", {{2, "Arial"}, {3, "Star"}}, true),
                   SwfFrameLabelTag("start"),
                   SwfPlaceObject2Tag(1, 1, 100, 100),
                   SwfDoAbcTag(1, "frame1", SwfBytes{0x10, 0, 0x2E, 0}),
                   SwfSymbolClassTag({{0, "Main"}}),
                   SwfShowFrameTag(),
                   SwfPlaceObject2Tag(1, 0, 200, 100, true),
                   SwfShowFrameTag(),
                   SwfEndTag()};
  ok = store("shapes_and_controls.swf", controls.Bytes()) && ok;
  SwfMovie nestedSprites = SwfThreeFrameMovie("FWS");
  const SwfBytes inner = SwfDefineSpriteTag(9, 1, {SwfSquareShapeTag(10, 0, 0, 10), SwfShowFrameTag(), SwfEndTag()});
  nestedSprites.Tags.insert(nestedSprites.Tags.begin() + 1,
                            SwfDefineSpriteTag(8, 2, {SwfPlaceObject2Tag(1, 1, 0, 0), inner, SwfShowFrameTag(),
                                                      SwfDefineSpriteTag(11, 1, {inner, SwfEndTag()}), SwfEndTag()}));
  ok = store("nested_sprites.swf", nestedSprites.Bytes()) && ok;
  // Display-list tags with every optional field, inside a sprite and at the root; a name that
  // lost its zero at the tag's end; a filter list that runs past its tag.
  SwfMovie places = SwfThreeFrameMovie("FWS");
  SwfPlace full;
  full.placeObject3 = true;
  full.depth = 2;
  full.id = 1;
  full.matrix = true;
  full.tx = 40;
  full.cxform = true;
  full.ratio = 100;
  full.name = "inst";
  full.clipDepth = 4;
  full.className = "Cls";
  full.filters = SwfFilterList({SwfBlurFilter(0x40000, 0x40000, 2), SwfDropShadowFilter(0xFF000080, 0x40000, 0, 0x40000, 0x100, 0x21),
                                SwfConvolutionFilter(1, 1)});
  full.blend = 15;
  full.cacheAsBitmap = 1;
  full.visible = 1;
  SwfPlace named;
  named.depth = 3;
  named.id = 1;
  named.name = "cut";
  SwfBytes unterminated = SwfPlaceBody(named);
  unterminated.pop_back();
  SwfPlace filtered;
  filtered.placeObject3 = true;
  filtered.depth = 5;
  filtered.filters = SwfFilterList({SwfBlurFilter(0x40000, 0x40000, 2)});
  SwfBytes pastTag = SwfPlaceBody(filtered);
  pastTag.resize(pastTag.size() - 6);
  SwfPlace move;
  move.move = true;
  move.depth = 2;
  move.matrix = true;
  move.tx = 80;
  places.Tags.insert(places.Tags.begin() + 1,
                     {SwfSquareShapeTag(1, 0, 0, 10),
                      SwfDefineSpriteTag(6, 3, {SwfPlaceTag(full), SwfTag(26, unterminated), SwfShowFrameTag(),
                                                SwfPlaceTag(move), SwfTag(70, pastTag), SwfFrameLabelTag("_over"),
                                                SwfShowFrameTag(), SwfRemoveObject2Tag(2), SwfRemoveObjectTag(1, 3),
                                                SwfShowFrameTag(), SwfEndTag()}),
                      SwfDefineScalingGridTag(6, 0, 100, 0, 100), SwfPlaceTag(full), SwfTag(26, unterminated)});
  ok = store("place_tags.swf", places.Bytes()) && ok;
  SwfMovie longShape = SwfThreeFrameMovie("CWS");
  SwfBytes claimed = SwfTagHeader(32, 0x00100000, true);
  const SwfBytes square = SwfSquareShapeTag(1, 0, 0, 10);
  claimed.insert(claimed.end(), square.begin() + 2, square.end());
  longShape.Tags.insert(longShape.Tags.begin() + 1, claimed);
  ok = store("shape_past_the_file.swf", longShape.Bytes()) && ok;
  return ok;
}

// Shapes for the shape reader: a selector byte (tag 2, 22, 32, 83, or a glyph outline), then the
// tag's body: writer-made shapes with every kind of style and record, and damaged ones (a style
// index past its table, records shorter than the bounds and styles, a record past the end).
bool WriteMoviePlaySeeds(const std::string& corpus) {
  using namespace Calyxa::Testing;
  const std::string folder = corpus + "/movie_play_fuzz";
  auto store = [&](const char* name, const SwfBytes& bytes) {
    return Store(folder, name, std::string(bytes.begin(), bytes.end()));
  };
  bool ok = store("timeline.swf", SwfTimelineMovie().Bytes());
  ok = store("nesting.swf", SwfNestingMovie().Bytes()) && ok;
  SwfMovie compressed = SwfTimelineMovie();
  compressed.Magic = "CWS";
  return store("timeline_cws.swf", compressed.Bytes()) && ok;
}

bool WriteShapeSeeds(const std::string& corpus) {
  using namespace Calyxa::Testing;
  const std::string folder = corpus + "/swf_shape_fuzz";
  auto store = [&](const char* name, uint8_t selector, const SwfBytes& body) {
    std::string bytes(1, char(selector));
    bytes.append(body.begin(), body.end());
    return Store(folder, name, bytes);
  };
  const int32_t bounds[4] = {-200, 200, -200, 200};
  SwfFillStyle gradient;
  gradient.Type = 0x13;
  gradient.GradientHead = 0xD0;
  gradient.Records = {{0, 0xFF0000FFu}, {255, 0x80FF0000u}};
  gradient.Focal = 64;
  SwfLineStyle miter;
  miter.Flags = 0x0020 | 0x0008;
  miter.Miter = 0x0300;
  miter.Fill = gradient;
  const std::vector<SwfFillStyle> fills = {SwfFillStyle::Solid(0xFF336699u), gradient, SwfFillStyle::Bitmap(0x40, 5)};
  const std::vector<SwfLineStyle> lines = {SwfLineStyle(), miter};
  bool ok = true;
  const uint32_t types[4] = {2, 22, 32, 83};
  for (uint8_t selector = 0; selector < 4; ++selector) {
    SwfShapeRecords records(types[selector], fills.size(), lines.size());
    records.Change(true, -100, -100, 1, 2, 1);
    records.Line(200, 0);
    records.Curve(100, 100, -100, 100);
    records.NewStyles({SwfFillStyle::Solid(0xFFFFFFFFu)}, {SwfLineStyle()}, false, 0, 0);
    records.Change(true, 0, 0, -1, 1, 1);
    records.Line(0, -150);
    records.Line(-50, 0);
    const std::string name = "shape_" + std::to_string(types[selector]);
    ok = store(name.c_str(), selector,
               SwfDefineShapeBody(types[selector], 1, bounds, fills, lines, records.Finish())) && ok;
  }
  SwfShapeRecords glyph(75, 1, 0);
  glyph.Change(true, 200, -400, 1, -1, -1);
  glyph.Curve(300, 0, 0, 300);
  glyph.Line(-300, 0);
  ok = store("glyph", 4, glyph.Finish()) && ok;
  SwfShapeRecords beyond(32, 1, 0);
  beyond.Change(true, 0, 0, 1, -1, -1);
  beyond.Line(10, 0);
  SwfBytes beyondBody = SwfDefineShapeBody(32, 1, bounds, {SwfFillStyle::Solid(0xFF000000u)}, {}, beyond.Finish());
  beyondBody[beyondBody.size() - 4] |= 0x0F;  // the fill index grows past the one-fill table
  ok = store("style_index_past_table", 2, beyondBody) && ok;
  const SwfBytes full = SwfDefineShapeBody(32, 1, bounds, fills, lines, beyond.Finish());
  ok = store("no_records", 2, SwfBytes(full.begin(), full.begin() + 12)) && ok;
  ok = store("record_past_end", 2, SwfBytes(full.begin(), full.end() - 2)) && ok;
  return ok;
}

// ABC files for the reader: the full hand-made fixture, a long chain of type applications each
// on the next, counts of 2^32 - 1 in a file of twenty bytes, and a body naming method 10^6. The
// haxe-built payloads are added by tools/fuzz.sh --write-corpus when haxe is installed.
bool WriteAbcSeeds(const std::string& corpus) {
  using Calyxa::Orl::AS3::Testing::AbcWriter;
  const std::string folder = corpus + "/abc_reader_fuzz";
  auto store = [&](const char* name, const std::vector<uint8_t>& bytes) {
    return Store(folder, name, std::string(bytes.begin(), bytes.end()));
  };
  bool ok = store("full.abc", Calyxa::Orl::AS3::Testing::FullAbcFixture().Build());
  AbcWriter chain;
  const uint32_t name = chain.String("x");
  for (uint32_t i = 1; i < 200; ++i) chain.Multiname(0x1D, {i + 1, 1, 0});
  chain.QName(0, name);
  ok = store("type_name_chain.abc", chain.Build()) && ok;
  std::vector<uint8_t> huge = {0x10, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  for (int i = 0; i < 8; ++i) huge.push_back(0);
  ok = store("huge_count.abc", huge) && ok;
  AbcWriter far;
  far.AddEmptyMethod();
  AbcWriter::Body body;
  body.method = 1000000;
  far.AddBody(body);
  ok = store("body_of_method_1e6.abc", far.Build()) && ok;
  // The method-body target's inputs.
  for (const auto& [seed, input] : Calyxa::Orl::AS3::Testing::AbcMethodFuzzSeeds()) {
    ok = Store(corpus + "/abc_method_fuzz", seed, std::string(input.begin(), input.end())) && ok;
  }
  return ok;
}

// Path sets for the tessellator, in the record stream its target reads: random self-crossing
// polygons (float and grid points, 1-5 styles, either side filled) under each fill rule with
// edge AA off and on, a shape with complex styles, and non-finite coordinates.
bool WriteTessellatorSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/tessellator_fuzz";
  struct Path {
    std::vector<float> xy;
    uint16_t left, right;
    uint8_t flags;
  };
  auto encode = [](uint8_t head, const std::vector<Path>& paths) {
    std::string bytes(1, char(head));
    for (const Path& p : paths) {
      const size_t count = p.xy.size() / 2;
      bytes += char(count);
      for (uint16_t s : {p.left, p.right}) bytes += char(s & 0xFF), bytes += char(s >> 8);
      bytes += char(p.flags);
      bytes.append(reinterpret_cast<const char*>(p.xy.data()), count * 8);
    }
    return bytes;
  };
  bool ok = true;
  uint32_t state = 20261214;
  auto next = [&state](uint32_t n) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % n;
  };
  for (int set = 0; set < 12; ++set) {
    std::vector<Path> paths;
    const uint32_t polygons = 1 + next(5);
    for (uint32_t i = 0; i < polygons; ++i) {
      Path p{{}, 0, 0, 4};
      const uint32_t corners = 3 + next(8);
      for (uint32_t c = 0; c < corners; ++c) {
        p.xy.push_back(set % 2 ? float(next(11) * 10) : float(next(10000)) / 100);
        p.xy.push_back(set % 2 ? float(next(11) * 10) : float(next(10000)) / 100);
      }
      const uint16_t style = uint16_t(1 + next(5));
      (next(2) ? p.left : p.right) = style;
      paths.push_back(p);
    }
    const uint8_t head = uint8_t(set % 3) | (set % 4 >= 2 ? 4 : 0);
    ok = Store(folder, ("polygons_" + std::to_string(set)).c_str(), encode(head, paths)) && ok;
  }
  const std::vector<Path> complexSquares = {{{10, 10, 0, 10, 0, 0, 10, 0}, 0, 5, 2},
                                            {{10, 0, 10, 10}, 2, 5, 2},
                                            {{10, 0, 20, 0, 20, 10, 10, 10}, 0, 2, 0}};
  ok = Store(folder, "complex_styles", encode(4, complexSquares)) && ok;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  ok = Store(folder, "not_finite", encode(4, {{{0, 0, nan, 5, 10, inf, 10, 10, 0, 10}, 0, 1, 4}})) && ok;
  return ok;
}

// Collada documents of our own writer: the same small scene with one matrix per node and
// triangles, and with transform rows and polygons.
bool WriteColladaSeeds(const std::string& corpus) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  FillNativeFormatWriterIOSettings(settings, nullptr);
  FillColladaWriterIOSettings(settings, nullptr);
  ZnxScene* scene = ZnxScene::Create(manager, "Seed");
  ZnxNode* camera = ZnxNode::Create(scene, "Cam");
  camera->SetNodeAttribute(ZnxCamera::Create(scene, "CamAttr"));
  scene->GetRootNode()->AddChild(camera);
  ZnxNode* shape = ZnxNode::Create(scene, "Quad");
  ZnxMesh* mesh = ZnxMesh::Create(scene, "QuadMesh");
  mesh->InitControlPoints(4);
  mesh->SetControlPointAt(ZnxVector4(1, 0, 0, 1), 1);
  mesh->SetControlPointAt(ZnxVector4(1, 1, 0, 1), 2);
  mesh->SetControlPointAt(ZnxVector4(0, 1, 0, 1), 3);
  mesh->BeginPolygon();
  for (int32_t i = 0; i < 4; ++i) mesh->AddPolygon(i);
  mesh->EndPolygon();
  shape->SetNodeAttribute(mesh);
  camera->AddChild(shape);
  bool ok = true;
  for (bool single : {true, false}) {
    settings->SetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", single);
    settings->SetBoolProp("Export|AdvOptGrp|Collada|Triangulate", single);
    const std::string path = gScratch + "/seed.dae";
    ZnxExporter* exporter = ZnxExporter::Create(manager, "exporter");
    const bool written = exporter->Initialize(path.c_str(), -1, settings) && exporter->Export(scene);
    exporter->Destroy();
    ok = written && Store(corpus + "/collada_reader_fuzz", single ? "writer_matrix" : "writer_rows", ReadAll(path)) && ok;
    unlink(path.c_str());
  }
  manager->Destroy();
  return ok;
}

// Little-endian fields for the hand-made image headers below.
void PutLe(std::string& out, size_t offset, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[offset + size_t(i)] = static_cast<char>(value >> (8 * i));
}

// A 4 x 4 DDS file of 32-bit RGBA pixels with two levels, and one that uses the DX10 header.
bool WriteDdsSeeds(const std::string& corpus) {
  auto dds = [](bool dx10) {
    std::string out(dx10 ? 148 : 128, '\0');
    out.replace(0, 4, "DDS ");
    PutLe(out, 4, 124, 4);
    PutLe(out, 8, 0x21007, 4);  // caps, height, width, pixel format, mip count
    PutLe(out, 12, 4, 4);
    PutLe(out, 16, 4, 4);
    PutLe(out, 28, 2, 4);
    PutLe(out, 76, 32, 4);
    if (dx10) {
      PutLe(out, 80, 0x4, 4);
      out.replace(84, 4, "DX10");
      PutLe(out, 128, 28, 4);  // R8G8B8A8_UNORM
      PutLe(out, 132, 3, 4);   // 2D
      PutLe(out, 140, 1, 4);
    } else {
      PutLe(out, 80, 0x41, 4);  // RGB with alpha
      PutLe(out, 88, 32, 4);
      PutLe(out, 92, 0xFF, 4);
      PutLe(out, 96, 0xFF00, 4);
      PutLe(out, 100, 0xFF0000, 4);
      PutLe(out, 104, 0xFF000000u, 4);
    }
    return out + std::string(16 * 4 + 4 * 4, '\x7F');
  };
  return Store(corpus + "/dds_texture_fuzz", "rgba_two_levels.dds", dds(false)) &&
         Store(corpus + "/dds_texture_fuzz", "dx10.dds", dds(true));
}

// A 2 x 2 BMP (24-bit) and a 2 x 2 TGA (32-bit), the simplest files stb decodes.
bool WriteImageSeeds(const std::string& corpus) {
  std::string bmp(54, '\0');
  bmp.replace(0, 2, "BM");
  PutLe(bmp, 2, 54 + 16, 4);
  PutLe(bmp, 10, 54, 4);
  PutLe(bmp, 14, 40, 4);
  PutLe(bmp, 18, 2, 4);
  PutLe(bmp, 22, 2, 4);
  PutLe(bmp, 26, 1, 2);
  PutLe(bmp, 28, 24, 2);
  PutLe(bmp, 34, 16, 4);
  bmp += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\x00\x00", 16);
  std::string tga(18, '\0');
  PutLe(tga, 2, 2, 1);  // uncompressed true colour
  PutLe(tga, 12, 2, 2);
  PutLe(tga, 14, 2, 2);
  PutLe(tga, 16, 32, 1);
  PutLe(tga, 17, 8, 1);
  tga += std::string(16, '\x40');
  return Store(corpus + "/image_decoder_fuzz", "two_by_two.bmp", bmp) &&
         Store(corpus + "/image_decoder_fuzz", "two_by_two.tga", tga);
}

bool WriteSettingsSeeds(const std::string& corpus) {
  return Store(corpus + "/settings_store_fuzz", "values.txt",
               "ShadingMode=dword:2\nDisplayMode=dword:4294967296\nCameraSpeed=qword:0x3ff0000000000000\n"
               "# kept as it is\nOther=text\n");
}

bool WriteMtlSeeds(const std::string& corpus) {
  return Store(corpus + "/mtl_library_fuzz", "two_materials.mtl",
               "# two materials\nnewmtl red\nKa 0.1 0 0\nKd 1 0 0\nKs 1 1 1\nNs 20\nd 0.5\nillum 2\n"
               "map_Kd red.png\n\nnewmtl flat\nKd 0 0 0\nTf 0.2 0.2 0.2\nillum 1\nmap_Kd ../up/climb.png\n");
}

// The URI target's seeds: the texts its tests compare with node's URI functions.
bool WriteUriSeeds(const std::string& corpus) {
  bool ok = true;
  const std::vector<std::string> texts = Calyxa::Testing::UriTestCorpus();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    char name[32];
    std::snprintf(name, sizeof name, "text_%02zu", i);
    ok = Store(corpus + "/uri_fuzz", name, texts[i]) && ok;
  }
  return ok;
}

// The byte-array target's seeds: operation streams over the test's content, among them the zlib
// stream of "hello" * 1000 at level 6 that the tests uncompress, whole and cut short.
bool WriteByteArraySeeds(const std::string& corpus) {
  const std::string folder = corpus + "/bytearray_ops_fuzz";
  std::string hello;
  for (int i = 0; i < 1000; ++i) hello += "hello";
  uLongf size = compressBound(uLong(hello.size()));
  std::string packed(size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(hello.data()), uLong(hello.size()), 6);
  packed.resize(size);
  // Operation pairs: uncompress from 0, read an int, toString, a far position then a write.
  const std::string inflate("\x08\x09\x00\x00\x05\x00\x0A\x83\x20\x06\x02", 11);
  bool ok = Store(folder, "uncompress_hello", inflate + packed);
  ok = Store(folder, "uncompress_cut", inflate + packed.substr(0, packed.size() / 2)) && ok;
  // Text: byte-order marks for toString, a UTF-8 signature for readUTFBytes, UTF-16 reads.
  const std::string text("\x06\x00\x0A\x02\x03\x11\x01", 7);
  ok = Store(folder, "utf16_low_first", text + std::string("\xFF\xFEh\0i\0=\xD8\0\xDE", 10)) && ok;
  ok = Store(folder, "utf8_signature", text + "\xEF\xBB\xBF" "ab\xC3\xA9") && ok;
  // Writes, index reads, writeBytes of itself, compress.
  const std::string writes("\x0C\x06\x07\x07\x01\x0B\x03\x0A\x21\x08\x00\x04\x84", 13);
  return Store(folder, "writes", writes + "0123456789") && ok;
}

// The URL-variables target's seeds: the decoding cases of the tests.
bool WriteUrlVariablesSeeds(const std::string& corpus) {
  const char* const texts[] = {"a=1&b=2", "a=1&&b",      "a=x%26y", "a=%4",        "a=%zz",     "a=%00b", "a=1+2",
                               "name=%C3%A9", "a=%E9", "q=a%20b%2Ec&e=%E9%E2%82%AC", "a=1\r2&", "=x"};
  bool ok = true;
  for (size_t i = 0; i < std::size(texts); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "text_%02zu", i);
    ok = Store(corpus + "/url_variables_fuzz", name, texts[i]) && ok;
  }
  return ok;
}

// The text-file target's seeds: each byte-order mark, odd UTF-16 lengths and percent escapes.
bool WriteTextFileSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/text_file_fuzz";
  bool ok = Store(folder, "utf16le", std::string("\xFF\xFEh\0i\0=\xD8\0\xDE", 10));
  ok = Store(folder, "utf16be_odd", std::string("\xFE\xFF\0h\xD8", 5)) && ok;
  ok = Store(folder, "utf8_mark", "\xEF\xBB\xBF" "a%20b%u00e9") && ok;
  ok = Store(folder, "plain", "caf%E9&x=100%") && ok;
  ok = Store(folder, "one_byte", "\xFF") && ok;
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  char pattern[] = "/tmp/vistrel-corpus.XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  gScratch = pattern;
  const std::string corpus = argv[1];
  mkdir(corpus.c_str(), 0755);
  bool ok = WriteNativeSeeds(corpus);
  ok = WriteReader7Seeds(corpus) && ok;
  ok = WriteTextFileSeeds(corpus) && ok;
  ok = WriteReader6Seeds(corpus) && ok;
  ok = WriteLegacyV5Seeds(corpus) && ok;
  ok = WriteXliffSeeds(corpus) && ok;
  ok = WriteChannelSeeds(corpus) && ok;
  ok = WriteTemplateSeeds(corpus) && ok;
  ok = WriteDxfSeeds(corpus) && ok;
  ok = WriteZipSeeds(corpus) && ok;
  ok = WriteBvhSeeds(corpus) && ok;
  ok = WriteAcclaimSeeds(corpus) && ok;
  ok = MarkerSeeds::Write(corpus, gScratch, Store, ReadAll) && ok;
  unlink((gScratch + "/written").c_str());
  ok = WriteYzrSeeds(corpus) && ok;
  ok = WriteSwfSeeds(corpus) && ok;
  ok = WriteShapeSeeds(corpus) && ok;
  ok = WriteMoviePlaySeeds(corpus) && ok;
  ok = WriteFontSeeds(corpus, Store) && ok;
  ok = WriteFilterListSeeds(corpus, Store) && ok;
  ok = WriteCompactFontSeeds(corpus, Store) && ok;
  ok = WriteStrokerSeeds(corpus, Store) && ok;
  ok = WriteShapePathSeeds(corpus, Store) && ok;
  ok = DisplayClassSeeds::WriteGraphicsPathSeeds(corpus, Store) && ok;
  ok = DisplayClassSeeds::WriteBitmapDataSeeds(corpus, Store) && ok;
  ok = WriteTextSeeds(corpus, Store) && ok;
  ok = WriteStyleSheetSeeds(corpus, Store) && ok;
  ok = WriteHtmlTextSeeds(corpus, Store) && ok;
  ok = WriteUriSeeds(corpus) && ok;
  ok = WriteByteArraySeeds(corpus) && ok;
  ok = WriteUrlVariablesSeeds(corpus) && ok;
  ok = WriteTessellatorSeeds(corpus) && ok;
  ok = WriteColladaSeeds(corpus) && ok;
  ok = WriteAbcSeeds(corpus) && ok;
  ok = WriteAbcBindSeeds(corpus, Store) && ok;
  ok = WriteDdsSeeds(corpus) && ok;
  ok = WriteImageSeeds(corpus) && ok;
  ok = WriteSettingsSeeds(corpus) && ok;
  ok = WriteMtlSeeds(corpus) && ok;
  ok = ImageFileSeeds::WriteImageFileSeeds(corpus, Store) && ok;
  ok = BitmapSeeds::WriteBitmapSeeds(corpus, Store) && ok;
  ok = CacheSeeds::WriteCacheSeeds(corpus, gScratch, Store) && ok;
  ok = IffSeeds::WriteIffSeeds(corpus, gScratch, Store) && ok;
  // After the readers' seeds, which it writes back and takes in.
  ok = FormatWriteSeeds::Write(corpus, gScratch, Store, ReadAll) && ok;
  for (const char* name : {"native.znx", "table.xlf", "rig.template"}) unlink((gScratch + "/" + name).c_str());
  rmdir(gScratch.c_str());
  return ok ? 0 : 1;
}
