#pragma once
// Every import and export option as one tree of typed properties below the settings object's
// root property, addressed by "|"-separated paths ("Import|AdvOptGrp|FileFormat|Znx|Password").
// Each option carries six localised labels and interface flags, and the tree, or one branch,
// is saved to and loaded from XML. Loading never creates options; options flagged not-saved
// never reach a file. The interface flags of options are ZnxPropertyFlags' eUI* bits and
// eNotSavable.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_string_list.h"

class ZnxIOSettings;
class ZnxXmlWriter;
struct _xmlNode;

// The interface record of one option: its label in each of the six interface languages
// (0 English, 1 German, 2 French, 3 Japanese, 4 Korean, 5 simplified Chinese).
struct ZnxIOUIInfo {
  static constexpr int32_t kLanguageCount = 6;
  ZnxStringList mLabels;
};

// What an ASF import or export leaves in the settings for the AMC file that follows: the
// skeleton the motion lands on. The settings destroy it through Destroy.
class ZnxMotionASFScene {
 public:
  virtual ~ZnxMotionASFScene() = default;
  virtual void Destroy() = 0;
};

// Frame timing shared by the motion-capture plug-ins; one record for import, one for export.
class ZnxMotionTimingInfo {
 public:
  enum : int32_t { eImport = 0, eExport = 1 };

  // The global time mode, its frame rate into the frame-rate option, and the ASF scene
  // destroyed unless the scene-owned option says false or the caller keeps it (the AMC file
  // of an ASF and AMC pair resets the timing but needs the skeleton).
  void ResetTiming(int32_t kind, bool keepASFScene = false);
  // A mode other than 0 is stored; mode 0 with a rate takes the mode matching the rate; both
  // 0 take the global mode. Returns the frame-rate option setter's result.
  bool SetTimeMode(int32_t timeMode, double frameRate);
  // One frame of the mode, or one second over the frame-rate option. Without a usable rate
  // (missing, 0, not finite, or so high that a frame would take no time): one frame of the
  // global mode, and false.
  bool GetFramePeriod(ZnxTime& period) const;
  // A scene held before is destroyed first (unless it is the same one).
  void SetASFScene(ZnxMotionASFScene* scene, bool owned);

  int32_t GetTimeMode() const { return mTimeMode; }
  ZnxMotionASFScene* GetASFScene() const { return mASFScene; }
  int32_t GetKind() const { return mKind; }

 private:
  friend class ZnxIOSettings;
  const char* FrameRatePath() const;
  const char* SceneOwnedPath() const;
  void DestroyASFScene();

  int32_t mTimeMode = 0;
  ZnxMotionASFScene* mASFScene = nullptr;
  int32_t mKind = eImport;
  ZnxIOSettings* mSettings = nullptr;
};

class ZnxIOSettings : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxIOSettings);

 public:
  // ---- addressing ----
  // "IOSRoot" is the root; "IOSRoot|" followed by a path is the path; any other path is taken
  // below the root. Names compare with letter case. Invalid when a step is missing.
  ZnxProperty GetOption(const char* path) const;
  static ZnxProperty FindOption(const ZnxProperty& parent, const char* path);

  // ---- typed access: getters answer the default for a missing option, setters false ----
  bool GetBoolProp(const char* path, bool defaultValue) const;
  bool SetBoolProp(const char* path, bool value);
  int32_t GetIntProp(const char* path, int32_t defaultValue) const;
  bool SetIntProp(const char* path, int32_t value);
  double GetDoubleProp(const char* path, double defaultValue) const;
  bool SetDoubleProp(const char* path, double value);
  ZnxTime GetTimeProp(const char* path, ZnxTime defaultValue) const;
  bool SetTimeProp(const char* path, ZnxTime value);
  ZnxString GetStringProp(const char* path, const char* defaultValue) const;
  bool SetStringProp(const char* path, const char* value);
  int32_t GetEnumProp(const char* path, int32_t defaultValue) const;
  bool SetEnumProp(const char* path, int32_t index);

  // ---- enumerations ----
  // The selected item's text; the default when the option is missing or nothing is selected.
  ZnxString GetEnumAsString(const char* path, const char* defaultValue) const;
  // The first item equal to the text, letter case counting; -1 for none or a missing option.
  int32_t GetEnumIndex(const char* path, const char* text) const;
  static int32_t GetEnumIndex(const ZnxProperty& option, const char* text, bool noCase);
  static bool IsEnumExist(const ZnxProperty& option, const char* text);
  // Selects the first item equal to the text, letter case ignored; nothing when none is.
  void SetEnumProp(const char* path, const char* text);
  // Removes the first item equal to the text, letter case ignored; removing the selected item
  // selects item 0.
  void RemoveEnumPropValue(const char* path, const char* text);
  bool EmptyEnumProp(const char* path);

  // ---- flags and labels ----
  bool SetFlag(const char* path, uint32_t flag, bool value);
  void SetVisible(const ZnxProperty& option, bool recursive, bool visible);
  // Null for a property that is not an option of this object or has no record.
  ZnxIOUIInfo* GetUIInfo(const ZnxProperty& option) const;
  // The label of the current interface language, or label 0 when that one is empty.
  const char* GetLocalizedLabel(const ZnxProperty& option) const;
  // Sets label 0 and the property's own label.
  void SetLabel(const ZnxProperty& option, const char* label);
  int32_t GetUILanguage() const { return mUILanguage; }
  void SetUILanguage(int32_t language);
  // The interface language index (0..5) from the user's language ($LANG): English, German,
  // French, Japanese, Korean, simplified Chinese; 0 for any other. The key prefix names where
  // the installed languages were once looked up and is not needed here.
  static int32_t GetLanguageFromRegistry(const char* keyPrefix);
  // Null for an index outside 0..2.
  static const char* GetMergeModeDescription(int32_t index);

  // ---- adding options: each returns the existing child of that name when there is one ----
  ZnxProperty AddTopGroup(const char* name, const ZnxDataType& dataType, const char* label);
  ZnxProperty AddPropertyGroup(const ZnxProperty& parent, const char* name,
                               const ZnxDataType& dataType, const char* label,
                               bool visible = true, bool savable = true, bool enabled = true);
  // The default, when given, is a value of the data type's own type code.
  ZnxProperty AddProperty(const ZnxProperty& parent, const char* name, const ZnxDataType& dataType,
                          const char* label, const void* defaultValue = nullptr,
                          bool visible = true, bool savable = true, bool enabled = true);
  ZnxProperty AddPropertyWithLimits(const ZnxProperty& parent, const char* name,
                                    const ZnxDataType& dataType, const char* label,
                                    const void* defaultValue, const double* minimum,
                                    const double* maximum, bool visible = true,
                                    bool savable = true, bool enabled = true);

  // ---- persistence ----
  // Only options the tree declares are read; false when the file is missing or not XML.
  virtual bool ReadXMLFile(const char* path);
  virtual bool WriteXMLFile(const char* path);
  // False when the option is missing.
  bool WriteXMLBranch(const char* path, const char* optionPath);
  // The user's documents folder; empty when the platform knows none.
  static ZnxString GetDocumentsFolder();
  bool ReadXMLFromDocuments(const char* subPath, const char* fileName);
  bool WriteXMLToDocuments(const char* subPath, const char* fileName, const char* optionPath);

  ZnxMotionTimingInfo& GetImportTiming() { return mImportTiming; }
  ZnxMotionTimingInfo& GetExportTiming() { return mExportTiming; }

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool firstInstance) override;
  void Destruct(bool recursive) override;

 protected:
  ZnxIOSettings(ZnxManager* manager, const char* name);

 private:
  // Gives the option a fresh record with label 0 from its label or name.
  void AttachUIInfo(const ZnxProperty& option);
  void ApplyFlags(ZnxProperty& option, bool visible, bool savable, bool enabled);
  bool OwnsOption(const ZnxProperty& option) const;
  bool WriteXML(const char* path, const ZnxProperty& top) const;
  void WriteElement(ZnxXmlWriter& writer, const ZnxProperty& option, bool isRoot) const;
  void ReadElement(_xmlNode* element, const ZnxProperty& option);
  void ReadChildren(_xmlNode* element, const ZnxProperty& option);
  void SetLabelZero(const ZnxProperty& option, const char* label);

  int32_t mUILanguage = 0;
  ZnxMotionTimingInfo mImportTiming;
  ZnxMotionTimingInfo mExportTiming;
  // The interface records of this object's options, by property id.
  ZnxArray<ZnxIOUIInfo*> mUIInfos;
};
