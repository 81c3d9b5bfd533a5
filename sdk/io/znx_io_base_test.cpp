/*
 * Checks that a plain base object comes out constructed and never savable, and that Initialize
 * clears an earlier error and stores the name, with null becoming empty.
 */
#include "sdk/io/znx_io_base.h"

#include <gtest/gtest.h>

#include "sdk/object/znx_manager.h"

namespace {

class ZnxIOBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // Registers the class only when its id is not yet valid, so repeated set-ups skip it.
    if (!ZnxIOBase::ClassId.IsValid())
      mManager->RegisterClass("ZnxIOBase", ZnxObject::ClassId, &ZnxIOBase::Allocate, nullptr, nullptr,
                              &ZnxIOBase::ClassId);
  }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

TEST_F(ZnxIOBaseTest, IsNeverSavableAndInitializeResetsTheStatus) {
  ZnxIOBase* base = ZnxIOBase::Create(mManager, "io");
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->GetObjectFlag(ZnxObject::eConstructed));
  EXPECT_FALSE(base->GetObjectFlag(ZnxObject::eSavable));
  base->GetStatus().SetCode(ZnxStatus::InvalidFile);
  EXPECT_TRUE(base->Initialize("scene.znx"));
  EXPECT_FALSE(base->GetStatus().Error());
  EXPECT_STREQ(base->GetFileName().CStr(), "scene.znx");
  EXPECT_TRUE(base->Initialize(nullptr));
  EXPECT_STREQ(base->GetFileName().CStr(), "");
  // Creating with a null container object yields no object.
  EXPECT_EQ(ZnxIOBase::Create(static_cast<ZnxObject*>(nullptr), "none"), nullptr);
  base->Destroy();
}

}  // namespace
