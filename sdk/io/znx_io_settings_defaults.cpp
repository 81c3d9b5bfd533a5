// The default option tree of import and export settings: the groups and options the manager
// puts under "Import" and "Export" before the readers and writers add their own.

#include "sdk/io/znx_io_settings_defaults.h"

#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"

namespace {

// Shown in user interfaces only; nothing ever fetches it.
constexpr const char* kPluginVersionsUrl = "https://example.com/znx/plugin-versions.xml";

// Raw bits for ZnxProperty::SetFlag; kNotSaved and kExpanded are OR-ed together in one call, so
// they must stay distinct bits.
constexpr uint32_t kTopGroup = 0x80000;
constexpr uint32_t kBoolGroup = 0x20000;
constexpr uint32_t kExpanded = 0x40000;
constexpr uint32_t kPanel = 0x100000;
constexpr uint32_t kDynamicScale = 0x200000;
constexpr uint32_t kHidden = 0x400000;
constexpr uint32_t kDisabled = 0x8000;
constexpr uint32_t kNotSaved = 0x40;

// Names for the positional visible and savable arguments of the Add* calls, so a call site reads
// as intent rather than bare true or false.
constexpr bool kShown = true;
constexpr bool kHiddenEntry = false;
constexpr bool kSaved = true;
constexpr bool kNotSavedEntry = false;

// Adds entries under one settings object; every call returns the entry it made (or found).
class TreeBuilder {
 public:
  explicit TreeBuilder(ZnxIOSettings* settings) : mSettings(settings) {}

  // Top groups use the name as their label and get the top-group bit on top of what AddTopGroup
  // sets.
  ZnxProperty Top(const char* name) {
    ZnxProperty top = mSettings->AddTopGroup(name, ZnxWqStringDT, name);
    top.SetFlag(kTopGroup, true);
    return top;
  }
  ZnxProperty Group(const ZnxProperty& parent, const char* name, const char* label,
                    bool shown = kShown, bool saved = kSaved) {
    return mSettings->AddPropertyGroup(parent, name, ZnxWqStringDT, label, shown, saved, true);
  }
  ZnxProperty Bool(const ZnxProperty& parent, const char* name, const char* label, bool value,
                   bool shown = kShown, bool saved = kSaved) {
    // The default is passed as the address of the by-value parameter; it is only read during the
    // call, so it need not outlive it.
    return mSettings->AddProperty(parent, name, ZnxBoolDT, label, &value, shown, saved, true);
  }
  ZnxProperty Int(const ZnxProperty& parent, const char* name, const char* label, int32_t value,
                  bool shown = kShown, bool saved = kSaved) {
    return mSettings->AddProperty(parent, name, ZnxIntegerDT, label, &value, shown, saved, true);
  }
  ZnxProperty Number(const ZnxProperty& parent, const char* name, const char* label,
                     double value, bool shown = kShown, bool saved = kSaved) {
    return mSettings->AddProperty(parent, name, ZnxNumberDT, label, &value, shown, saved, true);
  }
  // A number option clamped to 0..1; the precisions added on export (0.00009 to 0.009) all fall
  // inside that range.
  ZnxProperty Precision(const ZnxProperty& parent, const char* name, const char* label,
                        double value) {
    const double minimum = 0.0;
    const double maximum = 1.0;
    return mSettings->AddPropertyWithLimits(parent, name, ZnxNumberDT, label, &value, &minimum,
                                            &maximum, kShown, kSaved, true);
  }
  ZnxProperty Text(const ZnxProperty& parent, const ZnxDataType& type, const char* name,
                   const char* label, const char* value, bool shown = kShown,
                   bool saved = kSaved) {
    // A null value adds the option with no default at all, while "" passes an empty ZnxString.
    // `text` is built in both cases but only used in the second, which keeps the pointer valid for
    // the call.
    const ZnxString text(value ? value : "");
    return mSettings->AddProperty(parent, name, type, label, value ? &text : nullptr, shown,
                                  saved, true);
  }
  // A text set once the entry exists ("Warning" entries).
  ZnxProperty Notice(const ZnxProperty& parent, const char* name, const char* label,
                     const char* value, bool shown = kShown) {
    // Added with no default, then Set runs on whatever entry came back, so an existing notice also
    // gets its text replaced.
    ZnxProperty notice =
        mSettings->AddProperty(parent, name, ZnxWarningDT, label, nullptr, shown, kSaved, true);
    notice.Set(ZnxString(value));
    return notice;
  }
  // For data types whose value the builder cannot supply, such as presets, statistics and text
  // lines; it always adds the option shown and saved.
  ZnxProperty Untyped(const ZnxProperty& parent, const ZnxDataType& type, const char* name,
                      const char* label) {
    return mSettings->AddProperty(parent, name, type, label, nullptr, kShown, kSaved, true);
  }
  ZnxProperty Enum(const ZnxProperty& parent, const char* name, const char* label,
                   int32_t value, std::initializer_list<const char*> items, bool shown = kShown,
                   bool saved = kSaved) {
    // The items are appended after the default index is stored. For an empty list, as with "Take",
    // nothing is selectable, so GetEnumAsString answers its default.
    ZnxProperty option =
        mSettings->AddProperty(parent, name, ZnxEnumDT, label, &value, shown, saved, true);
    for (const char* item : items) option.AddEnumValue(item);
    return option;
  }
  // Resolves below the root as GetOption does; the result is invalid when any step of the path is
  // missing, and callers check IsValid before adding under it.
  ZnxProperty Find(const char* path) const { return mSettings->GetOption(path); }

 private:
  ZnxIOSettings* mSettings;
};

// The first level of either branch: notice, plug-in information, presets, statistics and
// the empty include, advanced and extension groups that the next steps fill.
void AddFirstLevel(TreeBuilder& tree, bool import) {
  // The top group name, "Import" or "Export", is the first step of every path the later steps look
  // up.
  ZnxProperty top = tree.Top(import ? "Import" : "Export");

  ZnxProperty notice = tree.Group(top, "FirstTimeRunNotice", "Welcome!");
  // The welcome group is created savable and then flagged not-saved, so it and its notice never
  // reach an XML file.
  notice.SetFlag(kNotSaved | kExpanded, true);
  tree.Notice(notice, "FirstTimeRunNotice", "FirstTimeRunNotice", "*** Welcome! ***");

  ZnxProperty plugIn = tree.Group(top, "PlugInGrp", "Plugin Information", kHiddenEntry);
  tree.Int(plugIn, "PlugInUIWidth", "Plugin UI Width", 500, kHiddenEntry);
  tree.Int(plugIn, "PlugInUIHeight", "Plugin UI Height", 500, kHiddenEntry);
  tree.Int(plugIn, "PlugInUIXpos", "Plugin UI X Position", 100, kHiddenEntry);
  tree.Int(plugIn, "PlugInUIYpos", "Plugin UI Y Position", 100, kHiddenEntry);
  // PresetSelected is added before UILIndex on import and after PluginProductFamily on export, so
  // its position among the group's children differs between the two sides.
  if (import) {
    tree.Text(plugIn, ZnxWqStringDT, "PresetSelected", "Preset Selected", "", kHiddenEntry);
  }
  // The six items follow the language order of ZnxIOUIInfo, so an item index matches the 0..5
  // range of GetUILanguage.
  tree.Enum(plugIn, "UILIndex", "UI language", 0, {"ENU", "DEU", "FRA", "JPN", "KOR", "CHS"},
            kHiddenEntry);
  tree.Text(plugIn, ZnxWqStringDT, "PluginProductFamily", "Plugin product family", "");
  if (!import) {
    tree.Text(plugIn, ZnxWqStringDT, "PresetSelected", "Preset Selected", "", kHiddenEntry);
    tree.Bool(plugIn, "UseTmpFilePeripheral", "Use Offload Peripheral", false, kHiddenEntry,
              kNotSavedEntry);
  }

  ZnxProperty presets = tree.Group(top, "PresetsGrp", "Presets");
  presets.SetFlag(kPanel, true);
  tree.Untyped(presets, ZnxPresetsDT, "Presets", "Current Preset");

  ZnxProperty statistics = tree.Group(top, "StatisticsGrp", "Statistics");
  statistics.SetFlag(kExpanded, true);
  // On export the statistics group is still created, only flagged hidden.
  if (!import) statistics.SetFlag(kHidden, true);
  tree.Untyped(statistics, ZnxStatisticsDT, "Statistics", "Statistics");

  // The include and advanced groups are left empty here; the plug-in step finds them by path and
  // fills them, and it adds nothing when they are missing.
  tree.Group(top, "IncludeGrp", "Include").SetFlag(kExpanded, true);
  tree.Group(top, "AdvOptGrp", "Advanced Options");

  ZnxProperty extensions = tree.Group(top, "ZNXExtentionsSDK", "ZNX Extensions SDK", kHiddenEntry);
  tree.Notice(extensions, "ZNXExtentionsSDKWarning", "ZNX Extensions SDK Warning",
              "Add your custom properties here.");
}

// The cameras, lights and UI groups, the same on both sides.
void AddCamerasAndLights(TreeBuilder& tree, const ZnxProperty& include) {
  tree.Bool(tree.Group(include, "CameraGrp", "Cameras"), "Camera", "Cameras", true);
  tree.Bool(tree.Group(include, "LightGrp", "Lights"), "Light", "Lights", true);
}

// Shared by both sides: the UI group is shown and saved apart from ShowUIMode, while the whole
// cache group is hidden and never saved.
void AddInterfaceAndCache(TreeBuilder& tree, const ZnxProperty& advanced) {
  ZnxProperty ui = tree.Group(advanced, "UI", "UI");
  tree.Bool(ui, "ShowWarningsManager", "Show Warning Manager", true);
  tree.Bool(ui, "GenerateLogData", "Generate Log Data", true);
  // Hidden but saved, so the text written here reaches settings files.
  tree.Text(ui, ZnxWqStringDT, "PluginVersionsURL", "Plugin Versions URL", kPluginVersionsUrl,
            kHiddenEntry);
  tree.Bool(ui, "ShowUIMode", "Show UI", true, kHiddenEntry, kNotSavedEntry);
  ZnxProperty cache = tree.Group(advanced, "Cache", "Cache", kHiddenEntry, kNotSavedEntry);
  tree.Int(cache, "CacheSize", "Cache size", 8, kHiddenEntry, kNotSavedEntry);
}

// Runs after the plug-in step and adds the hidden, unsaved FileFormat group only when the advanced
// group exists. Readers and writers are the ones that add options under it.
void AddFileFormatGroup(TreeBuilder& tree, const char* advancedPath) {
  ZnxProperty advanced = tree.Find(advancedPath);
  if (advanced.IsValid()) {
    tree.Group(advanced, "FileFormat", "File Format", kHiddenEntry, kNotSavedEntry);
  }
}

void AddImportDefaults(ZnxIOSettings* settings) {
  TreeBuilder tree(settings);
  AddFirstLevel(tree, true);
}

// Relies on AddImportDefaults having run first: without "Import|IncludeGrp" and
// "Import|AdvOptGrp", both blocks are skipped silently.
void AddImportPluginDefaults(ZnxIOSettings* settings) {
  TreeBuilder tree(settings);
  ZnxProperty include = tree.Find("Import|IncludeGrp");
  if (include.IsValid()) {
    // The default 1 selects "Add and update animation". The three items match the 0..2 range that
    // GetMergeModeDescription answers for.
    tree.Enum(include, "MergeMode", "File content", 1,
              {"Add", "Add and update animation", "Update animation"});
    // Shown but never saved, so its "---" default is what a freshly loaded tree displays.
    tree.Text(include, ZnxTextLineDT, "MergeModeDescription", "MergeModeDescription", "---",
              kShown, kNotSavedEntry);
    tree.Bool(include, "OneClickMerge", "One Click Merge", false, kHiddenEntry, kNotSavedEntry);
    tree.Bool(include, "OneClickMergeTexture", "One Click Merge for Texture only", false,
              kHiddenEntry, kNotSavedEntry);
    tree.Group(include, "Geometry", "Geometry");

    // A bool option that also parents options; the bool-group bit marks it as such, and ExtraGrp,
    // Deformation, SamplingPanel and CurveFilter hang below it.
    ZnxProperty animation = tree.Bool(include, "Animation", "Animation", true);
    animation.SetFlag(kBoolGroup, true);
    ZnxProperty extra = tree.Group(animation, "ExtraGrp", "Extra Options");
    tree.Enum(extra, "Take", "Animation Take", -1, {});
    tree.Bool(extra, "KeepFrameRate", "Keep file frame", false, kHiddenEntry, kNotSavedEntry);
    tree.Bool(extra, "TimeLine", "Fill Timeline", false);
    tree.Bool(extra, "TimeLineSpan", "Fill Timeline Span", false, kHiddenEntry, kNotSavedEntry);
    tree.Bool(extra, "BakeAnimationLayers", "Bake Animation Layers", true);
    tree.Bool(extra, "Markers", "Optical Markers", false);
    ZnxProperty deformation = tree.Bool(animation, "Deformation", "Deformations", true);
    deformation.SetFlag(kBoolGroup, true);
    tree.Bool(deformation, "Skins", "Skins", true);
    tree.Bool(deformation, "UseMatrixFromPose", "Use Matrix From Pose", false, kHiddenEntry,
              kNotSavedEntry);
    // The sampling panel is hidden and not saved, but its selector and rate are added with the
    // saved default. On export, CurveFilterSamplingRate sits under the key reducer instead.
    ZnxProperty sampling =
        tree.Group(animation, "SamplingPanel", "Sampling Rate", kHiddenEntry, kNotSavedEntry);
    tree.Enum(sampling, "SamplingRateSelector", "Use sampling rate from", 0,
              {"Scene", "File", "Custom"});
    tree.Number(sampling, "CurveFilterSamplingRate", "Convert Animation Curves At: (fps)", 30.0);
    tree.Bool(animation, "CurveFilter", "Curve Filters", false, kHiddenEntry)
        .SetFlag(kBoolGroup, true);

    AddCamerasAndLights(tree, include);
    // On import, EmbedTexture is a group holding ExtractFolder. On export the same name is a bool
    // inside EmbedTextureGrp, so the path "IncludeGrp|EmbedTexture" names different kinds of
    // option on the two sides.
    ZnxProperty embed = tree.Group(include, "EmbedTexture", "Embed Media", kHiddenEntry,
                                   kNotSavedEntry);
    tree.Text(embed, ZnxWqStringDT, "ExtractFolder", "Extract Folder", "");
  }

  ZnxProperty advanced = tree.Find("Import|AdvOptGrp");
  if (advanced.IsValid()) {
    ZnxProperty units = tree.Group(advanced, "UnitsGrp", "Units");
    tree.Bool(units, "ScaleConversion", "Use Scale Conversion", true, kHiddenEntry,
              kNotSavedEntry);
    tree.Untyped(units, ZnxTextLineDT, "TotalUnitsScale", "Total Units Scale");
    tree.Bool(units, "DynamicScaleConversion", "Automatic", true).SetFlag(kDynamicScale, true);
    // The default 0 selects "Millimeters"; the selector is added with the disabled bit set.
    tree.Enum(units, "UnitsSelector", "File units converted to", 0,
              {"Millimeters", "Centimeters", "Decimeters", "Meters", "Kilometers", "Inches",
               "Feet", "Yards", "Miles"})
        .SetFlag(kDisabled, true);
    tree.Number(units, "MasterScale", "Additional Scale Factor", 1.0, kHiddenEntry,
                kNotSavedEntry);
    tree.Number(units, "UnitsScale", "Units Conversion Factor", 1.0, kHiddenEntry,
                kNotSavedEntry);

    // Hidden and not saved on import, with both conversion bools inside it. On export the group is
    // shown, saved and left empty.
    ZnxProperty axis =
        tree.Group(advanced, "AxisConvGrp", "Axis Conversion", kHiddenEntry, kNotSavedEntry);
    tree.Bool(axis, "AxisConversion", "Axis Conversion", true);
    tree.Bool(axis, "AutoAxis", "Auto Axis Conversion", true, kHiddenEntry, kNotSavedEntry);
    AddInterfaceAndCache(tree, advanced);
  }
}

void AddImportFileFormatGroup(ZnxIOSettings* settings) {
  TreeBuilder tree(settings);
  AddFileFormatGroup(tree, "Import|AdvOptGrp");
}

void AddExportDefaults(ZnxIOSettings* settings) {
  TreeBuilder tree(settings);
  AddFirstLevel(tree, false);
}

void AddExportPluginDefaults(ZnxIOSettings* settings) {
  TreeBuilder tree(settings);
  ZnxProperty include = tree.Find("Export|IncludeGrp");
  if (include.IsValid()) {
    tree.Group(include, "Geometry", "Geometry");
    ZnxProperty animation = tree.Bool(include, "Animation", "Animation", true);
    animation.SetFlag(kBoolGroup, true);
    ZnxProperty extra = tree.Group(animation, "ExtraGrp", "Extra Options");
    tree.Bool(extra, "UseSceneName", "Use scene name", false);
    tree.Bool(extra, "RemoveSingleKey", "Remove single key", false);

    // Another bool group; its start, end and step defaults give frames 1 to 200 in steps of 1. The
    // *NoReset bools are hidden and never saved.
    ZnxProperty bake = tree.Bool(animation, "BakeComplexAnimation", "Bake Animation", false);
    bake.SetFlag(kBoolGroup, true);
    tree.Int(bake, "BakeFrameStart", "Start", 1);
    tree.Int(bake, "BakeFrameEnd", "End", 200);
    tree.Int(bake, "BakeFrameStep", "Step", 1);
    tree.Bool(bake, "ResampleAnimationCurves", "Resample All", false);
    tree.Bool(bake, "BakeFrameStartNoReset", "Bake Frame Start No Reset", false, kHiddenEntry,
              kNotSavedEntry);
    tree.Bool(bake, "BakeFrameEndNoReset", "Bake Frame End No Reset", false, kHiddenEntry,
              kNotSavedEntry);
    tree.Bool(bake, "BakeFrameStepNoReset", "Bake Frame Step No Reset", false, kHiddenEntry,
              kNotSavedEntry);

    ZnxProperty deformation = tree.Bool(animation, "Deformation", "Deformations", true);
    deformation.SetFlag(kBoolGroup, true);
    tree.Bool(deformation, "Skins", "Skins", true);

    ZnxProperty filter = tree.Bool(animation, "CurveFilter", "Curve Filters", false);
    filter.SetFlag(kBoolGroup, true);
    // The reducer is nested two bool groups deep (CurveFilter, then itself), and its four
    // precisions use the 0..1 limits.
    ZnxProperty reducer =
        tree.Bool(filter, "CurveFilterApplyCstKeyRed", "Constant Key Reducer", false);
    reducer.SetFlag(kBoolGroup, true);
    tree.Number(reducer, "CurveFilterSamplingRate", "Resampling Rate (fps)", 30.0, kHiddenEntry,
                kNotSavedEntry);
    tree.Precision(reducer, "CurveFilterCstKeyRedTPrec", "Translation Precision", 0.00009);
    tree.Precision(reducer, "CurveFilterCstKeyRedRPrec", "Rotation Precision", 0.009);
    tree.Precision(reducer, "CurveFilterCstKeyRedSPrec", "Scaling Precision", 0.004);
    tree.Precision(reducer, "CurveFilterCstKeyRedOPrec", "Other Precision", 0.009);
    tree.Bool(reducer, "AutoTangentsOnly", "Auto tangents only", true);

    AddCamerasAndLights(tree, include);
    tree.Bool(tree.Group(include, "EmbedTextureGrp", "Embed Media"), "EmbedTexture",
              "Embed Media", false);
    tree.Bool(include, "BindPose", "Bind Pose", true, kHiddenEntry);
    tree.Bool(include, "PivotToNulls", "Pivot To Null", false, kHiddenEntry);
  }

  ZnxProperty advanced = tree.Find("Export|AdvOptGrp");
  if (advanced.IsValid()) {
    ZnxProperty units = tree.Group(advanced, "UnitsGrp", "Units");
    tree.Untyped(units, ZnxTextLineDT, "TotalUnitsScale", "Total Units Scale");
    tree.Bool(units, "DynamicScaleConversion", "Automatic", true).SetFlag(kDynamicScale, true);
    // Unlike import, the export selector gets no items, so nothing is selected until a writer adds
    // units.
    tree.Enum(units, "UnitsSelector", "Scene units converted to", 0, {}).SetFlag(kDisabled, true);
    tree.Number(units, "UnitsScale", "Unit Scale Factor", 1.0, kHiddenEntry, kNotSavedEntry);
    tree.Number(units, "MasterScale", "Additional Scale Factor", 1.0, kHiddenEntry,
                kNotSavedEntry);
    tree.Group(advanced, "AxisConvGrp", "Axis Conversion");
    AddInterfaceAndCache(tree, advanced);
  }
}

void AddExportFileFormatGroup(ZnxIOSettings* settings) {
  TreeBuilder tree(settings);
  AddFileFormatGroup(tree, "Export|AdvOptGrp");
}

}  // namespace

// The three steps must run in this order: the first creates the groups the second looks up, and
// the third looks up the advanced group. A null settings object adds nothing.
void ZnxFillIOSettingsDefaults(ZnxIOSettings* settings, bool import) {
  if (!settings) return;
  if (import) {
    AddImportDefaults(settings);
    AddImportPluginDefaults(settings);
    AddImportFileFormatGroup(settings);
  } else {
    AddExportDefaults(settings);
    AddExportPluginDefaults(settings);
    AddExportFileFormatGroup(settings);
  }
}

// A null manager or a missing registry leaves the settings untouched. The same holds for the
// writer variant below.
void ZnxFillReaderIOSettings(ZnxManager* manager, ZnxIOSettings* settings) {
  ZnxIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
  if (settings && registry) registry->FillReaderIOSettings(settings);
}

void ZnxFillWriterIOSettings(ZnxManager* manager, ZnxIOSettings* settings) {
  ZnxIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
  if (settings && registry) registry->FillWriterIOSettings(settings);
}
