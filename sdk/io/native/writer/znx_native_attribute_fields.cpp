/*
 * Writes the fields of the non-geometry attribute kinds onto a field stream. ZnxNativeTypeFlags
 * maps an attribute kind, and a skeleton's sub-kind, to its flag texts. The type-flag writers put
 * these texts in one "TypeFlags" field, and the camera, stereo camera and light writers begin with
 * that field before their own. A stereo camera writes its flags and version, can embed a
 * precomputed file, and then writes each side camera's fields through the single-camera writer.
 */
#include "sdk/io/native/writer/znx_native_attribute_fields.h"

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

constexpr int32_t kAttributeFieldsDouble3 = 14;  // the three-double data type

void AttributeFieldsDouble3(ZnxFieldStream* s, const char* name, const ZnxProperty& property) {
  // Starts at zeros so the field is written with three doubles from whatever Get fills in.
  double value[3] = {0.0, 0.0, 0.0};
  property.Get(value, kAttributeFieldsDouble3);
  s->BeginField(name);
  for (double v : value) s->WriteDouble(v);
  s->EndField();
}

}  // namespace

std::vector<const char*> ZnxNativeTypeFlags(const ZnxNodeAttribute* attribute) {
  // A missing attribute is flagged as "Null".
  if (!attribute) return {"Null"};
  switch (attribute->GetAttributeType()) {
    case ZnxNodeAttribute::eNull: return {"Null"};
    case ZnxNodeAttribute::eMarker: return {"Marker"};
    case ZnxNodeAttribute::eSkeleton:
      switch (static_cast<const ZnxSkeleton*>(attribute)->GetSkeletonType()) {
        // Root and effector give three flags, the two limb kinds give "Skeleton" alone, and any
        // other skeleton type gives none.
        case ZnxSkeleton::eRoot:
        case ZnxSkeleton::eEffector: return {"Null", "Skeleton", "Root"};
        case ZnxSkeleton::eLimb:
        case ZnxSkeleton::eLimbNode: return {"Skeleton"};
        default: return {};
      }
    case ZnxNodeAttribute::eCamera: return {"Camera"};
    case ZnxNodeAttribute::eCameraStereo: return {"CameraStereo"};
    case ZnxNodeAttribute::eLight: return {"Light"};
    default: return {};
  }
}

void ZnxWriteNativeTypeFlags(ZnxFieldStream* s, const std::vector<const char*>& flags) {
  s->BeginField("TypeFlags");
  for (const char* flag : flags) s->WriteString(flag);
  s->EndField();
}

void ZnxWriteNativeNodeTypeFlags(ZnxFieldStream* s, const ZnxNodeAttribute* attribute) {
  // The flags follow the attribute the node reports, not necessarily the one passed in.
  ZnxNode* node = attribute ? attribute->GetNode() : nullptr;
  if (!node) return;
  const std::vector<const char*> flags = ZnxNativeTypeFlags(node->GetNodeAttribute());
  // An empty list writes no field here, while the camera writers below write an empty "TypeFlags"
  // field.
  if (!flags.empty()) ZnxWriteNativeTypeFlags(s, flags);
}

void ZnxWriteNativeCameraFields(ZnxFieldStream* s, ZnxCamera* camera) {
  ZnxNode* node = camera ? camera->GetNode() : nullptr;
  if (!node) return;
  ZnxWriteNativeTypeFlags(s, ZnxNativeTypeFlags(node->GetNodeAttribute()));
  s->WriteIntField("GeometryVersion", 124);
  AttributeFieldsDouble3(s, "Position", camera->Position);
  AttributeFieldsDouble3(s, "Up", camera->UpVector);
  AttributeFieldsDouble3(s, "LookAt", camera->InterestPosition);
  s->WriteIntField("ShowInfoOnMoving", camera->ShowInfoOnMoving.Get<bool>() ? 1 : 0);
  s->WriteIntField("ShowAudio", camera->ShowAudio.Get<bool>() ? 1 : 0);
  AttributeFieldsDouble3(s, "AudioColor", camera->AudioColor);
  s->WriteDoubleField("CameraOrthoZoom", camera->OrthoZoom.Get<double>());
}

void ZnxWriteNativeCameraStereoFields(ZnxNativeWriteContext& context, ZnxCameraStereo* stereo) {
  ZnxNode* node = stereo ? stereo->GetNode() : nullptr;
  if (!node) return;
  ZnxFieldStream* s = context.mStream;
  ZnxWriteNativeTypeFlags(s, ZnxNativeTypeFlags(node->GetNodeAttribute()));
  s->WriteIntField("Version", 100);
  // Embedding needs the "EMBEDDED" option, which is off when unset, and either the 7.x layout or a
  // binary stream.
  if (context.Option("EMBEDDED", false) && (context.IsSevenLayout() || s->IsBinary())) {
    ZnxString file = stereo->PrecompFileName.Get<ZnxString>();
    // The absolute name is tried first, then the relative one; an empty name stays empty and is
    // not turned into a path.
    if (file.IsEmpty()) file = stereo->RelativePrecompFileName.Get<ZnxString>();
    const ZnxString path = file.IsEmpty() ? file : s->GetFullPath(file.CStr());
    // A file that cannot be read, or that lies outside the output's folder, leaves the field
    // empty.
    s->BeginField("PrecompFileContent");
    // Within this branch the field is always written; content goes in only for a path that is not
    // empty, exists and is allowed by the context.
    if (!path.IsEmpty() && ZnxFileUtils::Exist(path.CStr()) && context.MayEmbedFile(path))
      s->EmbedFile(path.CStr(), nullptr);
    s->EndField();
  }
  // Each side camera writes its own flags and fields from its own node; a side camera without a
  // node writes nothing.
  ZnxWriteNativeCameraFields(s, stereo->GetLeftCamera());
  ZnxWriteNativeCameraFields(s, stereo->GetRightCamera());
}

void ZnxWriteNativeCameraSwitcherFields(ZnxFieldStream* s, ZnxCameraSwitcher* switcher) {
  s->WriteIntField("Version", 101);
  s->WriteStringField("Name", "Model::Camera Switcher");
  s->WriteIntField("CameraId", switcher->CameraIndex.Get<int32_t>());
  s->WriteIntField("CameraName", 100);
  s->BeginField("CameraIndexName");
  for (int32_t i = 0; i < switcher->GetCameraNameCount(); ++i) {
    const char* name = switcher->GetCameraName(i);
    // A null name is written as "", so the field holds exactly GetCameraNameCount strings.
    s->WriteString(name ? name : "");
  }
  s->EndField();
}

void ZnxWriteNativeLightFields(ZnxFieldStream* s) {
  // The flags are fixed here, so no attribute is needed.
  ZnxWriteNativeTypeFlags(s, {"Light"});
  s->WriteIntField("GeometryVersion", 124);
}
