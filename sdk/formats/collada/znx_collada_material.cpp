// Materials, effects and images. Their readers come with material support; until then the
// library look-up makes no object for them and bound materials leave the symbol list empty.

#include "sdk/formats/collada/znx_collada_reader.h"

ZnxSurfaceMaterial* ZnxColladaReader::ReadMaterial(_xmlNode*) { return nullptr; }

ZnxSurfaceMaterial* ZnxColladaReader::ReadEffect(_xmlNode*) { return nullptr; }

ZnxFileTexture* ZnxColladaReader::ReadImage(_xmlNode*) { return nullptr; }
