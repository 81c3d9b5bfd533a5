// Rebuilding skins and blend shapes on a converted geometry, through a weight mapping from
// the old control points to the new ones or through a surface evaluator, and dropping the
// blend shapes of a geometry about to go.

#include <cmath>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_surface_evaluator.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

// Forces the fourth component of each control point to 1 and leaves x, y and z alone. A null
// geometry is a no-op, and the buffer must hold at least GetControlPointsCount entries.
void ZnxGeometryConverter::SetControlPointsWeight(ZnxGeometryBase* geometry) {
  if (!geometry) return;
  ZnxVector4* points = geometry->GetControlPoints();
  for (int32_t i = 0, n = geometry->GetControlPointsCount(); i < n; ++i) points[i][3] = 1.0;
}

// Sets the fourth component of each normal to 1, in the normal element of the layer returned for
// index 0 and the normal type. Nothing changes when the geometry, that layer or its normal element
// is missing.
void ZnxGeometryConverter::SetNormalsWeight(ZnxGeometryBase* geometry) {
  ZnxLayer* layer = geometry ? geometry->GetLayer(0, ZnxLayerElement::eNormal, false) : nullptr;
  ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
  if (!normals) return;
  ZnxLayerElementArrayTemplate<ZnxVector4>& values = normals->GetDirectArray();
  const int32_t n = values.GetCount();
  // The direct array is written only under a read-write lock and is released through the same
  // pointer. If the lock yields null, the normals are left untouched.
  if (ZnxVector4* data = values.GetLocked(ZnxLayerElementArray::eReadWriteLock)) {
    for (int32_t i = 0; i < n; ++i) data[i][3] = 1.0;
    values.Release(&data);
  }
}

// ---- skins ---------------------------------------------------------------------------------------

void ZnxGeometryConverter::TransferSkin(ZnxGeometry* source, ZnxGeometry* destination, ZnxWeightedMapping& weights) {
  // Only the source's first skin is carried over. Its clusters are remapped into new clusters over
  // the destination's points, and these replace the clusters of a clone of that skin. The clone
  // then becomes the destination's only skin. RemapClusters normalises the caller's weights in
  // place, so the mapping comes back changed.
  if (!source || !destination) return;
  ZnxSkin* skin = ZnxObjectCast<ZnxSkin>(source->GetDeformer(0, ZnxDeformer::eSkin));
  ZnxArray<ZnxCluster*> clusters;
  for (int32_t i = 0, n = skin ? skin->GetClusterCount() : 0; i < n; ++i) {
    if (ZnxCluster* cluster = skin->GetCluster(i)) clusters.Add(cluster);
  }
  // The destination's own skins go whether or not the source brings one.
  ZnxArray<ZnxDeformer*> oldSkins;
  // The skins are collected before any is destroyed, so destruction cannot disturb the indices
  // this loop walks.
  for (int32_t i = 0, n = destination->GetDeformerCount(ZnxDeformer::eSkin); i < n; ++i) {
    if (ZnxDeformer* old = destination->GetDeformer(i, ZnxDeformer::eSkin)) oldSkins.Add(old);
  }
  for (ZnxDeformer* old : oldSkins) old->Destroy();
  if (!skin) return;
  ZnxArray<ZnxCluster*> made;
  // The new clusters are made before the clone, so a failed clone has to destroy them itself.
  RemapClusters(clusters, source->GetControlPointsCount(), made, destination->GetControlPointsCount(), weights);
  ZnxSkin* clone = ZnxObjectCast<ZnxSkin>(skin->Clone(0));
  if (!clone) {
    for (ZnxCluster* cluster : made) cluster->Destroy();
    return;
  }
  ZnxArray<ZnxCluster*> cloned;
  for (int32_t i = 0, n = clone->GetClusterCount(); i < n; ++i) {
    if (ZnxCluster* cluster = clone->GetCluster(i)) cloned.Add(cluster);
  }
  // A cloned cluster is destroyed only after the clone has let go of it. One the clone still holds
  // is never destroyed.
  for (ZnxCluster* cluster : cloned) {
    if (clone->RemoveCluster(cluster)) cluster->Destroy();
  }
  for (ZnxCluster* cluster : made) clone->AddCluster(cluster);
  destination->AddDeformer(clone);
}

// Builds the cluster-by-point matrix. Cluster c is the source element, and each control point it
// names is a destination element carrying the cluster's weight. c is the array position, so a null
// cluster leaves an empty row instead of shifting later rows.
void ZnxGeometryConverter::FillClusterMatrix(const ZnxArray<ZnxCluster*>& clusters,
                                             ZnxWeightedMapping& clusterMatrix) {
  for (int32_t c = 0; c < clusters.GetCount(); ++c) {
    ZnxCluster* cluster = clusters[c];
    if (!cluster) continue;
    const int32_t* indices = cluster->GetControlPointIndices();
    const double* weights = cluster->GetControlPointWeights();
    // Indices outside the source's points are refused by the mapping.
    for (int32_t i = 0, n = cluster->GetControlPointIndicesCount(); i < n; ++i) {
      clusterMatrix.Add(c, indices[i], weights[i]);
    }
  }
}

// For each source point s that the cluster holds with weight w, and each destination d that s maps
// to with weight m, |w·m| is added to d. For example, w = 1 on s0 and 0.5 on s1, with both mapping
// to d0 at 0.5, gives d0 = 0.5 + 0.25 = 0.75. Negative weights count as positive.
void ZnxGeometryConverter::ComputeClusterWeights(int32_t cluster, const ZnxWeightedMapping& clusterMatrix,
                                                 const ZnxWeightedMapping& weights, ZnxCluster* result) {
  if (!result) return;
  const int32_t destinations = weights.GetElementCount(ZnxWeightedMapping::eDestination);
  ZnxArray<double> sums;
  sums.Resize(destinations);
  for (int32_t d = 0; d < destinations; ++d) sums[d] = 0.0;
  for (int32_t i = 0, n = clusterMatrix.GetRelationCount(ZnxWeightedMapping::eSource, cluster); i < n; ++i) {
    const ZnxWeightedMapping::Element* entry = clusterMatrix.GetRelation(ZnxWeightedMapping::eSource, cluster, i);
    if (!entry) continue;
    const int32_t s = entry->mIndex;
    for (int32_t j = 0, m = weights.GetRelationCount(ZnxWeightedMapping::eSource, s); j < m; ++j) {
      const ZnxWeightedMapping::Element* to = weights.GetRelation(ZnxWeightedMapping::eSource, s, j);
      // Entries past the mapping's destination count are skipped, so every write stays inside
      // sums.
      if (to && to->mIndex >= 0 && to->mIndex < destinations) {
        sums[to->mIndex] += std::fabs(entry->mWeight * to->mWeight);
      }
    }
  }
  // Destinations are added in ascending order. A destination whose sum is exactly zero is left
  // out, so a point reached only by zero weights gets no entry.
  for (int32_t d = 0; d < destinations; ++d) {
    if (sums[d] != 0.0) result->AddControlPointIndex(d, sums[d]);
  }
}

// Makes one new cluster over the destination's points for each non-null source cluster, as long as
// the manager is set. The first cluster's link mode decides for all of them. With no clusters, or
// a null first one, nothing is produced.
void ZnxGeometryConverter::RemapClusters(const ZnxArray<ZnxCluster*>& clusters, int32_t sourceCount,
                                         ZnxArray<ZnxCluster*>& result, int32_t destinationCount,
                                         ZnxWeightedMapping& weights) {
  (void)destinationCount;
  if (clusters.GetCount() == 0 || !clusters[0]) return;
  const int32_t mode = clusters[0]->GetLinkMode();
  // The mapping is normalised over its destination side before any weight is read. This happens in
  // place, so the caller sees the normalised mapping afterwards.
  weights.Normalize(ZnxWeightedMapping::eDestination, true);
  ZnxWeightedMapping clusterMatrix(clusters.GetCount(), sourceCount);
  FillClusterMatrix(clusters, clusterMatrix);
  // Normalised influences: a source point's weights over all clusters sum to 1.
  if (mode == 0) clusterMatrix.Normalize(ZnxWeightedMapping::eDestination, true);
  for (int32_t c = 0; c < clusters.GetCount(); ++c) {
    ZnxCluster* from = clusters[c];
    // A null source cluster or a missing manager skips this index. c still names the cluster's row
    // in clusterMatrix.
    ZnxCluster* made = from && mManager ? ZnxCluster::Create(mManager, "") : nullptr;
    if (!made) continue;
    made->SetLink(from->GetLink());
    made->SetAssociateModel(from->GetAssociateModel());
    made->SetUserData(from->GetUserDataID(), from->GetUserData());
    // Every new cluster takes the first cluster's mode, except that mode 0, the case normalised
    // above, becomes 2.
    made->SetLinkMode(mode != 0 ? mode : 2);
    made->SetTransformMatrix(from->GetTransformMatrix());
    made->SetTransformLinkMatrix(from->GetTransformLinkMatrix());
    made->SetTransformAssociateModelMatrix(from->GetTransformAssociateModelMatrix());
    ComputeClusterWeights(c, clusterMatrix, weights, made);
    result.Add(made);
  }
}

// ---- blend shapes --------------------------------------------------------------------------------

ZnxBlendShapeChannel* ZnxGeometryConverter::DestinationChannel(ZnxGeometry* source, ZnxGeometry* destination,
                                                               int32_t b, int32_t c) {
  // Returns channel c of blend shape b on the destination, creating whatever is missing. It
  // returns null when the source has no blend shape b, there is no manager, or a create or add
  // fails. Blend shapes are appended until index b exists, each named after source blend shape b.
  // Channels are appended until index c exists, each named after source channel c, or left unnamed
  // when that channel is absent. Callers use the result only as a success check.
  auto* from = ZnxObjectCast<ZnxBlendShape>(source->GetDeformer(b, ZnxDeformer::eBlendShape));
  if (!from || !mManager) return nullptr;
  auto* to = ZnxObjectCast<ZnxBlendShape>(destination->GetDeformer(b, ZnxDeformer::eBlendShape));
  while (!to) {
    ZnxBlendShape* made = ZnxBlendShape::Create(mManager, from->GetName());
    if (!made || destination->AddDeformer(made) < 0) return nullptr;
    to = ZnxObjectCast<ZnxBlendShape>(destination->GetDeformer(b, ZnxDeformer::eBlendShape));
  }
  ZnxBlendShapeChannel* fromChannel = from->GetBlendShapeChannel(c);
  while (to->GetBlendShapeChannelCount() <= c) {
    ZnxBlendShapeChannel* made = ZnxBlendShapeChannel::Create(mManager, fromChannel ? fromChannel->GetName() : "");
    if (!made || !to->AddBlendShapeChannel(made)) return nullptr;
  }
  return to->GetBlendShapeChannel(c);
}

namespace {

// A clone of the target shape with n points and a normal element by control point on layer
// 0, every weight 1; null when the clone is not a shape.
ZnxShape* ShapeCloneWithPoints(ZnxShape* shape, int32_t n) {
  ZnxShape* clone = shape ? ZnxObjectCast<ZnxShape>(shape->Clone(0)) : nullptr;
  if (!clone) return nullptr;
  clone->InitControlPoints(n);
  clone->InitNormals(n);
  ZnxGeometryConverter::SetControlPointsWeight(clone);
  ZnxGeometryConverter::SetNormalsWeight(clone);
  return clone;
}

}  // namespace

// For each target shape in each channel of each source blend shape, the shape's points are fed to
// the evaluator as a u-by-v control grid. The evaluator writes positions and normals straight into
// a clone sized to its output. The clone is appended to the matching destination channel with the
// shape's full weight, or 100 when the channel has none.
void ZnxGeometryConverter::TransferBlendShapesByEvaluator(ZnxGeometry* source, ZnxMesh* destination,
                                                          ZnxSurfaceEvaluator& evaluator, int32_t uCount,
                                                          int32_t vCount) {
  if (!source || !destination) return;
  for (int32_t b = 0, blends = source->GetDeformerCount(ZnxDeformer::eBlendShape); b < blends; ++b) {
    auto* blend = ZnxObjectCast<ZnxBlendShape>(source->GetDeformer(b, ZnxDeformer::eBlendShape));
    for (int32_t c = 0, channels = blend ? blend->GetBlendShapeChannelCount() : 0; c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
      if (!channel || !DestinationChannel(source, destination, b, c)) continue;
      for (int32_t t = 0, shapes = channel->GetTargetShapeCount(); t < shapes; ++t) {
        ZnxShape* shape = channel->GetTargetShape(t);
        // The evaluator reads u·v points: a shape holding fewer is not evaluated.
        if (!shape || static_cast<int64_t>(uCount) * vCount > shape->GetControlPointsCount()) continue;
        evaluator.SetControlPoints(shape->GetControlPoints(), uCount, vCount);
        // The output size is read from the evaluator after the control points are set. It is
        // computed in 64 bits, so the product cannot overflow before the check below.
        const int64_t count = static_cast<int64_t>(evaluator.GetUVertexCount()) * evaluator.GetVVertexCount();
        // Only a count between 0 and kMaxVertexCount is narrowed to int32 for the clone.
        if (count < 0 || count > ZnxSurfaceEvaluator::kMaxVertexCount) continue;
        ZnxShape* clone = ShapeCloneWithPoints(shape, static_cast<int32_t>(count));
        if (!clone) continue;
        ZnxLayer* layer = clone->GetLayer(0);
        ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
        ZnxVector4* normalValues =
            normals ? normals->GetDirectArray().GetLocked(ZnxLayerElementArray::eReadWriteLock) : nullptr;
        evaluator.SetPositionBuffer(clone->GetControlPoints());
        evaluator.SetNormalBuffer(normalValues);
        evaluator.Evaluate(nullptr);
        // Both buffers are cleared after evaluation, so the evaluator keeps no pointer into the
        // clone, whose normal lock is released next.
        evaluator.SetPositionBuffer(nullptr);
        evaluator.SetNormalBuffer(nullptr);
        if (normalValues) normals->GetDirectArray().Release(&normalValues);
        const double* fullWeights = channel->GetTargetShapeFullWeights();
        destination->AddShape(b, c, clone, fullWeights ? fullWeights[t] : 100.0);
      }
    }
  }
}

// Each destination point d is the sum of weight times target point over the mapping entries
// arriving at d, with the weights taken as given and not normalised. A point with no entries, or
// one past the mapping's destination count, ends as (0, 0, 0, 1), and every w is 1. For example,
// s0 = (2, 4, 6) and s1 = (10, 20, 30), each weighted 0.5 into d0, give (6, 12, 18).
void ZnxGeometryConverter::TransferBlendShapesByMatrix(ZnxGeometry* source, ZnxGeometry* destination,
                                                       const ZnxWeightedMapping& weights) {
  if (!source || !destination) return;
  const int32_t n = destination->GetControlPointsCount();
  const int32_t lines = weights.GetElementCount(ZnxWeightedMapping::eDestination);
  for (int32_t b = 0, blends = source->GetDeformerCount(ZnxDeformer::eBlendShape); b < blends; ++b) {
    auto* blend = ZnxObjectCast<ZnxBlendShape>(source->GetDeformer(b, ZnxDeformer::eBlendShape));
    for (int32_t c = 0, channels = blend ? blend->GetBlendShapeChannelCount() : 0; c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
      if (!channel || !DestinationChannel(source, destination, b, c)) continue;
      for (int32_t t = 0, shapes = channel->GetTargetShapeCount(); t < shapes; ++t) {
        ZnxShape* shape = channel->GetTargetShape(t);
        // The clone has the destination's point count, not the shape's.
        ZnxShape* clone = ShapeCloneWithPoints(shape, n);
        if (!clone) continue;
        const ZnxVector4* from = shape->GetControlPoints();
        const int32_t fromCount = shape->GetControlPointsCount();
        ZnxVector4* to = clone->GetControlPoints();
        for (int32_t d = 0; d < n; ++d) {
          double x = 0, y = 0, z = 0;
          for (int32_t i = 0, m = d < lines ? weights.GetRelationCount(ZnxWeightedMapping::eDestination, d) : 0;
               i < m; ++i) {
            const ZnxWeightedMapping::Element* e = weights.GetRelation(ZnxWeightedMapping::eDestination, d, i);
            // A shape with fewer points than the source is read only within its size.
            if (!e || e->mIndex < 0 || e->mIndex >= fromCount) continue;
            x += e->mWeight * from[e->mIndex][0];
            y += e->mWeight * from[e->mIndex][1];
            z += e->mWeight * from[e->mIndex][2];
          }
          to[d] = ZnxVector4(x, y, z, 1.0);
        }
        const double* fullWeights = channel->GetTargetShapeFullWeights();
        destination->AddShape(b, c, clone, fullWeights ? fullWeights[t] : 100.0);
      }
    }
  }
}

// Destroys every blend shape of the geometry, together with its channels and the curve nodes
// feeding each channel's DeformPercent. Curves are always disconnected. With cleanUp set, a curve
// is also destroyed once it has no sources and at most one destination left.
void ZnxGeometryConverter::RemoveBlendShapes(ZnxGeometry* geometry, bool cleanUp) {
  if (!geometry) return;
  // Lists first: each object is visited once even should a destruction leave a link behind.
  ZnxArray<ZnxBlendShape*> blends;
  for (int32_t b = 0, n = geometry->GetDeformerCount(ZnxDeformer::eBlendShape); b < n; ++b) {
    if (auto* blend = ZnxObjectCast<ZnxBlendShape>(geometry->GetDeformer(b, ZnxDeformer::eBlendShape))) {
      blends.Add(blend);
    }
  }
  ZnxObjectFilterRef curveNodes = ZnxObjectFilter::OfClass(ZnxAnimCurveNode::ClassId);
  for (ZnxBlendShape* blend : blends) {
    ZnxArray<ZnxBlendShapeChannel*> channels;
    for (int32_t c = 0, n = blend->GetBlendShapeChannelCount(); c < n; ++c) {
      if (ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c)) channels.Add(channel);
    }
    for (ZnxBlendShapeChannel* channel : channels) {
      ZnxArray<ZnxAnimCurveNode*> nodes;
      for (int32_t i = 0, n = channel->DeformPercent.CountSourcesMatching(curveNodes.Get()); i < n; ++i) {
        ZnxObject* node = channel->DeformPercent.GetSourceMatching(curveNodes.Get(), i);
        if (auto* curveNode = ZnxObjectCast<ZnxAnimCurveNode>(node)) nodes.Add(curveNode);
      }
      for (ZnxAnimCurveNode* curveNode : nodes) {
        for (int32_t k = 0, count = curveNode->GetChannelCount(); k < count; ++k) {
          ZnxArray<ZnxAnimCurve*> curves;
          for (int32_t i = 0, n = curveNode->GetCurveCount(k); i < n; ++i) {
            if (ZnxAnimCurve* curve = curveNode->GetCurve(k, i)) curves.Add(curve);
          }
          for (ZnxAnimCurve* curve : curves) {
            curveNode->DisconnectFromChannel(curve, k);
            const ZnxProperty& root = curve->GetRootProperty();
            // A single remaining destination, such as the scene in the tests, does not keep the
            // curve; a second user does.
            if (cleanUp && root.CountSources() == 0 && root.CountDestinations() <= 1) curve->Destroy();
          }
        }
        curveNode->Destroy();
      }
      channel->Destroy();
    }
    blend->Destroy();
  }
}

// Replaces points with points[indices[i]] for each i, so the result follows indices in length and
// order, repeats included. An index outside the array gives (0, 0, 0, 1). The separate array is
// needed because writing in place would overwrite entries still to be read. For example, indices
// 2, 2, 0, 7, −1 over three points give points 2, 2, 0 and then two defaults.
void ZnxGeometryConverter::GatherControlPoints(ZnxArray<ZnxVector4>& points, const ZnxArray<int32_t>& indices) {
  ZnxArray<ZnxVector4> gathered;
  gathered.Resize(indices.GetCount());
  for (int32_t i = 0; i < indices.GetCount(); ++i) {
    const int32_t at = indices[i];
    gathered[i] = at >= 0 && at < points.GetCount() ? points[at] : ZnxVector4(0, 0, 0, 1);
  }
  points = gathered;
}
