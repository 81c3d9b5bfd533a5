// libFuzzer target of the UI kit's tessellator. The input is a little record stream:
//   byte 0: bits 0-1 the fill rule (0 non-zero, 1 even-odd, 2 strokes; 3 reads as 0), bit 2
//           edge AA on;
//   then paths, each: a vertex count (1 byte), the left and the right style (2 bytes each,
//   little-endian), the complex flags (1 byte: bit 0 left, bit 1 right), bit 2 ClosePath,
//   then the vertices as pairs of little-endian 32-bit floats (NaN and infinities included).
// The paths are tessellated and every mesh read back; every index must lie within its mesh.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/system.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/mesh/tessellator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Calyxa;
using namespace Calyxa::Render;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  LinearArena work(GlobalHeap, 8192), result(GlobalHeap, 8192);
  {
    Tessellator tess(&work, &result);
    tess.SetFillRule((data[0] & 3u) == 3 ? 0 : data[0] & 3u);
    tess.SetEdgeAAWidth((data[0] & 4) ? 0.5f : 0.0f);
    tess.Clear();
    size_t at = 1;
    while (at + 6 <= size) {
      const unsigned count = data[at];
      const uint32_t left = uint32_t(data[at + 1] | data[at + 2] << 8), right = uint32_t(data[at + 3] | data[at + 4] << 8);
      const uint8_t flags = data[at + 5];
      at += 6;
      for (unsigned i = 0; i < count && at + 8 <= size; ++i, at += 8) {
        float x, y;
        std::memcpy(&x, data + at, 4);
        std::memcpy(&y, data + at + 4, 4);
        tess.AddVertex(x, y);
      }
      if (flags & 4) tess.ClosePath();
      tess.FinalizePath(left, right, flags & 1, flags & 2);
    }
    if (tess.Tessellate()) {
      for (unsigned m = 0; m < tess.GetMeshCount(); ++m) {
        TessMesh mesh;
        tess.GetMesh(m, &mesh);
        const unsigned vertices = tess.GetMeshVertexCount(m);
        if (vertices > 65535) abort();
        unsigned seen = 0;
        TessVertex batch[128];
        while (unsigned n = tess.GetVertices(&mesh, batch, 128)) {
          for (unsigned i = 0; i < n; ++i) {
            if (batch[i].Idx != seen + i) abort();
          }
          seen += n;
        }
        if (seen != vertices) abort();
        std::vector<uint16_t> indices(size_t(tess.GetMeshTriCount(m)) * 3);
        if (!indices.empty()) tess.GetTrianglesI16(m, indices.data(), 0, tess.GetMeshTriCount(m));
        for (uint16_t i : indices) {
          if (i >= vertices) abort();
        }
      }
    }
  }
  work.FreeAll();
  result.FreeAll();
  return 0;
}
