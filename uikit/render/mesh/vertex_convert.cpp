/*
 * Converts vertex data from one vertex format to another, one destination element at a time, and
 * rebases 16-bit index lists. ConvertVertices first tries to express the whole conversion as a
 * per-byte plan, run with an SSSE3 shuffle where the CPU has it and a scalar loop for the rest.
 * Otherwise it walks the destination elements and picks a routine from kConverters or copies and
 * zero-pads bytes. ConvertChunks runs ConvertVertices into a stack buffer, can map float positions
 * through a matrix, and copies each finished chunk out in one piece. Attributes hold the component
 * count in bits 0-3, a type code in bits 4-7 and the usage in bits 8-11.
 */
#include "uikit/render/mesh/vertex_convert.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <tmmintrin.h>
#define VISTREL_VERTEX_SSE 1
#endif

namespace Calyxa::Render {

namespace {

using ConvertFunc = void (*)(const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t count,
                             uint8_t batch);

struct Converter {
  // Compared with the destination attribute's bits 8-11 (its usage).
  uint32_t Usage;
  uint32_t Source;  // the source attribute it takes
  // Applied to the destination attribute before it is compared with Destination.
  uint32_t Mask;
  // The destination attribute this converter produces, after masking.
  uint32_t Destination;
  ConvertFunc Convert;
};

// Keeps the two 16-bit position components and adds a zeroed third, so 4 bytes in become 6 out.
void ShortPairToTriple(const uint8_t* s, uint32_t ss, uint8_t* d, uint32_t ds, uint32_t n, uint8_t) {
  for (uint32_t i = 0; i < n; ++i, s += ss, d += ds) {
    std::memcpy(d, s, 4);
    std::memset(d + 4, 0, 2);
  }
}

// Turns each 16-bit component into a float, so 4 bytes in become 8 out.
void ShortPairToFloats(const uint8_t* s, uint32_t ss, uint8_t* d, uint32_t ds, uint32_t n, uint8_t) {
  for (uint32_t i = 0; i < n; ++i, s += ss, d += ds) {
    int16_t v[2];
    std::memcpy(v, s, 4);
    const float f[2] = {float(v[0]), float(v[1])};
    std::memcpy(d, f, 8);
  }
}

// ARGB and ABGR words differ by their bytes 0 and 2.
void SwapRedBlue(const uint8_t* s, uint32_t ss, uint8_t* d, uint32_t ds, uint32_t n, uint8_t) {
  for (uint32_t i = 0; i < n; ++i, s += ss, d += ds) {
    const uint8_t b0 = s[0], b1 = s[1], b2 = s[2], b3 = s[3];
    d[0] = b2, d[1] = b1, d[2] = b0, d[3] = b3;
  }
}

// Writes the batch byte into every vertex and never reads the source, which is why the table pairs
// it with VertexAttr_NoSource.
void FillBatch(const uint8_t*, uint32_t, uint8_t* d, uint32_t ds, uint32_t n, uint8_t batch) {
  for (uint32_t i = 0; i < n; ++i, d += ds) *d = batch;
}

// Searched in order and the first match wins, so the two position rows are told apart only by the
// destination type and count.
constexpr Converter kConverters[] = {
    {VertexUsage_Position, VertexUsage_Position | VertexType_Short | 2, 0xFFFF,
     VertexUsage_Position | VertexType_Short | 3, ShortPairToTriple},
    {VertexUsage_Position, VertexUsage_Position | VertexType_Short | 2, 0xFFFF,
     VertexUsage_Position | VertexType_Float | 2, ShortPairToFloats},
    {VertexUsage_Color, VertexUsage_Color | VertexType_Packed | 1, 0xFFF, VertexUsage_Color | VertexType_Byte | 4,
     SwapRedBlue},
    {VertexUsage_Color, VertexUsage_Color | VertexType_Byte | 4, 0xFFF, VertexUsage_Color | VertexType_Packed | 1,
     SwapRedBlue},
    {VertexUsage_Batch, 0, 0x1FFFF, VertexAttr_NoSource | VertexUsage_Batch | VertexType_Byte | 1, FillBatch},
};

// The source element with the destination's usage and usage index.
const VertexElement* FindSource(const VertexFormat& format, uint32_t attribute) {
  // A format without elements has no sources, so every destination element falls back to
  // zero-filling.
  if (!format.Elements) return nullptr;
  for (const VertexElement* e = format.Elements; e->Attribute; ++e) {
    if ((e->Attribute & 0xFF00) == (attribute & 0xFF00)) return e;
  }
  return nullptr;
}

}  // namespace

// Bytes per component for the type code in bits 4-7: codes 1-2 give 1, 3-4 give 2, 5-6 give 4. Any
// other code gives 0, which makes the element's size 0, so callers skip it.
uint32_t VertexComponentSize(uint32_t attribute) {
  switch ((attribute >> 4) & 0xF) {
    case 1:
    case 2:
      return 1;
    case 3:
    case 4:
      return 2;
    case 5:
    case 6:
      return 4;
    default:
      return 0;
  }
}

// The 1, 2 and 4 byte cases use fixed-size copies per element; any other size uses a general
// memcpy.
void CopyStrided(const void* source, uint32_t sourceStride, void* destination, uint32_t destinationStride,
                 uint32_t size, uint32_t count) {
  const auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  switch (size) {
    case 1:
      for (uint32_t i = 0; i < count; ++i, s += sourceStride, d += destinationStride) *d = *s;
      break;
    case 2:
      for (uint32_t i = 0; i < count; ++i, s += sourceStride, d += destinationStride) std::memcpy(d, s, 2);
      break;
    case 4:
      for (uint32_t i = 0; i < count; ++i, s += sourceStride, d += destinationStride) std::memcpy(d, s, 4);
      break;
    default:
      for (uint32_t i = 0; i < count; ++i, s += sourceStride, d += destinationStride) std::memcpy(d, s, size);
      break;
  }
}

namespace {

// A conversion that only moves bytes (copies, zeros, the colour byte swap, the position widened
// by a zero, the batch constant) between vertices of at most 16 bytes: each destination byte is a
// source byte (From) or, with From -1, the Fill byte. One 16-bit position pair may also become
// two floats (FloatTo, from FloatFrom), written after the bytes.
struct BytePlan {
  int8_t From[16];
  uint8_t Fill[16];
  int8_t FloatTo = -1, FloatFrom = -1;
};

inline void PairToFloats(const uint8_t* s, uint8_t* d) {
  int16_t v[2];
  std::memcpy(v, s, 4);
  const float f[2] = {float(v[0]), float(v[1])};
  std::memcpy(d, f, 8);
}

bool MakeBytePlan(const VertexFormat& source, const VertexFormat& destination, uint8_t batch, BytePlan* plan) {
  // A plan can address only 16 bytes per vertex, since From holds byte offsets and the SSE path
  // moves one 16-byte register.
  if (source.Size > 16 || destination.Size > 16 || destination.Size == 0) return false;
  // Any destination byte no element claims keeps From -1 and Fill 0, so it comes out zero.
  for (int i = 0; i < 16; ++i) plan->From[i] = -1, plan->Fill[i] = 0;
  plan->FloatTo = plan->FloatFrom = -1;
  for (const VertexElement* e = destination.Elements; e->Attribute; ++e) {
    const uint32_t size = (e->Attribute & 0xF) * VertexComponentSize(e->Attribute);
    if (size == 0) continue;
    // An element reaching past the destination vertex would write outside the plan's bytes, so the
    // plan is refused and the element-wise path runs instead.
    if (e->Offset + size > destination.Size) return false;
    const VertexElement* from = FindSource(source, e->Attribute);
    const uint32_t usage = e->Attribute & 0xF00;
    const Converter* match = nullptr;
    for (const Converter& c : kConverters) {
      if (c.Usage == usage && (e->Attribute & c.Mask) == c.Destination &&
          ((e->Attribute & VertexAttr_NoSource) || (from && from->Attribute == c.Source))) {
        match = &c;
        break;
      }
    }
    const uint32_t have = from ? (from->Attribute & 0xF) * VertexComponentSize(from->Attribute) : 0;
    // The same check on the source keeps every From index inside the source vertex.
    if (from && from->Offset + have > source.Size) return false;
    int8_t* out = plan->From + e->Offset;
    uint8_t* fill = plan->Fill + e->Offset;
    for (uint32_t k = 0; k < size; ++k) out[k] = -1, fill[k] = 0;
    const int8_t at = int8_t(from ? from->Offset : 0);
    if (!match) {
      // Copies only as many bytes as the source element has; the rest of the destination element
      // stays zero. With no source element, have is 0 and the whole element is zero.
      for (uint32_t k = 0; k < size && k < have; ++k) out[k] = int8_t(at + k);
    } else if (match->Convert == ShortPairToTriple) {
      // Only the 4 source bytes are mapped; bytes 4 and 5 keep -1 and become zero, which widens
      // the position.
      for (int k = 0; k < 4; ++k) out[k] = int8_t(at + k);
    } else if (match->Convert == SwapRedBlue) {
      // Bytes 0 and 2 swap places, so a source colour at offset 4 gives From entries 6, 5, 4, 7.
      out[0] = int8_t(at + 2), out[1] = int8_t(at + 1), out[2] = at, out[3] = int8_t(at + 3);
    } else if (match->Convert == FillBatch) {
      // The batch element is one byte, so only its first byte takes the constant.
      fill[0] = batch;
    } else if (match->Convert == ShortPairToFloats && plan->FloatTo < 0) {
      plan->FloatTo = int8_t(e->Offset);
      plan->FloatFrom = at;
    } else {
      return false;  // a conversion of values, not of bytes
    }
  }
  return true;
}

void ApplyBytePlan(const BytePlan& plan, const uint8_t* src, uint32_t srcStride, uint8_t* dst, uint32_t dstStride,
                   uint32_t first, uint32_t count) {
  // i counts from the first vertex not yet converted, and addresses are taken from the buffer
  // starts, so this can finish what ShuffleVertices began.
  for (uint32_t i = first; i < count; ++i) {
    const uint8_t* s = src + size_t(i) * srcStride;
    uint8_t* d = dst + size_t(i) * dstStride;
    for (uint32_t k = 0; k < dstStride; ++k) d[k] = plan.From[k] >= 0 ? s[plan.From[k]] : plan.Fill[k];
    if (plan.FloatTo >= 0) PairToFloats(s + plan.FloatFrom, d + plan.FloatTo);
  }
}

#if defined(VISTREL_VERTEX_SSE)
// The CPU check runs once, and the function-local static keeps its result.
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

// One shuffle per vertex while a whole 16 bytes can be read and written (a vertex's store runs
// into the next one, which its own store then overwrites); returns the vertices done.
__attribute__((target("ssse3"))) uint32_t ShuffleVertices(const BytePlan& plan, const uint8_t* src, uint32_t srcStride,
                                                          uint8_t* dst, uint32_t dstStride, uint32_t count) {
  alignas(16) int8_t from[16];
  // A shuffle index with the high bit set makes pshufb write zero, and OR-ing in Fill then
  // supplies the constant bytes.
  for (int k = 0; k < 16; ++k) from[k] = plan.From[k] >= 0 ? plan.From[k] : int8_t(0x80);
  const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i fill = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.Fill));
  const uint64_t srcEnd = uint64_t(count) * srcStride, dstEnd = uint64_t(count) * dstStride;
  uint32_t i = 0;
  // Vertex i's 16-byte load and store must end within count whole vertices. With a 12-byte stride
  // and count 4, both ends are 48, and vertices 0-2 pass (16, 28, 40 ≤ 48) while vertex 3 (52) is
  // left to ApplyBytePlan.
  for (; uint64_t(i) * srcStride + 16 <= srcEnd && uint64_t(i) * dstStride + 16 <= dstEnd; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(i) * srcStride));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(i) * dstStride), _mm_or_si128(_mm_shuffle_epi8(v, shuffle), fill));
    // Within the vertex's own bytes, which the next vertex's store does not reach back into.
    if (plan.FloatTo >= 0) PairToFloats(src + size_t(i) * srcStride + plan.FloatFrom, dst + size_t(i) * dstStride + plan.FloatTo);
  }
  return i;
}
#endif

}  // namespace

void ConvertVertices(const VertexFormat& source, const void* sourceData, const VertexFormat& destination,
                     void* destinationData, uint32_t count, uint8_t batch) {
  // An empty destination format or zero count writes nothing.
  if (!destination.Elements || count == 0) return;
  // A plan needs source elements to map from; without them, or when the plan is refused, the
  // element-wise loop below runs.
  if (BytePlan plan; source.Elements && MakeBytePlan(source, destination, batch, &plan)) {
    const auto* src = static_cast<const uint8_t*>(sourceData);
    auto* dst = static_cast<uint8_t*>(destinationData);
    uint32_t done = 0;
#if defined(VISTREL_VERTEX_SSE)
    if (HasSsse3()) done = ShuffleVertices(plan, src, source.Size, dst, destination.Size, count);
#endif
    // Converts whatever the shuffle loop did not reach, which is every vertex when SSSE3 is
    // absent.
    ApplyBytePlan(plan, src, source.Size, dst, destination.Size, done, count);
    return;
  }
  const auto* src = static_cast<const uint8_t*>(sourceData);
  auto* dst = static_cast<uint8_t*>(destinationData);
  // Unlike the plan path, this loop writes only the bytes of the destination elements; padding
  // between them is left untouched.
  for (const VertexElement* e = destination.Elements; e->Attribute; ++e) {
    const uint32_t size = (e->Attribute & 0xF) * VertexComponentSize(e->Attribute);
    if (size == 0) continue;  // the skipped types
    const VertexElement* from = FindSource(source, e->Attribute);
    const uint32_t usage = e->Attribute & 0xF00;
    const Converter* match = nullptr;
    for (const Converter& c : kConverters) {
      if (c.Usage != usage || (e->Attribute & c.Mask) != c.Destination) continue;
      if ((e->Attribute & VertexAttr_NoSource) || (from && from->Attribute == c.Source)) {
        match = &c;
        break;
      }
    }
    uint8_t* out = dst + e->Offset;
    if (match) {
      // NoSource converters get a null source, which only FillBatch can take since it never reads
      // it.
      match->Convert(from ? src + from->Offset : nullptr, source.Size, out, destination.Size, count, batch);
    } else {
      // Bytes copied as far as the source element reaches (never past it, so never past the
      // source vertex); the rest zeroed.
      const uint32_t have = from ? (from->Attribute & 0xF) * VertexComponentSize(from->Attribute) : 0;
      const uint32_t copied = have < size ? have : size;
      if (copied) CopyStrided(src + from->Offset, source.Size, out, destination.Size, copied, count);
      if (copied < size) {
        for (uint32_t i = 0; i < count; ++i) std::memset(out + size_t(i) * destination.Size + copied, 0, size - copied);
      }
    }
  }
}

namespace {

// The chunked conversion; with `position` (a float element of at least two components inside
// the destination vertex), each converted position is mapped through `m` before it is copied.
uint32_t ConvertChunks(const VertexFormat& source, const void* sourceData, const VertexFormat& destination, void* destinationData,
                       uint32_t count, uint8_t batch, const VertexElement* position, const Matrix2x4* m) {
  alignas(16) uint8_t buffer[8192];
  // A zero-size destination is treated as 1 byte, so the division below cannot divide by zero.
  const uint32_t stride = destination.Size ? destination.Size : 1;
  // The number of destination vertices that fit in the 8 KiB buffer; a 12-byte vertex gives 682. A
  // vertex larger than the buffer gives 0, and nothing is converted.
  const uint32_t chunk = stride <= sizeof(buffer) ? uint32_t(sizeof(buffer)) / stride : 0;
  if (count == 0 || chunk == 0) return chunk;
  const auto* src = static_cast<const uint8_t*>(sourceData);
  auto* dst = static_cast<uint8_t*>(destinationData);
  uint32_t written = 0;
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = count - done < chunk ? count - done : chunk;
    // Converting into the stack buffer keeps the byte-at-a-time writes and overlapping 16-byte
    // stores of ConvertVertices out of the destination memory.
    ConvertVertices(source, src + size_t(done) * source.Size, destination, buffer, n, batch);
    for (uint32_t i = 0; position && i < n; ++i) {
      uint8_t* at = buffer + size_t(i) * stride + position->Offset;
      float p[2];
      std::memcpy(p, at, sizeof(p));
      // Maps the point through the matrix's first two rows, using columns 0, 1 and 3 (scale, shear
      // and translation); column 2 is not used.
      const float q[2] = {m->M[0][0] * p[0] + m->M[0][1] * p[1] + m->M[0][3], m->M[1][0] * p[0] + m->M[1][1] * p[1] + m->M[1][3]};
      std::memcpy(at, q, sizeof(q));
    }
    // Item memory may be mapped GPU memory: written in order, never read back.
    std::memcpy(dst + written, buffer, size_t(n) * stride);
    written += n * stride;
    done += n;
  }
  // Bytes written, count times stride: 1000 vertices of 12 bytes go out as chunks of 682 and 318
  // and return 12000.
  return written;
}

}  // namespace

// The same chunked conversion with no position mapping; returns the bytes written.
uint32_t ConvertVerticesChunked(const VertexFormat& source, const void* sourceData, const VertexFormat& destination,
                                void* destinationData, uint32_t count, uint8_t batch) {
  return ConvertChunks(source, sourceData, destination, destinationData, count, batch, nullptr, nullptr);
}

void RebaseIndicesScalar(uint16_t* destination, const uint16_t* source, uint32_t count, uint16_t base) {
  uint32_t i = 0;
  // Converts count % 4 indices one by one so the rest go in groups of four; count 10 gives 2
  // singles then 2 groups. The uint16_t cast wraps sums past 65535.
  for (; i < count % 4; ++i) destination[i] = uint16_t(source[i] + base);
  for (; i < count; i += 4) {
    destination[i] = uint16_t(source[i] + base);
    destination[i + 1] = uint16_t(source[i + 1] + base);
    destination[i + 2] = uint16_t(source[i + 2] + base);
    destination[i + 3] = uint16_t(source[i + 3] + base);
  }
}

void RebaseIndices(uint16_t* destination, const uint16_t* source, uint32_t count, uint16_t base) {
#if defined(VISTREL_VERTEX_SSE)
  const uintptr_t d = reinterpret_cast<uintptr_t>(destination), s = reinterpret_cast<uintptr_t>(source);
  // Aligned SSE loads and stores are possible only when both pointers share the same offset within
  // 16 bytes and fall on whole indices.
  if ((d & 15) == (s & 15) && (d & 1) == 0) {
    uint32_t i = 0;
    // Indices to convert singly until the destination reaches a 16-byte boundary. An offset of 6
    // gives (16 - 6) / 2 = 5. Because the offsets match, the source is then aligned too.
    uint32_t head = uint32_t((16 - (d & 15)) & 15) / 2;
    if (head > count) head = count;
    for (; i < head; ++i) destination[i] = uint16_t(source[i] + base);
    const __m128i add = _mm_set1_epi16(int16_t(base));
    // Thirty-two indices (four registers) per pass, then eight at a time, then any tail singly;
    // the 16-bit adds wrap just as the scalar casts do.
    for (; i + 32 <= count; i += 32) {
      const auto* from = reinterpret_cast<const __m128i*>(source + i);
      auto* to = reinterpret_cast<__m128i*>(destination + i);
      const __m128i a = _mm_load_si128(from), b = _mm_load_si128(from + 1);
      const __m128i c = _mm_load_si128(from + 2), e = _mm_load_si128(from + 3);
      _mm_store_si128(to, _mm_add_epi16(a, add));
      _mm_store_si128(to + 1, _mm_add_epi16(b, add));
      _mm_store_si128(to + 2, _mm_add_epi16(c, add));
      _mm_store_si128(to + 3, _mm_add_epi16(e, add));
    }
    for (; i + 8 <= count; i += 8) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(source + i));
      _mm_store_si128(reinterpret_cast<__m128i*>(destination + i), _mm_add_epi16(v, add));
    }
    for (; i < count; ++i) destination[i] = uint16_t(source[i] + base);
    return;
  }
#endif
  RebaseIndicesScalar(destination, source, count, base);
}

uint32_t ConvertVerticesMapped(const VertexFormat& source, const void* sourceData, const VertexFormat& destination,
                               void* destinationData, uint32_t count, uint8_t batch, const Matrix2x4& positions) {
  const VertexElement* position = nullptr;
  // Takes the first destination element with position usage.
  for (const VertexElement* e = destination.Elements; e && e->Attribute; ++e) {
    if ((e->Attribute & 0xF00) == VertexUsage_Position) {
      position = e;
      break;
    }
  }
  // Mapping needs a float position with at least two components whose two floats lie inside the
  // destination vertex; otherwise the vertices are converted without mapping.
  const bool mapped = position && (position->Attribute & 0xF0) == VertexType_Float && (position->Attribute & 0xF) >= 2 &&
                      position->Offset + 2 * sizeof(float) <= destination.Size;
  return ConvertChunks(source, sourceData, destination, destinationData, count, batch, mapped ? position : nullptr, &positions);
}

}  // namespace Calyxa::Render
