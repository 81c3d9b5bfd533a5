/*
 * Tests StateBagImpl's set, replace and remove against reference counts, and the fallback to a
 * parent. It checks that a bag forwards to the bag its GetStateBag names, and does nothing when
 * that is null. It also runs an Orl::Stream over a temporary file: seeks inside the buffer,
 * zero-filled reads past the end, and a seek the file refuses.
 */
#include "uikit/orl/state_bag.h"

#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/stream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace Calyxa {
namespace {

class StateBagTest : public Testing::KitTest {};

struct StateBagTestState : State {
  explicit StateBagTestState(StateType type) : State(type) {}
};

// Keeps its states in another bag, or in none.
struct StateBagTestDelegate : StateBag {
  StateBag* GetStateBag() override { return inner; }
  StateBag* inner = nullptr;
};

TEST_F(StateBagTest, SetReplaceRemoveAndAskTheParent) {
  StateBagImpl parent;
  StateBagImpl child(&parent);
  auto* a = new StateBagTestState(State_FileOpener);
  auto* b = new StateBagTestState(State_FileOpener);
  parent.SetState(State_FileOpener, a);
  // One reference comes from new and one from the parent's slot.
  EXPECT_EQ(a->GetRefCount(), 2);
  State* found = child.GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, a) << "the child has none: the parent answers";
  found->Release();

  child.SetState(State_FileOpener, b);
  found = child.GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, b);
  found->Release();
  child.SetState(State_FileOpener, a);  // replaces b
  // Replacing drops the child's reference to b and leaves only b's creation reference.
  EXPECT_EQ(b->GetRefCount(), 1);
  child.SetState(State_FileOpener, nullptr);  // removes
  // Removing the child's slot takes a from three references back to two: creation and the parent's
  // slot.
  EXPECT_EQ(a->GetRefCount(), 2);
  found = child.GetStateAddRef(State_FileOpener);
  EXPECT_EQ(found, a) << "the parent's again";
  found->Release();
  EXPECT_EQ(child.GetStateAddRef(State_ZlibSupport), nullptr);
  a->Release();
  b->Release();
}

TEST_F(StateBagTest, DelegatingBagForwardsToItsHolder) {
  StateBagTestDelegate delegate;
  auto* state = new StateBagTestState(State_ZlibSupport);
  delegate.SetState(State_ZlibSupport, state);  // no holder: nothing happens
  EXPECT_EQ(delegate.GetStateAddRef(State_ZlibSupport), nullptr);
  // Without a holder no reference was taken.
  EXPECT_EQ(state->GetRefCount(), 1);

  StateBagImpl bag;
  delegate.inner = &bag;
  delegate.SetState(State_ZlibSupport, state);
  State* found = bag.GetStateAddRef(State_ZlibSupport);
  EXPECT_EQ(found, state);
  found->Release();
  found = delegate.GetStateAddRef(State_ZlibSupport);
  EXPECT_EQ(found, state);
  found->Release();
  bag.SetState(State_ZlibSupport, nullptr);
  state->Release();
}

TEST_F(StateBagTest, StreamReadsGiveZerosPastTheEndAndSeekWithinTheBuffer) {
  std::string path = testing::TempDir() + "calyxa_stream_XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  std::string content(2000, '\0');
  // Byte i holds i % 251, so a read value shows its offset.
  for (size_t i = 0; i < content.size(); ++i) content[i] = char(i % 251);
  ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
  close(fd);

  File* file = new SysFile(path.c_str());
  Orl::Stream stream(file, nullptr);
  // The stream's own reference keeps the file alive after this Release, so file->Tell below still
  // works.
  file->Release();
  EXPECT_EQ(stream.ReadU8(), 0);
  EXPECT_EQ(stream.GetPosition(), 1);
  // Inside the 512 buffered bytes: only the buffer position moves.
  stream.SetPosition(300);
  EXPECT_EQ(stream.ReadU8(), 300 % 251);
  // The first read filled 512 bytes, so the file stands at 512 and the seek to 300 did not touch
  // it.
  EXPECT_EQ(file->Tell(), 512);
  // Outside: the file seeks.
  stream.SetPosition(1990);
  EXPECT_EQ(stream.GetPosition(), 1990);
  uint8_t bytes[32];
  std::memset(bytes, 0xEE, sizeof(bytes));
  // Ten bytes remain from 1990 to 2000; the other 22 come back as zeros.
  EXPECT_EQ(stream.ReadToBuffer(bytes, 32), 10);
  EXPECT_EQ(bytes[9], 1999 % 251);
  for (int i = 10; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(stream.GetPosition(), 2000);
  // A seek the file refuses leaves the stream where it was.
  stream.SetPosition(-5);
  EXPECT_EQ(stream.GetPosition(), 2000);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace Calyxa
