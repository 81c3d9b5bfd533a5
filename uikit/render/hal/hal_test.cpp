/*
 * Tests the HAL base over a recording back end, mostly by comparing its call log, whose entries
 * are call names with their arguments in parentheses, against expected sequences. HalTest covers
 * initialisation, reset and shutdown, the calls a movie's frame makes and when it clears or skips
 * drawing, the matrix handle list on a primitive, blend-layer displays, view matrices and drawable
 * caps. QueueTest opens a frame, a host scene and a display, then drives the render queue with
 * items that lock a mesh cache, so their prepare, unlock and emit events land in one shared order
 * vector. The forwarding queue items are called directly with the HAL's processor.
 */
#include "uikit/render/hal/hal.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/tree_cache.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/hal/test_recording_hal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::RecordingHal;
using Testing::TestMovie;

class HalTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hal = new RecordingHal();
  }
  void TearDown() override {
    hal->ShutdownHAL();
    hal->Release();
    KitTest::TearDown();
  }
  // A capacity of 1 makes InitHAL fail, as the life-cycle test shows; every other test here uses
  // the default of 256.
  bool Init(uint32_t capacity = 256) {
    HalInitParams params;
    params.RenderQueueCapacity = capacity;
    return hal->InitHAL(params);
  }
  // Index of the first log entry starting with `name` from `from` on, or npos.
  size_t Find(const std::string& name, size_t from = 0) const {
    for (size_t i = from; i < hal->log.size(); ++i) {
      // Matches an entry equal to the name or starting with the name and an opening parenthesis,
      // so "beginDisplay" finds "beginDisplay(...)" but not a longer call name; a name that
      // already carries its arguments only matches exactly.
      if (hal->log[i] == name || hal->log[i].rfind(name + "(", 0) == 0) return i;
    }
    return std::string::npos;
  }
  RecordingHal* hal = nullptr;
};

class CodeRecorder : public HalNotifyNode {
 public:
  void Notify(unsigned code) override { codes.push_back(code); }
  std::vector<unsigned> codes;
};

TEST_F(HalTest, LifeCycleAndReset) {
  CodeRecorder node;
  hal->AddNotifyNode(&node);
  EXPECT_FALSE(hal->BeginFrame()) << "not initialised";
  EXPECT_FALSE(Init(1)) << "a ring of fewer than two entries";
  ASSERT_TRUE(Init());
  EXPECT_TRUE(hal->IsInitialized());
  EXPECT_EQ(hal->GetRenderTargetDepth(), 1u) << "the host's bound target became the default one";
  EXPECT_NE(hal->GetMatrixState(), nullptr);
  EXPECT_EQ(hal->GetGlyphCache()->GetHal(), hal);
  EXPECT_FALSE(hal->GetGlyphCache()->IsInitialized()) << "initialised with the first frame";

  // Each step makes one call, then a probe frame shows whether frames still begin: after a
  // successful PrepareForReset frames fail, a second PrepareForReset and a second
  // RestoreAfterReset both return false, and only the successful RestoreAfterReset lets frames
  // begin again.
  struct Step {
    const char* call;
    bool result;
    bool beginFrame;
  } steps[] = {
      {"BeginFrame", true, true},
      {"PrepareForReset", true, false},
      {"PrepareForReset", false, false},
      {"BeginFrame", false, false},
      {"RestoreAfterReset", true, true},
      {"RestoreAfterReset", false, true},
  };
  // The first completed frame is what initialises the glyph cache.
  ASSERT_TRUE(hal->BeginFrame());
  hal->EndFrame();
  EXPECT_TRUE(hal->GetGlyphCache()->IsInitialized());
  for (const Step& s : steps) {
    const std::string call = s.call;
    bool r = false;
    if (call == "BeginFrame") {
      r = hal->BeginFrame();
      hal->EndFrame();
    } else if (call == "PrepareForReset") {
      r = hal->PrepareForReset();
    } else {
      r = hal->RestoreAfterReset();
    }
    EXPECT_EQ(r, s.result) << call;
    const bool frame = hal->BeginFrame();
    hal->EndFrame();
    EXPECT_EQ(frame, s.beginFrame) << "BeginFrame after " << call;
  }
  EXPECT_TRUE(hal->ShutdownHAL());
  EXPECT_EQ(hal->GetState(), 0u);
  EXPECT_EQ(hal->GetRenderTargetDepth(), 0u) << "the default target goes with the HAL's shutdown";
  EXPECT_EQ(node.codes, (std::vector<unsigned>{0, 2, 3, 1}));
  hal->RemoveNotifyNode(&node);
}

TEST_F(HalTest, ADisplayOpensAndClosesItsScene) {
  ASSERT_TRUE(Init());
  TestMovie movie;
  hal->log.clear();
  ASSERT_TRUE(movie.Frame(hal));
  // Begin display, the scene it opens, the clear, the chain, the end.
  const size_t begin = Find("beginDisplay");
  // Each entry is searched from the display's start on, so matching calls logged earlier in the
  // frame don't count.
  const size_t blend = Find("applyBlendModeImpl(0,0,0)", begin);
  const size_t depth = Find("applyDepthStencilMode(1,0)", begin);
  const size_t view = Find("updateViewport(0,0,800,600)", begin);
  // The colour is formatted with std::to_string, matching the decimal form the log uses for it.
  const size_t clear = Find("ClearSolidRectangle(0,0,800,600," + std::to_string(0xFF102030u) + ",1)", begin);
  const size_t chain = Find("DrawBundleEntries", begin);
  const size_t end = Find("endDisplay", begin);
  for (size_t i : {begin, blend, depth, view, clear, chain, end}) ASSERT_NE(i, std::string::npos) << ::testing::PrintToString(hal->log);
  EXPECT_LT(begin, blend);
  EXPECT_LT(view, clear);
  EXPECT_LT(clear, chain);
  EXPECT_LT(chain, end);
  EXPECT_EQ(hal->GetState() & (HalState_InScene | HalState_InDisplay | HalState_InFrame), 0u);
  const RectI expected{0, 0, 800, 600};
  EXPECT_EQ(hal->GetViewRect(), expected);
  // The display matrix is the root's placement at 20 times.
  EXPECT_EQ(hal->GetDisplayMatrix().M[0][0], 20);
}

// The clear depends on the colour's top byte: 0x01 with zero low bytes still clears, 0x00 with
// nonzero low bytes does not, and View_NoClear suppresses it; the bundle is drawn in every case.
TEST_F(HalTest, BackgroundClearTable) {
  ASSERT_TRUE(Init());
  struct Case {
    uint32_t color;
    uint32_t flags;
    bool cleared;
  } cases[] = {
      {0xFF102030, 0, true},
      {0x01000000, 0, true},
      {0x00102030, 0, false},
      {0xFF102030, Viewport::View_NoClear, false},
  };
  for (const Case& c : cases) {
    TestMovie movie;
    TreeRoot* root = movie.WritableRoot(Change_Viewport);
    root->BackgroundColor = c.color;
    root->View.Flags = c.flags;
    hal->log.clear();
    ASSERT_TRUE(movie.Frame(hal));
    EXPECT_EQ(hal->Count("ClearSolidRectangle"), c.cleared ? 1u : 0u) << std::hex << c.color << " " << c.flags;
    EXPECT_EQ(hal->Count("DrawBundleEntries"), 1u);
  }
}

// A 0 by 0 movie with no display before it gets no cache node and draws nothing; after a 640 by
// 480 movie has displayed, the same empty root gets a cache root with a 640 by 480 view rect, yet
// still begins no display.
TEST_F(HalTest, ARootWithoutBufferUsesTheHalsViewport) {
  ASSERT_TRUE(Init());
  TestMovie empty(0, 0);
  hal->log.clear();
  ASSERT_TRUE(empty.Frame(hal));
  EXPECT_EQ(CacheNodeOf(empty.root), nullptr) << "both viewports empty: nothing at all";
  EXPECT_EQ(hal->Count("beginDisplay") + hal->Count("DrawBundleEntries"), 0u);

  TestMovie sized(640, 480);
  ASSERT_TRUE(sized.Frame(hal));
  // Cleared after the sized frame, so the counts below cover only the empty root's second frame.
  hal->log.clear();
  ASSERT_TRUE(empty.Frame(hal));
  auto* cache = static_cast<TreeCacheRoot*>(CacheNodeOf(empty.root));
  ASSERT_NE(cache, nullptr) << "the HAL's viewport, left by the last display, stands in";
  EXPECT_TRUE(cache->ViewValid);
  const RectF rect{0, 0, 640, 480};
  EXPECT_EQ(cache->ViewRect, rect);
  // The root's own record has no buffer: no display is begun, so its items are dropped.
  EXPECT_EQ(hal->Count("beginDisplay"), 0u);
}

// A second frame of the unchanged root leaves PassCount as it was but still begins one display and
// draws the bundle once; changing only the width to 400 costs one pass and gives a 400 by 600 view
// rect.
TEST_F(HalTest, AnUnchangedRootIsDrawnWithoutAnotherPass) {
  ASSERT_TRUE(Init());
  TestMovie movie;
  ASSERT_TRUE(movie.Frame(hal));
  auto* cache = static_cast<TreeCacheRoot*>(CacheNodeOf(movie.root));
  ASSERT_NE(cache, nullptr);
  const uint64_t passes = cache->PassCount;
  hal->log.clear();
  ASSERT_TRUE(movie.Frame(hal));
  EXPECT_EQ(cache->PassCount, passes);
  EXPECT_EQ(hal->Count("DrawBundleEntries"), 1u);
  EXPECT_EQ(hal->Count("beginDisplay"), 1u);

  // A changed viewport size makes a pass.
  movie.WritableRoot(Change_Viewport)->View.Width = 400;
  ASSERT_TRUE(movie.Frame(hal));
  EXPECT_EQ(cache->PassCount, passes + 1);
  const RectF rect{0, 0, 400, 600};
  EXPECT_EQ(cache->ViewRect, rect);
}

// A non-positive width stops drawing, as does a zero height even with flags set; only the 800 by
// 600 case is drawn.
TEST_F(HalTest, QuarterTurnedViewportsAndEmptyOnes) {
  ASSERT_TRUE(Init());
  struct Case {
    int32_t w, h;
    uint32_t flags;
    bool drawn;
  } cases[] = {
      {800, 600, 0x10, true},
      {0, 600, 0, false},
      {-5, 600, 0, false},
      {800, 0, 0x30, false},
  };
  for (const Case& c : cases) {
    TestMovie movie;
    TreeRoot* root = movie.WritableRoot(Change_Viewport);
    root->View.Width = c.w, root->View.Height = c.h, root->View.Flags = c.flags;
    hal->log.clear();
    ASSERT_TRUE(movie.Frame(hal));
    EXPECT_EQ(hal->Count("DrawBundleEntries"), c.drawn ? 1u : 0u) << c.w << "x" << c.h;
  }
}

// Emission of a mesh cache whose buffers are locked waits until they are unlocked.
class LockingCache : public MeshCache {
 public:
  // Always asks for a deferred unlock and reports the locked field, which Lock sets and
  // UnlockBuffers clears.
  bool NeedsDeferredUnlock() const override { return true; }
  bool IsLocked() const override { return locked; }
  void UnlockBuffers() override {
    locked = false;
    // Logging into the shared order vector places each unlock between the items' prepare and emit
    // entries.
    if (log) log->push_back("unlock");
  }
  void Lock() {
    locked = true;
    if (GetLockRecord()) GetLockRecord()->Mask |= 1;
  }
  bool locked = false;
  std::vector<std::string>* log = nullptr;
};

// Hands the base the cache chosen in Open, or null when the test runs without locking.
class CachingHal : public RecordingHal {
 public:
  MeshCache* GetMeshCache() const override { return cache; }
  MeshCache* cache = nullptr;
};

// Writes into the locked buffers while it is prepared; asks to be prepared again once.
class TestItem : public RenderQueueItem::Interface {
 public:
  TestItem(const char* name, std::vector<std::string>* log, LockingCache* cache, int firstResult = 0)
      : name_(name), log_(log), cache_(cache), result_(firstResult) {}
  int Prepare(RenderQueueItem&, RenderQueueProcessor*, bool flag) override {
    log_->push_back(name_ + ".prepare(" + (flag ? "1" : "0") + ")");
    // Locking on every prepare is what holds the item's emission until the base unlocks the
    // buffers, as the queue tests' orders show.
    if (cache_) cache_->Lock();
    const int r = result_;
    // Reset so any later prepare returns 0; with Prepare_EmitAndWait as first result the item asks
    // to wait only once.
    result_ = 0;
    return r;
  }
  void Emit(RenderQueueItem&, RenderQueueProcessor*) override { log_->push_back(name_ + ".emit"); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  LockingCache* cache_;
  int result_;
};

// The cache logs its unlocks into the same order vector the test items write to.
class QueueTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    hal = new CachingHal();
    cache.log = &order;
  }
  void TearDown() override {
    hal->ShutdownHAL();
    hal->Release();
    KitTest::TearDown();
  }
  // A frame with a display open in a scene the host opened, so that items stay queued.
  void Open(uint32_t capacity, bool locking) {
    HalInitParams params;
    params.RenderQueueCapacity = capacity;
    hal->cache = locking ? &cache : nullptr;
    ASSERT_TRUE(hal->InitHAL(params));
    ASSERT_TRUE(hal->BeginFrame());
    ASSERT_TRUE(hal->BeginScene());
    Matrix2x4 m;
    m.SetIdentity();
    Viewport v;
    v.BufferWidth = v.Width = 100, v.BufferHeight = v.Height = 100;
    hal->BeginDisplay(0, v, false, m);
    ASSERT_TRUE(hal->GetState() & HalState_InDisplay);
    hal->log.clear();
    // Both logs are emptied so each test sees only its own calls.
    order.clear();
  }
  void Close() {
    hal->EndDisplay();
    hal->EndScene();
    hal->EndFrame();
  }
  CachingHal* hal = nullptr;
  LockingCache cache;
  std::vector<std::string> order;
};

// With no mesh cache and a ring of two, each Draw prepares and emits its item before returning.
TEST_F(QueueTest, ARingOfTwoProcessesEachItemAsItArrives) {
  Open(2, false);
  TestItem a("a", &order, nullptr), b("b", &order, nullptr);
  hal->Draw(&a, nullptr);
  hal->Draw(&b, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"a.prepare(0)", "a.emit", "b.prepare(0)", "b.emit"}));
  Close();
}

// a's prepare locks the buffers, so its emission waits; b finds the two-entry ring full, so the
// buffers are unlocked and a emitted before b is prepared; FinishQueue then emits b.
TEST_F(QueueTest, AFullRingIsProcessedBeforeTheNewItemIsStored) {
  Open(2, true);
  TestItem a("a", &order, &cache), b("b", &order, &cache);
  hal->Draw(&a, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"a.prepare(0)"})) << "emission waits for the locked buffers";
  hal->Draw(&b, nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"a.prepare(0)", "unlock", "a.emit", "b.prepare(0)"}));
  hal->FinishQueue();
  EXPECT_EQ(order.back(), "b.emit");
  Close();
}

// b's first prepare returns Prepare_EmitAndWait and its second returns 0, so FinishQueue brings b
// to two emits in all.
TEST_F(QueueTest, AnItemThatAsksToWaitEmitsWhatCameBefore) {
  Open(256, true);
  TestItem a("a", &order, &cache), b("b", &order, &cache, RenderQueueItem::Prepare_EmitAndWait);
  hal->Draw(&a, nullptr);
  hal->Draw(&b, nullptr);
  // Everything before b is emitted, and what b has prepared; then b is prepared with the flag.
  EXPECT_EQ(order, (std::vector<std::string>{"a.prepare(0)", "b.prepare(0)", "unlock", "a.emit", "b.emit", "b.prepare(1)"}));
  hal->FinishQueue();
  EXPECT_EQ(std::count(order.begin(), order.end(), "b.emit"), 2);
  Close();
}

// The display's end waits behind a in the queue, so the display stays open until EndScene drains
// it; only EndFrame is left to call, not Close.
TEST_F(QueueTest, EndDisplayInASceneTheDisplayDidNotOpenIsQueued) {
  Open(256, true);
  TestItem a("a", &order, &cache);
  hal->Draw(&a, nullptr);
  hal->EndDisplay();
  EXPECT_EQ(hal->Count("endDisplay"), 0u) << "queued behind the held item";
  EXPECT_TRUE(hal->GetState() & HalState_InDisplay);
  hal->EndScene();
  EXPECT_EQ(hal->Count("endDisplay"), 1u);
  EXPECT_FALSE(hal->GetState() & HalState_InDisplay);
  EXPECT_EQ(order, (std::vector<std::string>{"a.prepare(0)", "unlock", "a.emit"}));
  hal->EndFrame();
}

// Without a display the drawn item is neither prepared nor emitted.
TEST_F(QueueTest, ItemsOutsideADisplayAreDropped) {
  HalInitParams params;
  ASSERT_TRUE(hal->InitHAL(params));
  ASSERT_TRUE(hal->BeginFrame());
  TestItem a("a", &order, nullptr);
  hal->Draw(&a, nullptr);
  EXPECT_TRUE(order.empty());
  hal->EndFrame();
}

TEST_F(QueueTest, ForwardingItemsCallTheHalOncePerEntry) {
  Open(256, false);
  RenderQueueProcessor* p = hal->GetQueueProcessor();
  struct Case {
    uint32_t mode;
    const char* prepare;  // expected PrepareCachedPrimitive entry, or ""
    const char* emit;
  } cases[] = {
      {6, "PrepareCachedPrimitive(0,0)", "PushBlendMode(6)"},
      {3, "", "PushBlendMode(3)"},
      {20, "", "PopBlendMode"},
      {21, "PrepareCachedPrimitive(1,0)", "PopBlendMode"},
  };
  // Only modes 6 and 21 log a PrepareCachedPrimitive entry; 3 and 6 push a blend mode, 20 and 21
  // pop one. The second emit in a row logs nothing, and SetLastEmitted(nullptr) clears the
  // processor's last emitted item before the next case.
  for (const Case& c : cases) {
    auto* blend = new BlendPrimitive(c.mode);
    RenderQueueItem entry{blend, blend};
    hal->log.clear();
    blend->Prepare(entry, p, false);
    EXPECT_EQ(hal->log.empty() ? std::string() : hal->log[0], c.prepare) << c.mode;
    hal->log.clear();
    blend->Emit(entry, p);
    blend->Emit(entry, p);
    EXPECT_EQ(hal->log, (std::vector<std::string>{c.emit})) << "emitted twice in a row, one call";
    p->SetLastEmitted(nullptr);
    blend->Release();
  }

  auto* set = new FilterSet(new Filter(Filter::Type_Blur));
  set->GetFilter(0)->Release();
  auto* push = new FilterPrimitive(set);
  auto* pop = new FilterPrimitive(nullptr);
  RenderQueueItem pushEntry{push, push}, popEntry{pop, pop};
  hal->log.clear();
  push->Prepare(pushEntry, p, true);
  pop->Prepare(popEntry, p, false);
  push->Emit(pushEntry, p);
  pop->Emit(popEntry, p);
  // In every PrepareCachedPrimitive entry here the second number follows the flag given to
  // Prepare: the filter push prepared with true logs 1, the others 0.
  EXPECT_EQ(hal->log, (std::vector<std::string>{"PrepareCachedPrimitive(0,1)", "PrepareCachedPrimitive(1,0)", "PushFilters", "PopFilters"}));
  push->Release();
  pop->Release();
  set->Release();

  auto* mask = new MaskPrimitive();
  RenderQueueItem maskEntry{mask, mask};
  hal->log.clear();
  mask->Emit(maskEntry, p);
  // The second emit runs with SkipCachedLayer at 1 and adds no entry.
  p->SkipCachedLayer = 1;
  mask->Emit(maskEntry, p);
  p->SkipCachedLayer = 0;
  EXPECT_EQ(hal->log, (std::vector<std::string>{"PushMask_BeginSubmit"}));
  mask->Release();

  // With Push set the projection and 3D view matrices are set and user data pushed; emitting again
  // with Push false and a null Object pops all three, leaving offsets of 0 and a user-data depth
  // of 0.
  ProjectionItem projection;
  projection.Push = true;
  projection.Matrix.M[0][3] = 5;
  View3DItem view;
  view.Push = true;
  view.Matrix.M[1][3] = 7;
  UserDataItem user;
  int object = 0;
  user.Object = &object;
  RenderQueueItem e1{&projection, nullptr}, e2{&view, nullptr}, e3{&user, nullptr};
  projection.Emit(e1, p);
  view.Emit(e2, p);
  user.Emit(e3, p);
  EXPECT_EQ(hal->GetMatrixState()->Projection.M[0][3], 5);
  EXPECT_EQ(hal->GetMatrixState()->View3D.M[1][3], 7);
  EXPECT_EQ(hal->GetUserDataDepth(), 1u);
  projection.Push = view.Push = false;
  user.Object = nullptr;
  projection.Emit(e1, p);
  view.Emit(e2, p);
  user.Emit(e3, p);
  EXPECT_EQ(hal->GetMatrixState()->Projection.M[0][3], 0) << "popped to the identity";
  EXPECT_EQ(hal->GetMatrixState()->View3D.M[1][3], 0);
  EXPECT_EQ(hal->GetUserDataDepth(), 0u);
  Close();
}

TEST_F(HalTest, MatrixItemsKeepTheirHandles) {
  ASSERT_TRUE(Init());
  MatrixPool* pool = hal->GetMatrixPool();
  auto* item = new BlendPrimitive(2);
  Matrix2x4 m;
  m.SetIdentity();
  for (int i = 0; i < 5; ++i) {
    m.M[0][3] = float(i);
    MatrixHandle h = pool->CreateMatrix2D(m);
    ASSERT_TRUE(item->InsertMatrix(size_t(i), h));
    EXPECT_EQ(h.GetRefCount(), 2);
  }
  m.M[0][3] = 9;
  // Inserting at index 1 shifts the later entries up, giving 0, 9, 1, 2, 3, 4.
  ASSERT_TRUE(item->InsertMatrix(1, pool->CreateMatrix2D(m)));
  // An insert at index 7, past the six entries, with an empty handle, is refused.
  EXPECT_FALSE(item->InsertMatrix(7, MatrixHandle()));
  auto order = [&] {
    std::vector<float> v;
    for (size_t i = 0; i < item->GetMatrixCount(); ++i) v.push_back(item->GetMatrix(i).GetMatrix2D().M[0][3]);
    return v;
  };
  EXPECT_EQ(order(), (std::vector<float>{0, 9, 1, 2, 3, 4}));

  // Entries with a texture matrix 0 take it as their matrix; texture matrix 1 is zeroed.
  Matrix2x4 t;
  t.SetIdentity();
  t.M[1][3] = 42;
  // third and fourth are the entries with offsets 2 and 3, held locally so they can be inspected
  // after removal.
  MatrixHandle third = item->GetMatrix(3);
  third.SetTextureMatrix(t, 0);
  MatrixHandle fourth = item->GetMatrix(4);
  // Removing 2 entries from index 3 resets exactly those two.
  ASSERT_TRUE(item->RemoveMatricesAndReset(3, 2));
  EXPECT_EQ(third.GetMatrix2D().M[1][3], 42);
  EXPECT_TRUE(third.HasTextureMatrix(1));
  EXPECT_TRUE(fourth.HasTextureMatrix(1));
  EXPECT_FALSE(item->GetMatrix(1).HasTextureMatrix(1)) << "entries outside the range are left alone";
  EXPECT_EQ(order(), (std::vector<float>{0, 9, 1, 4}));
  EXPECT_EQ(third.GetRefCount(), 1);
  // Only four entries remain, so a range of 2 from index 3 runs past the end and is refused.
  EXPECT_FALSE(item->RemoveMatrices(3, 2));
  ASSERT_TRUE(item->RemoveMatrices(0, 4));
  EXPECT_EQ(item->GetMatrixCount(), 0u);
  item->Release();
}

TEST_F(HalTest, ABlendLayerDisplayDrawsThroughATemporaryTarget) {
  ASSERT_TRUE(Init());
  ASSERT_TRUE(hal->BeginFrame());
  Matrix2x4 m;
  m.SetIdentity();
  Viewport v;
  v.BufferWidth = v.Width = 800, v.BufferHeight = v.Height = 600;
  hal->log.clear();
  // Passing true makes BeginDisplay create an 800 by 600 temporary target and push it over the
  // default, so the depth is 2 until EndDisplay pops it.
  hal->BeginDisplay(0, v, true, m);
  EXPECT_EQ(hal->Count("CreateTempRenderTarget(800,600,1)"), 1u);
  ASSERT_NE(hal->GetDisplayRenderTarget(), nullptr);
  EXPECT_EQ(hal->GetRenderTargetDepth(), 2u);
  EXPECT_TRUE(hal->GetState() & HalState_InRenderTarget);
  hal->EndDisplay();
  EXPECT_EQ(hal->GetRenderTargetDepth(), 1u);
  // The layer's texture is twice its target's size: the texture matrix halves, and the copy
  // uses the normalised device matrix.
  EXPECT_EQ(hal->Entries("DrawableCopyback"), (std::vector<std::string>{"DrawableCopyback(2,-1,0.5,0.5,0)"}));
  // Released to the pool: available again.
  EXPECT_EQ(hal->GetDisplayRenderTarget()->GetStatus(), RenderTarget::Status_Available);
  hal->EndFrame();
}

TEST_F(HalTest, ViewMatrixAndCaps) {
  Matrix2x4 out;
  // For a 200 by 100 rect the scales are 2/200 = 0.01 and -2/100 = -0.02, and offsets 10 and 20
  // give translations -1 - 0.1 and 1 + 0.4; with 0x101 the y scale turns positive and the
  // translations become -1 - 0.005 and -1 - 0.01, half of each scale step.
  hal->computeViewMatrix(0, &out, RectI{0, 0, 200, 100}, 10, 20);
  EXPECT_FLOAT_EQ(out.M[0][0], 0.01f);
  EXPECT_FLOAT_EQ(out.M[0][3], -1 - 10 * 0.01f);
  EXPECT_FLOAT_EQ(out.M[1][1], -0.02f);
  EXPECT_FLOAT_EQ(out.M[1][3], 1 + 20 * 0.02f);
  hal->computeViewMatrix(0x101, &out, RectI{0, 0, 200, 100}, 0, 0);
  EXPECT_FLOAT_EQ(out.M[0][3], -1 - 1.0f / 200);
  EXPECT_FLOAT_EQ(out.M[1][1], 0.02f);
  EXPECT_FLOAT_EQ(out.M[1][3], -1 - 1.0f / 100);
  const struct {
    int type;
    uint32_t caps;
  } caps[] = {{-1, 0}, {0, 0xA}, {2, 0xA}, {3, 0x6}, {10, 0x6}, {11, 0}, {17, 0x6}, {19, 0x6}, {24, 0x6}, {25, 0x2}, {26, 0}};
  // Besides -1 and 26 at the ends, the types sit next to each change in the expected caps, so
  // every boundary of the table is checked.
  for (const auto& c : caps) EXPECT_EQ(hal->GetDrawableImageCaps(c.type), c.caps) << c.type;
}

TEST_F(HalTest, StatisticsAndStereo) {
  ASSERT_TRUE(Init());
  HalStats stats;
  // No render-target switch is counted after initialisation; setting left stereo stores the mode
  // in the matrix state and marks it dirty.
  hal->GetStats(&stats, true);
  EXPECT_EQ(stats.Counters[HalStats::Stat_RenderTargetSwitches], 0u) << "the default target is only recorded";
  hal->SetStereoMode(HalMatrixState::Stereo_Left);
  EXPECT_EQ(hal->GetMatrixState()->Stereo, HalMatrixState::Stereo_Left);
  EXPECT_TRUE(hal->GetMatrixState()->Dirty);
}

}  // namespace
}  // namespace Calyxa::Render
