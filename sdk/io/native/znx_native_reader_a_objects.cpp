// The object declarations of a 6.x Objects section: which SDK object each makes, and the
// models with the attributes they carry inline.

#include <cmath>
#include <cstring>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_model_fields.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_lod_group.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_object_meta_data.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// Passed as the type argument, together with each three-element array, to the property Set calls
// in ReadModel.
constexpr int32_t kObjectsADouble3 = 14;

// A null text never matches, so a missing subtype falls through every comparison. The match is
// exact and case-sensitive.
bool ObjectsAIs(const char* text, const char* name) { return text && std::strcmp(text, name) == 0; }

// Reads the property as four doubles and keeps the first three. values must have room for three
// entries.
void ObjectsAGet3(const ZnxProperty& property, double* values) {
  const ZnxVector4 v = property.GetDouble4();
  for (int i = 0; i < 3; ++i) values[i] = v[i];
}

// Exact match against the seven producer camera names. name must not be null, since it goes
// straight to strcmp.
bool ObjectsAIsProducerCamera(const char* name) {
  static const char* const kProducers[] = {"Producer Perspective", "Producer Top",  "Producer Front",
                                           "Producer Back",        "Producer Right", "Producer Left",
                                           "Producer Bottom"};
  for (const char* producer : kProducers) {
    if (std::strcmp(name, producer) == 0) return true;
  }
  return false;
}

}  // namespace

// Dispatches one Objects-section declaration on its type. Plug-in parameters, scene info, global
// settings and animation stacks or layers return early. Models, node attributes, metadata and
// content types fall through to the common tail. That tail records the object under declaredName
// and connects it to the document's root property. Any other type gets an object of a registered
// or newly registered class.
void ZnxNativeReaderA::ReadObject(ZnxDocument* document, const char* type, const char* subType, const char* name,
                                  const char* declaredName, ZnxObject* reference) {
  if (!document || !type) return;
  // Snapshot taken before any reader runs, so the error it holds can be put back at the end.
  const ZnxStatus before = mStatus ? *mStatus : ZnxStatus();
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  ZnxObject* object = nullptr;
  if (ObjectsAIs(type, "PluginParameters")) {
    // The loaded extension plug-in of that name and version takes the parameters; nothing is
    // made here.
    ReadPluginParameters(name, subType);
    return;
  }
  if (ObjectsAIs(type, "Model")) {
    ZnxString modelType(subType ? subType : "");
    // A model with no subtype becomes a mesh, except the one named exactly "Camera Switcher".
    // Example: subtype "" with name "Camera Switcher" gives "CameraSwitcher"; with name "Cube" it
    // gives "Mesh". name must not be null here.
    if (modelType.IsEmpty()) modelType = std::strcmp(name, "Camera Switcher") == 0 ? "CameraSwitcher" : "Mesh";
    ZnxNode* node = GetOrCreateObject<ZnxNode>(mManager, name, reference, mTemplates);
    if (node) {
      // Kept by name so RunPostReadFixups can find the producer camera and switcher nodes after
      // the read.
      mNames.Insert(name, node);
      ReadModel(node, modelType.CStr());
      object = node;
    }
  } else if (ObjectsAIs(type, "NodeAttribute")) {
    object = ReadNodeAttribute(subType, name, declaredName, reference);
    if (object) ReadObjectPropertiesBlock(object, mStream, true);
  } else if (ObjectsAIs(type, "SceneInfo")) {
    if (ZnxDocumentInfo* info = ReadSceneInfo(subType)) document->SetDocumentInfo(info);
    return;
  } else if (ObjectsAIs(type, "GlobalSettings")) {
    // With a document that is not a scene there is no return here: the type goes on to the generic
    // path below and becomes an object of a registered "GlobalSettings" class.
    if (scene) {
      ReadGlobalSettingsObject(scene->GetGlobalSettings());
      return;
    }
  } else if (ObjectsAIs(type, "ObjectMetaData")) {
    object = GetOrCreateObject<ZnxObjectMetaData>(mManager, name, reference, mTemplates);
    ReadObjectPropertiesBlock(object, mStream, true);
  } else if (ObjectsAIs(type, "AnimationStack") || ObjectsAIs(type, "AnimationLayer")) {
    if (ObjectsAIs(type, "AnimationStack")) {
      object = GetOrCreateObject<ZnxAnimStack>(mManager, name, reference, mTemplates);
    } else {
      object = GetOrCreateObject<ZnxAnimLayer>(mManager, name, reference, mTemplates);
    }
    if (object) {
      // Stacks and layers are connected and recorded here and return early, so the common tail
      // below does not handle them a second time.
      document->GetRootProperty().ConnectSource(object);
      ReadObjectPropertiesBlock(object, mStream, true);
      RecordDeclared(declaredName, object);
    }
    return;
  } else if (ReadContentDeclaration(document, type, subType, name, declaredName, reference, object)) {
    if (!object) return;
  }
  if (!object && !ObjectsAIs(type, "Model") && !ObjectsAIs(type, "NodeAttribute")) {
    // Any other type: an object of the class registered for it, or of a new run-time class.
    const ZnxClassId classId = FindOrRegisterObjectClass<ZnxObject>(type, subType, mManager);
    // With a reference, the object is found or made from it. Without one, a new object is created
    // and given the property template directly.
    if (classId.IsValid() && reference) {
      object = GetOrCreateObjectOfClass(mManager, name, reference, classId, mTemplates);
    } else if (classId.IsValid()) {
      object = mManager->CreateObjectOfClass(classId, name, nullptr, nullptr);
      ApplyPropertyTemplate(mTemplates, object);
    }
    if (object) ReadObjectPropertiesBlock(object, mStream, true);
  }
  if (object) {
    RecordDeclared(declaredName, object);
    // Checked first because this tail also runs for models and attributes, which may already be
    // connected.
    if (!document->GetRootProperty().IsConnectedSource(object)) document->GetRootProperty().ConnectSource(object);
  }
  // A reader that cleared the status does not hide an earlier error.
  if (mStatus && mStatus->GetCode() == ZnxStatus::Success && before.GetCode() != ZnxStatus::Success) {
    *mStatus = before;
  }
}

// Reads a model block in a fixed order: shading, culling and target rotations, then the attribute
// binding, then the property block that the binding's flag governs. After that it copies the
// attribute's properties out of the node and applies the producer-camera placement. Every path
// returns true.
bool ZnxNativeReaderA::ReadModel(ZnxNode* node, const char* subType) {
  ZnxFieldStream* stream = mStream;
  if (!node || !stream) return true;
  // Models older than version 232 inherited differently below non-skeleton parents.
  if (stream->ReadIntField("Version", 100) < 232) node->SetInheritFixUpPending(true);
  ReadModelShading(stream, node);
  ReadModelCulling(stream, node);
  ReadModelTargetRotations(stream, node);
  bool attributeFlag = true;
  BindModelAttribute(node, subType, attributeFlag);
  ReadObjectPropertiesBlock(node, stream, attributeFlag);
  node->UpdatePivotsAndLimitsFromProperties();
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (attribute) {
    // The model's block carries the attribute's properties too: hand them over. Each name is
    // looked up among the node's own properties through the name index, not by walking them.
    ZnxProperty& nodeRoot = node->GetRootProperty();
    nodeRoot.BeginNameIndex();
    for (ZnxProperty p = attribute->GetFirstProperty(); p.IsValid(); p = attribute->GetNextProperty(p)) {
      const ZnxProperty own = node->FindPropertyByPath(p.GetName(), true);
      // Only a node property of the same name and the same data type is copied into the attribute.
      // A type mismatch leaves the attribute's value as read.
      if (own.IsValid() && own.GetPropertyDataType() == p.GetPropertyDataType()) p.CopyValue(own);
    }
    nodeRoot.EndNameIndex();
  }
  // The precomputed content of a stereo camera is read only from binary streams.
  if (auto* stereo = ZnxObjectCast<ZnxCameraStereo>(attribute); stereo && stream->IsBinary()) {
    ReadPrecompFileContent(stream, stereo, GetIOSettings());
  }
  auto* camera = ZnxObjectCast<ZnxCamera>(attribute);
  // mCameraPlacement holds the values of the most recently read Camera attribute (see
  // ReadNodeAttribute).
  if (camera && mCameraPlacement.mSet && ObjectsAIsProducerCamera(node->GetName())) {
    // The camera block's placement wins over the property block for the producer cameras.
    double position[3];
    ObjectsAGet3(camera->Position, position);
    bool moved = false;
    // Tolerance is 1e-6 per component. Example: a property position of (0, 0, 100) against a block
    // placement of (0, 0, 100.5) counts as moved, so position, up vector and interest are all
    // overwritten.
    for (int i = 0; i < 3; ++i) moved = moved || std::fabs(position[i] - mCameraPlacement.mPosition[i]) > 1e-6;
    if (moved) {
      camera->Position.Set(mCameraPlacement.mPosition, kObjectsADouble3);
      camera->UpVector.Set(mCameraPlacement.mUp, kObjectsADouble3);
      camera->InterestPosition.Set(mCameraPlacement.mInterest, kObjectsADouble3);
    }
  }
  return true;
}

// Links the node to its attribute. A name without a RefTo that is already declared is shared: the
// flag goes false and a non-attribute object makes this return false. Otherwise a new attribute is
// read, named after the part following "::", and recorded under the full name. Example:
// "NodeAttribute::Cam" reads an attribute named "Cam" and keyed "NodeAttribute::Cam". mStream must
// be set; ReadModel checks it before calling.
bool ZnxNativeReaderA::BindModelAttribute(ZnxNode* node, const char* subType, bool& attributeFlag) {
  ZnxFieldStream* stream = mStream;
  attributeFlag = true;
  const ZnxString refTo(stream->ReadStringField("NodeAttributeRefTo", ""));
  const ZnxString attrName(stream->ReadStringField("NodeAttributeName", ""));
  ZnxObject* reference = nullptr;
  if (!attrName.IsEmpty() && refTo.IsEmpty()) {
    if (ZnxObject* shared = FindDeclared(attrName.CStr())) {
      attributeFlag = false;
      auto* attribute = ZnxObjectCast<ZnxNodeAttribute>(shared);
      if (!attribute) return false;
      node->SetNodeAttribute(attribute);
      return true;
    }
  }
  if (!attrName.IsEmpty() && !refTo.IsEmpty()) reference = FindReferencedObject(refTo.CStr());
  // An empty name has no separator, so the attribute gets an empty name and key, and
  // ReadNodeAttribute then records nothing.
  const char* separator = std::strstr(attrName.CStr(), "::");
  const char* attributeName = separator ? separator + 2 : attrName.CStr();
  ZnxNodeAttribute* attribute = ReadNodeAttribute(subType, attributeName, attrName.CStr(), reference);
  if (!attribute) {
    // An unknown or missing subtype makes no attribute. The flag goes false and the node keeps
    // none, yet the call still reports success.
    attributeFlag = false;
    return true;
  }
  node->SetNodeAttribute(attribute);
  return true;
}

// Makes the attribute for a model subtype and reads its type-specific fields from the stream.
// Geometry, cameras and switchers are handed to the content reader. Any other subtype returns
// null. The result is recorded under key only when key is non-empty.
ZnxNodeAttribute* ZnxNativeReaderA::ReadNodeAttribute(const char* subType, const char* name, const char* key,
                                                      ZnxObject* reference) {
  ZnxFieldStream* stream = mStream;
  if (!subType || !stream) return nullptr;
  ZnxNodeAttribute* attribute = nullptr;
  if (ObjectsAIs(subType, "LodGroup")) {
    attribute = GetOrCreateObject<ZnxLODGroup>(mManager, name, reference, mTemplates);
  } else if (ObjectsAIs(subType, "Null")) {
    ZnxNull* null = GetOrCreateObject<ZnxNull>(mManager, name, reference, mTemplates);
    if (null) ReadNullAttribute(stream, null);
    attribute = null;
  } else if (ObjectsAIs(subType, "Marker") || ObjectsAIs(subType, "OpticalMarker") ||
             ObjectsAIs(subType, "FKEffector") || ObjectsAIs(subType, "IKEffector")) {
    ZnxMarker* marker = GetOrCreateObject<ZnxMarker>(mManager, name, reference, mTemplates);
    if (marker) {
      // Four subtypes share the marker class and differ only in the marker type set here.
      marker->SetType(ObjectsAIs(subType, "Marker")          ? ZnxMarker::eStandard
                      : ObjectsAIs(subType, "OpticalMarker") ? ZnxMarker::eOptical
                      : ObjectsAIs(subType, "FKEffector")    ? ZnxMarker::eEffectorFK
                                                             : ZnxMarker::eEffectorIK);
      ReadMarkerAttribute(stream, marker, false);
    }
    attribute = marker;
  } else if (ObjectsAIs(subType, "Root") || ObjectsAIs(subType, "Limb") || ObjectsAIs(subType, "LimbNode") ||
             ObjectsAIs(subType, "Effector")) {
    ZnxSkeleton* skeleton = GetOrCreateObject<ZnxSkeleton>(mManager, name, reference, mTemplates);
    if (skeleton) ReadSkeletonAttribute(stream, skeleton, subType);
    attribute = skeleton;
  } else if (ObjectsAIs(subType, "Camera")) {
    ZnxCamera* camera = GetOrCreateObject<ZnxCamera>(mManager, name, reference, mTemplates);
    if (camera) {
      ReadCameraAttribute(stream, camera);
      // Remembered for ReadModel, which compares it with the Position the property block gives the
      // producer cameras.
      mCameraPlacement.mSet = true;
      ObjectsAGet3(camera->Position, mCameraPlacement.mPosition);
      ObjectsAGet3(camera->UpVector, mCameraPlacement.mUp);
      ObjectsAGet3(camera->InterestPosition, mCameraPlacement.mInterest);
    }
    attribute = camera;
  } else if (ObjectsAIs(subType, "CameraStereo")) {
    attribute = GetOrCreateObject<ZnxCameraStereo>(mManager, name, reference, mTemplates);
    if (attribute) stream->ReadIntField("Version", 0);  // read and not used
  } else if (ObjectsAIs(subType, "CameraSwitcher")) {
    ZnxCameraSwitcher* switcher = GetOrCreateObject<ZnxCameraSwitcher>(mManager, name, reference, mTemplates);
    if (switcher) GetContentReader()->ReadCameraSwitcherAttribute(switcher);
    attribute = switcher;
  } else if (ObjectsAIs(subType, "Optical")) {
    attribute = GetOrCreateObject<ZnxOpticalReference>(mManager, name, reference, mTemplates);
  } else if (ObjectsAIs(subType, "Mesh")) {
    ZnxMesh* mesh = GetOrCreateObject<ZnxMesh>(mManager, name, reference, mTemplates);
    if (mesh) GetContentReader()->ReadMesh(mesh);
    attribute = mesh;
  } else if (ObjectsAIs(subType, "Nurb")) {
    ZnxNurbs* nurbs = GetOrCreateObject<ZnxNurbs>(mManager, name, reference, mTemplates);
    if (nurbs) GetContentReader()->ReadNurbs(nurbs);
    attribute = nurbs;
  } else if (ObjectsAIs(subType, "Patch")) {
    ZnxPatch* patch = GetOrCreateObject<ZnxPatch>(mManager, name, reference, mTemplates);
    if (patch) GetContentReader()->ReadPatch(patch);
    attribute = patch;
  } else if (ObjectsAIs(subType, "Light")) {
    // Only the light is created with an extra name argument for its template.
    ZnxLight* light = GetOrCreateObject<ZnxLight>(mManager, name, reference, mTemplates, "QRNLLightDefinition");
    if (light) ReadLightAttribute(light);
    attribute = light;
  }
  if (attribute && key && *key) RecordDeclared(key, attribute);
  return attribute;
}
