/*
 * Tests for the shape mesh passes. BuildShapeMeshes is driven by a fake tessellator whose meshes,
 * vertices and claimed vertex counts each test sets, while CreateShapeMeshData runs on real
 * workspaces. Either way the results land in a RecordingMeshOutput. The fixture builds one
 * ShapePathData through Polygon and Circle, and Provider() ends that shape and wraps it, so a test
 * must add all its paths before calling it. The global log is swapped for a recording one so that
 * Warnings() can count limit warnings. Further tests cover mesh keys, the mesh cache's requests,
 * stroke plans, scale-9 cutting of image layers and stroke path modifiers.
 */
#include "uikit/orl/shape/shape_mesh_passes.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/shape/shape_bounds.h"
#include "uikit/orl/shape/shape_image_layer.h"
#include "uikit/orl/shape/shape_mesh_key.h"
#include "uikit/orl/shape/shape_mesh_provider.h"
#include "uikit/orl/shape/shape_path_data.h"
#include "uikit/orl/shape/shape_stroke_paths.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/hal/test_memory_mesh_cache.h"
#include "uikit/render/hal/workspaces.h"
#include "uikit/render/image/paint_fill.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/scale9_grid.h"
#include "uikit/render/mesh/tess_base.h"
#include "uikit/render/mesh/vertex_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Calyxa::Orl {
namespace {

// Keeps what the passes hand over.
class RecordingMeshOutput : public ShapeMeshOutput {
 public:
  // Every call is counted, refused ones too, so a test can tell a refusal from a Begin that never
  // came. A refusal leaves the records and buffers as they were. On success each mesh's vertex and
  // index buffers are sized from its record, so later SetVertices and SetIndices calls can fill
  // any range in any order.
  bool Begin(const ShapeMeshRecord* records, uint32_t count, const Render::Matrix2x4& vertexMatrix) override {
    ++begins;
    if (refuse) return false;
    this->records.assign(records, records + count);
    matrix = vertexMatrix;
    vertices.assign(count, {});
    indices.assign(count, {});
    for (uint32_t i = 0; i < count; ++i) {
      vertices[i].resize(records[i].VertexCount);
      indices[i].resize(records[i].IndexCount);
    }
    return true;
  }
  void SetVertices(uint32_t mesh, uint32_t first, uint32_t count, const ShapeMeshVertex* v) override {
    // ASSERT_LE in a void override only returns from this method, failing the test. The range must
    // lie inside what Begin allotted for that mesh.
    ASSERT_LE(first + count, vertices[mesh].size());
    std::copy(v, v + count, vertices[mesh].begin() + first);
  }
  void SetIndices(uint32_t mesh, uint32_t first, uint32_t count, const uint16_t* i) override {
    ASSERT_LE(first + count, indices[mesh].size());
    std::copy(i, i + count, indices[mesh].begin() + first);
  }
  void End() override { ++ends; }

  // Matches the result of EmptyMeshPass: exactly one record, of Kind_Empty. A layer with several
  // meshes is never counted as empty, even if one of them is.
  bool Empty() const { return records.size() == 1 && records[0].MeshKind == ShapeMeshRecord::Kind_Empty; }
  // Sums the counts announced in Begin, not the vertices SetVertices delivered, so claimed counts
  // from FakeTess show up here in full.
  uint32_t TotalVertices() const {
    uint32_t n = 0;
    for (const auto& r : records) n += r.VertexCount;
    return n;
  }

  // When set, Begin returns false, and the pass under test must then write nothing and never call
  // End.
  bool refuse = false;
  int begins = 0, ends = 0;
  std::vector<ShapeMeshRecord> records;
  Render::Matrix2x4 matrix;
  std::vector<std::vector<ShapeMeshVertex>> vertices;
  std::vector<std::vector<uint16_t>> indices;
};

// A tessellator result given by the test: meshes of given vertices, each with one triangle per
// three vertices (or a claimed count, for the limits).
class FakeTess : public Render::TessBase {
 public:
  struct FakeMesh {
    uint32_t style1 = 1, style2 = 0, flags1 = 0;
    std::vector<Render::TessVertex> vertices;
    uint32_t claimedVertices = 0;  // when set, the count reported
  };
  // Path input is ignored: only the meshes placed in `meshes` make up the result.
  void Clear() override {}
  float GetLastX() const override { return 0; }
  float GetLastY() const override { return 0; }
  void AddVertex(float, float) override {}
  void ClosePath() override {}
  void FinalizePath(uint32_t, uint32_t, bool, bool) override {}
  void Transform(const Render::Matrix2x4&) override {}
  // Reports an identity inverse, so the stretch step leaves the test's vertex coordinates
  // unchanged.
  void StretchTo(Render::Matrix2x4* inverse, float, float, float, float) override { inverse->SetIdentity(); }
  unsigned GetVertexCount() const override {
    unsigned n = 0;
    for (unsigned i = 0; i < meshes.size(); ++i) n += GetMeshVertexCount(i);
    return n;
  }
  unsigned GetMeshCount() const override { return unsigned(meshes.size()); }
  // A claim of 0 means "not set", so the real vertex count is used. A mesh therefore cannot claim
  // zero vertices while holding some.
  unsigned GetMeshVertexCount(unsigned i) const override {
    return meshes[i].claimedVertices ? meshes[i].claimedVertices : unsigned(meshes[i].vertices.size());
  }
  // One triangle per three vertices, and never fewer than one. A claim of 60000 reports 20000
  // triangles even when only one real vertex exists.
  unsigned GetMeshTriCount(unsigned i) const override { return std::max(1u, GetMeshVertexCount(i) / 3); }
  void GetMesh(unsigned i, Render::TessMesh* mesh) const override {
    *mesh = {};
    mesh->MeshIdx = i;
    mesh->Style1 = meshes[i].style1;
    mesh->Style2 = meshes[i].style2;
    mesh->Flags1 = meshes[i].flags1;
    mesh->VertexCount = GetMeshVertexCount(i);
  }
  // Pages through the real vertices: each call copies up to `num` from StartVertex onward and
  // advances StartVertex. It stops at the vector's end, so a claimed count beyond it yields fewer
  // vertices, and a call after the end returns 0.
  unsigned GetVertices(Render::TessMesh* mesh, Render::TessVertex* out, unsigned num) const override {
    const auto& v = meshes[mesh->MeshIdx].vertices;
    unsigned n = 0;
    while (n < num && mesh->StartVertex < v.size()) out[n++] = v[mesh->StartVertex++];
    return n;
  }
  // Triangle t always uses vertices 3t, 3t+1 and 3t+2 of its mesh. For example, start 2 and num 1
  // give 6, 7, 8. Indices past the real vertices can appear when a count is only claimed.
  void GetTrianglesI16(unsigned, uint16_t* indices, unsigned start, unsigned num) const override {
    for (unsigned t = 0; t < num; ++t) {
      for (unsigned k = 0; k < 3; ++k) indices[3 * t + k] = uint16_t(3 * (start + t) + k);
    }
  }

  std::vector<FakeMesh> meshes;
};

// Builds a tessellator vertex with its two style slots and flags; every other field stays zero.
Render::TessVertex Vertex(float x, float y, uint16_t s0, uint16_t s1, uint16_t flags) {
  Render::TessVertex v{};
  v.x = x;
  v.y = y;
  v.Styles[0] = s0;
  v.Styles[1] = s1;
  v.Flags = flags;
  return v;
}

class ShapeMeshPassesTest : public Testing::KitTest {
 protected:
  // The previous global log is kept so that TearDown can put it back.
  void SetUp() override {
    KitTest::SetUp();
    log_ = new Testing::RecordingLog;
    oldLog_ = Log::GetGlobalLog();
    Log::SetGlobalLog(log_);
    shape_ = new ShapePathData();
    identity_.SetIdentity();
  }
  // The provider is released before the shape it wraps. The old log is restored before the
  // recording log is released, so the global log never points at a released object.
  void TearDown() override {
    if (provider_) provider_->Release();
    shape_->Release();
    Log::SetGlobalLog(oldLog_);
    log_->Release();
    KitTest::TearDown();
  }
  // Ends the shape on every call and releases the previous provider, so a pointer returned earlier
  // is dead after the next call.
  ShapeMeshProvider* Provider() {
    shape_->EndShape();
    if (provider_) provider_->Release();
    provider_ = new ShapeMeshProvider(shape_);
    return provider_;
  }
  // `xy` is flat x,y pairs and needs at least one pair. StartPath takes the fill style, then 0,
  // then the line style. The figure is closed with CloseFigure.
  void Polygon(const std::vector<float>& xy, uint32_t fill, uint32_t line = 0) {
    shape_->StartPath(fill, 0, line);
    shape_->MoveTo(xy[0], xy[1]);
    for (size_t i = 2; i < xy.size(); i += 2) shape_->LineTo(xy[i], xy[i + 1]);
    shape_->CloseFigure();
  }
  // A regular polygon of n corners round (cx, cy).
  std::vector<float> Circle(float cx, float cy, float r, int n) {
    std::vector<float> xy;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * 3.14159265358979 * i / n;
      xy.push_back(float(cx + r * std::cos(a)));
      xy.push_back(float(cy + r * std::sin(a)));
    }
    return xy;
  }
  // Counts only Warning messages that contain the limit text. The log accumulates across a test,
  // so callers compare counts taken before and after.
  size_t Warnings() const {
    size_t n = 0;
    for (const auto& m : log_->messages) n += m.id == LogMessageId::Warning && m.text.find("More than 65535") != std::string::npos;
    return n;
  }

  Testing::RecordingLog* log_ = nullptr;
  Log* oldLog_ = nullptr;
  ShapePathData* shape_ = nullptr;
  ShapeMeshProvider* provider_ = nullptr;
  Render::Matrix2x4 identity_;
};

// The two fake meshes claim 60000 and total-60000 vertices, so the layer carries 65535 or 65536.
// The first exactly reaches the 16-bit limit and is written whole. The second passes it by one and
// gives the empty mesh with one warning, while BuildShapeMeshes still returns true.
TEST_F(ShapeMeshPassesTest, VertexLimitAndEmptyMesh) {
  shape_->AddFillStyle(0xFF112233);
  Polygon({0, 0, 10, 0, 10, 10}, 1);
  ShapeMeshProvider* p = Provider();
  for (uint32_t total : {65535u, 65536u}) {
    FakeTess tess;
    tess.meshes.resize(2);
    tess.meshes[0].vertices = {Vertex(0, 0, 1, 0, 0)};
    tess.meshes[0].claimedVertices = 60000;
    tess.meshes[1].vertices = {Vertex(0, 0, 1, 0, 0)};
    tess.meshes[1].claimedVertices = total - 60000;
    RecordingMeshOutput out;
    const size_t before = Warnings();
    ASSERT_TRUE(BuildShapeMeshes(*p, &tess, identity_, &out, 0, 0, 0)) << total;
    EXPECT_EQ(out.Empty(), total > 65535) << total;
    EXPECT_EQ(Warnings() - before, total > 65535 ? 1u : 0u) << total;
    if (!out.Empty()) {
      EXPECT_EQ(out.TotalVertices(), total);
    }
  }
  // A refusing output: false, nothing written.
  FakeTess tess;
  // A real three-vertex triangle is used so that only the output's refusal can make the pass fail.
  tess.meshes.resize(1);
  tess.meshes[0].vertices = {Vertex(0, 0, 1, 0, 0), Vertex(1, 0, 1, 0, 0), Vertex(0, 1, 1, 0, 0)};
  RecordingMeshOutput refusing;
  refusing.refuse = true;
  EXPECT_FALSE(BuildShapeMeshes(*p, &tess, identity_, &refusing, 0, 0, 0));
  EXPECT_EQ(refusing.ends, 0);
  // No meshes at all: the empty mesh, one zero vertex and a degenerate triangle.
  FakeTess none;
  RecordingMeshOutput empty;
  ASSERT_TRUE(BuildShapeMeshes(*p, &none, identity_, &empty, 0, 0, 0));
  ASSERT_TRUE(empty.Empty());
  EXPECT_EQ(empty.vertices[0][0].X, 0);
  EXPECT_EQ(empty.indices[0], (std::vector<uint16_t>{0, 0, 0}));
}

// Vertex positions are rounded half away from zero: (-0.5, 0.49) gives (-1, 0), (-0.2, 1.5) gives
// (0, 2), and -1.5 gives -2. 32767.6 would round to 32768, which lies past int16, and is expected
// as 32767. For the mixed vertex the expected colour halves each byte of a|b: 0xFFFF41C2 shifted
// right is 0x7FFFA0E1, and masked it is 0x7F7F2061.
TEST_F(ShapeMeshPassesTest, VertexRoundingColoursAndFactors) {
  const uint32_t a = 0xFF8040C0, b = 0x80FF0102;
  shape_->AddFillStyle(a);
  shape_->AddFillStyle(b);
  StrokeStyle line;
  line.Color = 0xFF00FF00;
  shape_->AddLineStyle(line);
  Polygon({0, 0, 10, 0, 10, 10}, 1, 1);
  Polygon({20, 0, 30, 0, 30, 10}, 2);
  ShapeMeshProvider* p = Provider();
  // The first polygon has both a fill and a line. Layer 0 is read here as the fill layer, and
  // layer 1 with line style 1.
  ASSERT_EQ(p->LayerCount(), 2u);
  FakeTess tess;
  tess.meshes.resize(1);
  tess.meshes[0].style2 = 2;
  tess.meshes[0].vertices = {
      Vertex(-0.5f, 0.49f, 1, 2, 0x0),                   // style 1, no coverage
      Vertex(-0.2f, 1.5f, 1, 2, 0x20 | 0x2 | 0x4),      // the second style, full / half
      Vertex(-1.5f, 32767.6f, 1, 2, 0x10 | 0x3 | 0xC),  // the mean of both
      Vertex(2, 2, 1, 2, 0x8000),                       // no colour
  };
  RecordingMeshOutput out;
  ASSERT_TRUE(BuildShapeMeshes(*p, &tess, identity_, &out, 0, 0, 0));
  ASSERT_EQ(out.records.size(), 1u);
  const auto& v = out.vertices[0];
  const struct {
    int16_t x, y;
    uint32_t color;
    uint8_t fa, fb;
  } expect[] = {
      {-1, 0, a, 0, 0},
      {0, 2, b, 255, 127},
      {-2, 32767, ((a | b) >> 1) & 0x7f7f7f7fu, 255, 255},
      {2, 2, 0, 0, 0},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].X, expect[i].x) << i;
    EXPECT_EQ(v[i].Y, expect[i].y) << i;
    EXPECT_EQ(v[i].Color, expect[i].color) << i;
    EXPECT_EQ(v[i].FactorA, expect[i].fa) << i;
    EXPECT_EQ(v[i].FactorB, expect[i].fb) << i;
  }
  // Both styles are solid: they share the layer's entry 0.
  EXPECT_EQ(out.records[0].StyleA, 0u);
  EXPECT_EQ(out.records[0].StyleB, 0u);

  // A stroke layer colours every vertex with its line, whatever the flags.
  RecordingMeshOutput stroke;
  // The same fake result is used as a stroke layer: the vertex flags that chose fill colours above
  // do not matter here.
  ASSERT_TRUE(BuildShapeMeshes(*p, &tess, identity_, &stroke, 1, 1, 0));
  for (const auto& s : stroke.vertices[0]) EXPECT_EQ(s.Color, 0xFF00FF00u);
}

// Runs the real fill tessellation at 0.05 pixels per shape unit, once without and once with edge
// AA. Vertices taken back to shape space must stay within 30 units (1.5 pixels) of the 2000 by
// 1000 rectangle, which leaves room for a fringe. Vertices with FactorA 0 must appear only with
// edge AA, every other vertex carries the fill colour, and each index stays inside its mesh.
TEST_F(ShapeMeshPassesTest, FillPassMeshesAndMapsBack) {
  shape_->AddFillStyle(0xFF0000FF);
  Polygon({0, 0, 2000, 0, 2000, 1000, 0, 1000}, 1);
  ShapeMeshProvider* p = Provider();
  // One workspace serves both iterations, so a pass must leave it reusable.
  Render::MeshWorkspace ws(GlobalHeap);
  ShapeMeshSettings settings;
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;  // twips to pixels
  for (uint32_t flags : {0u, uint32_t(MeshFlag_EdgeAA)}) {
    RecordingMeshOutput out;
    ASSERT_TRUE(CreateShapeMeshData(*p, &ws, settings, key, &out, flags));
    ASSERT_FALSE(out.Empty());
    bool fringe = false;
    for (size_t m = 0; m < out.records.size(); ++m) {
      for (const ShapeMeshVertex& v : out.vertices[m]) {
        // Box coordinates go back to shape space through the output matrix.
        const float x = out.matrix.M[0][0] * v.X + out.matrix.M[0][1] * v.Y + out.matrix.M[0][3];
        const float y = out.matrix.M[1][0] * v.X + out.matrix.M[1][1] * v.Y + out.matrix.M[1][3];
        EXPECT_GE(x, -30.0f);
        EXPECT_LE(x, 2030.0f);
        EXPECT_GE(y, -30.0f);
        EXPECT_LE(y, 1030.0f);
        fringe |= v.FactorA == 0;
        if (v.FactorA != 0) {
          EXPECT_EQ(v.Color, 0xFF0000FFu);
        }
      }
      for (uint16_t i : out.indices[m]) EXPECT_LT(i, out.records[m].VertexCount);
    }
    EXPECT_EQ(fringe, flags != 0) << "edge AA gives fading vertices";
  }
}

// A 40000-corner polygon asked for with edge AA still fits, but only because it was meshed again
// without edge AA: every FactorA is 255 and no warning is logged. Its radius of 100000 at identity
// is far larger than the vertex box.
TEST_F(ShapeMeshPassesTest, LargeLayersDropEdgeAAThenGiveUp) {
  shape_->AddFillStyle(0xFF0000FF);
  Polygon(Circle(0, 0, 100000, 40000), 1);
  ShapeMeshProvider* p = Provider();
  Render::MeshWorkspace ws(GlobalHeap);
  ShapeMeshSettings settings;
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  RecordingMeshOutput out;
  ASSERT_TRUE(CreateShapeMeshData(*p, &ws, settings, key, &out, MeshFlag_EdgeAA));
  ASSERT_FALSE(out.Empty());
  EXPECT_LE(out.TotalVertices(), 65535u);
  for (const auto& mesh : out.vertices) {
    for (const ShapeMeshVertex& v : mesh) ASSERT_EQ(v.FactorA, 255) << "meshed without edge AA";
  }
  EXPECT_EQ(Warnings(), 0u);

  // Past the limit however coarse the curves: nothing, with a warning.
  shape_->Clear();
  shape_->AddFillStyle(0xFF0000FF);
  Polygon(Circle(0, 0, 100000, 70000), 1);
  p = Provider();
  RecordingMeshOutput none;
  ASSERT_TRUE(CreateShapeMeshData(*p, &ws, settings, key, &none, 0));
  EXPECT_TRUE(none.Empty());
  EXPECT_GE(Warnings(), 1u);
}

// Three layers: the fill, the hinted line of the first polygon, and the unscaled line of the
// second, which has no fill. Key flags are compared as raw bit patterns.
TEST_F(ShapeMeshPassesTest, LayerMeshKeys) {
  shape_->AddFillStyle(0xFF000000);
  StrokeStyle hinted, fixed;
  hinted.Width = fixed.Width = 20;
  hinted.Flags = StrokeStyle::Flag_PixelHinting;
  fixed.Flags = StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale;
  shape_->AddLineStyle(hinted);
  shape_->AddLineStyle(fixed);
  Polygon({0, 0, 100, 0, 100, 100}, 1, 1);
  Polygon({0, 0, 10, 0, 10, 10}, 0, 2);
  ShapeMeshProvider* p = Provider();
  ASSERT_EQ(p->LayerCount(), 3u);
  Render::Matrix2x4 m = identity_;
  m.M[0][0] = m.M[1][1] = 0.05f;
  EXPECT_EQ(ComputeShapeMeshKey(*p, 0, m, 0, 0).Flags, 0x01);
  EXPECT_EQ(ComputeShapeMeshKey(*p, 1, m, 0, 1).Flags, 0x02 | 0x01 | 0x20 | 0x40);
  EXPECT_EQ(ComputeShapeMeshKey(*p, 2, m, 0, 2).Flags, 0x02 | 0x80);
  // A move keeps the key; a scale and a ratio change its values.
  const ShapeMeshKeyData base = ComputeShapeMeshKey(*p, 0, m, 0.25f, 0);
  Render::Matrix2x4 moved = m;
  moved.M[0][3] = 123;
  moved.M[1][3] = -7;
  const ShapeMeshKeyData again = ComputeShapeMeshKey(*p, 0, moved, 0.25f, 0);
  for (unsigned i = 0; i < ShapeMeshKeyData::kValueCount2D; ++i) EXPECT_EQ(again.Values[i], base.Values[i]) << i;
  EXPECT_EQ(base.Values[3], 0.25f);
  Render::Matrix2x4 scaled = m;
  scaled.M[0][0] *= 3;
  EXPECT_NE(ComputeShapeMeshKey(*p, 0, scaled, 0.25f, 0).Values[0], base.Values[0]);
  Render::Matrix2x4 flat = m;
  flat.M[1][1] = 0;
  EXPECT_TRUE(ComputeShapeMeshKey(*p, 0, flat, 0, 0).Flags & 0x8000);
}

// The HAL's mesh cache asks the provider for a layer's meshes: they land in one complex-mesh
// item, each mesh as a layer with its layer-local styles.
TEST_F(ShapeMeshPassesTest, LayersGenerateIntoTheMeshCache) {
  shape_->AddFillStyle(0xFF0000FF);
  Polygon({0, 0, 2000, 0, 2000, 1000}, 1);
  ShapeMeshProvider* p = Provider();
  auto* cache = new Render::Testing::MemoryMeshCache;
  auto* fills = new Render::FillManager(GlobalHeap);
  Render::MeshWorkspace ws(GlobalHeap);
  Render::Matrix2x4 m = identity_;
  m.M[0][0] = m.M[1][1] = 0.05f;
  Render::ComplexMesh* mesh = Render::ComplexMesh::Create(p, fills, m, 0, 0, 0);
  ASSERT_NE(mesh, nullptr);
  Render::ComplexMeshRequest request(nullptr, mesh, cache, false);
  EXPECT_TRUE(p->GenerateMesh(&ws, Render::MeshTolerances(), mesh, &request, 0));
  ASSERT_NE(mesh->GetCacheItem(), nullptr);
  EXPECT_EQ(mesh->GetCacheItem()->GetKind(), uint32_t(Render::MeshCacheItem::Kind_Complex));
  EXPECT_GE(mesh->GetFillCount(), 1u);
  // Without a HAL, or for a layer the shape lacks, nothing is made.
  Render::ComplexMeshRequest other(nullptr, mesh, cache, false);
  // The shape has one layer, so asking for layer 5 fails. GetMeshData with a null first argument
  // fails as well.
  EXPECT_FALSE(p->GenerateMesh(&ws, Render::MeshTolerances(), mesh, &other, 5));
  EXPECT_FALSE(p->GetMeshData(nullptr, mesh, &other, 0));
  // The mesh is released and the cache's items evicted before the cache is deleted. The fill
  // manager goes last.
  mesh->Release();
  cache->EvictAll();
  delete cache;
  fills->Release();
}

// What a request is handed, layer by layer.
template <typename Base>
class CapturingRequest : public Base {
 public:
  using Base::Base;
  // Grows the layer's buffer to reach first+count and copies count 12-byte vertices, so the bytes
  // written are read as shape vertices.
  void WriteVertices(const void* vertices, uint32_t first, uint32_t count, uint32_t layer) override {
    auto& out = Layer(layer).Vertices;
    if (out.size() < size_t(first + count)) out.resize(first + count);
    std::memcpy(&out[first], vertices, count * sizeof(ShapeMeshVertex));
  }
  // Indices are copied as raw 16-bit values, two bytes each, after the buffer grows to fit the
  // range.
  void WriteIndices(const uint16_t* indices, uint32_t first, uint32_t count, uint32_t layer) override {
    auto& out = Layer(layer).Indices;
    if (out.size() < size_t(first + count)) out.resize(first + count);
    std::memcpy(&out[first], indices, count * 2);
  }
  struct Written {
    std::vector<ShapeMeshVertex> Vertices;
    std::vector<uint16_t> Indices;
  };
  // Creates entries up to `i` on demand, so writing only a later layer leaves the earlier ones
  // empty.
  Written& Layer(uint32_t i) {
    if (layers.size() <= i) layers.resize(i + 1);
    return layers[i];
  }
  std::vector<Written> layers;
};

// A plain mesh request (a layer drawn with one fill) takes what a complex request gets as layers
// (one mesh for a layer of one style; several would follow one another, each one's indices moved
// past the vertices before it), and the cache keeps the box-to-shape matrix that the complex mesh
// would carry.
TEST_F(ShapeMeshPassesTest, PlainRequestsTakeTheMeshesInOne) {
  shape_->AddFillStyle(0xFF0000FF);
  shape_->AddFillStyle(0xFF00FF00);
  Polygon({0, 0, 2000, 0, 2000, 1000}, 1);
  Polygon(Circle(3000, 3000, 800, 12), 2);
  ShapeMeshProvider* p = Provider();
  ASSERT_EQ(p->GetLayerStyleCount(0), 1u) << "solid colours share the layer's one style";
  auto* cache = new Render::Testing::MemoryMeshCache;
  auto* fills = new Render::FillManager(GlobalHeap);
  Render::MeshWorkspace ws(GlobalHeap);
  Render::Matrix2x4 m = identity_;
  m.M[0][0] = m.M[1][1] = 0.05f;
  Render::ComplexMesh* complexMesh = Render::ComplexMesh::Create(p, fills, m, 0, 0, 1);
  Render::Mesh* plainMesh = Render::Mesh::Create(p, m, 0, 0, 1);
  ASSERT_TRUE(complexMesh && plainMesh);
  CapturingRequest<Render::ComplexMeshRequest> complex(nullptr, complexMesh, cache, false);
  ASSERT_TRUE(p->GenerateMesh(&ws, Render::MeshTolerances(), complexMesh, &complex, 0));
  const Render::VertexFormat* format = Render::GetDefaultVertexFormat();
  CapturingRequest<Render::MeshRequest> plain(cache, false, plainMesh, format, format, format);
  ASSERT_TRUE(p->GenerateMesh(&ws, Render::MeshTolerances(), plainMesh, &plain, 0));
  ASSERT_GE(complex.layers.size(), 1u);
  ASSERT_EQ(plain.layers.size(), 1u);
  std::vector<uint8_t> joined;
  std::vector<uint16_t> indices;
  for (const auto& layer : complex.layers) {
    // The joined count stays under 65536, because both requests are for one layer within the
    // 16-bit limit.
    const uint16_t base = uint16_t(joined.size() / sizeof(ShapeMeshVertex));
    const auto* bytes = reinterpret_cast<const uint8_t*>(layer.Vertices.data());
    joined.insert(joined.end(), bytes, bytes + layer.Vertices.size() * sizeof(ShapeMeshVertex));
    for (uint16_t i : layer.Indices) indices.push_back(uint16_t(i + base));
  }
  const auto& one = plain.layers[0];
  ASSERT_EQ(one.Vertices.size() * sizeof(ShapeMeshVertex), joined.size());
  EXPECT_EQ(std::memcmp(one.Vertices.data(), joined.data(), joined.size()), 0);
  EXPECT_EQ(one.Indices, indices);
  // The plain mesh's cache data must count the same vertices and hold the complex mesh's matrix,
  // compared byte for byte.
  const Render::MeshCacheData& data = plainMesh->GetCacheData();
  EXPECT_EQ(data.VertexCount, one.Vertices.size());
  ASSERT_TRUE(data.HasVertexMatrix);
  EXPECT_EQ(std::memcmp(&data.VertexMatrix, &complexMesh->GetMeshMatrix(), sizeof(Render::Matrix2x4)), 0);
  // A request in another vertex format is refused rather than handed the shape's vertices.
  Render::Mesh* other = Render::Mesh::Create(p, m, 0, 0, 1);
  CapturingRequest<Render::MeshRequest> refused(cache, false, other, Render::GetPositionVertexFormat(), format, format);
  EXPECT_FALSE(p->GenerateMesh(&ws, Render::MeshTolerances(), other, &refused, 0));
  EXPECT_TRUE(refused.layers.empty());
  other->Release();
  complexMesh->Release();
  plainMesh->Release();
  cache->EvictAll();
  delete cache;
  fills->Release();
}

// At 0.05 pixels per twip: 8 twips are 0.4 px, 60 are 3 px and 50 are 2.5 px. The expected kinds
// and solid widths per case are taken from the table. Only StrokeKind and Width are checked;
// Fringe and HintOffset are not.
TEST_F(ShapeMeshPassesTest, StrokePlans) {
  Render::Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = m.M[1][1] = 0.05f;
  const struct {
    const char* name;
    float width;  // twips
    uint32_t color, lineFlags, meshFlags;
    uint32_t kind;
    float planWidth;
  } cases[] = {
      {"0.4 px, translucent, edge AA: hairline", 8, 0x80000000, 0, MeshFlag_EdgeAA, StrokePlan::Kind_Hairline, 1.0f},
      {"3 px opaque, edge AA: solid stroker", 60, 0xFF000000, 0, MeshFlag_EdgeAA, StrokePlan::Kind_SolidEdgeAA, 2.0f},
      {"3 px translucent, edge AA: outline", 60, 0x80000000, 0, MeshFlag_EdgeAA, StrokePlan::Kind_Outline, 2.0f},
      {"2.5 px without edge AA: whole pixels plus one", 50, 0xFF000000, 0, 0, StrokePlan::Kind_SolidEdgeAA, 3.0f},
      {"40 twips unscaled: the line's units", 40, 0x80000000, StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale,
       MeshFlag_EdgeAA, StrokePlan::Kind_Outline, 1.0f},
  };
  for (const auto& c : cases) {
    StrokeStyle line;
    line.Width = c.width;
    line.Color = c.color;
    line.Flags = c.lineFlags;
    const StrokePlan plan = PlanStroke(line, m, false, c.meshFlags);
    EXPECT_EQ(plan.StrokeKind, c.kind) << c.name;
    EXPECT_NEAR(plan.Width, c.planWidth, 1e-4) << c.name;
  }
  // Pixel hinting rounds the translation, halves away from zero.
  StrokeStyle hinted;
  hinted.Width = 20;
  hinted.Flags = StrokeStyle::Flag_PixelHinting;
  m.M[0][3] = -1.2f;
  m.M[1][3] = 2.5f;
  const StrokePlan plan = PlanStroke(hinted, m, false, MeshFlag_EdgeAA);
  EXPECT_EQ(plan.Matrix.M[0][3], -1.0f);
  EXPECT_EQ(plan.Matrix.M[1][3], 3.0f);
}

// Each stroker the plan picks gives a mesh in the line's colour; the thin and the solid ones
// fade their edges with edge AA.
TEST_F(ShapeMeshPassesTest, StrokeKindsMeshTheirLines) {
  const struct {
    const char* name;
    float width;
    uint32_t color;
  } cases[] = {
      {"hairline", 8, 0x80FF0000},
      {"solid", 60, 0xFFFF0000},
      {"outline", 60, 0x80FF0000},
  };
  Render::MeshWorkspace ws(GlobalHeap);
  for (const auto& c : cases) {
    shape_->Clear();
    StrokeStyle line;
    line.Width = c.width;
    line.Color = c.color;
    shape_->AddLineStyle(line);
    // Fill style 0 and line style 1: the path is stroked only.
    shape_->StartPath(0, 0, 1);
    shape_->MoveTo(0, 0);
    shape_->LineTo(2000, 0);
    shape_->LineTo(2000, 1000);
    shape_->ClosePath();
    ShapeMeshProvider* p = Provider();
    ShapeMeshKey key;
    key.Matrix.SetIdentity();
    key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;
    RecordingMeshOutput out;
    ASSERT_TRUE(CreateShapeMeshData(*p, &ws, ShapeMeshSettings(), key, &out, MeshFlag_EdgeAA)) << c.name;
    ASSERT_FALSE(out.Empty()) << c.name;
    bool fades = false;
    for (size_t m = 0; m < out.records.size(); ++m) {
      for (const ShapeMeshVertex& v : out.vertices[m]) {
        EXPECT_EQ(v.Color, c.color) << c.name;
        fades |= v.FactorA == 0;
      }
      for (uint16_t i : out.indices[m]) ASSERT_LT(i, out.records[m].VertexCount) << c.name;
    }
    EXPECT_TRUE(fades) << c.name;
  }
}

// A 100-twip stroke without edge AA over a path that includes a curve. Every vertex must be the
// line's colour. Only the x row of the output matrix is applied, without its y term, to find the
// rightmost point.
TEST_F(ShapeMeshPassesTest, StrokePassColoursTheLine) {
  StrokeStyle line;
  line.Width = 100;
  line.Color = 0xFFFF0000;
  shape_->AddLineStyle(line);
  shape_->StartPath(0, 0, 1);
  shape_->MoveTo(0, 0);
  shape_->LineTo(2000, 0);
  shape_->CurveTo(3000, 500, 2000, 1000);
  shape_->ClosePath();
  ShapeMeshProvider* p = Provider();
  ASSERT_EQ(p->LayerCount(), 1u);
  Render::MeshWorkspace ws(GlobalHeap);
  ShapeMeshKey key;
  key.Matrix.SetIdentity();
  key.Matrix.M[0][0] = key.Matrix.M[1][1] = 0.05f;
  RecordingMeshOutput out;
  ASSERT_TRUE(CreateShapeMeshData(*p, &ws, ShapeMeshSettings(), key, &out, 0));
  ASSERT_FALSE(out.Empty());
  float maxX = -1e30f;
  for (size_t m = 0; m < out.records.size(); ++m) {
    for (const ShapeMeshVertex& v : out.vertices[m]) {
      EXPECT_EQ(v.Color, 0xFFFF0000u);
      maxX = std::max(maxX, out.matrix.M[0][0] * v.X + out.matrix.M[0][3]);
    }
  }
  // The curve's apex is at x 2500; the stroke reaches about half its width further.
  EXPECT_GT(maxX, 2500.0f);
  EXPECT_LT(maxX, 2600.0f);
}

// A grid with margins of 10 and 40 (of 100) under an owner twice as wide: in the shape's space
// the left corner cell is drawn 5 wide, the right one 20, the middle stretched from 50 to 75.
Render::Scale9Data WideGrid() {
  Render::Scale9Data record;
  record.Grid = RectF{10, 10, 60, 60};
  record.Bounds = RectF{0, 0, 100, 100};
  record.ChildToOwner.SetIdentity();
  record.Owner.SetIdentity();
  record.Owner.M[0][0] = 2;
  record.Third.SetIdentity();
  return record;
}

// Where the grid draws the unstretched x of the wide grid (y is left alone).
float WideGridX(float x) { return x <= 10 ? x / 2 : x <= 60 ? 5 + (x - 10) * 1.5f : 80 + (x - 60) / 2; }

// A clipped bitmap square under a grid is cut into triangles whose fill matrices take each
// point back to where it lies in the unstretched image; a layer of another kind keeps its pass.
TEST_F(ShapeMeshPassesTest, ImageLayersAreCutAlongTheGrid) {
  // A 1x1 RGBA image clamped as a bitmap fill, with style colour 0. The provider classes the
  // square's layer as a clipped bitmap, which routes it to the image pass.
  Render::RawImage* image = Render::RawImage::Create(Render::Format_R8G8B8A8, 1, {1, 1}, 0, nullptr, nullptr);
  auto* bitmap = new Render::PaintFill();
  bitmap->SetImage(image);
  bitmap->FillMode = Render::PaintFill::Mode_Clamp;
  shape_->AddFillStyle(0, bitmap);
  bitmap->Release();
  image->Release();
  Polygon({0, 0, 100, 0, 100, 100, 0, 100}, 1);
  ShapeMeshProvider* p = Provider();
  ASSERT_EQ(p->LayerCount(), 1u);
  ASSERT_EQ(p->GetLayer(0).LayerMode, ShapeLayerRecord::Mode_ClippedBitmap);

  const Render::Scale9Data record = WideGrid();
  Render::MeshWorkspace ws(GlobalHeap);
  ShapeMeshKey key;
  key.Matrix = identity_;
  key.Scale9 = &record;
  RecordingMeshOutput out;
  ASSERT_TRUE(CreateShapeMeshData(*p, &ws, ShapeMeshSettings(), key, &out, 0));
  // The output must match ImageLayerMesh built over the same grid: one record per triangle, three
  // vertices each, and record t using style slot t.
  ASSERT_GE(out.records.size(), 2u);
  const Render::Scale9GridMapper grid(record, identity_);
  ImageLayerMesh cut;
  ASSERT_TRUE(cut.Build(*p, grid, 0));
  ASSERT_EQ(cut.GetTriangleCount(), out.records.size());
  double area = 0;
  for (uint32_t t = 0; t < out.records.size(); ++t) {
    ASSERT_EQ(out.records[t].VertexCount, 3u);
    EXPECT_EQ(out.records[t].StyleA, t);
    float xy[6];
    for (int k = 0; k < 3; ++k) {
      const ShapeMeshVertex& v = out.vertices[t][k];
      // Only the diagonal and translation terms are applied, the same simplification made in the
      // other tests.
      xy[2 * k] = out.matrix.M[0][0] * v.X + out.matrix.M[0][3];
      xy[2 * k + 1] = out.matrix.M[1][1] * v.Y + out.matrix.M[1][3];
    }
    // Half the absolute cross product is the triangle's area. The sum must be about 100*100, since
    // the drawn square stays 100 wide and the triangles must not overlap.
    area += std::fabs((xy[2] - xy[0]) * (xy[5] - xy[1]) - (xy[4] - xy[0]) * (xy[3] - xy[1])) / 2;
    // Each drawn corner, taken back by the triangle's map, is the unstretched point the grid
    // draws there.
    const Render::Matrix2x4 back = cut.GetUndistortMatrix(t);
    for (int k = 0; k < 3; ++k) {
      const float ux = back.M[0][0] * xy[2 * k] + back.M[0][1] * xy[2 * k + 1] + back.M[0][3];
      const float uy = back.M[1][0] * xy[2 * k] + back.M[1][1] * xy[2 * k + 1] + back.M[1][3];
      EXPECT_NEAR(WideGridX(ux), xy[2 * k], 0.02) << "triangle " << t << " corner " << k;
      EXPECT_NEAR(uy, xy[2 * k + 1], 0.02) << "triangle " << t << " corner " << k;
    }
  }
  EXPECT_NEAR(area, 100.0 * 100.0, 1.0) << "the triangles cover the square once";

  // A solid square inside the left corner cell goes through the fill pass and keeps its size
  // in the owner's parent: 10 wide there, 5 in the shape's space.
  ShapePathData* solid = new ShapePathData();
  solid->AddFillStyle(0xFF00FF00);
  solid->StartPath(1, 0, 0);
  solid->MoveTo(0, 0);
  solid->LineTo(10, 0);
  solid->LineTo(10, 10);
  solid->LineTo(0, 10);
  solid->CloseFigure();
  solid->EndShape();
  auto* q = new ShapeMeshProvider(solid);
  solid->Release();
  RecordingMeshOutput fill;
  ASSERT_TRUE(CreateShapeMeshData(*q, &ws, ShapeMeshSettings(), key, &fill, 0));
  ASSERT_FALSE(fill.Empty());
  float maxX = -1e30f;
  for (const auto& mesh : fill.vertices) {
    for (const ShapeMeshVertex& v : mesh) maxX = std::max(maxX, fill.matrix.M[0][0] * v.X + fill.matrix.M[0][3]);
  }
  EXPECT_NEAR(maxX, 5.0f, 0.05f);
  // Without a bitmap there is nothing to cut: the image pass draws nothing.
  RecordingMeshOutput none;
  // The solid provider has no bitmap fill, so the image pass still succeeds but writes the empty
  // mesh.
  ASSERT_TRUE(ImageLayerPass(*q, grid, &none, 0));
  EXPECT_TRUE(none.Empty());
  q->Release();
}

// A scale-9 key names the grid, the owner's bounds and the layer's place: moving the owner
// keeps it, moving the layer inside the owner or another grid does not.
TEST_F(ShapeMeshPassesTest, ScaleNineKeys) {
  shape_->AddFillStyle(0xFF000000);
  Polygon({0, 0, 100, 0, 100, 100}, 1);
  ShapeMeshProvider* p = Provider();
  const Render::Scale9Data base = WideGrid();
  const ShapeMeshKeyData key = ComputeScale9MeshKey(*p, base, 0.5f, 1);
  EXPECT_EQ(key.Flags, 0x11 | 0x40);
  EXPECT_EQ(key.Values[0], 10.0f);
  EXPECT_EQ(key.Values[6], 100.0f);
  EXPECT_EQ(key.Values[ShapeMeshKeyData::kValueCount - 1], 0.5f);
  // Two keys are the same only when every one of the kValueCount values and the flags are equal.
  auto same = [&](const Render::Scale9Data& r) {
    const ShapeMeshKeyData other = ComputeScale9MeshKey(*p, r, 0.5f, 1);
    for (unsigned i = 0; i < ShapeMeshKeyData::kValueCount; ++i) {
      if (other.Values[i] != key.Values[i]) return false;
    }
    return other.Flags == key.Flags;
  };
  // Translating the owner and Third keeps the key. Translating the child inside the owner, scaling
  // the owner, or moving a grid edge all change it.
  Render::Scale9Data ownerMoved = base;
  ownerMoved.Owner.M[0][3] = 400;
  ownerMoved.Third.M[1][3] = -30;
  EXPECT_TRUE(same(ownerMoved));
  Render::Scale9Data childMoved = base;
  childMoved.ChildToOwner.M[0][3] = 15;
  EXPECT_FALSE(same(childMoved));
  Render::Scale9Data ownerScaled = base;
  ownerScaled.Owner.M[0][0] = 3;
  EXPECT_FALSE(same(ownerScaled));
  Render::Scale9Data otherGrid = base;
  otherGrid.Grid.x1 = 20;
  EXPECT_FALSE(same(otherGrid));
}

// Records what a line's modifier is given and moves the paths by 1000 shape units.
class ShiftingModifier : public StrokePathModifier {
 public:
  // Keeps every point it is given, before any change, then adds 1000 to each even entry, which are
  // the x coordinates of the flat x,y pairs. Its members are mutable because Modify is const.
  void Modify(std::vector<StrokePolyline>* paths, float tol) const override {
    tolerance = tol;
    for (StrokePolyline& p : *paths) {
      seen.insert(seen.end(), p.Points.begin(), p.Points.end());
      for (size_t i = 0; i < p.Points.size(); i += 2) p.Points[i] += 1000;
    }
  }
  mutable float tolerance = 0;
  mutable std::vector<float> seen;
};

// A modifier rewrites the paths in shape space, with the curve tolerance in shape units; the
// result is mapped afterwards and, hinted or not, not snapped.
TEST_F(ShapeMeshPassesTest, StrokePathModifiersWorkInShapeSpace) {
  StrokeStyle line;
  line.Width = 20;
  shape_->AddLineStyle(line);
  shape_->StartPath(0, 0, 1);
  shape_->MoveTo(10, 10);
  shape_->LineTo(110, 10);
  ShapeMeshProvider* p = Provider();
  Render::Matrix2x4 m = identity_;
  m.M[0][0] = m.M[1][1] = 0.25f;
  m.M[0][3] = 0.3f;
  auto* modifier = new ShiftingModifier();
  const std::vector<StrokePolyline> paths = CollectStrokePaths(*p->GetShape(), p->GetLayer(0).Position, 1,
                                                               MatrixPointTransformer(m), 1.0f, true, 0.5f, modifier);
  EXPECT_EQ(modifier->seen, (std::vector<float>{10, 10, 110, 10}));
  EXPECT_NEAR(modifier->tolerance, 1.0f / MatrixPointTransformer(m).GetScale(), 1e-5);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].Points, (std::vector<float>{1010 * 0.25f + 0.3f, 2.5f, 1110 * 0.25f + 0.3f, 2.5f}));
  // Without one the hinted points go onto whole units and move by the offset.
  const std::vector<StrokePolyline> plain =
      CollectStrokePaths(*p->GetShape(), p->GetLayer(0).Position, 1, MatrixPointTransformer(m), 1.0f, true, 0.5f);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].Points, (std::vector<float>{3.5f, 3.5f, 28.5f, 3.5f}));
  // The modifier was created with new and is released rather than deleted.
  modifier->Release();
}

}  // namespace
}  // namespace Calyxa::Orl
