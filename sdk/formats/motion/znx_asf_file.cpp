/*
 * Turns ASF text into a ZnxAsfSkeleton. Read rewinds the tokenizer and dispatches each section
 * keyword to its reader. It skips skin lists and unknown sections, then checks the tree depth,
 * computes base transforms and can drop bones that have no DOFs. The root section creates the root
 * and replaces any earlier one. Each bonedata bone is first hung directly under the root; the
 * hierarchy section then moves bones under their named parents, using a name index built when that
 * section starts. mSkeleton and mBonesByName are only valid during Read.
 */
#include "sdk/formats/motion/znx_asf_file.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sdk/formats/motion/znx_asf_skeleton.h"

namespace {

// The comma and the parentheses count as separators, so a limit pair such as "(-160, 20)" splits
// into plain numbers.
constexpr const char* kAsfSeparators = " \t, ()\r\n";
// Indexed by the position of the matched word in mOrders.
constexpr int32_t kAsfRotationOrderCodes[6] = {5, 3, 1, 4, 2, 0};
// The angle unit is stored as this multiplier, so angles given in radians are converted to degrees
// (0.5 gives about 28.65).
constexpr double kRadiansInDegrees = 57.29577951308232;
constexpr int32_t kSkinWordLimit = 1024;

// The bone being read belongs to no one until it is attached; it goes on every failure.
class PendingAsfBone {
 public:
  PendingAsfBone() : mBone(ZnxAsfBone::Create()) {}
  ~PendingAsfBone() { ZnxAsfBone::Free(mBone); }
  PendingAsfBone(const PendingAsfBone&) = delete;
  PendingAsfBone& operator=(const PendingAsfBone&) = delete;
  ZnxAsfBone* Get() const { return mBone; }
  // After Release, the holder no longer frees the bone; the caller owns it.
  ZnxAsfBone* Release() {
    ZnxAsfBone* bone = mBone;
    mBone = nullptr;
    return bone;
  }

 private:
  ZnxAsfBone* mBone;
};

}  // namespace

ZnxAsfFile::ZnxAsfFile(bool reportsEnabled)
    : ZnxMotionTokenizer("ASF", kAsfSeparators, "#", true, reportsEnabled) {}

ZnxAsfFile::~ZnxAsfFile() { Close(); }

bool ZnxAsfFile::Read(ZnxAsfSkeleton* skeleton, bool removeDofLessBones,
                      bool baseTranslationInOffset, bool baseRotationInPreRotation) {
  if (!skeleton) return false;
  mSkeleton = skeleton;
  mBoneCount = 0;
  mBonesByName.clear();
  // Rewinding and resetting the keyword counts let Read run again on the same file.
  Rewind();
  ResetKeywordCounts(mSections);
  bool result = true;
  while (result && !IsAtEnd()) {
    const int32_t section = MatchKeyword(mSections);
    // The section keywords from eVersion to eHierarchy are contiguous, so a range test picks the
    // sections that have readers.
    if (section >= eVersion && section <= eHierarchy) {
      result = ReadSection(section);
    } else if (section == eSkin) {
      ReadSkin();
    } else {
      ReportWarning("Ignoring unknown keyword (:%s)\n", GetCursor());
      // An unknown keyword skips lines until the next line that starts with ':' or the end of the
      // file.
      char c = 0;
      do {
        NextLine();
      } while (!IsAtEnd() && !(PeekChar(c) && c == ':'));
    }
  }
  ZnxAsfBone* root = skeleton->root;
  int32_t depth = 0;
  // The depth is checked before ComputeBaseTransforms and RemoveDofLessChildren walk the tree.
  if (result && root && !root->MeasureDepth(ZnxAsfBone::kMaxDepth, depth)) {
    ReportError("Bone hierarchy deeper than %d levels\n", ZnxAsfBone::kMaxDepth);
    result = false;
  }
  if (result && root) {
    root->ComputeBaseTransforms(baseTranslationInOffset, baseRotationInPreRotation);
    if (removeDofLessBones) root->RemoveDofLessChildren(baseTranslationInOffset, baseRotationInPreRotation);
  }
  // The index holds pointers into the skeleton, so it is cleared before the skeleton is handed
  // back.
  mBonesByName.clear();
  mSkeleton = nullptr;
  // Even when every section parses, a file without a :root section fails.
  return result && root;
}

bool ZnxAsfFile::ReadSection(int32_t section) {
  switch (section) {
    case eVersion: return ReadVersion();
    case eName: return ReadName();
    case eUnits: return ReadUnitLines();
    case eDocumentation: return SkipToNextSection();
    case eRoot: return ReadRoot();
    case eBonedata: return ReadBonedata();
    case eHierarchy: return ReadHierarchy();
    default: return false;
  }
}

bool ZnxAsfFile::IsSectionLine() const { return PeekKeyword(mSections) >= 0; }

// Steps off the current line first; hitting the end of the file counts as failure, so a version or
// documentation section that ends the file fails the read.
bool ZnxAsfFile::SkipToNextSection() {
  NextLine();
  while (!IsAtEnd() && !IsSectionLine()) NextLine();
  return !IsAtEnd();
}

bool ZnxAsfFile::ReadVersion() {
  double version = 0.0;
  if (!ReadDouble(version, 1.0)) {
    ReportWarning("Can't read file format version (%s), trying version 1.10\n", GetCursor());
  } else if (std::trunc(version * 100.0) != 110.0) {
    ReportWarning("Bad File format version (%f), trying 1.10\n", version);
  }
  return SkipToNextSection();
}

bool ZnxAsfFile::ReadName() {
  if (!ReadWord(mSkeleton->name, ZnxAsfBone::kNameLimit)) {
    std::strcpy(mSkeleton->name, "Untitled");
    ReportWarning("Can't read skeleton name, using \"%s\"\n", mSkeleton->name);
  }
  // The lines after the name are read the same way as unit lines until the next section.
  return ReadUnitLines();
}

bool ZnxAsfFile::ReadUnitLines() {
  for (;;) {
    // A file that ends inside this block fails the read.
    if (!NextLine()) return false;
    if (IsSectionLine()) return true;
    switch (MatchKeyword(mUnits)) {
      case 0:
        // Keyword 0 is the mass unit, 1 the length unit and 2 the angle unit; a value that cannot
        // be read is reported, and the warning shows the unit then in place.
        if (!ReadDouble(mSkeleton->massUnit, 1.0)) {
          ReportWarning("Can't read mass unit, using %f\n", mSkeleton->massUnit);
        }
        break;
      case 1:
        if (!ReadDouble(mSkeleton->lengthUnit, 1.0)) {
          ReportWarning("Can't read length unit, using %f\n", mSkeleton->lengthUnit);
        }
        break;
      case 2:
        switch (MatchKeyword(mAngleUnits)) {
          case 0: mSkeleton->angleUnit = 1.0; break;
          case 1: mSkeleton->angleUnit = kRadiansInDegrees; break;
          default: ReportWarning("Unknown angle unit, using default (deg)\n"); break;
        }
        break;
      default:
        ReportWarning("Unknown unit token\n");
        break;
    }
  }
}

bool ZnxAsfFile::ReadRotationOrder(ZnxAsfBone* bone) {
  const int32_t word = MatchKeyword(mOrders);
  if (word < 0) {
    ReportError("Unknown rotation order\n");
    return false;
  }
  bone->rotationOrder = kAsfRotationOrderCodes[word];
  return true;
}

bool ZnxAsfFile::ReadRoot() {
  // If any line fails, the pending bone is freed on return.
  PendingAsfBone bone;
  if (!bone.Get()) return false;
  std::strcpy(bone.Get()->name, "root");
  ResetKeywordCounts(mRootKeywords);
  for (;;) {
    // A file that ends inside the root section fails.
    if (!NextLine()) return false;
    if (IsSectionLine()) break;
    if (!ReadRootLine(bone.Get())) return false;
  }
  ZnxAsfBone* root = bone.Release();
  root->UpdateAxisMatrices();
  root->rotationOffset = root->offset;
  // The bones of an earlier root go with it.
  ZnxAsfBone::Free(mSkeleton->root);
  mSkeleton->root = root;
  return true;
}

bool ZnxAsfFile::ReadRootLine(ZnxAsfBone* bone) {
  double v[3];
  switch (MatchKeyword(mRootKeywords)) {
    case 0:
      return ReadRotationOrder(bone);
    case 1: {
      // The DOF list starts over on each order line; names past kMaxDofs are read but dropped.
      bone->dofCount = 0;
      int32_t kind;
      while ((kind = MatchKeyword(mRootDofs)) >= 0) {
        if (bone->dofCount < ZnxAsfBone::kMaxDofs) bone->dofs[bone->dofCount++] = kind;
      }
      return true;
    }
    case 2:
      // When no position can be read, the offset keeps its earlier value.
      if (ReadDouble3(v, 1.0)) {
        bone->offset = ZnxVector4(v[0], v[1], v[2], 0.0);
      } else {
        ReportWarning("Can't read position, using 0.0 0.0 0.0\n");
      }
      return true;
    case 3:
      if (ReadDouble3(v, 1.0)) {
        bone->axis = ZnxVector4(v[0], v[1], v[2], 0.0);
      } else {
        ReportWarning("Can't read orientation, using 0.0 0.0 0.0\n");
      }
      return true;
    default:
      ReportWarning("Unknown %s token (%s)\n", ":root", GetCursor());
      return true;
  }
}

bool ZnxAsfFile::ReadBonedata() {
  ResetKeywordCounts(mBlocks);
  if (!NextLine()) return false;
  // Keyword 0 of mBlocks opens a bone and keyword 1 closes one. ReadBone stops on the closing line
  // without consuming it, so this loop reads that line as case 1.
  while (!IsSectionLine()) {
    bool result;
    switch (MatchKeyword(mBlocks)) {
      case 0:
        result = ReadBone();
        break;
      case 1:
        result = NextLine();
        break;
      default:
        ReportWarning("Begin/End keyword expected\n");
        result = NextLine();
        break;
    }
    if (!result) return false;
  }
  return true;
}

bool ZnxAsfFile::ReadBone() {
  PendingAsfBone bone;
  if (!bone.Get()) return false;
  ResetKeywordCounts(mBoneKeywords);
  for (;;) {
    if (!NextLine()) return false;
    // Any begin or end line ends the bone, and is left for ReadBonedata to read.
    if (PeekKeyword(mBlocks) >= 0) break;
    if (!ReadBoneLine(bone.Get())) return false;
  }
  // Keywords 1 to 3 (name, direction, length) are required, and their counts show whether they
  // appeared.
  if (mBoneKeywords[1].count == 0) {
    ReportError("Bone has no name\n");
    return false;
  }
  if (mBoneKeywords[2].count == 0) {
    ReportError("Bone has no direction\n");
    return false;
  }
  if (mBoneKeywords[3].count == 0) {
    ReportError("Bone has no length\n");
    return false;
  }
  // Bones hang under the root until the hierarchy places them: without a root there is
  // nothing to hang them on.
  if (!mSkeleton->root) {
    ReportError("Bone data before the root\n");
    return false;
  }
  if (mBoneCount >= kMaxBones) {
    ReportError("More than %d bones\n", kMaxBones);
    return false;
  }
  ++mBoneCount;
  ZnxAsfBone* done = bone.Release();
  done->UpdateAxisMatrices();
  // Each bone hangs under the root until the hierarchy moves it.
  mSkeleton->root->AddChild(done);
  return true;
}

bool ZnxAsfFile::ReadBoneLine(ZnxAsfBone* bone) {
  double v[3];
  int32_t id = 0;
  double unused = 0.0;
  switch (MatchKeyword(mBoneKeywords)) {
    case 0:
      // The id is read only to check it; its value is not kept.
      if (!ReadInt(id)) ReportWarning("Can't read bone id value\n");
      return true;
    case 1:
      if (!ReadWord(bone->name, ZnxAsfBone::kNameLimit)) {
        ReportError("Can't read bone name\n");
        return false;
      }
      // "root" is reserved because hierarchy lines use that name for the root.
      if (std::strcmp(bone->name, "root") == 0) {
        ReportError("Forbidden bone name\n");
        return false;
      }
      return true;
    case 2: {
      if (!ReadDouble3(v, 1.0)) {
        ReportError("Can't read bone direction\n");
        return false;
      }
      // The direction is normalized, so (3, 4, 0) becomes (0.6, 0.8, 0); a zero vector stays zero.
      const double size = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (size > 0.0) {
        for (double& c : v) c /= size;
      }
      bone->direction = ZnxVector4(v[0], v[1], v[2], 0.0);
      return true;
    }
    case 3:
      if (!ReadDouble(bone->length, 1.0)) {
        ReportError("Can't read bone length\n");
        return false;
      }
      // The length is scaled by 2.54 / lengthUnit: with unit 2.54 a length of 10 stays 10, and
      // with unit 1 it becomes 25.4. A unit of 0 or less leaves the length as read.
      if (mSkeleton->lengthUnit > 0.0) bone->length = 2.54 / mSkeleton->lengthUnit * bone->length;
      return true;
    case 4:
      if (!ReadDouble3(v, 1.0)) {
        ReportError("Can't read bone local coordinate system\n");
        return false;
      }
      bone->axis = ZnxVector4(v[0], v[1], v[2], 0.0);
      // The rotation order follows the three axis values on the same line.
      return ReadRotationOrder(bone);
    case 5:
      return ReadDofNames(bone);
    case 6:
      return ReadLimits(bone);
    case 7:
      // Body mass and centre-of-mass values are read into a scratch value and thrown away.
      if (!ReadDouble(unused, mSkeleton->massUnit)) ReportWarning("Can't read bodymass value\n");
      return true;
    case 8:
      if (!ReadDouble(unused, 1.0)) ReportWarning("Can't read cofmass value\n");
      return true;
    default:
      ReportWarning("Unknown bonedata token\n");
      return true;
  }
}

bool ZnxAsfFile::ReadDofNames(ZnxAsfBone* bone) {
  bone->dofCount = 0;
  int32_t kind;
  while ((kind = MatchKeyword(mBoneDofs)) >= 0) {
    // Words that mBoneDofs matches at eDofKinds or beyond are warned about and not stored.
    if (kind >= ZnxAsfBone::eDofKinds) {
      ReportWarning("Unknown degree of freedom (%s)\n", GetCursor());
    } else if (bone->dofCount < ZnxAsfBone::kMaxDofs) {
      bone->dofs[bone->dofCount++] = kind;
    }
  }
  return true;
}

bool ZnxAsfFile::ReadLimits(ZnxAsfBone* bone) {
  for (int32_t i = 0; i < bone->dofCount; ++i) {
    double pair[2];
    // Reads one pair per DOF, first from the current line and otherwise from the next one.
    if (!ReadDoublePair(pair, 1.0) && !(NextLine() && ReadDoublePair(pair, 1.0))) {
      ReportError("Can't read dof limits\n");
      return false;
    }
    const int32_t kind = bone->dofs[i];
    // An infinite bound marks that side inactive and stores 0.
    const bool hasMin = pair[0] > -std::numeric_limits<double>::infinity();
    const bool hasMax = pair[1] < std::numeric_limits<double>::infinity();
    bone->limitActive[kind][0] = hasMin;
    bone->limits[kind][0] = hasMin ? pair[0] : 0.0;
    bone->limitActive[kind][1] = hasMax;
    bone->limits[kind][1] = hasMax ? pair[1] : 0.0;
  }
  return true;
}

void ZnxAsfFile::IndexBones() {
  mBonesByName.clear();
  ZnxAsfBone* root = mSkeleton->root;
  if (!root) return;
  std::vector<ZnxAsfBone*> pending;
  // A depth-first walk: the children are pushed in reverse, so they pop in order. The root itself
  // is not indexed, and with duplicate names emplace keeps the first bone found.
  for (int32_t i = root->GetChildCount() - 1; i >= 0; --i) pending.push_back(root->GetChild(i));
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    mBonesByName.emplace(bone->name, bone);
    for (int32_t i = bone->GetChildCount() - 1; i >= 0; --i) pending.push_back(bone->GetChild(i));
  }
}

ZnxAsfBone* ZnxAsfFile::FindBone(const char* name) const {
  auto found = mBonesByName.find(name);
  return found == mBonesByName.end() ? nullptr : found->second;
}

bool ZnxAsfFile::ReadHierarchy() {
  ResetKeywordCounts(mBlocks);
  // The index is built once all bonedata has attached bones under the root.
  IndexBones();
  for (;;) {
    // The end of the file or the next section line ends the hierarchy without an error.
    if (!NextLine() || IsSectionLine()) return true;
    const int32_t block = MatchKeyword(mBlocks);
    if (block == 0) {
      for (;;) {
        if (!NextLine()) return true;
        if (PeekKeyword(mBlocks) >= 0) break;
        if (!ReadHierarchyLine()) return false;
      }
    } else if (block != 1) {
      ReportWarning("Begin/End keyword expected\n");
    }
  }
}

bool ZnxAsfFile::ReadHierarchyLine() {
  char name[ZnxAsfBone::kNameLimit + 1];
  if (!ReadWord(name, ZnxAsfBone::kNameLimit)) {
    ReportWarning("Can't read parent bone name\n");
    return true;
  }
  // The root's children are the bones placed nowhere else.
  if (std::strcmp(name, "root") == 0) return true;
  ZnxAsfBone* root = mSkeleton->root;
  ZnxAsfBone* parent = FindBone(name);
  if (!parent || !root) {
    ReportError("Unknown parent bone name (%s)\n", name);
    return false;
  }
  while (ReadWord(name, ZnxAsfBone::kNameLimit)) {
    ZnxAsfBone* child = std::strcmp(name, root->name) == 0 ? root : FindBone(name);
    if (!child) {
      ReportError("Unknown child bone name (%s)\n", name);
      return false;
    }
    // Only bones still directly under the root are moved, so a bone already placed by an earlier
    // line stays where it is.
    if (child->parent != root) continue;
    // The bone tree must stay a tree: no bone under itself or under its own descendants.
    for (const ZnxAsfBone* up = parent; up; up = up->parent) {
      if (up == child) {
        ReportError("Bone placed below itself (%s)\n", name);
        return false;
      }
    }
    root->RemoveChild(child);
    parent->AddChild(child);
  }
  return true;
}

void ZnxAsfFile::ReadSkin() {
  // Up to three skin file names, one per line; a section line ends them.
  char word[kSkinWordLimit + 1];
  char c = 0;
  bool freshLine = false;
  // Each name read is followed by a step to the next line; a line starting with ':' or the end of
  // the file returns at once.
  for (int32_t i = 0; i < 3 && ReadWord(word, kSkinWordLimit); ++i) {
    NextLine();
    freshLine = true;
    if (IsAtEnd() || (PeekChar(c) && c == ':')) return;
  }
  // If no name was read, the walk still moves off the section line before it skips to the next
  // section.
  if (!freshLine) NextLine();
  while (!IsAtEnd() && !(PeekChar(c) && c == ':')) NextLine();
}
