// The device-neutral texture manager: threads, format selection, mapping, the update queue and
// losing the device or the manager, on a manager that keeps its textures in memory.

#include "uikit/render/image/texture.h"

#include "uikit/kernel/test_support.h"
#include "uikit/kernel/thread.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_memory_textures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::MemoryTexture;
using Testing::MemoryTextureManager;

// Fixture that releases whatever manager a test leaves in `manager`; a test that releases the
// manager itself sets the pointer to null first, as TexturesOutliveTheirManager does.
class TextureTest : public Calyxa::Testing::KitTest {
 protected:
  void TearDown() override {
    if (manager) manager->Release();
    Calyxa::Testing::KitTest::TearDown();
  }
  MemoryTextureManager* manager = nullptr;
};

// An update object that only counts its runs in a counter owned by the test, so the test can see
// how many queued objects the manager served.
class CountingUpdate : public UpdateObject {
 public:
  explicit CountingUpdate(int* runs) : runs_(runs) {}
  void Execute(TextureManager*) override { ++*runs_; }

 private:
  int* runs_;
};

// With render thread id 0, every thread may create textures. Once the id is set to this thread,
// only this thread may, and the worker thread is refused.
TEST_F(TextureTest, RenderThreadZeroLetsEveryThreadCreate) {
  manager = new MemoryTextureManager(0);
  bool otherThread = false;
  std::thread([&] { otherThread = manager->CanCreateTextureNow(); }).join();
  EXPECT_TRUE(otherThread);
  EXPECT_TRUE(manager->CanCreateTextureNow());
  manager->SetRenderThreadId(Thread::CurrentId());
  std::thread([&] { otherThread = manager->CanCreateTextureNow(); }).join();
  EXPECT_FALSE(otherThread);
  EXPECT_TRUE(manager->CanCreateTextureNow());
}

TEST_F(TextureTest, FormatSelection) {
  manager = new MemoryTextureManager;
  RawImage* image = RawImage::Create(1, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  struct Case {
    ImageFormat code;
    uint32_t use;
    const ImageBase* source;
    ImageFormat expected;  // 0 for none
  };
  // Each case gives the code, use and source passed to SelectTextureFormat, and the code of the
  // entry expected back.
  const Case cases[] = {
      {50, ImageUse_GenMipmaps, nullptr, 0},     // compressed, no source bit
      {50, ImageUse_Bit4, nullptr, 50},          // mappable compressed
      {50, ImageUse_Bit4 | ImageUse_Bit5, nullptr, 0},
      {52, ImageUse_Bit10 | ImageUse_Bit4, nullptr, 0},
      {1, 0, nullptr, 0},                        // no source needs one of 0x4f0
      {1, ImageUse_MapRead, nullptr, 1},
      {1, 0, image, 1},
      {2, 0, image, 0},                          // the source's format differs
      {7, ImageUse_MapRead, nullptr, 0},         // no such entry
  };
  // On failure the message names the code and the use, so the failing row can be found.
  for (const Case& c : cases) {
    TextureFormatEntry* entry = manager->SelectTextureFormat(c.code, c.use, c.source);
    EXPECT_EQ(entry ? entry->GetImageFormat() : 0u, c.expected) << "code " << c.code << " use " << c.use;
  }
  image->Release();
}

// The first map claims the manager's shared record. While that record is claimed, a second map
// gets a record from CreateMapping, which mappingsCreated counts. That record is gone again after
// its Unmap.
TEST_F(TextureTest, SecondMapGetsAFreshMappingDeletedOnUnmap) {
  manager = new MemoryTextureManager;
  RawImage* a = RawImage::Create(1, 2, {4, 4}, 0, nullptr, nullptr);
  RawImage* b = RawImage::Create(1, 1, {2, 2}, 0, nullptr, nullptr);
  ASSERT_TRUE(a && b);
  Texture* ta = a->GetTexture(manager);
  Texture* tb = b->GetTexture(manager);
  ASSERT_TRUE(ta && tb);
  ImageData first, second;
  // A level count of 0 maps every level: image a has 2, so the shared LevelCount becomes 2. With
  // per-level planes, Planes[1] describes level 1, which is 2 wide (half of level 0's 4).
  ASSERT_TRUE(ta->Map(&first, 0, 0));
  EXPECT_EQ(ta->GetMapping(), &manager->shared);
  EXPECT_EQ(manager->shared.LevelCount, 2);
  EXPECT_EQ(first.Levels, 2u);
  EXPECT_EQ(first.PlaneCount, 2u);
  EXPECT_TRUE(first.HasPerLevelPlanes());
  EXPECT_EQ(first.Planes[1].Width, 2u);
  // ta still holds the shared record, so tb's map is served from a record of its own.
  ASSERT_TRUE(tb->Map(&second, 0, 1));
  EXPECT_EQ(manager->mappingsCreated, 1);
  EXPECT_NE(tb->GetMapping(), &manager->shared);
  EXPECT_EQ(second.Planes[0].Width, 2u);
  EXPECT_TRUE(tb->Unmap());
  EXPECT_EQ(tb->GetMapping(), nullptr);
  // After the first Unmap the texture's Mapping is null, so a second Unmap has nothing to release
  // and returns false.
  EXPECT_FALSE(tb->Unmap());
  EXPECT_TRUE(ta->Unmap());
  EXPECT_EQ(manager->shared.LevelCount, 0) << "the shared mapping is free again";
  // ta's unmap freed the shared record, so tb now gets the shared one.
  ASSERT_TRUE(tb->Map(&second, 0, 1));
  EXPECT_EQ(tb->GetMapping(), &manager->shared);
  EXPECT_TRUE(tb->Unmap());
  // A failed map of the shared record leaves it claimed; later maps use records of their own.
  EXPECT_FALSE(ta->Map(&first, 5, 1));
  // First level 5 lies past image a's 2 levels, so the map fails. The shared claim word stays at
  // -1 and is not reset to 0.
  EXPECT_EQ(manager->shared.LevelCount, -1);
  ASSERT_TRUE(tb->Map(&second, 0, 1));
  EXPECT_NE(tb->GetMapping(), &manager->shared);
  EXPECT_TRUE(tb->Unmap());
  a->Release();
  b->Release();
}

// Seven update objects and three image updates queue 10 tagged entries. The image's reference
// count goes from 1 to 4, one per queued image, and back to 1 once ProcessQueues has served them.
// The emptied queue's capacity is expected to shrink to 4.
TEST_F(TextureTest, UpdateQueueShrinksAfterProcessing) {
  manager = new MemoryTextureManager;
  int runs = 0;
  RawImage* image = RawImage::Create(1, 1, {4, 4}, 0, nullptr, manager);
  ASSERT_NE(image, nullptr);
  auto* texture = static_cast<MemoryTexture*>(image->GetTexture(manager));
  ASSERT_NE(texture, nullptr);
  for (int i = 0; i < 7; ++i) {
    auto* update = new CountingUpdate(&runs);
    EXPECT_TRUE(image->QueueUpdate(update));
    // Dropping the test's reference right after queuing still gives 7 runs, so each queued object
    // is kept alive by the queue until it runs.
    update->Release();
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(image->Update());
  EXPECT_EQ(manager->GetUpdateQueueSize(), 10u);
  EXPECT_EQ(image->GetRefCount(), 4);
  manager->ProcessQueues();
  EXPECT_EQ(runs, 7);
  EXPECT_EQ(texture->updates, 3);
  EXPECT_EQ(manager->GetUpdateQueueSize(), 0u);
  EXPECT_EQ(manager->GetUpdateQueueCapacity(), 4u);
  EXPECT_EQ(image->GetRefCount(), 1);
  // Entries left when the manager goes are released with it.
  EXPECT_TRUE(image->Update());
  image->Release();
}

// With ImageUse_Immediate, the raw image's plane data is freed and the texture has no image back
// pointer. The texture is still Valid, and it reports 64 bytes for the 4x4 level 0 with a count of
// 1.
TEST_F(TextureTest, ImmediateTexturesTakeOverTheRawPixels) {
  manager = new MemoryTextureManager;
  RawImage* image = RawImage::Create(1, 1, {4, 4}, ImageUse_Immediate, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  Texture* texture = image->GetTexture(manager);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(image->GetData().Planes[0].Data, nullptr);
  EXPECT_EQ(texture->GetImage(), nullptr);
  EXPECT_EQ(texture->GetState(), uint32_t(Texture::State_Valid));
  uint32_t count = 0;
  EXPECT_EQ(texture->GetSizeInBytes(&count), 64u);
  EXPECT_EQ(count, 1u);
  image->Release();

  // A texture whose initialisation fails is released, and its image gets none.
  manager->failNextInitialize = true;
  RawImage* failing = RawImage::Create(1, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(failing, nullptr);
  // failNextInitialize makes the next initialisation fail, so GetTexture returns none and no
  // texture stays on the live list.
  EXPECT_EQ(failing->GetTexture(manager), nullptr);
  EXPECT_EQ(manager->GetLiveTextureCount(), 0u);
  failing->Release();
}

TEST_F(TextureTest, LosingTheDeviceAndTheManager) {
  manager = new MemoryTextureManager;
  RawImage* image = RawImage::Create(1, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  auto* texture = static_cast<MemoryTexture*>(image->GetTexture(manager));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(manager->GetLiveTextureCount(), 1u);
  // Losing the contents sets State_Lost. It does not unlink the texture, and it does not make the
  // image drop it.
  texture->LoseTextureData();
  EXPECT_EQ(texture->GetState(), uint32_t(Texture::State_Lost));
  EXPECT_EQ(image->GetTexture(manager), texture) << "the image keeps a texture whose contents are lost";
  // Applying a lost texture re-creates it, and the state goes back to Valid.
  texture->ApplyTexture(0, 0);
  EXPECT_EQ(texture->GetState(), uint32_t(Texture::State_Valid)) << "re-created when next applied";
  // Detaching empties the live list and makes each image drop its texture, so the next GetTexture
  // builds a fresh one.
  manager->DetachAllTextures();
  EXPECT_EQ(manager->GetLiveTextureCount(), 0u);
  EXPECT_EQ(image->PeekTexture(), nullptr) << "the image dropped the texture of a lost manager";
  // The image asks again and gets a new texture.
  Texture* again = image->GetTexture(manager);
  ASSERT_NE(again, nullptr);
  image->Release();
}

TEST_F(TextureTest, TexturesOutliveTheirManager) {
  manager = new MemoryTextureManager;
  RawImage* image = RawImage::Create(1, 1, {4, 4}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  Texture* texture = image->GetTexture(manager);
  ASSERT_NE(texture, nullptr);
  // Releasing the manager clears the back pointer in the shared locks, so the texture survives
  // with GetManager() null, and a map has no manager to serve it.
  manager->Release();
  manager = nullptr;
  EXPECT_EQ(texture->GetManager(), nullptr);
  ImageData data;
  EXPECT_FALSE(texture->Map(&data, 0, 1));
  image->Release();
}

// A thread-command queue that hands commands to the render thread's loop.
class PostedQueue : public ThreadCommandQueue {
 public:
  // Takes a reference on each command, so a command stays alive while it waits to be run.
  void PushThreadCommand(ThreadCommand* command) override {
    std::lock_guard<std::mutex> hold(mutex);
    command->AddRef();
    commands.push_back(command);
  }
  // Swaps the list out under the mutex, so the commands run without the lock held. A command
  // pushed while they run waits for the next call.
  void RunPosted() {
    std::vector<ThreadCommand*> run;
    {
      std::lock_guard<std::mutex> hold(mutex);
      run.swap(commands);
    }
    for (ThreadCommand* c : run) {
      c->Execute();
      c->Release();
    }
  }
  std::mutex mutex;
  std::vector<ThreadCommand*> commands;
};

class CountingRequest : public RenderThreadRequest {
 public:
  void Execute() override { ranOn = Thread::CurrentId(); }
  std::atomic<uint32_t> ranOn{0};
};

// The worker's GetTexture and ExecuteOnRenderThread both block until this thread, the render
// thread, serves them. The loop below keeps running posted commands and BeginFrame until the
// worker says it is done.
TEST_F(TextureTest, OtherThreadsWaitForTheRenderThread) {
  PostedQueue queue;
  const uint32_t renderThread = Thread::CurrentId();
  manager = new MemoryTextureManager(renderThread, &queue);
  RawImage* image = RawImage::Create(1, 1, {8, 8}, 0, nullptr, nullptr);
  ASSERT_NE(image, nullptr);
  std::atomic<Texture*> made{nullptr};
  std::atomic<bool> done{false};
  CountingRequest request;
  std::thread worker([&] {
    made = image->GetTexture(manager);
    manager->ExecuteOnRenderThread(&request);
    done = true;
  });
  // The render thread's frame loop: the first pass through the manager's service command, later
  // ones at frame begin.
  while (!done) {
    queue.RunPosted();
    manager->BeginFrame();
    std::this_thread::yield();
  }
  worker.join();
  ASSERT_NE(made.load(), nullptr);
  auto* texture = static_cast<MemoryTexture*>(made.load());
  // The texture was initialised on the render thread, not on the worker that asked for it.
  EXPECT_EQ(texture->initializedOn.load(), renderThread);
  EXPECT_EQ(texture->GetState(), uint32_t(Texture::State_Valid));
  EXPECT_EQ(request.ranOn.load(), renderThread);
  EXPECT_EQ(request.Done.load(), 1);
  EXPECT_EQ(manager->GetLiveTextureCount(), 1u);
  // Runs any command still posted, so the command references the queue holds are released before
  // the stack queue goes away.
  queue.RunPosted();
  // On the render thread itself, requests run at once.
  CountingRequest direct;
  // On the render thread itself, the request runs inside the call with no loop serving it.
  manager->ExecuteOnRenderThread(&direct);
  EXPECT_EQ(direct.ranOn.load(), renderThread);
  image->Release();
}

}  // namespace
}  // namespace Calyxa::Render
