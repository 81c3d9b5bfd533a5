#pragma once
// The user's display choices kept between runs (the 18 settings of ViewerSettingId), in the
// current user's settings store under "SOFTWARE\Quarnell\Vistrel\Settings".
#include <cstdint>

#include "viewer/viewer_event_handler.h"

class ViewerCore;

// Reads every stored value back through the core's setters, with the event-5 handler removed
// meanwhile so that nothing is written; then registers `saver` for event 5. False, with
// nothing changed, when no settings are stored.
bool LoadViewerSettings(ViewerCore& core, const ViewerEventHandler& saver);
// Writes the current value of one setting; an id outside the table writes nothing (true).
bool SaveViewerSetting(const ViewerCore& core, int32_t id);
