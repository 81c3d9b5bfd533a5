#include "sdk/io/znx_twofish.h"

#include <array>
#include <cstring>

namespace {

using Nibbles = std::array<uint8_t, 16>;

// The 4-bit tables from which each of the two byte permutations is built.
constexpr Nibbles kQ0T[4] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};
constexpr Nibbles kQ1T[4] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

constexpr uint8_t Ror4(uint8_t x) { return static_cast<uint8_t>(((x >> 1) | (x << 3)) & 0xF); }

constexpr uint8_t Permute(const Nibbles* t, uint8_t x) {
  uint8_t a = x >> 4, b = x & 0xF;
  uint8_t a1 = a ^ b;
  uint8_t b1 = static_cast<uint8_t>((a ^ Ror4(b) ^ (a << 3)) & 0xF);
  uint8_t a2 = t[0][a1], b2 = t[1][b1];
  uint8_t a3 = a2 ^ b2;
  uint8_t b3 = static_cast<uint8_t>((a2 ^ Ror4(b2) ^ (a2 << 3)) & 0xF);
  uint8_t a4 = t[2][a3], b4 = t[3][b3];
  return static_cast<uint8_t>((b4 << 4) | a4);
}

constexpr std::array<uint8_t, 256> MakeQ(const Nibbles* t) {
  std::array<uint8_t, 256> q{};
  for (int i = 0; i < 256; ++i) q[i] = Permute(t, static_cast<uint8_t>(i));
  return q;
}

constexpr std::array<uint8_t, 256> kQ0 = MakeQ(kQ0T);
constexpr std::array<uint8_t, 256> kQ1 = MakeQ(kQ1T);

// Multiplication in GF(2^8) modulo the given polynomial (low 8 bits of it).
constexpr uint8_t GfMul(uint8_t a, uint8_t b, uint8_t poly) {
  uint8_t r = 0;
  while (b) {
    if (b & 1) r ^= a;
    bool carry = (a & 0x80) != 0;
    a = static_cast<uint8_t>(a << 1);
    if (carry) a ^= poly;
    b >>= 1;
  }
  return r;
}

constexpr uint8_t kMdsPoly = 0x69;  // x^8 + x^6 + x^5 + x^3 + 1
constexpr uint8_t kRsPoly = 0x4D;   // x^8 + x^6 + x^3 + x^2 + 1

constexpr uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                {0x5B, 0xEF, 0xEF, 0x01},
                                {0xEF, 0x5B, 0x01, 0xEF},
                                {0xEF, 0x01, 0xEF, 0x5B}};

constexpr uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                               {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                               {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                               {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column `column` of the MDS matrix times the byte, as a little-endian word.
constexpr uint32_t MdsColumn(int column, uint8_t y) {
  uint32_t z = 0;
  for (int row = 0; row < 4; ++row)
    z |= static_cast<uint32_t>(GfMul(kMds[row][column], y, kMdsPoly)) << (8 * row);
  return z;
}

constexpr uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr uint32_t Ror(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

constexpr uint8_t ByteOf(uint32_t x, int i) { return static_cast<uint8_t>(x >> (8 * i)); }

// The byte chain of the h function for a two-word list: the permutation stages per byte
// position, with the list's bytes mixed in between.
uint8_t HByte(int i, uint8_t x, uint32_t l0, uint32_t l1) {
  switch (i) {
    case 0: return kQ1[kQ0[kQ0[x] ^ ByteOf(l1, 0)] ^ ByteOf(l0, 0)];
    case 1: return kQ0[kQ0[kQ1[x] ^ ByteOf(l1, 1)] ^ ByteOf(l0, 1)];
    case 2: return kQ1[kQ1[kQ0[x] ^ ByteOf(l1, 2)] ^ ByteOf(l0, 2)];
    default: return kQ0[kQ1[kQ1[x] ^ ByteOf(l1, 3)] ^ ByteOf(l0, 3)];
  }
}

uint32_t H(uint32_t x, uint32_t l0, uint32_t l1) {
  uint32_t z = 0;
  for (int i = 0; i < 4; ++i) z ^= MdsColumn(i, HByte(i, ByteOf(x, i), l0, l1));
  return z;
}

uint32_t LoadLe(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreLe(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = ByteOf(v, i);
}

// One word of the S vector: the RS matrix times eight key bytes.
uint32_t RsWord(const uint8_t* m) {
  uint32_t s = 0;
  for (int row = 0; row < 4; ++row) {
    uint8_t acc = 0;
    for (int c = 0; c < 8; ++c) acc ^= GfMul(kRs[row][c], m[c], kRsPoly);
    s |= static_cast<uint32_t>(acc) << (8 * row);
  }
  return s;
}

}  // namespace

uint8_t ZnxTwofish::Q0(uint8_t x) { return kQ0[x]; }
uint8_t ZnxTwofish::Q1(uint8_t x) { return kQ1[x]; }

ZnxTwofish::ZnxTwofish(const uint8_t key[kKeySize]) {
  uint32_t m[4];
  for (int i = 0; i < 4; ++i) m[i] = LoadLe(key + 4 * i);
  const uint32_t rho = 0x01010101;
  for (uint32_t i = 0; i < 20; ++i) {
    uint32_t a = H(2 * i * rho, m[0], m[2]);
    uint32_t b = Rol(H((2 * i + 1) * rho, m[1], m[3]), 8);
    mSubKeys[2 * i] = a + b;
    mSubKeys[2 * i + 1] = Rol(a + 2 * b, 9);
  }
  // The S vector runs in reverse: its first word comes from the last eight key bytes.
  uint32_t s0 = RsWord(key), s1 = RsWord(key + 8);
  for (int i = 0; i < 4; ++i)
    for (int x = 0; x < 256; ++x)
      mBoxes[i][x] = MdsColumn(i, HByte(i, static_cast<uint8_t>(x), s1, s0));
}

ZnxTwofish::~ZnxTwofish() {
  // Leave no key material behind in freed memory.
  volatile uint8_t* p = reinterpret_cast<volatile uint8_t*>(this);
  for (size_t i = 0; i < sizeof(*this); ++i) p[i] = 0;
}

uint32_t ZnxTwofish::G(uint32_t x) const {
  return mBoxes[0][ByteOf(x, 0)] ^ mBoxes[1][ByteOf(x, 1)] ^ mBoxes[2][ByteOf(x, 2)] ^
         mBoxes[3][ByteOf(x, 3)];
}

void ZnxTwofish::EncryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const {
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = LoadLe(in + 4 * i) ^ mSubKeys[i];
  for (int round = 0; round < 16; ++round) {
    uint32_t t0 = G(r[0]);
    uint32_t t1 = G(Rol(r[1], 8));
    uint32_t f0 = t0 + t1 + mSubKeys[2 * round + 8];
    uint32_t f1 = t0 + 2 * t1 + mSubKeys[2 * round + 9];
    uint32_t n2 = Ror(r[2] ^ f0, 1);
    uint32_t n3 = Rol(r[3], 1) ^ f1;
    r[2] = r[0];
    r[3] = r[1];
    r[0] = n2;
    r[1] = n3;
  }
  // The last round's swap is undone by the output order.
  for (int i = 0; i < 4; ++i) StoreLe(r[(i + 2) % 4] ^ mSubKeys[i + 4], out + 4 * i);
}

void ZnxTwofish::DecryptBlock(const uint8_t in[kBlockSize], uint8_t out[kBlockSize]) const {
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[(i + 2) % 4] = LoadLe(in + 4 * i) ^ mSubKeys[i + 4];
  for (int round = 15; round >= 0; --round) {
    // r[0], r[1] hold the round's outputs; r[2], r[3] its untouched inputs.
    uint32_t t0 = G(r[2]);
    uint32_t t1 = G(Rol(r[3], 8));
    uint32_t f0 = t0 + t1 + mSubKeys[2 * round + 8];
    uint32_t f1 = t0 + 2 * t1 + mSubKeys[2 * round + 9];
    uint32_t p2 = Rol(r[0], 1) ^ f0;
    uint32_t p3 = Ror(r[1] ^ f1, 1);
    r[0] = r[2];
    r[1] = r[3];
    r[2] = p2;
    r[3] = p3;
  }
  for (int i = 0; i < 4; ++i) StoreLe(r[i] ^ mSubKeys[i], out + 4 * i);
}
