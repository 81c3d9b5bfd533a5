#include "uikit/orl/frame_table.h"

#include "uikit/kernel/test_support.h"
#include "uikit/orl/display/execute_tag.h"

#include <gtest/gtest.h>

namespace Calyxa::Orl {
namespace {

class FrameTableTest : public Testing::KitTest {};

// Counts its destruction, as a frame's tag in tag memory.
class CountedTag : public ExecuteTag {
 public:
  explicit CountedTag(int* destroyed) : destroyed_(destroyed) {}
  ~CountedTag() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// The declared frames all exist, empty until set, whatever the storage holds; a frame beyond
// the count is refused; tags are destroyed once, and frames cut by a shrink read empty again.
TEST_F(FrameTableTest, DeclaredFramesReadEmptyUntilSet) {
  int destroyed = 0;
  alignas(CountedTag) unsigned char memory[2][sizeof(CountedTag)];
  ExecuteTag* tags[2] = {new (memory[0]) CountedTag(&destroyed), new (memory[1]) CountedTag(&destroyed)};

  FrameTable table;
  table.Resize(65535);
  EXPECT_EQ(table.GetSize(), 65535u);
  for (uint32_t frame : {0u, 1u, 40000u, 65534u, 65535u, 0xFFFFFFFFu}) {
    EXPECT_EQ(table.Get(frame).Tags, nullptr) << frame;
    EXPECT_EQ(table.Get(frame).Count, 0u) << frame;
  }
  EXPECT_TRUE(table.Set(0, FrameTagList()));
  EXPECT_TRUE(table.Set(3, FrameTagList{&tags[0], 1}));
  EXPECT_TRUE(table.Set(65534, FrameTagList{&tags[1], 1}));
  EXPECT_FALSE(table.Set(65535, FrameTagList{&tags[1], 1}));
  EXPECT_EQ(table.Get(3).Tags, &tags[0]);
  EXPECT_EQ(table.Get(2).Count, 0u) << "a frame passed over stays empty";
  EXPECT_EQ(table.Get(65534).Count, 1u);

  table.DestroyTags();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(table.Get(3).Count, 0u);
  EXPECT_EQ(table.GetSize(), 65535u) << "the frames stay, without tags";
  table.DestroyTags();
  EXPECT_EQ(destroyed, 2);

  // Not destroyed again: the shrink forgets the frame without touching its tags.
  EXPECT_TRUE(table.Set(3, FrameTagList{&tags[0], 1}));
  table.Resize(2);
  EXPECT_EQ(table.GetSize(), 2u);
  table.Resize(10);
  EXPECT_EQ(table.Get(3).Count, 0u) << "a frame cut off comes back empty";
  table.Clear();
  EXPECT_EQ(table.GetSize(), 0u);
  EXPECT_FALSE(table.Set(0, FrameTagList()));
  EXPECT_EQ(destroyed, 2);
}

}  // namespace
}  // namespace Calyxa::Orl
