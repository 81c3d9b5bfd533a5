/*
 * Implements ZnxAnimCurve as ZnxAnimCurveWqFCurve, an object wrapper around an AnimCurveCore
 * engine held in mCore that Construct creates and Destruct destroys. Registration redirects
 * ZnxAnimCurve's allocator to this class, shares its class id and installs the default key
 * implementation hooks. Key calls forward to the engine; calls taking a key index go through
 * CoreFor, so an index outside the keys or a missing engine gives a fallback such as 0, infinite
 * time or cubic and automatic flags. Extrapolation settings live on the object and are pushed into
 * the engine each time GetCurveCore is called, which CopyFrom and CreateTimeWarpChannel depend on.
 * Attribute edits go through ChangeAttributes, which gives the edited key its own attribute record
 * so keys sharing one are not changed.
 */
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"

#include <new>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_edit_epoch.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_anim_curve_key_impl.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimCurveWqFCurve)

ZnxClassId ZnxAnimCurve::ClassId;

ZnxAnimCurve* ZnxAnimCurve::Create(ZnxObject* container, const char* name) {
  // A null container gives no curve; otherwise the container's manager builds the curve under it.
  if (!container) return nullptr;
  return static_cast<ZnxAnimCurve*>(
      ZnxCreateObject(ClassId, container->GetManager(), container, name));
}

ZnxAnimCurve* ZnxAnimCurve::Create(ZnxManager* manager, const char* name) {
  return static_cast<ZnxAnimCurve*>(ZnxCreateObject(ClassId, manager, nullptr, name));
}

namespace {

constexpr uint32_t kInterpolationMask = CurveKeyFlag::kInterpolationMask;

// Null when the wrapper's implementation is missing or is not the default kind, which makes the
// wrapper-based KeyAdd return -1 and KeySet return false.
const ZnxAnimCurveKeyDefaultImpl* RecordHolder(const ZnxAnimCurveKey& key) {
  return dynamic_cast<const ZnxAnimCurveKeyDefaultImpl*>(key.GetImpl());
}

// The time comes from the argument rather than the record, so each caller decides which time the
// engine stores.
CurveKeyRecord ToCoreRecord(const ZnxAnimCurveKeyRecord& from, ZnxTime time) {
  CurveKeyRecord record;
  record.time = time;
  record.value = from.mValue;
  record.flags = from.mFlags;
  record.data0 = from.mData0;
  record.data1 = from.mData1;
  record.data2 = from.mData2;
  record.data3 = from.mData3;
  return record;
}

}  // namespace

// ---- registration and life -----------------------------------------------------------------

void ZnxAnimCurveWqFCurve::CompleteRegistration(ZnxManager* manager) {
  // With the allocator overridden, ZnxAnimCurve::Create builds this class; both class id handles
  // then share the id and each gets the name prefix.
  manager->OverrideClassAllocator(ZnxAnimCurve::ClassId, &ZnxAnimCurveWqFCurve::Allocate);
  ClassId = ZnxAnimCurve::ClassId;
  ZnxAnimCurve::ClassId.SetNamePrefix("AnimCurve::");
  ClassId.SetNamePrefix("AnimCurve::");
  // Installs the default key hooks, replacing any hooks set before registration.
  ZnxAnimCurveKey::SetImplementationHooks(&ZnxAnimCurveKeyDefaultImpl::CreateHook,
                                          &ZnxAnimCurveKeyDefaultImpl::CloneHook,
                                          &ZnxAnimCurveKeyDefaultImpl::DestroyHook);
}

void ZnxAnimCurveWqFCurve::Construct(const ZnxObject* source) {
  ZnxAnimCurveBase::Construct(source);
  // The base object is constructed before the engine is made.
  mCore = CreateCurveCore();
}

void ZnxAnimCurveWqFCurve::Destruct(bool recursive) {
  // The engine is destroyed and the pointer cleared before the object itself is torn down.
  DestroyCurveCore(mCore);
  mCore = nullptr;
  ZnxObject::Destruct(recursive);
}

ZnxObject& ZnxAnimCurveWqFCurve::Copy(const ZnxObject& source) {
  // A source of another class leaves this curve unchanged.
  if (HasSameClassAs(&source)) CopyFrom(static_cast<const ZnxAnimCurve&>(source), true);
  return *this;
}

void ZnxAnimCurveWqFCurve::CopyFrom(const ZnxAnimCurve& source, bool withKeys) {
  if (&source == this) return;
  // The base copy brings the object-level settings, which is why a copy without keys still gets
  // the extrapolation.
  ZnxAnimCurveBase::Copy(source);
  // The source hands its extrapolation to its engine before the engine is copied.
  AnimCurveCore* sourceCore = const_cast<ZnxAnimCurve&>(source).GetCurveCore();
  // Keys come over only when withKeys is set; if either side lacks an engine only the object-level
  // settings are copied.
  if (mCore && sourceCore) mCore->CopyFrom(*sourceCore, withKeys);
}

void ZnxAnimCurveWqFCurve::SetCurveCore(AnimCurveCore* core) {
  // The curve takes ownership of the new engine and destroys the old one unless it is the same;
  // null leaves the curve without an engine.
  if (core != mCore) DestroyCurveCore(mCore);
  mCore = core;
  // Playback copies name the engine they were made from: they are checked again.
  CurveAdvanceEditEpoch();
}

AnimCurveCore* ZnxAnimCurveWqFCurve::GetCurveCore() {
  SyncExtrapolation();
  return mCore;
}

void ZnxAnimCurveWqFCurve::SyncExtrapolation() {
  if (!mCore) return;
  mCore->SetPreExtrapolation(GetPreExtrapolation());
  mCore->SetPreExtrapolationCount(GetPreExtrapolationCount());
  mCore->SetPostExtrapolation(GetPostExtrapolation());
  mCore->SetPostExtrapolationCount(GetPostExtrapolationCount());
}

void ZnxAnimCurveWqFCurve::SetColor(const float* rgb) {
  if (mCore) mCore->SetColor(rgb);
}

const float* ZnxAnimCurveWqFCurve::GetColor() const { return mCore ? mCore->GetColor() : nullptr; }

AnimCurveCore* ZnxAnimCurveWqFCurve::CoreFor(int32_t index) const {
  // A bounds check: with two keys, indices 0 and 1 give the engine while -1 and 2 give null.
  return mCore && index >= 0 && index < mCore->GetKeyCount() ? mCore : nullptr;
}

// ---- keys ----------------------------------------------------------------------------------

void ZnxAnimCurveWqFCurve::KeyClear() {
  if (mCore) mCore->KeyClear();
}

int32_t ZnxAnimCurveWqFCurve::KeyGetCount() const { return mCore ? mCore->GetKeyCount() : 0; }

int32_t ZnxAnimCurveWqFCurve::KeyAdd(ZnxTime time, const ZnxAnimCurveKey& key, int32_t* last) {
  // No engine gives 0 before the wrapper is looked at; the time argument, not the wrapper's own
  // time, is stored.
  if (!mCore) return 0;
  const ZnxAnimCurveKeyDefaultImpl* holder = RecordHolder(key);
  if (!holder) return -1;
  return mCore->KeyAdd(time, ToCoreRecord(holder->GetRecord(), time), last);
}

bool ZnxAnimCurveWqFCurve::KeySet(int32_t index, const ZnxAnimCurveKey& key) {
  // Uses the wrapper's own time, which the engine refuses if it breaks the key order.
  const ZnxAnimCurveKeyDefaultImpl* holder = RecordHolder(key);
  if (!mCore || !holder) return false;
  return mCore->KeySet(index, ToCoreRecord(holder->GetRecord(), key.GetTime()));
}

int32_t ZnxAnimCurveWqFCurve::KeyAdd(ZnxTime time, const CurveKeyRecord& record, int32_t* last) {
  // These record forms skip CoreFor and leave index checks to the engine.
  return mCore ? mCore->KeyAdd(time, record, last) : 0;
}

bool ZnxAnimCurveWqFCurve::KeySet(int32_t index, const CurveKeyRecord& record) {
  return mCore && mCore->KeySet(index, record);
}

int32_t ZnxAnimCurveWqFCurve::KeyAdd(ZnxTime time, int32_t* last) {
  // A key with default attributes: value 0, cubic, automatic tangents; an existing key at the same
  // time is replaced by it.
  CurveKeyRecord record;
  record.time = time;
  record.SetAttributes(CurveKeyAttributes::DefaultValues());
  return KeyAdd(time, record, last);
}

bool ZnxAnimCurveWqFCurve::KeySet(int32_t index, ZnxTime time, float value,
                                  uint32_t interpolation, uint32_t tangentMode, float data0,
                                  float data1, uint32_t weightedMode, float weight0, float weight1,
                                  float velocity0, float velocity1) {
  // Only existing keys can be rewritten.
  AnimCurveCore* core = CoreFor(index);
  return core && core->KeySetFull(index, time, value, interpolation, tangentMode, data0, data1,
                                  weightedMode, weight0, weight1, velocity0, velocity1);
}

bool ZnxAnimCurveWqFCurve::KeySetTCB(int32_t index, ZnxTime time, float value, float tension,
                                     float continuity, float bias) {
  AnimCurveCore* core = CoreFor(index);
  return core && core->KeySetTCB(index, time, value, tension, continuity, bias);
}

bool ZnxAnimCurveWqFCurve::KeyRemove(int32_t start, int32_t end) {
  return mCore && mCore->KeyRemoveRange(start, end);
}

bool ZnxAnimCurveWqFCurve::KeyRemove(int32_t index) { return mCore && mCore->KeyRemove(index); }

ZnxTime ZnxAnimCurveWqFCurve::KeyGetTime(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  // A missing key or engine gives infinite time.
  return core ? core->GetKeyTime(index) : ZnxTime(ZnxTime::kInfinite);
}

bool ZnxAnimCurveWqFCurve::KeySetTime(int32_t index, ZnxTime time) {
  // The engine refuses a time that would put the key out of order.
  return mCore && mCore->KeySetTime(index, time);
}

int32_t ZnxAnimCurveWqFCurve::KeyInsert(ZnxTime time, int32_t* last) {
  return mCore ? mCore->KeyInsert(time, last) : 0;
}

double ZnxAnimCurveWqFCurve::KeyFind(ZnxTime time, int32_t* last) {
  return mCore ? mCore->KeyFind(time, last) : -1.0;
}

bool ZnxAnimCurveWqFCurve::KeyScaleValue(float factor) {
  return mCore && mCore->KeyScaleValue(false, factor);
}

bool ZnxAnimCurveWqFCurve::KeyScaleValueAndTangent(float factor) {
  return mCore && mCore->KeyScaleValueAndTangent(false, factor);
}

void ZnxAnimCurveWqFCurve::ResizeKeyBuffer(int32_t count) {
  if (mCore) mCore->ReserveKeys(count);
}

void ZnxAnimCurveWqFCurve::KeyModifyBegin() {
  if (mCore) mCore->BeginKeyModify();
}

void ZnxAnimCurveWqFCurve::KeyModifyEnd() {
  if (mCore) mCore->EndKeyModify();
}

// An index outside the keys gives a default wrapper; otherwise every record field is copied in,
// when the hooks give a default implementation.
ZnxAnimCurveKey ZnxAnimCurveWqFCurve::KeyGet(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  if (!core) return ZnxAnimCurveKey();
  const CurveKeyRecord from = core->GetKey(index);
  ZnxAnimCurveKey key(from.time);
  if (auto* holder = dynamic_cast<ZnxAnimCurveKeyDefaultImpl*>(key.GetImpl())) {
    ZnxAnimCurveKeyRecord& record = holder->GetRecord();
    record.mTime = from.time;
    record.mValue = from.value;
    record.mFlags = from.flags;
    record.mData0 = from.data0;
    record.mData1 = from.data1;
    record.mData2 = from.data2;
    record.mData3 = from.data3;
  }
  return key;
}

float ZnxAnimCurveWqFCurve::KeyGetValue(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->GetKeyValue(index) : 0.0f;
}

void ZnxAnimCurveWqFCurve::KeySetValue(int32_t index, float value) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetValue(index, value);
}

void ZnxAnimCurveWqFCurve::KeyIncValue(int32_t index, float delta) {
  // Read, change, write: a value of 2 with delta 0.5 becomes 2.5.
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetValue(index, core->GetKeyValue(index) + delta);
}

void ZnxAnimCurveWqFCurve::KeyMultValue(int32_t index, float factor) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetValue(index, core->GetKeyValue(index) * factor);
}

// ---- key attributes ------------------------------------------------------------------------

template <typename Change>
void ZnxAnimCurveWqFCurve::ChangeAttributes(int32_t index, Change change) {
  // Applies the change to a copy of the key's current attributes; when nothing differs it returns
  // early, so no private record is made, the cache is kept and no change is reported.
  AnimCurveCore* core = CoreFor(index);
  const CurveKeyAttributes* shared = core ? core->GetKeyAttributes(index) : nullptr;
  if (!shared) return;
  CurveKeyAttributes wanted = *shared;
  change(wanted);
  if (wanted.SameValues(*shared)) return;
  // Only this key changes, even when its record is shared with others.
  core->GetPrivateAttributes(index)->CopyValues(wanted);
  core->ClearCache();
  core->NotifyChange(CurveChange::kAttributes, index);
}

uint32_t ZnxAnimCurveWqFCurve::KeyGetInterpolation(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  // Without the key the answer is cubic, matching a default key.
  return core ? core->GetKeyFlags(index) & kInterpolationMask : CurveKeyFlag::kCubic;
}

void ZnxAnimCurveWqFCurve::KeySetInterpolation(int32_t index, uint32_t interpolation) {
  ChangeAttributes(index, [interpolation](CurveKeyAttributes& a) {
    const uint32_t current = a.flags & kInterpolationMask;
    // Asking for the current interpolation changes nothing, so weights survive.
    if (current == interpolation) return;
    // Leaving another mode for cubic clears the weighted and velocity flags, resets both weights
    // to the default and zeroes data3; a key that is already cubic keeps them.
    if (current != CurveKeyFlag::kCubic && interpolation == CurveKeyFlag::kCubic) {
      a.flags &= ~(CurveKeyFlag::kWeightedMask | CurveKeyFlag::kVelocityMask);
      a.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
      a.data3 = 0;
    }
    // Only the interpolation bits are replaced; the other flags stay.
    a.flags = (a.flags & ~kInterpolationMask) | (interpolation & kInterpolationMask);
  });
}

uint32_t ZnxAnimCurveWqFCurve::KeyGetConstantMode(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  // Only the constant-next bit is returned, 0 when the key is missing.
  return core ? core->GetKeyFlags(index) & CurveKeyFlag::kConstantNext : 0;
}

void ZnxAnimCurveWqFCurve::KeySetConstantMode(int32_t index, uint32_t mode) {
  ChangeAttributes(index, [mode](CurveKeyAttributes& a) {
    a.flags = (a.flags & ~CurveKeyFlag::kConstantNext) | (mode & CurveKeyFlag::kConstantNext);
  });
}

uint32_t ZnxAnimCurveWqFCurve::KeyGetTangentMode(int32_t index, bool withOverrides) const {
  AnimCurveCore* core = CoreFor(index);
  if (!core) return CurveKeyFlag::kModeAuto;
  // withOverrides picks the wider tangent field mask instead of the mode mask alone.
  return core->GetKeyFlags(index) &
         (withOverrides ? CurveKeyFlag::kTangentFieldMask : CurveKeyFlag::kTangentModeMask);
}

void ZnxAnimCurveWqFCurve::KeySetTangentMode(int32_t index, uint32_t mode) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetTangentMode(index, mode, false);
}

void ZnxAnimCurveWqFCurve::KeySetTangentBreak(int32_t index, bool broken) {
  ChangeAttributes(index, [broken](CurveKeyAttributes& a) {
    a.flags = broken ? a.flags | CurveKeyFlag::kTangentBreak : a.flags & ~CurveKeyFlag::kTangentBreak;
  });
}

bool ZnxAnimCurveWqFCurve::KeyGetTangentBreak(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core && (core->GetKeyFlags(index) & CurveKeyFlag::kTangentBreak) != 0;
}

// ---- tangents ------------------------------------------------------------------------------

void ZnxAnimCurveWqFCurve::KeyMultDerivative(int32_t index, float factor) {
  AnimCurveCore* core = CoreFor(index);
  // A factor of 1 would not change the tangent, so the engine is not called.
  if (core && factor != 1.0f) core->KeyScaleTangent(index, factor);
}

float ZnxAnimCurveWqFCurve::KeyGetLeftDerivative(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetLeftDerivative(index) : 0.0f;
}

void ZnxAnimCurveWqFCurve::KeySetLeftDerivative(int32_t index, float derivative) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetLeftDerivative(index, derivative);
}

float ZnxAnimCurveWqFCurve::KeyGetLeftAuto(int32_t index, bool applyClamp) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetLeftAuto(index, applyClamp) : 0.0f;
}

ZnxAnimCurveTangentInfo ZnxAnimCurveWqFCurve::KeyGetLeftDerivativeInfo(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetLeftTangentInfo(index) : ZnxAnimCurveTangentInfo();
}

void ZnxAnimCurveWqFCurve::KeySetLeftDerivativeInfo(int32_t index,
                                                    const ZnxAnimCurveTangentInfo& info,
                                                    bool forceDerivative) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetLeftTangentInfo(index, info, forceDerivative);
}

float ZnxAnimCurveWqFCurve::KeyGetRightDerivative(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetRightDerivative(index) : 0.0f;
}

void ZnxAnimCurveWqFCurve::KeySetRightDerivative(int32_t index, float derivative) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetRightDerivative(index, derivative);
}

float ZnxAnimCurveWqFCurve::KeyGetRightAuto(int32_t index, bool applyClamp) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetRightAuto(index, applyClamp) : 0.0f;
}

ZnxAnimCurveTangentInfo ZnxAnimCurveWqFCurve::KeyGetRightDerivativeInfo(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetRightTangentInfo(index) : ZnxAnimCurveTangentInfo();
}

void ZnxAnimCurveWqFCurve::KeySetRightDerivativeInfo(int32_t index,
                                                     const ZnxAnimCurveTangentInfo& info,
                                                     bool forceDerivative) {
  if (AnimCurveCore* core = CoreFor(index)) {
    core->KeySetRightTangentInfo(index, info, forceDerivative);
  }
}

bool ZnxAnimCurveWqFCurve::KeyIsLeftTangentWeighted(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  // The left weight flag lives on the previous key, so key 0 is never left weighted and key i
  // reads key i-1's flags.
  return core && index > 0 &&
         (core->GetKeyFlags(index - 1) & CurveKeyFlag::kWeightedNextLeft) != 0;
}

bool ZnxAnimCurveWqFCurve::KeyIsRightTangentWeighted(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  // The last key is never right weighted; other keys need cubic interpolation, an auto, user or
  // break tangent flag, and the weighted-right flag.
  if (!core || index == core->GetKeyCount() - 1) return false;
  const uint32_t flags = core->GetKeyFlags(index);
  return CurveKeyFlag::IsCubic(flags) &&
         (flags & (CurveKeyFlag::kTangentAuto | CurveKeyFlag::kTangentUser |
                   CurveKeyFlag::kTangentBreak)) != 0 &&
         (flags & CurveKeyFlag::kWeightedRight) != 0;
}

float ZnxAnimCurveWqFCurve::KeyGetLeftTangentWeight(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetLeftWeight(index) : 0.0f;
}

float ZnxAnimCurveWqFCurve::KeyGetRightTangentWeight(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetRightWeight(index) : 0.0f;
}

void ZnxAnimCurveWqFCurve::KeySetLeftTangentWeight(int32_t index, float weight,
                                                   bool adjustTangent) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetLeftWeight(index, weight, adjustTangent);
}

void ZnxAnimCurveWqFCurve::KeySetRightTangentWeight(int32_t index, float weight,
                                                    bool adjustTangent) {
  if (AnimCurveCore* core = CoreFor(index)) core->KeySetRightWeight(index, weight, adjustTangent);
}

float ZnxAnimCurveWqFCurve::KeyGetLeftTangentVelocity(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetLeftVelocity(index) : 0.0f;
}

float ZnxAnimCurveWqFCurve::KeyGetRightTangentVelocity(int32_t index) const {
  AnimCurveCore* core = CoreFor(index);
  return core ? core->KeyGetRightVelocity(index) : 0.0f;
}

// ---- evaluation and values -----------------------------------------------------------------

float ZnxAnimCurveWqFCurve::Evaluate(ZnxTime time, int32_t* last) {
  return mCore ? mCore->Evaluate(time, last) : 0.0f;
}

float ZnxAnimCurveWqFCurve::EvaluateIndex(double index) {
  return mCore ? mCore->EvaluateIndex(index) : 0.0f;
}

float ZnxAnimCurveWqFCurve::EvaluateLeftDerivative(ZnxTime time, int32_t* last) {
  return mCore ? mCore->EvaluateLeftDerivative(time, last) : 0.0f;
}

float ZnxAnimCurveWqFCurve::EvaluateRightDerivative(ZnxTime time, int32_t* last) {
  return mCore ? mCore->EvaluateRightDerivative(time, last) : 0.0f;
}

bool ZnxAnimCurveWqFCurve::GetTimeInterval(ZnxTimeSpan& span) {
  // Fewer than two keys give no span and leave it untouched; otherwise it runs from the first
  // key's time to the last key's.
  if (!mCore || mCore->GetKeyCount() < 2) return false;
  span.Set(mCore->GetKeyTime(0), mCore->GetKeyTime(mCore->GetKeyCount() - 1));
  return true;
}

float ZnxAnimCurveWqFCurve::GetValue(int32_t channelIndex) const {
  // The channel is the property this curve drives at channelIndex; when none is connected the
  // engine's default value is read, or 0 with no engine.
  const ZnxProperty channel = GetRootProperty().GetDestinationProperty(channelIndex);
  if (channel.IsValid()) return channel.Get<float>();
  return mCore ? mCore->GetDefaultValue() : 0.0f;
}

void ZnxAnimCurveWqFCurve::SetValue(float value, int32_t channelIndex) {
  // Writes the driven channel when there is one, else the engine's default; with neither nothing
  // is stored.
  ZnxProperty channel = GetRootProperty().GetDestinationProperty(channelIndex);
  if (channel.IsValid()) {
    channel.Set<float>(value);
  } else if (mCore) {
    mCore->SetDefaultValue(value);
  }
}

CurveChannelNode* CreateTimeWarpChannel(ZnxObject* curve, const char* fallbackName) {
  // Objects of other classes give no node.
  auto* object = ZnxObjectCast<ZnxAnimCurveWqFCurve>(curve);
  if (!object) return nullptr;
  const char* name = object->GetName();
  // An empty curve name falls back to fallbackName, or to an empty string when that is null.
  if (!name || !*name) name = fallbackName ? fallbackName : "";
  CurveChannelNode* node = CurveChannelNode::Create(name, CurveChannelDataType::TimeWarp());
  // The node holds the curve's engine itself, fetched through GetCurveCore so the extrapolation is
  // synced first.
  if (node) node->SetCurve(object->GetCurveCore(), false);
  return node;
}
