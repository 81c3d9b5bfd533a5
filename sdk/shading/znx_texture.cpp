#include "sdk/shading/znx_texture.h"

ZNX_OBJECT_IMPLEMENT(ZnxTexture)
