// What the character keeps for older files: the version-5 format's parameter names with the
// properties they map to, and the legacy convention of four roll values (stored as 100 - v).

#include <cstring>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"

namespace {

// One row of the version-5 parameter table. It holds the name used in the file, the property that
// holds the parameter's value, the property that holds its mode, and which component of the value
// property the parameter reads. Either property name may be null: "ForceActorSpace" has only a
// mode, and "Posture" has only a value.
struct CharacterParameterRow {
  // The file-side name. FindParameter passes it to strcmp, so no row may leave it null.
  const char* mParameter;
  // The value property, or null when the parameter maps to a mode alone, as "ApplyLimits",
  // "Mirror" and the kill-pitch rows do.
  const char* mValue;
  // The mode property, or null. A few rows use one name for both value and mode; for example,
  // "FloorContact" maps both to "FootFloorContact", and "HandFloorContact" does the same with its
  // own name.
  const char* mMode;
  // Component index into the value property. It is 0 for every row except the Y and Z rows of
  // HipsTOffset and ChestTOffset, which use 1 and 2, so three file parameters share one vector
  // property.
  int32_t mComponent;
};

// "ShoulderCorrection" appears twice: the later entry maps to "RealisticShoulder", and a
// lookup by name finds the first.
const CharacterParameterRow kCharacterParameterRows[] = {
    {"PullIterationCount", "PullIterationCount", nullptr, 0},
    {"Posture", "Posture", nullptr, 0},
    {"ForceActorSpace", nullptr, "ForceActorSpace", 0},
    {"ScaleCompensation", "ScaleCompensation", "ScaleCompensationMode", 0},
    {"HipsHeightCompensation", "HipsHeightCompensation", "HipsHeightCompensationMode", 0},
    {"AnkleHeightCompensation", "AnkleHeightCompensation", "AnkleHeightCompensationMode", 0},
    {"AnkleProximityCompensation", "AnkleProximityCompensation", "AnkleProximityCompensationMode", 0},
    {"MassCenterCompensation", "MassCenterCompensation", nullptr, 0},
    {"ApplyLimits", nullptr, "ApplyLimits", 0},
    {"ChestReduction", "ChestReduction", nullptr, 0},
    {"CollarReduction", "CollarReduction", nullptr, 0},
    {"NeckReduction", "NeckReduction", nullptr, 0},
    {"HeadReduction", "HeadReduction", nullptr, 0},
    {"ParamFootContactStiffness", "FootContactStiffness", nullptr, 0},
    {"ParamHandContactStiffness", "HandContactStiffness", nullptr, 0},
    {"ParamFootFingerContactRollStiffness", "FootFingerContactRollStiffness", nullptr, 0},
    {"ParamHandFingerContactRollStiffness", "HandFingerContactRollStiffness", nullptr, 0},
    {"ReachActorLeftAnkle", "ReachActorLeftAnkle", nullptr, 0},
    {"ReachActorRightAnkle", "ReachActorRightAnkle", nullptr, 0},
    {"ReachActorLeftKnee", "ReachActorLeftKnee", nullptr, 0},
    {"ReachActorRightKnee", "ReachActorRightKnee", nullptr, 0},
    {"ReachActorChest", "ReachActorChest", nullptr, 0},
    {"ReachActorHead", "ReachActorHead", nullptr, 0},
    {"ReachActorLeftWrist", "ReachActorLeftWrist", nullptr, 0},
    {"ReachActorRightWrist", "ReachActorRightWrist", nullptr, 0},
    {"ReachActorLeftElbow", "ReachActorLeftElbow", nullptr, 0},
    {"ReachActorRightElbow", "ReachActorRightElbow", nullptr, 0},
    {"ReachActorRightFingerBase", "ReachActorRightFingerBase", nullptr, 0},
    {"ReachActorLeftFingerBase", "ReachActorLeftFingerBase", nullptr, 0},
    {"ReachActorRightToesBase", "ReachActorRightToesBase", nullptr, 0},
    {"ReachActorLeftToesBase", "ReachActorLeftToesBase", nullptr, 0},
    {"ReachActorRightFingerBaseRotation", "ReachActorRightFingerBaseRotation", nullptr, 0},
    {"ReachActorLeftFingerBaseRotation", "ReachActorLeftFingerBaseRotation", nullptr, 0},
    {"ReachActorRightToesBaseRotation", "ReachActorRightToesBaseRotation", nullptr, 0},
    {"ReachActorLeftToesBaseRotation", "ReachActorLeftToesBaseRotation", nullptr, 0},
    {"ReachActorLeftAnkleRotationRotation", "ReachActorLeftAnkleRotation", nullptr, 0},
    {"ReachActorRightAnkleRotation", "ReachActorRightAnkleRotation", nullptr, 0},
    {"ReachActorHeadRotation", "ReachActorHeadRotation", nullptr, 0},
    {"ReachActorLeftWristRotation", "ReachActorLeftWristRotation", nullptr, 0},
    {"ReachActorRightWristRotation", "ReachActorRightWristRotation", nullptr, 0},
    {"ReachActorChestRotation", "ReachActorChestRotation", nullptr, 0},
    {"ReachActorLowerChestRotation", "ReachActorLowerChestRotation", nullptr, 0},
    {"HipsTOffsetX", "HipsTOffset", nullptr, 0},
    {"HipsTOffsetY", "HipsTOffset", nullptr, 1},
    {"HipsTOffsetZ", "HipsTOffset", nullptr, 2},
    {"ChestTOffsetX", "ChestTOffset", nullptr, 0},
    {"ChestTOffsetY", "ChestTOffset", nullptr, 1},
    {"ChestTOffsetZ", "ChestTOffset", nullptr, 2},
    {"LeftUpLegRollEx", "LeftUpLegRollEx", "LeftUpLegRollExMode", 0},
    {"LeftLegRollEx", "LeftLegRollEx", "LeftLegRollExMode", 0},
    {"RightUpLegRollEx", "RightUpLegRollEx", "RightUpLegRollExMode", 0},
    {"RightLegRollEx", "RightLegRollEx", "RightLegRollExMode", 0},
    {"LeftArmRollEx", "LeftArmRollEx", "LeftArmRollExMode", 0},
    {"LeftForeArmRollEx", "LeftForeArmRollEx", "LeftForeArmRollExMode", 0},
    {"RightArmRollEx", "RightArmRollEx", "RightArmRollExMode", 0},
    {"RightForeArmRollEx", "RightForeArmRollEx", "RightForeArmRollExMode", 0},
    {"LeftUpLegRoll", "LeftUpLegRoll", "LeftUpLegRollMode", 0},
    {"LeftLegRoll", "LeftLegRoll", "LeftLegRollMode", 0},
    {"RightUpLegRoll", "RightUpLegRoll", "RightUpLegRollMode", 0},
    {"RightLegRoll", "RightLegRoll", "RightLegRollMode", 0},
    {"LeftArmRoll", "LeftArmRoll", "LeftArmRollMode", 0},
    {"LeftForeArmRoll", "LeftForeArmRoll", "LeftForeArmRollMode", 0},
    {"RightArmRoll", "RightArmRoll", "RightArmRollMode", 0},
    {"RightForeArmRoll", "RightForeArmRoll", "RightForeArmRollMode", 0},
    {"FloorContact", "FootFloorContact", "FootFloorContact", 0},
    {"AutomaticToes", nullptr, "FootAutomaticToes", 0},
    {"RollExtractionMode", "RollExtractionMode", nullptr, 0},
    {"FloorPivot", "FootFloorPivot", nullptr, 0},
    {"FootBottomToAnkle", "FootBottomToAnkle", nullptr, 0},
    {"FootBackToAnkle", "FootBackToAnkle", nullptr, 0},
    {"FootMiddleToAnkle", "FootMiddleToAnkle", nullptr, 0},
    {"FootFrontToMiddle", "FootFrontToMiddle", nullptr, 0},
    {"FootInToAnkle", "FootInToAnkle", nullptr, 0},
    {"FootOutToAnkle", "FootOutToAnkle", nullptr, 0},
    {"ContactSize", "FootContactSize", nullptr, 0},
    {"HandFloorContact", "HandFloorContact", "HandFloorContact", 0},
    {"AutomaticFingers", nullptr, "HandAutomaticFingers", 0},
    {"HandFloorPivot", "HandFloorPivot", nullptr, 0},
    {"HandBottomToWrist", "HandBottomToWrist", nullptr, 0},
    {"HandBackToWrist", "HandBackToWrist", nullptr, 0},
    {"HandMiddleToWrist", "HandMiddleToWrist", nullptr, 0},
    {"HandFrontToMiddle", "HandFrontToMiddle", nullptr, 0},
    {"HandInToWrist", "HandInToWrist", nullptr, 0},
    {"HandOutToWrist", "HandOutToWrist", nullptr, 0},
    {"HandContactSize", "HandContactSize", nullptr, 0},
    {"LeftHandThumbTip", "LeftHandThumbTip", nullptr, 0},
    {"LeftHandIndexTip", "LeftHandIndexTip", nullptr, 0},
    {"LeftHandMiddleTip", "LeftHandMiddleTip", nullptr, 0},
    {"LeftHandRingTip", "LeftHandRingTip", nullptr, 0},
    {"LeftHandPinkyTip", "LeftHandPinkyTip", nullptr, 0},
    {"LeftHandExtraFingerTip", "LeftHandExtraFingerTip", nullptr, 0},
    {"RightHandThumbTip", "RightHandThumbTip", nullptr, 0},
    {"RightHandIndexTip", "RightHandIndexTip", nullptr, 0},
    {"RightHandMiddleTip", "RightHandMiddleTip", nullptr, 0},
    {"RightHandRingTip", "RightHandRingTip", nullptr, 0},
    {"RightHandPinkyTip", "RightHandPinkyTip", nullptr, 0},
    {"RightHandExtraFingerTip", "RightHandExtraFingerTip", nullptr, 0},
    {"LeftFootThumbTip", "LeftFootThumbTip", nullptr, 0},
    {"LeftFootIndexTip", "LeftFootIndexTip", nullptr, 0},
    {"LeftFootMiddleTip", "LeftFootMiddleTip", nullptr, 0},
    {"LeftFootRingTip", "LeftFootRingTip", nullptr, 0},
    {"LeftFootPinkyTip", "LeftFootPinkyTip", nullptr, 0},
    {"LeftFootExtraFingerTip", "LeftFootExtraFingerTip", nullptr, 0},
    {"RightFootThumbTip", "RightFootThumbTip", nullptr, 0},
    {"RightFootIndexTip", "RightFootIndexTip", nullptr, 0},
    {"RightFootMiddleTip", "RightFootMiddleTip", nullptr, 0},
    {"RightFootRingTip", "RightFootRingTip", nullptr, 0},
    {"RightFootPinkyTip", "RightFootPinkyTip", nullptr, 0},
    {"RightFootExtraFingerTip", "RightFootExtraFingerTip", nullptr, 0},
    {"FingerSolving", nullptr, "FingerSolving", 0},
    {"FootFingerContact", "FootFingerContact", "FootFingerContact", 0},
    {"FootContactType", "FootContactType", nullptr, 0},
    {"FootFingerContactMode", "FootFingerContactMode", nullptr, 0},
    {"HandFingerContact", "HandFingerContact", "HandFingerContact", 0},
    {"HandContactType", "HandContactType", nullptr, 0},
    {"HandFingerContactMode", "HandFingerContactMode", nullptr, 0},
    {"CtrlPullLeftToeBase", "CtrlPullLeftToeBase", nullptr, 0},
    {"CtrlPullLeftFoot", "CtrlPullLeftFoot", nullptr, 0},
    {"CtrlPullLeftKnee", "CtrlPullLeftKnee", nullptr, 0},
    {"CtrlPullRightToeBase", "CtrlPullRightToeBase", nullptr, 0},
    {"CtrlPullRightFoot", "CtrlPullRightFoot", nullptr, 0},
    {"CtrlPullRightKnee", "CtrlPullRightKnee", nullptr, 0},
    {"CtrlPullLeftFingerBase", "CtrlPullLeftFingerBase", nullptr, 0},
    {"CtrlPullLeftHand", "CtrlPullLeftHand", nullptr, 0},
    {"CtrlPullLeftElbow", "CtrlPullLeftElbow", nullptr, 0},
    {"CtrlPullRightFingerBase", "CtrlPullRightFingerBase", nullptr, 0},
    {"CtrlPullRightHand", "CtrlPullRightHand", nullptr, 0},
    {"CtrlPullRightElbow", "CtrlPullRightElbow", nullptr, 0},
    {"CtrlChestPullLeftHand", "CtrlChestPullLeftHand", nullptr, 0},
    {"CtrlChestPullRightHand", "CtrlChestPullRightHand", nullptr, 0},
    {"CtrlPullHead", "CtrlPullHead", nullptr, 0},
    {"CtrlResistHipsPosition", "CtrlResistHipsPosition", nullptr, 0},
    {"CtrlEnforceGravity", "CtrlEnforceGravity", nullptr, 0},
    {"CtrlResistHipsOrientation", "CtrlResistHipsOrientation", nullptr, 0},
    {"CtrlResistChestPosition", "CtrlResistChestPosition", nullptr, 0},
    {"CtrlResistChestOrientation", "CtrlResistChestOrientation", nullptr, 0},
    {"CtrlResistLeftCollar", "CtrlResistLeftCollar", nullptr, 0},
    {"CtrlResistRightCollar", "CtrlResistRightCollar", nullptr, 0},
    {"CtrlResistLeftKnee", "CtrlResistLeftKnee", nullptr, 0},
    {"CtrlResistMaximumExtensionLeftKnee", "CtrlResistMaximumExtensionLeftKnee", nullptr, 0},
    {"CtrlResistCompressionFactorLeftKnee", "CtrlResistCompressionFactorLeftKnee", nullptr, 0},
    {"CtrlResistRightKnee", "CtrlResistRightKnee", nullptr, 0},
    {"CtrlResistMaximumExtensionRightKnee", "CtrlResistMaximumExtensionRightKnee", nullptr, 0},
    {"CtrlResistCompressionFactorRightKnee", "CtrlResistCompressionFactorRightKnee", nullptr, 0},
    {"CtrlResistLeftElbow", "CtrlResistLeftElbow", nullptr, 0},
    {"CtrlResistMaximumExtensionLeftElbow", "CtrlResistMaximumExtensionLeftElbow", nullptr, 0},
    {"CtrlResistCompressionFactorLeftElbow", "CtrlResistCompressionFactorLeftElbow", nullptr, 0},
    {"CtrlResistRightElbow", "CtrlResistRightElbow", nullptr, 0},
    {"CtrlResistMaximumExtensionRightElbow", "CtrlResistMaximumExtensionRightElbow", nullptr, 0},
    {"CtrlResistCompressionFactorRightElbow", "CtrlResistCompressionFactorRightElbow", nullptr, 0},
    {"ParamCtrlSpineStiffness", "CtrlSpineStiffness", nullptr, 0},
    {"ParamCtrlNeckStiffness", "CtrlNeckStiffness", nullptr, 0},
    {"Mirror", nullptr, "MirrorMode", 0},
    {"ShoulderCorrection", "ShoulderCorrection", nullptr, 0},
    {"LeftKneeKillPitch", nullptr, "LeftKneeKillPitch", 0},
    {"RightKneeKillPitch", nullptr, "RightKneeKillPitch", 0},
    {"LeftElbowKillPitch", nullptr, "LeftElbowKillPitch", 0},
    {"RightElbowKillPitch", nullptr, "RightElbowKillPitch", 0},
    {"HipsTranslationMode", "HipsTranslationMode", nullptr, 0},
    {"WriteReference", nullptr, "WriteReference", 0},
    {"SyncMode", nullptr, "SyncMode", 0},
    {"Damping", "Damping", nullptr, 0},
    {"Orientation", "OrientationDamping", "OrientationDampingMode", 0},
    {"Displacement", "DisplacementDamping", "DisplacementDampingMode", 0},
    {"DisplacementMemory", "DisplacementMemory", "DisplacementMemoryMode", 0},
    {"HipsDisplacementDamping", "HipsDisplacementDamping", "HipsDisplacementDampingMode", 0},
    {"AnkleDisplacementDamping", "AnkleDisplacementDamping", "AnkleDisplacementDampingMode", 0},
    {"WristDisplacementDamping", "WristDisplacementDamping", "WristDisplacementDampingMode", 0},
    {"Stabilization", "Stabilization", nullptr, 0},
    {"AnkleStabilizationTime", "AnkleStabilizationTime", "AnkleStabilizationTimeMode", 0},
    {"AnkleStabilizationPerimeter", "AnkleStabilizationPerimeter", "AnkleStabilizationPerimeterMode", 0},
    {"AnkleStabilizationAngularPerimeter", "AnkleStabilizationAngularPerimeter", "AnkleStabilizationAngularPerimeterMode", 0},
    {"AnkleStabilizationFloorProximity", "AnkleStabilizationFloorProximity", "AnkleStabilizationFloorProximityMode", 0},
    {"AnkleStabilizationDamping", "AnkleStabilizationDamping", "AnkleStabilizationDampingMode", 0},
    {"AnkleStabilizationRecoveryTime", "AnkleStabilizationRecoveryTime", "AnkleStabilizationRecoveryTimeMode", 0},
    {"ContactBehaviour", "ContactBehaviour", nullptr, 0},
    {"ShoulderCorrection", "RealisticShoulder", nullptr, 0},
    {"CollarStiffnessX", "CollarStiffnessX", nullptr, 0},
    {"CollarStiffnessY", "CollarStiffnessY", nullptr, 0},
    {"CollarStiffnessZ", "CollarStiffnessZ", nullptr, 0},
    {"ExtraCollarRatio", "ExtraCollarRatio", nullptr, 0},
    {"LeftLegMaxExtensionAngle", "LeftLegMaxExtensionAngle", nullptr, 0},
    {"RightLegMaxExtensionAngle", "RightLegMaxExtensionAngle", nullptr, 0},
    {"LeftArmMaxExtensionAngle", "LeftArmMaxExtensionAngle", nullptr, 0},
    {"RightArmMaxExtensionAngle", "RightArmMaxExtensionAngle", nullptr, 0},
    {"StretchStartArmsAndLegs", "StretchStartArmsAndLegs", nullptr, 0},
    {"StretchStopArmsAndLegs", "StretchStopArmsAndLegs", nullptr, 0},
    {"SnSScaleArmsAndLegs", "SnSScaleArmsAndLegs", nullptr, 0},
    {"SnSReachLeftWrist", "SnSReachLeftWrist", nullptr, 0},
    {"SnSReachRightWrist", "SnSReachRightWrist", nullptr, 0},
    {"SnSReachLeftAnkle", "SnSReachLeftAnkle", nullptr, 0},
    {"SnSReachRightAnkle", "SnSReachRightAnkle", nullptr, 0},
    {"SnSScaleSpine", "SnSScaleSpine", nullptr, 0},
    {"SnSScaleSpineChildren", "SnSScaleSpineChildren", nullptr, 0},
    {"SnSSpineFreedom", "SnSSpineFreedom", nullptr, 0},
    {"SnSReachChestEnd", "SnSReachChestEnd", nullptr, 0},
    {"SnSScaleNeck", "SnSScaleNeck", nullptr, 0},
    {"SnSNeckFreedom", "SnSNeckFreedom", nullptr, 0},
    {"SnSReachHead", "SnSReachHead", nullptr, 0},
    {"LeafLeftUpLegRoll1", "LeafLeftUpLegRoll1", "LeafLeftUpLegRoll1Mode", 0},
    {"LeafLeftLegRoll1", "LeafLeftLegRoll1", "LeafLeftLegRoll1Mode", 0},
    {"LeafRightUpLegRoll1", "LeafRightUpLegRoll1", "LeafRightUpLegRoll1Mode", 0},
    {"LeafRightLegRoll1", "LeafRightLegRoll1", "LeafRightLegRoll1Mode", 0},
    {"LeafLeftArmRoll1", "LeafLeftArmRoll1", "LeafLeftArmRoll1Mode", 0},
    {"LeafLeftForeArmRoll1", "LeafLeftForeArmRoll1", "LeafLeftForeArmRoll1Mode", 0},
    {"LeafRightArmRoll1", "LeafRightArmRoll1", "LeafRightArmRoll1Mode", 0},
    {"LeafRightForeArmRoll1", "LeafRightForeArmRoll1", "LeafRightForeArmRoll1Mode", 0},
    {"LeafLeftUpLegRoll2", "LeafLeftUpLegRoll2", "LeafLeftUpLegRoll2Mode", 0},
    {"LeafLeftLegRoll2", "LeafLeftLegRoll2", "LeafLeftLegRoll2Mode", 0},
    {"LeafRightUpLegRoll2", "LeafRightUpLegRoll2", "LeafRightUpLegRoll2Mode", 0},
    {"LeafRightLegRoll2", "LeafRightLegRoll2", "LeafRightLegRoll2Mode", 0},
    {"LeafLeftArmRoll2", "LeafLeftArmRoll2", "LeafLeftArmRoll2Mode", 0},
    {"LeafLeftForeArmRoll2", "LeafLeftForeArmRoll2", "LeafLeftForeArmRoll2Mode", 0},
    {"LeafRightArmRoll2", "LeafRightArmRoll2", "LeafRightArmRoll2Mode", 0},
    {"LeafRightForeArmRoll2", "LeafRightForeArmRoll2", "LeafRightForeArmRoll2Mode", 0},
    {"LeafLeftUpLegRoll3", "LeafLeftUpLegRoll3", "LeafLeftUpLegRoll3Mode", 0},
    {"LeafLeftLegRoll3", "LeafLeftLegRoll3", "LeafLeftLegRoll3Mode", 0},
    {"LeafRightUpLegRoll3", "LeafRightUpLegRoll3", "LeafRightUpLegRoll3Mode", 0},
    {"LeafRightLegRoll3", "LeafRightLegRoll3", "LeafRightLegRoll3Mode", 0},
    {"LeafLeftArmRoll3", "LeafLeftArmRoll3", "LeafLeftArmRoll3Mode", 0},
    {"LeafLeftForeArmRoll3", "LeafLeftForeArmRoll3", "LeafLeftForeArmRoll3Mode", 0},
    {"LeafRightArmRoll3", "LeafRightArmRoll3", "LeafRightArmRoll3Mode", 0},
    {"LeafRightForeArmRoll3", "LeafRightForeArmRoll3", "LeafRightForeArmRoll3Mode", 0},
    {"LeafLeftUpLegRoll4", "LeafLeftUpLegRoll4", "LeafLeftUpLegRoll4Mode", 0},
    {"LeafLeftLegRoll4", "LeafLeftLegRoll4", "LeafLeftLegRoll4Mode", 0},
    {"LeafRightUpLegRoll4", "LeafRightUpLegRoll4", "LeafRightUpLegRoll4Mode", 0},
    {"LeafRightLegRoll4", "LeafRightLegRoll4", "LeafRightLegRoll4Mode", 0},
    {"LeafLeftArmRoll4", "LeafLeftArmRoll4", "LeafLeftArmRoll4Mode", 0},
    {"LeafLeftForeArmRoll4", "LeafLeftForeArmRoll4", "LeafLeftForeArmRoll4Mode", 0},
    {"LeafRightArmRoll4", "LeafRightArmRoll4", "LeafRightArmRoll4Mode", 0},
    {"LeafRightForeArmRoll4", "LeafRightForeArmRoll4", "LeafRightForeArmRoll4Mode", 0},
    {"LeafLeftUpLegRoll5", "LeafLeftUpLegRoll5", "LeafLeftUpLegRoll5Mode", 0},
    {"LeafLeftLegRoll5", "LeafLeftLegRoll5", "LeafLeftLegRoll5Mode", 0},
    {"LeafRightUpLegRoll5", "LeafRightUpLegRoll5", "LeafRightUpLegRoll5Mode", 0},
    {"LeafRightLegRoll5", "LeafRightLegRoll5", "LeafRightLegRoll5Mode", 0},
    {"LeafLeftArmRoll5", "LeafLeftArmRoll5", "LeafLeftArmRoll5Mode", 0},
    {"LeafLeftForeArmRoll5", "LeafLeftForeArmRoll5", "LeafLeftForeArmRoll5Mode", 0},
    {"LeafRightArmRoll5", "LeafRightArmRoll5", "LeafRightArmRoll5Mode", 0},
    {"LeafRightForeArmRoll5", "LeafRightForeArmRoll5", "LeafRightForeArmRoll5Mode", 0},
    {"LeftLegFullRollExtraction", "LeftLegFullRollExtraction", nullptr, 0},
    {"RightLegFullRollExtraction", "RightLegFullRollExtraction", nullptr, 0},
    {"LeftArmFullRollExtraction", "LeftArmFullRollExtraction", nullptr, 0},
    {"RightArmFullRollExtraction", "RightArmFullRollExtraction", nullptr, 0},
};

// Derived from the array itself, so the count GetParameterCount returns follows the table.
constexpr int32_t kCharacterParameterCount =
    static_cast<int32_t>(sizeof(kCharacterParameterRows) / sizeof(kCharacterParameterRows[0]));
// Pins the count so that a row added or lost by mistake breaks the build instead of shifting the
// indexes GetParameter hands out.
static_assert(kCharacterParameterCount == 243, "the version-5 parameter table");

// The four properties that legacy characters store inverted. Both ConvertFromLegacy and
// ConvertToLegacy walk exactly this list, in this order.
const char* const kCharacterLegacyRolls[] = {"LeftLegRoll", "RightLegRoll", "LeftForeArmRoll",
                                             "RightForeArmRoll"};

// Inversion maps v to 100 - v, so 30 becomes 70 and 70 becomes 30. Applying it twice gives back
// the original value, which is why one routine serves both conversion directions.
constexpr double kCharacterLegacyRollSum = 100.0;

// Inverts channel 0 of one curve node, covering both its stored value and every key of each of its
// curves. In boolean mode a value of 0 becomes 1 and any other value becomes 0, so 0.5 also gives
// 0. Otherwise each value v becomes 100 - v.
void InvertLegacyCurveNode(ZnxAnimCurveNode* curveNode, bool boolean) {
  // A null curve node, or one with no channels, is left alone. Channels beyond 0 are never
  // touched.
  if (!curveNode || curveNode->GetChannelCount() < 1) return;
  const double value = curveNode->GetChannelValue(0, 0.0f);
  // The stored channel value is handled as a double, and the same boolean or subtraction rule is
  // applied to it as to the keys below.
  curveNode->SetChannelValue(0, boolean ? (value == 0.0 ? 1.0 : 0.0) : kCharacterLegacyRollSum - value);
  // The curve count is read once before the loop; inverting values does not change how many curves
  // or keys there are.
  for (int32_t c = 0, curves = curveNode->GetCurveCount(0); c < curves; ++c) {
    ZnxAnimCurve* curve = curveNode->GetCurve(0, c);
    if (!curve) continue;
    // Each curve's key edits are bracketed by its own KeyModifyBegin and KeyModifyEnd, and every
    // begin is closed before the next curve starts.
    curve->KeyModifyBegin();
    for (int32_t k = 0, keys = curve->KeyGetCount(); k < keys; ++k) {
      const float key = curve->KeyGetValue(k);
      // Keys are floats, so 100 is cast to float before the subtraction; for example, a key of
      // 25.5 becomes 74.5.
      curve->KeySetValue(k, boolean ? (key == 0.0f ? 1.0f : 0.0f)
                                    : static_cast<float>(kCharacterLegacyRollSum) - key);
    }
    curve->KeyModifyEnd();
  }
}

}  // namespace

// Always 243, as pinned by the static_assert above.
int32_t ZnxCharacter::GetParameterCount() { return kCharacterParameterCount; }

// No bounds check is made, so index must lie between 0 and GetParameterCount() - 1, for example
// from a loop over GetParameterCount.
void ZnxCharacter::GetParameter(int32_t index, const char*& parameterName, const char*& valueName,
                                const char*& modeName, int32_t& component) {
  // The value or mode name copied out may be null, so callers must test each before use.
  const CharacterParameterRow& row = kCharacterParameterRows[index];
  parameterName = row.mParameter;
  valueName = row.mValue;
  modeName = row.mMode;
  component = row.mComponent;
}

bool ZnxCharacter::FindParameter(const char* parameterName, const char*& valueName,
                                 const char*& modeName, int32_t& component) {
  // A null name finds nothing and leaves all three outputs untouched, as does a name with no row.
  if (!parameterName) return false;
  // Searches linearly in table order, and the first match wins. "ShoulderCorrection" therefore
  // always resolves to the ShoulderCorrection property and never to RealisticShoulder.
  for (const CharacterParameterRow& row : kCharacterParameterRows) {
    // Matching is exact and case-sensitive: "posture" does not find "Posture".
    if (std::strcmp(row.mParameter, parameterName) != 0) continue;
    valueName = row.mValue;
    modeName = row.mMode;
    component = row.mComponent;
    return true;
  }
  return false;
}

// Inverts one legacy roll on the character itself, then on its curve nodes in every layer of every
// animation stack in the scene.
void ZnxCharacter::InvertLegacyProperty(const char* name) {
  ZnxProperty property = FindProperty(name, true);
  // A name that gives no valid property is skipped, so a character without one of the rolls still
  // converts the others.
  if (!property.IsValid()) return;
  // The property's data type chooses between the negation rule and the 100 - v rule, and the same
  // choice is passed on to every curve node.
  const bool boolean = property.GetPropertyDataType().GetType() == 9;
  if (boolean) {
    // A boolean flips; a number becomes 100 minus its current value, so 40 becomes 60.
    const bool value = !property.Get<bool>();
    property.Set(&value, 9, true);
  } else {
    const double value = kCharacterLegacyRollSum - property.Get<double>();
    property.Set(&value, 12, true);
  }
  // The property's own value has already changed by this point, so a character outside any scene
  // still converts; only the curve pass needs a scene.
  ZnxScene* scene = GetScene();
  if (!scene) return;
  // Every stack and every layer in it is visited. Whatever curve node a layer gives, null
  // included, goes to InvertLegacyCurveNode, which ignores null.
  for (int32_t s = 0, stacks = scene->GetSourceObjectCount<ZnxAnimStack>(); s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    if (!stack) continue;
    for (int32_t l = 0, layers = stack->GetLayerCount(); l < layers; ++l) {
      ZnxAnimLayer* layer = stack->GetLayer(l);
      if (layer) InvertLegacyCurveNode(property.GetCurveNodeInLayer(layer, false), boolean);
    }
  }
}

void ZnxCharacter::ConvertFromLegacy() {
  // Inverts only when the stored version is below 460. A current character keeps its values, and
  // because the version becomes current either way, a second call changes nothing. For example,
  // after ConvertToLegacy(400), one call inverts the rolls back and sets the version to 201650.
  if (IsLegacy()) {
    for (const char* name : kCharacterLegacyRolls) InvertLegacyProperty(name);
  }
  mCharacterVersion = kCurrentVersion;
}

// The version is set first, then the rolls are inverted whatever that version is.
// ConvertToLegacy(500) still inverts even though IsLegacy is then false, so a later
// ConvertFromLegacy would not invert them back. Calling it twice inverts twice, which restores the
// values.
void ZnxCharacter::ConvertToLegacy(int32_t version) {
  mCharacterVersion = version;
  for (const char* name : kCharacterLegacyRolls) InvertLegacyProperty(name);
}
