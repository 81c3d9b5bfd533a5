#pragma once
// Copies every file that an object's file-reference ("XRefUrl") properties name into one
// output folder and can rewrite the properties to name the copies.
//
// Copies land only inside the output folder the caller sets: a reference that is absolute or
// climbs out with ".." is copied under its bare file name. Only regular files outside hidden
// folders are copied, so that a scene cannot make the copier gather arbitrary files (keys,
// devices) into the folder.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/scene/znx_processor.h"

class ZnxProcessorXRefCopy : public ZnxProcessor {
  ZNX_OBJECT_DECLARE(ZnxProcessorXRefCopy);

 public:
  class MissingUrlHandler {
   public:
    virtual ~MissingUrlHandler() = default;
    virtual void OnMissingUrl(const ZnxString& url, const ZnxProperty& property) = 0;
  };

  struct UpdatedProperty {
    ZnxProperty mProperty;
    ZnxString mOriginalValue;
  };
  // The properties rewritten on one object, ordered by property name.
  struct UpdatedObject {
    ZnxObject* mObject;
    ZnxArray<UpdatedProperty*> mProperties;
  };

  ~ZnxProcessorXRefCopy() override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  bool BeginProcess(ZnxCollection* collection) override;
  bool EndProcess(ZnxCollection* collection) override;
  bool ProcessObject(ZnxObject* object) override;
  virtual bool AcceptsProperty(ZnxObject* object, const ZnxProperty& property);

  // Whether the source must be copied over the destination.
  bool NeedsCopy(const char* destination, const char* source) const;
  // In the order the objects were first rewritten.
  const ZnxArray<UpdatedObject*>& GetUpdatedProperties() const { return mUpdated; }
  void RevertUpdatedProperties();
  // Not owned; null after construction.
  void SetMissingUrlHandler(MissingUrlHandler* handler) { mMissingUrlHandler = handler; }

  ZnxProperty OutputDirectory;
  ZnxProperty UpdateProperties;
  ZnxProperty TrackUpdatedProperties;
  ZnxProperty ForceCopy;
  ZnxProperty CopyFileTimes;

 protected:
  ZnxProcessorXRefCopy(ZnxManager* manager, const char* name) : ZnxProcessor(manager, name) {}

 private:
  void ProcessProperty(ZnxProperty& property);
  void Track(ZnxProperty& property, const ZnxString& before);

  MissingUrlHandler* mMissingUrlHandler = nullptr;
  ZnxArray<UpdatedObject*> mUpdated;
};

// The name under which a reference is placed below an output folder: a relative reference
// keeps its cleaned path unless it climbs out with ".."; any other keeps its file name.
ZnxString ZnxXRefTargetName(const char* cleanedUrl);
// True when the cleaned path lies strictly below the cleaned folder.
bool ZnxPathIsBelow(const ZnxString& path, const ZnxString& folder);
// Whether a file may be copied out of its place on the user's behalf: a regular file that no
// hidden folder holds.
bool ZnxXRefIsCopyableSource(const char* path);
