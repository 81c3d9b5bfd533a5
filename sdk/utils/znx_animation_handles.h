#pragma once
// Null-safe handles the native readers and writers use over the older animation pieces: one
// over a curve-node tree node, one over a key-frame curve held either as a bare core or as a
// curve object. Every operation on an empty handle gives null, 0 or the stated default and
// changes nothing.

#include <cstdint>

class AnimCurveCore;
class CurveChannelNode;
class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxFieldStream;
class ZnxObject;
class ZnxSortedSet;

class ZnxCurveNodeHandle {
 public:
  explicit ZnxCurveNodeHandle(CurveChannelNode* node = nullptr) : mNode(node) {}

  void ClearPointerHolder() { mNode = nullptr; }
  CurveChannelNode* GetHeldPointer() const { return mNode; }

  const char* GetName() const;
  CurveChannelNode* GetTimeWarpNode() const;
  // The node of the layer chain with the layer id (0 when the node is not layered).
  CurveChannelNode* GetLayerNode(int32_t layerId) const;
  int32_t GetChildCount() const;
  CurveChannelNode* GetChild(int32_t index) const;
  // The core of the node (index -1) or of child index.
  AnimCurveCore* GetCurve(int32_t index) const;
  // The previous core is not deleted.
  void SetCurve(AnimCurveCore* core, int32_t index);
  // By the tree's name lookup, without regard to case.
  CurveChannelNode* FindChild(const char* name) const;

  static CurveChannelNode* CreateOfType(const char* typeName);

  // Flags of ReadInto.
  enum : uint32_t {
    kReadDefaultsOnly = 1,   // keys are skipped, only the default values read
    kReadCreateChildren = 2, // channels the node lacks are made
    kReadWithColor = 4,      // the curves carry their colour
  };
  // A new tree from the next "Channel" field of the stream (curves with their colour), or
  // null when there is none.
  static CurveChannelNode* ReadFrom(ZnxFieldStream* stream);
  // The next "Channel" field into the node; false when there is none.
  static bool ReadInto(ZnxFieldStream* stream, CurveChannelNode* node, uint32_t flags);
  // The held node as a "Channel" field, keys in the current layout.
  bool WriteTo(ZnxFieldStream* stream) const;
  // The held node as a "Channel" field, keys in the layout of version 4005.
  bool WriteChannelsTo(ZnxFieldStream* stream) const;
  // A "TimeWarp" node named after the curve object (the fallback name when its name is empty)
  // holding the object's core; null for anything but a curve object. The node shares the core
  // with the object: destroy it through Destroy, which leaves the core alone.
  static CurveChannelNode* CreateTimeWarp(ZnxObject* curve, const char* fallbackName);
  // The curve node's tree, built on demand; null without curve node.
  static CurveChannelNode* FromCurveNode(ZnxAnimCurveNode* curveNode);
  static void ReleaseTree(ZnxAnimCurveNode* curveNode);
  // When the curve node's first curve is among the time-warp curves the scene keeps for the
  // curve node's take, the held node is warped by the node the set stores under the same id.
  void AttachTimeWarp(ZnxAnimCurveNode* curveNode, ZnxSortedSet* timeWarpNodes);
  // Sums the held node's layer chain into its base layer over the key span of the reference
  // (of the held node when null), at the global merge period and through the installed time
  // warps. The base curves keep their engines (their keys in the span are replaced), so that
  // curve objects sharing them stay valid. False when nothing was merged.
  bool CollapseChain(const CurveChannelNode* reference);
  // A node without children first drops its core without deleting it; then the node is
  // deleted and the handle emptied.
  void Destroy();

 private:
  CurveChannelNode* mNode;
};

class ZnxCurveHandle {
 public:
  explicit ZnxCurveHandle(AnimCurveCore* core = nullptr) : mPointer(core), mIsObject(0) {}
  // A handle over a curve object, or an empty one for anything else.
  static ZnxCurveHandle FromObject(ZnxObject* object);

  void Clear() {
    mPointer = nullptr;
    mIsObject = 0;
  }
  bool IsObject() const { return mIsObject != 0; }

  float GetDefaultValue() const;
  void SetDefaultValue(float value);
  int32_t GetKeyCount() const;
  AnimCurveCore* GetCore() const;
  // Curve objects only: the object takes the core, deleting its previous one when different.
  void SetCore(AnimCurveCore* core);
  int32_t GetPreExtrapolation() const;
  int32_t GetPreExtrapolationCount() const;
  int32_t GetPostExtrapolation() const;
  int32_t GetPostExtrapolationCount() const;
  // Destroys the object, or deletes the bare core; the handle is emptied.
  void Destroy();
  // The whole curve, keys included, into the object's core.
  void CopyInto(ZnxAnimCurve* curve) const;

 private:
  void* mPointer;
  int32_t mIsObject;
};
