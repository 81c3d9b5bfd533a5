/*
 * Gives a skin two things the renderer uses. The constructor picks, once, up to four weighted bone
 * influences for each control point. Each update recomputes one matrix per linked cluster. A
 * cluster's bone number is its position in the walk that SkinForEachLinkedCluster makes over every
 * skin deformer of the mesh, skipping clusters without a link. The influence pass and the matrix
 * pass must therefore walk in the same order. Update fills the matrices for rigid and linear
 * skins, then either leaves them for SkinDrawable to upload or blends the mesh display's vertices
 * into the target copy on the CPU.
 */
#include "viewer/skin_display_object.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/mesh_display_object.h"
#include "viewer/node_display_object.h"
#include "viewer/scene_constant_buffers.h"
#include "viewer/vertex_format.h"

namespace {

// The node's geometric offset (translation, rotation and scaling at index 0) as one matrix; a null
// node gives the default matrix.
ZnxAffineMatrix SkinGeometricMatrix(ZnxNode* node) {
  if (!node) return ZnxAffineMatrix();
  return ZnxAffineMatrix(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                         node->GetGeometricScaling(0));
}

// The node's global transform at the time, through its display object.
ZnxAffineMatrix SkinNodeWorld(SceneRenderer* renderer, ZnxNode* node, const ZnxTime& time) {
  // A node with a display object is updated to the time first, so GetWorld reflects that time; the
  // cast assumes a node's display object is a NodeDisplayObject.
  SceneDisplayObject* display = renderer && node ? renderer->GetDisplayObject(node) : nullptr;
  // With no renderer, or a node the renderer has no display object for, the global transform is
  // evaluated straight from the node.
  if (!display) return node ? node->EvaluateGlobalTransform(time, 0, false, false) : ZnxAffineMatrix();
  display->Update(time);
  return static_cast<NodeDisplayObject*>(display)->GetWorld();
}

// Every skin of the mesh, in order.
template <typename Visit>
void SkinForEachLinkedCluster(ZnxMesh* mesh, Visit visit) {
  if (!mesh) return;
  int32_t skinCount = mesh->GetDeformerCount(ZnxDeformer::eSkin);
  // Only visited clusters are counted, so bone numbers are dense and run on across skins: clusters
  // [linked, unlinked, linked] in one skin become bones 0 and 1, and the next skin starts at 2.
  int32_t number = 0;
  for (int32_t s = 0; s < skinCount; ++s) {
    ZnxSkin* skin = static_cast<ZnxSkin*>(mesh->GetDeformer(s, ZnxDeformer::eSkin));
    if (!skin) continue;
    for (int32_t c = 0; c < skin->GetClusterCount(); ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (!cluster || !cluster->GetLink()) continue;
      visit(number++, cluster);
    }
  }
}

}  // namespace

SkinDisplayObject::SkinDisplayObject(ZnxSkin* skin, ViewerCore* core) : SceneDisplayObject(skin, core) {
  if (!skin) return;
  ZnxGeometry* geometry = skin->GetGeometry();
  mMesh = geometry ? ZnxObjectCast<ZnxMesh>(geometry) : nullptr;
  int32_t linked = 0;
  // The first walk only counts linked clusters, to size the matrix palette.
  SkinForEachLinkedCluster(mMesh, [&](int32_t, ZnxCluster*) { ++linked; });
  if (linked == 0) return;
  // The palette stops at 255 so that bytes 0..254 name bones and 255 stays free for "none".
  // Clusters numbered 255 or more still get influences below, but they have no matrix.
  mClusterCount = linked < kMaxClusters ? linked : kMaxClusters;
  mMatrices = static_cast<ZnxAffineMatrix*>(ZnxMalloc(sizeof(ZnxAffineMatrix) * size_t(mClusterCount)));
  mControlPointCount = mMesh->GetControlPointsCount();
  if (mControlPointCount > 0) {
    mInfluences = static_cast<Influence*>(ZnxMalloc(sizeof(Influence) * size_t(mControlPointCount)));
  }
  // If either allocation fails, a zero cluster count makes Update and Draw return false; the
  // destructor frees whichever block was allocated.
  if (!mMatrices || (mControlPointCount > 0 && !mInfluences)) {
    mClusterCount = 0;
    SetValid(false);
    return;
  }
  // ZnxMalloc returns raw memory, so each matrix is constructed in place.
  for (int32_t i = 0; i < mClusterCount; ++i) new (&mMatrices[i]) ZnxAffineMatrix();
  for (int32_t p = 0; p < mControlPointCount; ++p) {
    for (int32_t i = 0; i < kMaxInfluences; ++i) {
      // Empty slots hold bone -1 and weight 0, so any positive weight outranks them in the
      // insertion below.
      mInfluences[p].bones[i] = -1;
      mInfluences[p].weights[i] = 0.0f;
    }
  }
  SkinForEachLinkedCluster(mMesh, [&](int32_t bone, ZnxCluster* cluster) {
    int32_t count = cluster->GetControlPointIndicesCount();
    const int32_t* indices = cluster->GetControlPointIndices();
    const double* weights = cluster->GetControlPointWeights();
    if (!indices || !weights) return;
    for (int32_t n = 0; n < count; ++n) {
      int32_t p = indices[n];
      float w = static_cast<float>(weights[n]);
      // A negative weight never beats an empty slot's 0, so it is never inserted either.
      if (p < 0 || p >= mControlPointCount || w == 0.0f) continue;
      Influence& record = mInfluences[p];
      // The four heaviest, largest first; an equal weight keeps the earlier bone first.
      for (int32_t i = 0; i < kMaxInfluences; ++i) {
        // Insertion into the sorted record: with weights [0.5, 0.3, 0, 0], a new 0.4 lands at
        // index 1, giving [0.5, 0.4, 0.3, 0]. A full record drops its lightest entry, or drops the
        // new weight if that is the smallest.
        if (record.weights[i] < w) {
          for (int32_t m = kMaxInfluences - 1; m > i; --m) {
            record.bones[m] = record.bones[m - 1];
            record.weights[m] = record.weights[m - 1];
          }
          record.bones[i] = bone;
          record.weights[i] = w;
          break;
        }
      }
    }
  });
  // The link mode is read from this skin's first cluster, linked or not; it is 0 when the skin has
  // no clusters.
  ZnxCluster* first = skin->GetClusterCount() > 0 ? skin->GetCluster(0) : nullptr;
  mLinkMode = first ? first->GetLinkMode() : 0;
}

SkinDisplayObject::~SkinDisplayObject() {
  ZnxFree(mInfluences);
  ZnxFree(mMatrices);
}

// CPU blending in Update needs both pointers, and a set target also forces CPU blending under
// hardware skinning.
void SkinDisplayObject::SetTarget(VertexData* target, MeshDisplayObject* mesh) {
  mTarget = target;
  mMeshDisplay = mesh;
}

// Null when the point is out of range, or when the constructor returned before building
// influences.
const SkinDisplayObject::Influence* SkinDisplayObject::GetInfluence(int32_t controlPoint) const {
  if (!mInfluences || controlPoint < 0 || controlPoint >= mControlPointCount) return nullptr;
  return &mInfluences[controlPoint];
}

void SkinDisplayObject::FetchBlendIndices(int32_t controlPoint, uint8_t* bytes) const {
  const Influence* record = GetInfluence(controlPoint);
  for (int32_t i = 0; i < kMaxInfluences; ++i) {
    int32_t bone = record ? record->bones[i] : -1;
    bytes[i] = (bone < 0 || bone >= kMaxClusters) ? 255 : static_cast<uint8_t>(bone);
  }
}

void SkinDisplayObject::FetchBlendWeights(int32_t controlPoint, uint8_t* bytes) const {
  const Influence* record = GetInfluence(controlPoint);
  for (int32_t i = 0; i < kMaxInfluences; ++i) {
    // Dropped slots get weight 0 to match their 255 index. Weights are not renormalised and are
    // truncated, so the bytes can sum below 255: 0.7 and 0.3 give 178 and 76.
    bool dropped = !record || record->bones[i] < 0 || record->bones[i] >= kMaxClusters;
    float w = dropped ? 0.0f : record->weights[i] * 255.0f;
    bytes[i] = static_cast<uint8_t>(w < 0.0f ? 0.0f : w > 255.0f ? 255.0f : w);
  }
}

void SkinDisplayObject::ComputeClusterMatrices(const ZnxTime& time) {
  SceneRenderer* renderer = GetRenderer();
  ZnxNode* meshNode = mMesh ? mMesh->GetNode(0) : nullptr;
  // The mesh node's current world; its inverse brings link motion back into the mesh's own space.
  ZnxAffineMatrix g = SkinNodeWorld(renderer, meshNode, time);
  ZnxAffineMatrix gInverse = g.Inverse();
  ZnxAffineMatrix meshGeometric = SkinGeometricMatrix(meshNode);
  if (mLinkMode == ZnxCluster::eAdditive) {
    for (int32_t i = 0; i < mClusterCount; ++i) mMatrices[i].SetIdentity();
  }
  SkinForEachLinkedCluster(mMesh, [&](int32_t bone, ZnxCluster* cluster) {
    // Clusters numbered past the 255-entry palette have no matrix slot.
    if (bone >= mClusterCount) return;
    ZnxAffineMatrix r = cluster->GetTransformMatrix() * meshGeometric;
    ZnxAffineMatrix b = cluster->GetTransformLinkMatrix();
    ZnxAffineMatrix l = SkinNodeWorld(renderer, cluster->GetLink(), time);
    ZnxNode* associate = cluster->GetAssociateModel();
    // Additive mode with an associate model also factors in the associate's current world and
    // geometric offsets.
    if (mLinkMode == ZnxCluster::eAdditive && associate) {
      ZnxAffineMatrix bPrime = b * SkinGeometricMatrix(cluster->GetLink());
      ZnxAffineMatrix a = cluster->GetTransformAssociateModelMatrix() * SkinGeometricMatrix(associate);
      ZnxAffineMatrix ag = SkinNodeWorld(renderer, associate, time);
      mMatrices[bone] = r.Inverse() * a * ag.Inverse() * l * bPrime.Inverse() * r;
    } else {
      // The bind-space point (R, then the inverse of the link's bind matrix B) is carried by the
      // link's current world L, and is then expressed relative to the mesh world.
      mMatrices[bone] = gInverse * l * (b.Inverse() * r);
    }
  });
}

bool SkinDisplayObject::Update(const ZnxTime& time) {
  // Zero when there were no linked clusters or an allocation failed.
  if (mClusterCount == 0) return false;
  ZnxSkin* skin = static_cast<ZnxSkin*>(GetObject());
  int32_t type = skin ? skin->GetSkinningType() : 1;
  // Dual-quaternion and blended skins keep their identity matrices: the bind shape.
  if (type == ZnxSkin::eRigid || type == ZnxSkin::eLinear) ComputeClusterMatrices(time);
  SceneRenderer* renderer = GetRenderer();
  // Hardware skinning with no CPU target: the matrices reach the GPU in SkinDrawable::Draw and
  // nothing is blended here.
  if (renderer && renderer->IsHardwareSkinning() && !mTarget) return true;
  if (!mTarget || !mMeshDisplay) return false;
  VertexData* source = mMeshDisplay->GetVertexData(false);
  if (!source) return false;
  return BlendVertices(*source, *mTarget, mMeshDisplay->IsIndexed());
}

bool SkinDisplayObject::BlendVertices(const VertexData& source, VertexData& target, bool indexed) const {
  const VertexFormat& format = source.GetFormat();
  // Offsets of position, normal, tangent and binormal at usage index 0; -1 marks an absent kind.
  const int32_t kinds[4] = {kSemanticPosition, kSemanticNormal, kSemanticTangent, kSemanticBinormal};
  int32_t offsets[4];
  int32_t present = 0;
  for (int32_t i = 0; i < 4; ++i) {
    const VertexFormat::Entry* entry = format.FindElement(kinds[i], 0);
    offsets[i] = entry ? entry->offset : -1;
    if (entry) ++present;
  }
  // With fewer than two of the four kinds, the target is left untouched and the call still
  // succeeds.
  if (present < 2) return true;
  // Only position and normal are blended unless all four kinds exist. With position, normal and
  // tangent, a weighted vertex's tangent is not written here.
  int32_t blended = present >= 4 ? 4 : 2;
  // The shorter of the two vertex blocks bounds the loop.
  uint32_t count = source.GetVertexCount() < target.GetVertexCount() ? source.GetVertexCount() : target.GetVertexCount();
  const int32_t* polygonVertices = mMesh ? mMesh->GetPolygonVertices() : nullptr;
  int32_t polygonVertexCount = mMesh ? mMesh->GetPolygonVertexCount() : 0;
  const float* src = source.GetVertexData();
  uint32_t stride = source.GetStrideBytes() / 4;
  for (uint32_t v = 0; v < count; ++v) {
    int32_t c = static_cast<int32_t>(v);
    if (!indexed) {
      // Corner j mod 3 of polygon j div 3: the triangulated mesh's polygon-vertex array.
      c = (polygonVertices && static_cast<int32_t>(v) < polygonVertexCount) ? polygonVertices[v] : -1;
    }
    const float* in = src + size_t(v) * stride;
    float* out = target.GetVertex(v);
    const Influence* record = GetInfluence(c);
    if (!out) return false;
    // Vertices without influences copy every present kind unchanged.
    if (!record || record->bones[0] < 0) {
      for (int32_t e = 0; e < 4; ++e) {
        if (offsets[e] >= 0) std::memcpy(out + offsets[e], in + offsets[e], 3 * sizeof(float));
      }
      continue;
    }
    double sums[4][3] = {};
    double weightSum = 0.0;
    for (int32_t i = 0; i < kMaxInfluences; ++i) {
      int32_t bone = record->bones[i];
      if (bone < 0) break;
      double w = record->weights[i];
      // Bones past the palette have no matrix: their influence is dropped.
      if (w <= 0.0 || bone >= mClusterCount) continue;
      // All sixteen elements scaled (the SDK's scalar product leaves the translation out).
      ZnxAffineMatrix m = mMatrices[bone];
      for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 4; ++c) m[r][c] *= w;
      }
      for (int32_t e = 0; e < blended; ++e) {
        if (offsets[e] < 0) continue;
        // From the normal on, row 3 is replaced so that direction vectors take no translation; the
        // tangent and binormal reuse this modified matrix.
        if (e == 1) m.SetRow(3, ZnxVector4(0, 0, 0, 1));
        const float* p = in + offsets[e];
        ZnxVector4 r = m.MultiplyPoint(ZnxVector4(p[0], p[1], p[2], 1.0));
        for (int32_t n = 0; n < 3; ++n) sums[e][n] += r[n];
      }
      weightSum += w;
    }
    // Renormalises when the kept weights do not sum to 1: weights 0.6 and 0.2 (a third bone
    // dropped past the palette) sum to 0.8, so the scale is 1.25.
    double scale = (weightSum != 0.0 && weightSum != 1.0) ? 1.0 / weightSum : 1.0;
    for (int32_t e = 0; e < blended; ++e) {
      if (offsets[e] < 0) continue;
      for (int32_t n = 0; n < 3; ++n) out[offsets[e] + n] = static_cast<float>(sums[e][n] * scale);
    }
  }
  return true;
}

SkinDrawable::SkinDrawable(ZnxSkin* skin, ViewerCore* core) : SkinDisplayObject(skin, core) {
  // Only a D3D11 renderer supplies the context and per-skin buffer; otherwise both stay null, and
  // Draw skips the upload but still returns true.
  D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
  if (renderer) {
    mContext = renderer->GetContext();
    mTbPerSkin = renderer->GetPerSkinBuffer();
  }
}

bool SkinDrawable::Draw() {
  if (GetLinkedClusterCount() == 0) return false;
  SceneRenderer* renderer = GetRenderer();
  // Without hardware skinning the CPU blend in Update did the work, so there is nothing to upload.
  if (!renderer || !renderer->IsHardwareSkinning() || !mContext || !mTbPerSkin) return true;
  // One block for every skin: a frame allocates nothing.
  static TbPerSkin constants;
  const ZnxAffineMatrix* matrices = GetClusterMatrices();
  for (int32_t i = 0; i < GetLinkedClusterCount(); ++i) {
    // Each matrix is written as floats, transposed, into the shared block.
    ToFloatMatrixTransposed(matrices[i].Data(), constants.gClusterMatrices[i]);
  }
  constants.gClusterMode = GetLinkMode();
  WriteBuffer(mTbPerSkin, sizeof(constants), &constants, mContext);
  // The buffer is written before binding, at vertex-stage slot 6.
  mContext->SetConstantBuffer(GpuStage::kVertex, 6, mTbPerSkin);
  return true;
}
