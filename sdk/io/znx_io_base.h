#pragma once
// The common base of the importer and the exporter: the file being read or written and the
// status that every reader or writer plug-in created for this object reports into.

#include <cstdint>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"

class ZnxIOSettings;

class ZnxIOBase : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxIOBase);

 public:
  // Stores the name and clears the status; the id and the settings belong to the derived
  // classes.
  virtual bool Initialize(const char* fileName, int32_t id = -1, ZnxIOSettings* settings = nullptr);
  virtual ZnxString GetFileName() const { return mFileName; }

  ZnxStatus& GetStatus() { return mStatus; }
  const ZnxStatus& GetStatus() const { return mStatus; }

 protected:
  ZnxIOBase(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
  // Importers and exporters are never written into native files.
  void Construct(const ZnxObject* source) override;

  ZnxStatus mStatus;
  ZnxString mFileName;
};
