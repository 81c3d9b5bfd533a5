#pragma once
// Shared set-up of the scene tests: one manager per test, and attribute classes that stand for
// the real attribute kinds (geometry, mesh, camera, light, shape) by their type codes.

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"

namespace scene_test {

// An attribute whose type code is chosen per object.
class CodedAttribute : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(CodedAttribute);

 public:
  int32_t GetAttributeType() const override { return mCode; }
  int32_t mCode = eUnknown;

 protected:
  CodedAttribute(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}
};

// Stands for the geometry base class.
class GeometryAttribute : public CodedAttribute {
  ZNX_OBJECT_DECLARE(GeometryAttribute);

 protected:
  GeometryAttribute(ZnxManager* manager, const char* name) : CodedAttribute(manager, name) {}
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mManager->RegisterClass("TestCodedAttribute", ZnxNodeAttribute::ClassId,
                            &CodedAttribute::Allocate, "NodeAttribute", "Coded",
                            &CodedAttribute::ClassId);
    mManager->RegisterClass("TestGeometryAttribute", CodedAttribute::ClassId,
                            &GeometryAttribute::Allocate, "Geometry", "Mesh",
                            &GeometryAttribute::ClassId);
  }
  void TearDown() override { mManager->Destroy(); }

  ZnxNode* NewNode(const char* name) { return ZnxNode::Create(mManager, name); }
  CodedAttribute* NewAttribute(int32_t code, const char* name = "attribute") {
    CodedAttribute* attribute = CodedAttribute::Create(mManager, name);
    attribute->mCode = code;
    return attribute;
  }
  GeometryAttribute* NewGeometry(int32_t code, const char* name = "geometry") {
    GeometryAttribute* attribute = GeometryAttribute::Create(mManager, name);
    attribute->mCode = code;
    return attribute;
  }

  ZnxManager* mManager = nullptr;
};

}  // namespace scene_test
