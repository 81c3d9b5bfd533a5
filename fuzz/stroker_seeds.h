/*
 * Builds each stroker seed as one byte string (a mode byte, the half width, two fixed floats, a
 * one-byte dash count with its dashes, the phase, then each path as a one-byte point count, a
 * flags byte and its coordinates), and hands it to Store under the stroker_fuzz folder.
 */
#pragma once
// Seeds of the stroker target, written by the corpus writer: the stroke tests' cases in the
// target's input form.

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

template <typename StoreF>
bool WriteStrokerSeeds(const std::string& corpus, StoreF Store) {
  const std::string folder = corpus + "/stroker_fuzz";
  using Path = std::pair<uint8_t, std::vector<float>>;  // flags, then x y pairs
  auto seed = [](uint8_t mode, float halfWidth, std::vector<float> dashes, float phase, const std::vector<Path>& paths) {
    std::string s(1, char(mode));
    auto put = [&s](float v) {
      char b[4];
      // Each float goes in as its four bytes in the host's byte order.
      std::memcpy(b, &v, 4);
      s.append(b, 4);
    };
    put(halfWidth);
    put(3.0f);
    put(1.0f);
    // The dash count takes one byte, so {4, 2, 1} writes 3 followed by three floats.
    s.push_back(char(dashes.size()));
    for (float d : dashes) put(d);
    put(phase);
    for (const Path& p : paths) {
      // Points are half the coordinate count: the square's 10 floats give 5.
      s.push_back(char(p.second.size() / 2));
      s.push_back(char(p.first));
      for (float v : p.second) put(v);
    }
    return s;
  };
  const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
  bool ok = Store(folder, "square_miter", seed(0x00, 1.0f, {}, 0, {{0, square}}));
  // Store runs before the && ok test, so one failed store never skips later seeds, while ok stays
  // false once any store fails.
  ok = Store(folder, "line_round_caps", seed(0x2A, 10.0f, {}, 0, {{0, {0, 0, 10, 0}}})) && ok;
  ok = Store(folder, "dashed_line", seed(0x40 | 0x01, 2.0f, {10, 5}, 12, {{0, {0, 0, 40, 0}}})) && ok;
  ok = Store(folder, "sharp_turn", seed(0x00, 1.0f, {}, 0, {{0, {0, 0, 100, 0, 0, 1.745f}}})) && ok;
  ok = Store(folder, "snapped_rectangle",
             seed(0x80 | 0x03, 0.5f, {}, 0, {{1, {10.3f, 20.7f, 50.6f, 20.7f, 50.6f, 40.2f, 10.3f, 40.2f}}})) && ok;
  ok = Store(folder, "dashed_curve", seed(0x40 | 0x02, 3.0f, {4, 2, 1}, 0, {{2, {0, 0, 50, 100, 100, 0}}})) && ok;
  return ok;
}
