// The 7.x sections of bind and rest poses, containers and scene references.

#include "sdk/foundation/znx_matrix.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene_reference.h"
#include "sdk/shading/znx_pose.h"

// Writes the node count, then one PoseNode block per node with its id and its 16-value matrix. The
// pose must be non-null, and the result is always true.
bool ZnxNativeWriterB::WritePoseNodes(ZnxPose* pose) {
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* s = c.mStream;
  const int32_t count = pose->GetCount();
  const bool rest = !pose->IsBindPose();
  s->WriteIntField("NbPoseNodes", count);
  for (int32_t i = 0; i < count; ++i) {
    s->BeginField("PoseNode");
    s->BeginBlock();
    s->WriteInt64Field("Node", c.GetObjectId(pose->GetNode(i)));
    s->BeginField("Matrix");
    s->WriteDoubleArray(16, pose->GetMatrix(i).Data());
    s->EndField();
    // Only rest poses carry the Local flag, written as 1 or 0.
    if (rest) s->WriteIntField("Local", pose->IsLocalMatrix(i) ? 1 : 0);
    s->EndBlock();
    s->EndField();
  }
  return true;
}

// A refused header returns false with nothing written. Otherwise the block holds the Type, the
// version, the pose's properties and then its node list, in that order.
bool ZnxNativeWriterB::WritePose(ZnxPose* pose) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!pose) return false;
  // The pose's type name is its kind: "BindPose" or "RestPose".
  if (!c.WriteObjectHeader(pose, "Pose", pose->GetTypeName())) return false;
  ZnxFieldStream* s = c.mStream;
  s->BeginBlock();
  s->WriteStringField("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
  s->WriteIntField("Version", 100);
  c.WriteObjectWithProgress(pose);
  WritePoseNodes(pose);
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxNativeWriterB::WriteContainer(ZnxContainer* container) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!container) return false;
  const char* kind = container->GetKindName();
  if (!c.WriteObjectHeader(container, "Container", kind ? kind : "")) return false;
  // Templates are embedded only when the EMBEDDED option is on, and only after the container's
  // properties.
  const bool embed = c.Option("EMBEDDED", false);
  c.mStream->BeginBlock();
  c.mStream->WriteIntField("Version", 100);
  c.WriteObjectWithProgress(container);
  if (embed) c.WriteContainerTemplates(container);
  c.mStream->EndBlock();
  c.mStream->EndField();
  return true;
}

// Same frame as a container (header, version 100, properties) with no template step.
bool ZnxNativeWriterB::WriteSceneReference(ZnxSceneReference* reference) {
  ZnxNativeWriterBCore& c = *mCore;
  if (!reference) return false;
  const char* kind = reference->GetKindName();
  if (!c.WriteObjectHeader(reference, "SceneReference", kind ? kind : "")) return false;
  c.mStream->BeginBlock();
  c.mStream->WriteIntField("Version", 100);
  c.WriteObjectWithProgress(reference);
  c.mStream->EndBlock();
  c.mStream->EndField();
  return true;
}
