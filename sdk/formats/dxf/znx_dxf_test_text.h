#pragma once
// Test helper: writes DXF text pair by pair, following the public DXF reference, so that
// tests state their drawings entity by entity. Numbers are written in the "C" form.

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

class ZnxDxfTestText {
 public:
  struct Point {
    double x, y, z;
  };

  ZnxDxfTestText& Pair(int code, const std::string& value) {
    mText += Code(code) + mEnd + value + mEnd;
    return *this;
  }
  ZnxDxfTestText& Pair(int code, double value) { return Pair(code, Number(value)); }
  ZnxDxfTestText& Pair(int code, int value) { return Pair(code, std::to_string(value)); }
  // Line ends: "\n" by default, "\r\n" or "\r" on request.
  ZnxDxfTestText& LineEnd(const std::string& end) {
    mEnd = end;
    return *this;
  }

  ZnxDxfTestText& Section(const std::string& name) { return Pair(0, "SECTION").Pair(2, name); }
  ZnxDxfTestText& EndSection() { return Pair(0, "ENDSEC"); }
  ZnxDxfTestText& Eof() { return Pair(0, "EOF"); }

  // A TABLES section with one LAYER table.
  ZnxDxfTestText& Layers(const std::vector<std::pair<std::string, int>>& layers) {
    Section("TABLES").Pair(0, "TABLE").Pair(2, "LAYER").Pair(70, int(layers.size()));
    for (const auto& [name, colour] : layers) {
      Pair(0, "LAYER").Pair(2, name).Pair(70, 0).Pair(62, colour).Pair(6, "CONTINUOUS");
    }
    return Pair(0, "ENDTAB").EndSection();
  }

  // Leaves code 62 out of an entity.
  static constexpr int kNoColour = -1000000;

  // A 3DFACE; three points repeat the third as the fourth.
  ZnxDxfTestText& Face(const std::string& layer, int colour, std::vector<Point> corners) {
    if (corners.size() == 3) corners.push_back(corners[2]);
    Pair(0, "3DFACE").Pair(8, layer);
    if (colour != kNoColour) Pair(62, colour);
    for (size_t i = 0; i < corners.size(); ++i) {
      const int c = int(i);
      Pair(10 + c, corners[i].x).Pair(20 + c, corners[i].y).Pair(30 + c, corners[i].z);
    }
    return *this;
  }

  // A polyface mesh: vertices (flags 192), then face records (flags 128) with 1-based
  // indices as given (0 for an absent fourth corner).
  ZnxDxfTestText& Polyface(const std::string& layer, int colour, const std::vector<Point>& vertices,
                           const std::vector<std::vector<int64_t>>& faces) {
    Pair(0, "POLYLINE").Pair(8, layer);
    if (colour != kNoColour) Pair(62, colour);
    Pair(66, 1).Pair(10, 0.0).Pair(20, 0.0).Pair(30, 0.0).Pair(70, 64);
    Pair(71, int(vertices.size())).Pair(72, int(faces.size()));
    for (const Point& v : vertices) {
      Pair(0, "VERTEX").Pair(8, layer).Pair(10, v.x).Pair(20, v.y).Pair(30, v.z).Pair(70, 192);
    }
    for (const std::vector<int64_t>& face : faces) {
      Pair(0, "VERTEX").Pair(8, layer).Pair(10, 0.0).Pair(20, 0.0).Pair(30, 0.0).Pair(70, 128);
      for (size_t i = 0; i < face.size(); ++i) Pair(71 + int(i), std::to_string(face[i]));
    }
    return Pair(0, "SEQEND").Pair(8, layer);
  }

  ZnxDxfTestText& Insert(const std::string& block, Point at, Point scale = {1, 1, 1}, double rotation = 0) {
    Pair(0, "INSERT").Pair(8, "0").Pair(2, block).Pair(10, at.x).Pair(20, at.y).Pair(30, at.z);
    if (scale.x != 1 || scale.y != 1 || scale.z != 1) Pair(41, scale.x).Pair(42, scale.y).Pair(43, scale.z);
    if (rotation != 0) Pair(50, rotation);
    return *this;
  }

  ZnxDxfTestText& Block(const std::string& name, Point base = {0, 0, 0}) {
    return Pair(0, "BLOCK").Pair(8, "0").Pair(2, name).Pair(70, 0).Pair(10, base.x).Pair(20, base.y).Pair(30, base.z);
  }
  ZnxDxfTestText& EndBlock() { return Pair(0, "ENDBLK").Pair(8, "0"); }

  // Appends raw text, for damaged files.
  ZnxDxfTestText& Raw(const std::string& text) {
    mText += text;
    return *this;
  }
  const std::string& Text() const { return mText; }

 private:
  static std::string Code(int code) {
    std::string text = std::to_string(code);
    return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
  }
  static std::string Number(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
  }

  std::string mText;
  std::string mEnd = "\n";
};
