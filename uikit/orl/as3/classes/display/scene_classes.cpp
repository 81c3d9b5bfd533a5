/*
 * Provides the script classes Scene, FrameLabel, ActionScriptVersion and SWFVersion. A Scene holds
 * a counted reference to a sprite and a scene index. Its getters look up the timeline's scene
 * record on every read. An index below zero stands for the whole timeline as one nameless scene.
 * MakeScene and MakeSceneLabels build these objects for other code by constructing the built-in
 * classes by name, then filling or binding them. The version classes keep consecutive uints right
 * after the class object, and read-only member slots point at them.
 */
#include "uikit/orl/as3/classes/display/scene_classes.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/sprite.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

// Releases the reference that Bind took.
SceneInstance::~SceneInstance() {
  if (clip_) clip_->Release();
}

// Takes the new reference before releasing the old one, so rebinding the same clip never drops its
// count to zero in between.
void SceneInstance::Bind(Sprite* clip, int32_t scene) {
  if (clip) clip->AddRef();
  if (clip_) clip_->Release();
  clip_ = clip;
  scene_ = scene;
}

FrameLabelInstance::FrameLabelInstance(InstanceTraits* traits) : ObjectInstance(traits), Name(GetVM().GetBuiltin(0)) {}

namespace {

constexpr char kPackage[] = "flash.display";
constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);

// The scene record a scene stands for, or null for a whole-timeline scene (or a record gone).
const SceneInfo* RecordOf(const SceneInstance& scene) {
  // A clip with fewer scenes than the stored index also yields null, rather than reading past the
  // scene array.
  if (!scene.GetClip() || scene.GetSceneIndex() < 0) return nullptr;
  uint32_t count = 0;
  const SceneInfo* scenes = scene.GetClip()->GetTimeline().GetScenes(&count);
  return uint32_t(scene.GetSceneIndex()) < count ? &scenes[scene.GetSceneIndex()] : nullptr;
}

// Builds one FrameLabel and appends it to the array. It returns false if construction fails. A
// memory error is raised only when the append fails.
bool MakeFrameLabel(VM& vm, ArrayInstance* array, int32_t frame, const char* name) {
  bool ok = false;
  GcPtr<Object> made;
  vm.ConstructBuiltinInstance(ok, made, vm.MakeConstString("flash.display.FrameLabel"), 0, nullptr);
  auto* label = ok && made ? dynamic_cast<FrameLabelInstance*>(made.Get()) : nullptr;
  if (!label) return false;
  label->Frame = frame;
  label->Name = vm.MakeString(name);
  if (!array->Append(Value(made.Get()))) {
    vm.RaiseMemoryError();
    return false;
  }
  return true;
}

void SceneName(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<SceneInstance>(vm, thisValue);
  if (!self) return;
  const SceneInfo* record = RecordOf(*self);
  // A whole-timeline scene, or one whose record is gone, reads as an empty name.
  result.AssignString(vm.MakeString(record ? record->Name.ToCStr() : ""));
}

void SceneFrames(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<SceneInstance>(vm, thisValue);
  if (!self) return;
  const SceneInfo* record = RecordOf(*self);
  if (record) {
    result.SetSInt32(int32_t(record->FrameCount));
  } else {
    // With no record, a whole-timeline scene reports the clip's frame count. A scene index with no
    // record, or a scene with no clip, reports 0.
    result.SetSInt32(self->GetClip() && self->GetSceneIndex() < 0 ? int32_t(self->GetClip()->GetFrameCount()) : 0);
  }
}

void SceneLabels(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<SceneInstance>(vm, thisValue)) {
    MakeSceneLabels(vm, result, self->GetClip(), self->GetSceneIndex());
  }
}

void LabelFrame(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<FrameLabelInstance>(vm, thisValue)) result.SetSInt32(self->Frame);
}

void LabelName(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<FrameLabelInstance>(vm, thisValue)) result.AssignString(self->Name);
}

const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kStringResult[1] = {&kStringType};
const ClassTypeRecord* const kArrayResult[1] = {&kArrayType};

const MethodThunkEntry kSceneMethods[] = {
    {&SceneLabels, kArrayResult, "labels", nullptr, kGetter, nullptr},
    {&SceneName, kStringResult, "name", nullptr, kGetter, nullptr},
    {&SceneFrames, kIntResult, "numFrames", nullptr, kGetter, nullptr},
};

const MethodThunkEntry kFrameLabelMethods[] = {
    {&LabelFrame, kIntResult, "frame", nullptr, kGetter, nullptr},
    {&LabelName, kStringResult, "name", nullptr, kGetter, nullptr},
};

// The instance traits are built over SceneInstance, which lets MakeScene's dynamic_cast find the
// scene it constructs.
GcPtr<ClassTraits>& SceneFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<SceneInstance>>(out, vm, kSceneClassInfo, 0);
}

GcPtr<ClassTraits>& FrameLabelFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<FrameLabelInstance>>(out, vm, kFrameLabelClassInfo, 0);
}

// ActionScriptVersion and SWFVersion: read-only uints after the class object's fields, numbered
// from First in the members' (alphabetical) order.
constexpr unsigned kNumbers = sizeof(Class);
// Writes Count uints starting at sizeof(Class) bytes into the object, with values First, First+1
// and so on. Numbered(i) points member i at the same place. For SWFVersion, FLASH9 is member 8 at
// offset kNumbers+32 and holds 1+8=9.
template <uint32_t First, unsigned Count>
class NumberedConstants : public Class {
 public:
  explicit NumberedConstants(ClassTraits* traits) : Class(traits) {
    auto* values = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(this) + kNumbers);
    for (unsigned i = 0; i < Count; ++i) values[i] = First + i;
  }
};

// Each constant takes four bytes, so member i sits at kNumbers+4*i.
constexpr uint32_t Numbered(unsigned i) { return PackMember(kNumbers + 4 * i, Storage_UInt, true); }

const MemberSlotEntry kScriptVersionMembers[] = {
    {"ACTIONSCRIPT2", nullptr, Numbered(0)},
    {"ACTIONSCRIPT3", nullptr, Numbered(1)},
};
const MemberSlotEntry kSwfVersionMembers[] = {
    {"FLASH1", nullptr, Numbered(0)}, {"FLASH2", nullptr, Numbered(1)}, {"FLASH3", nullptr, Numbered(2)},
    {"FLASH4", nullptr, Numbered(3)}, {"FLASH5", nullptr, Numbered(4)}, {"FLASH6", nullptr, Numbered(5)},
    {"FLASH7", nullptr, Numbered(6)}, {"FLASH8", nullptr, Numbered(7)}, {"FLASH9", nullptr, Numbered(8)},
};

GcPtr<ClassTraits>& ScriptVersionFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // First is 2, so ACTIONSCRIPT2 reads 2 and ACTIONSCRIPT3 reads 3.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, NumberedConstants<2, 2>>(out, vm, kActionScriptVersionClassInfo, 0);
}

GcPtr<ClassTraits>& SwfVersionFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, NumberedConstants<1, 9>>(out, vm, kSWFVersionClassInfo, 0);
}

}  // namespace

// On failure it returns false and leaves out as it was.
bool MakeScene(VM& vm, Value& out, Sprite* clip, int32_t scene) {
  bool ok = false;
  GcPtr<Object> made;
  vm.ConstructBuiltinInstance(ok, made, vm.MakeConstString("flash.display.Scene"), 0, nullptr);
  auto* instance = ok && made ? dynamic_cast<SceneInstance*>(made.Get()) : nullptr;
  if (!instance) return false;
  instance->Bind(clip, scene);
  out = Value(made.Get());
  return true;
}

// Sets out to the new array before filling it. A null clip or an out-of-range scene yields an
// empty array. A failure partway returns false with the entries made so far. Scene labels are
// counted from the scene's first frame: "end" at zero-based frame 5 in a scene at offset 3 gives
// 5-3+1=3. Whole-timeline labels use frame+1, and frames with no labels are skipped.
bool MakeSceneLabels(VM& vm, Value& out, Sprite* clip, int32_t scene) {
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) return false;
  out = Value(made.Get());
  if (!clip) return true;
  const TimelineDef timeline = clip->GetTimeline();
  uint32_t count = 0;
  const SceneInfo* scenes = timeline.GetScenes(&count);
  if (scene >= 0) {
    if (uint32_t(scene) >= count) return true;
    const SceneInfo& record = scenes[scene];
    for (size_t i = 0; i < record.Labels.GetSize(); ++i) {
      const SceneLabel& label = record.Labels[i];
      if (!MakeFrameLabel(vm, array, int32_t(label.Frame) - int32_t(record.Offset) + 1, label.Name.ToCStr())) return false;
    }
    return true;
  }
  const uint32_t frames = timeline.GetFrameCount();
  for (uint32_t frame = 0; frame < frames; ++frame) {
    ArrayBuf<String> labels;
    if (!timeline.GetFrameLabels(frame, &labels)) continue;
    for (size_t i = 0; i < labels.GetSize(); ++i) {
      if (!MakeFrameLabel(vm, array, int32_t(frame) + 1, labels[i].ToCStr())) return false;
    }
  }
  return true;
}

const ClassTypeRecord kSceneType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(SceneInstance)), 0, 0,
                                    uint16_t(std::size(kSceneMethods)), 0, "Scene", kPackage, &kObjectType,
                                    kNoInterfaces};
const ClassInfoRecord kSceneClassInfo = {&kSceneType, &SceneFactory, nullptr, nullptr, kSceneMethods, nullptr};

const ClassTypeRecord kFrameLabelType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(FrameLabelInstance)), 0, 0,
                                         uint16_t(std::size(kFrameLabelMethods)), 0, "FrameLabel", kPackage, &kObjectType,
                                         kNoInterfaces};
const ClassInfoRecord kFrameLabelClassInfo = {&kFrameLabelType, &FrameLabelFactory, nullptr, nullptr, kFrameLabelMethods,
                                              nullptr};

// Both version classes are final and have members but no methods; their member tables go in the
// class info's fourth slot.
const ClassTypeRecord kActionScriptVersionType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0,
                                                  uint16_t(std::size(kScriptVersionMembers)), 0, 0, "ActionScriptVersion",
                                                  kPackage, &kObjectType, kNoInterfaces};
const ClassInfoRecord kActionScriptVersionClassInfo = {&kActionScriptVersionType, &ScriptVersionFactory, nullptr, kScriptVersionMembers,
                                                       nullptr, nullptr};

const ClassTypeRecord kSWFVersionType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0,
                                         uint16_t(std::size(kSwfVersionMembers)), 0, 0, "SWFVersion", kPackage, &kObjectType,
                                         kNoInterfaces};
const ClassInfoRecord kSWFVersionClassInfo = {&kSWFVersionType, &SwfVersionFactory, nullptr, kSwfVersionMembers, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
