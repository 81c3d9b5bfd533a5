#pragma once
// Test support: DefineButton (7), DefineButton2 (34), DefineButtonSound (17), DefineSound (14),
// DefineMorphShape (46) and DefineMorphShape2 (84), written from their public layouts. Morph style arrays and edge records
// are given as bytes the test writes (SwfBitWriter, SwfShapeRecords).

#include "uikit/orl/test_swf_writer.h"

#include <utility>
#include <vector>

namespace Calyxa::Testing {

struct SwfButtonRecord {
  uint8_t States = 0x08;  // bit 3 hit test, 2 down, 1 over, 0 up (as the flag byte has them)
  uint16_t Id = 1;
  uint16_t Depth = 1;
  int32_t Tx = 0, Ty = 0;
  SwfBytes Filters;  // a whole FILTERLIST, or none
  int32_t Blend = -1;
};

inline void SwfWriteButtonRecords(SwfBitWriter& w, bool version2, const std::vector<SwfButtonRecord>& records) {
  for (const SwfButtonRecord& r : records) {
    w.U8((r.States & 0x0F) | (!r.Filters.empty() ? 0x10 : 0) | (r.Blend >= 0 ? 0x20 : 0));
    w.U16(r.Id);
    w.U16(r.Depth);
    w.Matrix(false, 0, 0, false, 0, 0, r.Tx, r.Ty);
    if (version2) {
      const int32_t mult[4] = {128, 256, 256, 256}, add[4] = {0, 0, 0, 0};
      w.Cxform(true, true, mult, false, add);
    }
    if (!r.Filters.empty()) w.Bytes(r.Filters);
    if (r.Blend >= 0) w.U8(uint32_t(r.Blend));
  }
  w.U8(0);
}

// DefineButton: the records, then the actions (an ActionEndFlag).
inline SwfBytes SwfDefineButtonTag(uint16_t id, const std::vector<SwfButtonRecord>& records) {
  SwfBitWriter w;
  w.U16(id);
  SwfWriteButtonRecords(w, false, records);
  w.U8(0);
  return SwfTag(7, w.Data(), true);
}

// DefineButton2: with `actions`, one empty condition record follows the records.
inline SwfBytes SwfDefineButton2Tag(uint16_t id, bool trackAsMenu, const std::vector<SwfButtonRecord>& records,
                                    bool actions) {
  SwfBitWriter r;
  SwfWriteButtonRecords(r, true, records);
  SwfBitWriter w;
  w.U16(id);
  w.U8(trackAsMenu ? 1 : 0);
  w.U16(actions ? uint32_t(2 + r.Data().size()) : 0);
  w.Bytes(r.Data());
  if (actions) {
    w.U16(0);       // last condition record
    w.U16(0x0008);  // OverDownToOverUp
    w.U8(0);        // ActionEndFlag
  }
  return SwfTag(34, w.Data(), true);
}

// One transition's sound of a DefineButtonSound: id 0 writes no SOUNDINFO.
struct SwfButtonSound {
  SwfButtonSound() = default;
  explicit SwfButtonSound(uint16_t id, uint8_t flags = 0, uint32_t in = 0, uint32_t out = 0, uint16_t loops = 0,
                          std::vector<uint32_t> envelope = {})
      : SoundId(id), Flags(flags), InPoint(in), OutPoint(out), Loops(loops), Envelope(std::move(envelope)) {}
  uint16_t SoundId = 0;
  uint8_t Flags = 0;  // SOUNDINFO flags: 0x01 in point, 0x02 out point, 0x04 loops, 0x08 envelope, 0x10, 0x20
  uint32_t InPoint = 0, OutPoint = 0;
  uint16_t Loops = 0;
  std::vector<uint32_t> Envelope;  // per point: position, then the two levels as one u32 (left low)
};

inline void SwfWriteSoundInfo(SwfBitWriter& w, const SwfButtonSound& s) {
  w.U8(s.Flags);
  if (s.Flags & 0x01) w.U32(s.InPoint);
  if (s.Flags & 0x02) w.U32(s.OutPoint);
  if (s.Flags & 0x04) w.U16(s.Loops);
  if (s.Flags & 0x08) {
    w.U8(uint32_t(s.Envelope.size() / 2));
    for (uint32_t v : s.Envelope) w.U32(v);
  }
}

// DefineButtonSound: the sounds of roll out, roll over, press and release, in that order.
inline SwfBytes SwfDefineButtonSoundTag(uint16_t buttonId, const std::vector<SwfButtonSound>& sounds) {
  SwfBitWriter w;
  w.U16(buttonId);
  for (const SwfButtonSound& s : sounds) {
    w.U16(s.SoundId);
    if (s.SoundId) SwfWriteSoundInfo(w, s);
  }
  return SwfTag(17, w.Data());
}

// DefineSound: `format` (4 bits), rate (2), 16-bit flag, stereo flag, then the sample count and data.
inline SwfBytes SwfDefineSoundTag(uint16_t id, uint32_t format, uint32_t rate, bool bits16, bool stereo,
                                  uint32_t sampleCount, const SwfBytes& data) {
  SwfBitWriter w;
  w.U16(id);
  w.U8((format & 15) << 4 | (rate & 3) << 2 | (bits16 ? 2 : 0) | (stereo ? 1 : 0));
  w.U32(sampleCount);
  w.Bytes(data);
  return SwfTag(14, w.Data(), true);
}

// DefineMorphShape (46) or DefineMorphShape2 (84). `styles` holds both style arrays; the end
// edges follow the start edges. `offset` < 0 writes the true offset.
inline SwfBytes SwfDefineMorphShapeTag(bool version2, uint16_t id, const SwfBytes& styles, const SwfBytes& startEdges,
                                       const SwfBytes& endEdges, int64_t offset = -1) {
  SwfBitWriter w;
  w.U16(id);
  w.Rect(0, 2000, 0, 2000);
  w.Rect(0, 4000, 0, 4000);
  if (version2) {
    w.Rect(0, 2000, 0, 2000);
    w.Rect(0, 4000, 0, 4000);
    w.U8(0);
  }
  w.U32(offset < 0 ? uint32_t(styles.size() + startEdges.size()) : uint32_t(offset));
  w.Bytes(styles);
  w.Bytes(startEdges);
  w.Bytes(endEdges);
  return SwfTag(version2 ? 84 : 46, w.Data(), true);
}

}  // namespace Calyxa::Testing
