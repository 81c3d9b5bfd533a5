#pragma once
// The Motion Analysis HTR file: a skeleton's segment hierarchy, the segments' base positions
// and, per segment, one translation-rotation-scale line per frame. Reading runs in steps (the
// header alone for the import options; the structure; the nodes; the animation; the rest pose),
// each line by its section's step; writing prints the sections line by line for the writer.
//
// Keywords match as case-insensitive prefixes. Keys grow as frame lines are read: the header's
// frame count is only an upper bound, and nothing is reserved for it.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/motion/znx_motion_tokenizer.h"

class AnimCurveCore;
class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxIOSettings;
class ZnxManager;
class ZnxNode;
class ZnxPose;
class ZnxScene;

struct ZnxHtrSegment {
  static constexpr int32_t kNameLimit = 255;
  enum Curve : int32_t { eTx = 0, eTy, eTz, eRx, eRy, eRz, eSx, eSy, eSz, eCurves };

  char name[kNameLimit + 1] = {};
  char parentName[kNameLimit + 1] = {};
  ZnxVector4 baseTranslation;  // centimetres
  ZnxAffineMatrix baseRotation;
  double boneLength = 0.0;  // centimetres
  // Owned by the scene.
  ZnxNode* node = nullptr;
  ZnxAnimCurve* curves[eCurves] = {};
  AnimCurveCore* cores[eCurves] = {};
  // Translation, rotation, scaling.
  ZnxAnimCurveNode* curveNodes[3] = {};
};

class ZnxHtrFile : public ZnxMotionTokenizer {
 public:
  enum Section : int32_t { eSkip = -1, eHeader = 0, eHierarchy = 1, eBasePosition = 2, eComplete = 100 };

  explicit ZnxHtrFile(bool reportsEnabled);
  ~ZnxHtrFile() override;

  // ---- reading (Part of the reader's steps; false stops the read)
  // The header section into the fields and the import options.
  bool ReadHeaderOnly();
  // Header, hierarchy and base positions; the current line is then the first frame section's.
  bool ReadStructure();
  // A limb node per segment below the parent node (a parent listed after its child is found
  // all the same), an "_End" node under every leaf, and the take's curves. False, with the
  // nodes made so far in the scene, when the segments have two roots or a loop.
  bool CreateNodes(ZnxManager* manager, ZnxScene* scene, ZnxNode* parentNode, const char* takeName);
  bool ReadAnimation(ZnxNode* parentNode);
  // The pose name + "_RESTPOSE" of every segment's base transform, added to the scene.
  bool CreateRestPose(ZnxManager* manager, ZnxScene* scene, const char* name);
  // The scene's first pose named name + "_RESTPOSE", or null.
  static ZnxPose* FindRestPose(ZnxScene* scene, const char* name);

  int32_t GetSegmentCount() const { return mSegments.GetCount(); }
  const ZnxHtrSegment* GetSegment(int32_t index) const { return mSegments.GetAt(index); }

  // ---- writing ("\n" ends each line; numbers in the "C" conventions)
  void WriteHeader(int32_t segmentCount, int32_t frameCount, int32_t frameRate);
  void WriteHierarchyBegin();
  // A null parent is written as "GLOBAL".
  void WriteHierarchyLine(const char* name, const char* parentName);
  void WriteBasePositionBegin();
  void WriteBasePositionLine(const char* name, const ZnxVector4& translation, const ZnxVector4& rotation,
                             double boneLength);
  void WriteSectionBegin(const char* name);
  void WriteFrameLine(int32_t frame, const ZnxVector4& translation, const ZnxVector4& rotation);
  void WriteEndOfFile();

  ZnxIOSettings* settings = nullptr;

  // ---- header values
  int32_t fileType = 0;
  int32_t dataType = 0;
  int32_t fileVersion = 1;
  int32_t segmentCount = 0;
  int32_t frameCount = 0;
  int32_t frameRate = 60;
  int32_t eulerOrder = 0;
  int32_t calibrationUnit = 0;
  int32_t rotationUnit = 0;
  int32_t gravityAxis = 1;
  int32_t boneLengthAxis = 1;
  double scaleFactor = 1.0;
  // Derived: the node rotation order, centimetres per file unit, degrees per file unit.
  int32_t rotationOrder = 0;
  double calibrationFactor = 0.1;
  double rotationFactor = 1.0;

 private:
  // One step of the header section: a keyword and its value, or the next line.
  bool HeaderLine();
  bool HierarchyLine();
  bool BasePositionLine();
  // The segment of a frame section's "[name]" token; null with the read stopped.
  ZnxHtrSegment* FrameSectionName();
  // One frame line into key j of the segment's curves at the time.
  bool FrameLine(ZnxHtrSegment& segment, int64_t time);
  void ClearSegments();
  // The errors of a failed step, in order; each goes through the tokenizer's reports.
  void Errors(std::initializer_list<const char*> texts);
  // The rotation matrix of three angles (degrees) in the file's Euler order.
  ZnxAffineMatrix RotationMatrix(const ZnxVector4& angles) const;
  // A whole token of at most the name limit; a longer one is refused.
  bool ReadName(char* buffer);

  // The import options in force for the animation.
  bool mBaseTInOffset = true;
  // The header's frame count and rate go into the import options (the options pass).
  bool mStoreOptions = true;
  bool mBaseRInPrerotation = true;
  int32_t mSection = eSkip;
  int32_t mCounter = 0;
  ZnxArray<ZnxHtrSegment*> mSegments;

  ZnxMotionKeyword mSections[5] = {{"[Header]", 0}, {"[SegmentNames&Hierarchy]", 0}, {"[BasePosition]", 0},
                                   {"[EndOfFile]", 0}, {"", 0}};
  ZnxMotionKeyword mKeywords[13] = {{"FileType", 0},       {"DataType", 0},         {"FileVersion", 0},
                                    {"NumSegments", 0},    {"NumFrames", 0},        {"DataFrameRate", 0},
                                    {"EulerRotationOrder", 0}, {"CalibrationUnits", 0}, {"RotationUnits", 0},
                                    {"GlobalAxisofGravity", 0}, {"BoneLengthAxis", 0}, {"ScaleFactor", 0},
                                    {"", 0}};
  ZnxMotionKeyword mFileTypes[2] = {{"htr", 0}, {"", 0}};
  ZnxMotionKeyword mDataTypes[2] = {{"HTRS", 0}, {"", 0}};
  ZnxMotionKeyword mEulerOrders[7] = {{"ZYX", 0}, {"YXZ", 0}, {"XZY", 0}, {"ZXY", 0},
                                      {"YZX", 0}, {"XYZ", 0}, {"", 0}};
  ZnxMotionKeyword mCalibrationUnits[4] = {{"mm", 0}, {"cm", 0}, {"in", 0}, {"", 0}};
  ZnxMotionKeyword mRotationUnits[3] = {{"Degrees", 0}, {"Radians", 0}, {"", 0}};
  ZnxMotionKeyword mAxes[4] = {{"X", 0}, {"Y", 0}, {"Z", 0}, {"", 0}};
};
