#pragma once
// A small YZR chunk writer for tests, fuzz seeds and benchmarks, written from the format's
// chunk layouts and independent of the toolkit: a chunk is its id, its own data bytes and its
// sub-chunks, and its length is counted when it is written (or forced, to make damaged files).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class YzrTestChunk {
 public:
  explicit YzrTestChunk(uint16_t id) : mId(id) {}

  YzrTestChunk& U8(uint8_t v) { return Raw(&v, 1); }
  YzrTestChunk& U16(uint16_t v) { return Le(v, 2); }
  YzrTestChunk& U32(uint32_t v) { return Le(v, 4); }
  YzrTestChunk& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return Le(bits, 4);
  }
  YzrTestChunk& Floats(std::initializer_list<float> values) {
    for (float v : values) F32(v);
    return *this;
  }
  // The text and its NUL.
  YzrTestChunk& Str(const std::string& text) {
    mData += text;
    mData.push_back('\0');
    return *this;
  }
  YzrTestChunk& Raw(const void* bytes, size_t size) {
    mData.append(static_cast<const char*>(bytes), size);
    return *this;
  }
  YzrTestChunk& Add(const YzrTestChunk& child) {
    mChildren.push_back(child);
    return *this;
  }
  YzrTestChunk& Add(std::initializer_list<YzrTestChunk> children) {
    for (const YzrTestChunk& child : children) mChildren.push_back(child);
    return *this;
  }
  // Writes this length in the header instead of the counted one.
  YzrTestChunk& ForceLength(uint32_t length) {
    mForcedLength = length;
    return *this;
  }

  std::string Bytes() const {
    std::string body = mData;
    for (const YzrTestChunk& child : mChildren) body += child.Bytes();
    const uint32_t length = mForcedLength ? *mForcedLength : uint32_t(body.size() + 6);
    std::string out;
    AppendLe(out, mId, 2);
    AppendLe(out, length, 4);
    return out + body;
  }

 private:
  static void AppendLe(std::string& out, uint64_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
  }
  YzrTestChunk& Le(uint64_t v, int size) {
    AppendLe(mData, v, size);
    return *this;
  }

  uint16_t mId;
  std::string mData;
  std::vector<YzrTestChunk> mChildren;
  std::optional<uint32_t> mForcedLength;
};

// Builders of the common chunks, with the format's ids.
namespace yzr_test {

inline YzrTestChunk Name(uint16_t id, const std::string& name) { return YzrTestChunk(id).Str(name); }
inline YzrTestChunk U16Chunk(uint16_t id, uint16_t v) { return YzrTestChunk(id).U16(v); }
inline YzrTestChunk FloatChunk(uint16_t id, float v) { return YzrTestChunk(id).F32(v); }
inline YzrTestChunk ColorF(float r, float g, float b) { return YzrTestChunk(0x0010).Floats({r, g, b}); }
inline YzrTestChunk Color24(uint8_t r, uint8_t g, uint8_t b) { return YzrTestChunk(0x0011).U8(r).U8(g).U8(b); }
inline YzrTestChunk IntPercent(uint16_t v) { return YzrTestChunk(0x0030).U16(v); }

struct Point {
  float x, y, z;
};
struct Face {
  uint16_t a, b, c;
};

inline YzrTestChunk PointArray(const std::vector<Point>& points) {
  YzrTestChunk chunk(0x4110);
  chunk.U16(uint16_t(points.size()));
  for (const Point& p : points) chunk.Floats({p.x, p.y, p.z});
  return chunk;
}

inline YzrTestChunk TexVerts(const std::vector<std::pair<float, float>>& uvs) {
  YzrTestChunk chunk(0x4140);
  chunk.U16(uint16_t(uvs.size()));
  for (const auto& uv : uvs) chunk.Floats({uv.first, uv.second});
  return chunk;
}

inline YzrTestChunk SmoothGroup(const std::vector<uint32_t>& masks) {
  YzrTestChunk chunk(0x4150);
  for (uint32_t m : masks) chunk.U32(m);
  return chunk;
}

inline YzrTestChunk MaterialGroup(const std::string& material, const std::vector<uint16_t>& faces) {
  YzrTestChunk chunk(0x4130);
  chunk.Str(material).U16(uint16_t(faces.size()));
  for (uint16_t f : faces) chunk.U16(f);
  return chunk;
}

// A FACE_ARRAY with its sub-chunks (smoothing groups, material groups) after the faces.
inline YzrTestChunk FaceArray(const std::vector<Face>& faces, std::initializer_list<YzrTestChunk> children = {}) {
  YzrTestChunk chunk(0x4120);
  chunk.U16(uint16_t(faces.size()));
  for (const Face& f : faces) chunk.U16(f.a).U16(f.b).U16(f.c).U16(0);
  return chunk.Add(children);
}

inline YzrTestChunk MeshMatrix(std::initializer_list<float> twelve) { return YzrTestChunk(0x4160).Floats(twelve); }

// NAMED_OBJECT holding an N_TRI_OBJECT with the given sub-chunks.
inline YzrTestChunk MeshObject(const std::string& name, std::initializer_list<YzrTestChunk> parts) {
  return YzrTestChunk(0x4000).Str(name).Add(YzrTestChunk(0x4100).Add(parts));
}

struct Key {
  uint32_t frame;
  uint16_t flags;
  std::vector<float> tcb;     // the floats the flags select, in order
  std::vector<float> value;   // the key's value
};

inline YzrTestChunk Track(uint16_t id, const std::vector<Key>& keys, uint16_t flags = 0) {
  YzrTestChunk chunk(id);
  chunk.U16(flags).U32(0).U32(0).U32(uint32_t(keys.size()));
  for (const Key& k : keys) {
    chunk.U32(k.frame).U16(k.flags);
    for (float f : k.tcb) chunk.F32(f);
    for (float f : k.value) chunk.F32(f);
  }
  return chunk;
}

inline YzrTestChunk NodeHeader(const std::string& name, uint16_t parent, uint16_t flags1 = 0, uint16_t flags2 = 0) {
  return YzrTestChunk(0xB010).Str(name).U16(flags1).U16(flags2).U16(parent);
}

// A key-framer node: NODE_ID, NODE_HDR and the given parts.
inline YzrTestChunk Node(uint16_t tag, uint16_t id, const std::string& name, uint16_t parent,
                         std::initializer_list<YzrTestChunk> parts = {}) {
  return YzrTestChunk(tag).Add({U16Chunk(0xB030, id), NodeHeader(name, parent)}).Add(parts);
}

inline YzrTestChunk KfHeader(uint16_t revision, const std::string& name, uint32_t length) {
  return YzrTestChunk(0xB00A).U16(revision).Str(name).U32(length);
}

inline YzrTestChunk MeshFile(std::initializer_list<YzrTestChunk> mdata, std::initializer_list<YzrTestChunk> kfdata = {}) {
  YzrTestChunk root(0x4D4D);
  root.Add(YzrTestChunk(0x0002).U32(3));
  root.Add(YzrTestChunk(0x3D3D).Add(YzrTestChunk(0x3D3E).U32(3)).Add(mdata));
  if (kfdata.size() > 0) root.Add(YzrTestChunk(0xB000).Add(kfdata));
  return root;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace yzr_test
