/*
 * Uploads a mesh's vertex block to GPU buffers once, at construction, and issues its draw each
 * frame. The constructor makes a dynamic vertex buffer when the mesh is deformed on the CPU, else
 * a static one. It also makes an index buffer and, when tessellation is supported, an adjacency
 * buffer for 9-point patches. Update rewrites the dynamic buffer from the deformable copy, and
 * Draw picks between patches and sliced triangle lists.
 */
#include "viewer/mesh_drawable.h"

#include "platform/gpu/gpu_context.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/scene_constant_buffers.h"
#include "viewer/vertex_format.h"

// A static block with a vertex per polygon vertex is welded as it is filled: each distinct
// vertex is uploaded and shaded once.
MeshDrawable::MeshDrawable(ZnxMesh* mesh, ViewerCore* core) : MeshDisplayObject(mesh, core, true) {
  // Without a D3D11 renderer and its context, no buffers are made and Draw returns early.
  D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
  if (!renderer || !renderer->GetContext()) return;
  mRenderer = renderer;
  mContext = renderer->GetContext();
  mCbPerMesh = renderer->GetPerMeshBuffer();
  GpuDevice* device = &renderer->GetDevice();
  VertexData* data = GetVertexData(true);
  mDynamic = NeedsDeformableCopy();
  if (data && data->GetVertexCount() > 0 && data->GetStrideBytes() > 0) {
    uint64_t bytes = data->GetVertexBytes();
    // A block past 32-bit size gets no vertex buffer, so the mesh is never drawn.
    if (bytes <= UINT32_MAX) {
      if (mDynamic) CreateDynamicVertexBuffer(&mVertexBuffer, static_cast<uint32_t>(bytes), device);
      else CreateStaticVertexBuffer(&mVertexBuffer, static_cast<uint32_t>(bytes), data->GetVertexData(), device);
    }
    // A dynamic buffer is created empty, so its first contents are written here.
    if (mVertexBuffer && mDynamic) WriteBuffer(mVertexBuffer, static_cast<uint32_t>(bytes), data->GetVertexData(), mContext);
    mVertexCount = data->GetVertexCount();
    mStride = data->GetStrideBytes();
    if (data->GetIndexData() && data->GetIndexCount() > 0) {
      if (data->GetIndexBytes() <= UINT32_MAX &&
          CreateStaticIndexBuffer(&mIndexBuffer, static_cast<uint32_t>(data->GetIndexBytes()), data->GetIndexData(),
                                  device)) {
        mIndexCount = data->GetIndexCount();
      } else {
        GpuRelease(mVertexBuffer);  // the vertices mean nothing without their indices
      }
    }
    // BuildAdjacencyIndices fails past 100000 polygons, which leaves the mesh on the triangle
    // path; the CPU adjacency list is freed whether or not the upload worked.
    if (renderer->IsTessellationSupported() && BuildAdjacencyIndices()) {
      if (CreateStaticIndexBuffer(&mAdjacencyBuffer, GetAdjacencyBytes(), GetAdjacencyIndices(), device)) {
        mAdjacencyIndexCount = static_cast<uint32_t>(GetAdjacencyCount());
        mHullProgram = renderer->GetHullProgram();
        mDomainProgram = renderer->GetDomainProgram();
      }
      ReleaseAdjacencyIndices();
    }
    mFormat = data->GetFormat();
    renderer->SelectVertexProgram(mFormat, &mVertexProgram, &mInputLayout);
  }
  // Static drawables free the CPU block once uploaded; dynamic ones keep it because Update reads
  // the deformable copy every frame.
  if (!mDynamic) ReleaseVertexData();
}

MeshDrawable::~MeshDrawable() {
  GpuRelease(mVertexBuffer);
  GpuRelease(mIndexBuffer);
  GpuRelease(mAdjacencyBuffer);
}

bool MeshDrawable::Update(const ZnxTime& time) {
  if (!MeshDisplayObject::Update(time)) return false;
  if (mDynamic && mVertexBuffer && mContext) {
    VertexData* data = GetVertexData(true);
    // The whole deformable copy is rewritten, after the base Update has deformed it for this time.
    if (data) WriteBuffer(mVertexBuffer, static_cast<uint32_t>(data->GetVertexBytes()), data->GetVertexData(), mContext);
  }
  return true;
}

bool MeshDrawable::Draw() {
  if (!MeshDisplayObject::Draw()) return false;
  if (!mContext || !mVertexBuffer) return true;
  // The programs may have appeared after this drawable (with the scene's first content).
  if (!mVertexProgram) {
    D3D11SceneRenderer* renderer = dynamic_cast<D3D11SceneRenderer*>(GetRenderer());
    if (renderer) renderer->SelectVertexProgram(mFormat, &mVertexProgram, &mInputLayout);
  }
  // A layout that matches no program draws nothing.
  if (!mVertexProgram) return true;
  SceneRenderer* renderer = GetRenderer();
  // Patches need tessellation active and an adjacency buffer; otherwise the hull and domain
  // programs are cleared below, so none left from an earlier patch draw stay bound.
  bool patches = renderer && renderer->IsTessellationActive() && mAdjacencyBuffer;
  mContext->SetInputLayout(mInputLayout);
  mContext->SetProgram(GpuStage::kVertex, mRenderer->VertexProgramForDraw(mVertexProgram, patches));
  mContext->SetVertexBuffer(mVertexBuffer, mStride, 0);
  // The vertex program reads at slot 4 whether it feeds patches.
  CbPerMesh constants{};
  constants.gTessellationEnabled = patches ? 1u : 0u;
  WriteBuffer(mCbPerMesh, sizeof(constants), &constants, mContext);
  mContext->SetConstantBuffer(GpuStage::kVertex, 4, mCbPerMesh);
  if (patches) {
    mContext->SetProgram(GpuStage::kHull, mHullProgram);
    mContext->SetProgram(GpuStage::kDomain, mDomainProgram);
    mContext->SetTopology(GpuTopology::kPatchList9);
    mContext->SetIndexBuffer(mAdjacencyBuffer);
    mContext->DrawIndexed(mAdjacencyIndexCount, 0, 0);
    return true;
  }
  mContext->SetProgram(GpuStage::kHull, nullptr);
  mContext->SetProgram(GpuStage::kDomain, nullptr);
  mContext->SetTopology(GpuTopology::kTriangleList);
  mContext->SetIndexBuffer(mIndexBuffer);
  // Indexed blocks draw mIndexCount indices; unindexed ones draw their vertices in order, for
  // example 6 for the square with per-corner UVs.
  mSlicedDraw.Draw(&mRenderer->GetDevice(), mContext, mIndexBuffer ? mIndexCount : mVertexCount, mIndexBuffer != nullptr,
                   mRenderer->GetDrawSliceTriangles());
  return true;
}
