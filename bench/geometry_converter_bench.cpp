// Scene preparation's geometry steps on one large mesh: triangulation (replacing the mesh)
// and splitting per material, on a mixed mesh of quads and concave pentagons with normals and
// UVs by corner and four materials by polygon. Counters report the mesh's own size and the
// peak of live memory during the conversion relative to it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// Live and peak bytes of everything allocated, by the SDK's handlers and by operator new.
// Blocks are plain malloc blocks measured by their usable size, so a block allocated before
// the handlers were installed may still be freed through them.
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void Count(void* block) {
  const int64_t live = gLive += static_cast<int64_t>(malloc_usable_size(block));
  int64_t peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
}
void* CountedAlloc(size_t size) {
  void* block = std::malloc(size);
  if (block) Count(block);
  return block;
}
void CountedFree(void* block) {
  if (!block) return;
  gLive -= static_cast<int64_t>(malloc_usable_size(block));
  std::free(block);
}
void* CountedCalloc(size_t count, size_t size) {
  void* block = std::calloc(count, size);
  if (block) Count(block);
  return block;
}
void* CountedRealloc(void* block, size_t size) {
  const int64_t old = block ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
  void* fresh = std::realloc(block, size);
  if (!fresh) return nullptr;
  gLive -= old;
  Count(fresh);
  return fresh;
}

struct InstallCounters {
  InstallCounters() {
    ZnxSetMallocHandler(CountedAlloc);
    ZnxSetCallocHandler(CountedCalloc);
    ZnxSetReallocHandler(CountedRealloc);
    ZnxSetFreeHandler(CountedFree);
  }
} gInstall;

// A grid of cells, three in four a quad and every fourth a concave pentagon (a private point
// pushed into the cell from its top edge), polygons count cells in total.
ZnxMesh* MixedMesh(ZnxScene* scene, ZnxManager* manager, int64_t polygons) {
  int32_t width = 1;
  while (static_cast<int64_t>(width) * width < polygons) ++width;
  const int32_t height = static_cast<int32_t>((polygons + width - 1) / width);
  ZnxMesh* mesh = ZnxMesh::Create(manager, "mixed");
  const int32_t gridPoints = (width + 1) * (height + 1);
  const int32_t extra = static_cast<int32_t>((polygons + 3) / 4);
  mesh->InitControlPoints(gridPoints + extra);
  ZnxVector4* points = mesh->GetControlPoints();
  for (int32_t y = 0; y <= height; ++y) {
    for (int32_t x = 0; x <= width; ++x) points[y * (width + 1) + x] = ZnxVector4(x, y, 0, 1);
  }
  mesh->CreateLayer();
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementMaterial* materials = ZnxLayerElementMaterial::Create(mesh, "");
  materials->SetMappingMode(ZnxLayerElement::eByPolygon);
  materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  layer->SetMaterials(materials);
  int32_t next = gridPoints;
  for (int64_t p = 0; p < polygons; ++p) {
    const int32_t x = static_cast<int32_t>(p % width);
    const int32_t y = static_cast<int32_t>(p / width);
    const int32_t a = y * (width + 1) + x;
    mesh->BeginPolygon(static_cast<int32_t>((x + y) % 4), -1, -1, false);
    mesh->AddPolygon(a);
    mesh->AddPolygon(a + 1);
    mesh->AddPolygon(a + width + 2);
    if (p % 4 == 3) {
      points[next] = ZnxVector4(x + 0.5, y + 0.6, 0, 1);
      mesh->AddPolygon(next++);
    }
    mesh->AddPolygon(a + width + 1);
  }
  const int32_t corners = mesh->GetPolygonVertexCount();
  ZnxLayerElementNormal* normals = ZnxLayerElementNormal::Create(mesh, "");
  normals->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  layer->SetNormals(normals);
  ZnxLayerElementUV* uvs = ZnxLayerElementUV::Create(mesh, "");
  uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  layer->SetUVs(uvs);
  normals->GetDirectArray().Resize(corners);
  uvs->GetDirectArray().Resize(corners);
  for (int32_t i = 0; i < corners; ++i) {
    const ZnxVector4& point = points[mesh->GetPolygonVertices()[i]];
    normals->GetDirectArray().SetAt(i, ZnxVector4(0, 0, 1, 0));
    uvs->GetDirectArray().SetAt(i, ZnxVector2(point[0], point[1]));
  }
  scene->GetRootProperty().ConnectSource(mesh);
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(scene), "Body");
  scene->GetRootNode()->AddChild(node);
  node->AddNodeAttribute(mesh);
  for (int32_t m = 0; m < 4; ++m) {
    node->AddMaterial(ZnxSurfaceMaterial::Create(manager, ("material" + std::to_string(m)).c_str()));
  }
  return mesh;
}

void TriangulateAndSplit(benchmark::State& state) {
  const int64_t polygons = state.range(0);
  double meshBytes = 0, peakRatio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZnxManager* manager = ZnxManager::Create();
    ZnxScene* scene = ZnxScene::Create(manager, "scene");
    const int64_t before = gLive.load();
    MixedMesh(scene, manager, polygons);
    const int64_t built = gLive.load();
    gPeak.store(built);
    state.ResumeTiming();

    ZnxGeometryConverter converter(manager);
    benchmark::DoNotOptimize(converter.TriangulateScene(scene, true, false));
    benchmark::DoNotOptimize(converter.SplitMeshesPerMaterial(scene, true));

    state.PauseTiming();
    meshBytes = static_cast<double>(built - before);
    peakRatio = static_cast<double>(gPeak.load() - before) / meshBytes;
    manager->Destroy();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * polygons);
  state.counters["mesh_MB"] = meshBytes / (1 << 20);
  state.counters["peak_over_mesh"] = peakRatio;
}

}  // namespace

// Everything operator new hands out is counted too (the converter's own maps and lists).
void* operator new(size_t size) {
  if (void* p = CountedAlloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }

BENCHMARK(TriangulateAndSplit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
