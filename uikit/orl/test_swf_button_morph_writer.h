#pragma once
// Test support: DefineButton (7), DefineButton2 (34), DefineMorphShape (46) and
// DefineMorphShape2 (84), written from their public layouts. Morph style arrays and edge records
// are given as bytes the test writes (SwfBitWriter, SwfShapeRecords).

#include "uikit/orl/test_swf_writer.h"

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
