#pragma once
// The frame both native writers put around the writing of a document: the "C" numeric
// locale for this thread, the export events, the scene's preparation and the plug-ins' hooks
// before, and the same in reverse after, whatever the writing returned.

#include <functional>

class ZnxDocument;
class ZnxFormatWriter;

// Returns what writeDocument returned. The password option is emptied at the end.
bool ZnxRunNativeWriteFrame(ZnxFormatWriter& writer, ZnxDocument* document, const std::function<bool()>& writeDocument);
