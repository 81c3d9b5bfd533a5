// The deformers of a mesh as controllers: a "skin" for its clusters and a "morph" for its
// blend shapes, whose target geometries are written after the nodes.

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

using namespace ZnxColladaUtils;

namespace {

// Copies all sixteen entries of the affine matrix into the general matrix that MatrixToLine and
// WriteMatrixSource take.
ZnxMatrix ToMatrix(const ZnxAffineMatrix& affine) {
  ZnxMatrix matrix;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) matrix.Set(r, c, affine.Get(r, c));
  }
  return matrix;
}

}  // namespace

// The skin's source is the morph controller "<base>-lib-morph" when morph is set, otherwise
// "<base>-lib". Clusters of every skin deformer are gathered in deformer order. The bind shape
// matrix comes from the first cluster's transform alone.
bool ZnxColladaWriter::WriteSkinController(ZnxMesh* mesh, ZnxNode* node, bool morph) {
  const ZnxString base = NodeBase(node);
  const ZnxString id = base + "Controller";
  _xmlNode* controller = WriteElement(Library(eControllers), "controller");
  WriteAttribute(controller, "id", id.CStr());
  _xmlNode* skin = WriteElement(controller, "skin");
  WriteAttribute(skin, "source", MakeUrl((base + (morph ? "-lib-morph" : "-lib")).CStr()).CStr());

  std::vector<ZnxCluster*> clusters;
  for (int32_t d = 0; d < mesh->GetDeformerCount(ZnxDeformer::eSkin); ++d) {
    auto* skinDeformer = static_cast<ZnxSkin*>(mesh->GetDeformer(d, ZnxDeformer::eSkin));
    for (int32_t c = 0; skinDeformer && c < skinDeformer->GetClusterCount(); ++c) clusters.push_back(skinDeformer->GetCluster(c));
  }
  if (!clusters.empty() && clusters.front()) {
    WriteElement(skin, "bind_shape_matrix", MatrixToLine(ToMatrix(clusters.front()->GetTransformMatrix())).CStr());
  }
  std::vector<ZnxString> joints;
  std::vector<ZnxMatrix> inverseBinds;
  std::vector<ZnxCluster*> linked;
  bool warned = false;
  // A cluster without a link is left out, with one warning per mesh. A link mode other than 0 or 2
  // is warned about for each cluster but still written. Joints, inverse binds and linked clusters
  // are pushed together, so index j means the same joint in all three.
  for (ZnxCluster* cluster : clusters) {
    ZnxNode* link = cluster ? cluster->GetLink() : nullptr;
    if (!link) {
      if (!warned) LogWarning(ZnxString("Not able to export all links for mesh ") + base);
      warned = true;
      continue;
    }
    const int32_t mode = cluster->GetLinkMode();
    if (mode != 0 && mode != 2) {
      LogWarning(ZnxString("link ") + XmlName(link->GetName()) + "'s mode is not supported. It will be treated as mode eTotalOne.");
      warned = true;
    }
    joints.push_back(XmlName(link->GetName()));
    // The inverse bind matrix is the inverse of the link's transform, transposed before it is
    // written.
    inverseBinds.push_back(ToMatrix(cluster->GetTransformLinkMatrix().Inverse().Transpose()));
    linked.push_back(cluster);
  }
  // Weights and influences, point by point: the weight list starts with 1.
  const int32_t points = mesh->GetControlPointsCount();
  // Index 0 of the weight list holds 1, and no influence refers to it. Each influence appends its
  // own weight, so equal weights are not shared.
  std::vector<double> weights{1.0};
  std::vector<std::vector<std::pair<int32_t, int32_t>>> influences(size_t(points > 0 ? points : 0));
  for (size_t j = 0; j < linked.size(); ++j) {
    ZnxCluster* cluster = linked[j];
    const int32_t count = cluster->GetControlPointIndicesCount();
    const int32_t* indices = cluster->GetControlPointIndices();
    const double* values = cluster->GetControlPointWeights();
    // The first occurrence of a point counts.
    std::vector<bool> seen(influences.size(), false);
    for (int32_t k = 0; indices && values && k < count; ++k) {
      const int32_t point = indices[k];
      if (point < 0 || point >= points || seen[size_t(point)]) continue;
      seen[size_t(point)] = true;
      influences[size_t(point)].push_back({int32_t(j), k});
    }
  }
  // Weight indices in point order, so the list reads as the influences do.
  std::string vcount;
  std::string v;
  // For each point, vcount holds its influence count and v holds pairs of joint index and weight
  // index. A point 0 bound to joints 0 and 2 gives vcount "2", v "0 1 2 2" and weights [1, w0,
  // w2]. Each weight passes through float, so it is written at single precision.
  for (int32_t p = 0; p < points; ++p) {
    auto& list = influences[size_t(p)];
    if (p) vcount += ' ';
    AppendInt(vcount, int64_t(list.size()));
    for (auto& [joint, k] : list) {
      weights.push_back(double(float(linked[size_t(joint)]->GetControlPointWeights()[k])));
      if (!v.empty()) v += ' ';
      AppendInt(v, joint);
      v += ' ';
      AppendInt(v, int64_t(weights.size()) - 1);
    }
  }
  // The sources are found by id from the inputs below. In vertex_weights, offsets 0 and 1 read the
  // joint and weight number of each pair in v.
  WriteNameSource(skin, (id + "-Joints").CStr(), joints, "name", true);
  WriteMatrixSource(skin, (id + "-Matrices").CStr(), inverseBinds.data(), int32_t(inverseBinds.size()));
  WriteFloatSource(skin, (id + "-Weights").CStr(), {}, weights.data(), int32_t(weights.size()), true);
  _xmlNode* jointsElement = WriteElement(skin, "joints");
  WriteInput(jointsElement, "JOINT", (id + "-Joints").CStr(), -1, -1);
  WriteInput(jointsElement, "INV_BIND_MATRIX", (id + "-Matrices").CStr(), -1, -1);
  _xmlNode* vertexWeights = WriteElement(skin, "vertex_weights");
  WriteAttribute(vertexWeights, "count", FormatInt(points).CStr());
  WriteInput(vertexWeights, "JOINT", (id + "-Joints").CStr(), 0, -1);
  WriteInput(vertexWeights, "WEIGHT", (id + "-Weights").CStr(), 1, -1);
  WriteElement(vertexWeights, "vcount", vcount.c_str());
  WriteElement(vertexWeights, "v", v.c_str());
  return true;
}

// Writes a relative morph controller "<base>-lib-morph" over the geometry "<base>-lib". Each
// blend-shape channel contributes its first target shape, named "<shape name>-lib", with its
// deform percent over 100 as the weight, so 25 gives 0.25. Channels without a target shape are
// skipped.
bool ZnxColladaWriter::WriteMorphController(ZnxMesh* mesh, ZnxNode* node) {
  const ZnxString base = NodeBase(node);
  const ZnxString id = base + "-lib-morph";
  _xmlNode* controller = WriteElement(Library(eControllers), "controller");
  WriteAttribute(controller, "id", id.CStr());
  _xmlNode* morph = WriteElement(controller, "morph");
  WriteAttribute(morph, "source", MakeUrl((base + "-lib").CStr()).CStr());
  WriteAttribute(morph, "method", "RELATIVE");
  std::vector<ZnxString> targets;
  std::vector<double> weights;
  std::vector<ZnxShape*> shapes;
  for (int32_t d = 0; d < mesh->GetDeformerCount(ZnxDeformer::eBlendShape); ++d) {
    auto* blendShape = static_cast<ZnxBlendShape*>(mesh->GetDeformer(d, ZnxDeformer::eBlendShape));
    for (int32_t c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
      ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
      ZnxShape* shape = channel ? channel->GetTargetShape(0) : nullptr;
      if (!shape) continue;
      targets.push_back(XmlName(shape->GetName()) + "-lib");
      weights.push_back(ZnxBlendShapeChannel::GetDeformPercent(channel) / 100.0);
      shapes.push_back(shape);
    }
  }
  WriteNameSource(morph, (id + "-targets").CStr(), targets, "name", true);
  WriteFloatSource(morph, (id + "-weights").CStr(), {"WEIGHT"}, weights.data(), int32_t(weights.size()), true);
  _xmlNode* targetsElement = WriteElement(morph, "targets");
  WriteInput(targetsElement, "MORPH_TARGET", (id + "-targets").CStr(), -1, -1);
  WriteInput(targetsElement, "MORPH_WEIGHT", (id + "-weights").CStr(), -1, -1);
  // A target is the base mesh with the shape's points; it is written from the shape itself,
  // without a copy of the mesh in the scene.
  for (size_t s = 0; s < shapes.size(); ++s) {
    // Each target is queued with the base mesh, triangulated when mTriangulate is set as the base
    // geometry is, and with the shape as its points. The geometries are written later from
    // mTargetShapes.
    MeshSource source;
    source.mBase = mesh;
    source.mMesh = mTriangulate ? Triangulated(mesh) : mesh;
    source.mPoints = shapes[s];
    mTargetShapes.push_back({targets[s], source});
  }
  return true;
}
