#pragma once
// calyxa.orl.IMEEx and IMECandidateListStyle: the script side of the host's input-method service.
// IMEEx reads and writes the movie's candidate-list style and reaches the service's language bar,
// OS version and composition text; without a service those answer "" or do nothing.
// IMECandidateListStyle holds ten int fields, -1 meaning not set.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class IMECandidateListStyleInstance : public ObjectInstance {
 public:
  // The fields in the class's declaration order.
  enum Field {
    TextColor,
    SelectedTextColor,
    FontSize,
    BackgroundColor,
    SelectedBackgroundColor,
    IndexBackgroundColor,
    SelectedIndexBackgroundColor,
    ReadingWindowTextColor,
    ReadingWindowBackgroundColor,
    ReadingWindowFontSize,
    FieldCount
  };
  explicit IMECandidateListStyleInstance(InstanceTraits* traits);
  int32_t Fields[FieldCount];
};

extern const ClassTypeRecord kIMECandidateListStyleType;
extern const ClassTypeRecord kIMEExType;
extern const ClassInfoRecord kIMECandidateListStyleClassInfo;
extern const ClassInfoRecord kIMEExClassInfo;

}  // namespace Calyxa::Orl::AS3
