/*
 * Constant option paths through which the motion readers and writers get and set values in the IO
 * settings. The Motion_Base paths hold the import options shared by the marker readers, and under
 * Export those of the writers. A group path and a bare name are joined with a "|" into a format's
 * own option, as the BVH group with kCreateReferenceNode. The HTR options are given both ways.
 */
#pragma once
// The import option paths the motion-capture readers read and write.

namespace ZnxMotionOptions {

// Written from the file header's start by the options pass, and read back by the read as the
// take's start time.
inline constexpr const char* kStart = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
// Set from the header. A read caps a larger value at the file's frame count and writes the cap
// back.
inline constexpr const char* kFrameCount = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
// The options pass fills this through the import timing record rather than directly; after it, the
// header's 60 reads back as 60.0.
inline constexpr const char* kFrameRate = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
inline constexpr const char* kActorPrefix = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionActorPrefix";
inline constexpr const char* kRenameDuplicates =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames";
inline constexpr const char* kExactZeroAsOccluded =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionExactZeroAsOccluded";
// On by default: a hidden sample takes the position of the same marker in the frame before, once
// that marker has been seen.
inline constexpr const char* kOccludedToLastValid =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionSetOccludedToLastValidPos";
// Picks the reference node's suffix: ":optical" when on, ":reference" when off.
inline constexpr const char* kAsOpticalSegments =
    "Import|AdvOptGrp|FileFormat|Motion_Base|MotionAsOpticalSegments";
inline constexpr const char* kASFSceneOwned = "Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";

// The export options of the motion writers.
inline constexpr const char* kExportStart = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart";
inline constexpr const char* kExportFrameCount = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount";
inline constexpr const char* kExportFrameRate = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
inline constexpr const char* kExportFromGlobalPosition =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFromGlobalPosition";
inline constexpr const char* kExportGapsAsValidData =
    "Export|AdvOptGrp|FileFormat|Motion_Base|MotionGapsAsValidData";
inline constexpr const char* kExportC3DRealFormat = "Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat";

// The format groups; each option name follows after a "|".
inline constexpr const char* kAsfGroup = "Import|AdvOptGrp|FileFormat|Acclaim_ASF";
inline constexpr const char* kAmcGroup = "Import|AdvOptGrp|FileFormat|Acclaim_AMC";
inline constexpr const char* kBvhGroup = "Import|AdvOptGrp|FileFormat|Biovision_BVH";
inline constexpr const char* kHtrGroup = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR";

inline constexpr const char* kCreateReferenceNode = "MotionCreateReferenceNode";
inline constexpr const char* kHtrCreateReferenceNode =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode";
inline constexpr const char* kHtrBaseTInOffset = "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseTInOffset";
inline constexpr const char* kHtrBaseRInPrerotation =
    "Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation";
inline constexpr const char* kDummyNodes = "MotionDummyNodes";
inline constexpr const char* kLimits = "MotionLimits";
inline constexpr const char* kBaseTInOffset = "MotionBaseTInOffset";
inline constexpr const char* kBaseRInPrerotation = "MotionBaseRInPrerotation";

}  // namespace ZnxMotionOptions
