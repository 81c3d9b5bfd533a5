// The key list of older native files (key versions below 4007): every key's values one after
// another in the single field "Key": time, value, an interpolation letter and, by letter, the
// tangent data. Keys that cannot be read are dropped and reported; the rest of the curve stays.

#include <cmath>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

using namespace CurveKeyFlag;

// Reported through the stream's status when any key was dropped.
constexpr const char* kLegacyCorrupted = "Corrupted animation data found and ignored.";
// Both 16-bit halves hold the default weight, so a key starts with default right and next-left
// weights.
constexpr uint32_t kWeightsDefault = (uint32_t(uint16_t(kCurveDefaultWeight)) |
                                      (uint32_t(uint16_t(kCurveDefaultWeight)) << 16));

// One key as read. The letter is kept so that the next key can convert this key's Bezier handles.
// leftAutoHundred is applied only after the keys are set on the curve.
struct LegacyKey {
  int64_t ticks = 0;
  float value = 0.0f;
  CurveKeyAttributes attr;
  char letter = 0;  // the interpolation letter as written
  bool corrupted = false;
  bool leftAutoHundred = false;
};

// Clamps to the allowed range, then scales to a fixed-point count by kCurveWeightUnit. The int16_t
// conversion drops the fraction.
int16_t WeightCount(double weight) {
  if (weight < kCurveMinWeight) weight = kCurveMinWeight;
  if (weight > kCurveMaxWeight) weight = kCurveMaxWeight;
  return int16_t(weight * kCurveWeightUnit);
}

// Replaces the right half of data2 and keeps the next-left half; SetNextLeftWeight does the
// reverse.
void SetRightWeight(CurveKeyAttributes& a, int16_t w) {
  a.data2 = CurveKeyAttributes::Pack(w, a.NextLeftWeight());
}
void SetNextLeftWeight(CurveKeyAttributes& a, int16_t w) {
  a.data2 = CurveKeyAttributes::Pack(a.RightWeight(), w);
}

// Reads the key list of one curve. The field stream's binary type codes guard every read, as
// values of damaged lists can be of any type.
class LegacyListReader {
 public:
  LegacyListReader(ZnxFieldStream* stream, int32_t version)
      : mStream(stream), mVersion(version), mBinary(stream->IsBinary()) {}

  // The type of the first value is taken as the time type, and later keys search for it. Reading
  // stops after count keys or when the list runs out of values.
  void Read(int32_t count, std::vector<LegacyKey>& keys) {
    mTimeType = mStream->GetValueType();
    for (int32_t k = 0; k < count && mStream->GetRemainingValueCount() > 0; ++k) {
      keys.emplace_back();
      LegacyKey& key = keys.back();
      // previous is the key read just before, even if that key is corrupted.
      LegacyKey* previous = keys.size() > 1 ? &keys[keys.size() - 2] : nullptr;
      key.attr.data2 = kWeightsDefault;
      ReadKey(key, previous);
      // A key not later than the last kept one is dropped. For kept times 10 and 20, a key at 15
      // is dropped and the next at 25 is still compared with 20.
      if (!key.corrupted && mHaveKept && key.ticks <= mLastKeptTicks) key.corrupted = true;
      if (!key.corrupted) {
        mHaveKept = true;
        mLastKeptTicks = key.ticks;
      }
    }
  }

 private:
  // A text stream carries no type codes, so in text mode this check always passes.
  bool NextIs(char type) const {
    return !mBinary || (mStream->GetRemainingValueCount() > 0 && mStream->GetValueType() == type);
  }
  bool NextIsNumber() const {
    if (!mBinary) return mStream->GetRemainingValueCount() > 0;
    const char type = mStream->GetValueType();
    // A number may be stored as a double or a float.
    return mStream->GetRemainingValueCount() > 0 && (type == 'D' || type == 'F');
  }
  double Number(LegacyKey& key) {
    // A missing number marks the key corrupted and yields 0, so reading can go on in step.
    if (!NextIsNumber()) {
      key.corrupted = true;
      return 0.0;
    }
    return mStream->ReadDouble();
  }
  // Gives 0 when the next value is not a character.
  char Letter() { return NextIs('C') && mStream->GetRemainingValueCount() > 0 ? mStream->ReadChar() : 0; }

  // Binary lists may carry values this reader does not know between keys.
  void SkipToTime() {
    if (!mBinary) return;
    // Discards values until one of the time type, so the next key starts on its time.
    while (mStream->GetRemainingValueCount() > 0 && mStream->GetValueType() != mTimeType) {
      const int32_t before = mStream->GetRemainingValueCount();
      SkipValue();
      // Stops if a skip used up no value, so the loop cannot spin forever.
      if (mStream->GetRemainingValueCount() >= before) break;
    }
  }
  // Reads and discards one value by its type code; an unknown code is read as a single character.
  void SkipValue() {
    switch (mStream->GetValueType()) {
      case 'D': mStream->ReadDouble(); break;
      case 'F': mStream->ReadFloat(); break;
      case 'L': mStream->ReadInt64(); break;
      case 'I': mStream->ReadInt(); break;
      case 'Y': mStream->ReadShort(); break;
      case 'S': mStream->ReadString(); break;
      case 'R': {
        int32_t length = 0;
        mStream->ReadRaw(&length);
        break;
      }
      default: mStream->ReadChar(); break;
    }
  }

  void ReadKey(LegacyKey& key, LegacyKey* previous) {
    SkipToTime();
    if (NextIs(mTimeType) && mStream->GetRemainingValueCount() > 0) {
      key.ticks = mStream->ReadTime().Get();
      // INT64_MIN marks the key corrupted.
      if (key.ticks == INT64_MIN) key.corrupted = true;
    } else {
      key.corrupted = true;
      // With no time, INT64_MAX marks the key corrupted.
      key.ticks = INT64_MAX;
    }
    key.value = float(Number(key));
    // Without an interpolation letter nothing more can be read for this key.
    if (!NextIs('C')) {
      key.corrupted = true;
      return;
    }
    key.letter = Letter();
    switch (key.letter) {
      case 'A':
      case 'C':
      case 'Z': ReadConstant(key); break;
      case 'L': key.attr.flags = kLinear; break;
      case 'U':
        key.attr.flags = kCubic;
        key.attr.data2 = kWeightsDefault;
        key.attr.data3 = 0;
        ReadCubic(key, previous);
        break;
      case 'B':
      case 'H':
      case 'I':
      case 'O':
      case 'R':
      case 'T': ReadOldestCubic(key, previous); break;
      default: key.corrupted = true; return;
    }
    // Before version 4004, a constant or linear key that follows a cubic automatic key gets its
    // left automatic value set to 100. RetrieveLegacyKeys applies it after setting the keys.
    if ((key.letter == 'A' || key.letter == 'C' || key.letter == 'Z' || key.letter == 'L') &&
        mVersion < 4004 && previous && IsCubicAuto(previous->attr.flags)) {
      key.leftAutoHundred = true;
    }
  }

  void ReadConstant(LegacyKey& key) {
    key.attr.flags = kConstant;
    if (mVersion < 4004) return;
    // From version 4004 a letter follows; only 'n' sets constant-next, and any other letter is
    // consumed and ignored.
    if (NextIs('C') && mStream->GetRemainingValueCount() > 0 && Letter() == 'n') {
      key.attr.flags |= kConstantNext;
    }
  }

  // Files of the first layouts: handles and tangent letters after the interpolation letter.
  void ReadOldestCubic(LegacyKey& key, LegacyKey* previous) {
    key.attr.flags = kCubic;
    if (key.letter == 'T') {
      ReadTcb(key);
    } else {
      // After the interpolation letter comes a tangent letter: 'a' means automatic, 'b' means
      // broken with two numbers, any other letter means user with one slope.
      const char tangent = Letter();
      if (tangent == 'A' || tangent == 'a') {
        key.attr.flags |= kModeAuto;
      } else if (tangent == 'B' || tangent == 'b') {
        key.attr.flags |= kModeUserBroken;
        const double nextLeft = Number(key);
        // The first number is the previous key's next-left value, unless the previous key is TCB.
        if (previous && !IsTcb(previous->attr.flags)) previous->attr.data1 = float(nextLeft);
        key.attr.data0 = float(Number(key));
      } else if (tangent != 0) {
        key.attr.flags |= kModeUser;
        const double slope = Number(key);
        if (previous && !IsTcb(previous->attr.flags)) previous->attr.data1 = float(slope);
        key.attr.data0 = float(slope);
      } else {
        // A missing tangent letter makes the key corrupted.
        key.corrupted = true;
      }
    }
    // Bezier handles of the previous key become derivatives.
    if (previous && previous->letter == 'B') {
      // Handles become derivatives over the time span in seconds. For a previous value of 1, a
      // handle of 2 and 0.5 s, data0 becomes (2 - 1) * 3 / 0.5 = 6. data1 was set from this key's
      // number above, so that step must come first.
      const double delta = ZnxTime(key.ticks - previous->ticks).GetSecondDouble();
      // Nothing is converted when the span is not positive.
      if (delta > 0.0) {
        previous->attr.data0 = float((previous->attr.data0 - previous->value) * 3.0 / delta);
        previous->attr.data1 =
            key.letter == 'B' ? float((previous->attr.data1 - key.value) * -3.0 / delta) : 0.0f;
      }
    }
  }

  void ReadTcb(LegacyKey& key) {
    key.attr.flags = kCubic | kModeTcb;
    key.attr.data0 = float(Number(key));
    key.attr.data1 = float(Number(key));
    // The third number is stored as a word in data2, replacing the weights. StoreLegacyKeys writes
    // it back through Bias().
    key.attr.data2 = CurveKeyAttributes::FloatAsWord(float(Number(key)));
  }

  // From version 4002, drops the previous key's next-left weighting and restores its default
  // weight.
  void UnweightPreviousNextLeft(LegacyKey* previous) {
    if (!previous || mVersion < 4002) return;
    previous->attr.flags &= ~kWeightedNextLeft;
    SetNextLeftWeight(previous->attr, kCurveDefaultWeight);
  }

  void ReadCubic(LegacyKey& key, LegacyKey* previous) {
    char tangent = 'a';
    // Without a tangent letter the key is read as automatic.
    if (NextIs('C') && mStream->GetRemainingValueCount() > 0) tangent = Letter();
    switch (tangent) {
      case 'A':
      case 'a':
        key.attr.flags |= kModeAuto;
        UnweightPreviousNextLeft(previous);
        key.attr.data1 = 0.0f;
        key.attr.data0 =
            (mVersion <= 4003 && previous && Interp(previous->attr.flags) == kLinear) ? -100.0f : 0.0f;
        // Before version 4004, a user key before an automatic key loses its next-left value.
        if (mVersion < 4004 && previous && IsCubicUser(previous->attr.flags)) previous->attr.data1 = 0.0f;
        // Only version 4000 stores an extra number here.
        if (mVersion == 4000) key.attr.data1 = float(Number(key));
        if (mVersion > 4004) ReadClamp(key);
        break;
      case 'S':
      case 's':
      case 'B':
      case 'b':
        key.attr.flags |= (tangent == 'S' || tangent == 's') ? kModeUser : kModeUserBroken;
        key.attr.data0 = float(Number(key));
        key.attr.data1 = float(Number(key));
        // Before version 4000, the previous automatic key's next-left value takes this key's left
        // value.
        if (mVersion < 4000 && previous && IsCubicAuto(previous->attr.flags)) {
          previous->attr.data1 = key.attr.data0;
        }
        if (mVersion >= 4002) ReadWeights(key);
        break;
      case 'D':
      case 'd':
        key.attr.flags |= kModeAuto;
        key.attr.data1 = float(Number(key));
        key.attr.data0 = 0.0f;
        if (mVersion >= 4002) {
          UnweightPreviousNextLeft(previous);
          ReadWeights(key);
        }
        if (mVersion > 4004) ReadClamp(key);
        break;
      case 'P':
      case 'p':
        key.attr.flags |= kModeAuto;
        key.attr.data0 = float(Number(key));
        key.attr.data1 = float(Number(key));
        // The key's left automatic value is the previous key's next-left one.
        if (previous && std::fabs(previous->attr.data1 + key.attr.data0) > 0.001f) {
          key.attr.flags = (key.attr.flags & ~kTangentModeMask) | kModeAutoBroken;
        }
        ReadWeights(key);
        if (mVersion > 4004) ReadClamp(key);
        break;
      case 'Q':
      case 'q':
        key.attr.flags |= kModeAutoBroken;
        key.attr.data0 = float(Number(key));
        key.attr.data1 = float(Number(key));
        ReadWeights(key);
        if (mVersion > 4004) ReadClamp(key);
        break;
      case 'T':
      case 't': ReadTcb(key); break;
      default: key.corrupted = true; break;
    }
  }

  // 'a' weights both sides, 'r' only right, 'l' only next-left, and any other letter neither. The
  // numbers follow in that order.
  void ReadWeights(LegacyKey& key) {
    const char letter = Letter();
    const bool right = letter == 'a' || letter == 'r';
    const bool nextLeft = letter == 'a' || letter == 'l';
    // Weight flags read earlier for this key are cleared first.
    key.attr.flags &= ~kWeightedMask;
    if (right) {
      key.attr.flags |= kWeightedRight;
      SetRightWeight(key.attr, WeightCount(Number(key)));
    }
    if (nextLeft) {
      key.attr.flags |= kWeightedNextLeft;
      SetNextLeftWeight(key.attr, WeightCount(Number(key)));
    }
  }

  void ReadClamp(LegacyKey& key) {
    const char letter = Letter();
    // Version 4005 knows only 'c' and 'n'; later versions also use 'b' and 'i'.
    if (mVersion == 4005) {
      if (letter == 'c') key.attr.flags |= kClamp;
      else if (letter != 'n') key.corrupted = true;
      return;
    }
    switch (letter) {
      case 'b': key.attr.flags |= kClamp | kTimeIndependent; break;
      case 'c': key.attr.flags |= kClamp; break;
      case 'i': key.attr.flags |= kTimeIndependent; break;
      case 'n': break;
      default: key.corrupted = true; break;
    }
  }

  ZnxFieldStream* mStream;
  int32_t mVersion;
  bool mBinary;
  // Replaced by the first value's type in Read.
  char mTimeType = 'L';
  // The time of the last key kept: later keys must come after it.
  bool mHaveKept = false;
  int64_t mLastKeptTicks = 0;
};

// The weight letter that ReadWeights reads back.
char WeightLetter(uint32_t flags) {
  const bool right = flags & kWeightedRight;
  const bool nextLeft = flags & kWeightedNextLeft;
  return right && nextLeft ? 'a' : right ? 'r' : nextLeft ? 'l' : 'n';
}

}  // namespace

bool AnimCurveCoreStorage::RetrieveLegacyKeys(AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion,
                                              int32_t count) {
  // With no keys or no "Key" field, nothing is read, and the result is still true.
  if (count <= 0 || !stream->OpenField("Key")) return true;
  // Never more keys than values in the list: each key takes at least three.
  const int32_t possible = stream->GetRemainingValueCount() / 3;
  // A list of 10 values allows at most 3 keys.
  if (count > possible) count = possible;
  if (count > AnimCurveCore::kMaxKeyCount) count = AnimCurveCore::kMaxKeyCount;
  std::vector<LegacyKey> keys;
  keys.reserve(size_t(count));
  LegacyListReader(stream, keyVersion).Read(count, keys);
  stream->CloseField();
  // The extrapolation fields follow the closed key field.
  RetrieveExtrapolation(core, stream);

  std::vector<LegacyKey> kept;
  bool damaged = false;
  for (const LegacyKey& key : keys) {
    if (key.corrupted) {
      damaged = true;
      continue;
    }
    kept.push_back(key);
  }
  if (damaged) {
    // A single status with code 1 covers every dropped key.
    if (ZnxStatus* status = stream->GetStatus()) status->SetCodeFormatted(1, "%s", kLegacyCorrupted);
  }
  // With every key dropped, no keys are set on the curve.
  if (kept.empty()) return true;

  const int32_t n = int32_t(kept.size());
  // Rounded up: one key more than kKeysPerBlock needs two blocks.
  const int32_t blockCount = (n + AnimCurveCore::kKeysPerBlock - 1) / AnimCurveCore::kKeysPerBlock;
  std::vector<CurveKey> storage(size_t(blockCount) * AnimCurveCore::kKeysPerBlock + 1);
  std::vector<CurveKey*> blocks(static_cast<size_t>(blockCount));
  for (int32_t b = 0; b < blockCount; ++b) blocks[size_t(b)] = &storage[size_t(b) * AnimCurveCore::kKeysPerBlock];
  for (int32_t i = 0; i < n; ++i) {
    storage[size_t(i)].ticks = kept[size_t(i)].ticks;
    storage[size_t(i)].value = kept[size_t(i)].value;
    // Attributes point into kept, which is not resized after this point, so the pointers stay
    // valid.
    storage[size_t(i)].attributes = &kept[size_t(i)].attr;
  }
  // If the keys cannot be set, the left automatic values and the old tangent conversion are
  // skipped.
  if (!core.SetKeysFromBlocks(blocks.data(), n)) return true;
  for (int32_t i = 0; i < n; ++i) {
    if (kept[size_t(i)].leftAutoHundred) core.KeySetLeftAuto(i, 100.0f);
  }
  // Keys older than version 4000 still have their tangents in the old form.
  if (keyVersion < 4000) core.ConvertOldTangents();
  return true;
}

void AnimCurveCoreStorage::StoreLegacyKeys(const AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion) {
  // The same "KeyCount" and "Key" layout that RetrieveLegacyKeys reads: per key a time, a value
  // and an interpolation letter.
  stream->WriteIntField("KeyCount", core.mKeyCount);
  stream->BeginField("Key");
  for (int32_t i = 0; i < core.mKeyCount; ++i) {
    const CurveKeyAttributes& a = core.Attr(i);
    stream->WriteTime(ZnxTime(core.Ticks(i)));
    stream->WriteDouble(core.Value(i));
    const uint32_t interpolation = Interp(a.flags);
    if (interpolation == kConstant) {
      stream->WriteChar('C');
      // 'n' marks constant-next, which ReadConstant reads back from version 4004.
      stream->WriteChar((a.flags & kConstantNext) ? 'n' : 's');
      continue;
    }
    if (interpolation != kCubic) {
      // Any interpolation other than constant or cubic is written as linear.
      stream->WriteChar('L');
      continue;
    }
    stream->WriteChar('U');
    // Writes the weight letter, then each weighted side divided by kCurveWeightUnit, in the order
    // ReadWeights expects.
    auto weights = [&]() {
      const char letter = WeightLetter(a.flags);
      stream->WriteChar(letter);
      if (a.flags & kWeightedRight) stream->WriteDouble(a.RightWeight() / double(kCurveWeightUnit));
      if (a.flags & kWeightedNextLeft) {
        stream->WriteDouble(a.NextLeftWeight() / double(kCurveWeightUnit));
      }
    };
    if (IsTcb(a.flags)) {
      stream->WriteChar('t');
      stream->WriteDouble(a.data0);
      stream->WriteDouble(a.data1);
      // The third number is the bias held in data2, as ReadTcb stored it.
      stream->WriteDouble(a.Bias());
    } else if (IsUser(a.flags)) {
      stream->WriteChar(Mode(a.flags) == kModeUserBroken ? 'b' : 's');
      stream->WriteDouble(a.data0);
      stream->WriteDouble(a.data1);
      weights();
    } else if (keyVersion == 4004) {
      const bool broken = Mode(a.flags) == kModeAutoBroken;
      // For the first key only its own left value decides.
      const bool previousData = i > 0 ? (core.Attr(i - 1).data1 != 0.0f || a.data0 != 0.0f) : a.data0 != 0.0f;
      if (previousData) {
        stream->WriteChar(broken ? 'b' : 's');
        stream->WriteDouble(core.KeyGetRightDerivative(i));
        // The last key has no next key, so 0 is written for its next-left derivative.
        stream->WriteDouble(i + 1 < core.mKeyCount ? core.KeyGetLeftDerivative(i + 1) : 0.0f);
        weights();
      } else if (i + 1 < core.mKeyCount && IsCubicUser(core.Attr(i + 1).flags)) {
        stream->WriteChar('d');
        stream->WriteDouble(core.KeyGetLeftDerivative(i + 1));
        weights();
      } else {
        stream->WriteChar('a');
      }
    } else if (keyVersion == 4005 || keyVersion == 4008) {
      // An automatic key with both values 0 needs only 'a'.
      if (a.data0 != 0.0f || a.data1 != 0.0f) {
        stream->WriteChar(Mode(a.flags) == kModeAutoBroken ? 'q' : 'p');
        stream->WriteDouble(a.data0);
        stream->WriteDouble(a.data1);
        weights();
      } else {
        stream->WriteChar('a');
      }
      const bool clamp = a.flags & kClamp;
      const bool independent = a.flags & kTimeIndependent;
      if (keyVersion == 4005) {
        stream->WriteChar(clamp ? 'c' : 'n');
      } else {
        // Clamp with time independence is written 'b', clamp alone 'c', time independence alone
        // 'i', and neither 'n', matching ReadClamp.
        stream->WriteChar(independent && !clamp ? 'i' : clamp && independent ? 'b' : clamp ? 'c' : 'n');
      }
    }
  }
  stream->EndField();
}
