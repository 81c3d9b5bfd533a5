/*
 * Parses button tags into ButtonDef objects and registers them. Orl_ButtonLoader reads the id,
 * makes a ButtonDef and calls Read. For tags 7 and 34, Read takes BUTTONRECORDs one at a time
 * through ReadButtonRecord, files each by depth with InsertRecord, then logs why any condition
 * actions go unplayed. For tag 17 it fills the four transition sounds, which
 * Orl_ButtonSoundDefLoader also reaches for a button already registered. Each record holds a
 * counted reference to its filter set, which the assignment and destructor keep balanced.
 */
#include "uikit/orl/display/button_def.h"

#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/text/filter_list_reader.h"
#include "uikit/render/context/filter_set.h"

namespace Calyxa::Orl {

// Self-assignment returns early. Otherwise the new set is counted before the old one is released,
// so when both records share one FilterSet its count never reaches zero in between.
ButtonRecord& ButtonRecord::operator=(const ButtonRecord& other) {
  if (this == &other) return *this;
  if (other.Filters) other.Filters->AddRef();
  if (Filters) Filters->Release();
  Matrix = other.Matrix;
  ColorTransform = other.ColorTransform;
  Filters = other.Filters;
  CharacterId = other.CharacterId;
  Depth = other.Depth;
  BlendMode = other.BlendMode;
  States = other.States;
  return *this;
}

ButtonRecord::~ButtonRecord() {
  if (Filters) Filters->Release();
}

bool ButtonDef::ReadButtonRecord(ButtonRecord* record, MovieLoadTask* task, uint32_t tagType) {
  Stream& in = task->GetStream();
  in.Align();
  const uint32_t flags = in.ReadU8();
  if (flags == 0) return false;
  // Flag bits 0x01..0x08 map onto the States enum in reverse order: flags 0x08 becomes
  // State_HitTest (0x01), and flags 0x09 becomes State_HitTest | State_Up (0x09).
  record->States = uint8_t(((flags & 0x08) ? ButtonRecord::State_HitTest : 0) | ((flags & 0x04) ? ButtonRecord::State_Down : 0) |
                           ((flags & 0x02) ? ButtonRecord::State_Over : 0) | ((flags & 0x01) ? ButtonRecord::State_Up : 0));
  record->CharacterId = in.ReadU16();
  record->Depth = in.ReadU16();
  in.ReadMatrix(&record->Matrix);
  // Only DefineButton2 records carry a colour transform; DefineButton records keep the default
  // Cxform.
  if (tagType == 34) in.ReadCxformRgba(&record->ColorTransform);
  if (flags & 0x10) {
    auto* set = new Render::FilterSet;
    // A filter list that fails to read is released and leaves the record as it was; a set already
    // on the record is released before the new one replaces it.
    if (set && FilterListReader::ReadFilters(&in, set)) {
      if (record->Filters) record->Filters->Release();
      record->Filters = set;
    } else if (set) {
      set->Release();
    }
  }
  if (flags & 0x20) {
    const uint32_t blend = in.ReadU8();
    // Values outside 1..14 become 1, so 0 stays reserved for records with no blend byte: 15 reads
    // as 1, and 5 as 5.
    record->BlendMode = blend >= 1 && blend <= 14 ? blend : 1;
  }
  return true;
}

// Scans to the first record deeper than the new one, then shifts the tail up by one. Depths 3, 1,
// 3, 2 in file order end as 1, 2, 3, 3, with the two 3s still in file order. A failed Resize
// returns false before anything moves.
bool ButtonDef::InsertRecord(const ButtonRecord& record) {
  size_t at = 0;
  const size_t count = records_.GetSize();
  while (at < count && records_[at].Depth <= record.Depth) ++at;
  if (!records_.Resize(count + 1)) return false;
  for (size_t i = count; i > at; --i) records_[i] = records_[i - 1];
  records_[at] = record;
  return true;
}

// Only logs and reads nothing. An ActionScript 3 movie gets the AS3 message; otherwise a movie
// without AS2 support gets the other one; otherwise nothing is logged.
void ButtonDef::SkipActions(MovieLoadTask* task) {
  LoadStates* states = task->GetLoadStates();
  if (task->IsActionScript3()) {
    states->LogError("Orl_ButtonLoader - AS3 Button shouldn't have AS2 actions. Skipped.");
  } else if (!states->GetAS2Support()) {
    states->LogError("Orl_ButtonLoader - AS2 support is not installed. Actions are skipped.");
  }
}

void ButtonDef::Read(MovieLoadTask* task, uint32_t tagType) {
  Stream& in = task->GetStream();
  if (tagType == 7 || tagType == 34) {
    uint32_t actionOffset = 0;
    // Only DefineButton2 has the track-as-menu byte and the action offset before its records.
    if (tagType == 34) {
      trackAsMenu_ = in.ReadU8() != 0;
      actionOffset = in.ReadU16();
    }
    // A record takes at least six bytes (flags, id, depth, an empty matrix): fewer left can only
    // be the end flag or a record cut short, which is dropped.
    while (!in.HasReadPastEnd() && task->GetBytesLeftInTag() >= 6) {
      ButtonRecord next;
      // A zero flags byte ends the list, and a record that ran past the stream's end is not
      // inserted.
      if (!ReadButtonRecord(&next, task, tagType) || in.HasReadPastEnd()) break;
      InsertRecord(next);
    }
    // DefineButton always has actions after its records; DefineButton2 has them only when the
    // offset is nonzero.
    if (tagType == 7 || actionOffset != 0) SkipActions(task);
    return;
  }
  if (tagType == 17) {
    // Sounds are stored even when no audio library is set; only a message is logged.
    ReadSounds(task);
    if (!task->GetLoadStates()->GetAudio()) {
      task->GetLoadStates()->LogMessage(0x24000, "ButtonDef::Read - Audio library is not set. Skipping sound definitions.");
    }
  }
}

void ButtonDef::ReadSounds(MovieLoadTask* task) {
  Stream& in = task->GetStream();
  // Each part is read only when the tag still holds it, so that a cut-short entry never takes
  // bytes of the next tag or a garbage envelope count.
  auto has = [task](uint32_t bytes) { return task->GetBytesLeftInTag() >= bytes; };
  // All four entries are cleared first, so a transition that the tag leaves out or cuts short has
  // SoundId 0.
  for (int i = 0; i < kSoundCount; ++i) {
    EventSound& sound = sounds_[i];
    sound.SoundId = 0;
    sound.Info.Envelope.Resize(0);
  }
  for (int i = 0; i < kSoundCount; ++i) {
    if (!has(2)) return;
    const uint16_t id = in.ReadU16();
    // An id of 0 marks a transition with no sound, and no info bytes follow it.
    if (id == 0) continue;
    if (!has(1)) return;
    EventSound& sound = sounds_[i];
    SoundInfo& info = sound.Info;
    info.Flags = in.ReadU8() & 0x3F;
    if (info.Flags & SoundInfo::Flag_HasInPoint) {
      if (!has(4)) return;
      info.InPoint = in.ReadU32();
    }
    if (info.Flags & SoundInfo::Flag_HasOutPoint) {
      if (!has(4)) return;
      info.OutPoint = in.ReadU32();
    }
    if (info.Flags & SoundInfo::Flag_HasLoops) {
      if (!has(2)) return;
      info.LoopCount = in.ReadU16();
    }
    if (info.Flags & SoundInfo::Flag_HasEnvelope) {
      if (!has(1)) return;
      const uint32_t points = in.ReadU8();
      // Each envelope point takes eight bytes (a 32-bit position and two 16-bit levels), so three
      // points need 24 bytes. The count is at most 255, so the product cannot overflow.
      if (!has(points * 8) || !info.Envelope.Resize(points)) {
        info.Envelope.Resize(0);
        return;
      }
      for (uint32_t p = 0; p < points; ++p) {
        info.Envelope[p].Position44 = in.ReadU32();
        info.Envelope[p].LeftLevel = in.ReadU16();
        info.Envelope[p].RightLevel = in.ReadU16();
      }
    }
    if (in.HasReadPastEnd()) {
      info.Envelope.Resize(0);
      return;
    }
    // Complete: only now does the transition have a sound.
    sound.SoundId = id;
  }
}

void Orl_ButtonLoader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  // The definition is allocated on the load data's heap; a null result ends the tag.
  auto* def = new (task->GetLoadData()->GetHeap()) ButtonDef;
  if (!def) return;
  def->SetId(id);
  def->Read(task, info.TagType);
  // Only the root tag list registers the definition. In every case the loader's own reference is
  // released once reading ends.
  if (task->GetTagListSelector() == MovieLoadTask::List_Root) task->GetDataDef()->AddResource(id, def);
  def->Release();
}

}  // namespace Calyxa::Orl

namespace Calyxa::Orl {

void Orl_ButtonSoundDefLoader(MovieLoadTask* task, const TagInfo& info) {
  // Fewer than two bytes cannot hold the id, so the tag is left unread.
  if (task->GetBytesLeftInTag() < 2) return;
  const uint32_t id = task->ReadU16();
  ResourceHandle handle;
  if (!task->GetDataDef()->GetResourceHandle(id, &handle)) return;
  Resource* resource = handle.GetResource();
  // An id naming no resource, or a resource that is not a button, leaves the rest of the tag
  // unread.
  if (!resource || resource->GetResourceTypeCode() != ResourceType_ButtonDef) return;
  // With tag type 17, Read goes to ReadSounds.
  static_cast<ButtonDef*>(resource)->Read(task, info.TagType);
}

}  // namespace Calyxa::Orl
