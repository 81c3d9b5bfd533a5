// The vertex converters and the index rebasing on random data against numpy, and the byte copy
// that never reads past its source element.

#include "uikit/render/mesh/vertex_convert.h"

#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

// Three 16-bit positions, colour bytes, the two factors and the batch byte.
const VertexElement kConvertWideElements[] = {{0, 0x133}, {6, 0x214}, {10, 0x1211}, {11, 0x2211}, {12, 0x10411}, {0, 0}};
const VertexFormat kConvertWide{16, kConvertWideElements};
// Float positions, the packed colour and the factors, with a type-7 element conversion skips.
const VertexElement kConvertFloatElements[] = {{0, 0x162}, {8, 0x251}, {12, 0x1211}, {13, 0x2211}, {14, 0x371}, {0, 0}};
const VertexFormat kConvertFloat{16, kConvertFloatElements};

void WriteConvertFile(const std::string& path, const void* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

TEST(VertexConvert, ConvertersAndRebasingAgainstNumpy) {
  Calyxa::Testing::TestFolder folder("vertex_convert");
  std::ofstream cases(folder.PathOf("cases.txt"));
  std::mt19937 rng(9);
  const VertexFormat& base = *GetDefaultVertexFormat();
  for (uint32_t count : {1u, 7u, 700u, 1500u}) {
    std::vector<uint8_t> src(size_t(count) * 12);
    for (uint8_t& b : src) b = uint8_t(rng());
    std::vector<uint8_t> wide(size_t(count) * 16, 0xEE), floats(size_t(count) * 16, 0xEE), back(src.size(), 0xEE);
    const uint8_t batch = uint8_t(count);
    // The chunked form across several 8 KB chunks for the larger counts.
    if (count > 600) {
      EXPECT_EQ(ConvertVerticesChunked(base, src.data(), kConvertWide, wide.data(), count, batch), count * 16);
    } else {
      ConvertVertices(base, src.data(), kConvertWide, wide.data(), count, batch);
    }
    ConvertVertices(base, src.data(), kConvertFloat, floats.data(), count, 0);
    ConvertVertices(kConvertWide, wide.data(), base, back.data(), count, 0);
    const std::string n = std::to_string(count);
    for (auto [kind, out, from] : {std::tuple{"wide", &wide, &src}, {"float", &floats, &src}, {"back", &back, &wide}}) {
      WriteConvertFile(folder.PathOf((std::string(kind) + n + ".src").c_str()), from->data(), from->size());
      WriteConvertFile(folder.PathOf((std::string(kind) + n + ".out").c_str()), out->data(), out->size());
      cases << kind << n << ' ' << kind << ' ' << count << ' ' << int(kind == std::string("wide") ? batch : 0) << '\n';
    }
  }
  // Rebasing: aligned alike, aligned differently, and the plain loop, at several lengths.
  int c = 0;
  for (uint32_t count : {0u, 3u, 8u, 13u, 100u, 1001u}) {
    for (int path = 0; path < 3; ++path, ++c) {
      alignas(16) static uint16_t src[1100], dst[1100];
      for (uint16_t& v : src) v = uint16_t(rng());
      const uint16_t add = uint16_t(rng());
      const uint32_t srcAt = path == 0 ? 3 : 2, dstAt = 3;  // equal or unequal alignment mod 16
      if (path == 2) {
        RebaseIndicesScalar(dst + dstAt, src + srcAt, count, add);
      } else {
        RebaseIndices(dst + dstAt, src + srcAt, count, add);
      }
      const std::string n = "rebase" + std::to_string(c);
      WriteConvertFile(folder.PathOf((n + ".src").c_str()), src + srcAt, count * 2 + 2);
      WriteConvertFile(folder.PathOf((n + ".out").c_str()), dst + dstAt, count * 2 + 2);
      cases << n << " rebase " << count << ' ' << add << '\n';
    }
  }
  cases.close();
  const std::string script = std::string(VISTREL_TESTDATA_DIR) + "/vertex_convert_check.py";
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, folder.PathOf("")});
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

TEST(VertexConvert, RebasingEqualsThePlainLoopAtEveryAlignmentAndLength) {
  // Every head and tail the vector path can take: source and destination at each even byte
  // offset within 16, lengths around the 8- and 32-index steps, bases that wrap.
  std::mt19937 rng(3);
  alignas(16) uint16_t src[96], fast[96], plain[96];
  for (uint16_t& v : src) v = uint16_t(rng());
  for (uint32_t s = 0; s < 8; ++s) {
    for (uint32_t d = 0; d < 8; ++d) {
      for (uint32_t count = 0; count <= 72; ++count) {
        const uint16_t base = uint16_t(rng());
        std::fill(std::begin(fast), std::end(fast), uint16_t(0xABCD));
        std::fill(std::begin(plain), std::end(plain), uint16_t(0xABCD));
        RebaseIndices(fast + d, src + s, count, base);
        RebaseIndicesScalar(plain + d, src + s, count, base);
        ASSERT_EQ(std::memcmp(fast, plain, sizeof(fast)), 0) << s << " " << d << " " << count;
        for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(plain[d + i], uint16_t(src[s + i] + base));
      }
    }
  }
}

TEST(VertexConvert, ByteCopiesStayInsideTheSourceElement) {
  // A destination wanting four floats of texture coordinates from a source with one 16-bit pair:
  // four bytes are copied, the other twelve zeroed, and nothing past the 4-byte source is read.
  const VertexElement srcElements[] = {{0, 0x332}, {0, 0}};
  const VertexFormat src{4, srcElements};
  const VertexElement dstElements[] = {{0, 0x364}, {16, 0x251}, {0, 0}};
  const VertexFormat dst{20, dstElements};
  const uint8_t in[4] = {1, 2, 3, 4};
  uint8_t out[20];
  std::memset(out, 0xEE, sizeof(out));
  ConvertVertices(src, in, dst, out, 1, 0);
  const uint8_t want[20] = {1, 2, 3, 4};
  EXPECT_EQ(std::memcmp(out, want, sizeof(want)), 0) << "and no colour source: zeros";
  EXPECT_EQ(ConvertVerticesChunked(src, in, dst, out, 0, 0), 8192u / 20);
}

// Positions mapped on the way equal the plain conversion with the matrix applied afterwards,
// across the chunk boundary, every other element untouched; a destination whose position is not
// float is converted plainly.
TEST(VertexConvert, MappedPositionsEqualTheConversionThenTheMatrix) {
  std::mt19937 rng(17);
  const VertexFormat& base = *GetDefaultVertexFormat();
  Matrix2x4 m;
  m.SetIdentity();
  m.M[0][0] = 0.25f, m.M[0][1] = -0.5f, m.M[0][3] = 100.5f;
  m.M[1][0] = 0.125f, m.M[1][1] = 2.0f, m.M[1][3] = -7.25f;
  const uint32_t chunk = ConvertVerticesChunked(base, nullptr, kConvertFloat, nullptr, 0, 0);
  for (uint32_t count : {1u, chunk, chunk + 3}) {
    std::vector<uint8_t> src(size_t(count) * 12);
    for (uint8_t& b : src) b = uint8_t(rng());
    std::vector<uint8_t> plain(size_t(count) * 16), mapped(size_t(count) * 16, 0xCD);
    ConvertVertices(base, src.data(), kConvertFloat, plain.data(), count, 3);
    EXPECT_EQ(ConvertVerticesMapped(base, src.data(), kConvertFloat, mapped.data(), count, 3, m), count * 16);
    for (uint32_t i = 0; i < count; ++i) {
      float p[2], q[2];
      std::memcpy(p, &plain[size_t(i) * 16], sizeof(p));
      std::memcpy(q, &mapped[size_t(i) * 16], sizeof(q));
      ASSERT_EQ(q[0], m.M[0][0] * p[0] + m.M[0][1] * p[1] + m.M[0][3]) << count << " vertices, vertex " << i;
      ASSERT_EQ(q[1], m.M[1][0] * p[0] + m.M[1][1] * p[1] + m.M[1][3]) << count << " vertices, vertex " << i;
      ASSERT_EQ(std::memcmp(&plain[size_t(i) * 16 + 8], &mapped[size_t(i) * 16 + 8], 8), 0) << "vertex " << i;
    }
  }
  std::vector<uint8_t> src(12 * 5);
  for (uint8_t& b : src) b = uint8_t(rng());
  std::vector<uint8_t> plain(16 * 5), mapped(16 * 5);
  ConvertVertices(base, src.data(), kConvertWide, plain.data(), 5, 1);
  ConvertVerticesMapped(base, src.data(), kConvertWide, mapped.data(), 5, 1, m);
  EXPECT_EQ(plain, mapped) << "16-bit positions are left as converted";
}

}  // namespace
}  // namespace Calyxa::Render
