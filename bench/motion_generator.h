/*
 * WriteBvh and WriteAcclaim both take every value from Angle and the two chain constants, so the
 * BVH file and the ASF/AMC pair hold the same skeleton and frames. Joint 0 is the root, and joint
 * chain*6+j+1 is joint j of a chain; the ASF ids and the AMC frame loop use this numbering. Each
 * writer returns false when a file fails to open or close.
 */
#pragma once
// The generated motion of the motion benchmarks: 31 joints (a root and five chains of six), each
// angle a smooth function of its joint, channel and frame, written as BVH or as an Acclaim ASF
// and AMC pair.

#include <cmath>
#include <cstdio>
#include <string>

namespace motion_bench {

constexpr int kChains = 5;
constexpr int kChainLength = 6;

// A smooth angle of joint j, channel c, frame f.
inline double Angle(int j, int c, int f) { return 40.0 * std::sin(0.013 * f * (c + 1) + 0.37 * j) + 5.0 * c; }

// The motion as BVH: 96 channels a frame.
inline bool WriteBvh(const std::string& path, int frames) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return false;
  std::fprintf(file, "HIERARCHY\nROOT root\n{\n  OFFSET 0 0 0\n"
                     "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n");
  for (int chain = 0; chain < kChains; ++chain) {
    for (int j = 0; j < kChainLength; ++j) {
      // The indent grows by two spaces per level because each joint nests inside the one before it
      // in its chain.
      const std::string pad(size_t(2 * (j + 1)), ' ');
      // The first joint of each chain is offset sideways by chain-2, which gives -2 to 2 over five
      // chains. The other joints sit 10 up from their parent.
      std::fprintf(file, "%sJOINT c%dj%d\n%s{\n%s  OFFSET %d %d 0\n%s  CHANNELS 3 Zrotation Xrotation Yrotation\n",
                   pad.c_str(), chain, j, pad.c_str(), pad.c_str(), j == 0 ? chain - 2 : 0, j == 0 ? 0 : 10,
                   pad.c_str());
    }
    // With six joints, the end site is at depth 6, which is 12 spaces. The loop below then closes
    // the open joint braces from the deepest outward.
    std::fprintf(file, "%s  End Site\n%s  {\n%s    OFFSET 0 10 0\n%s  }\n", std::string(12, ' ').c_str(),
                 std::string(12, ' ').c_str(), std::string(12, ' ').c_str(), std::string(12, ' ').c_str());
    for (int j = kChainLength - 1; j >= 0; --j) std::fprintf(file, "%s}\n", std::string(size_t(2 * (j + 1)), ' ').c_str());
  }
  std::fprintf(file, "}\nMOTION\nFrames: %d\nFrame Time: 0.0333333\n", frames);
  for (int f = 0; f < frames; ++f) {
    // The root position is x = 0.5f, y = 90 and z = -0.25f, so frame 4 writes 2.0000 90.0000
    // -1.0000.
    std::fprintf(file, "%.4f 90.0000 %.4f", 0.5 * f, -0.25 * f);
    for (int c = 0; c < 3; ++c) std::fprintf(file, " %.4f", Angle(0, c, f));
    for (int j = 1; j <= kChains * kChainLength; ++j) {
      for (int c = 0; c < 3; ++c) std::fprintf(file, " %.4f", Angle(j, c, f));
    }
    std::fputc('\n', file);
  }
  return std::fclose(file) == 0;
}

// The same skeleton and angles as an Acclaim ASF and AMC pair.
inline bool WriteAcclaim(const std::string& asfPath, const std::string& amcPath, int frames) {
  FILE* asf = std::fopen(asfPath.c_str(), "w");
  if (!asf) return false;
  std::fprintf(asf, ":version 1.10\n:name bench\n:units\n  mass 1.0\n  length 0.45\n  angle deg\n"
                    ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n  position 0 0 0\n  orientation 0 0 0\n:bonedata\n");
  for (int chain = 0; chain < kChains; ++chain) {
    for (int j = 0; j < kChainLength; ++j) {
      std::fprintf(asf, "  begin\n    id %d\n    name c%dj%d\n    direction 0 1 0\n    length 1.77\n"
                        "    axis 0 0 0 XYZ\n    dof rx ry rz\n    limits (-180 180)\n           (-180 180)\n"
                        "           (-180 180)\n  end\n",
                   chain * kChainLength + j + 1, chain, j);
    }
  }
  std::fprintf(asf, ":hierarchy\n  begin\n    root");
  for (int chain = 0; chain < kChains; ++chain) std::fprintf(asf, " c%dj0", chain);
  std::fprintf(asf, "\n");
  for (int chain = 0; chain < kChains; ++chain) {
    for (int j = 0; j + 1 < kChainLength; ++j) std::fprintf(asf, "    c%dj%d c%dj%d\n", chain, j, chain, j + 1);
  }
  std::fprintf(asf, "  end\n");
  // The ASF close result is kept so that a failed ASF close still makes the call return false.
  const bool asfOk = std::fclose(asf) == 0;
  FILE* amc = std::fopen(amcPath.c_str(), "w");
  if (!amc) return false;
  std::fprintf(amc, ":FULLY-SPECIFIED\n:DEGREES\n");
  for (int f = 0; f < frames; ++f) {
    // AMC frames are numbered from 1, while the BVH motion lines start at f = 0.
    std::fprintf(amc, "%d\nroot %.4f 90.0000 %.4f %.4f %.4f %.4f\n", f + 1, 0.5 * f, -0.25 * f, Angle(0, 0, f),
                 Angle(0, 1, f), Angle(0, 2, f));
    for (int j = 1; j <= kChains * kChainLength; ++j) {
      // This splits joint j back into its chain and position, so j = 7 gives c1j0.
      std::fprintf(amc, "c%dj%d %.4f %.4f %.4f\n", (j - 1) / kChainLength, (j - 1) % kChainLength, Angle(j, 0, f),
                   Angle(j, 1, f), Angle(j, 2, f));
    }
  }
  return std::fclose(amc) == 0 && asfOk;
}

}  // namespace motion_bench
