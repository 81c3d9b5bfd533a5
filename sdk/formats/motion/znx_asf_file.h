#pragma once
// The Acclaim skeleton file (ASF) core: reads the units, root, bone data and hierarchy
// sections into a ZnxAsfSkeleton, then completes the rest pose of every bone.
//
// Bone names are cut at 50 characters. A file may hold at most kMaxBones bones and
// ZnxAsfBone::kMaxDepth levels below the root; a hierarchy line that would make a bone its own
// ancestor is refused. Any of these fails the read.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "sdk/formats/motion/znx_motion_tokenizer.h"

class ZnxAsfBone;
class ZnxAsfSkeleton;
class ZnxIOSettings;

class ZnxAsfFile : public ZnxMotionTokenizer {
 public:
  static constexpr int32_t kMaxBones = 10000;

  explicit ZnxAsfFile(bool reportsEnabled);
  ~ZnxAsfFile() override;

  // False when the file is not a usable ASF file; bones read before a failure stay with the
  // skeleton, which the caller destroys.
  bool Read(ZnxAsfSkeleton* skeleton, bool removeDofLessBones, bool baseTranslationInOffset,
            bool baseRotationInPreRotation);

  // The skeleton as ASF text (znx_acclaim_write.cpp).
  void Write(ZnxAsfSkeleton* skeleton);

  ZnxIOSettings* settings = nullptr;

 private:
  enum Section : int32_t { eVersion, eName, eUnits, eDocumentation, eRoot, eBonedata, eHierarchy, eSkin };

  bool ReadSection(int32_t section);
  bool SkipToNextSection();
  bool IsSectionLine() const;
  bool ReadVersion();
  bool ReadName();
  bool ReadUnitLines();
  bool ReadRoot();
  bool ReadRootLine(ZnxAsfBone* bone);
  bool ReadBonedata();
  bool ReadBone();
  bool ReadBoneLine(ZnxAsfBone* bone);
  bool ReadDofNames(ZnxAsfBone* bone);
  bool ReadLimits(ZnxAsfBone* bone);
  bool ReadHierarchy();
  bool ReadHierarchyLine();
  void ReadSkin();
  // A rotation-order word into the bone; an error when there is none.
  bool ReadRotationOrder(ZnxAsfBone* bone);
  // Bones below the root's children by name, the first in depth-first order.
  void IndexBones();
  ZnxAsfBone* FindBone(const char* name) const;

  ZnxAsfSkeleton* mSkeleton = nullptr;
  int32_t mBoneCount = 0;
  std::unordered_map<std::string_view, ZnxAsfBone*> mBonesByName;

  ZnxMotionKeyword mSections[10] = {{":version", 0},  {":name", 0},     {":units", 0},
                                    {":documentation", 0}, {":root", 0}, {":bonedata", 0},
                                    {":hierarchy", 0}, {":skin", 0},    {":", 0},
                                    {"", 0}};
  ZnxMotionKeyword mUnits[4] = {{"mass", 0}, {"length", 0}, {"angle", 0}, {"", 0}};
  ZnxMotionKeyword mAngleUnits[3] = {{"deg", 0}, {"rad", 0}, {"", 0}};
  ZnxMotionKeyword mRootKeywords[5] = {{"axis", 0}, {"order", 0}, {"position", 0},
                                       {"orientation", 0}, {"", 0}};
  ZnxMotionKeyword mRootDofs[7] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                   {"ry", 0}, {"rx", 0}, {"", 0}};
  ZnxMotionKeyword mOrders[7] = {{"zyx", 0}, {"xzy", 0}, {"yxz", 0}, {"yzx", 0},
                                 {"zxy", 0}, {"xyz", 0}, {"", 0}};
  ZnxMotionKeyword mBlocks[3] = {{"begin", 0}, {"end", 0}, {"", 0}};
  ZnxMotionKeyword mBoneKeywords[10] = {{"id", 0},     {"name", 0},   {"direction", 0},
                                        {"length", 0}, {"axis", 0},   {"dof", 0},
                                        {"limits", 0}, {"bodymass", 0}, {"cofmass", 0},
                                        {"", 0}};
  ZnxMotionKeyword mBoneDofs[8] = {{"tx", 0}, {"ty", 0}, {"tz", 0}, {"rz", 0},
                                   {"ry", 0}, {"rx", 0}, {"l", 0},  {"", 0}};
};
