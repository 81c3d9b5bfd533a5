// The node hierarchy of the visual scene: one "node" per scene node with its transform
// elements, a "-Pivot" child for a geometric offset, and the instance of its attribute.

#include <cmath>
#include <string>

#include <libxml/tree.h>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_geometry_converter.h"

using namespace ZnxColladaUtils;

namespace {

constexpr double kZero = 1e-6;

bool IsZero(const ZnxVector4& v) {
  return std::fabs(v[0]) < kZero && std::fabs(v[1]) < kZero && std::fabs(v[2]) < kZero;
}
bool IsOne(const ZnxVector4& v) {
  return std::fabs(v[0] - 1.0) < kZero && std::fabs(v[1] - 1.0) < kZero && std::fabs(v[2] - 1.0) < kZero;
}

std::string VectorText(const ZnxVector4& v) {
  std::string text;
  for (int c = 0; c < 3; ++c) {
    if (c) text += ' ';
    AppendFixed(text, v[c]);
  }
  return text;
}

_xmlNode* Transform(_xmlNode* parent, const char* kind, const char* sid, const std::string& text) {
  _xmlNode* element = WriteElement(parent, kind, text.c_str());
  WriteAttribute(element, "sid", sid);
  return element;
}

std::string AxisAngle(const char* axis, double angle) {
  std::string text = axis;
  AppendFixed(text, angle);
  return text;
}

}  // namespace

int32_t ZnxColladaWriter::SkinClusterCount(ZnxMesh* mesh) {
  int32_t clusters = 0;
  for (int32_t d = 0; mesh && d < mesh->GetDeformerCount(ZnxDeformer::eSkin); ++d) {
    if (auto* skin = static_cast<ZnxSkin*>(mesh->GetDeformer(d, ZnxDeformer::eSkin))) clusters += skin->GetClusterCount();
  }
  return clusters;
}

bool ZnxColladaWriter::IsAnimated(ZnxProperty& property, const char* channel) {
  if (!mAnimLayer || !property.IsValid()) return false;
  ZnxAnimCurveNode* curves = property.GetCurveNodeInLayer(mAnimLayer, false);
  if (!curves) return false;
  for (int32_t c = 0; c < curves->GetChannelCount(); ++c) {
    if (channel && c != channel[0] - 'X') continue;
    ZnxAnimCurve* curve = curves->GetCurve(c);
    if (curve && curve->KeyGetCount() > 0) return true;
  }
  return false;
}

ZnxString ZnxColladaWriter::NodeId(const ZnxNode* node) const {
  auto found = mNodeIds.find(node);
  return found != mNodeIds.end() ? found->second : XmlName(node->GetName());
}

ZnxString ZnxColladaWriter::NodeBase(const ZnxNode* node) const {
  auto found = mNodeBases.find(node);
  return found != mNodeBases.end() ? found->second : XmlName(node->GetName());
}

ZnxString ZnxColladaWriter::UniqueId(const ZnxString& wanted) {
  ZnxString id = wanted;
  // Ids are unique in a document: one that came before gets a number.
  for (int32_t n = 1; mUsedIds.count(id.CStr()); ++n) id = wanted + "-" + FormatInt(n);
  mUsedIds.insert(id.CStr());
  return id;
}

ZnxAffineMatrix ZnxColladaWriter::LocalMatrix(ZnxNode* node, const ZnxTime& time) {
  // The node's global transform at the given time, with its parent's global divided out when there
  // is a parent; a root node keeps its global as its local matrix.
  ZnxAffineMatrix local = node->EvaluateGlobalTransform(time, ZnxNode::eSourcePivot);
  if (ZnxNode* parent = node->GetParent()) {
    const ZnxAffineMatrix parentGlobal = parent->EvaluateGlobalTransform(time, ZnxNode::eSourcePivot);
    local = parentGlobal.Inverse() * local;
  }
  return local;
}

void ZnxColladaWriter::WriteNodeRecursive(_xmlNode* parent, ZnxNode* node) {
  _xmlNode* element = WriteNode(parent, node);
  if (!element) {
    LogError(ZnxString("Could not export node ") + XmlName(node->GetName()));
    return;
  }
  // The children go before the node's "extra", where the schema wants them.
  _xmlNode* extra = nullptr;
  // Only the last "extra" child is kept if there were several; it is unlinked so that the children
  // written below land before it, and it is appended again at the end.
  for (_xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && IsNamed(child, "extra")) extra = child;
  }
  if (extra) xmlUnlinkNode(extra);
  // A node whose element could not be created returns above, so its whole subtree is skipped.
  for (int32_t i = 0; i < node->GetChildCount(); ++i) WriteNodeRecursive(element, node->GetChild(i));
  if (extra) xmlAddChild(element, extra);
}

_xmlNode* ZnxColladaWriter::WriteNode(_xmlNode* parent, ZnxNode* node) {
  _xmlNode* element = WriteElement(parent, "node");
  if (!element) return nullptr;
  const ZnxString name = XmlName(node->GetName());
  // A "COLLADA_ID" property, when present and not empty, takes the place of the name as the wanted
  // id; name and sid still use the plain name.
  const ZnxString colladaId = node->FindProperty("COLLADA_ID").IsValid()
                                  ? node->FindProperty("COLLADA_ID").Get<ZnxString>()
                                  : ZnxString();
  WriteAttribute(element, "name", name.CStr());
  const ZnxString wanted = colladaId.IsEmpty() ? name : XmlName(colladaId.CStr());
  // UniqueId numbers the wanted id when it was already taken: a second "box" becomes "box-1", a
  // third "box-2".
  const ZnxString id = UniqueId(wanted);
  mNodeIds[node] = id;
  // The base names the node's controllers and morph geometry (see WriteMeshInstance). The first
  // node named "body" gets base "body" and reserves "body-lib"; a second "body" finds "body-lib"
  // taken, so its base becomes its numbered id "body-1" and it reserves "body-1-lib".
  const bool repeated = mUsedIds.count((name + "-lib").CStr()) > 0;
  mNodeBases[node] = repeated ? id : name;
  mUsedIds.insert((mNodeBases[node] + "-lib").CStr());
  WriteAttribute(element, "id", id.CStr());
  if (auto* layer = node->GetDestinationObject<ZnxDisplayLayer>()) {
    WriteAttribute(element, "layer", XmlName(layer->GetName()).CStr());
  }
  WriteAttribute(element, "sid", name.CStr());
  // The transform elements must come before any child node or instance, so they are written right
  // after the attributes.
  WriteNodeTransform(element, node);

  // With a geometric offset, the attribute instance goes into a "-Pivot" child node. The offset
  // then moves only the attribute, since the real children are added to the outer element by
  // WriteNodeRecursive.
  _xmlNode* holder = element;
  const ZnxVector4 translation = node->GetGeometricTranslation(ZnxNode::eSourcePivot);
  const ZnxVector4 rotation = node->GetGeometricRotation(ZnxNode::eSourcePivot);
  const ZnxVector4 scaling = node->GetGeometricScaling(ZnxNode::eSourcePivot);
  if (!IsZero(translation) || !IsZero(rotation) || !IsOne(scaling)) {
    holder = WriteElement(element, "node");
    const ZnxString pivotName = name + "-Pivot";
    WriteAttribute(holder, "id", pivotName.CStr());
    WriteAttribute(holder, "name", pivotName.CStr());
    WriteElement(holder, "translate", VectorText(translation).c_str());
    // The Euler geometric rotation is turned into a quaternion to get a single axis and angle:
    // acos of w is half the angle in radians, so it is doubled and scaled to degrees. w is clamped
    // first so rounding cannot push acos outside its domain.
    ZnxAffineMatrix turn;
    turn.SetRotation(rotation);
    const ZnxQuaternion q = turn.GetQuaternion();
    const double w = std::fmax(-1.0, std::fmin(1.0, q[3]));
    const double angle = std::acos(w) * 2.0 * 57.29577951308232;
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    ZnxVector4 axis(0, 0, 0, 0);
    // For a near-zero rotation the vector part is shorter than the threshold, and the axis stays 0
    // 0 0, which gives the "0 0 0 0" rotate seen for a pure translation offset. Each axis
    // component is rounded through float.
    if (length > double(float(1e-6))) {
      for (int c = 0; c < 3; ++c) axis[c] = double(float(q[c] / length));
    }
    WriteElement(holder, "rotate", (VectorText(axis) + " " + AxisAngle("", angle)).c_str());
    // Translate and rotate are always written in a pivot node; scale only when it differs from
    // one.
    if (!IsOne(scaling)) WriteElement(holder, "scale", VectorText(scaling).c_str());
  }
  // The "extra" with visibility and target is written only when the attribute was handled; a
  // failed light, camera or mesh leaves the node without it.
  if (WriteNodeAttribute(holder, node)) {
    _xmlNode* extra = WriteElement(element, "extra");
    _xmlNode* technique = WriteElement(extra, "technique");
    WriteAttribute(technique, "profile", "FCOLLADA");
    std::string visibility;
    AppendFixed(visibility, node->Visibility.Get<double>());
    WriteElement(technique, "visibility", visibility.c_str());
    if (ZnxNode* target = node->GetTarget()) {
      technique = WriteElement(extra, "technique");
      WriteAttribute(technique, "profile", "ZNX");
      WriteElement(technique, "target", MakeUrl(XmlName(target->GetName()).CStr()).CStr());
    }
  }
  return element;
}

void ZnxColladaWriter::WriteNodeTransform(_xmlNode* element, ZnxNode* node) {
  // A skinned mesh is placed by its controller.
  if (SkinClusterCount(node->GetMesh()) > 0 && node->GetNodeAttribute() == node->GetMesh()) return;
  if (mSingleMatrix) {
    // One matrix sampled at time zero. The outer loop walks columns and the inner loop walks rows,
    // so each row of Get(row, column) is written in turn. A translation held in row 3 therefore
    // ends each group of four: a local y of 2 becomes the eighth value.
    const ZnxAffineMatrix local = LocalMatrix(node, ZnxTime(0));
    std::string text;
    for (int column = 0; column < 4; ++column) {
      for (int row = 0; row < 4; ++row) {
        if (!text.empty()) text += ' ';
        AppendFixed(text, local.Get(row, column));
      }
    }
    Transform(element, "matrix", "matrix", text);
    return;
  }
  WriteNodeComponents(element, node);
}

void ZnxColladaWriter::WriteNodeComponents(_xmlNode* element, ZnxNode* node) {
  const ZnxVector4 translation = GetVector3(node->LclTranslation);
  const ZnxVector4 rotation = GetVector3(node->LclRotation);
  const ZnxVector4 scaling = GetVector3(node->LclScaling);
  const int32_t set = ZnxNode::eSourcePivot;
  const ZnxVector4 rotationOffset = node->GetRotationOffset(set);
  const ZnxVector4 rotationPivot = node->GetRotationPivot(set);
  const ZnxVector4 scalingOffset = node->GetScalingOffset(set);
  const ZnxVector4 scalingPivot = node->GetScalingPivot(set);
  // When the rotation space applies only to limits, pre- and post-rotation are left out entirely.
  const bool limitsOnly = node->GetRotationSpaceForLimitOnly(set);
  const ZnxVector4 pre = limitsOnly ? ZnxVector4(0, 0, 0, 0) : node->GetPreRotation(set);
  const ZnxVector4 post = limitsOnly ? ZnxVector4(0, 0, 0, 0) : node->GetPostRotation(set);

  // An animated channel still needs its element even at rest, so that animation channels have a
  // sid to target.
  if (!IsZero(translation) || IsAnimated(node->LclTranslation)) {
    Transform(element, "translate", "translate", VectorText(translation));
  }
  if (!IsZero(rotationOffset)) Transform(element, "translate", "rotatePivotTranslation", VectorText(rotationOffset));
  if (!IsZero(rotationPivot)) Transform(element, "translate", "rotatePivot", VectorText(rotationPivot));
  static const char* const kAxes[] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};
  // Pre-rotation is written with Z first and X last, so X is applied first.
  if (std::fabs(pre[2]) >= kZero) Transform(element, "rotate", "jointOrientZ", AxisAngle(kAxes[2], pre[2]));
  if (std::fabs(pre[1]) >= kZero) Transform(element, "rotate", "jointOrientY", AxisAngle(kAxes[1], pre[1]));
  if (std::fabs(pre[0]) >= kZero) Transform(element, "rotate", "jointOrientX", AxisAngle(kAxes[0], pre[0]));

  int32_t order = 0;
  node->GetRotationOrder(set, order);
  // The first axis applied stands last.
  static const int kWritten[6][3] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}};
  // An order outside 0..5 uses the layout of order 0, but it still writes all three axes because
  // the skip below tests the raw order value.
  const int* axes = kWritten[order >= 0 && order < 6 ? order : 0];
  static const char* const kSids[] = {"rotateX", "rotateY", "rotateZ"};
  static const char* const kChannels[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    const int axis = axes[i];
    // Only for order 0 may an axis at rest and without keys be dropped; any other order keeps all
    // three rotates, so the sequence still encodes the order.
    if (order == 0 && std::fabs(rotation[axis]) < kZero && !IsAnimated(node->LclRotation, kChannels[axis])) continue;
    Transform(element, "rotate", kSids[axis], AxisAngle(kAxes[axis], rotation[axis]));
  }
  // The post-rotation applies inverted: its axes in the other order, each angle negated, under
  // the sids that say so to a reader that keeps post-rotations.
  if (std::fabs(post[0]) >= kZero) Transform(element, "rotate", "rotateAxisX", AxisAngle(kAxes[0], -post[0]));
  if (std::fabs(post[1]) >= kZero) Transform(element, "rotate", "rotateAxisY", AxisAngle(kAxes[1], -post[1]));
  if (std::fabs(post[2]) >= kZero) Transform(element, "rotate", "rotateAxisZ", AxisAngle(kAxes[2], -post[2]));
  // The pivot translations bracket the rotation (and the scale, below): move to the pivot,
  // transform, then move back by its negation.
  if (!IsZero(rotationPivot)) {
    const ZnxVector4 inverse(-rotationPivot[0], -rotationPivot[1], -rotationPivot[2], 0);
    Transform(element, "translate", "rotatePivotInverse", VectorText(inverse));
  }
  if (!IsZero(scalingOffset)) Transform(element, "translate", "scalePivotTranslation", VectorText(scalingOffset));
  if (!IsZero(scalingPivot)) Transform(element, "translate", "scalePivot", VectorText(scalingPivot));
  // As with translation, an animated scale is written even when it is one.
  if (!IsOne(scaling) || IsAnimated(node->LclScaling)) Transform(element, "scale", "scale", VectorText(scaling));
  if (!IsZero(scalingPivot)) {
    const ZnxVector4 inverse(-scalingPivot[0], -scalingPivot[1], -scalingPivot[2], 0);
    Transform(element, "translate", "scalePivotInverse", VectorText(inverse));
  }
}

ZnxMesh* ZnxColladaWriter::Triangulated(ZnxMesh* mesh) {
  // Cached per source mesh, including the case where the mesh was returned unchanged, so each mesh
  // is converted at most once per export.
  auto found = mTriangulated.find(mesh);
  if (found != mTriangulated.end()) return found->second;
  ZnxMesh* result = mesh;
  // A mesh that is already all triangles, has bad polygons or has no control points is used as it
  // is; so is one the converter fails on.
  if (!mesh->HasOnlyTriangles() && !mesh->HasBadPolygons() && mesh->GetControlPointsCount() > 0) {
    ZnxGeometryConverter converter(mManager);
    if (ZnxMesh* made = converter.TriangulateMesh(mesh)) result = made;
  }
  mTriangulated[mesh] = result;
  return result;
}

bool ZnxColladaWriter::WriteNodeAttribute(_xmlNode* element, ZnxNode* node) {
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  // The boolean tells WriteNode whether to add the node's "extra". Nodes without an attribute, and
  // those whose type is only warned about, still get it.
  if (!attribute) return true;
  const ZnxString name = XmlName(node->GetName());
  const ZnxString only = ZnxString("Only the transform data of node: '") + name + "' will be saved.";
  switch (attribute->GetAttributeType()) {
    case ZnxNodeAttribute::eNull:
      LogWarning(ZnxString("'Null' type not supported by COLLADA. ") + only);
      return true;
    case ZnxNodeAttribute::eMarker:
      LogWarning(ZnxString("'Marker' type not supported by COLLADA. ") + only);
      return true;
    case ZnxNodeAttribute::eCameraSwitcher:
      LogWarning(ZnxString("'CameraSwitcher' type not supported by COLLADA. ") + only);
      return true;
    case ZnxNodeAttribute::eSkeleton:
      // A skeleton becomes a joint node with no instance.
      WriteAttribute(element, "type", "JOINT");
      return true;
    case ZnxNodeAttribute::eLight: {
      _xmlNode* light = WriteLight(node, nullptr);
      if (!light) return false;
      xmlAddChild(Library(eLights), light);
      // The attribute's id is kept per node, and the instance URL uses the id taken from the
      // written element.
      mAttributeIds[node] = GetAttribute(light, "id");
      WriteAttribute(WriteElement(element, "instance_light"), "url", MakeUrl(GetAttribute(light, "id").CStr()).CStr());
      return true;
    }
    case ZnxNodeAttribute::eCamera: {
      _xmlNode* camera = WriteCamera(node);
      if (!camera) return false;
      xmlAddChild(Library(eCameras), camera);
      mAttributeIds[node] = GetAttribute(camera, "id");
      WriteAttribute(WriteElement(element, "instance_camera"), "url", MakeUrl(GetAttribute(camera, "id").CStr()).CStr());
      return true;
    }
    case ZnxNodeAttribute::eMesh:
      return WriteMeshInstance(element, node, node->GetMesh());
    case ZnxNodeAttribute::eNurbs:
    case ZnxNodeAttribute::ePatch: {
      LogWarning(ZnxString("Nurbs and Patches not supported by COLLADA. Node '") + name + "' will be triangulated.");
      // A geometry that does not cast, or whose tessellation fails, makes the node fail with no
      // instance and no "extra".
      auto* surface = ZnxObjectCast<ZnxGeometry>(attribute);
      ZnxGeometryConverter converter(mManager);
      ZnxMesh* mesh = surface ? converter.TessellateSurface(surface) : nullptr;
      if (!mesh) {
        LogError(ZnxString("Could not get mesh for node ") + name);
        return false;
      }
      // The tessellated mesh is the writer's own: it is destroyed with the other copies.
      mTriangulated[mesh] = mesh;
      const bool written = WriteMeshInstance(element, node, mesh);
      mTriangulated.erase(mesh);
      mesh->Destroy();
      return written;
    }
    default:
      LogWarning(ZnxString("Unknown type. ") + only);
      return true;
  }
}

bool ZnxColladaWriter::WriteMeshInstance(_xmlNode* element, ZnxNode* node, ZnxMesh* base) {
  const ZnxString name = XmlName(node->GetName());
  if (!base) {
    LogError(ZnxString("Could not get mesh for node ") + name);
    return false;
  }
  MeshSource source;
  source.mBase = base;
  // The base mesh decides the controller and shape counts; the possibly triangulated copy is what
  // gets written and what supplies the material layer.
  source.mMesh = mTriangulate ? Triangulated(base) : base;
  _xmlNode* geometry = WriteGeometry(node, source);
  if (!geometry) return false;
  const int32_t clusters = SkinClusterCount(base);
  const int32_t shapes = base->GetShapeCount();
  _xmlNode* instance = nullptr;
  if (clusters == 0 && shapes == 0) {
    instance = WriteElement(element, "instance_geometry");
    WriteAttribute(instance, "url", MakeUrl(GetAttribute(geometry, "id").CStr()).CStr());
  } else {
    instance = WriteElement(element, "instance_controller");
    // A skin's controller is named base + "Controller". A morph-only controller uses base +
    // "-lib-morph", the name a skin controller takes as its source when both are present.
    WriteAttribute(instance, "url", MakeUrl((NodeBase(node) + (clusters ? "Controller" : "-lib-morph")).CStr()).CStr());
  }
  ZnxLayer* layer = source.mMesh->GetLayer(0);
  ZnxLayerElementTexture* textures = layer ? layer->GetTextures(ZnxLayerElement::eTextureDiffuse) : nullptr;
  std::vector<ZnxString> symbols;
  if (textures) {
    const int32_t count = textures->GetDirectArray().GetCount();
    for (int32_t i = 0; i < count; ++i) {
      auto* texture = ZnxObjectCast<ZnxFileTexture>(textures->GetDirectArray().GetAt(i));
      // Only textures meant for the default material yield a symbol, named from the texture with
      // "-diffuse-Material" appended.
      if (texture && texture->GetMaterialUse() == ZnxFileTexture::eDefaultMaterial) {
        symbols.push_back(XmlName(texture->GetName()) + "-diffuse-Material");
      }
    }
  }
  if (layer && layer->GetMaterials()) {
    // Material symbols come from the node's material list and are added only when the mesh's first
    // layer has a material element.
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) symbols.push_back(XmlName(node->GetMaterial(m)->GetName()));
  }
  // An empty binding would not validate.
  if (!symbols.empty()) {
    _xmlNode* common = WriteElement(WriteElement(instance, "bind_material"), "technique_common");
    for (const ZnxString& symbol : symbols) {
      _xmlNode* material = WriteElement(common, "instance_material");
      WriteAttribute(material, "symbol", symbol.CStr());
      auto written = mMaterials.find(symbol.CStr());
      // If a material element was written under this symbol, its id is the target; otherwise the
      // symbol itself is.
      const ZnxString id = written != mMaterials.end() ? GetAttribute(written->second, "id") : symbol;
      WriteAttribute(material, "target", MakeUrl(id.CStr()).CStr());
    }
  }
  return true;
}
