#pragma once
// The base of every writer plug-in. The exporter talks to writers only through these virtual
// operations; the base gives each optional one its default and keeps what every writer
// shares: the status to report into, the manager, the registry id, the version to produce
// and the IO settings.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_stream.h"

class ZnxDocument;
class ZnxFieldStream;
class ZnxIOSettings;
class ZnxManager;
class ZnxNode;
class ZnxObject;
class ZnxProgress;
class ZnxScene;
class ZnxStatus;

class ZnxFormatWriter {
 public:
  ZnxFormatWriter(ZnxManager* manager, int32_t id, ZnxStatus* status);
  virtual ~ZnxFormatWriter();
  ZnxFormatWriter(const ZnxFormatWriter&) = delete;
  ZnxFormatWriter& operator=(const ZnxFormatWriter&) = delete;

  virtual bool FileCreate(ZnxUserStream* stream, void* streamData);
  virtual bool FileCreate(const char* fileName) = 0;
  virtual bool FileClose() = 0;
  virtual bool IsFileOpen() = 0;
  virtual void GetWriteOptions() = 0;
  virtual bool Write(ZnxDocument* document) = 0;
  // Each writer's Write calls these around the writing itself.
  virtual void PrepareSceneForWrite(ZnxScene* scene) = 0;
  virtual void RestoreSceneAfterWrite(ZnxScene* scene) = 0;
  virtual void WriteObjectProperties(ZnxObject* object);
  // The node the user selected at the end of the single-child chain below the root; null when
  // the root has other than one child or the chain ends unselected.
  virtual ZnxNode* FindSelectedChainNode(ZnxScene* scene);
  // Appends a line break, four blanks and the name of the node and of every descendant whose
  // name holds a blank, a tab or a line feed; true when none does. Children are visited
  // through this same virtual operation, so a writer that replaces it replaces the walk.
  virtual bool FindNodeNamesWithBlanks(ZnxNode* node, ZnxString& text);
  virtual ZnxIOSettings* GetIOSettings();
  virtual void SetIOSettings(ZnxIOSettings* settings);
  virtual void SetProgress(ZnxProgress* progress);
  virtual bool SupportsStreams() const;

  // The registry's built-in flag of this writer's id; false without a manager.
  bool IsBuiltIn() const;

  // The write notifications of every loaded extension plug-in, in list order.
  void PluginsWriteBegin(ZnxScene* scene);
  void PluginsWriteEnd(ZnxScene* scene);
  // One "PluginParameters" field per loaded extension plug-in; with writeIdentity each field
  // starts with the parameter object's id.
  void WritePluginParameters(ZnxFieldStream* stream, bool writeIdentity);

  // "" asks for the writer's default version.
  bool SetVersionName(const char* name);
  const char* GetVersionName() const { return mVersionName.CStr(); }
  void SetPivotConversionRate(double rate) { mPivotConversionRate = rate; }
  double GetPivotConversionRate() const { return mPivotConversionRate; }
  void SetExportValue(int32_t value) { mExportValue = value; }
  int32_t GetExportValue() const { return mExportValue; }

  ZnxManager* GetManager() const { return mManager; }
  ZnxStatus* GetStatus() const { return mStatus; }
  int32_t GetId() const { return mId; }

 protected:
  ZnxStatus* mStatus;
  ZnxManager* mManager;
  ZnxString mVersionName;
  double mPivotConversionRate = 0.0;
  int32_t mExportValue = 0;
  int32_t mId;
  ZnxIOSettings* mIOSettings = nullptr;
};
