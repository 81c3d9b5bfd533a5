// Node transforms: the "translate", "rotate", "scale", "matrix" and "lookat" elements of a
// node against the SDK's translation, rotation and scaling with pivots, including the sid
// conventions of the programs that write pivots and joint orientation; a list that does not fit
// is baked into translation, rotation and scaling with a warning.

#include <cmath>
#include <cstring>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_transform.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

using namespace ZnxColladaUtils;

namespace {

// Degrees times this give radians: 90 degrees become about 1.5708.
constexpr double kDegreesToRadians = 0.017453292519943295;

// Each kind indexes both the counts in IsTransformStackCompatible and kMostOfKind, so a kind added
// before eKindCount needs its own limit there. eUnknownKind is negative, so it never indexes them.
enum ETransformKind : int32_t {
  eTranslation,
  eRotationPivotTranslation,
  eRotationPivot,
  eJointOrient,
  eRotation,
  ePostRotation,
  eRotationPivotInverse,
  eScalingPivotTranslation,
  eScalingPivot,
  eScaling,
  eScalingPivotInverse,
  eKindCount,
  eUnknownKind = -1
};

// How many elements of each kind the model holds.
constexpr int32_t kMostOfKind[eKindCount] = {2, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1};

struct SidKind {
  const char* mSid;
  int32_t mKind;
};

// An empty sid counts as plain translation, so three translate elements without a sid exceed the
// limit of two and make the list incompatible.
constexpr SidKind kTranslateSids[] = {
    {"origin", eTranslation},
    {"translate", eTranslation},
    {"translation", eTranslation},
    {"location", eTranslation},
    {"", eTranslation},
    {"rotatePivotTranslation", eRotationPivotTranslation},
    {"rotatePivot", eRotationPivot},
    {"rotatePivotInverse", eRotationPivotInverse},
    {"scalePivotTranslation", eScalingPivotTranslation},
    {"scalePivot", eScalingPivot},
    {"scalePivotInverse", eScalingPivotInverse},
};

// Only the sid decides the kind; the axis comes from the element's own vector in ReadRotation. The
// sids rotateAxis and post-rotation both map to post-rotation.
constexpr SidKind kRotateSids[] = {
    {"jointOrientX", eJointOrient},   {"jointOrientY", eJointOrient},   {"jointOrientZ", eJointOrient},
    {"rotateX", eRotation},           {"rotateY", eRotation},           {"rotateZ", eRotation},
    {"RotX", eRotation},              {"RotY", eRotation},              {"RotZ", eRotation},
    {"rotation_x", eRotation},        {"rotation_y", eRotation},        {"rotation_z", eRotation},
    {"rotationX", eRotation},         {"rotationY", eRotation},         {"rotationZ", eRotation},
    {"", eRotation},
    {"post-rotationX", ePostRotation}, {"post-rotationY", ePostRotation}, {"post-rotationZ", ePostRotation},
    {"rotateAxisX", ePostRotation},   {"rotateAxisY", ePostRotation},   {"rotateAxisZ", ePostRotation},
};

// A linear, case-sensitive search where the first exact match wins. The sid must not be null,
// since it goes to strcmp.
template <size_t N>
int32_t KindOf(const SidKind (&table)[N], const char* sid) {
  for (const SidKind& row : table) {
    if (std::strcmp(row.mSid, sid) == 0) return row.mKind;
  }
  return eUnknownKind;
}

bool SidIs(const ZnxString& sid, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (sid == name) return true;
  }
  return false;
}

// The values are zeroed before parsing, and w is always 0.
ZnxVector4 ReadNumbers3(_xmlNode* element) {
  ZnxColladaText text(element);
  double values[3] = {0.0, 0.0, 0.0};
  ParseDouble3(text.GetText(), values);
  return ZnxVector4(values[0], values[1], values[2], 0.0);
}

// Axis x, y, z and the angle in degrees.
void ReadAxisAngle(_xmlNode* element, double (&values)[4]) {
  // All four values are zeroed first, so a short list leaves the rest at 0.
  ZnxColladaText text(element);
  values[0] = values[1] = values[2] = values[3] = 0.0;
  ParseDouble4(text.GetText(), values);
}

// The rotation about the axis, which need not be of unit length.
ZnxQuaternion AxisAngleQuaternion(const double (&values)[4]) {
  // Dividing the sine by the length makes a unit quaternion without normalising the axis first.
  // For axis (0, 0, 2) at 90 degrees: half is 0.785 rad and s is 0.707 / 2, which gives (0, 0,
  // 0.707, 0.707).
  const double length = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
  // The negated test also catches NaN. A zero, NaN or infinite axis gives the identity rotation.
  if (!(length > 0.0) || !std::isfinite(length)) return ZnxQuaternion(0.0, 0.0, 0.0, 1.0);
  const double half = values[3] * kDegreesToRadians * 0.5;
  const double s = std::sin(half) / length;
  return ZnxQuaternion(values[0] * s, values[1] * s, values[2] * s, std::cos(half));
}

bool IsZero3(const ZnxVector4& v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// The element's transform applied after those already gathered (which stand for the elements
// after it in the document).
void ComposeAfter(ZnxAffineMatrix& accumulated, const ZnxAffineMatrix& element) {
  // ReadNodeTransform walks the children from last to first, and each new element is multiplied on
  // the left. For translate then rotate in the document, rotate gives R first, then translate
  // gives T * R, which is document order.
  accumulated = element * accumulated;
}

// Rotation orders XYZ, XZY, YZX, YXZ, ZXY and ZYX by the axes in the order collected.
int32_t RotationOrderOf(const std::vector<int32_t>& axes) {
  static constexpr int32_t kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  for (int32_t order = 0; order < 6; ++order) {
    // The axes arrive in reverse document order. For rotateY, rotateX, rotateZ they are collected
    // as Z, X, Y, which matches row 4 (ZXY).
    if (axes[0] == kOrders[order][0] && axes[1] == kOrders[order][1] && axes[2] == kOrders[order][2]) {
      return order;
    }
  }
  // A list with no matching row, such as one with a repeated axis like X, X, Y, falls back to XYZ.
  // The caller supplies exactly three axes.
  return 0;
}

}  // namespace

namespace ZnxColladaUtils {

bool IsTransformStackCompatible(_xmlNode* node) {
  int32_t counts[eKindCount] = {};
  for (_xmlNode* child : ChildElements(node)) {
    int32_t kind = eUnknownKind;
    // A matrix rejects the list at once, whatever else it holds.
    if (IsNamed(child, "matrix")) return false;
    if (IsNamed(child, "translate")) {
      kind = KindOf(kTranslateSids, GetAttribute(child, "sid").CStr());
    } else if (IsNamed(child, "rotate")) {
      kind = KindOf(kRotateSids, GetAttribute(child, "sid").CStr());
    } else if (IsNamed(child, "scale")) {
      // Any sid counts as scaling here, though ReadNodeTransform applies only "scale" or an empty
      // sid and warns on others.
      kind = eScaling;
    } else {
      // Elements that are not translate, rotate or scale (skew, lookat, instances) do not affect
      // the result.
      continue;
    }
    if (kind == eUnknownKind) return false;
    ++counts[kind];
  }
  for (int32_t kind = 0; kind < eKindCount; ++kind) {
    // For example, four rotate elements without a sid give four of eRotation against a limit of 3.
    if (counts[kind] > kMostOfKind[kind]) return false;
  }
  return true;
}

void OffsetTranslationKeys(ZnxNode* node, const ZnxVector4& offset) {
  ZnxScene* scene = node ? node->GetScene() : nullptr;
  if (!scene) return;
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  for (int32_t s = 0; s < scene->GetMemberCount(stacks.Get()); ++s) {
    auto* stack = static_cast<ZnxAnimStack*>(scene->GetMember(stacks.Get(), s));
    for (int32_t l = 0; stack && l < stack->GetLayerCount(); ++l) {
      // Passing false only fetches existing curve nodes, so a layer without translation curves is
      // skipped.
      ZnxAnimCurveNode* curves = node->LclTranslation.GetCurveNodeInLayer(stack->GetLayer(l), false);
      for (int32_t channel = 0; curves && channel < 3; ++channel) {
        ZnxAnimCurve* curve = curves->GetCurve(channel);
        for (int32_t k = 0; curve && k < curve->KeyGetCount(); ++k) {
          // The offset is narrowed to float. Channels 0 to 2 take x, y and z of the offset.
          curve->KeyIncValue(k, float(offset[channel]));
        }
      }
    }
  }
}

}  // namespace ZnxColladaUtils

bool ZnxColladaReader::IsImportedNodeName(const char* id) {
  for (const char* camera : {"persp", "top", "bottom", "left", "right", "side", "front", "back"}) {
    // The match is exact, and a null id never matches, so it is imported.
    if (id && std::strcmp(id, camera) == 0) {
      LogWarning((ZnxString("Camera ") + id + " will not be imported.").CStr());
      return false;
    }
  }
  return true;
}

// A vector exactly along X, Y or Z writes only that component and returns its index, so successive
// rotateX, rotateY and rotateZ elements fill one vector. Any other axis overwrites all three with
// Euler angles: 0 0 -1 45 gives (0, 0, -45).
int32_t ZnxColladaReader::ReadRotation(_xmlNode* rotate, ZnxVector4& vector) {
  double values[4];
  ReadAxisAngle(rotate, values);
  for (int32_t axis = 0; axis < 3; ++axis) {
    bool aligned = true;
    // Exact comparison, so an axis of (0, 0, 2) is not treated as aligned.
    for (int32_t c = 0; c < 3; ++c) aligned = aligned && values[c] == (c == axis ? 1.0 : 0.0);
    if (aligned) {
      vector[axis] = values[3];
      return axis;
    }
  }
  ZnxVector4 euler;
  euler.SetEulerFromQuaternion(AxisAngleQuaternion(values));
  for (int32_t c = 0; c < 3; ++c) vector[c] = euler[c];
  // Callers then treat the result as axis 0.
  return 0;
}

bool ZnxColladaReader::ReadLookAt(_xmlNode* element, ZnxVector4& eye, ZnxVector4& interest,
                                  ZnxVector4& up, ZnxAffineMatrix& matrix) {
  _xmlNode* lookAt = FindChildElement(element, "lookat");
  if (!lookAt) return false;
  ZnxColladaText text(lookAt);
  const char* cursor = text.GetText();
  // Each parse advances the cursor, so the text must hold eye, interest and up in that order.
  ParseVector(cursor, eye, &cursor);
  ParseVector(cursor, interest, &cursor);
  ParseVector(cursor, up, &cursor);
  ZnxVector4 upAxis(up[0], up[1], up[2], 0.0);
  upAxis.Normalize();
  ZnxVector4 back = eye - interest;
  // The w of the difference is cleared so it does not enter the normalisation.
  back[3] = 0.0;
  back.Normalize();
  // With eye (0, 0, 10), interest 0 and up (0, 1, 1): back is (0, 0, 1), right is (1, 0, 0), and
  // the squared up becomes (0, 1, 0).
  ZnxVector4 right = upAxis.CrossProduct(back);
  right.Normalize();
  // The up vector as given need not be square to the view: the rows must be, or the matrix
  // skews what it turns.
  upAxis = back.CrossProduct(right);
  // The fourth row takes the interest point, not the eye.
  const ZnxVector4* rows[4] = {&right, &upAxis, &back, &interest};
  for (int r = 0; r < 4; ++r) {
    // Only the first three columns are written; column 3 keeps what the matrix held.
    for (int c = 0; c < 3; ++c) matrix[r][c] = (*rows[r])[c];
  }
  return true;
}

bool ZnxColladaReader::ReadNodeTransform(_xmlNode* element, ZnxNode* node) {
  if (!node) return false;
  node->SetTransformationInheritType(1);
  const ZnxString id = GetAttribute(element, "id");
  // Decided once for the whole list. Compatible elements go into the node's properties by sid, and
  // otherwise every element goes into the accumulated matrix, which is baked at the end.
  const bool compatible = IsTransformStackCompatible(element);
  ZnxAffineMatrix accumulated;
  std::vector<int32_t> axes;
  const std::vector<_xmlNode*> children = ChildElements(element);
  // COLLADA applies the last element to a point first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    _xmlNode* child = *it;
    const ZnxString sid = GetAttribute(child, "sid");
    // Animation targets are named "id/sid", with suffixes for the channels.
    const ZnxString path = id + "/" + sid;
    if (IsNamed(child, "perspective") || IsNamed(child, "skew")) {
      LogWarning((ZnxString("<") + NameOf(child) + "> is not supported.").CStr());
    } else if (IsNamed(child, "matrix")) {
      ZnxAffineMatrix matrix;
      ZnxColladaText text(child);
      ParseMatrix(text.GetText(), matrix);
      ComposeAfter(accumulated, matrix);
      // Both targets are always tried. The status is set when either call returns false, and
      // reading continues.
      const bool animated = ApplyMatrixAnimation(node, (id + "/matrix").CStr());
      const bool transformed = ApplyMatrixAnimation(node, (id + "/transform").CStr());
      if ((!animated || !transformed) && mStatus) {
        mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Corrupted data structure");
      }
    } else if (IsNamed(child, "rotate")) {
      if (!compatible) {
        double values[4];
        ReadAxisAngle(child, values);
        // A zero angle is skipped, leaving the product unchanged.
        if (values[3] != 0.0) {
          ZnxAffineMatrix rotation;
          rotation.SetQuaternionOnly(AxisAngleQuaternion(values));
          ComposeAfter(accumulated, rotation);
        }
      } else if (SidIs(sid, {"jointOrientX", "jointOrientY", "jointOrientZ"})) {
        ZnxVector4 v = node->GetPreRotation(0);
        ReadRotation(child, v);
        node->SetPreRotation(0, v);
        // The same step serves both pre- and post-rotations.
        node->SetRotationActive(true);
      } else if (SidIs(sid, {"post-rotationX", "post-rotationY", "post-rotationZ"})) {
        ZnxVector4 v = node->GetPostRotation(0);
        ReadRotation(child, v);
        node->SetPostRotation(0, v);
        node->SetRotationActive(true);
      } else if (SidIs(sid, {"rotateAxisX", "rotateAxisY", "rotateAxisZ"})) {
        ZnxVector4 v = node->GetPostRotation(0);
        const int32_t axis = ReadRotation(child, v);
        // Negated, so rotateAxisX of 30 degrees becomes a post-rotation of -30.
        v[axis] = -v[axis];
        node->SetPostRotation(0, v);
        node->SetRotationActive(true);
      } else if (KindOf(kRotateSids, sid.CStr()) == eRotation) {
        ZnxVector4 v = GetVector3(node->LclRotation);
        const int32_t axis = ReadRotation(child, v);
        // Each rotation records its axis, which sets the rotation order once there are exactly
        // three.
        axes.push_back(axis);
        SetVector3(node->LclRotation, v);
        node->SetRotationActive(true);
        static constexpr const char* kChannels[3] = {"X", "Y", "Z"};
        ApplyAnimation(node->LclRotation, (path + ".ANGLE").CStr(), kChannels[axis]);
      } else {
        double values[4];
        ReadAxisAngle(child, values);
        if (values[3] != 0.0) {
          LogWarning((ZnxString("Unknown <rotate> element with SID ") + Quote(sid.CStr())).CStr());
        }
      }
    } else if (IsNamed(child, "scale")) {
      const ZnxVector4 v = ReadNumbers3(child);
      if (!compatible) {
        // An identity scale is skipped.
        if (v[0] != 1.0 || v[1] != 1.0 || v[2] != 1.0) {
          ZnxAffineMatrix scaling;
          scaling.ScaleRowsInPlace(v);
          ComposeAfter(accumulated, scaling);
        }
      } else if (SidIs(sid, {"scale", ""})) {
        // This overwrites the scaling, then binds animation to the whole vector and to each
        // channel.
        SetVector3(node->LclScaling, v);
        ApplyAnimation(node->LclScaling, path.CStr(), nullptr);
        ApplyAnimation(node->LclScaling, (path + ".X").CStr(), "X");
        ApplyAnimation(node->LclScaling, (path + ".Y").CStr(), "Y");
        ApplyAnimation(node->LclScaling, (path + ".Z").CStr(), "Z");
      } else {
        LogWarning((ZnxString("Unknown <scale> element with SID ") + Quote(sid.CStr())).CStr());
      }
    } else if (IsNamed(child, "translate")) {
      const ZnxVector4 v = ReadNumbers3(child);
      if (!compatible) {
        if (!IsZero3(v)) {
          ZnxAffineMatrix translation;
          translation.SetTranslationOnly(v);
          ComposeAfter(accumulated, translation);
        }
      } else if (sid == "rotatePivot") {
        // Pivots and offsets are stored as read, and UpdatePropertiesFromPivotInfo runs at the
        // end.
        node->SetRotationPivot(0, v);
      } else if (sid == "scalePivot") {
        node->SetScalingPivot(0, v);
      } else if (sid == "rotatePivotTranslation") {
        node->SetRotationOffset(0, v);
      } else if (sid == "scalePivotTranslation") {
        node->SetScalingOffset(0, v);
      } else if (SidIs(sid, {"rotatePivotInverse", "scalePivotInverse"})) {
        // The inverse pivots follow from the pivots.
      } else if (sid == "origin") {
        // Origin adds to translation. It then shifts only the keys on translation curves present
        // when it is read, and binds no animation of its own.
        SetVector3(node->LclTranslation, GetVector3(node->LclTranslation) + v);
        OffsetTranslationKeys(node, v);
      } else if (SidIs(sid, {"translate", "translation", "location", ""})) {
        // Translation elements add to what origin has already put in, rather than replacing it.
        SetVector3(node->LclTranslation, GetVector3(node->LclTranslation) + v);
        ApplyAnimation(node->LclTranslation, path.CStr(), nullptr);
        ApplyAnimation(node->LclTranslation, (path + ".X").CStr(), "X");
        ApplyAnimation(node->LclTranslation, (path + ".Y").CStr(), "Y");
        ApplyAnimation(node->LclTranslation, (path + ".Z").CStr(), "Z");
      } else if (!IsZero3(v)) {
        LogWarning((ZnxString("Unknown <translate> element with SID ") + Quote(sid.CStr())).CStr());
      }
    } else if (!IsNamed(child, "asset") && !IsNamed(child, "instance_geometry") && !IsNamed(child, "extra") &&
               !IsNamed(child, "instance_camera") && !IsNamed(child, "instance_light") &&
               !IsNamed(child, "instance_controller") && !IsNamed(child, "boundingbox") &&
               !IsNamed(child, "node") && !IsNamed(child, "lookat") &&
               !IsNamed(child, "instance_node")) {
      // An unknown child stops the read. Elements before it in the document, baking, visibility
      // and the rotation order are all skipped.
      LogError((ZnxString("Structure ") + NameOf(child) + " unknown\n").CStr());
      return false;
    }
  }
  // The local translation, rotation and scaling are overwritten with the decomposition of the
  // whole product.
  if (!compatible) {
    SetVector3(node->LclTranslation, accumulated.GetTranslation());
    SetVector3(node->LclRotation, accumulated.GetRotation());
    SetVector3(node->LclScaling, accumulated.GetScaling());
    node->SetRotationActive(true);
    LogWarning((ZnxString("The transform of node ") + Quote(id.CStr()) +
                " is not compatible with ZNX, so it is baked into TRS.")
                   .CStr());
  }
  ApplyAnimation(node->Visibility, (id + "/visibility").CStr(), nullptr);
  // The order is set only from exactly three plain rotations. Otherwise the node's order is left
  // as it was.
  if (axes.size() == 3) node->SetRotationOrder(0, RotationOrderOf(axes));
  node->UpdatePropertiesFromPivotInfo();
  return true;
}
