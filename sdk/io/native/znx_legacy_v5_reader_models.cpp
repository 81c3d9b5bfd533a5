// The Model block of a version-5 file: the node's display settings, targets, children, its
// node attribute by "Type", the old layout's limits and pivots or the new layout's
// properties, and the channel defaults.

#include <cstring>
#include <strings.h>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_model_fields.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_node_limits_helper.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// Models of a version below this one inherited their parent's scaling the old way.
constexpr int32_t kV5FirstNewInheritanceVersion = 232;

// The marker type of a "Type" text, or -1.
int32_t V5ModelsMarkerType(const char* type) {
  // Matching is exact and case-sensitive: "OpticalMarker" gives eOptical, while "opticalmarker"
  // gives -1, so ReadModelType tests the other kinds next. The type text must not be null.
  if (std::strcmp(type, "Marker") == 0) return ZnxMarker::eStandard;
  if (std::strcmp(type, "OpticalMarker") == 0) return ZnxMarker::eOptical;
  if (std::strcmp(type, "FKEffector") == 0) return ZnxMarker::eEffectorFK;
  if (std::strcmp(type, "IKEffector") == 0) return ZnxMarker::eEffectorIK;
  return -1;
}

// All four skeleton kinds share one test; ReadModelType passes the text itself on to
// ReadSkeletonAttribute.
bool V5ModelsIsSkeletonType(const char* type) {
  return std::strcmp(type, "Root") == 0 || std::strcmp(type, "Limb") == 0 || std::strcmp(type, "LimbNode") == 0 ||
         std::strcmp(type, "Effector") == 0;
}

// (X, Y, Z) of three doubles, the fourth component 0; the default when the field is absent.
ZnxVector4 V5ModelsReadVector(ZnxFieldStream* stream, const char* name, const double (&fallback)[3]) {
  double values[3];
  stream->ReadDoublesField(name, values, 3, fallback);
  return ZnxVector4(values[0], values[1], values[2], 0.0);
}

// Without a "Limits" field the node's limits stay untouched. CloseField still runs when the block
// cannot be entered, so the field is always closed once it is opened.
void V5ModelsReadLimits(ZnxFieldStream* stream, ZnxNode* node) {
  if (!stream->OpenField("Limits")) return;
  if (stream->EnterBlock()) {
    ZnxNodeLimitsHelper limits(node);
    static const char* const kAuto[] = {"TAuto", "RAuto", "SAuto"};
    static const char* const kEnable[] = {"TEnable", "REnable", "SEnable"};
    // A missing field leaves auto on (default 1), while a missing enable field leaves it off
    // (default 0).
    for (int32_t channel = 0; channel < 3; ++channel) limits.SetAuto(channel, stream->ReadIntField(kAuto[channel], 1) != 0);
    for (int32_t channel = 0; channel < 3; ++channel) {
      limits.SetEnable(channel, stream->ReadIntField(kEnable[channel], 0) != 0);
    }
    // Rows are translation, rotation and scaling; columns are X, Y and Z.
    static const char* const kDefaults[3][3] = {{"TXDefault", "TYDefault", "TZDefault"},
                                                {"RXDefault", "RYDefault", "RZDefault"},
                                                {"SXDefault", "SYDefault", "SZDefault"}};
    for (int32_t channel = 0; channel < 3; ++channel) {
      // Only the scaling row falls back to 1.0. If SYDefault is absent, value[1] becomes 1.0
      // rather than 0.0, so a missing scale default never collapses an axis.
      const double fallback = channel == 2 ? 1.0 : 0.0;
      ZnxVector4 value(0.0, 0.0, 0.0, 0.0);
      for (int32_t axis = 0; axis < 3; ++axis) value[axis] = stream->ReadDoubleField(kDefaults[channel][axis], fallback);
      limits.SetDefault(channel, value);
    }
    // Rotation type 0 is the spheric order, any other the Euler one.
    limits.UseEulerOrder(stream->ReadIntField("RType", 1) != 0);
    stream->ReadIntField("RClampType", 0);  // read, not used
    // The R*Axis triple becomes the helper's post-rotation, with W set to 0.
    ZnxVector4 axis(stream->ReadDoubleField("RXAxis", 0.0), stream->ReadDoubleField("RYAxis", 0.0),
                    stream->ReadDoubleField("RZAxis", 0.0), 0.0);
    limits.SetPostRotation(axis);
    limits.SetAxisLength(stream->ReadDoubleField("AxisLen", 1.0));
    stream->LeaveBlock();
  }
  stream->CloseField();
}

// set picks the pivot set that receives the values. ReadPivots passes eSourcePivot for "Package"
// and eDestinationPivot for "File".
void V5ModelsReadPivotSet(ZnxFieldStream* stream, ZnxNode* node, const char* field, int32_t set) {
  if (!stream->OpenField(field)) return;
  if (stream->EnterBlock()) {
    if (stream->OpenField("PivotEnabled")) {
      // The flag is inverted here: a nonzero PivotEnabled sets pivot state 0, and zero sets state
      // 1.
      node->SetPivotState(set, stream->ReadInt() != 0 ? 0 : 1);
      stream->CloseField();
    }
    static const double kZero[3] = {0.0, 0.0, 0.0};
    // A setter runs only when its field is present, so an absent field keeps the node's current
    // value. A present but short field is filled from kZero.
    auto vector = [&](const char* name, void (ZnxNode::*setter)(int32_t, const ZnxVector4&)) {
      if (stream->GetFieldCount(name) > 0) (node->*setter)(set, V5ModelsReadVector(stream, name, kZero));
    };
    vector("TranslationOffset", &ZnxNode::SetRotationOffset);
    vector("RotationPivot", &ZnxNode::SetRotationPivot);
    vector("PreRotation", &ZnxNode::SetPreRotation);
    vector("PostRotation", &ZnxNode::SetPostRotation);
    vector("ScalingPivot", &ZnxNode::SetScalingPivot);
    stream->LeaveBlock();
  }
  stream->CloseField();
}

void V5ModelsReadPivots(ZnxFieldStream* stream, ZnxNode* node) {
  if (!stream->OpenField("Pivots")) return;
  if (stream->EnterBlock()) {
    // Version is read only to consume the field.
    stream->ReadIntField("Version", 0);  // read, not used
    V5ModelsReadPivotSet(stream, node, "Package", ZnxNode::eSourcePivot);
    V5ModelsReadPivotSet(stream, node, "File", ZnxNode::eDestinationPivot);
    stream->LeaveBlock();
  }
  stream->CloseField();
}

}  // namespace

bool ZnxLegacyV5Reader::ReadModel(ZnxNode* node) {
  ZnxFieldStream* stream = mStream;
  // A missing Version reads as 100, which is below 232, so such models are also marked for the
  // inheritance fix-up.
  if (stream->ReadIntField("Version", 100) < kV5FirstNewInheritanceVersion) node->SetInheritFixUpPending(true);
  // "Hidden" is compared to "True" case-insensitively. Any other text, or no field, leaves the
  // node shown. Both the visibility and the Show property are set to match.
  const bool hidden = strcasecmp(stream->ReadStringField("Hidden", ""), "True") == 0;
  node->SetVisibility(!hidden);
  node->Show.Set(!hidden);
  ReadModelShading(stream, node);
  ReadModelCulling(stream, node);
  if (stream->OpenField("LookAtModel")) {
    // Targets are recorded as names paired with this node in mTargets and mUpTargets rather than
    // resolved here.
    mTargets.Insert(StripTypePrefix(stream->ReadString()), node);
    stream->CloseField();
  }
  ReadModelTargetRotations(stream, node);
  if (stream->OpenField("UpVectorModel")) {
    mUpTargets.Insert(StripTypePrefix(stream->ReadString()), node);
    stream->CloseField();
  }
  if (stream->OpenField("Children")) {
    // The values end with the field: past them a read gives the empty text.
    for (const char* child = stream->ReadString(); *child; child = stream->ReadString()) {
      node->AddChildName(StripTypePrefix(child));
    }
    stream->CloseField();
  }
  // The attribute is read before the layout-specific fields that follow it in the block.
  ReadModelType(node);
  if (IsOldLayout()) {
    V5ModelsReadLimits(stream, node);
    // Pivots are read only when the Pivot import option is on (default true); limits are read
    // regardless.
    if (Option("Import|AdvOptGrp|FileFormat|Znx|Pivot", true)) V5ModelsReadPivots(stream, node);
  } else {
    ReadProperties(node);
    // This must follow ReadProperties, because the pivots and limits are derived from the
    // properties just read.
    node->UpdatePivotsAndLimitsFromProperties();
  }
  ReadModelChannels(node);
  return true;
}

// Always returns true; a failed or unknown kind only leaves the node without an attribute.
bool ZnxLegacyV5Reader::ReadModelType(ZnxNode* node) {
  ZnxFieldStream* stream = mStream;
  bool userProperties = true;
  auto attach = [node](ZnxNodeAttribute* attribute) {
    if (attribute) node->SetNodeAttribute(attribute);
  };
  // With no "Type" field, the block is read as mesh geometry.
  if (stream->GetFieldCount("Type") == 0) {
    ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
    if (mesh && ReadGeometry(mesh)) {
      node->SetNodeAttribute(mesh);
    } else {
      // A corrupt block: the node keeps no attribute.
      if (mesh) mesh->Destroy();
      // Nothing usable was attached, so user properties are skipped as well.
      userProperties = false;
    }
  } else {
    const ZnxString type(stream->ReadStringField("Type", ""));
    const char* text = type.CStr();
    const int32_t markerType = V5ModelsMarkerType(text);
    if (std::strcmp(text, "Null") == 0) {
      ZnxNull* null = ZnxNull::Create(mManager, "");
      if (null) ReadNullAttribute(stream, null);
      attach(null);
    } else if (markerType >= 0) {
      // Markers and lights are attached before their fields are read; the null, skeleton, surface,
      // patch and camera are read first and attached after.
      ZnxMarker* marker = ZnxMarker::Create(mManager, "");
      if (marker) marker->SetType(static_cast<ZnxMarker::EType>(markerType));
      attach(marker);
      if (marker) ReadMarkerAttribute(stream, marker, false);
    } else if (V5ModelsIsSkeletonType(text)) {
      ZnxSkeleton* skeleton = ZnxSkeleton::Create(mManager, "");
      if (skeleton) ReadSkeletonAttribute(stream, skeleton, text);
      attach(skeleton);
    } else if (std::strcmp(text, "Nurb") == 0) {
      ZnxNurbs* nurbs = ZnxNurbs::Create(mManager, "");
      // Errors of the surface are reported; the surface is kept all the same.
      if (nurbs) ReadNurbs(nurbs);
      attach(nurbs);
    } else if (std::strcmp(text, "Patch") == 0) {
      ZnxPatch* patch = ZnxPatch::Create(mManager, "");
      if (patch) ReadPatch(patch);
      attach(patch);
    } else if (std::strcmp(text, "Light") == 0) {
      ZnxLight* light = ZnxLight::Create(mManager, "");
      attach(light);
      if (light) ReadLight(light);
    } else if (std::strcmp(text, "Camera") == 0) {
      ZnxCamera* camera = ZnxCamera::Create(mManager, "");
      if (camera) ReadCamera(camera);
      attach(camera);
    } else if (std::strcmp(text, "CameraSwitcher") == 0) {
      attach(ZnxCameraSwitcher::Create(mManager, ""));
      // The switcher is fetched back through the node, so its fields are read only when the node
      // actually holds one.
      if (ZnxCameraSwitcher* switcher = node->GetCameraSwitcher()) ReadCameraSwitcher(switcher);
      // Camera switchers, unknown kinds and failed meshes skip the user properties read below.
      userProperties = false;
    } else if (std::strcmp(text, "Optical") == 0) {
      attach(ZnxOpticalReference::Create(mManager, ""));
    } else {
      // A kind this format never wrote: the node stays without an attribute.
      userProperties = false;
    }
  }
  // Only the old layout reads user properties here; the new layout gets them through
  // ReadProperties in ReadModel.
  if (userProperties && IsOldLayout()) ReadUserProperties(node);
  // The texture list is cleared at the end of every call, whichever branch ran, so nothing
  // gathered for this model carries over to the next.
  mTextureList.Clear();
  return true;
}
