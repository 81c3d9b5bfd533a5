// Cameras and lights. Their readers come with camera and light support; until then the
// library look-up makes no object for them and their instances attach nothing.

#include "sdk/formats/collada/znx_collada_reader.h"

ZnxCamera* ZnxColladaReader::ReadCamera(_xmlNode*) { return nullptr; }

ZnxLight* ZnxColladaReader::ReadLight(_xmlNode*) { return nullptr; }
