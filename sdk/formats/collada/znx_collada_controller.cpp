// Controllers (skins and morphs). Their reader comes with controller support; until then an
// "instance_controller" makes nothing and no skin waits for the visual scene.

#include "sdk/formats/collada/znx_collada_reader.h"

ZnxGeometry* ZnxColladaReader::ReadController(const char*, const std::vector<ZnxString>&) {
  return nullptr;
}

bool ZnxColladaReader::BuildSkin(_xmlNode*) { return false; }
