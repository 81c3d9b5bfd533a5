#pragma once
// flash.text.TextSnapshot: the characters of a container's static texts in one index space, with
// search and selection; made by the containers' textSnapshot getters.

#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/text/text_snapshot.h"

namespace Calyxa::Orl {
class DisplayObjContainer;
}

namespace Calyxa::Orl::AS3 {

class TextSnapshotInstance : public ObjectInstance {
 public:
  using ObjectInstance::ObjectInstance;
  TextSnapshotData& GetData() { return data_; }

 private:
  TextSnapshotData data_;
};

// A new snapshot of the container's direct static-text children (grandchildren are not
// visited); null in out when the class cannot be made.
void MakeContainerTextSnapshot(VM& vm, DisplayObjContainer* container, Value& out);

}  // namespace Calyxa::Orl::AS3
