#pragma once
// The base of every reader plug-in. The importer talks to readers only through these virtual
// operations; the base gives each optional one its default and keeps what every reader shares:
// the status to report into, the manager, the registry id, the IO settings and the camera
// resolution announced by the file.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_stream.h"

class ZnxAxisSystem;
class ZnxDocument;
class ZnxDocumentInfo;
class ZnxFile;
class ZnxIOSettings;
class ZnxManager;
class ZnxNode;
class ZnxObject;
class ZnxProgress;
class ZnxScene;
class ZnxStatistics;
class ZnxStatus;
class ZnxSystemUnit;
class ZnxTakeInfo;

class ZnxFormatReader {
 public:
  // Bits of the open flags.
  enum : uint32_t { eReadGlobalSettings = 0x1, eReadStatistics = 0x2 };

  ZnxFormatReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  virtual ~ZnxFormatReader();
  ZnxFormatReader(const ZnxFormatReader&) = delete;
  ZnxFormatReader& operator=(const ZnxFormatReader&) = delete;

  // Sets all three to 0 and answers false.
  virtual bool ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision);
  // Takes the file object and destroys it. A file that exists under its path is opened by
  // path; any other content is copied to a private temporary file, which is opened instead
  // and deleted with the reader.
  virtual bool FileOpen(ZnxFile* file);
  // Opens by name; the flags are ignored here.
  virtual bool FileOpen(const char* fileName, uint32_t openFlags);
  virtual bool FileOpen(ZnxUserStream* stream, void* streamData);
  virtual bool FileOpen(const char* fileName) = 0;
  virtual bool FileClose() = 0;
  virtual bool IsFileOpen() = 0;
  // Prepares the file's takes and scene information; `parse` reads the file for them.
  virtual bool GetReadOptions(bool parse) = 0;
  virtual bool Read(ZnxDocument* document) = 0;
  virtual void ReadObjectProperties(ZnxObject* object);
  virtual bool GetAxisAndUnit(ZnxAxisSystem* axisSystem, ZnxSystemUnit* systemUnit);
  virtual bool GetStatistics(ZnxStatistics* statistics);
  // Sets 0 and answers false.
  virtual bool GetTimeMode(int32_t& timeMode);
  virtual ZnxDocumentInfo* GetSceneInfo();
  virtual ZnxArray<ZnxTakeInfo*>* GetTakeInfoList();
  // False until SetRenderResolution was called.
  virtual bool GetRenderResolution(ZnxString& cameraName, ZnxString& resolutionMode,
                                   double& width, double& height);
  virtual ZnxIOSettings* GetIOSettings();
  virtual void SetIOSettings(ZnxIOSettings* settings);
  virtual void SetProgress(ZnxProgress* progress);
  virtual void SetMediaFolder(const char* path);
  virtual bool SupportsStreams() const;
  // Walks the node and its descendants, parents first and children in order, and appends a
  // line break, four blanks and the name for each name met a second time (once per name).
  // True when every name is unique. The check option is taken for the callers' sake; the name
  // test does not depend on it.
  virtual bool FindDuplicateNodeNames(ZnxNode* root, ZnxString& text, bool checkOption);

  // The registry's built-in flag of this reader's id; false without a manager.
  bool IsBuiltIn() const;

  // The read notifications of every loaded extension plug-in, in list order.
  void PluginsReadBegin(ZnxScene* scene);
  void PluginsReadEnd(ZnxScene* scene);
  // Hands the current record's properties to the loaded extension plug-in of that name and
  // version; a plug-in that is not loaded is reported to the user and the read goes on.
  void ReadPluginParameters(const char* name, const char* version);

  // The first call wins.
  void SetRenderResolution(const char* cameraName, const char* resolutionMode, double width,
                           double height);

  ZnxManager* GetManager() const { return mManager; }
  ZnxStatus* GetStatus() const { return mStatus; }
  int32_t GetId() const { return mId; }
  // The temporary copy made by FileOpen with a file object; empty when none.
  const char* GetTemporaryCopy() const { return mTemporaryCopy.CStr(); }

 protected:
  struct CameraResolution {
    bool mPresent = false;
    ZnxString mCameraName;
    ZnxString mResolutionMode;
    double mWidth = 0.0;
    double mHeight = 0.0;
  };

  ZnxStatus* mStatus;
  ZnxManager* mManager;
  CameraResolution* mCameraResolution;
  int32_t mId;
  ZnxIOSettings* mIOSettings = nullptr;

 private:
  void DropTemporaryCopy();

  ZnxString mTemporaryCopy;
};
