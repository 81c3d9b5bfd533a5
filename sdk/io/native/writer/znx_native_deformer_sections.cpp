// The 7.x "Deformer" sections: skins, clusters, vertex-cache deformers, blend shapes and
// their channels, told apart by their type names.

#include <algorithm>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// The header and the opening of the block; false when the header is refused.
bool DeformerBegin(ZnxNativeWriterBCore& c, ZnxObject* deformer, int32_t version) {
  // A null kind name is written as an empty string.
  const char* kind = deformer->GetKindName();
  // When the header is refused nothing is written, and the callers skip the deformer while still
  // returning true.
  if (!c.WriteObjectHeader(deformer, "Deformer", kind ? kind : "")) return false;
  c.mStream->BeginBlock();
  c.mStream->WriteIntField("Version", version);
  // The object's own data comes right after "Version", ahead of any fields the caller adds.
  c.WriteObjectWithProgress(deformer);
  return true;
}

void DeformerEnd(ZnxNativeWriterBCore& c) {
  c.mStream->EndBlock();
  c.mStream->EndField();
}

void DeformerIntArrayField(ZnxFieldStream* s, const char* name, int32_t count, const int32_t* values) {
  // An empty or null array writes no field at all, which is why a cluster without points has no
  // "Indexes".
  if (count <= 0 || !values) return;
  s->BeginField(name);
  s->WriteIntArray(count, values);
  s->EndField();
}

// The sixteen values of a matrix, row by row.
void DeformerMatrixField(ZnxFieldStream* s, const char* name, const ZnxAffineMatrix& matrix) {
  s->BeginField(name);
  s->WriteDoubleArray(16, matrix.Data());
  s->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteSkin(ZnxSkin* skin) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!skin || !DeformerBegin(c, skin, 101)) return true;
  ZnxFieldStream* s = c.mStream;
  s->WriteDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy());
  // Skinning type, indices and blend weights are written only for versions above 201100; the test
  // shows 201100 writing only "Version" and "Link_DeformAcuracy".
  if (GetVersionNumber() > 201100) {
    const int32_t type = skin->GetSkinningType();
    // A type other than 1, 2 or 3 writes no "SkinningType" field.
    if (type == 1) s->WriteStringField("SkinningType", "Linear");
    if (type == 2) s->WriteStringField("SkinningType", "DualQuaternion");
    if (type == 3) s->WriteStringField("SkinningType", "Blend");
    const int32_t count = skin->GetControlPointIndicesCount();
    DeformerIntArrayField(s, "Indexes", count, skin->GetControlPointIndices());
    // Blend weights go out only for the Blend type, with as many values as there are indices.
    if (type == 3) WriteDoubleArrayField("BlendWeights", count, skin->GetControlPointBlendWeights());
  }
  DeformerEnd(c);
  return true;
}

bool ZnxNativeWriterB::WriteCluster(ZnxCluster* cluster) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!cluster || !DeformerBegin(c, cluster, 100)) return true;
  ZnxFieldStream* s = c.mStream;
  const int32_t mode = cluster->GetLinkMode();
  // A mode other than 1 or 2 writes no "Mode" field; the test's mode-0 cluster has none.
  if (mode == 1) s->WriteStringField("Mode", "Additive");
  if (mode == 2) s->WriteStringField("Mode", "Total1");
  // "UserData" is always written as two strings, which may be empty.
  s->BeginField("UserData");
  s->WriteString(cluster->GetUserDataID());
  s->WriteString(cluster->GetUserData());
  s->EndField();
  const int32_t count = cluster->GetControlPointIndicesCount();
  DeformerIntArrayField(s, "Indexes", count, cluster->GetControlPointIndices());
  WriteDoubleArrayField("Weights", count, cluster->GetControlPointWeights());
  const ZnxAffineMatrix link = cluster->GetTransformLinkMatrix();
  const ZnxAffineMatrix inverseLink = link.Inverse();
  // Transform is the inverse of the link matrix times the cluster's transform; with the identity
  // as link it goes out unchanged.
  DeformerMatrixField(s, "Transform", inverseLink.Multiply(cluster->GetTransformMatrix()));
  DeformerMatrixField(s, "TransformLink", link);
  const ZnxProperty reference = cluster->FindProperty("SrcModelReference");
  // "AssociateModel" is written only when "SrcModelReference" has a node as its source, and it
  // uses the same inverse-link product.
  if (reference.IsValid() && reference.GetSourceMatching(ZnxObjectFilter::OfClass(ZnxNode::ClassId).Get(), 0)) {
    s->BeginField("AssociateModel");
    s->BeginBlock();
    DeformerMatrixField(s, "Transform", inverseLink.Multiply(cluster->GetTransformAssociateModelMatrix()));
    s->EndBlock();
    s->EndField();
  }
  if (cluster->IsTransformParentSet()) DeformerMatrixField(s, "TransformParent", cluster->GetTransformParentMatrix());
  DeformerEnd(c);
  return true;
}

bool ZnxNativeWriterB::WriteVertexCacheDeformer(ZnxVertexCacheDeformer* deformer) {
  if (deformer && DeformerBegin(*mCore, deformer, 100)) DeformerEnd(*mCore);
  return true;
}

bool ZnxNativeWriterB::WriteBlendShape(ZnxBlendShape* shape) {
  if (shape && DeformerBegin(*mCore, shape, 100)) DeformerEnd(*mCore);
  return true;
}

bool ZnxNativeWriterB::WriteBlendShapeChannel(ZnxBlendShapeChannel* channel) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!channel || !DeformerBegin(c, channel, 100)) return true;
  // "DeformPercent" is read from the property as a double.
  c.mStream->WriteDoubleField("DeformPercent", channel->FindProperty("DeformPercent").Get<double>());
  // Never more weights than the channel holds, whatever its shape count says.
  const int32_t count = std::min(channel->GetTargetShapeCount(), channel->GetFullWeightCount());
  WriteDoubleArrayField("FullWeights", count, channel->GetTargetShapeFullWeights());
  DeformerEnd(c);
  return true;
}
