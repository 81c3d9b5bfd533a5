/*
 * Adds drawing to a node's display object for the D3D11 renderer. The constructor caches the
 * renderer's context and per-node constant buffer, and Draw uploads the world matrix to vertex
 * slot 3. With any other renderer both pointers stay null and Draw only reports success.
 */
#include "viewer/node_drawable.h"

#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/scene_constant_buffers.h"

NodeDrawable::NodeDrawable(ZnxNode* node, ViewerCore* core) : NodeDisplayObject(node, core) {
  D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
  if (renderer) {
    mContext = renderer->GetContext();
    mCbPerNode = renderer->GetPerNodeBuffer();
  }
}

bool NodeDrawable::Draw() {
  if (!mContext || !mCbPerNode) return true;
  CbPerNode constants;
  // The double-precision world matrix is converted to floats and transposed before it is written
  // to the constants.
  ToFloatMatrixTransposed(GetWorld().Data(), constants.gWorldMatrix);
  WriteBuffer(mCbPerNode, sizeof(constants), &constants, mContext);
  mContext->SetConstantBuffer(GpuStage::kVertex, 3, mCbPerNode);
  return true;
}
