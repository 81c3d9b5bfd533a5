/*
 * Reads the per-model and per-attribute fields of the native format from a field stream into scene
 * objects. These cover node shading, culling and target rotations; null, skeleton, marker and
 * camera attributes; and a stereo camera's embedded precomputed file. Each reader works on the
 * stream's current block: it opens a field by name, reads its values and closes it, entering and
 * leaving a nested block where the field has one. A missing field leaves either the object's
 * current value or a fixed default, and a null argument makes each reader return at once.
 */
#include "sdk/io/native/znx_native_model_fields.h"

#include <cstring>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_stereo.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

constexpr int32_t kModelFieldsDouble3 = 14;

// The text after the first "::", or the whole text.
const char* ModelFieldsPlainName(const char* text) {
  if (!text) return "";
  const char* cut = std::strstr(text, "::");
  return cut ? cut + 2 : text;
}

void ModelFieldsSetDouble3(ZnxProperty property, const double* values) {
  // An invalid property is skipped, so callers need no check of their own.
  if (property.IsValid()) property.Set(values, kModelFieldsDouble3);
}

// Reads a three-double field when it exists; false (and the values untouched) otherwise.
bool ModelFieldsReadDouble3(ZnxFieldStream* stream, const char* name, double* values) {
  // Used where a missing field must keep the caller's values, as with a marker colour taken from
  // the object.
  if (!stream->OpenField(name)) return false;
  stream->ReadDoubles(values, 3);
  stream->CloseField();
  return true;
}

// Inside the current "Properties" block of a skeleton: "Size", and "Color" for limbs.
void ModelFieldsReadSkeletonProperties(ZnxFieldStream* stream, ZnxSkeleton* skeleton, bool withColor) {
  if (!stream->OpenField("Properties")) return;
  if (stream->EnterBlock()) {
    // The current size is the fallback, so a block without "Size" keeps it.
    skeleton->Size.Set(stream->ReadDoubleField("Size", skeleton->Size.Get<double>()));
    double color[3];
    // Root skeletons pass false, so a "Color" in their block is never read.
    if (withColor && ModelFieldsReadDouble3(stream, "Color", color)) {
      skeleton->SetLimbNodeColor(ZnxColor(color[0], color[1], color[2], 1.0));
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
}

}  // namespace

void ReadModelShading(ZnxFieldStream* stream, ZnxNode* node) {
  if (!stream || !node) return;
  // The "Hidden" value is read and thrown away; the field is only consumed.
  if (stream->OpenField("Hidden")) {
    stream->ReadString();
    stream->CloseField();
  }
  // The mode is reset to 0 before "Shading" is looked for, so a node without that field ends at 0.
  node->SetShadingMode(0);
  if (!stream->OpenField("Shading")) return;
  // Each listed letter picks one of modes 1 to 5; any other character keeps 0.
  switch (stream->ReadChar()) {
    case 'W': node->SetShadingMode(1); break;
    case 'F': node->SetShadingMode(2); break;
    case 'Y': node->SetShadingMode(3); break;
    case 'T': node->SetShadingMode(4); break;
    case 'U': node->SetShadingMode(5); break;
    default: break;
  }
  stream->CloseField();
}

void ReadModelCulling(ZnxFieldStream* stream, ZnxNode* node) {
  if (!stream || !node) return;
  const char* text = stream->ReadStringField("Culling", "");
  // Only the two exact texts change the mode: "CullingOnCW" gives clockwise culling, while
  // "cullingoncw", an empty text or a missing field give off.
  int32_t mode = ZnxNode::eCullingOff;
  if (text && std::strcmp(text, "CullingOnCCW") == 0) mode = ZnxNode::eCullingOnCCW;
  if (text && std::strcmp(text, "CullingOnCW") == 0) mode = ZnxNode::eCullingOnCW;
  node->SetCullingMode(mode);
}

void ReadModelTargetRotations(ZnxFieldStream* stream, ZnxNode* node) {
  if (!stream || !node) return;
  const double zero[3] = {0.0, 0.0, 0.0};
  double values[3];
  // A missing field gives zeros from the default array, and the fourth component of each vector is
  // 0.
  stream->ReadDoublesField("PostTargetRotation", values, 3, zero);
  node->SetPostTargetRotation(ZnxVector4(values[0], values[1], values[2], 0.0));
  stream->ReadDoublesField("UpTargetRotation", values, 3, zero);
  node->SetUpTargetRotation(ZnxVector4(values[0], values[1], values[2], 0.0));
}

void ReadNullAttribute(ZnxFieldStream* stream, ZnxNull* null) {
  if (!stream || !null || !stream->OpenField("Properties")) return;
  if (stream->EnterBlock()) {
    // The null's own size is the fallback, so a block without "Size" keeps it.
    null->Size.Set(stream->ReadDoubleField("Size", null->Size.Get<double>()));
    stream->LeaveBlock();
  }
  stream->CloseField();
}

bool ReadSkeletonAttribute(ZnxFieldStream* stream, ZnxSkeleton* skeleton, const char* subType) {
  if (!stream || !skeleton || !subType) return false;
  // Returns false for null input and for any sub type other than these four, e.g. "Foo"; the
  // skeleton type is set before any properties are read.
  if (std::strcmp(subType, "Root") == 0) {
    skeleton->SetSkeletonType(ZnxSkeleton::eRoot);
    ModelFieldsReadSkeletonProperties(stream, skeleton, false);
  } else if (std::strcmp(subType, "Limb") == 0) {
    skeleton->SetSkeletonType(ZnxSkeleton::eLimb);
    skeleton->LimbLength.Set(stream->ReadDoubleField("LimbLength", skeleton->LimbLength.Get<double>()));
    ModelFieldsReadSkeletonProperties(stream, skeleton, true);
  } else if (std::strcmp(subType, "LimbNode") == 0) {
    skeleton->SetSkeletonType(ZnxSkeleton::eLimbNode);
    // A "Properties" field takes precedence; a bare "Size" is read only when there is none.
    if (stream->GetFieldCount("Properties") > 0) {
      ModelFieldsReadSkeletonProperties(stream, skeleton, true);
    } else if (stream->OpenField("Size")) {
      // Older files store the limb node's size in hundredths.
      skeleton->Size.Set(stream->ReadDouble() * 100.0);
      stream->CloseField();
    }
  } else if (std::strcmp(subType, "Effector") == 0) {
    // Effectors get only their type; no fields are read.
    skeleton->SetSkeletonType(ZnxSkeleton::eEffector);
  } else {
    return false;
  }
  return true;
}

void ReadMarkerAttribute(ZnxFieldStream* stream, ZnxMarker* marker, bool ikPull) {
  if (!stream || !marker) return;
  // The colour starts from the marker's own, so any component the file lacks keeps its value.
  ZnxColor initial = marker->GetColor();
  double c[3] = {initial[0], initial[1], initial[2]};
  if (stream->OpenField("Properties")) {
    if (stream->EnterBlock()) {
      marker->Look.Set(stream->ReadIntField("Look", marker->Look.Get<int32_t>()));
      marker->Size.Set(stream->ReadDoubleField("Size", marker->Size.Get<double>()));
      // A missing "Color" leaves all three components as they were.
      ModelFieldsReadDouble3(stream, "Color", c);
      double pivot[3];
      if (ModelFieldsReadDouble3(stream, "IKPivot", pivot)) ModelFieldsSetDouble3(marker->IKPivot, pivot);
      // "ShowLabel" is read as an integer, with the current flag as 0 or 1 for the default, and
      // any nonzero value turns the label on.
      const int32_t shown = marker->ShowLabel.Get<bool>() ? 1 : 0;
      marker->ShowLabel.Set(stream->ReadIntField("ShowLabel", shown) != 0);
      stream->LeaveBlock();
    }
    stream->CloseField();
  } else {
    // Legacy files keep the colour as a "Color" channel with one "Default" per component.
    while (stream->OpenField("Channel")) {
      // A channel not named "Color" is closed and the scan goes on; the first "Color" channel ends
      // the scan once its block is read.
      if (std::strcmp(ModelFieldsPlainName(stream->ReadString()), "Color") != 0) {
        stream->CloseField();
        continue;
      }
      if (stream->EnterBlock()) {
        while (stream->OpenField("Channel")) {
          const char* axis = ModelFieldsPlainName(stream->ReadString());
          // Axes other than X, Y and Z are closed without a read.
          const int32_t index = std::strcmp(axis, "X") == 0   ? 0
                                : std::strcmp(axis, "Y") == 0 ? 1
                                : std::strcmp(axis, "Z") == 0 ? 2
                                                              : -1;
          if (index >= 0 && stream->EnterBlock()) {
            c[index] = stream->ReadDoubleField("Default", c[index]);
            stream->LeaveBlock();
          }
          stream->CloseField();
        }
        stream->LeaveBlock();
      }
      stream->CloseField();
      break;
    }
    // The block is rewound after the channel scan and before the IK fields below are read by name.
    stream->RewindBlock();
  }
  // Alpha is always 1, whichever path gave the colour.
  marker->SetColor(ZnxColor(c[0], c[1], c[2], 1.0));
  // Only IK effector markers go on to read the reach and pull fields.
  if (marker->GetType() != ZnxMarker::eEffectorIK) return;
  marker->SetIKReachTranslation(stream->ReadDoubleField("IKReachTranslation", 0.0));
  marker->SetIKReachRotation(stream->ReadDoubleField("IKReachRotation", 0.0));
  // "IKPull" and "IKPullHips" are read only when the caller asks for them; otherwise those
  // settings are not touched.
  if (ikPull) {
    marker->SetIKPull(stream->ReadDoubleField("IKPull", 0.0));
    marker->SetIKPullHips(stream->ReadDoubleField("IKPullHips", 0.0));
  }
  // Setting the marker type normally made these; a marker that lacks one gets it here.
  for (const char* name : {"IK Reach Translation", "IK Reach Rotation", "IK Pull", "IK Pull Hips"}) {
    ZnxProperty property = marker->FindProperty(name);
    if (!property.IsValid()) {
      // A created property is numeric, with an empty label, and flagged animatable; if creation
      // fails the marker is left without it.
      property = ZnxProperty::Create(marker, ZnxNumberDT, name, "");
      if (property.IsValid()) property.SetFlag(ZnxPropertyFlags::eAnimatable, true);
    }
  }
}

int32_t ReadCameraAttribute(ZnxFieldStream* stream, ZnxCamera* camera) {
  if (!stream || !camera) return 0;
  // The returned version is 0 when the field is missing or an argument is null.
  const int32_t version = stream->ReadIntField("Version", 0);
  double values[3];
  // The position, up and look-at vectors each keep their values when their field is missing.
  if (ModelFieldsReadDouble3(stream, "Position", values)) ModelFieldsSetDouble3(camera->Position, values);
  if (ModelFieldsReadDouble3(stream, "Up", values)) ModelFieldsSetDouble3(camera->UpVector, values);
  if (ModelFieldsReadDouble3(stream, "LookAt", values)) ModelFieldsSetDouble3(camera->InterestPosition, values);
  camera->ShowInfoOnMoving.Set(stream->ReadBoolField("ShowInfoOnMoving", true));
  camera->ShowAudio.Set(stream->ReadBoolField("ShowAudio", false));
  double audio[3] = {0.0, 0.0, 0.0};
  // Unlike the vectors above, the audio colour is always set, to zeros when the field is missing.
  ModelFieldsReadDouble3(stream, "AudioColor", audio);
  ModelFieldsSetDouble3(camera->AudioColor, audio);
  camera->OrthoZoom.Set(stream->ReadDoubleField("CameraOrthoZoom", 1.0));
  return version;
}

bool ReadPrecompFileContent(ZnxFieldStream* stream, ZnxCameraStereo* camera, const ZnxIOSettings* settings) {
  if (!stream || !camera) return true;
  ZnxString absolute = camera->PrecompFileName.GetString();
  ZnxString relative = camera->RelativePrecompFileName.GetString();
  // Extraction is on by default, including when no settings are given.
  const bool extract = settings ? settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData", true)
                                : true;
  // Returns true in every path; extraction off, an empty absolute or relative name, or no
  // "PrecompFileContent" field all return without writing anything.
  if (!extract || absolute.IsEmpty() || relative.IsEmpty() || !stream->OpenField("PrecompFileContent")) return true;
  const ZnxString base =
      settings ? settings->GetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", "") : ZnxString();
  // An empty extraction option passes null, which leaves the choice of folder to the stream.
  const ZnxString folder = stream->GetMediaFolder(true, base.IsEmpty() ? nullptr : base.CStr());
  bool written = false;
  // The field stream keeps the written file inside the media folder, whatever the names say.
  stream->ExtractEmbeddedFile(absolute, relative, folder.CStr(), &written);
  stream->CloseField();
  return true;
}
