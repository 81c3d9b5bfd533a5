#pragma once
// A button's definition: its records of characters per state, read from DefineButton and
// DefineButton2 tags and kept sorted by depth, with the button's options. Every movie also holds
// an empty one for scripts, and a DefineBinaryData tag leaves one in its id's place. The scaling
// grid is set by a DefineScalingGrid tag; a DefineButtonSound tag gives the sounds of the four
// state transitions. ActionScript 2 condition actions have no player here: they are read past.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/event_sound.h"

#include <cstdint>

namespace Calyxa::Render {
class FilterSet;
}

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

struct ButtonRecord {
  enum States : uint8_t { State_HitTest = 0x01, State_Down = 0x02, State_Over = 0x04, State_Up = 0x08 };

  ButtonRecord() { Matrix.SetIdentity(); }
  ButtonRecord(const ButtonRecord& other) { *this = other; }
  ButtonRecord& operator=(const ButtonRecord& other);
  ~ButtonRecord();

  Render::Matrix2x4 Matrix;
  Render::Cxform ColorTransform;
  Render::FilterSet* Filters = nullptr;  // counted, or none
  uint32_t CharacterId = 0x40000;
  uint16_t Depth = 0;
  uint32_t BlendMode = 0;  // 0 when the record has none, else 1..14
  uint8_t States = 0;
};

class ButtonDef : public CharacterDef {
 public:
  uint32_t GetResourceTypeCode() const override { return ResourceType_ButtonDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Button; }

  // The rest of a DefineButton (7), DefineButton2 (34) or DefineButtonSound (17) tag after the id.
  void Read(MovieLoadTask* task, uint32_t tagType);
  // One BUTTONRECORD; false at the end of the list.
  static bool ReadButtonRecord(ButtonRecord* record, MovieLoadTask* task, uint32_t tagType);
  // After the records of the same depth or below: equal depths keep their file order.
  bool InsertRecord(const ButtonRecord& record);

  uint32_t GetRecordCount() const { return uint32_t(records_.GetSize()); }
  const ButtonRecord& GetRecord(uint32_t index) const { return records_[index]; }
  bool IsTrackAsMenu() const { return trackAsMenu_; }

  // The transitions that have a sound: over to up, up to over, over to down, down to over.
  enum SoundTransition : int { Sound_RollOut = 0, Sound_RollOver = 1, Sound_Press = 2, Sound_Release = 3, kSoundCount = 4 };
  // The transition's sound (id 0 when it has none).
  const EventSound& GetSound(int transition) const { return sounds_[transition & 3]; }
  EventSound& EditSound(int transition) { return sounds_[transition & 3]; }

  // The scaling grid in twips, null until set.
  const RectF* GetScale9Grid() const { return scale9Grid_; }
  void SetScale9Grid(const RectF& grid) { StoreScale9Grid(&scale9Grid_, grid); }

 protected:
  ~ButtonDef() override {
    if (scale9Grid_) GlobalHeap->Free(scale9Grid_);
  }

 private:
  // The condition actions that follow the records: read past with the reason logged.
  void SkipActions(MovieLoadTask* task);
  // The four sounds of a DefineButtonSound; an entry cut short by the tag's end is dropped with
  // all that follow it.
  void ReadSounds(MovieLoadTask* task);

  ArrayBuf<ButtonRecord> records_;
  RectF* scale9Grid_ = nullptr;
  EventSound sounds_[kSoundCount];
  bool trackAsMenu_ = false;
};

// DefineButton (7) and DefineButton2 (34): the definition under its id, unless inside a sprite.
void Orl_ButtonLoader(MovieLoadTask* task, const TagInfo& info);
// DefineButtonSound (17): the sounds into the button defined under the tag's id; a tag naming no
// button is read past.
void Orl_ButtonSoundDefLoader(MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
