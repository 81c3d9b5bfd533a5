// A curve core in the native file: the default value, the keys as five parallel arrays (key
// times, values, and per run of keys sharing one attribute record its flags, four data words
// and run length), the two extrapolation blocks and, on request, the colour.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/io/native/anim_curve_core_storage.h"

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

constexpr int32_t kFirstArrayVersion = 4007;
constexpr int32_t kRelativeRepetitionVersion = 4009;
constexpr const char* kCorruptedCurve = "Corrupted animation data.";
// A comment line is written out once its text grows past this.
constexpr size_t kCommentChunk = 2048;

// Maps an extrapolation mode to the one-letter type written in the file, and unknown modes to '0',
// which ExtrapolationMode reads back as 0. Mode 5 depends on the key version: at 4009 it is 'A',
// but at 4007 it is 'C', which reads back as mode 1. So relative repetition stored in the older
// array version comes back as plain constant.
char ExtrapolationLetter(int32_t mode, int32_t keyVersion) {
  switch (mode) {
    case 1: return 'C';
    case 2: return 'R';
    case 3: return 'M';
    case 4: return 'K';
    case 5: return keyVersion < kRelativeRepetitionVersion ? 'C' : 'A';
    default: return '0';
  }
}

// Inverse of ExtrapolationLetter; any letter not in the table, including the '0' default of a
// missing Type, gives mode 0.
int32_t ExtrapolationMode(char letter) {
  switch (letter) {
    case 'A': return 5;
    case 'C': return 1;
    case 'K': return 4;
    case 'M': return 3;
    case 'R': return 2;
    default: return 0;
  }
}

// With no status attached to the stream the message is dropped; otherwise it sets code 1, the code
// the damage tests expect.
void Report(ZnxFieldStream* stream, const char* message) {
  if (ZnxStatus* status = stream->GetStatus()) status->SetCodeFormatted(1, "%s", message);
}

// True only when a status exists and holds a nonzero code, so a stream without status never counts
// as failed here.
bool HasError(ZnxFieldStream* stream) {
  ZnxStatus* status = stream->GetStatus();
  return status && status->GetCode() != 0;
}

// No block is written for mode 0 or for mode 1 with no repetitions. When reading, a missing block
// means that side's setters are never called. Example: post mode 2 with count 0 is still written,
// as type 'R' and repetition 0.
void WriteExtrapolation(ZnxFieldStream* stream, const char* name, int32_t mode, int32_t count,
                        int32_t keyVersion) {
  if (mode == 0 || (mode == 1 && count == 0)) return;
  stream->BeginField(name);
  stream->BeginBlock();
  stream->WriteCharField("Type", ExtrapolationLetter(mode, keyVersion));
  stream->WriteIntField("Repetition", count);
  stream->EndBlock();
  stream->EndField();
}

// Comment text written in pieces of about kCommentChunk characters.
class CommentWriter {
 public:
  // Every comment line starts with the field name and ": ", so a long list spread over several
  // lines stays labelled.
  CommentWriter(ZnxFieldStream* stream, const char* field) : mStream(stream), mHead(field) {
    mHead += ": ";
    mText = mHead;
  }
  // Items are never split: the text is flushed only after an item pushes it past kCommentChunk, so
  // a line can exceed the chunk by up to one item.
  void Add(const std::string& item) {
    mText += item;
    if (mText.size() > kCommentChunk) Flush();
  }
  // Writes the tail only if something was added after the head, so an empty record list produces
  // no comment line.
  void Finish() {
    if (mText.size() > mHead.size()) Flush();
  }

 private:
  void Flush() {
    mStream->WriteComment(mText.c_str());
    mText = mHead;
  }
  ZnxFieldStream* mStream;
  std::string mHead;
  std::string mText;
};

// Builds a '|'-separated list of flag names for the ASCII comment, e.g.
// "Cubic|TangeantUser|WeightedRight". Constant-mode names are tested only for constant keys and
// tangent names only for cubic keys. The weight, velocity and selection names are tested for any
// key.
std::string FlagNames(uint32_t flags) {
  struct Name {
    uint32_t bits;
    const char* text;
  };
  std::string out;
  auto add = [&out](const char* text) { out += text; };
  if (flags & CurveKeyFlag::kConstant) add("Constant|");
  if (flags & CurveKeyFlag::kLinear) add("Linear|");
  if (flags & CurveKeyFlag::kCubic) add("Cubic|");
  const uint32_t interpolation = flags & CurveKeyFlag::kInterpolationMask;
  if (interpolation == CurveKeyFlag::kConstant) {
    add(flags & CurveKeyFlag::kConstantNext ? "ConstantNext|" : "ConstantStandard|");
  }
  if (interpolation == CurveKeyFlag::kCubic) {
    static const Name kCubicNames[] = {
        {0x100, "TangeantAuto|"},   {0x200, "TangeantTCB|"},
        {0x400, "TangeantUser|"},   {0x800, "GenericBreak|"},
        {0x1000, "GenericClamp|"},  {0x2000, "GenericTimeIndependent|"},
    };
    for (const Name& name : kCubicNames) {
      if (flags & name.bits) add(name.text);
    }
    // Needs both bits of 0x6000; since 0x2000 is one of them, GenericTimeIndependent is listed as
    // well.
    if ((flags & 0x6000) == 0x6000) add("GenericClampProgressive|");
    if (flags & 0x100000) add("TangeantShowLeft|");
    if (flags & 0x200000) add("TangeantShowRight|");
  }
  static const Name kAnyNames[] = {
      {0x1000000, "WeightedRight|"}, {0x2000000, "WeightedNextLeft|"},
      {0x10000000, "VelocityRight|"}, {0x20000000, "VelocityNextLeft|"},
      {0x20000, "SelectLeft|"},      {0x40000, "SelectRight|"},
      {0x80000, "Marked4Manipulation|"},
  };
  for (const Name& name : kAnyNames) {
    if (flags & name.bits) add(name.text);
  }
  // Drops the trailing '|'; flags with no known bit give an empty string.
  if (!out.empty()) out.pop_back();
  return out;
}

std::string Number(double value) {
  char text[64];
  // Six significant digits in %g style, so 0.5 prints as "0.5" and long fractions are rounded.
  ZnxFormatDouble(text, sizeof text, value, 'g', 6);
  return text;
}

// The field names depend on the tangent kind: TCB keys show tension, continuity and bias, and
// automatic keys show two auto values. All other keys show slopes plus weights and velocities
// decoded from their packed words. The text only feeds the ASCII comments; the reader never parses
// it.
std::string DataText(const CurveKeyAttributes& a) {
  if (a.flags & CurveKeyFlag::kTangentTcb) {
    return "TCBTension:" + Number(a.data0) + ", TCBContinuity:" + Number(a.data1) +
           ", TCBBias:" + Number(a.Bias());
  }
  if (a.flags & CurveKeyFlag::kTangentAuto) {
    return "RightAuto:" + Number(a.data0) + ", NextLeftAuto:" + Number(a.data1);
  }
  return "RightSlope:" + Number(a.data0) + ", NextLeftSlope:" + Number(a.data1) +
         ", RightWeight:" + Number(CurveStoredToFloat(a.RightWeight())) +
         ", NextLeftWeight:" + Number(CurveStoredToFloat(a.NextLeftWeight())) +
         ", RightVelocity:" + Number(CurveStoredToFloat(a.RightVelocity())) +
         ", NextLeftVelocity:" + Number(CurveStoredToFloat(a.NextLeftVelocity()));
}

// Reads the current value as an array and copies it: the stream's own copy lasts only until
// its next array read.
template <typename T>
std::vector<T> Take(ZnxFieldStream* stream, const T* (ZnxFieldStream::*read)(int32_t*, char)) {
  // A null pointer or a count of zero or less yields an empty vector, which the callers treat the
  // same as a missing field.
  int32_t count = 0;
  const T* data = (stream->*read)(&count, 0);
  return data && count > 0 ? std::vector<T>(data, data + count) : std::vector<T>();
}

}  // namespace

// ---- storing -------------------------------------------------------------------------------

bool AnimCurveCoreStorage::Store(const AnimCurveCore& core, ZnxFieldStream* stream, bool onlyDefault,
                                 bool withColor, int32_t keyVersion) {
  // "Default" is written even when onlyDefault is set. The key version, the keys and the
  // extrapolation are written only for a curve that has keys, so a curve without keys stores just
  // the default and, if asked, the colour.
  if (!stream) return false;
  stream->WriteDoubleField("Default", core.mDefaultValue);
  if (!onlyDefault && core.mKeyCount > 0) {
    stream->WriteIntField("KeyVer", keyVersion);
    if (keyVersion < kFirstArrayVersion) {
      StoreLegacyKeys(core, stream, keyVersion);
    } else {
      StoreKeyArrays(core, stream, keyVersion);
    }
    WriteExtrapolation(stream, "Pre-Extrapolation", core.mPreMode, core.mPreCount, keyVersion);
    WriteExtrapolation(stream, "Post-Extrapolation", core.mPostMode, core.mPostCount, keyVersion);
  }
  // The colour is independent of the keys and is written as doubles in one field, which
  // RetrieveBody reads back as three values.
  if (withColor) {
    stream->BeginField("Color");
    for (float channel : core.mColor) stream->WriteDouble(channel);
    stream->EndField();
  }
  return true;
}

// Collapses consecutive keys that point at the same attribute record into one entry with a run
// length. Keys A, A, B therefore give two flags, eight data words and runs {2, 1}. Identity, not
// equal contents, decides this: separate records with equal values stay separate entries.
void AnimCurveCoreStorage::StoreKeyArrays(const AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion) {
  std::vector<int64_t> times(static_cast<size_t>(core.mKeyCount));
  std::vector<float> values(static_cast<size_t>(core.mKeyCount));
  std::vector<int32_t> flags;
  std::vector<uint32_t> words;
  std::vector<int32_t> runs;
  std::vector<const CurveKeyAttributes*> records;
  const CurveKeyAttributes* previous = nullptr;
  for (int32_t i = 0; i < core.mKeyCount; ++i) {
    times[size_t(i)] = core.Ticks(i);
    values[size_t(i)] = core.Value(i);
    const CurveKeyAttributes* record = &core.Attr(i);
    if (i > 0 && record == previous) {
      ++runs.back();
      continue;
    }
    previous = record;
    records.push_back(record);
    flags.push_back(int32_t(record->flags));
    // Four words per entry: data0 and data1 as the bit patterns of their floats, data2 and data3
    // as stored. RetrieveKeyArrays splits them back in the same order.
    words.insert(words.end(), {CurveKeyAttributes::FloatAsWord(record->data0),
                               CurveKeyAttributes::FloatAsWord(record->data1), record->data2,
                               record->data3});
    runs.push_back(1);
  }

  stream->BeginField("KeyTime");
  stream->WriteInt64Array(core.mKeyCount, times.data());
  stream->EndField();
  stream->BeginField("KeyValueFloat");
  stream->WriteFloatArray(core.mKeyCount, values.data());
  stream->EndField();

  // Text files get a readable comment before each attribute array; binary files get none.
  const bool ascii = !stream->IsBinary();
  if (ascii) {
    CommentWriter comment(stream, "KeyAttrFlags");
    for (size_t e = 0; e < records.size(); ++e) {
      comment.Add((e ? ", " : "") + FlagNames(records[e]->flags));
    }
    comment.Finish();
  }
  stream->BeginField("KeyAttrFlags");
  stream->WriteIntArray(int64_t(flags.size()), flags.data());
  stream->EndField();

  // Binary files and ASCII at version 4007 write the data words as floats. ASCII from 4009 on
  // writes them as integers, whose text keeps each bit pattern exact. RetrieveKeyArrays makes the
  // same choice from the same two conditions, so the two must change together.
  const bool asFloats = !ascii || keyVersion == kFirstArrayVersion;
  if (ascii && keyVersion != kFirstArrayVersion) {
    CommentWriter comment(stream, "KeyAttrDataFloat");
    for (size_t e = 0; e < records.size(); ++e) comment.Add((e ? "; " : "") + DataText(*records[e]));
    comment.Finish();
  }
  stream->BeginField("KeyAttrDataFloat");
  if (asFloats) {
    std::vector<float> raw(words.size());
    // A byte copy, not a conversion: the float array carries the same bits as the words.
    if (!words.empty()) std::memcpy(raw.data(), words.data(), words.size() * sizeof(float));
    stream->WriteFloatArray(int64_t(raw.size()), raw.data());
  } else {
    stream->WriteIntArray(int64_t(words.size()), reinterpret_cast<const int32_t*>(words.data()));
  }
  stream->EndField();

  stream->BeginField("KeyAttrRefCount");
  stream->WriteIntArray(int64_t(runs.size()), runs.data());
  stream->EndField();
}

// ---- retrieving ----------------------------------------------------------------------------

bool AnimCurveCoreStorage::Retrieve(AnimCurveCore& core, ZnxFieldStream* stream, bool onlyDefault, bool withColor) {
  // Without a "Default" field at the current level nothing is touched and the result is false.
  if (!stream || !stream->OpenField("Default")) return false;
  return RetrieveBody(core, stream, onlyDefault, withColor);
}

bool AnimCurveCoreStorage::RetrieveBody(AnimCurveCore& core, ZnxFieldStream* stream, bool onlyDefault,
                                        bool withColor) {
  // Notification is off and the old keys are cleared before anything is read, so a failed read
  // never leaves the previous keys behind. The default is read as a double and narrowed to float.
  core.SetImmediateNotify(false);
  core.KeyClear();
  core.SetDefaultValue(float(stream->ReadDouble()));
  stream->CloseField();

  bool ok = true;
  if (!onlyDefault) {
    // A missing "KeyVer" reads as 0 and takes the legacy path, with a count of 0 when "KeyCount"
    // is missing as well. The legacy result is ignored, so damaged key lists never make this
    // method return false.
    const int32_t version = stream->ReadIntField("KeyVer", 0);
    if (version < kFirstArrayVersion) {
      RetrieveLegacyKeys(core, stream, version, stream->ReadIntField("KeyCount", 0));
    } else if (!RetrieveKeyArrays(core, stream, version) || HasError(stream)) {
      // Never half a curve: the keys read so far go.
      core.KeyClear();
      ok = false;
    }
  }
  // Colour is skipped after damaged arrays, so a failed read keeps the core's previous colour.
  if (ok && withColor && stream->OpenField("Color")) {
    float color[3];
    for (float& channel : color) channel = float(stream->ReadDouble());
    stream->CloseField();
    core.SetColor(color);
  }
  // Runs on success and on failure: the read leaves no pending change info and notification is
  // switched back on.
  core.ClearChangeInfo();
  core.SetImmediateNotify(true);
  // Asks the core to merge equal attribute records over the whole key range, but only after a
  // successful read with at least two keys.
  if (ok && core.mKeyCount > 1) core.MergeEqualAttributes(0, core.mKeyCount - 1);
  return ok;
}

bool AnimCurveCoreStorage::RetrieveKeyArrays(AnimCurveCore& core, ZnxFieldStream* stream, int32_t keyVersion) {
  // The status is cleared first, so the HasError check in RetrieveBody sees only errors from this
  // read.
  if (ZnxStatus* status = stream->GetStatus()) status->Clear();
  auto fail = [stream]() {
    Report(stream, kCorruptedCurve);
    return false;
  };

  std::vector<int64_t> times;
  if (stream->OpenField("KeyTime")) {
    times = Take(stream, &ZnxFieldStream::ReadInt64Array);
    stream->CloseField();
  }
  // A missing or empty "KeyTime" is not damage: the curve stays empty, true is returned and no
  // extrapolation is read.
  if (times.empty()) return true;
  const int32_t n = int32_t(times.size());
  if (n > AnimCurveCore::kMaxKeyCount) return fail();
  // Strictly increasing times, or the key search and the repetition period break.
  for (int32_t i = 1; i < n; ++i) {
    if (times[size_t(i)] <= times[size_t(i - 1)]) return fail();
  }
  // Only the first time can be INT64_MIN, because the times were just shown to be strictly
  // increasing.
  if (times.front() == INT64_MIN) return fail();

  std::vector<float> values;
  // Values may be stored as floats or as doubles; doubles are narrowed to float, and either way
  // there must be one value per key.
  if (stream->OpenField("KeyValueFloat")) {
    values = Take(stream, &ZnxFieldStream::ReadFloatArray);
    stream->CloseField();
  } else if (stream->OpenField("KeyValueDouble")) {
    const std::vector<double> doubles = Take(stream, &ZnxFieldStream::ReadDoubleArray);
    stream->CloseField();
    values.assign(doubles.begin(), doubles.end());
  }
  if (int32_t(values.size()) != n) return fail();

  std::vector<int32_t> flags;
  if (stream->OpenField("KeyAttrFlags")) {
    flags = Take(stream, &ZnxFieldStream::ReadIntArray);
    stream->CloseField();
  }
  if (flags.empty()) return fail();
  const size_t entries = flags.size();

  std::vector<uint32_t> words;
  if (stream->OpenField("KeyAttrDataFloat")) {
    // Must match the writer's choice in StoreKeyArrays: binary files and version 4007 hold float
    // bit patterns, and ASCII from 4009 on holds integers.
    if (stream->IsBinary() || keyVersion == kFirstArrayVersion) {
      const std::vector<float> raw = Take(stream, &ZnxFieldStream::ReadFloatArray);
      words.resize(raw.size());
      if (!raw.empty()) std::memcpy(words.data(), raw.data(), raw.size() * sizeof(float));
    } else {
      const std::vector<int32_t> raw = Take(stream, &ZnxFieldStream::ReadIntArray);
      words.assign(raw.begin(), raw.end());
    }
    stream->CloseField();
  }
  // Four words per flag entry, e.g. two entries need exactly eight words.
  if (words.size() != entries * 4) return fail();

  std::vector<int32_t> runs;
  if (stream->OpenField("KeyAttrRefCount")) {
    runs = Take(stream, &ZnxFieldStream::ReadIntArray);
    stream->CloseField();
  }
  // Every key needs its record: the runs must cover the keys exactly.
  if (runs.size() != entries) return fail();
  // Summed in 64 bits so that large run values cannot wrap. Example with three keys: runs {2, 5}
  // cover 7 and fail, {3, 0} fails on the zero, and {3} fails because it gives one run for two
  // flag entries.
  int64_t covered = 0;
  for (int32_t run : runs) {
    if (run <= 0) return fail();
    covered += run;
  }
  if (covered != n) return fail();

  std::vector<CurveKeyAttributes> records(entries);
  for (size_t e = 0; e < entries; ++e) {
    records[e].flags = uint32_t(flags[e]);
    records[e].data0 = CurveKeyAttributes::WordAsFloat(words[e * 4]);
    records[e].data1 = CurveKeyAttributes::WordAsFloat(words[e * 4 + 1]);
    records[e].data2 = words[e * 4 + 2];
    records[e].data3 = words[e * 4 + 3];
  }
  // Whole blocks: the core copies each block in full, so the last one is padded.
  const int32_t blockCount = (n + AnimCurveCore::kKeysPerBlock - 1) / AnimCurveCore::kKeysPerBlock;
  static_assert(sizeof(CurveKey) * (AnimCurveCore::kKeysPerBlock + 1) >= size_t(CurveCorePools::kBlockSize));
  // The extra key lets any block start read kBlockSize bytes without leaving the vector. The last
  // block starts kKeysPerBlock + 1 keys from the end, and the static_assert guarantees that many
  // keys span at least kBlockSize bytes.
  std::vector<CurveKey> keys(size_t(blockCount) * AnimCurveCore::kKeysPerBlock + 1);
  std::vector<CurveKey*> blocks(static_cast<size_t>(blockCount));
  for (int32_t b = 0; b < blockCount; ++b) blocks[size_t(b)] = &keys[size_t(b) * AnimCurveCore::kKeysPerBlock];
  // Keys are filled in run order; since the runs were shown to cover exactly n keys, key ends at
  // n.
  size_t key = 0;
  for (size_t e = 0; e < entries; ++e) {
    for (int32_t r = 0; r < runs[e]; ++r, ++key) {
      keys[key].ticks = times[key];
      keys[key].value = values[key];
      keys[key].attributes = &records[e];
    }
  }
  if (!core.SetKeysFromBlocks(blocks.data(), n)) return fail();
  // Extrapolation is read only after the keys are accepted; a failed array read leaves it unread.
  RetrieveExtrapolation(core, stream);
  return true;
}

// Each side is read on its own: a missing field leaves that side unchanged. A block without "Type"
// sets mode 0, and one without "Repetition" sets count 0.
void AnimCurveCoreStorage::RetrieveExtrapolation(AnimCurveCore& core, ZnxFieldStream* stream) {
  struct Side {
    const char* name;
    void (AnimCurveCore::*setMode)(int32_t);
    void (AnimCurveCore::*setCount)(int32_t);
  };
  const Side sides[] = {
      {"Pre-Extrapolation", &AnimCurveCore::SetPreExtrapolation,
       &AnimCurveCore::SetPreExtrapolationCount},
      {"Post-Extrapolation", &AnimCurveCore::SetPostExtrapolation,
       &AnimCurveCore::SetPostExtrapolationCount},
  };
  for (const Side& side : sides) {
    if (!stream->OpenField(side.name)) continue;
    if (stream->EnterBlock()) {
      (core.*side.setMode)(ExtrapolationMode(stream->ReadCharField("Type", '0')));
      (core.*side.setCount)(stream->ReadIntField("Repetition", 0));
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
}

AnimCurveCore* AnimCurveCoreStorage::RetrieveNewCurveCore(ZnxFieldStream* stream, bool onlyDefault,
                                                          bool withColor) {
  return RetrieveCurveCore(stream, nullptr, onlyDefault, withColor);
}

// On failure a core created here is destroyed and null is returned, but a caller's core is
// returned anyway, holding no keys.
AnimCurveCore* AnimCurveCoreStorage::RetrieveCurveCore(ZnxFieldStream* stream, AnimCurveCore* core,
                                                       bool onlyDefault, bool withColor) {
  if (!stream || !stream->OpenField("Default")) return nullptr;
  AnimCurveCore* target = core ? core : CreateCurveCore();
  if (!RetrieveBody(*target, stream, onlyDefault, withColor) && !core) {
    DestroyCurveCore(target);
    return nullptr;
  }
  return target;
}

bool ZnxStoreAnimCurve(ZnxAnimCurve* curve, ZnxFieldStream* stream, bool legacy) {
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  if (!core) return false;
  // Pushes the curve object's extrapolation into the core first, so the stored blocks carry the
  // object's settings.
  curve->SyncExtrapolation();
  return AnimCurveCoreStorage::Store(*core, stream, false, false, legacy ? 4007 : 4009);
}

// The core's extrapolation is copied back into the curve object even when the read failed.
bool ZnxRetrieveAnimCurve(ZnxAnimCurve* curve, ZnxFieldStream* stream) {
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  if (!core) return false;
  const bool ok = AnimCurveCoreStorage::Retrieve(*core, stream, false, false);
  // The object keeps the extrapolation the file gave the engine.
  const int32_t preMode = core->GetPreExtrapolation();
  const int32_t preCount = core->GetPreExtrapolationCount();
  const int32_t postMode = core->GetPostExtrapolation();
  const int32_t postCount = core->GetPostExtrapolationCount();
  curve->SetPreExtrapolation(preMode);
  curve->SetPreExtrapolationCount(preCount);
  curve->SetPostExtrapolation(postMode);
  curve->SetPostExtrapolationCount(postCount);
  return ok;
}
