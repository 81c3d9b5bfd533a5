#pragma once
// Small scene helpers the motion readers share.

#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxAnimStack;
class ZnxScene;
class ZnxTime;

// The scene's animation stack of exactly that name, or null.
ZnxAnimStack* ZnxFindMotionStack(ZnxScene* scene, const char* name);

// The take record of an import, with [start, stop] as its local and reference spans, and the
// scene's active take.
void ZnxSetMotionTake(ZnxScene* scene, const char* name, const ZnxTime& start, const ZnxTime& stop);

inline ZnxVector4 ZnxMotionPoint(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 1.0); }
inline ZnxVector3 ZnxMotionVector3(const ZnxVector4& v) { return ZnxVector3{v[0], v[1], v[2]}; }
