#pragma once
// A mesh's drawable: the GPU buffers made from its vertex block (dynamic when the mesh is
// deformed on the CPU), its vertex program and the draw call, as triangles or, with
// tessellation, as 9-control-point patches.
#include <cstdint>

#include "viewer/mesh_display_object.h"
#include "viewer/sliced_draw.h"

class D3D11SceneRenderer;
class GpuBuffer;
class GpuContext;
class GpuInputLayout;
class GpuProgram;

class MeshDrawable : public MeshDisplayObject {
 public:
  MeshDrawable(ZnxMesh* mesh, ViewerCore* core);
  ~MeshDrawable() override;
  bool Update(const ZnxTime& time) override;
  bool Draw() override;

  uint32_t GetVertexCount() const { return mVertexCount; }
  uint32_t GetIndexCount() const { return mIndexCount; }
  uint32_t GetAdjacencyIndexCount() const { return mAdjacencyIndexCount; }
  uint32_t GetStride() const { return mStride; }
  bool HasVertexProgram() const { return mVertexProgram != nullptr; }
  // The uploaded buffers and their layout, for drawing the same data another way (the frame
  // benchmark's baseline).
  GpuBuffer* GetVertexBuffer() const { return mVertexBuffer; }
  GpuBuffer* GetIndexBuffer() const { return mIndexBuffer; }
  GpuInputLayout* GetInputLayout() const { return mInputLayout; }

 private:
  D3D11SceneRenderer* mRenderer = nullptr;
  GpuContext* mContext = nullptr;
  GpuBuffer* mCbPerMesh = nullptr;
  GpuProgram* mVertexProgram = nullptr;
  GpuInputLayout* mInputLayout = nullptr;
  GpuProgram* mHullProgram = nullptr;
  GpuProgram* mDomainProgram = nullptr;
  GpuBuffer* mVertexBuffer = nullptr;
  GpuBuffer* mIndexBuffer = nullptr;
  GpuBuffer* mAdjacencyBuffer = nullptr;
  uint32_t mVertexCount = 0;
  uint32_t mIndexCount = 0;
  uint32_t mAdjacencyIndexCount = 0;
  uint32_t mStride = 0;
  bool mDynamic = false;
  SlicedDraw mSlicedDraw;
  // The layout of the uploaded vertices, kept for programs that appear after the upload.
  VertexFormat mFormat;
};
