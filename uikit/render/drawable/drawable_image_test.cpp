#include "uikit/render/drawable/drawable_image.h"

#include "uikit/kernel/test_support.h"
#include "uikit/kernel/thread.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/drawable/drawable_image_queue.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/image/texture.h"

#include "uikit/render/hal/render_sync.h"
#include "uikit/render/hal/test_recording_hal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include <algorithm>

#include <cstring>
#include <vector>

namespace Calyxa::Render {
namespace {

using DrawableImageTest = Calyxa::Testing::KitTest;

struct ImageRef {
  explicit ImageRef(DrawableImage* i) : image(i) {}
  ~ImageRef() {
    if (image) image->Release();
  }
  DrawableImage* operator->() const { return image; }
  DrawableImage* image;
};

TEST_F(DrawableImageTest, SizesAreBoundedBeforeAnyAllocation) {
  struct Case {
    uint32_t w, h;
    bool ok;
  } cases[] = {{0, 5, true}, {5, 0, true}, {16384, 1, true}, {16385, 1, false}, {1, 0xFFFFFFFFu, false},
               {8192, 8192, true}, {16384, 16384, false}, {0xFFFFFFFFu, 0xFFFFFFFFu, false}};
  for (const Case& c : cases) EXPECT_EQ(DrawableImage::IsSizeAllowed({c.w, c.h}), c.ok) << c.w << "x" << c.h;
  EXPECT_EQ(DrawableImage::Create(Format_R8G8B8A8, {16385, 1}, true, 0), nullptr);
  EXPECT_EQ(DrawableImage::Create(Format_R8G8B8A8, {0xFFFFFFFFu, 0xFFFFFFFFu}, true, 0), nullptr);
  DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {16384, 1}, true, 0);
  ASSERT_NE(image, nullptr);
  image->Release();
}

TEST_F(DrawableImageTest, PixelReadsAndWritesAtTheEdges) {
  ImageRef opaque(DrawableImage::Create(Format_B8G8R8A8, {4, 3}, false, 0x10203040u));
  ASSERT_TRUE(opaque.image);
  EXPECT_EQ(opaque->GetImageType(), uint32_t(ImageKind_Drawable));
  EXPECT_EQ(opaque->GetPixel32(0, 0), 0xFF203040u);  // an opaque image reads alpha 255, whatever the fill said
  EXPECT_EQ(opaque->GetPixel(3, 2), 0x00203040u);
  struct Probe {
    int32_t x, y;
  } outside[] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}};
  for (const Probe& p : outside) {
    EXPECT_EQ(opaque->GetPixel32(p.x, p.y), 0u);
    opaque->SetPixel32(p.x, p.y, 0x12345678u);  // nothing written anywhere
  }
  opaque->SetPixel32(1, 1, 0x00ABCDEFu);
  EXPECT_EQ(opaque->GetPixel32(1, 1), 0xFFABCDEFu);

  ImageRef clear(DrawableImage::Create(Format_R8G8B8A8, {3, 2}, true, 0x80000000u));
  clear->SetPixel(0, 0, 0xFF112233u);  // keeps the alpha it had
  clear->SetPixel32(1, 0, 0x40445566u);
  EXPECT_EQ(clear->GetPixel32(0, 0), 0x80112233u);
  EXPECT_EQ(clear->GetPixel32(1, 0), 0x40445566u);

  const uint32_t in[] = {0x01000001u, 0x01000002u, 0x01000003u, 0x01000004u};
  bool complete = true;
  EXPECT_FALSE(clear->SetPixels(Rect{0, 0, 4, 2}, in, 4, &complete));  // past the right edge
  EXPECT_FALSE(clear->SetPixels(Rect{-1, 0, 2, 2}, in, 4, &complete));
  EXPECT_TRUE(clear->SetPixels(Rect{0, 0, 3, 2}, in, 4, &complete));
  EXPECT_FALSE(complete);  // four words for six pixels
  uint32_t out[6] = {};
  size_t written = 0;
  EXPECT_FALSE(clear->GetPixels(Rect{0, 0, 3, 3}, out, 6, &written));
  EXPECT_TRUE(clear->GetPixels(Rect{0, 0, 3, 2}, out, 6, &written));
  EXPECT_EQ(written, 6u);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 6),
            (std::vector<uint32_t>{0x01000001u, 0x01000002u, 0x01000003u, 0x01000004u, 0x80000000u, 0x80000000u}));
}

TEST_F(DrawableImageTest, AnEmptyImageTakesEveryOperation) {
  ImageRef empty(DrawableImage::Create(Format_R8G8B8A8, {0, 7}, true, 0xFFFFFFFFu));
  ASSERT_TRUE(empty.image);
  ImageRef other(DrawableImage::Create(Format_R8G8B8A8, {4, 4}, true, 0xFFFFFFFFu));
  const int32_t m[4] = {128, 128, 128, 128};
  empty->FillRect(Rect{0, 0, 5, 5}, 1);
  empty->CopyPixels(other.image, Rect{0, 0, 4, 4}, 0, 0);
  empty->Merge(other.image, Rect{0, 0, 4, 4}, 0, 0, m);
  empty->Scroll(1, 1);
  empty->FloodFill(0, 0, 5);
  EXPECT_EQ(empty->PixelDissolve(empty.image, Rect{0, 0, 4, 4}, 0, 0, 9, 100, 1), 9);
  EXPECT_EQ(empty->GetColorBoundsRect(0xFFFFFFFFu, 0, false), (Rect{}));
  other->CopyPixels(empty.image, Rect{0, 0, 4, 4}, 0, 0);  // an empty source copies nothing
  EXPECT_EQ(other->GetPixel32(0, 0), 0xFFFFFFFFu);
}

RawImage* MakeRaw(uint32_t w, uint32_t h, uint32_t first) {
  RawImage* raw = RawImage::Create(Format_B8G8R8A8, 1, {w, h}, 0, nullptr, nullptr);
  ImagePlane& p = raw->GetData().Planes[0];
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t v = first + y * w + x;
      std::memcpy(p.Data + y * p.Pitch + 4 * x, &v, 4);
    }
  return raw;
}

TEST_F(DrawableImageTest, AnImageOverAnotherBitmapCopiesOnlyWhenWritten) {
  RawImage* raw = MakeRaw(3, 2, 0x80000010u);
  ImageRef over(DrawableImage::CreateOver(true, raw));
  raw->Release();
  ASSERT_TRUE(over.image);
  // Reads, searches and use as a source keep the other bitmap's pixels in place.
  EXPECT_EQ(over->GetPixel32(2, 1), 0x80000015u);
  uint32_t counts[1024];
  over->Histogram(nullptr, counts);
  EXPECT_EQ(counts[768 + 0x80], 6u);
  EXPECT_TRUE(over->HitTest(Rect{0, 0, 3, 2}, 0, 0, 0x80));
  ImageRef copy(DrawableImage::Create(Format_R8G8B8A8, {3, 2}, true, 0));
  copy->CopyPixels(over.image, Rect{0, 0, 3, 2}, 0, 0);
  EXPECT_EQ(copy->GetPixel32(1, 1), 0x80000014u);
  over->CopyChannel(copy.image, Rect{0, 0, 3, 2}, 0, 0, 3, 1);  // channel 3 selects nothing
  EXPECT_TRUE(over->HasDelegate());
  // The first write takes a copy; the other bitmap stays as it was.
  over->SetPixel32(0, 0, 0xFFFFFFFFu);
  EXPECT_FALSE(over->HasDelegate());
  EXPECT_EQ(over->GetPixel32(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(over->GetPixel32(1, 0), 0x80000011u);
  EXPECT_EQ(copy->GetPixel32(0, 0), 0x80000010u);

  // An opaque image over a bitmap with alpha reads alpha 255 everywhere, before and after its copy.
  RawImage* faint = MakeRaw(2, 1, 0x40000001u);
  ImageRef opaque(DrawableImage::CreateOver(false, faint));
  faint->Release();
  for (int pass = 0; pass < 2; ++pass) {
    uint32_t words[2] = {};
    size_t n = 0;
    ASSERT_TRUE(opaque->GetPixels(Rect{0, 0, 2, 1}, words, 2, &n));
    EXPECT_EQ(words[1], 0xFF000002u);
    opaque->Histogram(nullptr, counts);
    EXPECT_EQ(counts[768 + 255], 2u);
    // Its pixels are searched with that alpha too: a mask with the alpha byte finds alpha 255.
    EXPECT_EQ(opaque->GetColorBoundsRect(0xFFFFFFFFu, 0xFF000002u, true), (Rect{1, 0, 2, 1}));
    EXPECT_EQ(opaque->GetColorBoundsRect(0xFFFFFFFFu, 0x000002u, true), (Rect{}));
    opaque->Scroll(0, 0);  // a write: the second pass reads the copy
  }
  EXPECT_FALSE(opaque->HasDelegate());
}

// An image that can only be decoded (as an image file read on demand is), in a format other
// than the drawable image's: three bytes a pixel, pixel (x, y) = (10x + y, 20 + x, 30 + y).
class DecodeOnlyImage : public Image {
 public:
  ImageFormat GetFormat() const override { return Format_R8G8B8; }
  ImageSize GetSize() const override { return {3, 2}; }
  uint32_t GetMipmapCount() const override { return 1; }
  uint32_t GetUse() const override { return 0; }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override {
    const ImagePlane& plane = dest->Planes[0];
    for (uint32_t y = 0; y < 2; ++y) {
      uint8_t row[9];
      for (uint32_t x = 0; x < 3; ++x) {
        row[3 * x] = uint8_t(10 * x + y), row[3 * x + 1] = uint8_t(20 + x), row[3 * x + 2] = uint8_t(30 + y);
      }
      f(plane.Data + y * plane.Pitch, row, sizeof(row), nullptr, arg);
    }
    return true;
  }
};

TEST_F(DrawableImageTest, AnImageThatCanOnlyBeDecodedIsReadInItsOwnFormat) {
  auto* source = new DecodeOnlyImage;
  ImageRef over(DrawableImage::CreateOver(false, source));
  source->Release();
  ASSERT_TRUE(over.image);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(over->GetPixel32(int(x), int(y)), 0xFF000000u | (10 * x + y) << 16 | (20 + x) << 8 | (30 + y)) << x << "," << y;
    }
  }
}

TEST_F(DrawableImageTest, OperationsOnItselfAndWithStrayArguments) {
  ImageRef img(DrawableImage::Create(Format_R8G8B8A8, {4, 4}, true, 0xFF000000u));
  img->FillRect(Rect{0, 0, 2, 4}, 0xFFFF0000u);
  img->CopyPixels(img.image, Rect{0, 0, 2, 4}, 2, 0);  // left half onto the right half
  EXPECT_EQ(img->GetPixel32(3, 3), 0xFFFF0000u);
  img->CopyPixels(img.image, Rect{0, 0, 4, 4}, 4, 0);  // wholly outside: nothing
  img->CopyPixels(nullptr, Rect{0, 0, 4, 4}, 0, 0);
  img->FillRect(Rect{0, 0, 4, 4}, 0xFF00FF00u);
  img->FloodFill(0, 0, 0xFF00FF00u);  // its own colour: nothing
  img->FloodFill(1, 1, 0xFF0000FFu);
  EXPECT_EQ(img->GetPixel32(3, 3), 0xFF0000FFu);
  img->ColorTransform(Rect{0, 0, 2, 2}, Cxform{{{0, 0, 0, 1}, {1, 0, 0, 0}}});  // red offset 1 = 256/256
  EXPECT_EQ(img->GetPixel32(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img->GetPixel32(2, 2), 0xFF0000FFu);
  float offsets[40] = {};
  img->PerlinNoise(0, 0, 1000000, 1, false, false, 15, false, offsets, 20);
  img->PerlinNoise(8, 8, 3, 1, false, false, 15, true, nullptr, 5);  // a count without points
  const int32_t seed = img->PixelDissolve(img.image, Rect{0, 0, 4, 4}, 0, 0, -7, 1 << 20, 0x11111111u);
  EXPECT_GT(seed, 0);
  EXPECT_EQ(img->GetPixel32(1, 2), 0x11111111u);
}

TEST_F(DrawableImageTest, TexturesFollowTheWrittenPixels) {
  Testing::MemoryTextureManager* manager = new Testing::MemoryTextureManager(0);
  {
    // A 0 x N image still gets a texture, of at least one pixel per side.
    ImageRef empty(DrawableImage::Create(Format_R8G8B8A8, {0, 5}, true, 0));
    Texture* t = empty->GetTexture(manager);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetSize(), (ImageSize{1, 5}));

    // Over another bitmap and only read: the other bitmap's texture serves, none of its own.
    RawImage* raw = MakeRaw(2, 2, 0xFF000001u);
    ImageRef over(DrawableImage::CreateOver(false, raw));
    Texture* rawTexture = raw->GetTexture(manager);  // raw stays alive: its texture keeps its address
    EXPECT_EQ(over->GetPixel32(1, 1), 0xFF000004u);
    EXPECT_EQ(over->GetTexture(manager), rawTexture);
    EXPECT_EQ(over->PeekTexture(), nullptr);
    // Written: a texture of its own, brought up to date once per batch of writes.
    over->FillRect(Rect{0, 0, 1, 1}, 0x123456u);
    auto* own = static_cast<Testing::MemoryTexture*>(over->GetTexture(manager));
    ASSERT_NE(own, nullptr);
    EXPECT_NE(static_cast<Texture*>(own), rawTexture);
    const int updates = own->updates;
    EXPECT_EQ(over->GetTexture(manager), own);
    EXPECT_EQ(own->updates, updates);  // nothing written since
    over->SetPixel32(1, 0, 0);
    over->SetPixel32(0, 1, 0);
    over->GetTexture(manager);
    EXPECT_EQ(own->updates, updates + 1);
    EXPECT_EQ(over->GetPixel32(0, 0), 0xFF123456u);  // reads never touch the texture
    EXPECT_EQ(over->GetTexture(manager), own);
    EXPECT_EQ(own->updates, updates + 1);
    ImageData mapped;
    ASSERT_TRUE(over->Map(&mapped, 0, 1));  // written through the view: refreshed at the next use
    over->GetTexture(manager);
    EXPECT_EQ(own->updates, updates + 2);

    // Decode hands the pixels to a texture upload, through a converter or as words.
    ImageRef img(DrawableImage::Create(Format_B8G8R8A8, {2, 1}, true, 0x80112233u));
    std::vector<uint32_t> words(2, 0);
    ImageData dest;
    dest.Format = Format_B8G8R8A8;
    dest.Levels = 1;
    dest.InlinePlane = ImagePlane{2, 1, 8, 8, reinterpret_cast<uint8_t*>(words.data())};
    ASSERT_TRUE(img->Decode(&dest, nullptr, nullptr));
    EXPECT_EQ(words, (std::vector<uint32_t>{0x80112233u, 0x80112233u}));
    dest.InlinePlane.Width = 1;
    EXPECT_FALSE(img->Decode(&dest, nullptr, nullptr));  // too small: nothing written
    raw->Release();
  }
  manager->Release();
}

// A host queue that keeps what it is given for a render thread that is not this one.
class HeldCommands : public RenderInterfaceProvider {
 public:
  void PushThreadCommand(ThreadCommand* command) override {
    command->AddRef();
    held.push_back(command);
  }
  void GetRenderInterfaces(RenderInterfaces* out) const override {
    *out = RenderInterfaces();
    out->RenderThreadId = renderThread;
  }
  void RunAll() {
    for (ThreadCommand* c : held) c->Execute(), c->Release();
    held.clear();
  }
  uint32_t renderThread = 0;
  std::vector<ThreadCommand*> held;
};

TEST_F(DrawableImageTest, WithoutAHalACommandRunsAtOnceAndTheLastReleaseLeavesTexturesToTheRenderThread) {
  HeldCommands host;
  Context* movie = Context::Create(GlobalHeap);
  DrawableImageContext* images = DrawableImageContext::Create(movie, &host);
  ASSERT_TRUE(images);
  Testing::MemoryTextureManager textures;
  for (bool elsewhere : {false, true}) {
    host.renderThread = elsewhere ? Thread::CurrentId() + 1 : Thread::CurrentId();
    DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {3, 3}, false, 0x00112233u, images);
    ASSERT_TRUE(image);
    image->FillRect(Rect{1, 1, 2, 2}, 0x00445566u);
    EXPECT_EQ(image->GetPixel32(1, 1), 0xFF445566u);
    EXPECT_EQ(image->GetPixel32(0, 0), 0xFF112233u);
    EXPECT_EQ(images->GetQueue()->GetWaitingBlockCount(), 0u);  // nothing waited for a render thread
    Texture* texture = image->GetTexture(&textures);
    ASSERT_TRUE(texture);
    texture->AddRef();
    const int32_t held = texture->GetRefCount();
    image->Release();
    // Off the render thread the texture outlives the image until the render thread runs.
    EXPECT_EQ(host.held.size(), elsewhere ? 1u : 0u);
    EXPECT_EQ(texture->GetRefCount(), elsewhere ? held : held - 1);
    host.RunAll();
    EXPECT_EQ(texture->GetRefCount(), held - 1);
    texture->Release();
  }
  movie->Shutdown(true);
  images->Release();
  movie->Release();
}

// A host that hands over no back end still gets drop shadows, glows and bevels, drawn on the
// CPU. The square covers x and y 5 to 9; a shadow 3 pixels to the right, unblurred, covers x 8
// to 12: the object over it, the object hidden (the shadow alone, also under the object), or
// knocked out (the shadow only where the object is not).
TEST_F(DrawableImageTest, WithoutAHalShadowsAndGlowsAreDrawnOnTheCPU) {
  HeldCommands host;
  host.renderThread = Thread::CurrentId();
  Context* movie = Context::Create(GlobalHeap);
  DrawableImageContext* images = DrawableImageContext::Create(movie, &host);
  ASSERT_TRUE(images);
  ImageRef source(DrawableImage::Create(Format_R8G8B8A8, {20, 20}, true, 0, images));
  ASSERT_TRUE(source.image);
  source->FillRect(Rect{5, 5, 10, 10}, 0xFF000000u);
  const uint32_t black = 0xFF000000u, red = 0xFFFF0000u, none = 0;
  const struct {
    uint32_t options;
    uint32_t at[4];  // x = 3, 7, 9, 12 of row 7
  } cases[] = {
      {0, {none, black, black, red}},
      {Filter::Mode_HideObject, {none, none, red, red}},
      {Filter::Mode_Knockout, {none, none, none, red}},
  };
  for (const auto& c : cases) {
    auto* shadow = new Filter(Filter::Type_DropShadow);
    shadow->Mode = Filter::Type_DropShadow | c.options;
    shadow->BlurX = shadow->BlurY = 0;
    shadow->Passes = 1;
    shadow->Color = red;
    shadow->SetDistanceAngle(60, 0);  // 3 pixels along x
    ImageRef target(DrawableImage::Create(Format_R8G8B8A8, {20, 20}, true, 0, images));
    ASSERT_TRUE(target.image);
    target->ApplyFilter(source.image, Rect{0, 0, 20, 20}, 0, 0, shadow);
    const int xs[4] = {3, 7, 9, 12};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(target->GetPixel32(xs[i], 7), c.at[i]) << "options " << std::hex << c.options << " at x " << std::dec << xs[i];
    }
    shadow->Release();
  }
  // A red glow of 5 pixels: x - 1 of the box's 5 taps reach the square from x = 2 ... 4.
  auto* glow = new Filter(Filter::Type_Glow);
  glow->Mode = Filter::Type_Glow;
  glow->BlurX = glow->BlurY = 100;
  glow->Passes = 1;
  glow->Color = red;
  ImageRef glowing(DrawableImage::Create(Format_R8G8B8A8, {20, 20}, true, 0, images));
  ASSERT_TRUE(glowing.image);
  glowing->ApplyFilter(source.image, Rect{0, 0, 20, 20}, 0, 0, glow);
  for (int x = 2; x < 5; ++x) EXPECT_EQ(glowing->GetPixel32(x, 7), (uint32_t(51 * (x - 2)) << 24 | (x > 2 ? 0xFF0000u : 0u))) << x;
  EXPECT_EQ(glowing->GetPixel32(7, 7), black);
  glow->Release();
  movie->Shutdown(true);
  images->Release();
  movie->Release();
}

// Without a back end the displacement map is drawn on the CPU: a map of red 64 with scale 16
// moves every lookup 4 pixels left ((64 - 128) x 16 / 256), green 128 moves nothing down; the
// four left pixels look past the row and take what the mode says.
TEST_F(DrawableImageTest, WithoutAHalDisplacementMapsAreDrawnOnTheCPU) {
  HeldCommands host;
  host.renderThread = Thread::CurrentId();
  Context* movie = Context::Create(GlobalHeap);
  DrawableImageContext* images = DrawableImageContext::Create(movie, &host);
  ASSERT_TRUE(images);
  ImageRef source(DrawableImage::Create(Format_R8G8B8A8, {8, 1}, true, 0, images));
  ImageRef map(DrawableImage::Create(Format_R8G8B8A8, {8, 1}, false, 0x00408080u, images));
  ASSERT_TRUE(source.image && map.image);
  const auto at = [](int k) { return 0xFF000000u | uint32_t(k * 16); };
  for (int x = 0; x < 8; ++x) source->SetPixel32(x, 0, at(x));
  const uint32_t magenta = 0xFFFF00FFu;
  const struct {
    uint32_t mode;
    uint32_t left[4];  // x = 0 ... 3; x = 4 ... 7 take x - 4 in every mode
  } cases[] = {
      {0, {at(4), at(5), at(6), at(7)}},  // wrap
      {1, {at(0), at(0), at(0), at(0)}},  // clamp
      {2, {at(0), at(1), at(2), at(3)}},  // ignore
      {3, {magenta, magenta, magenta, magenta}},
  };
  for (const auto& c : cases) {
    auto* filter = new Filter(Filter::Type_DisplacementMap);
    filter->Mode = Filter::Type_DisplacementMap;
    filter->SetDisplacementMap(map.image);
    filter->ComponentX = 1;
    filter->ComponentY = 2;
    filter->ScaleX = 16;
    filter->ScaleY = 100;
    filter->MapMode = c.mode;
    filter->MapColor = magenta;
    ImageRef target(DrawableImage::Create(Format_R8G8B8A8, {8, 1}, true, 0, images));
    ASSERT_TRUE(target.image);
    target->ApplyFilter(source.image, Rect{0, 0, 8, 1}, 0, 0, filter);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(target->GetPixel32(x, 0), x < 4 ? c.left[x] : at(x - 4)) << "mode " << c.mode << " at x " << x;
    }
    filter->Release();
  }
  movie->Shutdown(true);
  images->Release();
  movie->Release();
}

// A back end with a render sync whose frame steps and pending-fence flushes go into its log.
class SyncedHal : public Testing::RecordingHal {
 public:
  class LoggedSync : public RenderSync {
   public:
    explicit LoggedSync(SyncedHal* hal) : hal_(hal) {}
    void BeginFrame() override {
      hal_->Note("sync.BeginFrame");
      RenderSync::BeginFrame();
    }
    bool EndFrame() override {
      hal_->Note("sync.EndFrame");
      return RenderSync::EndFrame();
    }
    void FlushPendingFence(int mode) override {
      hal_->Note(mode == 2 ? "sync.FlushPendingFence(2)" : "sync.FlushPendingFence");
      RenderSync::FlushPendingFence(mode);
    }
    bool IsPendingImpl(int, uint64_t, FenceFrame*) override { return false; }
    bool WaitImpl(int, uint64_t, FenceFrame*) override { return true; }
    uint64_t GetFence(int) override { return ++fences_; }

   private:
    SyncedHal* hal_;
    uint64_t fences_ = 0;
  };

  SyncedHal() : sync_(new LoggedSync(this)) {}
  ~SyncedHal() override { sync_->Release(); }
  RenderSync* GetRenderSync() const override { return sync_; }
  void Note(const char* text) { Log(text); }

 private:
  LoggedSync* sync_;
};

// The host on this thread, which is the render thread, with the given back end.
class ThisThreadHost : public RenderInterfaceProvider {
 public:
  ThisThreadHost(HAL* hal, TextureManager* textures) : hal_(hal), textures_(textures) {}
  void SetHal(HAL* hal) { hal_ = hal; }
  void GetRenderInterfaces(RenderInterfaces* out) const override {
    out->Textures = textures_;
    out->Hal = hal_;
    out->RenderThreadId = Thread::CurrentId();
  }

 private:
  HAL* hal_;
  TextureManager* textures_;
};

// A batch that had to end the host's scene reopens it, and the scene's end later inserts the
// fence its draws share; a batch run outside a scene inserts it itself before the frame ends.
TEST_F(DrawableImageTest, ABatchOutsideASceneInsertsItsPendingFenceBeforeTheFrameEnds) {
  auto* hal = new SyncedHal();
  ASSERT_TRUE(hal->InitHAL(HalInitParams()));
  auto* textures = new Testing::MemoryTextureManager(Thread::CurrentId());
  ThisThreadHost host(hal, textures);
  Context* movie = Context::Create(GlobalHeap);
  DrawableImageContext* images = DrawableImageContext::Create(movie, &host);
  ASSERT_TRUE(images);
  for (bool inScene : {false, true}) {
    SCOPED_TRACE(inScene ? "in the host's scene" : "between frames");
    if (inScene) {
      ASSERT_TRUE(hal->BeginFrame() && hal->BeginScene());
    }
    DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {4, 4}, true, 0xFF123456u, images);
    ASSERT_TRUE(image && image->GetRenderTarget());
    hal->log.clear();
    image->GetPixel32(1, 1);  // runs the fill, on the GPU path (this back end draws nothing)
    const std::vector<std::string>& log = hal->log;
    ASSERT_EQ(hal->Count("ClearSolidRectangle"), 1u);
    // After the image's target was let go, only the batch's own step flushes.
    const auto popped = std::find_if(log.rbegin(), log.rend(), [](const std::string& e) { return e.rfind("setRenderTargetImpl", 0) == 0; });
    ASSERT_NE(popped, log.rend());
    const auto flushed = std::find(log.rbegin(), popped, std::string("sync.FlushPendingFence(2)"));
    const auto ended = std::find(log.rbegin(), popped, std::string("sync.EndFrame"));
    if (inScene) {
      EXPECT_EQ(flushed, popped) << "left to the reopened scene";
      EXPECT_EQ(ended, popped) << "the host's frame stays open";
      EXPECT_TRUE(hal->GetState() & HalState_InScene);
      hal->EndScene();
      hal->EndFrame();
    } else {
      ASSERT_NE(flushed, popped);
      ASSERT_NE(ended, popped);
      EXPECT_GT(flushed - log.rbegin(), ended - log.rbegin()) << "flushed before the frame it opened ends";
    }
    image->Release();
  }
  movie->Shutdown(true);
  images->Release();
  movie->Release();
  textures->Release();
  hal->ShutdownHAL();
  hal->Release();
}

// A movie made without a host queue: its images run on the CPU until a back end whose notify has
// a queue with the render interfaces takes a capture; the context then keeps that queue.
TEST_F(DrawableImageTest, AContextWithoutAHostQueueTakesTheOneOfTheBackEndThatDrawsIt) {
  auto* textures = new Testing::MemoryTextureManager(Thread::CurrentId());
  ThisThreadHost host(nullptr, textures);
  auto* hal = new Testing::RecordingHal(&host);
  host.SetHal(hal);
  ASSERT_TRUE(hal->InitHAL(HalInitParams()));
  Context* movie = Context::Create(GlobalHeap);
  DrawableImageContext* images = DrawableImageContext::Create(movie, nullptr);
  ASSERT_TRUE(images);
  DrawableImage* before = DrawableImage::Create(Format_R8G8B8A8, {2, 2}, true, 0xFF0000FFu, images);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->GetRenderTarget(), nullptr);
  EXPECT_EQ(images->GetThreadCommandQueue(), nullptr);
  images->OnTakeCapture(hal->GetContextNotify());
  EXPECT_EQ(images->GetThreadCommandQueue(), &host);
  DrawableImage* after = DrawableImage::Create(Format_R8G8B8A8, {2, 2}, true, 0xFF0000FFu, images);
  ASSERT_TRUE(after);
  EXPECT_NE(after->GetRenderTarget(), nullptr) << "made with the adopted back end";
  EXPECT_EQ(before->GetPixel32(1, 1), 0xFF0000FFu);
  // Asked without a texture manager, an image answers with the host's.
  RawImage* raw = RawImage::Create(Format_R8G8B8A8, 1, {2, 2}, 0, nullptr, nullptr);
  ASSERT_TRUE(raw);
  DrawableImage* over = DrawableImage::CreateOver(true, raw, images);
  ASSERT_TRUE(over);
  Texture* shown = over->GetTexture(nullptr);
  EXPECT_TRUE(shown && shown->GetManager() == textures && shown == raw->GetTexture(textures)) << "the delegate's, from the host's manager";
  over->Release();
  raw->Release();
  before->Release();
  after->Release();
  movie->Shutdown(true);
  images->Release();
  movie->Release();
  hal->ShutdownHAL();
  hal->Release();
  textures->Release();
}

// A render thread of its own: commands pushed from other threads run there, in order; it runs
// what it was given before it stops.
class RenderThreadHost : public RenderInterfaceProvider {
 public:
  explicit RenderThreadHost(HAL* hal) : hal_(hal) {
    std::promise<void> started;
    worker_ = std::thread([this, &started] {
      id_ = Thread::CurrentId();
      started.set_value();
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        wake_.wait(lock, [this] { return stop_ || !commands_.empty(); });
        if (commands_.empty()) return;
        ThreadCommand* c = commands_.front();
        commands_.pop_front();
        lock.unlock();
        c->Execute();
        c->Release();
        ++ran;
        lock.lock();
      }
    });
    started.get_future().wait();
  }
  ~RenderThreadHost() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }
  void PushThreadCommand(ThreadCommand* command) override {
    command->AddRef();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(command);
    }
    wake_.notify_all();
  }
  void GetRenderInterfaces(RenderInterfaces* out) const override {
    out->Textures = textures;
    out->Hal = hal_;
    out->RenderThreadId = id_;
  }
  uint32_t Id() const { return id_; }

  TextureManager* textures = nullptr;
  std::atomic<int> ran{0};

 private:
  HAL* hal_;
  uint32_t id_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ThreadCommand*> commands_;
  bool stop_ = false;
  std::thread worker_;
};

TEST_F(DrawableImageTest, AMovieThreadWaitsForTheRenderThreadToRunWhatItNeeds) {
  auto* hal = new Testing::RecordingHal();
  ASSERT_TRUE(hal->InitHAL(HalInitParams()));
  auto* host = new RenderThreadHost(hal);
  // Textures belong to the render thread: the image asks for its render target by a command.
  auto* textures = new Testing::MemoryTextureManager(host->Id());
  host->textures = textures;
  Context* movie = Context::Create(GlobalHeap);
  DrawableImageContext* images = DrawableImageContext::Create(movie, host);
  ASSERT_TRUE(images);
  DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {4, 4}, true, 0xFF123456u, images);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetRenderTarget(), nullptr);
  EXPECT_EQ(images->GetQueue()->GetWaitingBlockCount(), 1u);  // the render target and the fill
  // A read waits for the render thread: the render target is made and the fill drawn there.
  image->GetPixel32(0, 0);
  EXPECT_EQ(images->GetQueue()->GetWaitingBlockCount(), 0u);
  EXPECT_EQ(images->GetQueue()->GetExecutedCount(), 3u);
  ASSERT_TRUE(image->GetRenderTarget());
  EXPECT_EQ(static_cast<Testing::MemoryTexture*>(image->PeekTexture())->initializedOn.load(), host->Id());
  EXPECT_EQ(hal->Count("ClearSolidRectangle(-1,-1,5,5," + std::to_string(0xFF123456u) + ",0)"), 1u);
  // The last release here leaves the texture and the render target to the render thread.
  image->Release();
  for (int i = 0; i < 1000 && host->ran.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(host->ran.load(), 2);
  movie->Shutdown(true);
  images->Release();
  movie->Release();
  delete host;  // runs the release first
  textures->Release();
  hal->ShutdownHAL();
  hal->Release();
}

}  // namespace
}  // namespace Calyxa::Render
