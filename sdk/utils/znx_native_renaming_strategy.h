#pragma once
// Names of 6.x native files: those of version-5 files, with constraints among the renamed
// objects, shapes keeping their names on encode, and "SCENE" (any case), which those readers
// take for the scene itself, always given a clash suffix numbered across the process.

#include "sdk/utils/znx_legacy_renaming_strategy.h"

class ZnxNativeRenamingStrategy : public ZnxLegacyRenamingStrategy {
 public:
  ZnxNativeRenamingStrategy() = default;
  ~ZnxNativeRenamingStrategy() override = default;

  bool DecodeScene(ZnxScene* scene) override;
  bool EncodeScene(ZnxScene* scene) override;
  // With the flag clear, "SCENE" in any case gets a suffix before the clash check.
  bool EncodeString(ZnxObjectName& name, bool flag) override;

 private:
  bool RenameNative(ZnxScene* scene, bool encode);
};
