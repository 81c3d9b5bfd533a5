#pragma once
// Small scene helpers the motion readers share.

#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxAnimStack;
class ZnxScene;

// The scene's animation stack of exactly that name, or null.
ZnxAnimStack* ZnxFindMotionStack(ZnxScene* scene, const char* name);

inline ZnxVector4 ZnxMotionPoint(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 1.0); }
inline ZnxVector3 ZnxMotionVector3(const ZnxVector4& v) { return ZnxVector3{v[0], v[1], v[2]}; }
