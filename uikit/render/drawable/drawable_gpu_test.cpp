// Drawable images of a context with the GPU back end on the real driver (Mesa's llvmpipe
// headless): each operation runs on images whose commands go through the queue and the GPU, and
// on images without a context that run every command on the CPU; the pixels read back agree.
// Each scenario runs in a child process with a kit heap of its own.

#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/context/node_states.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"
#include "uikit/render/d3d1x/test_gpu_scenario.h"
#include "uikit/render/drawable/drawable_image.h"
#include "uikit/render/drawable/drawable_image_context.h"
#include "uikit/render/drawable/drawable_image_queue.h"
#include "uikit/render/hal/render_buffer_manager.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/render_interfaces.h"
#include "uikit/render/image/texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

// Runs drawable image operations twice, once on images of a GPU-backed image context and once on
// twins with no context, and compares the pixels read back channel by channel. Further scenarios
// check the queue's limits, reads, captures, shutdown, tree draws, image draws and filters.
// DrawableHarness opens the GPU harness first, then a movie context and its drawable image
// context. Each scenario releases its images in an inner block before calling Close. Filled seeds
// images through RandomWords so that a GPU and CPU pair starts identical, Pixels reads them back
// and Differ reports the first channel beyond tolerance. Each scenario returns an empty string or
// its first failure message, and the parameterised test runs it in a death-test child that must
// exit with code 0.
constexpr uint32_t kW = 19, kH = 13;  // not square, not a power of two

// Adds a render interface provider, a movie context and that movie's drawable image context on top
// of the GPU harness; the three fields stay null until Open succeeds.
struct DrawableHarness : Testing::GpuHarness {
  RenderInterfaceProvider provider;
  Context* movie = nullptr;
  DrawableImageContext* images = nullptr;

  // Returns an empty string on success, otherwise what failed to open; the base harness's message
  // is passed through as it is, and the provider gets the HAL before the image context is created
  // from it.
  std::string Open() {
    std::string opened = GpuHarness::Open("drawable test", 32, D3D1x::ShaderManager::kConfigLazyPrograms);
    if (!opened.empty()) return opened;
    provider.SetHal(hal);
    movie = Context::Create(GlobalHeap);
    // If Context::Create fails, images stays null and the failure is reported as the image
    // context.
    images = movie ? DrawableImageContext::Create(movie, &provider) : nullptr;
    return images ? "" : "a drawable image context";
  }
  // Shutdown(true) lets the movie run its queued commands (ShutdownScenario relies on this) before
  // the image context and the movie are released; the null checks cover an Open that stopped part
  // way.
  std::string Close() {
    if (movie) movie->Shutdown(true);
    if (images) images->Release();
    if (movie) movie->Release();
    return GpuHarness::Close();
  }
};

// Random pixel words; some alphas 0 and 255.
std::vector<uint32_t> RandomWords(uint32_t seed, size_t n) {
  // A linear congruential step followed by an xor of the high bits into the low ones. The copied
  // seed makes the same seed give the same words. Every 7th word has its alpha cleared and every
  // 11th has it forced to 255; word 0 matches both and ends with alpha 255, because the OR comes
  // after the AND.
  std::vector<uint32_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out[i] = seed ^ (seed >> 13);
    if (i % 7 == 0) out[i] &= 0x00FFFFFFu;
    if (i % 11 == 0) out[i] |= 0xFF000000u;
  }
  return out;
}

// A null context gives an image that runs every command on the CPU. The creation fill is
// overwritten at once by the seeded words, so the GPU and CPU images made with one seed start with
// equal pixels. Returns null if creation fails.
DrawableImage* Filled(DrawableImageContext* context, bool transparent, uint32_t seed, uint32_t w = kW, uint32_t h = kH) {
  DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {w, h}, transparent, 0x80402010u, context);
  if (!image) return nullptr;
  const std::vector<uint32_t> words = RandomWords(seed, size_t(w) * h);
  bool complete = false;
  image->SetPixels(Rect{0, 0, int32_t(w), int32_t(h)}, words.data(), words.size(), &complete);
  return image;
}

// Reads the whole image row by row, so pixel (x, y) lands at index y * Width + x.
std::vector<uint32_t> Pixels(DrawableImage* image) {
  const ImageSize s = image->GetSize();
  std::vector<uint32_t> out(size_t(s.Width) * s.Height);
  size_t written = 0;
  image->GetPixels(Rect{0, 0, int32_t(s.Width), int32_t(s.Height)}, out.data(), out.size(), &written);
  return out;
}

// The first channel that differs by more than `tolerance`, or nothing.
std::string Differ(const std::vector<uint32_t>& gpu, const std::vector<uint32_t>& cpu, int tolerance) {
  for (size_t i = 0; i < gpu.size(); ++i) {
    // Each word is split into four 8-bit channels by shifts of 0, 8, 16 and 24. With tolerance 1,
    // GPU 0x80FF0010 against CPU 0x80FE0012 fails on the low byte (16 against 18) before the other
    // channels are looked at.
    for (int shift = 0; shift < 32; shift += 8) {
      const int g = int(gpu[i] >> shift & 0xFF), c = int(cpu[i] >> shift & 0xFF);
      if (std::abs(g - c) > tolerance) {
        char text[128];
        // x and y are derived from the index with rows of kW pixels; every full image compared
        // here is kW wide.
        std::snprintf(text, sizeof(text), "pixel %zu (%zu,%zu): GPU %08X, CPU %08X", i, i % kW, i / kW, gpu[i], cpu[i]);
        return text;
      }
    }
  }
  // An empty result means every channel of every pixel is within tolerance; callers test it with
  // empty().
  return "";
}

// One row of the agreement table. run receives the target, the source, and a third image used as
// an alpha image or as the second operand. opaqueSource makes the source opaque, and tolerance is
// the allowed difference per channel.
struct Operation {
  const char* name;
  bool transparent;  // the target
  int tolerance;
  std::function<void(DrawableImage* target, DrawableImage* source, DrawableImage* other)> run;
  bool opaqueSource = false;
};

// Each operation in the table runs on fresh GPU and CPU triples; then a few reads are checked
// after exact GPU writes.
std::string GpuAndCpuAgreeScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    // Four 256-entry tables, each entry placed in one channel's byte of the word; the alpha table
    // ORs in 0x80, so every alpha it maps to is at least 0x80.
    uint32_t palette[4][256];
    for (uint32_t i = 0; i < 256; ++i) {
      palette[0][i] = (255 - i) << 16;
      palette[1][i] = (i / 2) << 8;
      palette[2][i] = (i * 7) & 0xFF;
      palette[3][i] = uint32_t(i | 0x80) << 24;
    }
    Cxform cx;
    // The alpha multiplier and add sum to 0.8; that is the factor by which DIColorTransform's GPU
    // body scales an opaque image's colour rows instead of changing its alpha.
    cx.M[Cxform::Mult][0] = 0.5f, cx.M[Cxform::Mult][1] = 1.25f, cx.M[Cxform::Mult][2] = 0.0f, cx.M[Cxform::Mult][3] = 0.75f;
    cx.M[Cxform::Add][0] = 0.1f, cx.M[Cxform::Add][2] = 0.3f, cx.M[Cxform::Add][3] = 0.05f;
    // DIMerge's GPU body clamps each value to 0..256 and moves that channel towards the source by
    // value / 256: 64 moves it a quarter of the way, 256 takes the source, 0 keeps the destination
    // and 200 moves it by 0.78125.
    const int32_t merge[4] = {64, 256, 0, 200};
    // The rectangles include ones that start at negative coordinates or run past 19 x 13. Copies,
    // compares, palette maps, scrolls and the noise sequence must match exactly, while blended
    // results may differ by one step per channel.
    const std::vector<Operation> operations = {
        {"creation fill and fillRect", true, 1, [](DrawableImage* t, DrawableImage*, DrawableImage*) { t->FillRect(Rect{-3, 2, 7, 40}, 0x40FF8000u); }},
        {"fillRect on an opaque image", false, 1, [](DrawableImage* t, DrawableImage*, DrawableImage*) { t->FillRect(Rect{5, 5, 9, 9}, 0x00123456u); }},
        {"colorTransform", true, 1, [&](DrawableImage* t, DrawableImage*, DrawableImage*) { t->ColorTransform(Rect{2, 1, 15, 12}, cx); }},
        {"colorTransform on an opaque image", false, 1, [&](DrawableImage* t, DrawableImage*, DrawableImage*) { t->ColorTransform(Rect{0, 0, 40, 40}, cx); }},
        {"merge", true, 1, [&](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->Merge(s, Rect{1, 2, 12, 11}, 4, -1, merge); }},
        {"merge into an opaque image", false, 1, [&](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->Merge(s, Rect{0, 0, 19, 13}, 0, 0, merge); }},
        {"copyChannel green to alpha", true, 0, [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyChannel(s, Rect{0, 0, 10, 10}, 3, 2, 2, 8); }},
        {"copyChannel red to blue", true, 0, [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyChannel(s, Rect{4, 0, 19, 13}, 0, 0, 1, 4); }},
        {"copyPixels merging alpha", true, 1, [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyPixels(s, Rect{2, 3, 17, 12}, 1, 0, nullptr, 0, 0, true); }},
        {"copyPixels", true, 1, [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyPixels(s, Rect{0, 0, 19, 13}, 5, 4); }},
        {"copyPixels with an alpha image", true, 1,
         [](DrawableImage* t, DrawableImage* s, DrawableImage* a) { t->CopyPixels(s, Rect{1, 1, 15, 10}, 2, 2, a, 3, 1, true); }},
        {"copyPixels into an opaque image", false, 1,
         [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyPixels(s, Rect{0, 0, 19, 13}, -2, 3, nullptr, 0, 0, false); }},
        {"merge from an opaque source", true, 1,
         [&](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->Merge(s, Rect{0, 0, 19, 13}, 0, 0, merge); }, true},
        {"copyPixels from an opaque source", true, 1,
         [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyPixels(s, Rect{0, 0, 19, 13}, 3, 3, nullptr, 0, 0, true); }, true},
        {"copyChannel alpha from an opaque source", true, 0,
         [](DrawableImage* t, DrawableImage* s, DrawableImage*) { t->CopyChannel(s, Rect{0, 0, 19, 13}, 0, 0, 8, 1); }, true},
        {"compare", true, 0, [](DrawableImage* t, DrawableImage* s, DrawableImage* o) { t->Compare(s, o); }},
        {"paletteMap", true, 0,
         [&](DrawableImage* t, DrawableImage* s, DrawableImage*) {
           // The green table is passed as null, so the two bodies are compared with a missing
           // table as well, over 12 of the 19 columns.
           t->PaletteMap(s, Rect{0, 0, 12, 13}, 3, 0, palette[0], nullptr, palette[2], palette[3]);
         }},
        {"scroll", true, 0, [](DrawableImage* t, DrawableImage*, DrawableImage*) { t->Scroll(3, -2); }},
        {"noise, perlinNoise and pixelDissolve after a GPU fill", true, 0,
         [](DrawableImage* t, DrawableImage* s, DrawableImage*) {
           // The fill runs before the noise commands, so those commands must see its result on
           // both images.
           t->FillRect(Rect{0, 0, 19, 13}, 0x80FF0000u);
           t->Noise(7, 10, 200, 5, false);
           const float offsets[4] = {1.5f, 2.0f, -3.0f, 0.25f};
           t->PerlinNoise(8.0f, 5.0f, 2, 3, false, true, 7, false, offsets, 2);
           t->PixelDissolve(s, Rect{2, 2, 17, 11}, 2, 2, 12345, 60, 0);
         }},
        {"GPU and CPU commands in turn", true, 1,
         [&](DrawableImage* t, DrawableImage* s, DrawableImage*) {
           // FillRect, ColorTransform and Scroll have GPU bodies among the drawable commands,
           // while Threshold, SetPixel32 and FloodFill have none there, so this sequence
           // alternates between the two kinds of body.
           t->FillRect(Rect{0, 0, 6, 6}, 0xFF00FF00u);
           t->Threshold(s, Rect{0, 0, 19, 13}, 0, 0, 2, 0x80000000u, 0xFF0000FFu, 0xFF000000u, false);
           t->ColorTransform(Rect{0, 0, 19, 13}, cx);
           t->SetPixel32(1, 1, 0x11223344u);
           t->Scroll(-1, 1);
           t->FloodFill(10, 10, 0xFFABCDEFu);
         }},
    };
    for (const Operation& op : operations) {
      // The target's transparency comes from the row, the source is opaque only when opaqueSource
      // is set, and the third image is always transparent; seeds 1, 2 and 3 are shared with the
      // CPU triple.
      DrawableImage* gpu[3] = {Filled(h.images, op.transparent, 1), Filled(h.images, !op.opaqueSource, 2), Filled(h.images, true, 3)};
      DrawableImage* cpu[3] = {Filled(nullptr, op.transparent, 1), Filled(nullptr, !op.opaqueSource, 2), Filled(nullptr, true, 3)};
      for (int i = 0; i < 3; ++i) GPU_CHECK(gpu[i] && cpu[i], std::string(op.name) + ": images");
      // Sampled before the operation, so the checks below measure only this row's commands.
      const uint64_t executed = h.images->GetQueue()->GetExecutedCount();
      const uint32_t skipped = h.hal->GetSkippedDraws();
      op.run(gpu[0], gpu[1], gpu[2]);
      op.run(cpu[0], cpu[1], cpu[2]);
      // Reading the GPU image back runs its queue, so the counters are checked only after both
      // reads.
      const std::vector<uint32_t> g = Pixels(gpu[0]), c = Pixels(cpu[0]);
      // Expected even when the row's commands have no GPU body.
      GPU_CHECK(gpu[0]->GetRenderTarget() != nullptr, std::string(op.name) + ": the image has a render target");
      GPU_CHECK(h.images->GetQueue()->GetExecutedCount() > executed, std::string(op.name) + ": the queue ran the commands");
      // An unchanged skipped-draw counter means the HAL dropped none of the draws these commands
      // made.
      GPU_CHECK(h.hal->GetSkippedDraws() == skipped, std::string(op.name) + ": every draw was made");
      const std::string differ = Differ(g, c, op.tolerance);
      GPU_CHECK(differ.empty(), std::string(op.name) + ": " + differ);
      for (int i = 0; i < 3; ++i) gpu[i]->Release(), cpu[i]->Release();
    }

    // Reads after exact GPU writes: the searches and counts see what the CPU images hold.
    DrawableImage* gpu[2] = {Filled(h.images, true, 4), Filled(h.images, true, 5)};
    DrawableImage* cpu[2] = {Filled(nullptr, true, 4), Filled(nullptr, true, 5)};
    // The same three commands on each pair. The green square fills (3, 2)-(9, 8); the scroll by
    // (2, 1) moves it to (5, 3)-(11, 9), the bounds expected below.
    for (DrawableImage** pair : {gpu, cpu}) {
      pair[0]->FillRect(Rect{3, 2, 9, 8}, 0xFF00FF00u);
      pair[0]->Scroll(2, 1);
      // Selector 2 is green and 8 is alpha, as ChannelIndex maps them, so image 1 takes image 0's
      // green as its alpha; inside the square that gives 255.
      pair[1]->CopyChannel(pair[0], Rect{0, 0, 19, 13}, 0, 0, 2, 8);
    }
    const Rect found[2] = {gpu[0]->GetColorBoundsRect(0xFFFFFFFFu, 0xFF00FF00u, true), cpu[0]->GetColorBoundsRect(0xFFFFFFFFu, 0xFF00FF00u, true)};
    GPU_CHECK(found[0].x1 == 5 && found[0].y1 == 3 && found[0].x2 == 11 && found[0].y2 == 9, "the filled square, scrolled");
    // The exact GPU bounds are checked above; here two of the coordinates must match the CPU's.
    GPU_CHECK(found[0].x1 == found[1].x1 && found[0].y2 == found[1].y2, "bounds agree");
    std::vector<uint32_t> counts[2] = {std::vector<uint32_t>(1024), std::vector<uint32_t>(1024)};
    gpu[1]->Histogram(nullptr, counts[0].data());
    cpu[1]->Histogram(nullptr, counts[1].data());
    GPU_CHECK(counts[0] == counts[1], "histograms agree");
    // Only agreement between the two images is checked, not which result the hit test gives.
    const bool hits[2] = {gpu[1]->HitTest(Rect{0, 0, 19, 13}, 0, 0, 0xFF, gpu[0], 0, 0, 0x80),
                          cpu[1]->HitTest(Rect{0, 0, 19, 13}, 0, 0, 0xFF, cpu[0], 0, 0, 0x80)};
    GPU_CHECK(hits[0] == hits[1], "hit tests agree");
    for (int i = 0; i < 2; ++i) gpu[i]->Release(), cpu[i]->Release();
  }
  return h.Close();
}

// Random sequences of exact commands (GPU and CPU bodies, reads in between) over three images
// that name each other: the queue must keep their order and the two copies of the pixels in step.
std::string RandomSequencesScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    uint32_t seed = 99;
    // A linear congruential generator that uses the bits from 8 upward, taken modulo n. The fixed
    // seed 99 makes every run draw the same steps, and steps records them for the failure message.
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % n;
    };
    // A table that writes only the green byte, descending from 255.
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i) palette[i] = (255 - i) << 8;
    for (int round = 0; round < 10; ++round) {
      DrawableImage* gpu[3];
      DrawableImage* cpu[3];
      for (uint32_t i = 0; i < 3; ++i) {
        // Image 1 is opaque and images 0 and 2 are transparent. Seeds 20 + 3 * round + i never
        // repeat: round 0 uses 20, 21 and 22, and round 1 uses 23, 24 and 25.
        gpu[i] = Filled(h.images, i != 1, 20 + uint32_t(round) * 3 + i);
        cpu[i] = Filled(nullptr, i != 1, 20 + uint32_t(round) * 3 + i);
      }
      std::string steps;
      for (int step = 0; step < 50; ++step) {
        // t and s may be equal, so an image can be its own source.
        const uint32_t t = next(3), s = next(3), op = next(9);
        // x1 is in -2..7 and x2 in 8..19, and y1 in -2..5 and y2 in 6..13, so every rectangle is
        // non-empty but may start off the top or left edge.
        const Rect r{int32_t(next(10)) - 2, int32_t(next(8)) - 2, int32_t(next(12)) + 8, int32_t(next(8)) + 6};
        const int32_t x = int32_t(next(12)) - 3, y = int32_t(next(8)) - 3;
        // Alpha is always 255; the colour bits are 0..0xFFFFFE.
        const uint32_t color = 0xFF000000u | next(0xFFFFFF);
        // Each selector is one of 1, 2, 4 and 8.
        const int32_t from = 1 << next(4), to = 1 << next(4);
        steps += " " + std::to_string(op) + ":" + std::to_string(t) + "<" + std::to_string(s);
        // The random values are drawn once per step, then the same step is applied to the GPU
        // images and to the CPU images.
        for (DrawableImage** images : {gpu, cpu}) {
          DrawableImage* target = images[t];
          DrawableImage* source = images[s];
          switch (op) {
            case 0: target->FillRect(r, color); break;
            case 1: target->CopyChannel(source, r, x, y, from, to); break;
            case 2: target->Scroll(x, y); break;
            // x + 3 is in 0..11 and y + 3 in 0..7, so these pixels always lie inside the 19 x 13
            // images.
            case 3: target->SetPixel32(x + 3, y + 3, color); break;
            case 4: target->CopyPixels(source, r, x, y); break;
            case 5: target->Threshold(source, r, x, y, 2, 0x80000000u, color, 0xFF000000u, false); break;
            case 6: target->PaletteMap(source, r, x, y, nullptr, palette, nullptr, nullptr); break;
            case 7: target->FloodFill(x + 3, y + 3, color); break;
            // The value read is discarded; the read puts reads between queued commands.
            default: (void)target->GetPixel32(x + 3, y + 3); break;
          }
        }

      }
      for (uint32_t i = 0; i < 3; ++i) {
        // Exact agreement is required after all 50 steps.
        const std::string differ = Differ(Pixels(gpu[i]), Pixels(cpu[i]), 0);
        GPU_CHECK(differ.empty(), "round " + std::to_string(round) + " image " + std::to_string(i) + ": " + differ + " after" + steps);
      }
      for (uint32_t i = 0; i < 3; ++i) gpu[i]->Release(), cpu[i]->Release();
    }
  }
  return h.Close();
}

std::string QueueAndLifetimeScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    DrawableImageQueue* queue = h.images->GetQueue();
    // A fresh opaque image reads its fill with alpha 255, after the fill ran on the GPU.
    DrawableImage* opaque = DrawableImage::Create(Format_R8G8B8A8, {5, 4}, false, 0x10203040u, h.images);
    GPU_CHECK(opaque && opaque->GetRenderTarget(), "an opaque image with a render target");
    // The creation fill is queued as one block and has not run yet.
    GPU_CHECK(queue->GetWaitingBlockCount() == 1, "the fill waits in the queue");
    // The fill colour 0x10203040 reads back as 0xFF203040: an opaque image reports alpha 255.
    GPU_CHECK(opaque->GetPixel32(4, 3) == 0xFF203040u, "the fill read back with alpha 255");
    GPU_CHECK(queue->GetWaitingBlockCount() == 0, "the read ran the queue");
    // Column 5 lies outside a 5-wide image, so it reads 0, and the executed count stays at what
    // the earlier read left.
    GPU_CHECK(opaque->GetPixel32(5, 0) == 0 && queue->GetExecutedCount() == 2, "a read outside issues nothing");

    // A 0 x N image still has a texture of at least one pixel per side.
    DrawableImage* empty = DrawableImage::Create(Format_R8G8B8A8, {0, 3}, true, 0xFFFFFFFFu, h.images);
    GPU_CHECK(empty && empty->GetRenderTarget() && empty->PeekTexture(), "an empty image's render target");
    GPU_CHECK(empty->PeekTexture()->GetWidth() >= 1 && empty->PeekTexture()->GetHeight() >= 1, "at least 1 x 1");
    GPU_CHECK(empty->GetPixel32(0, 0) == 0, "nothing to read");

    // An image over another bitmap that is only read keeps no texture of its own.
    RawImage* raw = RawImage::Create(Format_B8G8R8A8, 1, {3, 2}, 0, nullptr, nullptr);
    GPU_CHECK(raw, "a raw image");
    // In rows of 3 words, word 4 is row 1, column 1, the pixel read at (1, 1) below.
    reinterpret_cast<uint32_t*>(raw->GetData().Planes[0].Data)[4] = 0x7F0000FFu;
    DrawableImage* over = DrawableImage::CreateOver(true, raw, h.images);
    GPU_CHECK(over && over->GetPixel32(1, 1) == 0x7F0000FFu, "the delegate's pixel");
    GPU_CHECK(over->PeekTexture() == nullptr && over->GetRenderTarget() == nullptr && over->HasDelegate(), "no texture of its own");
    // Its first GPU write takes the pixels over.
    over->FillRect(Rect{0, 0, 1, 1}, 0xFF00FF00u);
    GPU_CHECK(over->GetPixel32(0, 0) == 0xFF00FF00u && over->GetPixel32(1, 1) == 0x7F0000FFu, "written over the delegate's pixels");
    GPU_CHECK(!over->HasDelegate() && over->GetRenderTarget(), "its own render target now");

    // An opaque image over a bitmap with alpha is drawn from with alpha 255.
    DrawableImage* opaqueOver = DrawableImage::CreateOver(false, raw, h.images);
    DrawableImage* copy = DrawableImage::Create(Format_R8G8B8A8, {3, 2}, true, 0, h.images);
    copy->CopyPixels(opaqueOver, Rect{0, 0, 3, 2}, 0, 0, nullptr, 0, 0, true);
    GPU_CHECK(copy->GetPixel32(1, 1) == 0xFF0000FFu, "the opaque source's pixel with alpha 255");
    opaqueOver->Release();
    copy->Release();

    // Commands that wait are bounded: issuing runs the queue before it passes 16 blocks.
    DrawableImage* busy = DrawableImage::Create(Format_R8G8B8A8, {8, 8}, true, 0, h.images);
    uint32_t most = 0;
    for (int i = 0; i < 1000; ++i) {
      // Fill i colours column i % 8; the last, i = 999 = 124 * 8 + 7, lands on column 7, so (7, 3)
      // reads 0xFF000000 | 999.
      busy->FillRect(Rect{i % 8, 0, i % 8 + 1, 8}, 0xFF000000u | uint32_t(i));
      most = std::max(most, queue->GetWaitingBlockCount());
    }
    // more than one block must have waited, so the check shows commands accumulating as well as
    // the limit.
    GPU_CHECK(most <= DrawableImageQueue::kFlushAtBlocks && most > 1, "at most 16 blocks wait");
    GPU_CHECK(busy->GetPixel32(7, 3) == (0xFF000000u | 999u), "the last fill wins");
    GPU_CHECK(queue->GetFreeBlockCount() <= DrawableImageQueue::kKeptFreeBlocks, "at most three spare blocks");

    // The movie's capture carries queued commands; taking it runs them.
    busy->FillRect(Rect{0, 0, 8, 8}, 0xFF0000FFu);
    GPU_CHECK(queue->GetWaitingBlockCount() == 1, "queued");
    GPU_CHECK(h.movie->Capture(), "a capture");
    h.images->OnTakeCapture(h.hal);
    GPU_CHECK(queue->GetWaitingBlockCount() == 0, "ran with the capture");
    GPU_CHECK(busy->GetPixel32(2, 2) == 0xFF0000FFu, "the captured fill");

    for (DrawableImage* image : {opaque, empty, over, busy}) image->Release();
    raw->Release();
  }
  return h.Close();
}

std::string ShutdownScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    // The read below runs the creation fill, so only the next FillRect is left in the queue at
    // shutdown.
    DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {4, 4}, true, 0xFF112233u, h.images);
    GPU_CHECK(image && image->GetPixel32(0, 0) == 0xFF112233u, "filled");
    image->FillRect(Rect{0, 0, 4, 4}, 0xFF445566u);
    // Shut down without waiting: the queued fill is dropped unexecuted; later commands run at
    // once on the CPU copy of the pixels.
    h.movie->Shutdown(false);
    GPU_CHECK(h.images->IsShutDown(), "shut down");
    GPU_CHECK(image->GetPixel32(1, 1) == 0xFF112233u, "the dropped fill never ran");
    // Runs at once on the CPU copy of the pixels, since the context is shut down.
    image->FillRect(Rect{0, 0, 4, 4}, 0xFF778899u);
    GPU_CHECK(image->GetPixel32(1, 1) == 0xFF778899u, "later commands run on the CPU");
    image->Release();

    // A movie that stops and waits runs its queue; what the GPU wrote last is read back from
    // it afterwards, and the image goes on on the CPU.
    Context* other = Context::Create(GlobalHeap);
    DrawableImageContext* images = other ? DrawableImageContext::Create(other, &h.provider) : nullptr;
    GPU_CHECK(images, "a second movie's images");
    DrawableImage* kept = DrawableImage::Create(Format_R8G8B8A8, {4, 4}, true, 0xFF112233u, images);
    GPU_CHECK(kept && kept->GetRenderTarget(), "a GPU image");
    kept->FillRect(Rect{1, 1, 3, 3}, 0xFF445566u);
    // Waiting runs the queued fill on the GPU; the reads below get the pixels back from it.
    other->Shutdown(true);
    GPU_CHECK(kept->GetPixel32(1, 1) == 0xFF445566u && kept->GetPixel32(0, 0) == 0xFF112233u, "the GPU's pixels after the movie");
    // Written on the CPU copy of the pixels, which must keep the GPU's fill around (0, 0).
    kept->SetPixel32(0, 0, 0xFF000001u);
    GPU_CHECK(kept->GetPixel32(0, 0) == 0xFF000001u && kept->GetPixel32(2, 2) == 0xFF445566u, "written on the CPU");
    kept->Release();
    images->Release();
    other->Release();
  }
  return h.Close();
}

std::string DrawScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    // A 6 x 5 image; the draw below moves by 2 along x and is clipped to (1, 1)-(4, 4).
    DrawableImage* image = DrawableImage::Create(Format_R8G8B8A8, {6, 5}, true, 0xFF102030u, h.images);
    TreeNode* tree = h.movie->CreateContainerNode();
    GPU_CHECK(image && tree, "an image and a tree");
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][3] = 2;
    const Rect clip{1, 1, 4, 4};
    // Only queued here; the read at (2, 2) runs it.
    image->Draw(tree, m, Cxform(), 1, &clip);
    GPU_CHECK(h.images->GetQueue()->GetWaitingBlockCount() == 1, "the draw waits for the render thread");
    const uint32_t skipped = h.hal->GetSkippedDraws();
    // A read runs the draw: the private tree is published and displayed into the image.
    GPU_CHECK(image->GetPixel32(2, 2) == 0xFF102030u, "an empty tree leaves the pixels");
    GPU_CHECK(h.hal->GetFirstRoot() != nullptr, "the private tree was displayed");
    GPU_CHECK(h.hal->GetSkippedDraws() == skipped, "nothing skipped");
    GPU_CHECK(h.images->GetDrawnTreeCount() == 1, "the drawn tree waits for the next capture");
    // A GPU command after a draw must still reach the image's own pixels.
    image->FillRect(Rect{0, 0, 6, 5}, 0xFF00FF00u);
    GPU_CHECK(image->GetPixel32(5, 4) == 0xFF00FF00u, "GPU commands after a draw");
    // The capture releases the trees kept for drawing.
    h.movie->Capture();
    GPU_CHECK(h.images->GetDrawnTreeCount() == 0, "released with the capture");

    // A node under a 3D ancestor is drawn through the nearest camera above it: the private
    // root takes that ancestor's view and projection.
    TreeNode* stage = h.movie->CreateContainerNode();
    TreeNode* holder = h.movie->CreateContainerNode();
    TreeNode* leaf = h.movie->CreateContainerNode();
    GPU_CHECK(stage && holder && leaf && TreeContainer::Add(stage, holder) && TreeContainer::Add(holder, leaf), "a 3D tree");
    Matrix3x4 camera;
    camera.SetIdentity();
    // These values are only checked for being carried onto the private root below.
    camera.M[2][3] = -500;
    Matrix4x4 projection;
    projection.SetIdentity();
    projection.M[3][2] = 0.002f;
    GPU_CHECK(stage->SetViewMatrix(camera) && stage->SetProjectionMatrix(projection), "the stage's camera");
    // Drawing leaf: the nearest node above it with a camera is stage.
    image->Draw(leaf, m, Cxform(), 1, nullptr);
    GPU_CHECK(image->GetPixel32(2, 2) == 0xFF00FF00u && h.images->GetDrawnTreeCount() == 1, "the 3D draw ran");
    // Index 0 is this draw's tree, since the earlier capture emptied the list.
    const auto* root3d = static_cast<const TreeNodeData*>(h.images->GetDrawnTree(0)->GetData());
    const auto* view3d = StateObject<Matrix3x4State>(root3d->GetStateValue(State_ViewMatrix));
    const auto* projection3d = StateObject<Matrix4x4State>(root3d->GetStateValue(State_ProjectionMatrix));
    GPU_CHECK(view3d && view3d->M.M[2][3] == -500 && projection3d && projection3d->M.M[3][2] == 0.002f,
              "the private root sees through the stage's camera");
    GPU_CHECK(root3d->GetMatrix2D().M[0][3] == 2, "with the draw's matrix");
    // Drawing the stage itself: there is no camera above it, so its second tree must not carry a
    // view flag.
    image->Draw(stage, m, Cxform(), 1, nullptr);
    GPU_CHECK(image->GetPixel32(2, 2) == 0xFF00FF00u && h.images->GetDrawnTreeCount() == 2, "a draw of the stage itself");
    GPU_CHECK(!(static_cast<const TreeNodeData*>(h.images->GetDrawnTree(1)->GetData())->Flags & TreeNodeData::Flag_HasViewMatrix),
              "no camera above the stage: its own goes with its copy, not onto the root");
    for (TreeNode* n : {leaf, holder, stage}) n->Release();
    // Releases both drawn trees before the shutdown checks.
    h.movie->Capture();

    // A draw still queued when the movie stops without waiting hands its tree to the list; a
    // draw after the shutdown is ignored.
    image->Draw(tree, m, Cxform(), 1, nullptr);
    h.movie->Shutdown(false);
    GPU_CHECK(h.images->GetDrawnTreeCount() == 0, "the discarded draw's tree released with the shutdown");
    image->Draw(tree, m, Cxform(), 1, nullptr);
    // A draw after the shutdown adds no tree and leaves the green fill unchanged.
    GPU_CHECK(h.images->GetDrawnTreeCount() == 0 && image->GetPixel32(5, 4) == 0xFF00FF00u, "a draw after the shutdown is ignored");
    tree->Release();
    image->Release();
  }
  return h.Close();
}

std::string DrawImageScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    // An opaque 6 x 4 image, twice its size at (3, 2), its red halved, over an opaque target.
    DrawableImage* source = Filled(h.images, false, 9, 6, 4);
    DrawableImage* target = DrawableImage::Create(Format_R8G8B8A8, {kW, kH}, false, 0xFF204060u, h.images);
    GPU_CHECK(source && target, "images");
    const std::vector<uint32_t> in = Pixels(source);
    Matrix2x4 m;
    m.SetIdentity();
    // Scaling by 2 and moving by (3, 2) covers target columns 3..14 and rows 2..9; the clip at x
    // 13 removes columns 13 and 14, which come from source column 5.
    m.M[0][0] = m.M[1][1] = 2.0f;
    m.M[0][3] = 3.0f, m.M[1][3] = 2.0f;
    Cxform halfRed;
    halfRed.M[Cxform::Mult][0] = 0.5f;
    const Rect clip{0, 0, 13, 13};  // the right column of the drawn image is clipped away
    target->DrawImage(source, m, halfRed, 1, &clip);
    const std::vector<uint32_t> out = Pixels(target);
    // A picture of changed ('X') and unchanged ('.') pixels, added to failure messages.
    std::string map;
    for (uint32_t y = 0; y < kH; ++y) {
      map += "\n";
      for (uint32_t x = 0; x < kW; ++x) map += out[size_t(y) * kW + x] == 0xFF204060u ? '.' : 'X';
    }
    for (uint32_t y = 0; y < kH; ++y) {
      for (uint32_t x = 0; x < kW; ++x) {
        uint32_t want = 0xFF204060u;
        // Target (x, y) takes source pixel ((x - 3) / 2, (y - 2) / 2). For example, (8, 5) takes
        // source (2, 1), index 1 * 6 + 2 = 8.
        if (x >= 3 && x < 13 && y >= 2 && y < 10) {
          const uint32_t p = in[size_t((y - 2) / 2) * 6 + (x - 3) / 2];
          // The red byte (bits 16..23) is halved and alpha is forced to 0xFF; the other channels
          // pass unchanged.
          want = (p & 0xFF00FFFFu) | (((p >> 16 & 0xFF) / 2) << 16) | 0xFF000000u;
        }
        // One step per channel is allowed for the filtered and halved colours.
        const std::string differ = Differ({out[size_t(y) * kW + x]}, {want}, 1);
        GPU_CHECK(differ.empty(), "at " + std::to_string(x) + "," + std::to_string(y) + ": " + differ + map);
      }
    }
    source->Release();
    target->Release();
  }
  return h.Close();
}

std::string ApplyFilterScenario() {
  DrawableHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    // A transparent 32 x 32 source, cleared to 0 except for the white square at (12, 12)-(20, 20).
    DrawableImage* source = DrawableImage::Create(Format_R8G8B8A8, {32, 32}, true, 0, h.images);
    DrawableImage* target = DrawableImage::Create(Format_R8G8B8A8, {32, 32}, true, 0xFF0000FFu, h.images);
    GPU_CHECK(source && target, "images");
    source->FillRect(Rect{12, 12, 20, 20}, 0xFFFFFFFFu);
    auto* blur = new Filter(Filter::Type_Blur);
    blur->BlurX = blur->BlurY = 100;  // 5 x 5 pixels
    blur->Passes = 1;
    // The square's part of the source, blurred into the blue target: the blurred pixels replace
    // the target's over the area the blur reaches (two pixels around the rectangle), straight
    // white fading out in alpha.
    target->ApplyFilter(source, Rect{8, 8, 24, 24}, 8, 8, blur);
    const uint32_t alpha[] = {0, 0, 0x33, 0x66, 0x99, 0xCC, 0xFF, 0xFF};  // x = 8 ... 15 of row 16
    // Each output pixel averages the 5 taps x - 2 ... x + 2; at x = 10, only tap 12 is on the
    // square, giving 255 / 5 = 51 = 0x33, while x = 6 and 7 have no tap on it.
    for (int x = 6; x < 16; ++x) {
      const uint32_t p = target->GetPixel32(x, 16), a = x < 8 ? 0 : alpha[x - 8];
      // A fully transparent result must read as 0, not as white with alpha 0.
      GPU_CHECK(p == (a ? (a << 24) | 0xFFFFFFu : 0u), "blurred at x " + std::to_string(x) + ": " + std::to_string(p));
      // The square and the blur are symmetric, so x mirrors to 31 - x along row 16 and to the
      // transposed pixel (16, x).
      GPU_CHECK(p == target->GetPixel32(31 - x, 16) && p == target->GetPixel32(16, x), "symmetric");
    }
    GPU_CHECK(target->GetPixel32(0, 0) == 0xFF0000FFu && target->GetPixel32(31, 31) == 0xFF0000FFu, "outside it the target stays");

    // A red glow of the same reach into a transparent image goes through the back end's filter
    // layer: its half-transparent pixels read as straight red (not red weighed by the alpha),
    // with the box's coverage as alpha: x - 9 of the 5 taps fall on the square (x = 12 ... 19).
    auto* glow = new Filter(Filter::Type_Glow);
    glow->Mode = Filter::Type_Glow;  // the mode word carries the type
    glow->BlurX = glow->BlurY = 100;
    glow->Passes = 1;
    glow->Strength = 1;
    glow->Color = 0xFFFF0000u;
    DrawableImage* clear = DrawableImage::Create(Format_R8G8B8A8, {32, 32}, true, 0x00000000u, h.images);
    GPU_CHECK(clear, "a transparent target");
    clear->ApplyFilter(source, Rect{8, 8, 24, 24}, 8, 8, glow);
    for (int x = 6; x < 12; ++x) {
      const uint32_t p = clear->GetPixel32(x, 16);
      // x - 9 of the 5 taps fall on the square, rounded to the nearest step: at x = 10 that gives
      // (255 + 2) / 5 = 51, at x = 11 it gives 512 / 5 = 102, and to the left of x = 10 it gives
      // 0.
      const int a = x > 9 ? (255 * (x - 9) + 2) / 5 : 0;
      const uint32_t want = a ? (uint32_t(a) << 24) | 0xFF0000u : 0u;
      GPU_CHECK(Differ({p}, {want}, 2).empty(), "glow at x " + std::to_string(x) + ": " + Differ({p}, {want}, 2));
    }
    // Inside the square the source's own white covers the glow.
    GPU_CHECK(clear->GetPixel32(16, 16) == 0xFFFFFFFFu, "the square over its glow");
    clear->Release();
    glow->Release();
    blur->Release();
    source->Release();
    target->Release();
  }
  return h.Close();
}

// Parameterised on a named scenario; each instance runs one scenario function.
class DrawableGpuTest : public ::testing::TestWithParam<Testing::NamedScenario> {};

TEST_P(DrawableGpuTest, Passes) {
  // The threadsafe death-test style re-executes the test binary for the child, so each scenario
  // starts in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scenario passes only if the child exits with code 0; the empty pattern accepts any error
  // output.
  EXPECT_EXIT(Testing::RunScenarioAndExit("drawable scenario", GetParam().run), ::testing::ExitedWithCode(0), "");
}

// ScenarioName gives each instance its scenario's name.
INSTANTIATE_TEST_SUITE_P(Scenarios, DrawableGpuTest,
                         ::testing::Values(Testing::NamedScenario{"GpuAndCpuBodiesAgree", &GpuAndCpuAgreeScenario},
                                           Testing::NamedScenario{"QueueReadsCapturesBoundsAndDelegates", &QueueAndLifetimeScenario},
                                           Testing::NamedScenario{"ShutdownDropsOrRunsTheQueue", &ShutdownScenario},
                                           Testing::NamedScenario{"DrawDisplaysAPrivateTree", &DrawScenario},
                                           Testing::NamedScenario{"ApplyFilterReplacesWithTheBlurredSource", &ApplyFilterScenario},
                                           Testing::NamedScenario{"DrawImageThroughAMatrixWithAColorTransform", &DrawImageScenario},
                                           Testing::NamedScenario{"RandomSequencesOfExactCommandsAgree", &RandomSequencesScenario}),
                         Testing::ScenarioName);

}  // namespace
}  // namespace Calyxa::Render
