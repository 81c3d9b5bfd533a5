// The bind and rest poses of a native file: one entry per "PoseNode", naming its node by id
// (7.x) or by declared name (6.x).

#include <algorithm>
#include <cstdint>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_pose.h"

bool ZnxNativeReaderB::ReadPose(ZnxScene* /*scene*/, ZnxPose* pose, bool bind) {
  ZnxFieldStream* stream = GetStream();
  if (!pose || !stream) return false;
  ReadPropertiesOnly(pose);
  // The stated count may be anything; only the entries the block holds are walked.
  const int32_t count = std::min(stream->ReadIntField("NbPoseNodes", 0), stream->GetFieldCount("PoseNode"));
  for (int32_t i = 0; i < count; ++i) {
    if (!stream->OpenFieldOccurrence("PoseNode", i)) continue;
    if (stream->EnterBlock()) {
      // 6.x files name the node by its declared name, 7.x files by its id.
      const bool six = IsNativeSixLayout(stream);
      const ZnxString declared = six ? ZnxString(stream->ReadStringField("Node", "")) : ZnxString();
      const int64_t id = six ? -1 : stream->ReadInt64Field("Node", 0);
      ZnxMatrix matrix;
      if (stream->OpenField("Matrix")) {
        ReadDoubleArrayInto(stream, matrix.Data(), 16);
        stream->CloseField();
      }
      const bool local = !bind && stream->ReadIntField("Local", 0) != 0;
      ZnxObject* found = id != -1 ? mContext->FindObject(id) : nullptr;
      if (six && mContext->mDeclaredNames) {
        const auto it = mContext->mDeclaredNames->find(declared.Buffer());
        found = it != mContext->mDeclaredNames->end() ? it->second : nullptr;
      }
      if (auto* node = ZnxObjectCast<ZnxNode>(found)) pose->Add(node, matrix, local, true);
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  return true;
}
