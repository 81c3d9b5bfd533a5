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
  drivers.mKeys.Clear();
  for (ZnxNodeDrivers::Layer& layer : drivers.mLayers) {
    for (int c = 0; c < 3; ++c) {
      layer.mFirstChannel[c] = -1;
      layer.mChannelCount[c] = 0;
      auto* curveNode = static_cast<ZnxAnimCurveNode*>(layer.mCurveNodes[c]);
      // Quaternion interpolation evaluates the channels together, through the channel tree.
      if (!curveNode || curveNode->GetQuaternionInterpolation() != 0) continue;
      const int32_t count = curveNode->GetChannelCount();
      layer.mFirstChannel[c] = drivers.mChannels.GetCount();
      layer.mChannelCount[c] = count;
      for (int32_t i = 0; i < count; ++i) {
        ZnxNodeDrivers::Channel channel{curveNode->GetChannel(i), curveNode->GetDrivingCurve(i),
                                        nullptr, drivers.mKeys.GetCount(), 0, 0, 0.0f};
        const AnimCurveCore* core = channel.mCurve ? channel.mCurve->GetPlaybackCore() : nullptr;
        if (core) {
          core->CopyKeysForPlayback(drivers.mKeys);
          channel.mKeyCount = drivers.mKeys.GetCount() - channel.mFirstKey;
          channel.mDefaultValue = core->GetDefaultValue();
          // A copy cut short (no memory) is not used: the curve answers itself.
          if (channel.mKeyCount == core->GetKeyCount()) channel.mCore = core;
        }
        if (drivers.mChannels.Add(channel) < 0) {
          layer.mFirstChannel[c] = -1;
          layer.mChannelCount[c] = 0;
          break;
        }
      }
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
  for (const ZnxNodeDrivers::Channel& channel : drivers.mChannels) {
    if (!channel.mCurve) continue;
    const AnimCurveCore* core = channel.mCurve->GetPlaybackCore();
    if (core != channel.mCore) return true;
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
  auto* curveNode = static_cast<ZnxAnimCurveNode*>(at.mCurveNodes[slot]);
  if (at.mFirstChannel[slot] < 0) return EvaluateCurveNode(curveNode, time, values);
  const int32_t channels = at.mChannelCount[slot];
  if (channels <= 0) return 0;
  double* v = GrowScratch(mDriven, mDrivenCapacity, channels);
  ZnxNodeDrivers::Channel* channel = &drivers.mChannels[at.mFirstChannel[slot]];
  const CurvePlaybackKey* keys = drivers.mKeys.GetData();
  for (int32_t i = 0; i < channels; ++i, ++channel) {
    if (!channel->mCurve) {
      double value = 0.0;
      channel->mProperty.Get(&value, 12);
      v[i] = value;
      continue;
    }
    float value = 0.0f;
    if (!channel->mCore) {
      value = channel->mCurve->Evaluate(time, &channel->mHint);
    } else if (channel->mKeyCount == 0) {
      value = channel->mDefaultValue;
    } else if (!CurvePlaybackEvaluate(keys + channel->mFirstKey, channel->mKeyCount, time.Get(),
                                      channel->mHint, value)) {
      value = channel->mCurve->Evaluate(time, &channel->mHint);
    }
    v[i] = static_cast<double>(value);
  }
  values = v;
  return channels;
}
