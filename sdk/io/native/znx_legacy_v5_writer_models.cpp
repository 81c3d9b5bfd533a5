// The Model of one node in the version-5 layout: the model block (version, visibility,
// shading, culling, limits, look-at, animated-property lists, user properties, the node
// attribute and, for content whose stream has definitions, the Properties block), the channel
// defaults and the children list. Models follow each other flat, in depth-first pre-order.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_walk.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_node_limits_helper.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr int32_t kV5ModelVersion = 194;
constexpr int32_t kV5SphericOrder = 6;

// Curve version of channels: the old layout's, or the new one's for a stream with definitions.
int32_t V5ChannelKeyVersion(const ZnxFieldStream* stream) { return stream->GetNoDefinitionsFlag() ? 4004 : 4005; }

bool V5Differs(double value, double neutral) { return std::isnan(value) || value != neutral; }

// A number the layout can hold; non-finite values become 0 rather than reach the file.
double V5Finite(double value) { return std::isfinite(value) ? value : 0.0; }

bool V5IsZeroVector(const ZnxVector4& v) {
  return std::fabs(v[0]) <= 1e-6 && std::fabs(v[1]) <= 1e-6 && std::fabs(v[2]) <= 1e-6;
}

void V5WriteVector3(ZnxFieldStream* s, const char* name, const ZnxVector4& v) {
  const double values[3] = {V5Finite(v[0]), V5Finite(v[1]), V5Finite(v[2])};
  s->WriteDoublesField(name, values, 3);
}

}  // namespace

void StripDataTypeSuffix(ZnxString& name) {
  static const char* const kSuffixes[] = {" (Bool)", " (Number)", " (Color)", " (Integer)", " (Vector)"};
  const size_t length = name.GetLen();
  for (const char* suffix : kSuffixes) {
    const size_t n = std::strlen(suffix);
    if (length >= n && std::strcmp(name.CStr() + length - n, suffix) == 0) {
      name = name.Left(length - n);
      return;
    }
  }
}

// Returns true only when the property exists, is animatable, has a curve node, and the chosen
// channel's curve has at least one key. With no channel name, channel 0 is checked. A channel name
// the node doesn't know gives a negative index and so false.
bool ZnxLegacyV5Writer::IsChannelAnimated(ZnxObject* object, const char* propertyName, const char* channel) {
  if (!object || !propertyName) return false;
  ZnxProperty property = object->FindProperty(propertyName);
  if (!property.IsValid() || !property.HasFlag(ZnxPropertyFlags::eAnimatable)) return false;
  ZnxAnimCurveNode* node = property.GetCurveNode(false);
  if (!node) return false;
  const int32_t index = channel ? node->GetChannelIndex(channel) : 0;
  if (index < 0) return false;
  const ZnxAnimCurve* curve = node->GetCurve(index);
  return curve && curve->KeyGetCount() > 0;
}

// Checks the X, Y and Z channels in that order and stops at the first one that has keys.
bool ZnxLegacyV5Writer::IsAnyAxisAnimated(ZnxObject* object, const char* property) {
  return IsChannelAnimated(object, property, "X") || IsChannelAnimated(object, property, "Y") ||
         IsChannelAnimated(object, property, "Z");
}

// Scans every property whose data type name matches exactly and returns true as soon as any
// channel of its curve node holds a curve. Unlike IsChannelAnimated, it neither needs the
// animatable flag nor counts keys.
bool ZnxLegacyV5Writer::HasAnimatedPropertyOfType(ZnxObject* object, const char* dataTypeName) {
  if (!object || !dataTypeName) return false;
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    if (std::strcmp(property.GetPropertyDataType().GetName(), dataTypeName) != 0) continue;
    ZnxAnimCurveNode* node = property.GetCurveNode(false);
    if (!node) continue;
    for (int32_t channel = 0; channel < node->GetChannelCount(); ++channel)
      if (node->GetCurveCount(channel) > 0) return true;
  }
  return false;
}

// Each node that ZnxV5VisitBelow reaches is written as its own flat Model block, so nesting in the
// file comes only from the Children lists.
void ZnxLegacyV5Writer::WriteModels(ZnxNode* node) {
  ZnxV5VisitBelow(node, [this](ZnxNode* child) { WriteModel(child); });
}

// The order is fixed: name header, open block, body fields, channel defaults, children names, then
// EndModel closes the block and the field. Children are only named here; their own blocks come
// from the walk in WriteModels.
bool ZnxLegacyV5Writer::WriteModel(ZnxNode* node) {
  mStream->BeginField("Model");
  mStream->WriteZnxString(node->GetNameWithNameSpacePrefix());
  mStream->BeginBlock();
  WriteModelBody(node);
  WriteChannelDefaults(node);
  WriteChildren(node);
  return EndModel();
}

// Must pair with the BeginBlock and BeginField in WriteModel, in reverse order.
bool ZnxLegacyV5Writer::EndModel() {
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

bool ZnxLegacyV5Writer::WriteModelVersion() {
  mStream->WriteIntField("Version", kV5ModelVersion);
  return true;
}

// Both flags are always written as 0, whatever the node holds.
bool ZnxLegacyV5Writer::WriteModelLayerFlags() {
  mStream->WriteIntField("MultiLayer", 0);
  mStream->WriteIntField("MultiTake", 0);
  return true;
}

// The order of the model block's fields is fixed by this call sequence; moving a call changes
// where its fields land in the file.
bool ZnxLegacyV5Writer::WriteModelBody(ZnxNode* node) {
  WriteModelVersion();
  WriteModelLayerFlags();
  WriteVisibilityAndShading(node);
  WriteCulling(node);
  WriteLimits(node);
  WriteLookAt(node);
  WriteAnimatedProperties(node);
  WriteUserProperties(node);
  WriteNodeAttribute(node);
  WriteModelProperties(node);
  return true;
}

// With asProducerCamera, visibility is forced to 0, so Hidden is always written, and the shading
// mode to 1, which gives 'W'. Otherwise Hidden is written only for a visibility of exactly 0.0.
// Modes 1 to 5 map to one letter each, e.g. mode 3 gives 'Y'; any other mode writes no Shading
// field.
bool ZnxLegacyV5Writer::WriteVisibilityAndShading(ZnxNode* node, bool asProducerCamera) {
  static const char kLetters[] = {'W', 'F', 'Y', 'T', 'U'};
  const double visibility = asProducerCamera ? 0.0 : node->Visibility.Get<double>();
  if (visibility == 0.0) mStream->WriteStringField("Hidden", "True");
  const int32_t mode = asProducerCamera ? 1 : node->GetShadingMode();
  if (mode >= 1 && mode <= 5) mStream->WriteCharField("Shading", kLetters[mode - 1]);
  return true;
}

// Mode 1 gives CullingOnCCW and mode 2 gives CullingOnCW; any other value, including negative
// ones, gives CullingOff.
bool ZnxLegacyV5Writer::WriteCulling(ZnxNode* node) {
  const int32_t mode = node->GetCullingMode();
  mStream->WriteStringField("Culling", mode == 1 ? "CullingOnCCW" : mode == 2 ? "CullingOnCW" : "CullingOff");
  return true;
}

// For translation, rotation and scaling (c = 0, 1, 2), the auto flag is always written. A channel
// that is not automatic also gets its enable flag and those Default, Min and Max components that
// differ from neutral.
bool ZnxLegacyV5Writer::WriteLimits(ZnxNode* node) {
  const ZnxNodeLimitsHelper limits(node);
  bool automatic[3];
  for (int32_t c = 0; c < 3; ++c) automatic[c] = limits.GetAuto(c);
  mStream->BeginField("Limits");
  mStream->BeginBlock();
  static const char* const kAuto[] = {"TAuto", "RAuto", "SAuto"};
  static const char* const kEnable[] = {"TEnable", "REnable", "SEnable"};
  for (int32_t c = 0; c < 3; ++c) mStream->WriteIntField(kAuto[c], automatic[c] ? 1 : 0);
  for (int32_t c = 0; c < 3; ++c)
    if (!automatic[c]) mStream->WriteIntField(kEnable[c], limits.GetEnable(c) ? 1 : 0);

  static const char kChannels[] = {'T', 'R', 'S'};
  static const char kAxes[] = {'X', 'Y', 'Z'};
  // For each non-automatic channel and axis, writes a field named channel letter, axis letter and
  // kind, skipping values equal to neutral (1 for scaling, 0 otherwise). For example, a rotation Y
  // minimum of -45 writes "RYMin" -45, while a scaling X maximum of 1 writes nothing. A NaN always
  // counts as differing and is written as 0.
  auto write = [&](const char* kind, const ZnxVector4 (&values)[3]) {
    for (int32_t c = 0; c < 3; ++c) {
      if (automatic[c]) continue;
      const double neutral = c == 2 ? 1.0 : 0.0;
      for (int32_t a = 0; a < 3; ++a) {
        if (!V5Differs(values[c][a], neutral)) continue;
        const char name[] = {kChannels[c], kAxes[a], '\0'};
        mStream->WriteDoubleField((ZnxString(name) + kind).CStr(), V5Finite(values[c][a]));
      }
    }
  };
  // The rotation default is read from the node's pre-rotation; the translation and scaling entries
  // are read from the limit minima.
  const ZnxVector4 defaults[3] = {limits.GetMin(0), node->GetPreRotation(ZnxNode::eSourcePivot), limits.GetMin(2)};
  write("Default", defaults);
  const ZnxVector4 minima[3] = {limits.GetMin(0), limits.GetMin(1), limits.GetMin(2)};
  write("Min", minima);
  const ZnxVector4 maxima[3] = {limits.GetMax(0), limits.GetMax(1), limits.GetMax(2)};
  write("Max", maxima);
  // The rotation-only fields appear only when rotation limits are not automatic. Non-zero
  // post-rotation components are written as RXAxis, RYAxis and RZAxis.
  if (!automatic[1]) {
    int32_t order = 0;
    node->GetRotationOrder(ZnxNode::eSourcePivot, order);
    if (order == kV5SphericOrder) {
      mStream->WriteIntField("RType", 0);
      mStream->WriteIntField("RClampType", 1);
    }
    const ZnxVector4& axis = node->GetPostRotation(ZnxNode::eSourcePivot);
    static const char* const kAxisNames[] = {"RXAxis", "RYAxis", "RZAxis"};
    for (int32_t a = 0; a < 3; ++a)
      if (V5Differs(axis[a], 0.0)) mStream->WriteDoubleField(kAxisNames[a], V5Finite(axis[a]));
  }
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

// LookAtModel and the two target rotations are written only when there is a target, and each
// rotation only when some component exceeds 1e-6 in size. The up-vector model is written on its
// own, with or without a target.
bool ZnxLegacyV5Writer::WriteLookAt(ZnxNode* node) {
  if (ZnxNode* target = node->GetTarget()) {
    mStream->WriteStringField("LookAtModel", target->GetNameWithNameSpacePrefix().CStr());
    const ZnxVector4 post = node->GetPostTargetRotation();
    if (!V5IsZeroVector(post)) V5WriteVector3(mStream, "PostTargetRotation", post);
    const ZnxVector4 up = node->GetUpTargetRotation();
    if (!V5IsZeroVector(up)) V5WriteVector3(mStream, "UpTargetRotation", up);
  }
  if (ZnxNode* up = node->GetTargetUp()) mStream->WriteStringField("UpVectorModel", up->GetNameWithNameSpacePrefix().CStr());
  return true;
}

// Builds two parallel lists in the same order: internal names go to AnimatedProperty and property
// names to Animated. The three transform entries are always first. Visibility, the entries for the
// attribute type, and then every user-defined property follow.
bool ZnxLegacyV5Writer::WriteAnimatedProperties(ZnxNode* node) {
  std::vector<std::pair<ZnxString, ZnxString>> entries = {{"mTranslationProperty", "Lcl Translation"},
                                                          {"mRotationProperty", "Lcl Rotation"},
                                                          {"mScalingProperty", "Lcl Scaling"}};
  if (HasAnimatedPropertyOfType(node, "Visibility")) entries.emplace_back("mVisibilityProperty", "Visibility");
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  // With no attribute the type is -1, so no branch below matches.
  const int32_t type = attribute ? attribute->GetAttributeType() : -1;
  // Adds the entry when channel 0 of the attribute's property has keys; a null attribute makes
  // IsChannelAnimated return false.
  auto single = [&](const char* internal, const char* property) {
    if (IsChannelAnimated(attribute, property, nullptr)) entries.emplace_back(internal, property);
  };
  if (type == ZnxNodeAttribute::eLight) {
    if (IsAnyAxisAnimated(attribute, "Color")) entries.emplace_back("mLightColor", "Color");
    single("mIntensity", "Intensity");
    single("mConeAngle", "Cone angle");
    single("mFog", "Fog");
  } else if (type == ZnxNodeAttribute::eCameraSwitcher) {
    single("mCameraIndexProperty", "Camera Index");
  } else if (type == ZnxNodeAttribute::eCamera) {
    single("mRollProperty", "Roll");
    single("mApertureProperty", "FieldOfView");
    single("mFieldOfViewXProperty", "FieldOfViewX");
    single("mFieldOfViewYProperty", "FieldOfViewY");
    single("mOpticalCenterXProperty", "OpticalCenterX");
    single("mOpticalCenterYProperty", "OpticalCenterY");
    single("mTurnTableProperty", "TurnTable");
    if (IsAnyAxisAnimated(attribute, "BackgroundColor")) entries.emplace_back("mBackColorProperty", "BackgroundColor");
  } else if (type == ZnxNodeAttribute::eMarker) {
    // The cast relies on the attribute type having just been checked as eMarker.
    const int32_t markerType = static_cast<ZnxMarker*>(attribute)->GetType();
    if (markerType == ZnxMarker::eOptical) {
      // These checks search the node's own properties by data type name, not the attribute's.
      if (HasAnimatedPropertyOfType(node, "Occlusion")) entries.emplace_back("Occlusion", "Occlusion");
    } else if (markerType == ZnxMarker::eEffectorIK) {
      if (HasAnimatedPropertyOfType(node, "IK Reach Translation"))
        entries.emplace_back("IK Reach Translation", "IK Reach Translation");
      if (HasAnimatedPropertyOfType(node, "IK Reach Rotation"))
        entries.emplace_back("IK Reach Rotation", "IK Reach Rotation");
    }
  }
  // Each user-defined property is listed, animated or not, under its name with any type suffix
  // stripped, on both lists.
  for (ZnxProperty property = node->GetFirstProperty(); property.IsValid(); property = node->GetNextProperty(property)) {
    if (!property.HasFlag(ZnxPropertyFlags::eUserDefined)) continue;
    ZnxString name(property.GetName());
    StripDataTypeSuffix(name);
    entries.emplace_back(name, name);
  }
  mStream->BeginField("AnimatedProperty");
  for (const auto& entry : entries) mStream->WriteZnxString(entry.first);
  mStream->EndField();
  mStream->BeginField("Animated");
  for (const auto& entry : entries) mStream->WriteZnxString(entry.second);
  mStream->EndField();
  return true;
}

// Writes one UserProperty block per user-defined property, in property order. Min and Max are
// added only when the limit is set and finite, so an infinite limit is left out rather than
// written.
bool ZnxLegacyV5Writer::WriteUserProperties(ZnxNode* node) {
  for (ZnxProperty property = node->GetFirstProperty(); property.IsValid(); property = node->GetNextProperty(property)) {
    if (!property.HasFlag(ZnxPropertyFlags::eUserDefined)) continue;
    ZnxString name(property.GetName());
    StripDataTypeSuffix(name);
    mStream->BeginField("UserProperty");
    mStream->BeginBlock();
    mStream->WriteStringField("Name", name.CStr());
    mStream->WriteStringField("Type", property.GetPropertyDataType().GetName());
    mStream->WriteStringField("Label", property.GetLabel().CStr());
    if (property.HasMinLimit() && std::isfinite(property.GetMinLimit()))
      mStream->WriteDoubleField("Min", property.GetMinLimit());
    if (property.HasMaxLimit() && std::isfinite(property.GetMaxLimit()))
      mStream->WriteDoubleField("Max", property.GetMaxLimit());
    mStream->EndBlock();
    mStream->EndField();
  }
  return true;
}

bool ZnxLegacyV5Writer::WriteModelProperties(ZnxNode* node) {
  // The pivot copy the layout asks before this block would change the caller's node; the
  // transform properties are written as they stand.
  if (!mStream->GetNoDefinitionsFlag()) WriteProperties(node);
  return true;
}

namespace {

// Writes one field named after the property, with a value form chosen by its data type. Non-finite
// floats and doubles become 0, and any type not handled leaves the field empty. Double3, Double4
// and Double4x4 are read into the 16-slot buffer, and 3, 4 or 16 values are written.
void V5WritePropertyValue(ZnxFieldStream* s, const ZnxProperty& property) {
  s->BeginField(property.GetName());
  double values[16] = {};
  switch (property.GetPropertyDataType().GetType()) {
    case eZnxBool: s->WriteInt(property.Get<bool>() ? 1 : 0); break;
    case eZnxInt:
    case eZnxEnum: s->WriteInt(property.Get<int32_t>()); break;
    case eZnxFloat: {
      const float value = property.Get<float>();
      s->WriteFloat(std::isfinite(value) ? value : 0.0f);
      break;
    }
    case eZnxDouble: s->WriteDouble(V5Finite(property.Get<double>())); break;
    case eZnxDouble3:
    case eZnxDouble4:
    case eZnxDouble4x4: {
      const int32_t type = property.GetPropertyDataType().GetType();
      const int32_t count = type == eZnxDouble3 ? 3 : type == eZnxDouble4 ? 4 : 16;
      property.Get(values, type);
      for (int32_t i = 0; i < count; ++i) s->WriteDouble(V5Finite(values[i]));
      break;
    }
    case eZnxString: s->WriteZnxString(property.GetString()); break;
    case eZnxTime: {
      ZnxTime time;
      property.Get(&time, eZnxTime);
      s->WriteTime(time);
      break;
    }
    // The distance is written as its value followed by its unit name.
    case eZnxDistance: {
      const ZnxDistance distance = property.GetDistance();
      s->WriteFloat(std::isfinite(distance.Value()) ? distance.Value() : 0.0f);
      s->WriteZnxString(distance.UnitName());
      break;
    }
    default: break;
  }
  s->EndField();
}

// Only properties without the animatable flag are written here; WriteChannelDefaults writes the
// node's transform and visibility and the attribute's animatable properties as channels. A null
// object writes nothing.
void V5WritePlainProperties(ZnxFieldStream* s, ZnxObject* object) {
  if (!object) return;
  for (ZnxProperty property = object->GetFirstProperty(); property.IsValid();
       property = object->GetNextProperty(property)) {
    if (!property.HasFlag(ZnxPropertyFlags::eAnimatable)) V5WritePropertyValue(s, property);
  }
}

}  // namespace

// The node's plain properties come first, then its attribute's; a node without an attribute adds
// nothing for it.
bool ZnxLegacyV5Writer::WriteProperties(ZnxNode* node) {
  mStream->BeginField("Properties");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  V5WritePlainProperties(mStream, node);
  V5WritePlainProperties(mStream, node->GetNodeAttribute());
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

// Builds a temporary channel tree. The root "temp" holds a "Transform" child that groups
// translation, rotation and scaling, then visibility and each animatable attribute property as
// siblings. Each top-level child is stored as a "Channel" field. With no scene, or when either
// tree node cannot be created, nothing is written and true is returned.
bool ZnxLegacyV5Writer::WriteChannelDefaults(ZnxNode* node) {
  ZnxScene* scene = node->GetScene();
  if (!scene) return true;
  CurveChannelNode* tree = CurveChannelNode::Create("temp", nullptr);
  CurveChannelNode* transform = tree ? CurveChannelNode::Create("Transform", nullptr) : nullptr;
  if (!tree || !transform) {
    if (tree) CurveChannelNode::Destroy(tree);
    return true;
  }
  tree->Add(transform);
  std::vector<ZnxAnimCurveNode*> temporary;
  // Each property gets its own curve node, and that node's channel tree is attached under parent.
  // The curve node is kept in temporary so it is destroyed even when BuildChannelTree returns
  // null.
  auto add = [&](CurveChannelNode* parent, const ZnxProperty& property) {
    ZnxAnimCurveNode* curveNode = ZnxAnimCurveNode::CreateForProperty(property, scene);
    if (!curveNode) return;
    temporary.push_back(curveNode);
    if (CurveChannelNode* channel = curveNode->BuildChannelTree()) parent->Add(channel);
  };
  add(transform, node->LclTranslation);
  add(transform, node->LclRotation);
  add(transform, node->LclScaling);
  add(tree, node->Visibility);
  if (ZnxNodeAttribute* attribute = node->GetNodeAttribute()) {
    // Only values a curve can carry: the others are the attribute's own fields.
    for (ZnxProperty property = attribute->GetFirstProperty(); property.IsValid();
         property = attribute->GetNextProperty(property)) {
      if (property.HasFlag(ZnxPropertyFlags::eAnimatable)) add(tree, property);
    }
  }
  // The key version follows the stream's no-definitions flag, so it matches the form the
  // Properties block takes.
  const int32_t version = V5ChannelKeyVersion(mStream);
  for (int32_t i = 0; i < tree->GetCount(); ++i)
    CurveChannelStorage::Store(*tree->Get(i), mStream, true, true, true, "Channel", false, version);
  // The channel nodes belong to the curve nodes: detach them before the tree goes.
  while (transform->GetCount() > 0) transform->Remove(0);
  while (tree->GetCount() > 1) tree->Remove(1);
  // Only Transform, now empty, is left at index 0, so destroying the root frees just the two nodes
  // this method created.
  CurveChannelNode::Destroy(tree);
  // Each curve node releases its channel tree before it is destroyed.
  for (ZnxAnimCurveNode* curveNode : temporary) {
    curveNode->ReleaseChannelTree();
    curveNode->Destroy();
  }
  return true;
}

// Names only the direct children and skips null ones; a node without children gets no Children
// field at all.
bool ZnxLegacyV5Writer::WriteChildren(ZnxNode* node) {
  if (node->GetChildCount() == 0) return true;
  mStream->BeginField("Children");
  for (int32_t i = 0; i < node->GetChildCount(); ++i)
    if (ZnxNode* child = node->GetChild(i)) mStream->WriteZnxString(child->GetNameWithNameSpacePrefix());
  mStream->EndField();
  return true;
}
