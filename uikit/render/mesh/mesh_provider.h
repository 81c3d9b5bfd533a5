#pragma once
// The interface of a mesh source (a shape, a text, a glyph outline): it generates a mesh's
// vertices and indices on demand through a generation request, answers bounds, and for complex
// meshes the fills and fill matrices of their layers. Meshes keep their provider and call back
// when they are made, destroyed or evicted.
//
// A provider also holds, for the mesh keys, a counted reference to the HAL's key manager and
// its key set; the provider's death retires the set (see MeshKeyManager).

#include "uikit/kernel/render_matrix.h"

#include <atomic>
#include <cstdint>

namespace Calyxa::Render {

class HAL;
class MeshBase;
class MeshGenerationRequest;
class MeshKeyManager;
class MeshKeySet;
struct FillData;

class MeshProvider {
 public:
  MeshProvider() = default;
  MeshProvider(const MeshProvider&) = delete;
  MeshProvider& operator=(const MeshProvider&) = delete;
  // Retires the provider's key set, if it has one.
  virtual ~MeshProvider();

  virtual void OnMeshCreated(const Matrix2x4& matrix, float parameter) { (void)matrix, (void)parameter; }
  virtual void OnMeshDestroyed(MeshBase* mesh) { (void)mesh; }
  // Writes the mesh's vertices and indices through the request; false when nothing was made.
  virtual bool GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) = 0;
  // A mesh the GPU cache let go of that nothing else holds.
  virtual void OnMeshEvicted(MeshBase* mesh) { (void)mesh; }
  virtual RectF* GetIdentityBounds(RectF* out, uint32_t value);
  virtual RectF* GetBounds(RectF* out, const Matrix2x4& matrix, uint32_t value);
  virtual RectF* GetCorrectBounds(RectF* out, const Matrix2x4& matrix, uint32_t value);
  virtual uint32_t GetLayerCount() { return 0; }
  virtual uint32_t GetMeshCount() { return 1; }
  // Complex meshes: the number of fill matrices, a style's fill, and one fill matrix.
  virtual uint32_t GetFillMatrixCount(uint32_t variant, uint32_t value) {
    (void)variant, (void)value;
    return 0;
  }
  virtual void GetFillData(FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) {
    (void)out, (void)variant, (void)styleIndex, (void)value;
  }
  virtual void GetFillMatrix(HAL* hal, MeshBase* mesh, Matrix2x4* out, uint32_t variant, uint32_t index, uint32_t value) {
    (void)hal, (void)mesh, (void)out, (void)variant, (void)index, (void)value;
  }
  // Whether the object behind the provider still exists.
  virtual bool IsValid() const { return true; }

  // The mesh-key members: taken with an atomic exchange by whichever of the provider (movie
  // thread) and the manager (render thread) gives the reference up first.
  std::atomic<MeshKeyManager*> KeyManager{nullptr};
  MeshKeySet* KeySet = nullptr;
};

}  // namespace Calyxa::Render
