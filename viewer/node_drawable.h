#pragma once
// A node's drawable: writes its world matrix to the per-node constants (b3) when drawn.
#include "viewer/node_display_object.h"

class GpuBuffer;
class GpuContext;

class NodeDrawable : public NodeDisplayObject {
 public:
  NodeDrawable(ZnxNode* node, ViewerCore* core);
  bool Draw() override;

 private:
  GpuContext* mContext = nullptr;
  GpuBuffer* mCbPerNode = nullptr;
};
