// libFuzzer target: reads arbitrary bytes as a native file holding "Channel" records and
// rebuilds channel trees from them, fresh and into an existing transform tree.

#include <cstddef>
#include <cstdint>

#include "fuzz/type_check_cache.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"

// Fuzzes channel-tree reading, taking byte 0 as flags and the rest as the stream: bit 0 goes to
// the stream's constructor, bit 1 sets version-7 mode, bit 2 is the defaults-only flag both passes
// share, and bit 3 goes only to ReadChannel. A first pass retrieves and destroys whole trees until
// none is returned. A second pass reads channels into a "Take" root that already holds three
// transform children.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1) return 0;
  CurveCorePools::Init();
  ZnxStatus status;
  ZnxFieldStream stream(&status, data[0] & 1);
  stream.SetVersion7Mode(data[0] & 2);
  if (!stream.OpenMemory(data + 1, static_cast<int64_t>(size - 1))) return 0;
  const bool defaultsOnly = data[0] & 4;
  while (CurveChannelNode* tree = CurveChannelStorage::RetrieveTree(&stream, defaultsOnly, true)) {
    CurveChannelNode::Destroy(tree);
  }
  // The second pass goes back to the stream's first section, so it reads the same bytes again,
  // this time into an existing tree.
  stream.ResetSection();
  stream.OpenFirstSection();
  CurveChannelNode* root = CurveChannelNode::Create("Take", nullptr);
  for (const char* type : {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"}) {
    root->Add(CurveChannelNode::CreateByTypeName(type, type, type));
  }
  // The loop has no body because ReadChannel puts what it reads under root, and the loop stops at
  // its first false.
  while (CurveChannelStorage::ReadChannel(&stream, root, defaultsOnly, data[0] & 8, true)) {
  }
  CurveChannelNode::Destroy(root);
  return 0;
}
