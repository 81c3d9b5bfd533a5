/*
 * Passes each message to the emitter's listeners in the order they were added. Each listener gets
 * its own localisation manager with the "ZNXLOG" prefix, destroyed with the listener.
 */
#include "sdk/foundation/znx_message_emitter.h"

#include "sdk/foundation/znx_localization_manager.h"
#include "sdk/foundation/znx_message.h"

ZnxMessageListener::ZnxMessageListener() : mLocalization(ZnxLocalizationManager::Create()) {
  mLocalization->SetPrefix("ZNXLOG");
}

ZnxMessageListener::~ZnxMessageListener() { ZnxLocalizationManager::Destroy(mLocalization); }

void ZnxMessageEmitter::AddListener(ZnxMessageListener* listener) { mListeners.Add(listener); }

void ZnxMessageEmitter::RemoveListener(ZnxMessageListener* listener) {
  for (int32_t i = 0; i < mListeners.GetCount(); ++i) {
    if (mListeners[i] == listener) {
      mListeners.RemoveAt(i);
      return;
    }
  }
}

void ZnxMessageEmitter::Emit(ZnxMessage* message) {
  // A listener may remove itself while it handles the message; the count is read anew.
  for (int32_t i = 0; i < mListeners.GetCount(); ++i) mListeners[i]->HandleMessage(message);
}

// A null message is still passed to every listener; only a present one is destroyed afterwards.
void ZnxMessageEmitter::EmitAndDestroy(ZnxMessage* message) {
  Emit(message);
  if (message) message->Destroy();
}
