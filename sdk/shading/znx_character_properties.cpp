// The solver settings a character carries: 320 class properties in their fixed creation
// order, which is also the order in which they enumerate and are written.

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_character.h"

namespace {

// Kinds of solver property. The kind picks the data type in CharacterPropertyDataType and, in
// StoreCharacterDefault, how mDefault becomes a stored value. A new kind needs a case in both
// functions; otherwise it is created with the vector data type and gets no default at all.
enum CharacterPropertyType : int32_t {
  // Rows SourceObject through ControlSet. Their mDefault is unused; the default step disconnects
  // all sources instead of storing a value.
  eCharacterObjectProperty,
  // Whole numbers cast from mDefault; the only such row, PullIterationCount, starts at 10.
  eCharacterIntegerProperty,
  // Stored as bool: an mDefault of 0 gives false and anything else gives true, so every roll Mode
  // row, at 1, starts true.
  eCharacterBoolProperty,
  // Doubles stored exactly as written, fractions included, such as FootBackToAnkle at 4.5 or each
  // finger tip at 0.5.
  eCharacterNumberProperty,
  // Stored as an int32_t, like an integer, with mDefault naming the starting text. These rows are
  // the only ones in the table that carry a text list.
  eCharacterEnumProperty,
  // Three components, each set to mDefault. HipsTOffset and ChestTOffset, the only vector rows,
  // both start at (0, 0, 0).
  eCharacterVectorProperty,
};

// Zero, so rows with it get no flag from their row. This is not the eStatic property flag, which
// ConstructProperties sets on every valid property whatever its row says.
constexpr uint32_t kCharacterStatic = 0;
// Applied with SetFlag only when the property is newly created or force is passed, like the other
// flag constants.
constexpr uint32_t kCharacterAnimatable = ZnxPropertyFlags::eAnimatable;
// Used by SyncMode alone.
constexpr uint32_t kCharacterHidden = ZnxPropertyFlags::eHidden;
// Used by LockXForm and LockPick alone.
constexpr uint32_t kCharacterNotSavable = ZnxPropertyFlags::eNotSavable;

// Text lists for enumeration rows, several of them shared. kCharacterFloorPivotTexts serves both
// the foot and hand pivot, and kCharacterFingerContactTexts both finger contact modes. A row's
// mEnumCount must equal the length of the list it names, because ZnxAddEnumTexts is given that
// count and never sees the array's size.
const char* const kCharacterPostureTexts[] = {"Biped", "Quadruped"};
// Shared by every three-choice Off/Auto/User Mode row. Most start at index 1, "Auto", e.g.
// ScaleCompensationMode; AnkleStabilizationDampingMode starts at 0, "Off".
const char* const kCharacterOffAutoUserTexts[] = {"Off", "Auto", "User"};
// RollExtractionMode starts at index 0, "Relative".
const char* const kCharacterRollExtractionTexts[] = {"Relative", "Absolute"};
const char* const kCharacterFloorPivotTexts[] = {"Auto", "Ankle", "Toes"};
// HipsTranslationMode starts at index 0, "World Rigid".
const char* const kCharacterHipsTranslationTexts[] = {"World Rigid", "Body Rigid"};
// A two-choice list whose rows, such as DisplacementMemoryMode and AnkleStabilizationTimeMode, all
// start at index 0, "Auto".
const char* const kCharacterAutoUserTexts[] = {"Auto", "User"};
// Four choices, with FootContactType starting at index 0, "Normal"; the row's count of 4 matches
// the list.
const char* const kCharacterFootContactTexts[] = {"Normal", "Ankle", "ToeBase", "Hoof"};
// FootFingerContactMode and HandFingerContactMode both start at index 1, "Spread".
const char* const kCharacterFingerContactTexts[] = {"Sticky", "Spread", "Sticky & Spread"};
// HandContactType starts at index 0, "Normal"; this list differs from the foot one only in its
// second and third texts.
const char* const kCharacterHandContactTexts[] = {"Normal", "Wrist", "FingerBase", "Hoof"};
// ContactBehaviour starts at index 0, "Never Sync".
const char* const kCharacterContactBehaviourTexts[] = {"Never Sync", "Sync On Key", "Always Sync"};

// One row per solver property. ConstructProperties reads a row by its position in the table, which
// is also the slot it fills.
struct CharacterPropertyRow {
  // The name ZnxProperty::Create uses for the property. Create reports through existed whether the
  // object already had a property of this name.
  const char* mName;
  CharacterPropertyType mType;
  double mDefault;  // enumerations: the index; booleans: 0 or 1
  // Flags that are set only when the property is newly made or force is passed; zero sets none.
  uint32_t mFlags;
  // Non-null only on the enumeration rows of this table. Any row with a list gets its texts added
  // after its default.
  const char* const* mEnumTexts;
  // How many texts from mEnumTexts are added; zero where there is no list.
  int32_t mEnumCount;
};

// Row i fills SolverProperties[i]. The first five rows must stay in place, because
// ConstructProperties also copies slots 0 to 4 into SourceObject, DestinationObject, Actor,
// Character and ControlSet. Inserting a row anywhere shifts every later slot, and the
// static_assert below then requires kSolverPropertyCount to change with it.
const CharacterPropertyRow kCharacterPropertyRows[] = {
    {"SourceObject", eCharacterObjectProperty, 0, kCharacterStatic, nullptr, 0},
    {"DestinationObject", eCharacterObjectProperty, 0, kCharacterStatic, nullptr, 0},
    {"Actor", eCharacterObjectProperty, 0, kCharacterStatic, nullptr, 0},
    {"Character", eCharacterObjectProperty, 0, kCharacterStatic, nullptr, 0},
    {"ControlSet", eCharacterObjectProperty, 0, kCharacterStatic, nullptr, 0},
    {"PullIterationCount", eCharacterIntegerProperty, 10, kCharacterStatic, nullptr, 0},
    {"Posture", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterPostureTexts, 2},
    {"ForceActorSpace", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"ScaleCompensation", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"ScaleCompensationMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"HipsHeightCompensation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"HipsHeightCompensationMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"AnkleHeightCompensation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleHeightCompensationMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"AnkleProximityCompensation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleProximityCompensationMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"MassCenterCompensation", eCharacterNumberProperty, 80, kCharacterAnimatable, nullptr, 0},
    {"ApplyLimits", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"ChestReduction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CollarReduction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"NeckReduction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"HeadReduction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftAnkle", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightAnkle", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftKnee", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightKnee", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorChest", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorHead", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftWrist", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightWrist", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftElbow", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightElbow", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftFingerBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightFingerBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftToesBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightToesBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftFingerBaseRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightFingerBaseRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftToesBaseRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightToesBaseRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftAnkleRotation", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightAnkleRotation", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"ReachActorHeadRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLeftWristRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorRightWristRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorChestRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ReachActorLowerChestRotation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"HipsTOffset", eCharacterVectorProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ChestTOffset", eCharacterVectorProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"LeftUpLegRoll", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"LeftUpLegRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftLegRoll", eCharacterNumberProperty, 60, kCharacterAnimatable, nullptr, 0},
    {"LeftLegRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightUpLegRoll", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"RightUpLegRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightLegRoll", eCharacterNumberProperty, 60, kCharacterAnimatable, nullptr, 0},
    {"RightLegRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftArmRoll", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"LeftArmRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftForeArmRoll", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"LeftForeArmRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightArmRoll", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"RightArmRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightForeArmRoll", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"RightForeArmRollMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftUpLegRollEx", eCharacterNumberProperty, 40, kCharacterAnimatable, nullptr, 0},
    {"LeftUpLegRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftLegRollEx", eCharacterNumberProperty, 80, kCharacterAnimatable, nullptr, 0},
    {"LeftLegRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightUpLegRollEx", eCharacterNumberProperty, 40, kCharacterAnimatable, nullptr, 0},
    {"RightUpLegRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightLegRollEx", eCharacterNumberProperty, 80, kCharacterAnimatable, nullptr, 0},
    {"RightLegRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftArmRollEx", eCharacterNumberProperty, 40, kCharacterAnimatable, nullptr, 0},
    {"LeftArmRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftForeArmRollEx", eCharacterNumberProperty, 40, kCharacterAnimatable, nullptr, 0},
    {"LeftForeArmRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightArmRollEx", eCharacterNumberProperty, 40, kCharacterAnimatable, nullptr, 0},
    {"RightArmRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"RightForeArmRollEx", eCharacterNumberProperty, 40, kCharacterAnimatable, nullptr, 0},
    {"RightForeArmRollExMode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftUpLegRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftUpLegRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftLegRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftLegRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightUpLegRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightUpLegRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightLegRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightLegRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftArmRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftArmRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftForeArmRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftForeArmRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightArmRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightArmRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightForeArmRoll1", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightForeArmRoll1Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftUpLegRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftUpLegRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftLegRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftLegRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightUpLegRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightUpLegRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightLegRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightLegRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftArmRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftArmRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftForeArmRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftForeArmRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightArmRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightArmRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightForeArmRoll2", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightForeArmRoll2Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftUpLegRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftUpLegRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftLegRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftLegRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightUpLegRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightUpLegRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightLegRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightLegRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftArmRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftArmRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftForeArmRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftForeArmRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightArmRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightArmRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightForeArmRoll3", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightForeArmRoll3Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftUpLegRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftUpLegRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftLegRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftLegRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightUpLegRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightUpLegRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightLegRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightLegRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftArmRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftArmRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftForeArmRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftForeArmRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightArmRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightArmRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightForeArmRoll4", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightForeArmRoll4Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftUpLegRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftUpLegRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftLegRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftLegRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightUpLegRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightUpLegRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightLegRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightLegRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftArmRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftArmRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafLeftForeArmRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafLeftForeArmRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightArmRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightArmRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeafRightForeArmRoll5", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeafRightForeArmRoll5Mode", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LeftLegFullRollExtraction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"RightLegFullRollExtraction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"LeftArmFullRollExtraction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"RightArmFullRollExtraction", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"RollExtractionMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterRollExtractionTexts, 2},
    {"FootFloorContact", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"FootAutomaticToes", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"FootFloorPivot", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterFloorPivotTexts, 3},
    {"FootBottomToAnkle", eCharacterNumberProperty, 0, kCharacterStatic, nullptr, 0},
    {"FootBackToAnkle", eCharacterNumberProperty, 4.5, kCharacterStatic, nullptr, 0},
    {"FootMiddleToAnkle", eCharacterNumberProperty, 13, kCharacterStatic, nullptr, 0},
    {"FootFrontToMiddle", eCharacterNumberProperty, 7, kCharacterStatic, nullptr, 0},
    {"FootInToAnkle", eCharacterNumberProperty, 5, kCharacterStatic, nullptr, 0},
    {"FootOutToAnkle", eCharacterNumberProperty, 5, kCharacterStatic, nullptr, 0},
    {"FootContactSize", eCharacterNumberProperty, 100, kCharacterStatic, nullptr, 0},
    {"FootContactStiffness", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"FootFingerContactRollStiffness", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"HandFloorContact", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"HandAutomaticFingers", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"HandFloorPivot", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterFloorPivotTexts, 3},
    {"HandBottomToWrist", eCharacterNumberProperty, 0, kCharacterStatic, nullptr, 0},
    {"HandBackToWrist", eCharacterNumberProperty, 4.5, kCharacterStatic, nullptr, 0},
    {"HandMiddleToWrist", eCharacterNumberProperty, 13, kCharacterStatic, nullptr, 0},
    {"HandFrontToMiddle", eCharacterNumberProperty, 7, kCharacterStatic, nullptr, 0},
    {"HandInToWrist", eCharacterNumberProperty, 5, kCharacterStatic, nullptr, 0},
    {"HandOutToWrist", eCharacterNumberProperty, 5, kCharacterStatic, nullptr, 0},
    {"HandContactSize", eCharacterNumberProperty, 100, kCharacterStatic, nullptr, 0},
    {"HandContactStiffness", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"HandFingerContactRollStiffness", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullLeftToeBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullLeftFoot", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullLeftKnee", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullRightToeBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullRightFoot", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullRightKnee", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullLeftFingerBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullLeftHand", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullLeftElbow", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullRightFingerBase", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullRightHand", eCharacterNumberProperty, 100, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullRightElbow", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlChestPullLeftHand", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlChestPullRightHand", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlPullHead", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistHipsPosition", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlEnforceGravity", eCharacterNumberProperty, 60, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistHipsOrientation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistChestPosition", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistChestOrientation", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistLeftCollar", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistRightCollar", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistLeftKnee", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistMaximumExtensionLeftKnee", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistCompressionFactorLeftKnee", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistRightKnee", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistMaximumExtensionRightKnee", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistCompressionFactorRightKnee", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistLeftElbow", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistMaximumExtensionLeftElbow", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistCompressionFactorLeftElbow", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistRightElbow", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistMaximumExtensionRightElbow", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlResistCompressionFactorRightElbow", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"CtrlSpineStiffness", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CtrlNeckStiffness", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"MirrorMode", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"ShoulderCorrection", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"LeftKneeKillPitch", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"RightKneeKillPitch", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"LeftElbowKillPitch", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"RightElbowKillPitch", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"HipsTranslationMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterHipsTranslationTexts, 2},
    {"WriteReference", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"SyncMode", eCharacterBoolProperty, 0, kCharacterHidden, nullptr, 0},
    {"Damping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"OrientationDamping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"OrientationDampingMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"DisplacementDamping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"DisplacementDampingMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"DisplacementMemory", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"DisplacementMemoryMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterAutoUserTexts, 2},
    {"HipsDisplacementDamping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"HipsDisplacementDampingMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterAutoUserTexts, 2},
    {"AnkleDisplacementDamping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleDisplacementDampingMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterAutoUserTexts, 2},
    {"WristDisplacementDamping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"WristDisplacementDampingMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterAutoUserTexts, 2},
    {"Stabilization", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationTime", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationTimeMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterAutoUserTexts, 2},
    {"AnkleStabilizationPerimeter", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationPerimeterMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterAutoUserTexts, 2},
    {"AnkleStabilizationAngularPerimeter", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationAngularPerimeterMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"AnkleStabilizationFloorProximity", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationFloorProximityMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"AnkleStabilizationDamping", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationDampingMode", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"AnkleStabilizationRecoveryTime", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"AnkleStabilizationRecoveryTimeMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterOffAutoUserTexts, 3},
    {"LeftHandThumbTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftHandIndexTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftHandMiddleTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftHandRingTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftHandPinkyTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftHandExtraFingerTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightHandThumbTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightHandIndexTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightHandMiddleTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightHandRingTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightHandPinkyTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightHandExtraFingerTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftFootThumbTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftFootIndexTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftFootMiddleTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftFootRingTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftFootPinkyTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"LeftFootExtraFingerTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightFootThumbTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightFootIndexTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightFootMiddleTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightFootRingTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightFootPinkyTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"RightFootExtraFingerTip", eCharacterNumberProperty, 0.5, kCharacterStatic, nullptr, 0},
    {"FingerSolving", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"FootFingerContact", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"FootContactType", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterFootContactTexts, 4},
    {"FootFingerContactMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterFingerContactTexts, 3},
    {"HandFingerContact", eCharacterBoolProperty, 0, kCharacterStatic, nullptr, 0},
    {"HandContactType", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterHandContactTexts, 4},
    {"HandFingerContactMode", eCharacterEnumProperty, 1, kCharacterStatic, kCharacterFingerContactTexts, 3},
    {"ContactBehaviour", eCharacterEnumProperty, 0, kCharacterStatic, kCharacterContactBehaviourTexts, 3},
    {"YebVersion", eCharacterNumberProperty, 1, kCharacterStatic, nullptr, 0},
    {"Characterize", eCharacterBoolProperty, 1, kCharacterStatic, nullptr, 0},
    {"LockXForm", eCharacterBoolProperty, 0, kCharacterNotSavable, nullptr, 0},
    {"LockPick", eCharacterBoolProperty, 0, kCharacterNotSavable, nullptr, 0},
    {"RealisticShoulder", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CollarStiffnessX", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CollarStiffnessY", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"CollarStiffnessZ", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"ExtraCollarRatio", eCharacterNumberProperty, 50, kCharacterAnimatable, nullptr, 0},
    {"LeftLegMaxExtensionAngle", eCharacterNumberProperty, 180, kCharacterAnimatable, nullptr, 0},
    {"RightLegMaxExtensionAngle", eCharacterNumberProperty, 180, kCharacterAnimatable, nullptr, 0},
    {"LeftArmMaxExtensionAngle", eCharacterNumberProperty, 180, kCharacterAnimatable, nullptr, 0},
    {"RightArmMaxExtensionAngle", eCharacterNumberProperty, 180, kCharacterAnimatable, nullptr, 0},
    {"StretchStartArmsAndLegs", eCharacterNumberProperty, 90, kCharacterAnimatable, nullptr, 0},
    {"StretchStopArmsAndLegs", eCharacterNumberProperty, 110, kCharacterAnimatable, nullptr, 0},
    {"SnSScaleArmsAndLegs", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSReachLeftWrist", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSReachRightWrist", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSReachLeftAnkle", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSReachRightAnkle", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSScaleSpine", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSScaleSpineChildren", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSSpineFreedom", eCharacterNumberProperty, 10, kCharacterAnimatable, nullptr, 0},
    {"SnSReachChestEnd", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSScaleNeck", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
    {"SnSNeckFreedom", eCharacterNumberProperty, 10, kCharacterAnimatable, nullptr, 0},
    {"SnSReachHead", eCharacterNumberProperty, 0, kCharacterAnimatable, nullptr, 0},
};

// Ties the table's length to kSolverPropertyCount, which bounds the loop in ConstructProperties. A
// row added or removed without updating the constant fails to compile, instead of reading past the
// table or leaving rows unread.
static_assert(sizeof(kCharacterPropertyRows) / sizeof(kCharacterPropertyRows[0]) ==
                  ZnxCharacter::kSolverPropertyCount,
              "one handle per solver property");

// Data type for a row kind. The vector case leaves the switch and reaches the final return, which
// also answers for any value outside the enumerators.
const ZnxDataType& CharacterPropertyDataType(CharacterPropertyType type) {
  switch (type) {
    case eCharacterObjectProperty:
      return ZnxObjectDT;
    case eCharacterIntegerProperty:
      return ZnxIntegerDT;
    case eCharacterBoolProperty:
      return ZnxBoolDT;
    case eCharacterNumberProperty:
      return ZnxNumberDT;
    case eCharacterEnumProperty:
      return ZnxEnumDT;
    case eCharacterVectorProperty:
      break;
  }
  return ZnxVectorDT;
}

// Writes a row's default into the property according to its kind, then attaches any enumeration
// texts. ConstructProperties calls it only for properties just created or when force is passed, so
// otherwise an existing property keeps its value.
void StoreCharacterDefault(ZnxProperty& property, const CharacterPropertyRow& row) {
  switch (row.mType) {
    case eCharacterObjectProperty:
      // Object rows have no value to store, since their default is having no sources. The sources
      // are cut only when NotifySetRequest returns true.
      if (property.NotifySetRequest()) property.DisconnectAllSources();
      break;
    case eCharacterIntegerProperty:
    case eCharacterEnumProperty: {
      // mDefault is a double, so the cast keeps whole numbers unchanged and would drop any
      // fraction. The integer and enumeration defaults in the table are all whole, e.g. 10 and 1.
      const int32_t value = static_cast<int32_t>(row.mDefault);
      // Integers and enumerations share this int32_t value and differ only in the code passed as
      // the second argument. Every Set in this function passes false as the third.
      property.Set(&value, row.mType == eCharacterEnumProperty ? 17 : 10, false);
      break;
    }
    case eCharacterBoolProperty: {
      // Compared with 0.0, so 1 becomes true and 0 becomes false; no row uses any other value.
      const bool value = row.mDefault != 0.0;
      property.Set(&value, 9, false);
      break;
    }
    case eCharacterNumberProperty:
      // The row's double is passed directly, since the table lives for the whole program;
      // MassCenterCompensation, for one, is stored as 80.0.
      property.Set(&row.mDefault, 12, false);
      break;
    case eCharacterVectorProperty: {
      // A single scalar default fills all three components.
      const ZnxVector3 value(row.mDefault, row.mDefault, row.mDefault);
      property.Set(&value, 14, false);
      break;
    }
  }
  // Texts are attached after the value whatever the kind, but only enumeration rows carry a list.
  // ScaleCompensationMode, for instance, gets the three Off/Auto/User texts with the value 1.
  if (row.mEnumTexts) ZnxAddEnumTexts(property, row.mEnumTexts, row.mEnumCount);
}

}  // namespace

// Creates or finds each solver property in table order, after the base constraint properties. Row
// flags and the default are applied to a property only when it is new or force is true, so an
// existing property otherwise keeps its stored value. Every valid property then gets eStatic, and
// the five object properties also get their named handles.
void ZnxCharacter::ConstructProperties(bool force) {
  // Base properties first, so the solver properties follow them in creation order.
  ZnxConstraint::ConstructProperties(force);
  for (int32_t i = 0; i < kSolverPropertyCount; ++i) {
    const CharacterPropertyRow& row = kCharacterPropertyRows[i];
    bool existed = false;
    // Empty label. existed says whether the object already had this property, which decides below
    // whether flags and default are applied.
    ZnxProperty property = ZnxProperty::Create(this, CharacterPropertyDataType(row.mType),
                                               row.mName, "", true, &existed);
    // Stored before the validity check, so a failed create still occupies its slot and every later
    // row keeps its index.
    SolverProperties[i] = property;
    // An invalid handle gets no flags, no default and no eStatic.
    if (!property.IsValid()) continue;
    if (force || !existed) {
      // Flags are only added here, never cleared, so under force a flag that is already set stays
      // set even if the row lacks it.
      if (row.mFlags) property.SetFlag(row.mFlags, true);
      StoreCharacterDefault(property, row);
    }
    // Applied on every call, to new and existing properties alike, whatever the row's flags are.
    property.SetFlag(ZnxPropertyFlags::eStatic, true);
  }
  // Named handles for rows 0 to 4, copied from the slots just filled; they are invalid wherever
  // those creates failed.
  SourceObject = SolverProperties[0];
  DestinationObject = SolverProperties[1];
  Actor = SolverProperties[2];
  Character = SolverProperties[3];
  ControlSet = SolverProperties[4];
}
