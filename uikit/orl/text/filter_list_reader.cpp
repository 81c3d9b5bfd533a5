/*
 * Parses a FILTERLIST from a memory bit reader or a stream through one template, ReadList, which
 * the two source adapters feed with bytes, alignment and an end-of-data check. ReadParams reads
 * each known record's common fields in file order into a heap-allocated Filter, which is then
 * handed to the set. Convolution records are skipped by their computed length. When no filter can
 * be allocated, a stack filter still takes the bytes so later records stay in step.
 */
#include "uikit/orl/text/filter_list_reader.h"

#include "uikit/kernel/stream.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/image/gradient_data.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl {

namespace {

using Render::Filter;

enum FilterRecordId : uint8_t {
  Record_DropShadow = 0,
  Record_Blur = 1,
  Record_Glow = 2,
  Record_Bevel = 3,
  Record_GradientGlow = 4,
  Record_Convolution = 5,
  Record_ColorMatrix = 6,
  Record_GradientBevel = 7,
};

// Which common fields a record carries.
enum Presence : unsigned {
  Has_FirstColor = 0x01,
  Has_SecondColor = 0x02,
  Has_AngleDistance = 0x04,
  Has_Strength = 0x08,
  Has_Gradient = 0x10,
};
// The pass mask of a blur record: passes are the flag byte's top five bits.
constexpr unsigned kBlurPassMask = 248;

// Both byte sources answer the same few questions.
class MemorySource {
 public:
  explicit MemorySource(MemoryBitReader* reader) : r_(reader) {}
  void Align() { r_->Align(); }
  uint8_t U8() { return r_->ReadU8(); }
  bool PastEnd() const { return r_->IsPastEnd(); }

 private:
  MemoryBitReader* r_;
};

class StreamSource {
 public:
  explicit StreamSource(Stream* stream) : s_(stream) {}
  void Align() { s_->Align(); }
  uint8_t U8() { return s_->ReadU8(); }
  bool PastEnd() const { return s_->HasReadPastEnd(); }

 private:
  Stream* s_;
};

template <typename Source>
uint32_t ReadU32(Source& in) {
  uint32_t v = 0;
  for (unsigned i = 0; i < 4; ++i) v |= uint32_t(in.U8()) << (8 * i);
  return v;
}

template <typename Source>
float ReadFixed16(Source& in) {
  // Signed 16.16 fixed point: 0x00018000 reads as 1.5.
  return float(int32_t(ReadU32(in))) / 65536.0f;
}

template <typename Source>
float ReadFloat(Source& in) {
  const uint32_t bits = ReadU32(in);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// RGBA in the file, 0xAARRGGBB in the kit.
template <typename Source>
uint32_t ReadRgba(Source& in) {
  const uint32_t r = in.U8(), g = in.U8(), b = in.U8(), a = in.U8();
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// The common fields in file order, then the flag byte, into `f`.
template <typename Source>
bool ReadParams(Source& in, MemoryHeap* heap, Filter* f, unsigned presence, int32_t kind, unsigned passMask) {
  // Defaults go in first, so a field the record kind lacks keeps a set value.
  f->Type = kind;
  f->Passes = 1;
  f->BlurX = f->BlurY = 100.0f;
  f->Strength = 1.0f;
  f->Color = 0xFF000000u;
  f->Color2 = 0;
  if (presence & Has_Gradient) {
    const uint8_t count = in.U8();
    auto* gradient = new (heap) Render::GradientData(0, count, false);
    // A gradient whose record count differs from the count byte is released and left out, but its
    // colours and ratios are still read so the fields after them stay aligned.
    if (gradient && gradient->GetRecordCount() != count) {
      gradient->Release();
      gradient = nullptr;
    }
    Render::GradientRecord* records = gradient ? gradient->GetRecords() : nullptr;
    for (unsigned i = 0; i < count; ++i) {
      const uint32_t color = ReadRgba(in);
      if (records) records[i].Color = color;
    }
    for (unsigned i = 0; i < count; ++i) {
      const uint8_t ratio = in.U8();
      if (records) records[i].Ratio = ratio;
    }
    if (gradient) {
      f->SetGradient(gradient);
      gradient->Release();
    }
  }
  if (presence & Has_FirstColor) {
    f->Color = ReadRgba(in);
    if (presence & Has_SecondColor) f->Color2 = ReadRgba(in);
  }
  // Blur, and distance below, are pixels in the file and are multiplied by 20 to give twips.
  f->BlurX = ReadFixed16(in) * 20.0f;
  f->BlurY = ReadFixed16(in) * 20.0f;
  if (presence & Has_AngleDistance) {
    const float angle = ReadFixed16(in);
    const float distance = ReadFixed16(in);
    f->SetDistanceAngle(distance * 20.0f, angle);
  }
  // Strength is a signed 8.8 value over two little-endian bytes: 0x0100 reads as 1.0.
  if (presence & Has_Strength) f->Strength = float(int16_t(in.U8() | (in.U8() << 8))) / 256.0f;
  const uint8_t flags = in.U8();
  // Blur keeps its pass count in the top five bits. The other kinds keep mode bits on top and
  // passes below, and bevel-family records (mask 0x0F) also use bit 0x10 for on-top. Bevel flags
  // 0xB3, for example, give inner, on-top, no hide and 3 passes.
  if (passMask == kBlurPassMask) {
    f->Mode = uint32_t(kind);
    f->Passes = flags >> 3;
  } else {
    uint32_t mode = uint32_t(kind);
    if (flags & 0x80) mode |= Filter::Mode_Inner;
    if (flags & 0x40) mode |= Filter::Mode_Knockout;
    if (!(flags & 0x20)) mode |= Filter::Mode_HideObject;
    if (passMask == 0x0F && (flags & 0x10)) mode |= Filter::Mode_OnTop;
    f->Mode = mode;
    f->Passes = flags & passMask;
  }
  // A record cut short reports false, so its filter is not added.
  return !in.PastEnd();
}

// Reads a record past when there is no memory for its filter.
class ScratchFilter : public Filter {
 public:
  ScratchFilter() : Filter(Filter::Type_Blur) {}
  ~ScratchFilter() override = default;
};

// The colour matrix's file order (four rows of four multipliers and an offset) into the
// filter's (the 4 x 4 multipliers, then the offsets).
constexpr uint8_t kColorMatrixSlot[20] = {0, 1, 2, 3, 16, 4, 5, 6, 7, 17, 8, 9, 10, 11, 18, 12, 13, 14, 15, 19};

template <typename Source>
bool ReadList(Source& in, Render::FilterSet* set) {
  in.Align();
  const uint8_t count = in.U8();
  bool added = false;
  // Filters come from the heap that holds the set, or from the global heap when there is no set or
  // GetHeapOf gives none.
  MemoryHeap* heap = set ? GlobalHeap->GetHeapOf(set) : nullptr;
  if (!heap) heap = GlobalHeap;
  // Stops at count or at the end of the data, whichever comes first.
  for (unsigned n = 0; n < count && !in.PastEnd(); ++n) {
    const uint8_t id = in.U8();
    if (id == Record_Convolution) {
      const unsigned w = in.U8(), h = in.U8();
      // A convolution record has 13 fixed bytes besides its matrix of 4-byte values: a 3 x 3
      // matrix skips 49 bytes. They are read one at a time so the end of data stops the skip.
      const unsigned skip = 13 + 4 * w * h;
      for (unsigned i = 0; i < skip && !in.PastEnd(); ++i) in.U8();
      continue;
    }
    // An unknown record's length is unknown too: reading on would take its bytes for records.
    if (id > Record_GradientBevel) break;
    Filter* f = new (heap) Filter(Filter::Type_Blur);
    // Without memory for the filter the record is still read past.
    ScratchFilter scratch;
    Filter* target = f ? f : &scratch;
    bool ok = true;
    // Each case passes the fields its record kind carries and the pass mask its flag byte uses.
    switch (id) {
      case Record_DropShadow:
        ok = ReadParams(in, heap, target, Has_FirstColor | Has_AngleDistance | Has_Strength, Filter::Type_DropShadow, 0x1F);
        break;
      case Record_Blur:
        ok = ReadParams(in, heap, target, 0, Filter::Type_Blur, kBlurPassMask);
        break;
      case Record_Glow:
        ok = ReadParams(in, heap, target, Has_FirstColor | Has_Strength, Filter::Type_Glow, 0x1F);
        break;
      case Record_Bevel:
        ok = ReadParams(in, heap, target, Has_FirstColor | Has_SecondColor | Has_AngleDistance | Has_Strength,
                        Filter::Type_Bevel, 0x0F);
        break;
      case Record_GradientGlow:
        ok = ReadParams(in, heap, target, Has_Gradient | Has_AngleDistance | Has_Strength, Filter::Type_GradientGlow, 0x0F);
        break;
      case Record_GradientBevel:
        ok = ReadParams(in, heap, target, Has_Gradient | Has_AngleDistance | Has_Strength, Filter::Type_GradientBevel, 0x0F);
        break;
      case Record_ColorMatrix:
        target->Type = Filter::Type_ColorMatrix;
        target->Mode = Filter::Type_ColorMatrix;
        // The file lists the matrix row by row with each row's offset fifth; kColorMatrixSlot
        // moves the offsets to slots 16 to 19, so the file's fifth value lands in slot 16.
        for (unsigned i = 0; i < 20; ++i) target->ColorMatrix[kColorMatrixSlot[i]] = ReadFloat(in);
        // Offsets are divided by 255, so a file offset of 255 becomes 1.
        for (unsigned i = 16; i < 20; ++i) target->ColorMatrix[i] *= 1.0f / 255.0f;
        ok = !in.PastEnd();
        break;
    }
    // The set keeps its own reference, so the reader always releases the one from new. Without a
    // set, each record read in full still counts as added.
    if (f) {
      if (ok && set && set->AddFilter(f)) added = true;
      if (!set && ok) added = true;
      f->Release();
    }
  }
  return added;
}

}  // namespace

bool FilterListReader::ReadFilters(MemoryBitReader* reader, Render::FilterSet* set) {
  MemorySource in(reader);
  return ReadList(in, set);
}

bool FilterListReader::ReadFilters(Stream* stream, Render::FilterSet* set) {
  StreamSource in(stream);
  return ReadList(in, set);
}

}  // namespace Calyxa::Orl
