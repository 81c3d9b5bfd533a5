/*
 * Decodes the stored display-list tags and applies them in one of two ways. Execute unpacks a
 * place tag into a PlaceData and calls add, move or replace on a TimelineContainer.
 * AddToTimelineSnapshot instead folds the tag into the snapshot element for its depth, so a frame
 * jump replays only the net result. Name and class-name pointers from Unpack point into the tag's
 * stored bytes and stay valid only as long as the tag. PlaceData holds a counted reference to its
 * filter set, taken in SetFilters and dropped in the destructor.
 */
#include "uikit/orl/display/display_list_tags.h"

#include "uikit/orl/display/timeline_container.h"
#include "uikit/orl/display/timeline_snapshot.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/text/filter_list_reader.h"
#include "uikit/render/context/filter_set.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

namespace {

// A name in place: the text starts here and ends at its zero byte, which the loader guarantees
// inside the stored block; the reader moves past it (to the end of the body without one).
const char* ReadNameInPlace(MemoryBitReader& reader, const uint8_t* data, uint32_t length) {
  // Names start on a byte boundary. When nothing is left, one byte is still consumed (it reads as
  // zero) and the name is absent.
  reader.Align();
  const uint32_t at = reader.GetByteOffset();
  if (at >= length) {
    reader.ReadU8();
    return nullptr;
  }
  const auto* text = reinterpret_cast<const char*>(data + at);
  // The search stays inside the body. Without a zero the whole rest is taken and the zero byte
  // stored after the body ends the text, e.g. 'abc' with its zero lost gives n 3 and still reads
  // 'abc'.
  const void* zero = std::memchr(text, 0, length - at);
  const uint32_t n = zero ? uint32_t(static_cast<const char*>(zero) - text) + 1 : length - at;
  // Skipping byte by byte keeps the reader's position in step with the returned pointer.
  for (uint32_t i = 0; i < n; ++i) reader.ReadU8();
  return text;
}

// Place type from the move and has-character bits.
uint32_t PlaceTypeOf(uint16_t flags) {
  // Character with move is a replace, character alone an add, move alone a move, and neither bit
  // still counts as an add.
  const bool move = (flags & PlaceFlag_Move) != 0;
  if (flags & PlaceFlag_HasCharacter) return move ? PlaceData::Place_Replace : PlaceData::Place_Add;
  return move ? PlaceData::Place_Move : PlaceData::Place_Add;
}

// The name as the container takes it.
const char* NameOrEmpty(const PlaceData& data) { return data.Name ? data.Name : ""; }

// PlaceObject and prepared placements take the whole element at their depth.
void AddWholePlacement(TimelineSnapshot* snapshot, const PlaceTag* tag, int32_t depth, uint32_t frame) {
  // The element at this depth is reused unless there is none or it records a removal; in those
  // cases a fresh placement element follows.
  size_t index = 0;
  SnapshotElement* e = snapshot->FindLast(depth, &index);
  if (!e || (e->Markers & SnapshotElement::Marker_Removed)) {
    e = snapshot->AddElement(depth);
    if (!e) return;
    e->ElementType = SnapshotElement::Type_Place;
  }
  e->SetAllSlots(tag);
  e->Frame = int32_t(frame);
  e->Markers |= SnapshotElement::Marker_PlaceObject;
}

void AddRemoval(TimelineSnapshot* snapshot, int32_t depth, uint32_t frame) {
  (void)frame;
  size_t index = 0;
  // The last element at the depth is dropped whatever its type, so repeated removals collapse into
  // one.
  if (SnapshotElement* e = snapshot->FindLast(depth, &index)) {
    const bool placed = e->ElementType == SnapshotElement::Type_Place;
    snapshot->RemoveElement(index);
    // A place and its removal inside the range cancel out. (The event-handler hook of the
    // removed element's base tag has nothing to do in this kit.)
    if (placed) return;
  }
  // A standalone removal element is recorded only in mode 0.
  if (snapshot->GetMode() != 0) return;
  if (SnapshotElement* e = snapshot->AddElement(depth)) {
    e->ElementType = SnapshotElement::Type_Remove;
    e->Markers = SnapshotElement::Marker_Removed;
  }
}

}  // namespace

// --- PlaceData -------------------------------------------------------------------------------

PlaceData& PlaceData::operator=(const PlaceData& other) {
  // Self-assignment returns early. The filters go through SetFilters, so this object holds its own
  // reference to them.
  if (this == &other) return *this;
  ColorTransform = other.ColorTransform;
  Matrix = other.Matrix;
  Ratio = other.Ratio;
  Depth = other.Depth;
  CharacterId = other.CharacterId;
  ClassName = other.ClassName;
  ClipDepth = other.ClipDepth;
  Flags = other.Flags;
  BlendMode = other.BlendMode;
  Visible = other.Visible;
  EventHandlers = other.EventHandlers;
  Name = other.Name;
  Type = other.Type;
  SetFilters(other.filters_);
  return *this;
}

PlaceData::~PlaceData() {
  if (filters_) filters_->Release();
}

void PlaceData::SetFilters(Render::FilterSet* filters) {
  // The new set is referenced before the old one is released, so passing the set already held
  // keeps it alive; null just drops the current set.
  if (filters) filters->AddRef();
  if (filters_) filters_->Release();
  filters_ = filters;
}

bool PlaceObjectHasCxform(const uint8_t* body, uint32_t length) {
  // The id and depth are skipped and the MATRIX is read only to find where it ends; the reader
  // then moves to the next byte boundary, where a CXFORM would start.
  MemoryBitReader reader(body, length);
  reader.ReadU16();
  reader.ReadU16();
  Render::Matrix2x4 matrix;
  reader.ReadMatrix(&matrix);
  reader.Align();
  // E.g. a body whose matrix ends at byte 5 has a CXFORM only if it is at least 7 bytes long.
  return reader.GetByteOffset() + 2 <= length;
}

// --- Place tags ------------------------------------------------------------------------------

void PlaceTag::Execute(TimelineContainer* container) {
  PlaceData data;
  // The result of Unpack is not checked: a tag with neither character nor move unpacks as an add
  // and still reaches the container.
  Unpack(&data);
  switch (data.Type) {
    case PlaceData::Place_Add:
      container->AddDisplayObject(data, NameOrEmpty(data), data.EventHandlers, -1, TimelineContainer::Placed_Normal);
      break;
    case PlaceData::Place_Move:
      container->MoveDisplayObject(data);
      break;
    case PlaceData::Place_Replace:
      container->ReplaceDisplayObject(data, NameOrEmpty(data), data.EventHandlers);
      break;
  }
}

bool PlaceObjectTag::Unpack(PlaceData* out) const {
  MemoryBitReader reader(GetBytes(), length_);
  // PlaceObject always carries character, depth and matrix. Its colour transform has no alpha and
  // is read only when the loader found room for it.
  out->Flags = PlaceData::Has_CharacterId | PlaceData::Has_Depth | PlaceData::Has_Matrix;
  out->Type = PlaceData::Place_Add;
  out->Name = nullptr;
  out->EventHandlers = nullptr;
  out->CharacterId = reader.ReadU16();
  out->Depth = reader.ReadU16();
  reader.ReadMatrix(&out->Matrix);
  if (hasCxform_) {
    reader.ReadCxformRgb(&out->ColorTransform);
    out->Flags |= PlaceData::Has_Cxform;
  }
  return true;
}

uint16_t PlaceObjectTag::GetPlaceFlags() const {
  return hasCxform_ ? (PlaceFlag_HasCharacter | PlaceFlag_HasMatrix | PlaceFlag_HasCxform | PlaceFlag_Move)
                    : (PlaceFlag_HasCharacter | PlaceFlag_HasMatrix | PlaceFlag_Move);
}

void PlaceObjectTag::AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) {
  const uint8_t* data = GetBytes();
  // The depth is the little-endian word after the character id; a body shorter than four bytes
  // gives depth 0.
  const int32_t depth = length_ >= 4 ? int32_t(data[2] | (data[3] << 8)) : 0;
  AddWholePlacement(snapshot, this, depth, frame);
}

void PlaceObject23Tag::ReadHead(uint8_t* first, uint8_t* second, uint32_t* bodyStart) const {
  const uint8_t* data = GetBytes();
  *first = length_ > 0 ? data[0] : 0;
  // The depth starts after the first flag byte, the handler room when bit 0x80 is set, and
  // PlaceObject3's second flag byte, e.g. a PlaceObject3 with clip actions has its second byte at
  // 9 and its depth at 10. Bytes past the body read as 0.
  uint32_t at = 1;
  if (*first & 0x80) at += kHandlerSlotSize;
  *second = 0;
  if (placeObject3_) {
    *second = at < length_ ? data[at] : 0;
    ++at;
  }
  *bodyStart = at;
}

bool PlaceObject23Tag::Unpack(PlaceData* out) const {
  uint8_t f = 0, g = 0;
  uint32_t start = 0;
  ReadHead(&f, &g, &start);
  const uint8_t* data = GetBytes();
  // Clamping to the length keeps the body length from wrapping when the head is longer than the
  // tag.
  const uint32_t bodyStart = start < length_ ? start : length_;
  MemoryBitReader reader(data + bodyStart, length_ - bodyStart);
  const uint8_t* body = data + bodyStart;
  const uint32_t bodyLength = length_ - bodyStart;

  // Fields follow in the file's order, each behind its flag bit. Flags are OR'ed into what `out`
  // already holds, so it should start without flags; Has_Depth is never set here.
  out->Depth = reader.ReadU16();
  if (placeObject3_ && (g & 0x08)) {
    out->ClassName = ReadNameInPlace(reader, body, bodyLength);
    out->Flags |= PlaceData::Has_ClassName;
  }
  if (f & 0x02) {
    out->CharacterId = reader.ReadU16();
    out->Flags |= PlaceData::Has_CharacterId;
  }
  if (f & 0x04) {
    reader.ReadMatrix(&out->Matrix);
    out->Flags |= PlaceData::Has_Matrix;
  }
  if (f & 0x08) {
    reader.ReadCxformRgba(&out->ColorTransform);
    out->Flags |= PlaceData::Has_Cxform;
  }
  if (f & 0x10) {
    // 0..65535 maps to 0..1, e.g. 32768 gives about 0.5.
    out->Ratio = float(reader.ReadU16()) / 65535.0f;
    out->Flags |= PlaceData::Has_Ratio;
  }
  if (f & 0x20) out->Name = ReadNameInPlace(reader, body, bodyLength);
  if (f & 0x40) {
    out->ClipDepth = reader.ReadU16();
    out->Flags |= PlaceData::Has_ClipDepth;
  }
  if (placeObject3_) {
    if (g & 0x01) {
      auto* filters = new Render::FilterSet();
      if (filters) {
        // A list that fails to read is discarded. On success `out` takes its own reference and the
        // local one is dropped.
        if (FilterListReader::ReadFilters(&reader, filters)) {
          out->SetFilters(filters);
          out->Flags |= PlaceData::Has_Filters;
        }
        filters->Release();
      }
    }
    if (g & 0x02) {
      const uint8_t blend = reader.ReadU8();
      // Values outside 1..14 fall back to 1, e.g. 0 and 15 both give 1.
      out->BlendMode = (blend >= 1 && blend <= 14) ? blend : 1;
      out->Flags |= PlaceData::Has_BlendMode;
    }
    if (g & 0x04) {
      // A value of 1 turns caching on, making an empty set when there is none; any other value
      // only switches caching off on a set that exists.
      const uint8_t cache = reader.ReadU8();
      if (cache == 1) {
        if (!out->GetFilters()) {
          if (auto* filters = new Render::FilterSet()) {
            out->SetFilters(filters);
            filters->Release();
          }
        }
        // A set made only for the switch must still reach the container.
        if (out->GetFilters()) {
          out->GetFilters()->SetCacheAsBitmap(true);
          out->Flags |= PlaceData::Has_Filters;
        }
      } else if (out->GetFilters()) {
        out->GetFilters()->SetCacheAsBitmap(false);
      }
    }
    if (g & 0x20) {
      out->Visible = reader.ReadU8();
      out->Flags |= PlaceData::Has_Visible;
    }
  }
  // Clip actions are an ActionScript 2 feature: their handlers are never decoded here.
  out->EventHandlers = nullptr;
  const bool hasCharacter = (f & 0x02) != 0;
  const bool move = (f & 0x01) != 0;
  // The type depends only on the character and move bits of the first flag byte.
  out->Type = PlaceTypeOf(uint16_t((hasCharacter ? PlaceFlag_HasCharacter : 0) | (move ? PlaceFlag_Move : 0)));
  return hasCharacter || move;
}

uint16_t PlaceObject23Tag::GetPlaceFlags() const {
  uint8_t f = 0, g = 0;
  uint32_t start = 0;
  ReadHead(&f, &g, &start);
  // 0x5F keeps the move, character, matrix, colour-transform, ratio and clip-depth bits of the
  // first byte. It drops the name (0x20) and clip-action (0x80) bits, whose values the place flags
  // reuse for filters and blend mode. E.g. a PlaceObject3 with character, ratio, filters and blend
  // gives 0x02|0x10|0x20|0x80.
  uint16_t flags = f & 0x5F;
  if (placeObject3_) {
    if (g & 0x01) flags |= PlaceFlag_HasFilters;
    if (g & 0x02) flags |= PlaceFlag_HasBlendMode;
  }
  return flags;
}

void PlaceObject23Tag::AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) {
  uint8_t f = 0, g = 0;
  uint32_t start = 0;
  ReadHead(&f, &g, &start);
  const uint8_t* data = GetBytes();
  // The depth is the word at the body start, or 0 when the tag is too short.
  const int32_t depth = start + 2 <= length_ ? int32_t(data[start] | (data[start + 1] << 8)) : 0;
  const uint32_t type = PlaceTypeOf(f);
  size_t index = 0;
  SnapshotElement* e = snapshot->FindLast(depth, &index);
  // A live element at this depth absorbs the tag. An add overwrites every slot, while a move or
  // replace sets only the slots its flags name. A replace turns a non-placement element into a
  // replace, but a placement stays a placement that takes the new character.
  if (e && !(e->Markers & SnapshotElement::Marker_Removed)) {
    if (type == PlaceData::Place_Add) {
      e->SetAllSlots(this);
    } else {
      if (type == PlaceData::Place_Replace && e->ElementType != SnapshotElement::Type_Place) {
        e->ElementType = SnapshotElement::Type_Replace;
      }
      e->SetSlotsByFlags(this, GetPlaceFlags());
    }
    e->Frame = int32_t(frame);
    return;
  }
  // With no element at the depth, or one that records a removal, the tag starts a new element of
  // its own type.
  e = snapshot->AddElement(depth);
  if (!e) return;
  e->ElementType = uint8_t(type);
  e->SetAllSlots(this);
  e->Frame = int32_t(frame);
}

bool PreparedPlaceTag::Unpack(PlaceData* out) const {
  *out = data_;
  return true;
}

void PreparedPlaceTag::Execute(TimelineContainer* container) {
  // A prepared placement has no name and no event handlers.
  container->AddDisplayObject(data_, "", nullptr, -1, TimelineContainer::Placed_Normal);
}

void PreparedPlaceTag::AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) {
  AddWholePlacement(snapshot, this, data_.Depth, frame);
}

// --- Remove and background tags --------------------------------------------------------------

void RemoveObjectTag::Read(MovieLoadTask* task) {
  // RemoveObject stores the character id before the depth.
  CharacterId = task->ReadU16();
  Depth = task->ReadU16();
}

void RemoveObjectTag::Execute(TimelineContainer* container) { container->RemoveDisplayObject(Depth, CharacterId); }

void RemoveObjectTag::AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) {
  AddRemoval(snapshot, Depth, frame);
}

void RemoveObject2Tag::Read(MovieLoadTask* task) { Depth = task->ReadU16(); }

void RemoveObject2Tag::Execute(TimelineContainer* container) {
  // RemoveObject2 carries no character id and passes kAnyCharacter in its place.
  container->RemoveDisplayObject(Depth, TimelineContainer::kAnyCharacter);
}

void RemoveObject2Tag::AddToTimelineSnapshot(TimelineSnapshot* snapshot, uint32_t frame) {
  AddRemoval(snapshot, Depth, frame);
}

void SetBackgroundColorTag::Execute(TimelineContainer* container) {
  // Once a background is set, later colour tags do nothing.
  if (container->IsBackgroundSet()) return;
  // The container's background alpha replaces the tag's alpha byte, clamped to 0..255. For
  // example, 0.5 gives 127.5, which rounds to 128, so 0xFF336699 becomes 0x80336699.
  const float alpha = container->GetBackgroundAlpha() * 255.0f;
  const float clamped = alpha >= 0.0f ? (alpha <= 255.0f ? alpha : 255.0f) : 0.0f;
  const uint32_t a = uint32_t(std::lround(clamped));
  container->SetBackgroundColor((Color & 0x00FFFFFFu) | (a << 24));
}

}  // namespace Calyxa::Orl
