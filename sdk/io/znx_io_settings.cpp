/*
 * Holds the import and export options as a property tree under one hidden root group and reads and
 * writes them by "|"-separated paths. Construct links the two motion timing records to the
 * settings and starts a name index on the root; ConstructProperties then fills defaults and lets
 * reader and writer plug-ins add their options, and Destruct undoes both. Every option added
 * through the Add methods gets a UI record of per-language labels, kept in mUIInfos at the
 * option's property id. WriteElement and ReadElement turn the tree into XML elements whose
 * attributes carry flags, labels, typed values, limits and enum items, and back. The timing
 * records keep their frame rate and scene ownership as options of the same tree.
 */
#include "sdk/io/znx_io_settings.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/user_environment.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_xml_reader.h"
#include "sdk/foundation/znx_xml_writer.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"

ZNX_OBJECT_IMPLEMENT(ZnxIOSettings)

namespace {

// Accepted by GetOption both alone and as a leading path step.
constexpr const char* kRootName = "IOSRoot";
// Property ids beyond this get no interface record: no settings tree comes near it.
constexpr int32_t kMostRecords = 1 << 20;

// Maps an XML attribute name to the property flag it carries.
struct FlagAttribute {
  const char* mName;
  uint32_t mFlag;
};
// Read in this order; written as below.
constexpr FlagAttribute kFlagAttributes[] = {
    {"UIG", ZnxPropertyFlags::eUIGroup},    {"UIBG", ZnxPropertyFlags::eUIBoolGroup}, {"UID", ZnxPropertyFlags::eUIDisabled},
    {"UIH", ZnxPropertyFlags::eUIHidden},   {"UIX", ZnxPropertyFlags::eUIExpanded},   {"UIP", ZnxPropertyFlags::eUIPanel},
};

// Never returns null, so the Is() comparisons below always get a text.
const char* DataTypeName(const ZnxProperty& option) {
  ZnxDataType type = option.GetPropertyDataType();
  const char* name = type.IsValid() ? type.GetName() : nullptr;
  return name ? name : "";
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Numbers in option files are C-locale texts that give back the same double.
std::string NumberText(double value) {
  char text[64];
  ZnxFormatDouble(text, sizeof text, value, 'g', 17);
  return text;
}

std::string IntText(int64_t value) {
  char text[32];
  // PRId64 gives the right format for int64_t on every platform.
  std::snprintf(text, sizeof text, "%" PRId64, value);
  return text;
}

int32_t ParseInt(const ZnxString& text) {
  // The bounds keep the result inside int32_t, so the cast cannot wrap.
  return static_cast<int32_t>(ZnxLeadingInteger(text.CStr(), INT32_MIN, INT32_MAX));
}

// The language index of a $LANG language: the six interface languages, simplified Chinese
// only for the regions that use it.
int32_t LanguageIndex(const std::string& language) {
  // The base is the text before the first '_', or the whole text without one: "de_DE" gives "de"
  // and 1, "zh_TW" gives 0, "zh_SG" gives 5.
  std::string base = language.substr(0, language.find('_'));
  if (base == "de") return 1;
  if (base == "fr") return 2;
  if (base == "ja") return 3;
  if (base == "ko") return 4;
  if (base == "zh") return language == "zh" || language == "zh_CN" || language == "zh_SG" ? 5 : 0;
  return 0;
}

// An empty or null subPath adds no separator: ("Presets", "a.xml") gives
// "<documents>/Presets/a.xml", (nullptr, "a.xml") gives "<documents>/a.xml".
ZnxString JoinDocumentsPath(const char* subPath, const char* fileName) {
  ZnxString path = ZnxIOSettings::GetDocumentsFolder();
  if (subPath && *subPath) {
    path += "/";
    path += subPath;
  }
  path += "/";
  path += fileName ? fileName : "";
  return path;
}

// The option's value as the code's type, or the default when the option is missing or
// refuses the read.
template <typename T>
T GetTyped(const ZnxProperty& option, T defaultValue, int32_t code) {
  T value = defaultValue;
  // Resets on a refused read so the caller never gets whatever Get left in value.
  if (option.IsValid() && !option.Get(&value, code)) value = defaultValue;
  return value;
}

template <typename T>
bool SetTyped(const ZnxProperty& constOption, const T& value, int32_t code) {
  // Set is not const, so it runs on a copy of the handle.
  ZnxProperty option = constOption;
  return option.IsValid() && option.Set(&value, code);
}

}  // namespace

// ---- timing records ----------------------------------------------------------------------

const char* ZnxMotionTimingInfo::FrameRatePath() const {
  // Any kind other than eExport addresses the import branch.
  return mKind == eExport ? "Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate"
                          : "Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate";
}

const char* ZnxMotionTimingInfo::SceneOwnedPath() const {
  return mKind == eExport ? "Export|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned"
                          : "Import|AdvOptGrp|FileFormat|Motion_Base|MotionASFSceneOwned";
}

void ZnxMotionTimingInfo::ResetTiming(int32_t kind, bool keepASFScene) {
  mKind = kind;
  mTimeMode = ZnxTime::GetGlobalTimeMode();
  if (!mSettings) return;
  mSettings->SetDoubleProp(FrameRatePath(), ZnxTime::GetFrameRate(mTimeMode));
  // A missing ownership option counts as owned, so the scene is destroyed unless keepASFScene asks
  // to keep it.
  bool owned = !mSettings->GetOption(SceneOwnedPath()).IsValid() ||
               mSettings->GetBoolProp(SceneOwnedPath(), true);
  if (owned && !keepASFScene) DestroyASFScene();
}

void ZnxMotionTimingInfo::DestroyASFScene() {
  // The member is cleared before Destroy, so the record never points at a scene being destroyed.
  ZnxMotionASFScene* scene = mASFScene;
  mASFScene = nullptr;
  if (scene) scene->Destroy();
}

bool ZnxMotionTimingInfo::SetTimeMode(int32_t timeMode, double frameRate) {
  double rate;
  if (timeMode != 0) {
    mTimeMode = timeMode;
    rate = ZnxTime::GetFrameRate(timeMode);
  } else if (frameRate != 0.0) {
    mTimeMode = ZnxTime::TimeModeFromFrameRate(frameRate, 0.001);
    rate = frameRate;
  } else {
    mTimeMode = ZnxTime::GetGlobalTimeMode();
    rate = ZnxTime::GetFrameRate(mTimeMode);
  }
  return mSettings && mSettings->SetDoubleProp(FrameRatePath(), rate);
}

// Returns true when the period comes from the time mode or from a usable stored rate (25.0 gives
// 0.04 s); false means the global mode's frame was used instead.
bool ZnxMotionTimingInfo::GetFramePeriod(ZnxTime& period) const {
  if (mTimeMode != 0) {
    period = ZnxTime(ZnxTime::GetOneFrameValue(mTimeMode));
    return true;
  }
  double rate = mSettings ? mSettings->GetDoubleProp(FrameRatePath(), 0.0) : 0.0;
  if (rate > 0.0 && std::isfinite(rate)) {
    period.SetSecondDouble(1.0 / rate);
    // A rate so high that a frame takes no time at all would put every frame at one instant.
    if (period.Get() > 0) return true;
  }
  period = ZnxTime(ZnxTime::GetOneFrameValue(ZnxTime::GetGlobalTimeMode()));
  return false;
}

void ZnxMotionTimingInfo::SetASFScene(ZnxMotionASFScene* scene, bool owned) {
  // The record holds one scene at a time; nothing else would ever release the one replaced.
  if (mASFScene != scene) DestroyASFScene();
  mASFScene = scene;
  // Ownership is stored as an option, which ResetTiming reads back.
  if (mSettings) mSettings->SetBoolProp(SceneOwnedPath(), owned);
}

// ---- construction ---------------------------------------------------------------------------

ZnxIOSettings::ZnxIOSettings(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

// Both timing records point back at these settings, which FrameRatePath and SceneOwnedPath need to
// reach their options.
void ZnxIOSettings::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  SetObjectFlag(eSystem, true);
  mUILanguage = 0;
  mImportTiming.mKind = ZnxMotionTimingInfo::eImport;
  mImportTiming.mSettings = this;
  mExportTiming.mKind = ZnxMotionTimingInfo::eExport;
  mExportTiming.mSettings = this;
  // Readers look options up by path while they read, some once per object: with the index each
  // step of a path is a binary search instead of a walk over every later property.
  GetRootProperty().BeginNameIndex();
}

void ZnxIOSettings::ConstructProperties(bool firstInstance) {
  ZnxObject::ConstructProperties(firstInstance);
  ZnxProperty& root = GetRootProperty();
  // The root is a hidden group, so interfaces never show the tree's top itself.
  root.SetFlag(ZnxPropertyFlags::eUIGroup, true);
  root.SetFlag(ZnxPropertyFlags::eUIHidden, true);
  // Without a manager the tree keeps only the root: no defaults and no plug-in options.
  if (ZnxManager* manager = GetManager()) {
    // Defaults are filled twice, once for each value of the flag, before the plug-ins add theirs.
    ZnxFillIOSettingsDefaults(this, true);
    ZnxFillIOSettingsDefaults(this, false);
    ZnxFillReaderIOSettings(manager, this);
    ZnxFillWriterIOSettings(manager, this);
  }
}

void ZnxIOSettings::Destruct(bool recursive) {
  // A held ASF scene belongs to no one else: it goes with the settings.
  mImportTiming.DestroyASFScene();
  mExportTiming.DestroyASFScene();
  // The records were allocated with ZnxNew in AttachUIInfo and belong only to these settings.
  for (int32_t i = 0; i < mUIInfos.GetCount(); ++i) ZnxDelete(mUIInfos[i]);
  mUIInfos.Clear();
  // Pairs with BeginNameIndex in Construct.
  GetRootProperty().EndNameIndex();
  ZnxObject::Destruct(recursive);
}

// ---- addressing -----------------------------------------------------------------------------

ZnxProperty ZnxIOSettings::GetOption(const char* path) const {
  // "IOSRoot" alone names the root; "IOSRoot|Export|AdvOptGrp" is searched as "Export|AdvOptGrp".
  // The length check needs at least one character after the bar, so "IOSRoot|" is searched as it
  // stands.
  if (!path) return ZnxProperty();
  if (Is(path, kRootName)) return GetRootProperty();
  const size_t rootLength = std::strlen(kRootName);
  if (std::strlen(path) > rootLength + 1 && std::strncmp(path, kRootName, rootLength) == 0 &&
      path[rootLength] == '|')
    path += rootLength + 1;
  return FindOption(GetRootProperty(), path);
}

ZnxProperty ZnxIOSettings::FindOption(const ZnxProperty& parent, const char* path) {
  // An empty path names no option, rather than the parent itself.
  if (!path || !*path) return ZnxProperty();
  return parent.FindHierarchical(path, true);
}

// ---- typed access ---------------------------------------------------------------------------

bool ZnxIOSettings::GetBoolProp(const char* path, bool defaultValue) const {
  return GetTyped(GetOption(path), defaultValue, eZnxBool);
}

bool ZnxIOSettings::SetBoolProp(const char* path, bool value) {
  return SetTyped(GetOption(path), value, eZnxBool);
}

int32_t ZnxIOSettings::GetIntProp(const char* path, int32_t defaultValue) const {
  return GetTyped(GetOption(path), defaultValue, eZnxInt);
}

bool ZnxIOSettings::SetIntProp(const char* path, int32_t value) {
  return SetTyped(GetOption(path), value, eZnxInt);
}

double ZnxIOSettings::GetDoubleProp(const char* path, double defaultValue) const {
  return GetTyped(GetOption(path), defaultValue, eZnxDouble);
}

bool ZnxIOSettings::SetDoubleProp(const char* path, double value) {
  return SetTyped(GetOption(path), value, eZnxDouble);
}

ZnxTime ZnxIOSettings::GetTimeProp(const char* path, ZnxTime defaultValue) const {
  return GetTyped(GetOption(path), defaultValue, eZnxTime);
}

bool ZnxIOSettings::SetTimeProp(const char* path, ZnxTime value) {
  return SetTyped(GetOption(path), value, eZnxTime);
}

ZnxString ZnxIOSettings::GetStringProp(const char* path, const char* defaultValue) const {
  // A null default reads as an empty text.
  return GetTyped(GetOption(path), ZnxString(defaultValue ? defaultValue : ""), eZnxString);
}

bool ZnxIOSettings::SetStringProp(const char* path, const char* value) {
  return SetTyped(GetOption(path), ZnxString(value ? value : ""), eZnxString);
}

// Enumerations store the selected item's index as an int.
int32_t ZnxIOSettings::GetEnumProp(const char* path, int32_t defaultValue) const {
  return GetIntProp(path, defaultValue);
}

bool ZnxIOSettings::SetEnumProp(const char* path, int32_t index) { return SetIntProp(path, index); }

// ---- enumerations ---------------------------------------------------------------------------

ZnxString ZnxIOSettings::GetEnumAsString(const char* path, const char* defaultValue) const {
  ZnxProperty option = GetOption(path);
  int32_t index = -1;
  // A negative index or one with no item text falls back to the default.
  if (option.IsValid() && option.Get(&index, eZnxInt) && index >= 0) {
    const char* text = option.GetEnumValue(index);
    if (text) return ZnxString(text);
  }
  return ZnxString(defaultValue ? defaultValue : "");
}

int32_t ZnxIOSettings::GetEnumIndex(const char* path, const char* text) const {
  return GetEnumIndex(GetOption(path), text, false);
}

// Items that answer null are skipped; with noCase, "ABC" matches "abc".
int32_t ZnxIOSettings::GetEnumIndex(const ZnxProperty& option, const char* text, bool noCase) {
  if (!option.IsValid() || !text) return -1;
  const int32_t count = option.GetEnumCount();
  for (int32_t i = 0; i < count; ++i) {
    const char* item = option.GetEnumValue(i);
    if (!item) continue;
    if (noCase ? ZnxStricmp(item, text) == 0 : std::strcmp(item, text) == 0) return i;
  }
  return -1;
}

bool ZnxIOSettings::IsEnumExist(const ZnxProperty& option, const char* text) {
  return GetEnumIndex(option, text, true) != -1;
}

void ZnxIOSettings::SetEnumProp(const char* path, const char* text) {
  ZnxProperty option = GetOption(path);
  // Letter case is ignored; a text no item matches changes nothing.
  int32_t index = GetEnumIndex(option, text, true);
  if (index >= 0) option.Set(&index, eZnxInt);
}

void ZnxIOSettings::RemoveEnumPropValue(const char* path, const char* text) {
  ZnxProperty option = GetOption(path);
  int32_t index = GetEnumIndex(option, text, true);
  if (index < 0) return;
  // The selection is read before removal so a removed selected item can be replaced by item 0.
  int32_t selected = -1;
  option.Get(&selected, eZnxInt);
  option.RemoveEnumValue(index);
  if (selected == index) {
    int32_t first = 0;
    option.Set(&first, eZnxInt);
  }
}

bool ZnxIOSettings::EmptyEnumProp(const char* path) {
  ZnxProperty option = GetOption(path);
  if (!option.IsValid()) return false;
  // Removing from the last item down keeps the indices of the items still to remove valid.
  for (int32_t i = option.GetEnumCount() - 1; i >= 0; --i) option.RemoveEnumValue(i);
  int32_t first = 0;
  option.Set(&first, eZnxInt);
  return true;
}

// ---- flags and labels -----------------------------------------------------------------------

bool ZnxIOSettings::SetFlag(const char* path, uint32_t flag, bool value) {
  ZnxProperty option = GetOption(path);
  if (!option.IsValid()) return false;
  option.SetFlag(flag, value);
  return true;
}

// Children are made visible or hidden with recursion all the way down.
void ZnxIOSettings::SetVisible(const ZnxProperty& option, bool recursive, bool visible) {
  if (!option.IsValid()) return;
  ZnxProperty target = option;
  target.SetFlag(ZnxPropertyFlags::eUIHidden, !visible);
  if (!recursive) return;
  for (ZnxProperty child = option.GetChild(); child.IsValid(); child = child.GetNextSibling())
    SetVisible(child, true, visible);
}

// An option of another tree has ids of its own page, which would address the wrong records.
bool ZnxIOSettings::OwnsOption(const ZnxProperty& option) const {
  return option.IsValid() && option.GetPage() == GetRootProperty().GetPage();
}

ZnxIOUIInfo* ZnxIOSettings::GetUIInfo(const ZnxProperty& option) const {
  if (!OwnsOption(option)) return nullptr;
  return mUIInfos.GetAt(option.GetId());
}

// Grows the record list to id + 1 and replaces any earlier record for the id. Slot 0 takes the
// option's current label and each other language starts empty.
void ZnxIOSettings::AttachUIInfo(const ZnxProperty& option) {
  if (!OwnsOption(option)) return;
  const int32_t id = option.GetId();
  // Caps the list so a stray large id cannot make it grow without bound.
  if (id < 0 || id >= kMostRecords) return;
  if (id >= mUIInfos.GetCount() && !mUIInfos.Resize(id + 1)) return;
  ZnxDelete(mUIInfos[id]);
  ZnxIOUIInfo* info = ZnxNew<ZnxIOUIInfo>();
  info->mLabels.Add(option.GetLabel(true).CStr());
  for (int32_t i = 1; i < ZnxIOUIInfo::kLanguageCount; ++i) info->mLabels.Add("");
  mUIInfos[id] = info;
}

void ZnxIOSettings::SetLabelZero(const ZnxProperty& option, const char* label) {
  if (ZnxIOUIInfo* info = GetUIInfo(option)) info->mLabels.SetTextAt(0, label ? label : "");
}

// An empty text in the current language falls back to slot 0.
const char* ZnxIOSettings::GetLocalizedLabel(const ZnxProperty& option) const {
  ZnxIOUIInfo* info = GetUIInfo(option);
  if (!info) return "";
  const char* label = info->mLabels.GetStringAt(mUILanguage);
  if (!label || !*label) label = info->mLabels.GetStringAt(0);
  return label ? label : "";
}

// Keeps the record's slot 0 and the property's own label equal.
void ZnxIOSettings::SetLabel(const ZnxProperty& option, const char* label) {
  if (!option.IsValid()) return;
  SetLabelZero(option, label);
  ZnxProperty target = option;
  target.SetLabel(label ? label : "");
}

void ZnxIOSettings::SetUILanguage(int32_t language) {
  // Values outside the language range leave the current language in place.
  if (language >= 0 && language < ZnxIOUIInfo::kLanguageCount) mUILanguage = language;
}

// The prefix is not used; the language comes from the user environment, so "fr_FR" gives 2.
int32_t ZnxIOSettings::GetLanguageFromRegistry(const char* /*keyPrefix*/) {
  return LanguageIndex(vistrel::platform::UserLanguage());
}

const char* ZnxIOSettings::GetMergeModeDescription(int32_t index) {
  static const char* const kTexts[] = {
      "Adds content to the scene.",
      "Adds new content and updates only animation on matching objects in the scene.",
      "Updates only animation on matching objects in the scene.",
  };
  // Any index outside 0 to 2 has no description.
  return index >= 0 && index < 3 ? kTexts[index] : nullptr;
}

// ---- adding options -------------------------------------------------------------------------

void ZnxIOSettings::ApplyFlags(ZnxProperty& option, bool visible, bool savable, bool enabled) {
  if (!visible) option.SetFlag(ZnxPropertyFlags::eUIHidden, true);
  if (!savable) option.SetFlag(ZnxPropertyFlags::eNotSavable, true);
  if (!enabled) option.SetFlag(ZnxPropertyFlags::eUIDisabled, true);
}

ZnxProperty ZnxIOSettings::AddTopGroup(const char* name, const ZnxDataType& dataType,
                                       const char* label) {
  ZnxProperty group = ZnxProperty::CreateUnder(GetRootProperty(), dataType, name, label);
  if (!group.IsValid()) return group;
  group.SetFlag(ZnxPropertyFlags::eUIGroup, true);
  AttachUIInfo(group);
  return group;
}

ZnxProperty ZnxIOSettings::AddPropertyGroup(const ZnxProperty& parent, const char* name,
                                            const ZnxDataType& dataType, const char* label,
                                            bool visible, bool savable, bool enabled) {
  ZnxProperty group = ZnxProperty::CreateUnder(parent, dataType, name, label);
  if (!group.IsValid()) return group;
  group.SetFlag(ZnxPropertyFlags::eUIGroup, true);
  ApplyFlags(group, visible, savable, enabled);
  AttachUIInfo(group);
  return group;
}

ZnxProperty ZnxIOSettings::AddProperty(const ZnxProperty& parent, const char* name,
                                       const ZnxDataType& dataType, const char* label,
                                       const void* defaultValue, bool visible, bool savable,
                                       bool enabled) {
  ZnxProperty option = ZnxProperty::CreateUnder(parent, dataType, name, label);
  if (!option.IsValid()) return option;
  // A password never goes to a settings file or XML in clear, whoever adds it.
  if (name && std::strcmp(name, "Password") == 0) savable = false;
  if (defaultValue) {
    // Enumerations hand their default as an int index, so the code switches to eZnxInt.
    int32_t code = dataType.GetType();
    // Enumerations take their index as an int.
    if (code == eZnxEnum || code == eZnxStringList) code = eZnxInt;
    option.Set(defaultValue, code);
  }
  ApplyFlags(option, visible, savable, enabled);
  AttachUIInfo(option);
  return option;
}

ZnxProperty ZnxIOSettings::AddPropertyWithLimits(const ZnxProperty& parent, const char* name,
                                                 const ZnxDataType& dataType, const char* label,
                                                 const void* defaultValue, const double* minimum,
                                                 const double* maximum, bool visible,
                                                 bool savable, bool enabled) {
  ZnxProperty option =
      AddProperty(parent, name, dataType, label, defaultValue, visible, savable, enabled);
  if (!option.IsValid()) return option;
  // Limit slot 0 is written back as "min" and slot 2 as "max" in XML.
  if (minimum) option.SetLimit(0, minimum, eZnxDouble);
  if (maximum) option.SetLimit(2, maximum, eZnxDouble);
  return option;
}

// ---- writing XML ----------------------------------------------------------------------------

void ZnxIOSettings::WriteElement(ZnxXmlWriter& writer, const ZnxProperty& option,
                                 bool isRoot) const {
  // Options that are not saved take their whole branch with them.
  if (option.HasFlag(ZnxPropertyFlags::eNotSavable)) return;
  // The root element takes the object's name, which ReadXMLFile later resolves as an option path.
  ZnxString name = isRoot ? ZnxString(GetName()) : ZnxString(option.GetName());
  writer.BeginElement(name.CStr());
  const uint32_t flags = option.GetFlags();
  auto bit = [flags](uint32_t flag) { return (flags & flag) ? "1" : "0"; };
  const char* typeName = DataTypeName(option);
  writer.SetAttribute("UIH", bit(ZnxPropertyFlags::eUIHidden));
  writer.SetAttribute("UID", bit(ZnxPropertyFlags::eUIDisabled));
  writer.SetAttribute("UIG", bit(ZnxPropertyFlags::eUIGroup));
  // Flags are written only where they matter: the bool-group flag for Bool options, expansion for
  // groups, the panel flag for plain groups. ReadElement leaves a flag alone when its attribute is
  // missing.
  if (Is(typeName, "Bool")) writer.SetAttribute("UIBG", bit(ZnxPropertyFlags::eUIBoolGroup));
  if (flags & (ZnxPropertyFlags::eUIGroup | ZnxPropertyFlags::eUIBoolGroup)) writer.SetAttribute("UIX", bit(ZnxPropertyFlags::eUIExpanded));
  if (flags & ZnxPropertyFlags::eUIGroup) writer.SetAttribute("UIP", bit(ZnxPropertyFlags::eUIPanel));
  ZnxString label = isRoot ? ZnxString(GetName()) : option.GetLabel(true);
  writer.SetAttribute("lbENU", label.CStr());

  // Groups carry no type or value.
  if (!(flags & ZnxPropertyFlags::eUIGroup)) {
    writer.SetAttribute("dt", typeName);
    if (Is(typeName, "Bool")) {
      writer.SetAttribute("v", GetTyped(option, false, eZnxBool) ? "1" : "0");
    } else if (Is(typeName, "Integer")) {
      writer.SetAttribute("v", IntText(GetTyped<int32_t>(option, 0, eZnxInt)).c_str());
      double limit = 0.0;
      if (option.HasLimit(0) && option.GetLimit(0, &limit, eZnxDouble))
        writer.SetAttribute("min", IntText(static_cast<int64_t>(std::trunc(limit))).c_str());
      if (option.HasLimit(2) && option.GetLimit(2, &limit, eZnxDouble))
        writer.SetAttribute("max", IntText(static_cast<int64_t>(std::trunc(limit))).c_str());
    } else if (Is(typeName, "Number")) {
      writer.SetAttribute("v", NumberText(GetTyped(option, 0.0, eZnxDouble)).c_str());
      double limit = 0.0;
      if (option.HasLimit(0) && option.GetLimit(0, &limit, eZnxDouble))
        writer.SetAttribute("min", NumberText(limit).c_str());
      if (option.HasLimit(2) && option.GetLimit(2, &limit, eZnxDouble))
        writer.SetAttribute("max", NumberText(limit).c_str());
    } else if (Is(typeName, "Time")) {
      char text[100];
      writer.SetAttribute("v", GetTyped(option, ZnxTime(), eZnxTime).GetTimeString(text, sizeof text, 5));
    } else if (Is(typeName, "WqString") || Is(typeName, "Warning")) {
      writer.SetAttribute("v", GetTyped(option, ZnxString(), eZnxString).CStr());
    } else if (Is(typeName, "Enum") || Is(typeName, "Alias")) {
      // Without a selected index no "v" or "enumSelected" is written.
      const int32_t index = GetTyped<int32_t>(option, -1, eZnxInt);
      if (index >= 0) {
        const char* selected = option.GetEnumValue(index);
        writer.SetAttribute("enumSelected", selected ? selected : "");
        writer.SetAttribute("v", IntText(index).c_str());
      }
      const int32_t count = option.GetEnumCount();
      for (int32_t i = 0; i < count; ++i) {
        const char* item = option.GetEnumValue(i);
        // Items are written as enumItem_0, enumItem_1 and so on, which ReadElement reads until the
        // first missing index.
        writer.SetAttribute(("enumItem_" + IntText(i)).c_str(), item ? item : "");
      }
    }
  }
  for (ZnxProperty child = option.GetChild(); child.IsValid(); child = child.GetNextSibling())
    WriteElement(writer, child, false);
  writer.EndElement();
}

bool ZnxIOSettings::WriteXML(const char* path, const ZnxProperty& top) const {
  if (!path || !*path || !top.IsValid()) return false;
  // A missing folder fails quietly here rather than in the XML library's error output.
  ZnxString folder = ZnxPathUtils::GetFolderName(path);
  if (!folder.IsEmpty() && !ZnxPathUtils::Exist(folder.CStr())) return false;
  ZnxXmlWriter* writer = ZnxXmlWriter::Create();
  if (!writer) return false;
  // Decides whether the top element takes the object's name or the option's.
  const bool isRoot = top == GetRootProperty();
  WriteElement(*writer, top, isRoot);
  // A branch that is not saved writes nothing at all.
  bool ok = writer->GetRoot() != nullptr && writer->Save(path);
  ZnxXmlWriter::Destroy(writer);
  return ok;
}

bool ZnxIOSettings::WriteXMLFile(const char* path) { return WriteXML(path, GetRootProperty()); }

bool ZnxIOSettings::WriteXMLBranch(const char* path, const char* optionPath) {
  ZnxProperty top = GetOption(optionPath);
  if (!top.IsValid()) return false;
  return WriteXML(path, top);
}

// ---- reading XML ----------------------------------------------------------------------------

void ZnxIOSettings::ReadElement(_xmlNode* element, const ZnxProperty& constOption) {
  // A flag changes only when its attribute is present: "1" sets it, any other text clears it.
  ZnxProperty option = constOption;
  if (ZnxXmlReader::HasAttribute(element, "lbENU"))
    SetLabelZero(option, ZnxXmlReader::GetAttribute(element, "lbENU", "").CStr());
  for (const FlagAttribute& attribute : kFlagAttributes) {
    if (!ZnxXmlReader::HasAttribute(element, attribute.mName)) continue;
    option.SetFlag(attribute.mFlag, ZnxXmlReader::GetAttribute(element, attribute.mName, "") == "1");
  }
  // Without "dt" the value is read as text.
  ZnxString type = ZnxXmlReader::GetAttribute(element, "dt", "WqString");
  if (ZnxXmlReader::HasAttribute(element, "v")) {
    ZnxString value = ZnxXmlReader::GetAttribute(element, "v", "");
    if (type == "Bool") {
      bool on = value == "1";
      option.Set(&on, eZnxBool);
    } else if (type == "Integer") {
      int32_t number = ParseInt(value);
      option.Set(&number, eZnxInt);
      // Integer limits are parsed as integers and stored as doubles, as AddPropertyWithLimits
      // stores them.
      for (int32_t slot : {0, 2}) {
        const char* name = slot == 0 ? "min" : "max";
        if (!ZnxXmlReader::HasAttribute(element, name)) continue;
        double limit = ParseInt(ZnxXmlReader::GetAttribute(element, name, ""));
        option.SetLimit(slot, &limit, eZnxDouble);
      }
    } else if (type == "Number") {
      double number = ZnxLeadingDouble(value.CStr());
      option.Set(&number, eZnxDouble);
      for (int32_t slot : {0, 2}) {
        const char* name = slot == 0 ? "min" : "max";
        if (!ZnxXmlReader::HasAttribute(element, name)) continue;
        double limit = ZnxLeadingDouble(ZnxXmlReader::GetAttribute(element, name, "").CStr());
        option.SetLimit(slot, &limit, eZnxDouble);
      }
    } else if (type == "Time") {
      ZnxTime time;
      // An unreadable time leaves the option's value unchanged.
      if (time.SetTimeString(value.CStr())) option.Set(&time, eZnxTime);
    } else if (type == "Enum" || type == "Alias") {
      for (int32_t i = 0;; ++i) {
        std::string name = "enumItem_" + IntText(i);
        if (!ZnxXmlReader::HasAttribute(element, name.c_str())) break;
        ZnxString item = ZnxXmlReader::GetAttribute(element, name.c_str(), "");
        // Items already present, letter case ignored, are not added a second time.
        if (!IsEnumExist(option, item.CStr())) option.AddEnumValue(item.CStr());
      }
      const int32_t count = option.GetEnumCount();
      // The selection is reset to 0 first, then "v" if in range, then "enumSelected" by exact
      // text. With items "a","b", v="5" and enumSelected="b", the result is 1.
      int32_t index = 0;
      option.Set(&index, eZnxInt);
      index = ParseInt(value);
      // An index the items cannot hold is not taken.
      if (index >= 0 && index < count) option.Set(&index, eZnxInt);
      if (ZnxXmlReader::HasAttribute(element, "enumSelected")) {
        ZnxString selected = ZnxXmlReader::GetAttribute(element, "enumSelected", "");
        int32_t found = GetEnumIndex(option, selected.CStr(), false);
        if (found >= 0) option.Set(&found, eZnxInt);
      }
    } else if (type == "WqString" || type == "Warning" ||
               !(type == "Presets" || type == "Statistics" || type == "Units")) {
      // Any other type name counts as text.
      option.Set(&value, eZnxString);
    }
  }
  ReadChildren(element, option);
}

void ZnxIOSettings::ReadChildren(_xmlNode* element, const ZnxProperty& option) {
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    ZnxProperty match = option.Find(reinterpret_cast<const char*>(child->name), true);
    // An element the tree does not declare is skipped with everything below it.
    if (match.IsValid()) ReadElement(child, match);
  }
}

bool ZnxIOSettings::ReadXMLFile(const char* path) {
  // A missing file fails before the parser is reached.
  if (!path || !*path || !ZnxFileUtils::Exist(path)) return false;
  xmlDoc* document = xmlReadFile(
      path, nullptr, ZnxXmlReader::SafeOptions(XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!document) return false;
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) {
    xmlFreeDoc(document);
    return false;
  }
  // The root element's name is resolved as a path; an unknown name reads nothing but still returns
  // true.
  ZnxProperty top = GetOption(reinterpret_cast<const char*>(root->name));
  if (top.IsValid()) {
    if (ZnxXmlReader::HasAttribute(root, "lbENU"))
      SetLabelZero(top, ZnxXmlReader::GetAttribute(root, "lbENU", "").CStr());
    ReadChildren(root, top);
  }
  xmlFreeDoc(document);
  return true;
}

// ---- documents folder -----------------------------------------------------------------------

ZnxString ZnxIOSettings::GetDocumentsFolder() {
  std::string folder;
  // An empty result means the platform gave no documents folder.
  if (!vistrel::platform::DocumentsFolder(folder)) return ZnxString();
  return ZnxString(folder.c_str());
}

bool ZnxIOSettings::ReadXMLFromDocuments(const char* subPath, const char* fileName) {
  // Checked first so an empty folder never turns into a path starting at "/".
  if (GetDocumentsFolder().IsEmpty()) return false;
  return ReadXMLFile(JoinDocumentsPath(subPath, fileName).CStr());
}

bool ZnxIOSettings::WriteXMLToDocuments(const char* subPath, const char* fileName,
                                        const char* optionPath) {
  // Same check as ReadXMLFromDocuments, so nothing is written beside the file system's root.
  if (GetDocumentsFolder().IsEmpty()) return false;
  return WriteXMLBranch(JoinDocumentsPath(subPath, fileName).CStr(), optionPath);
}
