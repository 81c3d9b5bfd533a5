#pragma once
// The default branches of an option tree, as every settings object gets them when it builds its
// properties, and the options of the registered readers and writers.

class ZnxIOSettings;
class ZnxManager;

// The default import (or export) branch.
void ZnxFillIOSettingsDefaults(ZnxIOSettings* settings, bool import);
// The options of every reader (writer) the manager has registered, in registration order.
void ZnxFillReaderIOSettings(ZnxManager* manager, ZnxIOSettings* settings);
void ZnxFillWriterIOSettings(ZnxManager* manager, ZnxIOSettings* settings);
