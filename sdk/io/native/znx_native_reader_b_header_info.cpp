/*
 * Owns the document information read while the header's extra fields are read, destroying whatever
 * it holds when that is replaced, reset or the object itself is destroyed.
 */
#include "sdk/io/native/znx_native_reader_b_header_info.h"

#include "sdk/io/native/znx_native_reader_b_state.h"
#include "sdk/scene/znx_document_info.h"

ZnxNativeReaderBHeaderInfo::~ZnxNativeReaderBHeaderInfo() {
  if (mHeldDocumentInfo) mHeldDocumentInfo->Destroy();
}

void ZnxNativeReaderBHeaderInfo::Reset() {
  ZnxFileHeaderInfo::Reset();
  ZnxDocumentInfo* held = mHeldDocumentInfo;
  // The member is cleared before Destroy runs, so it never points at an object being destroyed.
  mHeldDocumentInfo = nullptr;
  if (held) held->Destroy();
}

bool ZnxNativeReaderBHeaderInfo::ReadExtraFields(ZnxFieldStream* stream) {
  (void)stream;
  ZnxDocumentInfo* read =
      (mState && mState->mSceneInfoReader) ? mState->mSceneInfoReader(*mState) : nullptr;
  ZnxDocumentInfo* previous = mHeldDocumentInfo;
  mHeldDocumentInfo = read;
  // The identity test keeps an object from being destroyed when the reader returns the one already
  // held.
  if (previous && previous != read) previous->Destroy();
  return true;
}
