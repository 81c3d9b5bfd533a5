/*
 * Checks the cipher three ways: fixed known answers (the first permutation bytes, a zero-key block
 * encrypted and decrypted in place, and the 49th step of an iterated chain), and 200 random key
 * and block pairs whose encryption must match libgcrypt's Twofish-128 in ECB mode and whose
 * decryption must give back the plain text.
 */
#include "sdk/io/znx_twofish.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

// Upper-case hex, high nibble first, so blocks compare as strings and failures print readably.
std::string Hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

TEST(ZnxTwofish, PermutationsStartWithThePublishedBytes) {
  const uint8_t q0[] = {0xA9, 0x67, 0xB3, 0xE8};
  const uint8_t q1[] = {0x75, 0xF3, 0xC6, 0xF4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ZnxTwofish::Q0(static_cast<uint8_t>(i)), q0[i]) << i;
    EXPECT_EQ(ZnxTwofish::Q1(static_cast<uint8_t>(i)), q1[i]) << i;
  }
}

TEST(ZnxTwofish, ZeroKeyAndZeroBlockGiveTheKnownAnswer) {
  uint8_t key[16] = {};
  uint8_t block[16] = {};
  ZnxTwofish cipher(key);
  cipher.EncryptBlock(block, block);
  EXPECT_EQ(Hex(block, 16), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
  cipher.DecryptBlock(block, block);
  EXPECT_EQ(Hex(block, 16), std::string(32, '0'));
}

// The published iterated chain for 128-bit keys: each step's key is the previous two
// ciphertexts' older one, and the plain text the previous ciphertext.
TEST(ZnxTwofish, FortyNinthStepOfTheIteratedChainMatches) {
  uint8_t key[16] = {}, plain[16] = {}, cipherText[16] = {};
  for (int i = 0; i < 49; ++i) {
    ZnxTwofish cipher(key);
    cipher.EncryptBlock(plain, cipherText);
    // Order matters: the key takes the plain text, which is the previous ciphertext, before plain
    // takes the new one, so each key is the ciphertext from two steps back.
    std::memcpy(key, plain, 16);
    std::memcpy(plain, cipherText, 16);
  }
  EXPECT_EQ(Hex(cipherText, 16), "5D9D4EEFFA9151575524F115815A12E0");
}

TEST(ZnxTwofish, RandomKeysAndBlocksAgreeWithLibgcrypt) {
  // libgcrypt wants this version check before its first cipher call.
  ASSERT_NE(gcry_check_version(nullptr), nullptr);
  // A fixed seed repeats the same 200 cases on every run; each draw keeps only its low byte.
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    uint8_t key[16], plain[16], ours[16], theirs[16], back[16];
    for (auto& b : key) b = static_cast<uint8_t>(random());
    for (auto& b : plain) b = static_cast<uint8_t>(random());

    gcry_cipher_hd_t handle;
    ASSERT_EQ(gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0), 0u);
    ASSERT_EQ(gcry_cipher_setkey(handle, key, 16), 0u);
    ASSERT_EQ(gcry_cipher_encrypt(handle, theirs, 16, plain, 16), 0u);
    gcry_cipher_close(handle);

    ZnxTwofish cipher(key);
    cipher.EncryptBlock(plain, ours);
    ASSERT_EQ(Hex(ours, 16), Hex(theirs, 16)) << "round " << round;
    cipher.DecryptBlock(ours, back);
    ASSERT_EQ(Hex(back, 16), Hex(plain, 16)) << "round " << round;
  }
}

}  // namespace
