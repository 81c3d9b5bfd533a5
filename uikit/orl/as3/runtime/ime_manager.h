#pragma once
// The ActionScript 3 IME manager: the movie layer asks the script support for one to carry text
// composition between the platform's input method and text fields. It starts with no
// composition; the flash.system.IME class and the text fields' composition handling fill it.

#include "uikit/kernel/ref_count.h"

namespace Calyxa::Orl::AS3 {

class IMEManager : public RefCountBase {
 public:
  IMEManager() = default;
  bool IsComposing() const { return composing_; }

 protected:
  ~IMEManager() override = default;

 private:
  bool composing_ = false;
};

}  // namespace Calyxa::Orl::AS3
