#pragma once
// Gathers the nodes of a subtree, and for each gathered node the curve nodes that animate its
// local translation, rotation and scaling in the base layer of every animation stack of its
// scene. Used by whole-scene conversions, which scale nodes together with their animation.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxAnimCurveNode;
class ZnxNode;

class ZnxNodeCollector {
 public:
  enum EMode : int32_t {
    // The root's direct children.
    eChildren = 0,
    // Every node below the root, depth first, each node before its children.
    eSubtree = 1,
    // Among the nodes two or more levels below the root, those that do not inherit scaling
    // (inheritance type 2) or belong to no scene.
    eNonInheriting = 2,
  };

  ZnxNodeCollector() = default;
  virtual ~ZnxNodeCollector();
  ZnxNodeCollector(const ZnxNodeCollector&) = delete;
  ZnxNodeCollector& operator=(const ZnxNodeCollector&) = delete;

  // Replaces what was gathered. A node whose default attribute has one of the excluded
  // attribute types is skipped with its subtree. Nothing is gathered for a null root.
  void Collect(ZnxNode* root, int32_t mode, const ZnxArray<int32_t>* excludedTypes = nullptr);
  void Clear();

  ZnxNode* GetRoot() const { return mRoot; }
  const ZnxArray<ZnxNode*>& GetNodes() const { return mNodes; }
  const ZnxArray<ZnxAnimCurveNode*>& GetTranslationCurveNodes() const { return mTranslations; }
  const ZnxArray<ZnxAnimCurveNode*>& GetRotationCurveNodes() const { return mRotations; }
  const ZnxArray<ZnxAnimCurveNode*>& GetScalingCurveNodes() const { return mScalings; }

 private:
  void Add(ZnxNode* node);
  bool IsExcluded(const ZnxNode* node, const ZnxArray<int32_t>* excludedTypes) const;

  ZnxNode* mRoot = nullptr;
  ZnxArray<ZnxNode*> mNodes;
  ZnxArray<ZnxAnimCurveNode*> mTranslations;
  ZnxArray<ZnxAnimCurveNode*> mRotations;
  ZnxArray<ZnxAnimCurveNode*> mScalings;
};
