#pragma once
// The binary layer of C3D motion-capture files: 512-byte blocks, the header block, the
// parameter section of groups and typed parameters, the per-frame 3D point records, and the
// conversion of 16-bit words and 32-bit floats between the three processor layouts a file may
// use (1 Intel, 2 DEC, 3 SGI/MIPS). It knows nothing of scenes: the C3D motion file derives
// from it. Files are written in the DEC layout with little-endian words.
//
// Everything a file says is bounded before use: a record's fields by the bytes its offset
// gives it (element storage included), the events by the header block, the name by the
// record's 31 characters.

#include <cstdint>
#include <cstdio>

#include "sdk/formats/motion/znx_c3d_value.h"

struct ZnxC3dEvent {
  char label[5] = {};
  float time = 0.0f;
  // 1 when the file's display byte is 0.
  int32_t displayed = 0;
};

// A 16-bit word already written and the file offset it was written at, to write it again once
// its value is known.
struct ZnxC3dHeaderPatch {
  uint16_t value = 0;
  int64_t offset = -1;
};

struct ZnxC3dPoint {
  double x = 0.0, y = 0.0, z = 0.0;  // centimetres
  double residual = 0.0;
  uint16_t cameraMask = 0;
  int32_t valid = 1;
};

class ZnxC3dFile {
 public:
  static constexpr int32_t kBlockSize = 512;
  enum Processor : int32_t { eIntel = 1, eDec = 2, eSgi = 3 };
  // The most events a header block holds after its fixed words.
  static constexpr int32_t kMaxEvents = (kBlockSize - 302) / 9;
  static constexpr float kDefaultScale = 0.1449f;
  static constexpr float kDefaultRate = 30.0f;

  ZnxC3dFile();
  virtual ~ZnxC3dFile();
  ZnxC3dFile(const ZnxC3dFile&) = delete;
  ZnxC3dFile& operator=(const ZnxC3dFile&) = delete;

  // ---- reading: each fails once the end of the file was met
  bool ReadByte(uint8_t& value);
  // count bytes into the buffer (count + 1 bytes, NUL-terminated); the number read.
  int32_t ReadBytes(char* buffer, int32_t count);
  bool ReadWord(uint16_t& value);
  bool ReadFloat(float& value);
  bool Skip(int64_t count);
  // Block b counted from 0; clears the end flag when the block reads.
  bool GoToBlock(int32_t block);
  // The byte at offset 515 minus 83 (a value outside 1 .. 3 counts as Intel); then block 0.
  bool ReadProcessorType();
  bool ReadHeader();
  // The next record of the parameter section (the block reader just past its four header
  // bytes, or past the last record); null at the end of the section.
  ZnxC3dParameter* ReadParameter();
  // One point in the layout the header scale's sign says, coordinates times the unit factor.
  bool ReadPoint(ZnxC3dPoint& point, int32_t skipAfter = 0);
  // The file offset of the next byte the block reader gives.
  int64_t GetReadOffset() const { return int64_t(mBlock < 0 ? 0 : mBlock) * kBlockSize + mPosition; }
  bool IsAtEnd() const { return mAtEnd; }

  // ---- writing, straight to the file; a failed write is remembered (HasWriteFailed)
  bool WriteByte(uint8_t value);
  bool WriteBytes(const void* data, int64_t count);
  bool WriteRepeated(uint8_t value, int64_t count);
  bool WriteWord(uint16_t value);
  bool WriteWordPatch(uint16_t value, ZnxC3dHeaderPatch& patch);
  bool WriteDecFloat(float value);
  int64_t Tell();
  bool Seek(int64_t offset);
  // Writes the word again at its offset; the file position is then after it.
  bool RewritePatch(ZnxC3dHeaderPatch& patch, uint16_t value);
  // The header block from the header fields (the start block word and the data-start word
  // get their patch records).
  bool WriteHeader();
  // One record; with wordPatch, a scalar 16-bit value's word gets a patch record.
  bool WriteParameter(const ZnxC3dParameter& parameter, ZnxC3dHeaderPatch* wordPatch = nullptr);
  // A point with the scale s (its sign picks the layout) and the unit factor u.
  bool WritePoint(const ZnxC3dPoint& point, double scale, double unitFactor);
  bool HasWriteFailed() const { return mWriteFailed; }

  // ---- number layouts
  // The four bytes of a float of processor type from, in place, into those of type to.
  static void ConvertFloat(uint8_t bytes[4], int32_t from, int32_t to);
  static void EncodeDecFloat(float value, uint8_t out[4]);

  // ---- header fields
  int32_t parameterStart = 0;
  int32_t pointCount = 0;
  int32_t analogPerFrame = 0;
  int32_t firstFrame = 0;
  int32_t lastFrame = 0;
  int32_t maxGap = 0;
  float scale = 0.0f;
  int32_t dataStart = 0;
  int32_t analogSamples = 0;
  float frameRate = 0.0f;
  int32_t eventCount = 0;
  ZnxC3dEvent events[kMaxEvents];

  // ---- what the motion file keeps of the parameters
  int32_t pointGroup = 1;
  bool keepPrefixes = false;
  double unitFactor = 0.1;
  int32_t axisMap[3] = {1, 3, 2};

  int32_t fileProcessor = eIntel;
  int32_t hostProcessor = eIntel;
  ZnxC3dHeaderPatch startPatch;
  ZnxC3dHeaderPatch dataStartPatch;

 protected:
  // The derived file opens and closes it.
  FILE* mFile = nullptr;
  // Forgets the block reader's state (a new file).
  void ResetReader();

 private:
  bool ReadRaw(uint8_t* out, int32_t count);
  bool LoadBlock(int32_t block);
  bool ReadValue(ZnxC3dParameter& parameter, int64_t& budget);

  uint8_t mData[kBlockSize] = {};
  int32_t mPosition = 0;
  int32_t mHeld = 0;
  int32_t mBlock = -1;
  bool mAtEnd = false;
  bool mSectionEnded = false;
  bool mWriteFailed = false;
};
