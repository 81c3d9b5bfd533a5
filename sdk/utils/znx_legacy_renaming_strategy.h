#pragma once
// Names of version-5 native files: a name space written in front of the name with ':', and
// no two objects of the handled classes sharing a name. Encoding numbers repeated names with
// "_ncl1_<n>" (case-sensitive: cube and Cube do not clash); decoding strips clash suffixes
// and restores letter case. The table of names seen lives until CleanUp.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "sdk/foundation/znx_string.h"
#include "sdk/utils/znx_renaming_strategy_interface.h"

class ZnxClassId;
class ZnxObject;
class ZnxObjectName;
class ZnxScene;

class ZnxLegacyRenamingStrategy : public ZnxRenamingStrategyInterface {
 public:
  ZnxLegacyRenamingStrategy() : ZnxRenamingStrategyInterface(':') {}
  ~ZnxLegacyRenamingStrategy() override;

  // True when at least one name changed. Objects of the handled classes among the scene's
  // sources: nodes, node attributes, poses, global settings, surface materials, textures,
  // videos, deformers and sub-deformers.
  bool DecodeScene(ZnxScene* scene) override;
  bool EncodeScene(ZnxScene* scene) override;
  bool DecodeObject(ZnxObject* object) override;
  bool EncodeObject(ZnxObject* object) override;
  virtual bool DecodeString(ZnxObjectName& name);
  // The flag is not used.
  virtual bool EncodeString(ZnxObjectName& name, bool flag);
  virtual void CleanUp();
  void Clear() override { CleanUp(); }

 protected:
  // Renames the scene's sources of each class in turn, in index order; objects the filter
  // passes over keep their names. True when a name changed.
  bool RenameSources(ZnxScene* scene, bool encode, const ZnxClassId* classes, size_t classCount,
                     const std::function<bool(const ZnxObject*)>& passOver);

 private:
  struct Entry {
    ZnxString mName;
    int32_t mCount = 0;
  };

  bool RenameScene(ZnxScene* scene, bool encode);
};
