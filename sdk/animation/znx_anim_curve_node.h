#pragma once
// A curve node: the animation of one property in one layer. Its channels are the child
// properties of its compound property "d", one per animated component; curves connect to
// the channels as sources, and the first curve of a channel drives it. A node may also hold
// other curve nodes (connected as its sources), and builds a channel tree to evaluate
// rotations with quaternion interpolation.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class CurveChannelNode;
class ZnxAnimCurve;
class ZnxAnimStack;
class ZnxTimeSpan;

class ZnxAnimCurveNode : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxAnimCurveNode);

 public:
  // Transform kinds.
  enum : int32_t {
    eKindNone = 0,
    eKindTranslation = 1,
    eKindRotation = 2,
    eKindScaling = 3,
    eKindQuaternion = 4,
  };

  ~ZnxAnimCurveNode() override;

  // A node in the scene named after the property ("T", "R", "S" for the local transform
  // properties) with one channel per component holding the property's current value. Null
  // for a null scene or an invalid property.
  static ZnxAnimCurveNode* CreateForProperty(const ZnxProperty& property, ZnxScene* scene);
  // "Lcl Translation" -> "T", "Lcl Rotation" -> "R", "Lcl Scaling" -> "S"; other names as given.
  static const char* NodeNameForProperty(const char* propertyName);

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  // ---- Channels ------------------------------------------------------------------------
  int32_t GetChannelCount() const;
  // Invalid past the last channel.
  ZnxProperty GetChannel(int32_t index) const;
  // The channel's position (names compared byte-wise); 0 for a null or empty name, -1 when
  // no channel has the name.
  int32_t GetChannelIndex(const char* channelName) const;
  ZnxString GetChannelName(int32_t index) const;
  // The curve that drives the channel (its first curve source); null for none or past the last.
  ZnxAnimCurve* GetDrivingCurve(int32_t index) const;
  // A null name reads the first channel, an empty one none; the default when there is none.
  float GetChannelValue(const char* channelName, float defaultValue) const;
  float GetChannelValue(int32_t index, float defaultValue) const;
  void SetChannelValue(int32_t index, double value);
  // Keeps as many channels as the value kind says and destroys the rest.
  void TrimChannels();
  ZnxProperty GetChannelRoot() const { return mChannels; }

  // ---- Curves on channels --------------------------------------------------------------
  // With inFront the curve becomes the channel's first (evaluated) curve.
  bool ConnectToChannel(ZnxAnimCurve* curve, int32_t channel, bool inFront = false);
  bool ConnectToChannel(ZnxAnimCurve* curve, const char* channelName, bool inFront = false);
  bool DisconnectFromChannel(ZnxAnimCurve* curve, int32_t channel);
  // On the node FindCurveNode(nodeName) finds, else on this node.
  int32_t GetCurveCount(int32_t channel, const char* nodeName = nullptr) const;
  ZnxAnimCurve* GetCurve(int32_t channel, int32_t curveIndex = 0,
                         const char* nodeName = nullptr) const;
  // A new curve on the channel of this node or the child node named, given the channel's
  // value as its default. Null on any failure.
  ZnxAnimCurve* CreateCurve(const char* nodeName, int32_t channel = 0);
  ZnxAnimCurve* CreateCurve(const char* nodeName, const char* channelName);
  static void SetCurveDefaultValue(ZnxAnimCurve* curve, double value);

  // ---- Evaluation and queries ----------------------------------------------------------
  // One double per channel. Channels without a curve give their own value.
  void Evaluate(double* values, ZnxTime time);
  // False for a null array or one smaller than the channel count.
  bool Evaluate(double* values, int32_t count, ZnxTime time);
  bool IsAnimated(bool recursive = false) const;
  // Widens the caller's span by the key spans (two keys or more) of every first curve.
  bool GetKeyTimeSpan(ZnxTimeSpan& span) const;
  ZnxAnimCurveNode* FindCurveNode(const char* propertyName) const;
  int32_t GetChildCurveNodeCount() const;
  ZnxAnimCurveNode* GetChildCurveNode(int32_t index) const;

  int32_t GetValueKind() const { return mValueKind; }
  int32_t GetTransformKind() const { return mTransformKind; }
  void SetTransformKindFromType(const ZnxProperty& property);
  // False for a mode above 4. A mode other than 0 evaluates through the channel tree.
  bool SetQuaternionInterpolation(int32_t mode);
  int32_t GetQuaternionInterpolation() const { return mQuaternionMode; }

  // ---- Channel tree --------------------------------------------------------------------
  // With noNewTree set and no tree, nothing is built and null answered.
  CurveChannelNode* BuildChannelTree(bool noNewTree = false);
  void ReleaseChannelTree();
  CurveChannelNode* GetChannelTree() const { return mTree; }
  void ClearOwnCurveFlag(int32_t channel);
  void SyncChannelValuesFromCurves();

  bool ConnectNotify(const ZnxConnectEvent& event) override;

 protected:
  ZnxAnimCurveNode(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  CurveChannelNode* ChannelTreeNode(int32_t channel) const;
  // Detaches the curves' engines from the tree; the tree's own engines stay with it.
  void DetachEngines();
  // True when every tree channel still runs on its channel's first curve.
  bool TreeMatchesCurves() const;
  ZnxAnimCurveNode* FindCurveNodeAt(const char* mapped, int32_t depth) const;

  // A channel with the curve that drives it (its first curve source; null for none).
  struct ChannelCurve {
    ZnxProperty mChannel;
    ZnxAnimCurve* mCurve;
  };
  // The channels in order, walked again only when the object graph has changed since the last
  // walk: playback evaluates every curve node at every frame, and finding each channel's curve
  // through the connection lists cost more than evaluating the curve.
  const ChannelCurve* ChannelCurves(int32_t& count) const;

  uint8_t mValueKind = 0;
  ZnxProperty mChannels;
  CurveChannelNode* mTree = nullptr;
  uint8_t* mOwnCurveFlags = nullptr;
  int32_t mOwnCurveFlagCount = 0;
  int32_t mTransformKind = 0;
  uint16_t mQuaternionMode = 0;
  int32_t* mLastIndex = nullptr;
  int32_t mLastIndexCount = 0;
  mutable ZnxArray<ChannelCurve> mChannelCurves;
  // The graph epoch mChannelCurves was walked at; 0 for never.
  mutable uint64_t mChannelCurvesEpoch = 0;
};

// Every curve of every channel of every curve node of every layer of the stack.
void CollectAnimStackCurves(ZnxAnimStack* stack, ZnxArray<ZnxAnimCurve*>& curves);
// For each layer of the stack and each property of the object, the curves of the property's
// curve node in that layer.
void CollectObjectCurves(ZnxObject* object, ZnxAnimStack* stack, ZnxArray<ZnxAnimCurve*>& curves);
