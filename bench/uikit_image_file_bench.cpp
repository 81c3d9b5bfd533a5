// The UI kit's image file readers on generated 4096 x 4096 files, decoded into R8G8B8A8:
// - PNG (RGBA, libpng writer) through the handler, against libpng's own read loop with the same
//   transforms into the same rows (goal: within 1.2x);
// - baseline and progressive JPEG (libjpeg writer) through the handler, against libjpeg's own
//   scanline loop giving RGBA rows (goal: within 1.2x);
// - TGA (32-bit, bottom-up; kept as B8G8R8A8 and swapped to R8G8B8A8) and DDS (BC3) through
//   the handler, against memcpy of their pixel bytes (goal: within 1.5x).
// The files are made in memory at start; nothing is read from or written to disk.

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/system.h"
#include "uikit/render/image/dds_image_file.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_image_headers.h"
#include "uikit/render/image/test_image_writers.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Calyxa;
using namespace Calyxa::Render;

constexpr uint32_t kSide = 4096;

// A smooth picture with some noise, so that the codecs have work of the usual kind.
std::vector<uint8_t> Picture(int channels) {
  std::vector<uint8_t> p(size_t(kSide) * kSide * channels);
  std::mt19937 rng(7);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) {
      uint8_t* px = &p[(size_t(y) * kSide + x) * channels];
      for (int c = 0; c < channels; ++c) px[c] = uint8_t((x * (c + 1) + y * (3 - c)) / 16 + (rng() & 7));
    }
  }
  return p;
}

const std::string& PngFile() {
  static const std::string file = [] {
    Testing::PngWriteOptions spec;
    spec.compression = 3;
    return Testing::WritePng(spec, kSide, kSide, Picture(4));
  }();
  return file;
}

const std::string& JpegFile(bool progressive) {
  static const std::vector<uint8_t> pixels = Picture(3);
  static const std::string base = Testing::WriteJpeg(pixels, kSide, kSide, 3, false, 85),
                           prog = Testing::WriteJpeg(pixels, kSide, kSide, 3, true, 85);
  return progressive ? prog : base;
}

// The handler's decode of the bytes into a raw R8G8B8A8 image, made once.
void DecodeThroughHandler(benchmark::State& state, const std::string& bytes, ImageFileReader* reader, ImageFormat target,
                          uint32_t levels) {
  System kit;
  RawImage* image = RawImage::Create(target, levels, {kSide, kSide}, 0, nullptr, nullptr);
  auto decode = [&] {
    File* file = new MemoryFile("bench", reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    ImageCreateArgs args;
    args.Format = target;
    ImageSource* source = reader->ReadImageSource(file, args);
    const bool ok = source && source->Decode(&image->GetData(), CopyScanline, nullptr);
    if (source) source->Release();
    file->Release();
    return ok;
  };
  // Once untimed, so that the destination's pages exist before the first timed run.
  if (!decode()) state.SkipWithError("decode failed");
  for (auto _ : state) {
    decode();
    benchmark::DoNotOptimize(image->GetData().Planes[0].Data[0]);
  }
  image->Release();
}

struct PngMemory {
  const std::string* bytes;
  size_t at;
};

void ReadPngMemory(png_structp png, png_bytep out, size_t n) {
  auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
  if (m->at + n > m->bytes->size()) png_error(png, "short");
  std::memcpy(out, m->bytes->data() + m->at, n);
  m->at += n;
}

void BM_PngHandler(benchmark::State& state) { DecodeThroughHandler(state, PngFile(), GetPngReader(), Format_R8G8B8A8, 1); }

void BM_PngLibpng(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    PngMemory m{&PngFile(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      break;
    }
    png_set_read_fn(png, &m, ReadPngMemory);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    for (uint32_t y = 0; y < kSide; ++y) png_read_row(png, out.data() + size_t(y) * kSide * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(out[0]);
  }
}

void BM_JpegHandler(benchmark::State& state) {
  DecodeThroughHandler(state, JpegFile(state.range(0) != 0), GetJpegReaderHandler(), Format_R8G8B8A8, 1);
}

void BM_JpegLibjpeg(benchmark::State& state) {
  const std::string& bytes = JpegFile(state.range(0) != 0);
  std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
  for (auto _ : state) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row[1] = {out.data() + size_t(d.output_scanline) * kSide * 4};
      jpeg_read_scanlines(&d, row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out[0]);
  }
}

const std::string& TgaFile() {
  static const std::string file = [] {
    const std::vector<uint8_t> pixels = Picture(4);
    const std::vector<uint8_t> b =
        Testing::BuildTga({.depth = 32, .descriptor = 8, .width = uint16_t(kSide), .height = uint16_t(kSide)}, pixels);
    return std::string(b.begin(), b.end());
  }();
  return file;
}

const std::string& DdsFile() {
  static const std::string file = [] {
    std::vector<uint8_t> payload(size_t(kSide) * kSide);
    std::mt19937 rng(9);
    for (auto& b : payload) b = uint8_t(rng());
    const std::vector<uint8_t> b = Testing::BuildDds({.height = kSide, .width = kSide, .fourCC = "DXT5"}, payload);
    return std::string(b.begin(), b.end());
  }();
  return file;
}

// Arg 0: the file's own B8G8R8A8 rows; 1: swapped to R8G8B8A8 on the way.
void BM_TgaHandler(benchmark::State& state) {
  DecodeThroughHandler(state, TgaFile(), GetTgaReader(), state.range(0) ? Format_R8G8B8A8 : Format_B8G8R8A8, 1);
}
void BM_DdsHandler(benchmark::State& state) { DecodeThroughHandler(state, DdsFile(), GetDdsReader(), Format_BC3, 1); }

void BM_Memcpy(benchmark::State& state) {
  const std::string& bytes = state.range(0) ? DdsFile() : TgaFile();
  const size_t header = state.range(0) ? 128 : 18;
  std::vector<uint8_t> out(bytes.size() - header);
  for (auto _ : state) {
    std::memcpy(out.data(), bytes.data() + header, out.size());
    benchmark::DoNotOptimize(out[0]);
  }
}

BENCHMARK(BM_PngHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegHandler)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaHandler)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdsHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
