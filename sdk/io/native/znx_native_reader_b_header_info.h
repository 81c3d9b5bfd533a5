#pragma once
// The header information through which the current-layout reader receives the file's
// "SceneInfo" while the field stream reads the header extension. It owns what it read until
// the reader exchanges it for the state's document information.

#include "sdk/io/native/znx_file_header_info.h"

class ZnxDocumentInfo;
class ZnxNativeReaderBState;

class ZnxNativeReaderBHeaderInfo : public ZnxFileHeaderInfo {
 public:
  explicit ZnxNativeReaderBHeaderInfo(ZnxNativeReaderBState* state) : mState(state) {}
  ~ZnxNativeReaderBHeaderInfo() override;
  ZnxNativeReaderBHeaderInfo(const ZnxNativeReaderBHeaderInfo&) = delete;
  ZnxNativeReaderBHeaderInfo& operator=(const ZnxNativeReaderBHeaderInfo&) = delete;

  // The base reset, and the document information held is destroyed.
  void Reset() override;
  // Reads "SceneInfo" through the state (the stream argument is the state's stream too) and
  // holds the result, which may be null, in place of what it held.
  bool ReadExtraFields(ZnxFieldStream* stream) override;

  ZnxDocumentInfo* mHeldDocumentInfo = nullptr;
  ZnxNativeReaderBState* mState;
};
