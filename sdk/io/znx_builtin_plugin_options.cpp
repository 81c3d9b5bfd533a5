/*
 * Fills an IO-settings tree with the option groups of the built-in readers and writers. Each
 * group-making function looks up a parent group by its pipe-separated path, adds a group below it
 * and then adds typed options through the local Filler. Each Filler method passes a default value
 * and the visible, savable and enabled switches to the settings object. Motion-capture formats
 * first make the shared Motion_Base group through FillMotionBase, then their own unsaved group
 * through FillMotionFormat. The three parallel native version tables feed the native writer's enum
 * options in table order. The functions that make a group answer false when its parent is missing,
 * including when settings is null.
 */
#include "sdk/io/znx_builtin_plugin_options.h"

#include <initializer_list>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"

// Index i of the ids, labels and descriptions names one version. The native writer appends each
// table in this order, so an entry's enum index equals its position here, and entry 0 is the
// default selection.
const char* const kZnxNativeVersionIds[kZnxNativeVersionCount] = {
    "ZNX201600", "ZNX201400", "ZNX201300", "ZNX201200",
    "ZNX201100", "ZNX201000", "ZNX200900", "ZNX200611",
};

const char* const kZnxNativeVersionLabels[kZnxNativeVersionCount] = {
    "ZNX 2016/2017", "ZNX 2014/2015", "ZNX 2013", "ZNX 2012",
    "ZNX 2011",      "ZNX 2010",      "ZNX 2009", "ZNX 2006",
};

const char* const kZnxNativeVersionDescriptions[kZnxNativeVersionCount] = {
    "Compatible with Quarnell 2016/2017 applications/ZNX plug-ins",
    "Compatible with Quarnell 2014/2015 applications/ZNX plug-ins",
    "Compatible with Quarnell 2013 applications/ZNX plug-ins",
    "Compatible with Quarnell 2012 applications/ZNX plug-ins",
    "Compatible with Quarnell 2011 applications/ZNX plug-ins",
    "Compatible with Quarnell 2010 applications/ZNX plug-ins and Tinquarro 2009",
    "Compatible with Quarnell 2009 applications/ZNX plug-ins",
    "Compatible with Quarnell 2006 ZNX plug-ins and Tinquarro 7.5, 7.0 and 6.0",
};

namespace {

// Set through SetFlag on both Dxf groups and on the Collada writer group.
constexpr uint32_t kHidden = 0x400000;

// Switches of an option or group: visible, savable, enabled.
struct Switches {
  bool mVisible;
  bool mSavable;
  bool mEnabled;
};
// kAll is the default of every Filler method. kInternal turns visibility and saving off while
// keeping the option enabled; kNotSaved keeps it visible but not saved.
constexpr Switches kAll{true, true, true};
constexpr Switches kInternal{false, false, true};
constexpr Switches kNotSaved{true, false, true};

// Adds groups and options below one parent; every option's default is written, also when the
// option existed already.
class Filler {
 public:
  // Holds the pointer without owning it. Exists and Find tolerate a null settings object,
  // answering false and an invalid property. Every caller below checks Find's result before any
  // adding method runs.
  explicit Filler(ZnxIOSettings* settings) : mSettings(settings) {}

  // A path joins group names with '|', as in "Import|AdvOptGrp|FileFormat". A path counts as
  // present when GetOption returns a valid property for it.
  bool Exists(const char* path) const { return mSettings && mSettings->GetOption(path).IsValid(); }
  ZnxProperty Find(const char* path) const {
    return mSettings ? mSettings->GetOption(path) : ZnxProperty();
  }

  // Callers pass the returned group straight to the option methods without checking it, and most
  // answer with its IsValid at the end.
  ZnxProperty Group(const ZnxProperty& parent, const char* name, const char* label,
                    Switches s = kAll) {
    return mSettings->AddPropertyGroup(parent, name, ZnxWqStringDT, label, s.mVisible,
                                       s.mSavable, s.mEnabled);
  }
  // Each scalar adder passes the address of its by-value default to AddProperty, with the data
  // type fixed by the method. Bool, Int, Number and Time differ only in that type.
  void Bool(const ZnxProperty& group, const char* name, const char* label, bool value,
            Switches s = kAll) {
    mSettings->AddProperty(group, name, ZnxBoolDT, label, &value, s.mVisible, s.mSavable,
                           s.mEnabled);
  }
  void Int(const ZnxProperty& group, const char* name, const char* label, int32_t value,
           Switches s = kAll) {
    mSettings->AddProperty(group, name, ZnxIntegerDT, label, &value, s.mVisible, s.mSavable,
                           s.mEnabled);
  }
  void Number(const ZnxProperty& group, const char* name, const char* label, double value,
              Switches s = kAll) {
    mSettings->AddProperty(group, name, ZnxNumberDT, label, &value, s.mVisible, s.mSavable,
                           s.mEnabled);
  }
  void Time(const ZnxProperty& group, const char* name, const char* label, ZnxTime value,
            Switches s = kAll) {
    mSettings->AddProperty(group, name, ZnxTimeDT, label, &value, s.mVisible, s.mSavable,
                           s.mEnabled);
  }
  // Text options start from a default-constructed ZnxString, under the same string data type that
  // groups use.
  void Text(const ZnxProperty& group, const char* name, const char* label, Switches s = kAll) {
    const ZnxString empty;
    mSettings->AddProperty(group, name, ZnxWqStringDT, label, &empty, s.mVisible, s.mSavable,
                           s.mEnabled);
  }
  // Index 0 selected. With onlyNew, an item is appended only when no existing one equals it
  // letter case ignored.
  void Enum(const ZnxProperty& group, const ZnxDataType& type, const char* name,
            const char* label, const char* const* items, int count, bool onlyNew,
            Switches s = kAll) {
    // The default is enum index 0, the first item appended below, for example "Binary" for the
    // native writer's Type option.
    const int32_t first = 0;
    ZnxProperty option = mSettings->AddProperty(group, name, type, label, &first, s.mVisible,
                                                s.mSavable, s.mEnabled);
    // Without a valid option there is nothing to append to, so no items are added.
    if (!option.IsValid()) return;
    for (int i = 0; i < count; ++i) {
      // For example, with onlyNew set and an option already holding "By layer", that item is
      // skipped and only the missing ones are appended, so no item appears twice.
      if (onlyNew && ZnxIOSettings::IsEnumExist(option, items[i])) continue;
      option.AddEnumValue(items[i]);
    }
  }

 private:
  // Not owned. It may be null; only Exists and Find check for that.
  ZnxIOSettings* mSettings;
};

// ---- motion formats ------------------------------------------------------------------------

bool FillMotionBase(ZnxIOSettings* settings, bool import) {
  // Builds the group shared by all motion-capture formats under the import or export FileFormat
  // group. The import flag picks both the paths and which options are added.
  Filler fill(settings);
  const char* groupPath = import ? "Import|AdvOptGrp|FileFormat|Motion_Base"
                                 : "Export|AdvOptGrp|FileFormat|Motion_Base";
  // An existing group is kept as is, values included, and counts as success. Because of this,
  // every motion format can call this function first.
  if (fill.Exists(groupPath)) return true;
  const ZnxProperty parent =
      fill.Find(import ? "Import|AdvOptGrp|FileFormat" : "Export|AdvOptGrp|FileFormat");
  // A missing parent, or null settings, ends here with false before anything is added.
  if (!parent.IsValid()) return false;
  const ZnxProperty group = fill.Group(parent, "Motion_Base", "Motion_Base");
  // Frame start, frame count and the closing ASF option are common to both directions. The import
  // frame rate defaults to 0.0.
  fill.Time(group, "MotionStart", "Frame Start", ZnxTime(0));
  fill.Int(group, "MotionFrameCount", "Frame Count", 0);
  if (import) {
    fill.Number(group, "MotionFrameRate", "Frame Rate", 0.0);
    fill.Bool(group, "MotionActorPrefix", "Actor Prefix", true);
    fill.Bool(group, "MotionRenameDuplicateNames", "Rename Duplicate Names", true);
    fill.Bool(group, "MotionExactZeroAsOccluded", "Exact Zero As Occluded", true);
    fill.Bool(group, "MotionSetOccludedToLastValidPos", "Set Occluded To Last Valid Pos", true);
    fill.Bool(group, "MotionAsOpticalSegments", "As Optical Segments", true);
  } else {
    fill.Bool(group, "MotionFromGlobalPosition", "From Global Position", true);
    // The rate of the time mode in force when the settings are made.
    fill.Number(group, "MotionFrameRate", "Frame Rate",
                ZnxTime::GetFrameRate(ZnxTime::GetGlobalTimeMode()));
    fill.Bool(group, "MotionGapsAsValidData", "Gaps As Valid Data", false);
    fill.Bool(group, "MotionC3DRealFormat", "C3d Real Format", false);
  }
  fill.Bool(group, "MotionASFSceneOwned", "ASF Scene Owned", true);
  // Answers by looking the group up again by path, not by the property returned when it was added.
  return fill.Exists(groupPath);
}

// One bool option: its path segment, its label and its default. The format tables and
// FillMotionFormat take it.
struct NamedOption {
  const char* mName;
  const char* mLabel;
  bool mValue;
};

// A motion format's own group (never saved) with its bool options.
bool FillMotionFormat(ZnxIOSettings* settings, bool import, const char* group, const char* label,
                      std::initializer_list<NamedOption> options) {
  // Makes the shared Motion_Base group first. Its answer is not used; the result below depends
  // only on the format's own group.
  FillMotionBase(settings, import);
  Filler fill(settings);
  const ZnxProperty parent =
      fill.Find(import ? "Import|AdvOptGrp|FileFormat" : "Export|AdvOptGrp|FileFormat");
  if (!parent.IsValid()) return false;
  // Unlike FillMotionBase there is no existence guard, so each call adds the group and writes each
  // listed default again.
  const ZnxProperty made = fill.Group(parent, group, label, kNotSaved);
  // An empty list, as for the HTR writer and both TRC callbacks, leaves the group with no options
  // of its own.
  for (const NamedOption& option : options) fill.Bool(made, option.mName, option.mLabel, option.mValue);
  return made.IsValid();
}

// Acclaim options shared by the ASF and AMC readers; FillAcclaim passes all five.
constexpr NamedOption kAcclaimImport[] = {
    {"MotionCreateReferenceNode", "Create reference node", true},
    {"MotionDummyNodes", "Dummy nodes", true},
    {"MotionLimits", "Limits", true},
    {"MotionBaseTInOffset", "Rename Base T in Offset", true},
    {"MotionBaseRInPrerotation", "Rename Base R in Prerotation", true},
};

// Export counterpart with four options, the last one off by default.
constexpr NamedOption kAcclaimExport[] = {
    {"MotionTranslation", "Translation", true},
    {"MotionFrameRateUsed", "Frame rate used", true},
    {"MotionFrameRange", "Frame range", true},
    {"MotionWriteDefaultAsBaseTR", "Write default as base TR", false},
};

// Copies each table entry into the initializer list by index, since such a list cannot be formed
// from an array. A row added to a table also needs its index added here, or the row is never
// passed on.
bool FillAcclaim(ZnxIOSettings* settings, bool import, const char* group, const char* label) {
  if (import) {
    return FillMotionFormat(settings, true, group, label,
                            {kAcclaimImport[0], kAcclaimImport[1], kAcclaimImport[2],
                             kAcclaimImport[3], kAcclaimImport[4]});
  }
  return FillMotionFormat(settings, false, group, label,
                          {kAcclaimExport[0], kAcclaimExport[1], kAcclaimExport[2],
                           kAcclaimExport[3]});
}

}  // namespace

// ---- native ------------------------------------------------------------------------------

bool FillNativeFormatReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  // An existing "Import|AdvOptGrp|FileFormat|Znx" group returns true at once, so values already
  // set there survive a second fill.
  Filler fill(settings);
  if (fill.Exists("Import|AdvOptGrp|FileFormat|Znx")) return true;
  const ZnxProperty parent = fill.Find("Import|AdvOptGrp|FileFormat");
  if (!parent.IsValid()) return false;
  const ZnxProperty group = fill.Group(parent, "Znx", "Znx");
  // kInternal keeps every option of this group out of view and out of saved settings, while still
  // enabled.
  fill.Text(group, "Current_Take_Name", "Current Take Name", kInternal);
  // Parts to read. Each is on by default except layer/timewarp merging, templates and the password
  // switch.
  static constexpr NamedOption kIncluded[] = {
      {"Model", "Model", true},
      {"Texture", "Texture", true},
      {"Material", "Material", true},
      {"Link", "Link", true},
      {"Shape", "Shape", true},
      {"Gobo", "Gobo", true},
      {"Animation", "Animation", true},
      {"Character", "Character", true},
      {"Global_Settings", "Global Settings", true},
      {"Pivot", "Pivot", true},
      {"Merge_Layer_and_Timewarp", "Merge Layer and Timewarp", false},
      {"Template", "Template", false},
      {"Constraint", "Constraint", true},
      {"ExtractEmbeddedData", "ExtractEmbeddedData", true},
      {"Password_Enable", "Password Enable", false},
  };
  for (const NamedOption& option : kIncluded)
    fill.Bool(group, option.mName, option.mLabel, option.mValue, kInternal);
  fill.Text(group, "Password", "Password", kInternal);
  // Name and label pairs for six integer counters, each starting at 0.
  static const char* const kCounts[][2] = {
      {"Model_Count", "Model Count"},           {"Device_Count", "Device Count"},
      {"Character_Count", "Character Count"},   {"Actor_Count", "Actor Count"},
      {"Constraint_Count", "Constraint Count"}, {"Media_Count", "Media Count"},
  };
  for (const auto& count : kCounts) fill.Int(group, count[0], count[1], 0, kInternal);
  fill.Bool(group, "RelaxedZnxCheck", "RelaxedZnxCheck", false, kInternal);
  return group.IsValid();
}

bool FillNativeFormatWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  // Unlike the reader's group, this one sits directly under "Export|AdvOptGrp", not under its
  // FileFormat group. An existing group ends the call with true.
  if (fill.Exists("Export|AdvOptGrp|Znx")) return true;
  const ZnxProperty parent = fill.Find("Export|AdvOptGrp");
  if (!parent.IsValid()) return false;
  const ZnxProperty group = fill.Group(parent, "Znx", "ZNX File Format");
  static const char* const kTypes[] = {"Binary", "ASCII"};
  // The group is new (the guard above), so its two types are appended without a test.
  fill.Enum(group, ZnxEnumDT, "AsciiZnx", "Type", kTypes, 2, false);
  // The version option is an alias enum over the ids, and its default index 0 is the first id.
  // Labels and descriptions follow as internal enums in the same order, so one index picks the id,
  // label and description of one version.
  fill.Enum(group, ZnxAliasDT, "ExportFileVersion", "Version", kZnxNativeVersionIds,
            kZnxNativeVersionCount, true);
  fill.Enum(group, ZnxEnumDT, "VersionsUIAlias", "Labels", kZnxNativeVersionLabels,
            kZnxNativeVersionCount, true, kInternal);
  fill.Enum(group, ZnxEnumDT, "VersionsCompDescriptions", "Desc", kZnxNativeVersionDescriptions,
            kZnxNativeVersionCount, true, kInternal);
  // Parts to write. Template, EMBEDDED and Password_Enable start off; the rest start on.
  static constexpr NamedOption kIncluded[] = {
      {"Model", "Model", true},
      {"Texture", "Texture", true},
      {"Material", "Material", true},
      {"Shape", "Shape", true},
      {"Gobo", "Gobo", true},
      {"Animation", "Animation", true},
      {"Character", "Character", true},
      {"Global_Settings", "Global settings", true},
      {"Pivot", "Pivot", true},
      {"Template", "Template", false},
      {"Constraint", "Constraint", true},
      {"EMBEDDED", "Embedded", false},
      {"Password_Enable", "Password Enable", false},
  };
  for (const NamedOption& option : kIncluded)
    fill.Bool(group, option.mName, option.mLabel, option.mValue, kInternal);
  fill.Text(group, "Password", "Password", kInternal);
  fill.Bool(group, "COLLAPSE EXTERNALS", "Collapse Externals", true, kInternal);
  fill.Bool(group, "Compress_Arrays", "Compress Arrays", true, kInternal);
  fill.Int(group, "Compress_Level", "Compress Level", 1, kInternal);
  fill.Int(group, "Compress_Minsize", "Compress MinSize", 1024, kInternal);
  fill.Text(group, "Embedded_Skipped_Properties", "Skipped Properties", kInternal);
  return group.IsValid();
}

// ---- DXF, OBJ, YZR, Collada ----------------------------------------------------------------

bool FillDxfReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  // No existence guard: each call adds the Dxf group under "Import|AdvOptGrp" and writes its
  // defaults again. A missing parent answers false.
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Import|AdvOptGrp");
  if (!parent.IsValid()) return false;
  ZnxProperty group = fill.Group(parent, "Dxf", "Dxf");
  // The flag is set again on every call, whether or not the group existed before.
  group.SetFlag(kHidden, true);
  fill.Bool(group, "WeldVertices", "Weld Vertices", true);
  static const char* const kDerivations[] = {"By layer", "By entity", "By block"};
  // The default index 0 is "By layer". onlyNew keeps a rerun from adding the three items twice.
  fill.Enum(group, ZnxEnumDT, "ObjectDerivation", "Object Derivation", kDerivations, 3, true);
  fill.Bool(group, "ReferenceNode", "Reference Node", true);
  return group.IsValid();
}

bool FillDxfWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Export|AdvOptGrp");
  if (!parent.IsValid()) return false;
  // Same group name as the reader, but below the export branch.
  ZnxProperty group = fill.Group(parent, "Dxf", "Dxf");
  group.SetFlag(kHidden, true);
  fill.Bool(group, "Deformation", "Deformed Models", true);
  fill.Bool(group, "Triangulate", "Triangulate", true);
  return group.IsValid();
}

// Reader and writer both use a group named Obj under their FileFormat group; only the option sets
// differ.
bool FillObjReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Import|AdvOptGrp|FileFormat");
  if (!parent.IsValid()) return false;
  const ZnxProperty group = fill.Group(parent, "Obj", "Obj");
  fill.Bool(group, "ReferenceNode", "Reference Node", true);
  return group.IsValid();
}

bool FillObjWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Export|AdvOptGrp|FileFormat");
  if (!parent.IsValid()) return false;
  const ZnxProperty group = fill.Group(parent, "Obj", "Obj");
  fill.Bool(group, "Triangulate", "Triangulate", true);
  fill.Bool(group, "Deformation", "Deformation", true);
  return group.IsValid();
}

bool FillYzrReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Import|AdvOptGrp|FileFormat");
  if (!parent.IsValid()) return false;
  // The yzr reader and writer use the same group name, each below its own FileFormat group.
  const ZnxProperty group = fill.Group(parent, "Vep_yzr", "yzr Vep");
  // Eleven options, all on by default. The writer's table has the same names plus TexuvbyPoly, in
  // a different order.
  static constexpr NamedOption kOptions[] = {
      {"ReferenceNode", "Reference node", true}, {"Texture", "Texture", true},
      {"Material", "Material", true},            {"Animation", "Animation", true},
      {"Mesh", "Mesh", true},                    {"Light", "Light", true},
      {"Camera", "Camera", true},                {"AmbientLight", "Ambien light", true},
      {"Rescaling", "Rescaling light", true},    {"Filter", "Filter", true},
      {"Smoothgroup", "Smoothgroup", true},
  };
  for (const NamedOption& option : kOptions) fill.Bool(group, option.mName, option.mLabel, option.mValue);
  return group.IsValid();
}

bool FillYzrWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Export|AdvOptGrp|FileFormat");
  if (!parent.IsValid()) return false;
  const ZnxProperty group = fill.Group(parent, "Vep_yzr", "yzr Vep");
  static constexpr NamedOption kOptions[] = {
      {"ReferenceNode", "Reference node", true}, {"AmbientLight", "Ambiant light", true},
      {"Texture", "Texture", true},              {"Material", "Material", true},
      {"Animation", "Animation", true},          {"Mesh", "Mesh", true},
      {"Light", "Light", true},                  {"Camera", "Camera", true},
      {"Rescaling", "Rescaling light", true},    {"Filter", "Filter", true},
      {"Smoothgroup", "Smoothgroup", true},      {"TexuvbyPoly", "Texture UV by Polygon", true},
  };
  for (const NamedOption& option : kOptions) fill.Bool(group, option.mName, option.mLabel, option.mValue);
  return group.IsValid();
}

bool FillColladaWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  Filler fill(settings);
  const ZnxProperty parent = fill.Find("Export|AdvOptGrp");
  if (!parent.IsValid()) return false;
  // The Collada writer group hangs directly under "Export|AdvOptGrp", and its frame rate defaults
  // to 30.0.
  ZnxProperty group = fill.Group(parent, "Collada", "Collada");
  fill.Bool(group, "Triangulate", "Triangulate", true);
  fill.Bool(group, "SingleMatrix", "Single Matrix", true);
  fill.Number(group, "FrameRate", "Frame Rate", 30.0);
  // The answer is SetFlag's result, not the group's IsValid.
  return group.SetFlag(kHidden, true);
}

// These readers add no options and answer true for any input, null settings included.
bool FillColladaReaderIOSettings(ZnxIOSettings*, const ZnxPluginEntry*) { return true; }
bool FillAlembicReaderIOSettings(ZnxIOSettings*, const ZnxPluginEntry*) { return true; }
bool FillZipReaderIOSettings(ZnxIOSettings*, const ZnxPluginEntry*) { return true; }

// Adds nothing. Answers only whether the export advanced-options group exists, which is false for
// null settings.
bool FillAlembicWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return Filler(settings).Exists("Export|AdvOptGrp");
}

// Adds nothing. Answers whether the export FileFormat group exists.
bool FillZipWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return Filler(settings).Exists("Export|AdvOptGrp|FileFormat");
}

// ---- motion capture ------------------------------------------------------------------------

bool FillMotionBaseReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  // Both directions share FillMotionBase; only the import flag differs.
  return FillMotionBase(settings, true);
}

bool FillMotionBaseWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillMotionBase(settings, false);
}

bool FillBvhReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  // BVH gets one option per direction, in its own group beside Motion_Base.
  return FillMotionFormat(settings, true, "Biovision_BVH", "Biovision .bvh",
                          {{"MotionCreateReferenceNode", "Create Reference Node", true}});
}

bool FillBvhWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillMotionFormat(settings, false, "Biovision_BVH", "Biovision .bvh",
                          {{"MotionTranslation", "Translation", true}});
}

bool FillHtrReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  // HTR import adds three options, while the HTR writer's list is empty.
  return FillMotionFormat(settings, true, "MotionAnalysis_HTR", "Motionanalysis .htr",
                          {{"MotionCreateReferenceNode", "Create reference node", true},
                           {"MotionBaseTInOffset", "Rename Base T in Offset", true},
                           {"MotionBaseRInPrerotation", "Rename Base R in Prerotation", true}});
}

bool FillHtrWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillMotionFormat(settings, false, "MotionAnalysis_HTR", "Motionanalysis .htr", {});
}

bool FillTrcReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillMotionFormat(settings, true, "MotionAnalysis_TRC", "Motionanalysis .trc", {});
}

bool FillTrcWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillMotionFormat(settings, false, "MotionAnalysis_TRC", "Motionanalysis .trc", {});
}

bool FillAsfReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  // ASF and AMC share the Acclaim tables and differ only in group name and label.
  return FillAcclaim(settings, true, "Acclaim_ASF", "Acclaim .asf");
}

bool FillAsfWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillAcclaim(settings, false, "Acclaim_ASF", "Acclaim .asf");
}

bool FillAmcReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillAcclaim(settings, true, "Acclaim_AMC", "Acclaim .amc");
}

bool FillAmcWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  return FillAcclaim(settings, false, "Acclaim_AMC", "Acclaim .amc");
}

bool FillC3dReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  // C3D, AOA and MCD have no group of their own. They only make the shared Motion_Base group, so
  // their answer is FillMotionBase's.
  return FillMotionBaseReaderIOSettings(settings, entry);
}

bool FillAoaReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  return FillMotionBaseReaderIOSettings(settings, entry);
}

bool FillMcdReaderIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  return FillMotionBaseReaderIOSettings(settings, entry);
}

bool FillC3dWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  // Export counterparts of the three formats above, through the motion-base writer.
  return FillMotionBaseWriterIOSettings(settings, entry);
}

bool FillAoaWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  return FillMotionBaseWriterIOSettings(settings, entry);
}

bool FillMcdWriterIOSettings(ZnxIOSettings* settings, const ZnxPluginEntry* entry) {
  return FillMotionBaseWriterIOSettings(settings, entry);
}
