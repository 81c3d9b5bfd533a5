#pragma once
// The road of a message: a producer hands it to an emitter, which passes it to each of its
// listeners in order. The emitter does not own its listeners; whoever made them removes and
// destroys them.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxMessage;
class ZnxLocalizationManager;

class ZnxMessageListener {
 public:
  // Owns a localisation manager for the "ZNXLOG" translation files.
  ZnxMessageListener();
  ZnxMessageListener(const ZnxMessageListener&) = delete;
  ZnxMessageListener& operator=(const ZnxMessageListener&) = delete;
  virtual ~ZnxMessageListener();
  virtual void HandleMessage(ZnxMessage* message) = 0;

  ZnxLocalizationManager* GetLocalizationManager() const { return mLocalization; }

 private:
  ZnxLocalizationManager* mLocalization;
};

class ZnxMessageEmitter {
 public:
  ZnxMessageEmitter() = default;
  ZnxMessageEmitter(const ZnxMessageEmitter&) = delete;
  ZnxMessageEmitter& operator=(const ZnxMessageEmitter&) = delete;
  virtual ~ZnxMessageEmitter() = default;

  // Appends; a listener added twice hears each message twice.
  virtual void AddListener(ZnxMessageListener* listener);
  // Removes the first occurrence; nothing happens for an absent listener.
  virtual void RemoveListener(ZnxMessageListener* listener);
  virtual int32_t GetListenerCount() const { return mListeners.GetCount(); }
  // Null for an index outside the list.
  virtual ZnxMessageListener* GetListener(int32_t index) const { return mListeners.GetAt(index); }
  // Emit, then destroy the message (ZnxMessage::Destroy).
  virtual void EmitAndDestroy(ZnxMessage* message);
  virtual void Emit(ZnxMessage* message);

 private:
  ZnxArray<ZnxMessageListener*> mListeners;
};
