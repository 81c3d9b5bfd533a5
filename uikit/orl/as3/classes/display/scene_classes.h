#pragma once
// flash.display.Scene and flash.display.FrameLabel: what MovieClip's scenes, currentScene and
// currentLabels hand out. A scene keeps the clip it describes (counted) and, for a main
// timeline's scene, the scene's index: its facts are read from the clip's timeline on each
// call, so a scene kept past its movie reads as empty instead of pointing into freed records.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa::Orl {
class Sprite;
}

namespace Calyxa::Orl::AS3 {

class SceneInstance : public ObjectInstance {
 public:
  explicit SceneInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  ~SceneInstance() override;
  // `scene` indexes the clip's scene records; -1 stands for the clip's whole timeline.
  void Bind(Sprite* clip, int32_t scene);
  Sprite* GetClip() const { return clip_; }
  int32_t GetSceneIndex() const { return scene_; }

 private:
  Sprite* clip_ = nullptr;
  int32_t scene_ = -1;
};

class FrameLabelInstance : public ObjectInstance {
 public:
  explicit FrameLabelInstance(InstanceTraits* traits);
  int32_t Frame = -1;
  ASString Name;
};

// A new Scene for the clip (scene -1: its whole timeline); false with the error pending.
bool MakeScene(VM& vm, Value& out, Sprite* clip, int32_t scene);
// The labels of a scene as an Array of new FrameLabels, frames 1-based within the scene.
bool MakeSceneLabels(VM& vm, Value& out, Sprite* clip, int32_t scene);

extern const ClassTypeRecord kSceneType;
extern const ClassTypeRecord kFrameLabelType;
extern const ClassInfoRecord kSceneClassInfo;
extern const ClassInfoRecord kFrameLabelClassInfo;
// The constant classes ActionScriptVersion (2, 3) and SWFVersion (1 to 9).
extern const ClassTypeRecord kActionScriptVersionType;
extern const ClassTypeRecord kSWFVersionType;
extern const ClassInfoRecord kActionScriptVersionClassInfo;
extern const ClassInfoRecord kSWFVersionClassInfo;

}  // namespace Calyxa::Orl::AS3
