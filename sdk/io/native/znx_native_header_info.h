#pragma once
// The header record of the 7.x native reader: besides the known header fields it reads the
// header extension's "SceneInfo" into a document information object it keeps.

#include "sdk/io/native/znx_file_header_info.h"

class ZnxDocumentInfo;
class ZnxManager;
class ZnxProgress;

class ZnxNativeHeaderInfo : public ZnxFileHeaderInfo {
 public:
  explicit ZnxNativeHeaderInfo(ZnxManager* manager) : mManager(manager) {}
  ~ZnxNativeHeaderInfo() override;
  ZnxNativeHeaderInfo(const ZnxNativeHeaderInfo&) = delete;
  ZnxNativeHeaderInfo& operator=(const ZnxNativeHeaderInfo&) = delete;

  void Reset() override;
  bool ReadExtraFields(ZnxFieldStream* stream) override;

  // Hands the document information over to the caller; null when none was read.
  ZnxDocumentInfo* TakeSceneInfo();

 private:
  void DestroySceneInfo();

  ZnxManager* mManager;
  ZnxDocumentInfo* mSceneInfo = nullptr;
};

// Reads a "SceneInfo" field (the current one) into a new document information object that
// belongs to no manager list: its "MetaData" texts and its properties. Null when the field
// has no block or its "Type" is not "UserData" (in any case). The progress, when given,
// advances by one step.
ZnxDocumentInfo* ReadNativeSceneInfo(ZnxFieldStream* stream, ZnxManager* manager,
                                     ZnxProgress* progress = nullptr);
// The same for a block already entered whose type is given (the 6.x "SceneInfo" declarations
// carry it as their sub type); the properties block is the one of the stream's layout.
ZnxDocumentInfo* ReadNativeSceneInfoBlock(ZnxFieldStream* stream, ZnxManager* manager, const char* type,
                                          ZnxProgress* progress = nullptr);
