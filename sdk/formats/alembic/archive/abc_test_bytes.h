#pragma once
// Hand-built Ogawa bytes for the damage tests: blocks appended one after the other behind the
// 16-byte header, each call answering the child reference of what it appended. Written from the
// byte layout alone, so that a test can build exactly the damage it means.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class OgawaTestBytes {
 public:
  static constexpr uint64_t kData = uint64_t{1} << 63;

  OgawaTestBytes() : mBytes(16, '\0') {}

  // A data block: its size, then the bytes.
  uint64_t Data(const std::string& payload) {
    const uint64_t at = mBytes.size();
    U64(payload.size());
    mBytes += payload;
    return at | kData;
  }
  // A sample block: a 16-byte digest (zeros read fine), then the payload.
  uint64_t Sample(const std::string& payload) { return Data(std::string(16, '\0') + payload); }
  uint64_t Group(std::initializer_list<uint64_t> children) { return Group(std::vector<uint64_t>(children)); }
  uint64_t Group(const std::vector<uint64_t>& children) {
    const uint64_t at = mBytes.size();
    U64(children.size());
    for (uint64_t child : children) U64(child);
    return at;
  }
  // The header naming the root group, frozen, version 1.
  std::string Finish(uint64_t root, uint8_t frozen = 0xFF, uint16_t version = 1) const {
    std::string bytes = mBytes;
    bytes.replace(0, 5, "Ogawa");
    bytes[5] = char(frozen);
    bytes[6] = char(version >> 8);
    bytes[7] = char(version & 0xFF);
    for (int i = 0; i < 8; ++i) bytes[size_t(8 + i)] = char(root >> (8 * i) & 0xFF);
    return bytes;
  }
  // An archive root over a top object group: version, writer, metadata, the default time
  // sampling and an empty metadata table.
  uint64_t Root(uint64_t top, const std::string& timeSamplings = Sampling(1.0, {0.0})) {
    const uint64_t version = Data(std::string(4, '\0'));
    const uint64_t writer = Data(LE32(10812));
    const uint64_t meta = Data("_ai_Application=test");
    const uint64_t samplings = Data(timeSamplings);
    const uint64_t table = Data("");
    return Group({version, writer, top, meta, samplings, table});
  }

  static std::string LE32(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += char(value >> (8 * i) & 0xFF);
    return out;
  }
  static std::string LE64(uint64_t value) { return LE32(uint32_t(value)) + LE32(uint32_t(value >> 32)); }
  static std::string F64(double value) {
    uint64_t bits;
    __builtin_memcpy(&bits, &value, 8);
    return LE64(bits);
  }
  static std::string Sampling(double timePerCycle, std::initializer_list<double> times) {
    std::string out = LE32(uint32_t(times.size())) + F64(timePerCycle) + LE32(uint32_t(times.size()));
    for (double t : times) out += F64(t);
    return out;
  }
  // An object's child-header list: [u32 name length][name][u8 metadata 255][u32 length][text]
  // per child, then the two 16-byte digests.
  static std::string ChildHeaders(std::initializer_list<std::pair<std::string, std::string>> children) {
    std::string out;
    for (const auto& [name, meta] : children) {
      out += LE32(uint32_t(name.size())) + name + char(0xFF) + LE32(uint32_t(meta.size())) + meta;
    }
    return out + std::string(32, '\0');
  }

 private:
  void U64(uint64_t value) { mBytes += LE64(value); }
  std::string mBytes;
};
