/*
 * Exports a ZnxScene as a COLLADA 1.4.1 document built with libxml2. FileCreate only checks that a
 * file can be made at the cleaned path and stores that path. Write reads the export options, turns
 * camera and light nodes, builds and saves the tree, then restores those nodes and destroys the
 * triangulated mesh copies. WriteTree fills library elements that Library creates on demand in
 * mLibraries, and only after everything succeeded does InsertLibraries place the non-empty ones
 * after the asset. SaveDocument writes a temporary file beside the target and renames it into
 * place.
 */
#include "sdk/formats/collada/znx_collada_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_node_pivots.h"

using namespace ZnxColladaUtils;

namespace {

// Entry number passed with every message that LogError and LogWarning add to the user
// notification.
constexpr int32_t kWriterNotificationEntry = 7;
const char* const kNamespace = "http://www.collada.org/2005/11/COLLADASchema";

// Shared by all writers: when null, the asset timestamps come from std::time, otherwise from the
// installed function.
std::atomic<ZnxColladaWriter::Clock> gClock{nullptr};

// Library indexes this array by ELibrary value, and InsertLibraries places the libraries in index
// order. This order is therefore also their order in the file and must follow the enum.
const char* const kLibraryNames[] = {"library_images",      "library_materials",  "library_effects",
                                     "library_geometries",  "library_controllers", "library_animations",
                                     "library_lights",      "library_cameras",    "library_visual_scenes"};

// Pads single digits to two characters for the timestamp, e.g. 7 gives "07" while 12 stays "12".
ZnxString TwoDigits(int value) {
  ZnxString text = FormatInt(value);
  return value < 10 ? ZnxString("0") + text : text;
}

}  // namespace

ZnxColladaWriter::ZnxColladaWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status) {
  // Default step of 1/30 s, kept unless the IO settings give a usable frame rate.
  mFramePeriod.SetSecondDouble(1.0 / 30.0);
}

ZnxColladaWriter::~ZnxColladaWriter() { FileClose(); }

void ZnxColladaWriter::SetClock(Clock clock) { gClock.store(clock); }

bool ZnxColladaWriter::FileCreate(const char* fileName) {
  // Any earlier path is dropped first, so a failed call leaves the writer without a file.
  FileClose();
  const ZnxString path = ZnxPathUtils::Clean(fileName ? fileName : "");
  const ZnxString folder = ZnxPathUtils::GetFolderName(path.CStr());
  if (!folder.IsEmpty()) ZnxPathUtils::Create(folder.CStr());
  // The document is saved beside the target under a temporary name and renamed into place
  // once complete; here it is only made sure that the folder takes a file at all.
  const ZnxString probe = path + ".tmpXXXXXX";
  std::string probeName(probe.CStr());
  // mkstemp replaces the trailing six X's in place, hence the writable copy; an empty path fails
  // without trying.
  const int descriptor = path.IsEmpty() ? -1 : mkstemp(probeName.data());
  if (descriptor < 0) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  close(descriptor);
  std::remove(probeName.c_str());
  mFileName = path;
  return true;
}

bool ZnxColladaWriter::FileClose() {
  mFileName = "";
  return true;
}

// Checks run in order: a null document, a document that is not a ZnxScene, then a missing
// FileCreate, each with its own status text.
bool ZnxColladaWriter::Write(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  if (!document->GetClassId().Is(ZnxScene::ClassId)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  if (mFileName.IsEmpty()) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  if (ZnxIOSettings* settings = GetIOSettings()) {
    // Both flags default to true and the rate to 30 when the property is absent; e.g. a rate of 25
    // gives a step of 0.04 s.
    mTriangulate = settings->GetBoolProp("Export|AdvOptGrp|Collada|Triangulate", true);
    mSingleMatrix = settings->GetBoolProp("Export|AdvOptGrp|Collada|SingleMatrix", true);
    const double rate = settings->GetDoubleProp("Export|AdvOptGrp|Collada|FrameRate", 30.0);
    // A rate that gives no usable step keeps the default: a zero step would never end.
    if (rate > 0.0 && rate <= 1000.0) mFramePeriod.SetSecondDouble(1.0 / rate);
  }
  if (mFramePeriod.Get() <= 0) mFramePeriod.SetSecondDouble(1.0 / 30.0);
  auto* scene = static_cast<ZnxScene*>(document);
  std::vector<OrientationRecord> records;
  // The nodes are turned before anything is written and restored afterwards whether or not the
  // write succeeded.
  TurnCamerasAndLights(scene->GetRootNode(), records);
  const bool written = WriteDocument(scene, mFileName.CStr());
  // The scene gets back exactly what it had, last change first.
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    record->mNode->SetPostRotation(ZnxNode::eSourcePivot, record->mPostRotation);
    record->mNode->SetPivotState(ZnxNode::eSourcePivot, record->mStates[0]);
    record->mNode->SetPivotState(ZnxNode::eDestinationPivot, record->mStates[1]);
  }
  // Entries whose copy is the source mesh itself are kept; both maps are emptied so the next Write
  // starts with none.
  for (auto& [source, copy] : mTriangulated) {
    if (copy != source) copy->Destroy();
  }
  mTriangulated.clear();
  mTargetShapes.clear();
  return written;
}

// COLLADA cameras look and lights shine down their local -Z axis: camera nodes are turned
// by 90 degrees about Y and directional and spot lights about X, through their post-rotation,
// for the time of the export.
void ZnxColladaWriter::TurnCamerasAndLights(ZnxNode* node, std::vector<OrientationRecord>& records) {
  // Visits parents before children, so records are in visiting order and Write undoes them in
  // reverse.
  if (!node) return;
  OrientationRecord record;
  record.mNode = node;
  // Both pivot states and the source post-rotation are saved before any change, and the record is
  // kept only for nodes that get turned.
  node->GetPivotState(ZnxNode::eSourcePivot, record.mStates[0]);
  node->GetPivotState(ZnxNode::eDestinationPivot, record.mStates[1]);
  record.mPostRotation = node->GetPostRotation(ZnxNode::eSourcePivot);
  ZnxVector4 post = record.mPostRotation;
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  const int32_t type = attribute ? attribute->GetAttributeType() : 0;
  bool turn = false;
  if (type == ZnxNodeAttribute::eLight) {
    const int32_t lightType = node->GetLight() ? node->GetLight()->LightType.Get<int32_t>() : 0;
    // Only light type values 1 and 2 are turned, by adding 90 to the first rotation component. A
    // camera adds 90 to the second, e.g. a post-rotation of (0, 0, 0) becomes (0, 90, 0).
    if (lightType == 1 || lightType == 2) {
      post[0] += 90.0;
      turn = true;
    }
  } else if (type == ZnxNodeAttribute::eCamera) {
    post[1] += 90.0;
    turn = true;
  }
  if (turn) {
    records.push_back(record);
    node->SetPivotState(ZnxNode::eSourcePivot, ZnxPivotSet::ePivotActive);
    node->SetPivotState(ZnxNode::eDestinationPivot, ZnxPivotSet::ePivotActive);
    node->SetPostRotation(ZnxNode::eSourcePivot, post);
  }
  for (int32_t i = 0; i < node->GetChildCount(); ++i) TurnCamerasAndLights(node->GetChild(i), records);
}

bool ZnxColladaWriter::WriteDocument(ZnxScene* scene, const char* path) {
  mScene = scene;
  ChooseAnimation(scene);
  // Transforms are evaluated on the exported stack; the scene's own choice comes back after.
  ZnxAnimStack* current = scene->PeekCurrentAnimationStack();
  // The stack is switched only when a different one was chosen, and switched back after WriteTree;
  // with no stacks the scene's choice is untouched.
  if (mAnimStack && mAnimStack != current) scene->SetCurrentAnimationStack(mAnimStack);
  const bool written = WriteTree(scene, path);
  if (mAnimStack && mAnimStack != current) scene->SetCurrentAnimationStack(current);
  return written;
}

bool ZnxColladaWriter::WriteTree(ZnxScene* scene, const char* path) {
  // Per-export state is cleared so a writer used for several Write calls starts each document
  // empty.
  for (_xmlNode*& library : mLibraries) library = nullptr;
  mMaterials.clear();
  mImages.clear();
  mNodeIds.clear();
  mNodeBases.clear();
  mUsedIds.clear();
  mAttributeIds.clear();

  // The root is created detached and stays owned here until SaveDocument takes it, and each
  // failure path below frees it.
  _xmlNode* root = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("COLLADA"));
  if (!root) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InsufficientMemory, "Out of memory");
    return false;
  }
  WriteAttribute(root, "xmlns", kNamespace);
  WriteAttribute(root, "version", "1.4.1");
  _xmlNode* asset = WriteAsset(root, scene);
  // The visual scene itself goes into its library. What comes back is the separate scene element,
  // appended after the asset, so libraries later inserted right after the asset end up before it.
  _xmlNode* sceneElement = asset ? WriteVisualScene(scene, SceneName(scene)) : nullptr;
  bool ok = sceneElement != nullptr;
  if (ok) xmlAddChild(root, sceneElement);
  if (ok) ok = WriteAnimationsRecursive(scene->GetRootNode());
  if (ok) {
    InsertLibraries(asset);
  } else {
    // Only libraries not yet linked into the tree are freed here; freeing the root then frees
    // everything attached to it.
    for (_xmlNode*& library : mLibraries) {
      if (library && !library->parent) xmlFreeNode(library);
      library = nullptr;
    }
    if (sceneElement && !sceneElement->parent) xmlFreeNode(sceneElement);
  }
  if (!ok) {
    xmlFreeNode(root);
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "The scene could not be written");
    return false;
  }
  return SaveDocument(root, path);
}

// Takes ownership of root, which is freed with the document on every path, including when the
// document cannot be created.
bool ZnxColladaWriter::SaveDocument(_xmlNode* root, const char* path) {
  xmlDocPtr document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!document) {
    xmlFreeNode(root);
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InsufficientMemory, "Out of memory");
    return false;
  }
  xmlDocSetRootElement(document, root);
  std::string temporary = std::string(path) + ".tmpXXXXXX";
  const int descriptor = mkstemp(temporary.data());
  bool saved = false;
  if (descriptor >= 0) {
    close(descriptor);
    // Written indented in UTF-8; a negative byte count from libxml2 means failure.
    saved = xmlSaveFormatFileEnc(temporary.c_str(), document, "utf-8", 1) >= 0;
    // The temporary file is made private by mkstemp; the document gets the usual mode.
    const mode_t mask = umask(0);
    umask(mask);
    if (saved) chmod(temporary.c_str(), 0666 & ~mask);
    // rename puts only a complete file at the path, and on any failure the temporary file is
    // removed.
    if (saved) saved = std::rename(temporary.c_str(), path) == 0;
    if (!saved) std::remove(temporary.c_str());
  }
  xmlFreeDoc(document);
  if (!saved && mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not written");
  return saved;
}

// Picks the stack named by the scene's ActiveAnimStackName, the last one when several match, else
// the first stack, and takes its first layer when it has any.
void ZnxColladaWriter::ChooseAnimation(ZnxScene* scene) {
  mAnimStack = nullptr;
  mAnimLayer = nullptr;
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  const int32_t count = scene->GetMemberCount(stacks.Get());
  const ZnxString active = scene->FindProperty("ActiveAnimStackName").Get<ZnxString>();
  for (int32_t i = 0; i < count && !active.IsEmpty(); ++i) {
    auto* stack = static_cast<ZnxAnimStack*>(scene->GetMember(stacks.Get(), i));
    if (active == stack->GetName()) mAnimStack = stack;
  }
  if (!mAnimStack && count > 0) mAnimStack = static_cast<ZnxAnimStack*>(scene->GetMember(stacks.Get(), 0));
  // Without a stack nothing is animated: the scene is not given a stand-in stack.
  if (mAnimStack && mAnimStack->GetLayerCount() > 0) mAnimLayer = mAnimStack->GetLayer(0);
}

// Uses the scene name, else the file-name part of Original_FileName, else that whole stored name
// when the part is empty, each passed through XmlName; without document info the result is
// "dummy".
ZnxString ZnxColladaWriter::SceneName(ZnxScene* scene) const {
  ZnxString name = scene->GetName();
  if (!name.IsEmpty()) return XmlName(name.CStr());
  ZnxDocumentInfo* info = scene->GetDocumentInfo();
  if (!info) return "dummy";
  name = info->Original_FileName.Get<ZnxString>();
  const ZnxString file = ZnxPathUtils::GetFileName(name.CStr(), false);
  if (!name.IsEmpty() && !file.IsEmpty()) name = file;
  return XmlName(name.CStr());
}

_xmlNode* ZnxColladaWriter::WriteAsset(_xmlNode* root, ZnxScene* scene) {
  _xmlNode* asset = WriteElement(root, "asset");
  _xmlNode* contributor = WriteElement(asset, "contributor");
  ZnxDocumentInfo* info = scene->GetDocumentInfo();
  if (info) {
    WriteElement(contributor, "author", XmlName(info->mAuthor.CStr()).CStr());
    WriteElement(contributor, "authoring_tool", "ZNX COLLADA exporter");
    WriteElement(contributor, "comments", XmlName(info->mComment.CStr()).CStr());
  }
  // A clock installed through SetClock replaces std::time, so the timestamps can be fixed.
  const Clock clock = gClock.load();
  const std::time_t now = clock ? clock() : std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // UTC in the form YYYY-MM-DDThh:mm:ssZ, with tm_year counted from 1900 and tm_mon from 0;
  // created and modified get the same value.
  const ZnxString time = FormatInt(utc.tm_year + 1900) + "-" + TwoDigits(utc.tm_mon + 1) + "-" +
                         TwoDigits(utc.tm_mday) + "T" + TwoDigits(utc.tm_hour) + ":" + TwoDigits(utc.tm_min) +
                         ":" + TwoDigits(utc.tm_sec) + "Z";
  WriteElement(asset, "created", time.CStr());
  if (info) WriteElement(asset, "keywords", XmlName(info->mKeywords.CStr()).CStr());
  WriteElement(asset, "modified", time.CStr());
  if (info) {
    WriteElement(asset, "revision", XmlName(info->mRevision.CStr()).CStr());
    WriteElement(asset, "subject", XmlName(info->mSubject.CStr()).CStr());
    WriteElement(asset, "title", XmlName(info->mTitle.CStr()).CStr());
  }
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  _xmlNode* unit = WriteElement(asset, "unit");
  std::string meter;
  // The scale factor is divided by 100 to give meters per unit, e.g. 1 gives 0.01 and 100 gives 1,
  // while the unit name is always "centimeter".
  AppendFixed(meter, settings->GetSystemUnit().GetScaleFactor() / 100.0);
  WriteAttribute(unit, "meter", meter.c_str());
  WriteAttribute(unit, "name", "centimeter");
  ZnxAxisSystem axes = settings->GetAxisSystem();
  int32_t sign = 1;
  const int32_t up = axes.GetUpAxis(sign);
  // A negative up direction and left-handed axes are only reported. The axes are written as they
  // are, and any up axis other than X or Z is written as Y_UP.
  if (sign < 0) LogWarning("Invalid direction for up-axis: exporter should convert scene.");
  if (axes.GetHandedness() == ZnxAxisSystem::eLeftHanded) {
    LogWarning("Axis system is Left Handed: exporter should convert scene.");
  }
  WriteElement(asset, "up_axis", up == ZnxAxisSystem::eXAxis ? "X_UP" : up == ZnxAxisSystem::eZAxis ? "Z_UP" : "Y_UP");
  return asset;
}

_xmlNode* ZnxColladaWriter::WriteVisualScene(ZnxScene* scene, const ZnxString& name) {
  _xmlNode* visualScene = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("visual_scene"));
  if (!visualScene) return nullptr;
  WriteAttribute(visualScene, "id", name.CStr());
  WriteAttribute(visualScene, "name", name.CStr());
  ZnxNode* root = scene->GetRootNode();
  // Only the root's children are written; the root node itself gets no element.
  for (int32_t i = 0; root && i < root->GetChildCount(); ++i) WriteNodeRecursive(visualScene, root->GetChild(i));
  WriteTargetShapeGeometries();

  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  _xmlNode* extra = WriteElement(visualScene, "extra");
  _xmlNode* technique = WriteElement(extra, "technique");
  WriteAttribute(technique, "profile", "VEP3D");
  // Time mode 14 writes the custom frame rate, and any other mode writes the rate ZnxTime gives
  // for it. The reader reads these VEP3D and FCOLLADA techniques back, with the times in seconds.
  const int32_t mode = settings->GetTimeMode();
  std::string rate;
  AppendFixed(rate, mode == 14 ? settings->GetCustomFrameRate() : ZnxTime::GetFrameRate(mode));
  WriteElement(technique, "frame_rate", rate.c_str());
  technique = WriteElement(extra, "technique");
  WriteAttribute(technique, "profile", "FCOLLADA");
  std::string start, end;
  AppendFixed(start, settings->TimeSpanStart.Get<ZnxTime>().GetSecondDouble());
  AppendFixed(end, settings->TimeSpanStop.Get<ZnxTime>().GetSecondDouble());
  WriteElement(technique, "start_time", start.c_str());
  WriteElement(technique, "end_time", end.c_str());

  _xmlNode* sceneElement = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("scene"));
  _xmlNode* instance = WriteElement(sceneElement, "instance_visual_scene");
  WriteAttribute(instance, "url", MakeUrl(name.CStr()).CStr());
  WriteAmbientLight(scene, visualScene, extra);
  xmlAddChild(Library(eVisualScenes), visualScene);
  return sceneElement;
}

void ZnxColladaWriter::WriteAmbientLight(ZnxScene* scene, _xmlNode* visualScene, _xmlNode* before) {
  const ZnxColor ambient = scene->GetGlobalSettings()->GetAmbientColor();
  // An ambient color of exactly zero in all three channels writes no light.
  if (ambient[0] == 0.0 && ambient[1] == 0.0 && ambient[2] == 0.0) return;
  _xmlNode* light = WriteLight(nullptr, scene);
  if (!light) return;
  xmlAddChild(Library(eLights), light);
  // The node goes before the visual scene's "extra", where the schema wants its nodes.
  _xmlNode* node = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("node"));
  xmlAddPrevSibling(before, node);
  (void)visualScene;
  WriteAttribute(WriteElement(node, "instance_light"), "url", "#SceneAmbient");
}

_xmlNode* ZnxColladaWriter::Library(ELibrary library) {
  // Created on first use, so a slot stays null unless something asked for that library.
  if (!mLibraries[library]) {
    mLibraries[library] = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>(kLibraryNames[library]));
  }
  return mLibraries[library];
}

void ZnxColladaWriter::InsertLibraries(_xmlNode* asset) {
  _xmlNode* previous = asset;
  // Each library goes after the previous one, so they follow the asset in kLibraryNames order.
  // Every slot ends up null, so neither WriteTree's failure path nor the next export sees these
  // nodes again.
  for (_xmlNode*& library : mLibraries) {
    if (!library) continue;
    // A library that received nothing would not validate.
    if (!library->children) {
      xmlFreeNode(library);
      library = nullptr;
      continue;
    }
    xmlAddNextSibling(previous, library);
    previous = library;
    library = nullptr;
  }
}

void ZnxColladaWriter::LogError(const ZnxString& text) {
  // Messages are dropped when there is no manager or it has no user notification.
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kWriterNotificationEntry, (ZnxString("ERROR: ") + text).CStr());
}

void ZnxColladaWriter::LogWarning(const ZnxString& text) {
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kWriterNotificationEntry, (ZnxString("Warning: ") + text).CStr());
}

// Copies well-formed UTF-8 characters that XML 1.0 allows and replaces every other byte with '_',
// e.g. "a\x01b" gives "a_b" and the overlong pair C0 80 gives "__".
ZnxString ZnxColladaWriter::XmlName(const char* text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  while (*p) {
    const unsigned char c = *p;
    int length = 0;
    uint32_t code = 0;
    if (c < 0x80) {
      length = 1;
      code = c;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      code = c & 0x07;
    }
    bool valid = length > 0;
    // Stops at the first byte that is not a continuation byte, so a sequence cut short by the
    // terminating zero never reads past it.
    for (int i = 1; valid && i < length; ++i) {
      valid = (p[i] & 0xC0) == 0x80;
      code = (code << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates, and the characters XML 1.0 does not allow.
    static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid) valid = code >= kMinimum[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) valid = (code >= 0x20 && code != 0xFFFE && code != 0xFFFF) || code == '\t' || code == '\n' || code == '\r';
    if (valid) {
      out.append(reinterpret_cast<const char*>(p), size_t(length));
      p += length;
    } else {
      out += '_';
      ++p;
    }
  }
  return ZnxString(out.c_str());
}

ZnxString ZnxColladaWriter::FileUri(const char* path) {
  std::string text(path ? path : "");
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  // A drive written "C|" (an old file-URI form) is "C:".
  if (text.size() >= 2 && text[1] == '|') text[1] = ':';
  if (text.size() >= 2 && text[1] == ':') text = "/" + text;
  std::string uri = "file://";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (keep) {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return ZnxString(uri.c_str());
}
