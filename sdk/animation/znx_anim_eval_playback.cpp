// The classic evaluator's playback of driven channels. A node's drivers keep a copy of the keys
// of every curve that drives one of its curve nodes, so that evaluating the node at one time
// after another walks one dense array instead of a curve object, its engine, a key block and
// attribute records per curve. The copies answer inside each curve's key range; outside it,
// and for curves or curve nodes that evaluate otherwise, the curve or curve node is asked.

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_edit_epoch.h"
#include "sdk/animation/curve/curve_playback.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/scene/znx_evaluation_cache.h"

void ZnxAnimEvalClassic::CopyPlayback(ZnxNodeDrivers& drivers) {
  // Read first: an edit made while copying moves the count past it and is seen as stale.
  const uint64_t epoch = CurveEditEpoch();
  drivers.mChannels.Clear();
  drivers.mSources.Clear();
  int32_t keyCount = 0;
  for (ZnxNodeDrivers::Layer& layer : drivers.mLayers) {
    for (int c = 0; c < 3; ++c) {
      layer.mFirstChannel[c] = -1;
      layer.mChannelCount[c] = 0;
      auto* curveNode = static_cast<ZnxAnimCurveNode*>(layer.mCurveNodes[c]);
      // Quaternion interpolation evaluates the channels together, through the channel tree.
      if (!curveNode || curveNode->GetQuaternionInterpolation() != 0) continue;
      const int32_t count = curveNode->GetChannelCount();
      const int32_t first = drivers.mChannels.GetCount();
      int32_t made = 0;
      for (; made < count; ++made) {
        ZnxNodeDrivers::ChannelSource source{curveNode->GetChannel(made),
                                             curveNode->GetDrivingCurve(made), nullptr};
        ZnxNodeDrivers::Channel channel{CurvePlaybackSegment(), keyCount, 0,
                                        source.mCurve ? ZnxNodeDrivers::Channel::eCurve
                                                      : ZnxNodeDrivers::Channel::eOwnValue,
                                        0.0f};
        const AnimCurveCore* core = source.mCurve ? source.mCurve->GetPlaybackCore() : nullptr;
        if (core && core->GetKeyCount() <= INT32_MAX - keyCount) {
          source.mCore = core;
          channel.mFrom = ZnxNodeDrivers::Channel::eCopy;
          channel.mKeyCount = core->GetKeyCount();
          channel.mDefaultValue = core->GetDefaultValue();
        }
        if (drivers.mChannels.Add(channel) < 0) break;
        if (drivers.mSources.Add(source) < 0) {
          drivers.mChannels.RemoveLast();
          break;
        }
        keyCount += channel.mKeyCount;
      }
      // Without room for every channel, the curve node evaluates itself.
      if (made < count) {
        while (drivers.mChannels.GetCount() > first) {
          keyCount -= drivers.mChannels.RemoveLast().mKeyCount;
          drivers.mSources.RemoveLast();
        }
        continue;
      }
      layer.mFirstChannel[c] = first;
      layer.mChannelCount[c] = count;
    }
  }
  // One block for all the keys; without room for it, every curve answers itself.
  const bool copied = drivers.mKeys.Resize(keyCount);
  for (int32_t i = 0, n = drivers.mChannels.GetCount(); i < n; ++i) {
    ZnxNodeDrivers::Channel& channel = drivers.mChannels[i];
    ZnxNodeDrivers::ChannelSource& source = drivers.mSources[i];
    if (channel.mFrom != ZnxNodeDrivers::Channel::eCopy) continue;
    if (copied) {
      source.mCore->CopyKeysForPlayback(drivers.mKeys.GetData() + channel.mFirstKey);
    } else {
      channel.mFrom = ZnxNodeDrivers::Channel::eCurve;
      source.mCore = nullptr;
    }
  }
  drivers.mCopiedAt = drivers.mCurveEpoch = epoch;
}

bool ZnxAnimEvalClassic::IsPlaybackStale(const ZnxNodeDrivers& drivers) {
  if (CurveRulesStamp() > drivers.mCopiedAt) return true;
  for (const ZnxNodeDrivers::Layer& layer : drivers.mLayers) {
    for (int c = 0; c < 3; ++c) {
      const auto* curveNode = static_cast<const ZnxAnimCurveNode*>(layer.mCurveNodes[c]);
      if (!curveNode) continue;
      if ((curveNode->GetQuaternionInterpolation() != 0) != (layer.mFirstChannel[c] < 0)) {
        return true;
      }
    }
  }
  // The curves themselves are current: a curve leaving its channel moves the graph epoch,
  // which finds the drivers again.
  for (const ZnxNodeDrivers::ChannelSource& source : drivers.mSources) {
    if (!source.mCurve) continue;
    const AnimCurveCore* core = source.mCurve->GetPlaybackCore();
    if (core != source.mCore) return true;
    if (core && core->GetEditStamp() > drivers.mCopiedAt) return true;
  }
  return false;
}

int32_t ZnxAnimEvalClassic::EvaluateCurveNode(ZnxAnimCurveNode* curveNode, ZnxTime time,
                                              const double*& values) {
  const int32_t channels = curveNode->GetChannelCount();
  if (channels <= 0) return 0;
  double* v = GrowScratch(mDriven, mDrivenCapacity, channels);
  curveNode->Evaluate(v, channels, time);
  values = v;
  return channels;
}

int32_t ZnxAnimEvalClassic::EvaluateDriven(ZnxNodeDrivers& drivers, int32_t layer, int32_t slot,
                                           ZnxTime time, const double*& values) {
  const ZnxNodeDrivers::Layer& at = drivers.mLayers[layer];
  const int32_t first = at.mFirstChannel[slot];
  if (first < 0) {
    return EvaluateCurveNode(static_cast<ZnxAnimCurveNode*>(at.mCurveNodes[slot]), time, values);
  }
  const int32_t channels = at.mChannelCount[slot];
  if (channels <= 0) return 0;
  double* v = GrowScratch(mDriven, mDrivenCapacity, channels);
  const CurvePlaybackKey* keys = drivers.mKeys.GetData();
  for (int32_t i = 0; i < channels; ++i) {
    ZnxNodeDrivers::Channel& channel = drivers.mChannels[first + i];
    float value = 0.0f;
    if (channel.mFrom == ZnxNodeDrivers::Channel::eCopy) {
      if (channel.mKeyCount == 0) {
        value = channel.mDefaultValue;
      } else if (!CurvePlaybackEvaluate(keys + channel.mFirstKey, channel.mKeyCount, time.Get(),
                                        channel.mSegment, value)) {
        // Outside the keys. The curve's search leaves its own hint, which must not become the
        // segment's lower key.
        int32_t hint = channel.mSegment.lo;
        value = drivers.mSources[first + i].mCurve->Evaluate(time, &hint);
      }
    } else if (channel.mFrom == ZnxNodeDrivers::Channel::eCurve) {
      // The segment is never filled for such a channel: its lower key is the curve's hint.
      value = drivers.mSources[first + i].mCurve->Evaluate(time, &channel.mSegment.lo);
    } else {
      double own = 0.0;
      drivers.mSources[first + i].mProperty.Get(&own, 12);
      v[i] = own;
      continue;
    }
    v[i] = static_cast<double>(value);
  }
  values = v;
  return channels;
}
