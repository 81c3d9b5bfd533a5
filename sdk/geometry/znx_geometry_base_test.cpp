/*
 * Tests for the layer container and the geometry base, each run against a fresh manager that the
 * fixture creates and destroys. The container tests cover textures and materials added into
 * layers, which make layers on demand and resolve through an owning node, and layer lookups by
 * element type. The geometry tests cover control-point bounds, normal and tangent setup, element
 * creation by kind, UV sets, the bounding box, and writing, copying and reading content, including
 * rejection of truncated or oversized streams. Most objects are never destroyed by the test itself
 * and are left for the manager's teardown.
 */
#include "sdk/geometry/znx_geometry_base.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/geometry/znx_boundary.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_nurbs_curve.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_subdiv.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Fixture giving each test its own manager; objects a test creates and does not destroy are left
// for the manager's Destroy in TearDown.
class GeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  ZnxManager* mManager = nullptr;
};

// Copies an index array into a std::vector so a whole array can be compared in one EXPECT_EQ and
// printed on mismatch.
std::vector<int32_t> IndexValues(ZnxLayerElementArrayTemplate<int32_t>& array) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < array.GetCount(); ++i) out.push_back(array.GetAt(i));
  return out;
}

// ---- layer container ------------------------------------------------------------------------

TEST_F(GeometryTest, ContainerMakesLayersOnDemandForTextures) {
  ZnxLayerContainer* container = ZnxLayerContainer::Create(mManager, "c");
  ZnxTexture* wood = ZnxTexture::Create(mManager, "wood");
  ZnxTexture* stone = ZnxTexture::Create(mManager, "stone");
  // Layer 2 of an empty container is made by adding into it, so layers 0 to 2 now exist.
  EXPECT_EQ(container->AddTextureToLayer(wood, 2, 14), 0);
  EXPECT_EQ(container->GetLayerCount(), 3);
  // Adding the same texture again returns its existing index instead of appending a duplicate; a
  // different texture is appended at 1.
  EXPECT_EQ(container->AddTextureToLayer(wood, 2, 14), 0);
  EXPECT_EQ(container->AddTextureToLayer(stone, 2, 14), 1);
  EXPECT_EQ(container->GetTextureCount(2, 14), 2);
  EXPECT_EQ(container->GetTexture(1, 2, 14), stone);
  // Index 2 is past the two textures in the layer, so no texture comes back.
  EXPECT_EQ(container->GetTexture(2, 2, 14), nullptr);
  EXPECT_EQ(container->GetTextureIndex("stone", 2, 14), 1);
  EXPECT_EQ(container->GetTextureIndex("brick", 2, 14), -1);
  EXPECT_EQ(container->GetTextureIndex(nullptr, 2, 14), -1);
  EXPECT_EQ(container->GetTextureCount(0, 14), 0);
  // A negative layer index and the type 13, below the 14..30 range the header gives for UV texture
  // types, are both refused with -1.
  EXPECT_EQ(container->AddTextureToLayer(wood, -1, 14), -1);
  EXPECT_EQ(container->AddTextureToLayer(wood, 0, 13), -1);
  EXPECT_EQ(container->GetLayer(2)->GetTextures(14)->GetReferenceCount(), 1);
}

TEST_F(GeometryTest, ContainerIndexedTexturesComeFromTheNode) {
  ZnxLayerContainer* container = ZnxLayerContainer::Create(mManager, "c");
  ZnxNode* node = ZnxNode::Create(mManager, "n");
  node->AddNodeAttribute(container);
  ZnxTexture* a = ZnxTexture::Create(mManager, "a");
  ZnxTexture* b = ZnxTexture::Create(mManager, "b");
  node->GetRootProperty().ConnectSource(a);
  node->GetRootProperty().ConnectSource(b);
  container->AddTextureToLayer(a, 0, 14);
  ZnxLayerElementTexture* element = container->GetLayer(0)->GetTextures(14);
  element->SetReferenceMode(ZnxLayerElement::eIndex);
  // In index mode the entries point into the node's textures; 5 is past the two textures connected
  // to the node.
  for (int32_t i : {1, 1, 0, 5}) element->GetIndexArray().Add(i);
  EXPECT_EQ(container->GetTextureCount(0, 14), 2);  // 3 distinct, 2 textures on the node
  // Index 1 resolves through the node's connections in the order they were made, a then b.
  EXPECT_EQ(container->GetTexture(1, 0, 14), b);
}

TEST_F(GeometryTest, ContainerMaterialsIntoLayers) {
  ZnxLayerContainer* container = ZnxLayerContainer::Create(mManager, "c");
  ZnxSurfaceMaterial* m = ZnxSurfaceMaterial::Create(mManager, "m");
  ZnxSurfaceMaterial* m2 = ZnxSurfaceMaterial::Create(mManager, "m2");
  // Without a node and with the last argument false the material has nowhere to go, so -1; with
  // true it is stored in the layer's own element.
  EXPECT_EQ(container->AddMaterial(m, 0, nullptr, false), -1);  // no node
  EXPECT_EQ(container->AddMaterial(m, 0, nullptr, true), 0);
  // The same material added twice to one layer is refused.
  EXPECT_EQ(container->AddMaterial(m, 0, nullptr, true), -1);
  ZnxLayerElementMaterial* element = container->GetLayer(0)->GetMaterials();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->GetOwner(), container);
  element->SetMappingMode(ZnxLayerElement::eAllSame);
  EXPECT_EQ(container->AddMaterial(m2, 0, nullptr, true), 1);
  // A second material turns an all-same mapping into a per-polygon one, because the polygons can
  // now differ.
  EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eByPolygon);

  ASSERT_EQ(element->GetReferenceMode(), ZnxLayerElement::eDirect);
  // A null entry still counts as a direct value, so the conversion below makes one index per
  // entry: 0, 1, 2.
  element->GetDirectArray().Add(static_cast<ZnxSurfaceMaterial*>(nullptr));
  EXPECT_TRUE(container->ConvertDirectToIndexToDirect(0));
  EXPECT_EQ(element->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
  EXPECT_EQ(IndexValues(element->GetIndexArray()), (std::vector<int32_t>{0, 1, 2}));
  // The element is already index-to-direct, so a second conversion does nothing and reports false;
  // layer 4 does not exist.
  EXPECT_FALSE(container->ConvertDirectToIndexToDirect(0));
  EXPECT_FALSE(container->ConvertDirectToIndexToDirect(4));
}

// The material element that adding into a layer makes has one owner, the container, on every
// path: replaced in its layer, cleared with its layer or with all layers, handed to a node,
// or left for the container's own end. The sanitizers tell a lost or twice-freed element.
TEST_F(GeometryTest, MaterialElementsMadeInLayersHaveOneOwnerOnEveryPath) {
  using Make = ZnxLayerContainer* (*)(ZnxManager*);
  // Every geometry kind and the bare container run the same ownership steps below.
  const std::pair<const char*, Make> kinds[] = {
      {"mesh", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxMesh::Create(m, "g"); }},
      {"nurbs", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxNurbs::Create(m, "g"); }},
      {"nurbs surface", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxNurbsSurface::Create(m, "g"); }},
      {"nurbs curve", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxNurbsCurve::Create(m, "g"); }},
      {"trim surface", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxTrimNurbsSurface::Create(m, "g"); }},
      {"boundary", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxBoundary::Create(m, "g"); }},
      {"patch", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxPatch::Create(m, "g"); }},
      {"line", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxLine::Create(m, "g"); }},
      {"subdiv", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxSubDiv::Create(m, "g"); }},
      {"shape", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxShape::Create(m, "g"); }},
      {"container", [](ZnxManager* m) -> ZnxLayerContainer* { return ZnxLayerContainer::Create(m, "g"); }},
  };
  ZnxSurfaceMaterial* red = ZnxSurfaceMaterial::Create(mManager, "red");
  ZnxSurfaceMaterial* blue = ZnxSurfaceMaterial::Create(mManager, "blue");
  for (const auto& [name, make] : kinds) {
    // Each kind runs twice: once destroying container and node explicitly, once leaving both to
    // the manager, so both ends are checked.
    for (const bool destroyedByItself : {false, true}) {
      SCOPED_TRACE(name);
      ZnxLayerContainer* container = make(mManager);
      ASSERT_NE(container, nullptr);
      ASSERT_EQ(container->AddMaterial(red, 0, nullptr, true), 0);
      // Adding into layer 2 makes layers 1 and 2; blue gets index 0 because it is the first
      // material in that layer's own element.
      ASSERT_EQ(container->AddMaterial(blue, 2, nullptr, true), 0);
      ZnxLayerElementMaterial* first = container->GetLayer(0)->GetMaterials();
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->GetOwner(), container);
      EXPECT_EQ(container->GetLayer(2)->GetMaterials()->GetOwner(), container);
      // The container keeps its own list of the elements it made, one per material element here.
      EXPECT_EQ(container->GetElementCount(), 2);

      // Replaced in its layer: the element set aside stays the container's.
      container->GetLayer(0)->SetMaterials(nullptr);
      ASSERT_EQ(container->AddMaterial(blue, 0, nullptr, true), 0);
      EXPECT_NE(container->GetLayer(0)->GetMaterials(), first);
      // The element taken out of layer 0 is still listed, so the new one makes three.
      EXPECT_EQ(container->GetElementCount(), 3);
      // Cleared with its layer: it leaves the container's list as it goes.
      container->GetLayer(2)->Clear();
      EXPECT_EQ(container->GetElementCount(), 2);
      // Cleared with every layer, then made again.
      container->ClearLayers();
      EXPECT_EQ(container->GetElementCount(), 0);
      // After ClearLayers a material can still be added, remaking the layers up to index 1.
      ASSERT_EQ(container->AddMaterial(red, 1, nullptr, true), 0);

      // Handed to a node: the element now lists the node's materials.
      ZnxNode* node = ZnxNode::Create(mManager, "n");
      node->SetNodeAttribute(container);
      ZnxLayerElementMaterial* element = container->GetLayer(1)->GetMaterials();
      EXPECT_EQ(element->GetOwner(), container);
      // red already sits at 0 in layer 1, so blue takes index 1 and both appear in the element's
      // direct array.
      EXPECT_EQ(container->AddMaterial(blue, 1, nullptr, true), 1);
      EXPECT_EQ(element->GetDirectArray().GetCount(), 2);
      // Adding through a container that a node uses also appends the material to the node, as its
      // last one.
      EXPECT_EQ(node->GetMaterialIndex("blue"), node->GetMaterialCount() - 1);
      if (destroyedByItself) {
        container->Destroy();
        node->Destroy();
      }
      // Otherwise the manager's end takes both.
    }
  }
}

TEST_F(GeometryTest, ContainerMaterialsThroughTheNode) {
  ZnxLayerContainer* container = ZnxLayerContainer::Create(mManager, "c");
  ZnxNode* node = ZnxNode::Create(mManager, "n");
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(container, "");
  // A nonzero owner instance, so the reset when a node takes the container is visible.
  element->SetOwnerInstance(3);
  container->GetLayer(container->CreateLayer())->SetMaterials(element);
  node->AddNodeAttribute(container);  // a node now uses it: instance 0 again
  EXPECT_EQ(element->GetOwnerInstance(), 0);

  ZnxSurfaceMaterial* m = ZnxSurfaceMaterial::Create(mManager, "shiny");
  // With default arguments the material goes through the node: it becomes the node's first
  // material and the element's single direct entry.
  EXPECT_EQ(container->AddMaterial(m), 0);
  EXPECT_EQ(container->GetNodeMaterialCount(), 1);
  EXPECT_EQ(container->GetNodeMaterial(0), m);
  EXPECT_EQ(container->GetMaterialIndex("shiny"), 0);
  // Lookup by name returns -1 for a material the node does not hold.
  EXPECT_EQ(container->GetMaterialIndex("dull"), -1);
  EXPECT_EQ(element->GetDirectArray().GetCount(), 1);
}

TEST_F(GeometryTest, ContainerLayerCountsAndTypedIndices) {
  ZnxLayerContainer* container = ZnxLayerContainer::Create(mManager, "c");
  for (int i = 0; i < 3; ++i) container->CreateLayer();
  // Layer 0 gets a type 1 element without the flag and a type 14 element with it; layer 2 gets
  // type 14 with the flag and type 16 without.
  container->GetLayer(0)->CreateLayerElementOfType(1);
  container->GetLayer(0)->CreateLayerElementOfType(14, true);
  container->GetLayer(2)->CreateLayerElementOfType(14, true);
  container->GetLayer(2)->CreateLayerElementOfType(16);
  // Counts only see elements made with the same flag: type 1 was made without it, so the flagged
  // count is 0 and the unflagged one 1.
  EXPECT_EQ(container->GetLayerCount(1, true), 0);
  EXPECT_EQ(container->GetLayerCount(1, false), 1);
  EXPECT_EQ(container->GetLayerCount(14, true), 2);
  EXPECT_EQ(container->GetLayerCount(16, false), 1);
  // The typed index counts only layers holding that type: layer 2 is the second such layer, so 1;
  // layer 1 holds none and layer 7 does not exist.
  EXPECT_EQ(container->GetLayerTypedIndex(2, 14, true), 1);
  EXPECT_EQ(container->GetLayerTypedIndex(1, 14, true), -1);
  EXPECT_EQ(container->GetLayerTypedIndex(7, 14, true), -1);
  // The reverse lookup: typed index 1 maps back to layer 2, and typed index 2 has no layer.
  EXPECT_EQ(container->GetLayerIndex(1, 14, true), 2);
  EXPECT_EQ(container->GetLayer(1, 14, true), container->GetLayer(2));
  EXPECT_EQ(container->GetLayer(2, 14, true), nullptr);
  EXPECT_EQ(container->GetLayer(-1), nullptr);

  ZnxLayerContainer* copy = ZnxLayerContainer::Create(mManager, "copy");
  // The copy carries the three layers and all four elements into its own element list.
  copy->Copy(*container);
  EXPECT_EQ(copy->GetLayerCount(), 3);
  EXPECT_EQ(copy->GetLayerCount(14, true), 2);
  EXPECT_EQ(copy->GetElementCount(), 4);
  // ClearLayers empties the element list along with the layers.
  copy->ClearLayers();
  EXPECT_EQ(copy->GetLayerCount(), 0);
  EXPECT_EQ(copy->GetElementCount(), 0);
}

// ---- geometry base --------------------------------------------------------------------------

TEST_F(GeometryTest, PropertiesAndMemoryUsage) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  const char* names[] = {"BBoxMin", "BBoxMax", "Primary Visibility", "Casts Shadows",
                         "Receive Shadows"};
  ZnxProperty property = geometry->GetFirstProperty();
  std::vector<std::string> order;
  for (; property.IsValid(); property = geometry->GetNextProperty(property)) {
    order.push_back(property.GetName());
  }
  ASSERT_GE(order.size(), 5u);
  // The base's five properties come last in iteration order, after any inherited ones, and in this
  // exact order.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(order[order.size() - 5 + i], names[i]);
  bool shadows = false;
  geometry->CastShadow.Get(&shadows, 9);
  // CastShadow reads back true without being set.
  EXPECT_TRUE(shadows);
  EXPECT_STREQ(geometry->GetCreationClass().GetFileType(false), "Geometry");

  geometry->InitControlPoints(10);
  // The exact figure pins the memory accounting; the ten four-double points are 320 bytes of it.
  EXPECT_EQ(geometry->GetMemoryUsage(), 584);
}

TEST_F(GeometryTest, ControlPointsGrowOnlyWithinBounds) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  // An empty geometry has no point storage at all, so the data pointer is null.
  EXPECT_EQ(geometry->GetControlPoints(), nullptr);
  geometry->InitControlPoints(4);
  EXPECT_EQ(geometry->GetControlPointsCount(), 4);
  EXPECT_EQ(geometry->GetControlPointAt(3), ZnxVector4(0, 0, 0, 0));
  // Setting index 9 on four points grows the array to ten.
  geometry->SetControlPointAt(ZnxVector4(1, 2, 3, 1), 9);
  EXPECT_EQ(geometry->GetControlPointsCount(), 10);
  EXPECT_EQ(geometry->GetControlPointAt(9), ZnxVector4(1, 2, 3, 1));
  // Reads past the end or below zero give the zero point rather than failing.
  EXPECT_EQ(geometry->GetControlPointAt(10), ZnxVector4(0, 0, 0, 0));
  EXPECT_EQ(geometry->GetControlPointAt(-1), ZnxVector4(0, 0, 0, 0));
  // Negatives, kMaxControlPoints itself (it would need one point more than the limit) and
  // INT32_MAX are refused by both setters, leaving ten points.
  for (int32_t bad : {-1, -100000, ZnxGeometryBase::kMaxControlPoints, INT32_MAX}) {
    geometry->SetControlPointAt(ZnxVector4(9, 9, 9, 9), bad);
    geometry->SetControlPointNormalAt(ZnxVector4(9, 9, 9, 9), bad);
  }
  EXPECT_EQ(geometry->GetControlPointsCount(), 10);
  // A negative count is ignored; a smaller positive count shrinks the array.
  geometry->SetControlPointCount(-3);
  EXPECT_EQ(geometry->GetControlPointsCount(), 10);
  geometry->SetControlPointCount(2);
  EXPECT_EQ(geometry->GetControlPointsCount(), 2);
  // Without layer 0 a point with a normal changes nothing.
  geometry->SetControlPointAt(ZnxVector4(5, 5, 5, 1), ZnxVector4(0, 1, 0, 0), 0);
  EXPECT_EQ(geometry->GetControlPointAt(0), ZnxVector4(0, 0, 0, 0));
}

TEST_F(GeometryTest, InitNormalsChoosesTheMapping) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  geometry->InitControlPoints(8);
  // A count of 0 sizes the normals to the eight control points and maps them by vertex, directly.
  geometry->InitNormals(0);
  ZnxLayerElementArrayTemplate<ZnxVector4>* normals = nullptr;
  ASSERT_TRUE(geometry->GetNormals(&normals));
  ZnxLayerElementNormal* element = geometry->GetLayer(0)->GetNormals();
  EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eByVertice);
  EXPECT_EQ(element->GetReferenceMode(), ZnxLayerElement::eDirect);
  EXPECT_EQ(normals->GetCount(), 8);
  ZnxLayerElementArrayTemplate<int32_t>* indices = nullptr;
  // A direct element has no index array, so asking for indices fails.
  EXPECT_FALSE(geometry->GetNormalsIndices(&indices));
  geometry->InitNormals(24);
  EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eByPolygonVertex);
  // The same array pointer now reports 24: the element is resized in place and, with a count
  // given, mapped per polygon vertex.
  EXPECT_EQ(normals->GetCount(), 24);

  // Layer 3 is asked for while only layer 0 exists; the tangents go into a newly appended layer 1
  // instead, so layer 3 stays absent.
  geometry->InitTangents(0, 3, "tan");
  ZnxLayerElementArrayTemplate<ZnxVector4>* tangents = nullptr;
  EXPECT_FALSE(geometry->GetTangents(&tangents, 3));
  ASSERT_TRUE(geometry->GetTangents(&tangents, 1));  // appended as the next layer
  EXPECT_STREQ(geometry->GetLayer(1)->GetTangents()->GetName(), "tan");

  ZnxGeometryBase* other = ZnxGeometryBase::Create(mManager, "other");
  // Initializing from another geometry takes over its normal count, 24, and, for tangents, the
  // element name.
  other->InitNormals(geometry);
  ZnxLayerElementArrayTemplate<ZnxVector4>* copied = nullptr;
  ASSERT_TRUE(other->GetNormals(&copied));
  EXPECT_EQ(copied->GetCount(), 24);
  other->InitTangents(geometry, 1);
  EXPECT_STREQ(other->GetLayer(1)->GetTangents()->GetName(), "tan");
}

TEST_F(GeometryTest, NormalsThroughIndicesReuseEqualValues) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  geometry->InitNormals(0);
  ZnxLayerElementNormal* element = geometry->GetLayer(0)->GetNormals();
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  const ZnxVector4 n(0, 0, 1, 0);
  element->GetDirectArray().Add(ZnxVector4(1, 0, 0, 0));
  element->GetDirectArray().Add(ZnxVector4(0, 1, 0, 0));
  element->GetDirectArray().Add(n);
  // With search on, n is found at direct index 2, so no value is added; the index array is padded
  // with zeros up to entry 5, which gets 2.
  geometry->SetControlPointNormalAt(n, 5, true);
  EXPECT_EQ(element->GetDirectArray().GetCount(), 3);
  EXPECT_EQ(IndexValues(element->GetIndexArray()), (std::vector<int32_t>{0, 0, 0, 0, 0, 2}));
  // Without search the same value is appended again, as direct index 3, and entry 0 points at it.
  geometry->SetControlPointNormalAt(n, 0, false);
  EXPECT_EQ(element->GetDirectArray().GetCount(), 4);
  EXPECT_EQ(element->GetIndexArray().GetAt(0), 3);

  element->SetReferenceMode(ZnxLayerElement::eDirect);
  // In direct mode writing the normal at 6 grows the direct array from four to seven values; the
  // point is stored as well.
  geometry->SetControlPointAt(ZnxVector4(1, 1, 1, 1), ZnxVector4(0, -1, 0, 0), 6);
  EXPECT_EQ(element->GetDirectArray().GetCount(), 7);
  EXPECT_EQ(element->GetDirectArray().GetAt(6), ZnxVector4(0, -1, 0, 0));
  EXPECT_EQ(geometry->GetControlPointAt(6), ZnxVector4(1, 1, 1, 1));
}

TEST_F(GeometryTest, ElementsByKindAndUVSets) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  geometry->CreateLayer();
  geometry->CreateLayer();
  // With two layers the element count becomes 2 and the returned element is layer 1's.
  ZnxLayerElementNormal* created = geometry->CreateElementNormal();
  EXPECT_EQ(geometry->GetElementNormalCount(), 2);
  EXPECT_EQ(created, geometry->GetLayer(1)->GetNormals());
  EXPECT_EQ(geometry->GetElementNormal(1), created);
  EXPECT_EQ(geometry->GetElementNormal(2), nullptr);
  // Once every layer holds a normal, another create appends layer 2.
  ZnxLayerElementNormal* third = geometry->CreateElementNormal();
  EXPECT_EQ(geometry->GetLayerCount(), 3);
  EXPECT_EQ(geometry->GetLayer(2)->GetNormals(), third);
  EXPECT_TRUE(geometry->RemoveElementNormal(created));
  // Removing an element no longer held fails.
  EXPECT_FALSE(geometry->RemoveElementNormal(created));
  EXPECT_EQ(geometry->GetElementNormalCount(), 2);
  // Layers cannot make user data: nothing is created, but a new layer was tried.
  EXPECT_EQ(geometry->CreateElementUserData(), nullptr);
  EXPECT_EQ(geometry->GetLayerCount(), 4);
  EXPECT_NE(geometry->CreateElementEdgeCrease(), nullptr);
  // Edge and vertex creases share a class, so the kind tells them apart.
  EXPECT_EQ(geometry->GetElementEdgeCrease()->GetKind(), ZnxLayerElement::eEdgeCrease);

  ZnxLayerElementUV* map1 = geometry->CreateElementUV("map1", 14);
  ASSERT_NE(map1, nullptr);
  // One UV create leaves four type-14 elements across the four layers, with map1 in layer 3.
  EXPECT_EQ(geometry->GetElementUVCount(14), 4);
  EXPECT_EQ(geometry->GetLayer(3)->GetUVs(14), map1);
  // A name already used is refused, whatever texture type is asked for.
  EXPECT_EQ(geometry->CreateElementUV("map1", 14), nullptr);
  EXPECT_EQ(geometry->CreateElementUV("map1", 20), nullptr);
  ZnxLayerElementUV* bump = geometry->CreateElementUV("bump", 24);
  ASSERT_NE(bump, nullptr);
  EXPECT_EQ(geometry->GetElementUV("bump"), bump);
  // Type 0 counts every type: four for type 14 plus four for type 24.
  EXPECT_EQ(geometry->GetElementUVCount(0), 8);
  // Across all types the order goes layer by layer, so entry 1 is layer 0's type-24 element.
  EXPECT_EQ(geometry->GetElementUV(1, 0), geometry->GetLayer(0)->GetUVs(24));
  ZnxStringList names;
  // The return value is the layer count, 4, while the list holds all eight names, with map1 and
  // bump last.
  EXPECT_EQ(geometry->GetUVSetNames(names), 4);
  EXPECT_EQ(names.GetCount(), 8);
  EXPECT_STREQ(names.GetStringAt(6), "map1");
  EXPECT_STREQ(names.GetStringAt(7), "bump");
  EXPECT_TRUE(geometry->RemoveElementUV(map1));
  // After removal the type-6 lookup in layer 3 finds nothing.
  EXPECT_EQ(geometry->GetLayer(3)->GetLayerElementOfType(6), nullptr);
}

TEST_F(GeometryTest, BoundingBox) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  // Indices 0 and 1 on an empty geometry grow it to two points.
  geometry->SetControlPointAt(ZnxVector4(1, 5, -2, 1), 0);
  geometry->SetControlPointAt(ZnxVector4(3, -1, 4, 1), 1);
  geometry->ComputeBBox();
  double low[3];
  double high[3];
  geometry->BBoxMin.Get(low, 14);
  geometry->BBoxMax.Get(high, 14);
  // Per axis: x runs 1 to 3, y -1 to 5, z -2 to 4.
  EXPECT_EQ(std::vector<double>(low, low + 3), (std::vector<double>{1, -1, -2}));
  EXPECT_EQ(std::vector<double>(high, high + 3), (std::vector<double>{3, 5, 4}));
  // With no points the box collapses to zeros.
  geometry->InitControlPoints(0);
  geometry->ComputeBBox();
  geometry->BBoxMax.Get(high, 14);
  EXPECT_EQ(std::vector<double>(high, high + 3), (std::vector<double>{0, 0, 0}));
}

TEST_F(GeometryTest, ContentTransferAndCopy) {
  ZnxGeometryBase* geometry = ZnxGeometryBase::Create(mManager, "g");
  // Index 2 grows the geometry to three points, so the normals below get three entries.
  geometry->SetControlPointAt(ZnxVector4(1, 2, 3, 1), 2);
  geometry->InitNormals(0);
  geometry->CreateElementUV("uv", 14);
  // A second, empty layer, so the layer count after reading is 2.
  geometry->CreateLayer();
  ZnxMemoryContentStream stream;
  ASSERT_TRUE(geometry->ContentWriteTo(stream));

  ZnxGeometryBase* copy = ZnxGeometryBase::Create(mManager, "copy");
  copy->Copy(*geometry);
  EXPECT_EQ(copy->GetControlPointAt(2), ZnxVector4(1, 2, 3, 1));
  EXPECT_EQ(copy->GetLayerCount(), 2);

  geometry->ContentClear();
  EXPECT_EQ(geometry->GetControlPointsCount(), 0);
  EXPECT_EQ(geometry->GetLayerCount(), 0);
  // Reading into the cleared object restores points, both layers, the normals and the UV element.
  ASSERT_TRUE(geometry->ContentReadFrom(stream));
  EXPECT_EQ(geometry->GetControlPointsCount(), 3);
  EXPECT_EQ(geometry->GetControlPointAt(2), ZnxVector4(1, 2, 3, 1));
  EXPECT_EQ(geometry->GetLayerCount(), 2);
  ZnxLayerElementArrayTemplate<ZnxVector4>* normals = nullptr;
  ASSERT_TRUE(geometry->GetNormals(&normals));
  EXPECT_EQ(normals->GetCount(), 3);
  EXPECT_NE(geometry->GetElementUV("uv"), nullptr);

  // A short stream, a point count past the bytes, a layer count past the bytes.
  const int64_t pointsEnd = 4 + 3 * 32;
  struct Case {
    int64_t offset;  // -1: cut the stream short instead
    int32_t value;
  };
  // Cut by three bytes; point counts 1 << 28, past kMaxControlPoints and the bytes, and -1; layer
  // counts 1 << 20 and -7.
  for (const Case& c : {Case{-1, 0}, Case{0, 1 << 28}, Case{0, -1}, Case{pointsEnd, 1 << 20},
                        Case{pointsEnd, -7}}) {
    ZnxMemoryContentStream bad;
    // The cut case copies all but the last three bytes; the others copy the whole stream and
    // overwrite one count.
    bad.Write(stream.GetData(), c.offset < 0 ? stream.GetSize() - 3 : stream.GetSize());
    if (c.offset >= 0) {
      // The value is written in host byte order over the four count bytes at the offset.
      std::memcpy(const_cast<uint8_t*>(bad.GetData()) + c.offset, &c.value, 4);
    }
    // A fresh reader for each case, so a failed partial read cannot carry into the next case.
    ZnxGeometryBase* reader = ZnxGeometryBase::Create(mManager, "reader");
    EXPECT_FALSE(reader->ContentReadFrom(bad)) << c.offset << " " << c.value;
  }
}

}  // namespace
