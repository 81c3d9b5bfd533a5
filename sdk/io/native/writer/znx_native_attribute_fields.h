#pragma once
// The fields of the non-geometry attribute kinds, the same in both native layouts: type
// flags, camera, camera switcher and light fields.

#include <vector>

class ZnxCamera;
class ZnxCameraStereo;
class ZnxCameraSwitcher;
class ZnxFieldStream;
class ZnxNativeWriteContext;
class ZnxNodeAttribute;

// The type-flag texts of an attribute kind, as readers of both layouts expect them; "Null"
// for no attribute, nothing for kinds without flags.
std::vector<const char*> ZnxNativeTypeFlags(const ZnxNodeAttribute* attribute);
// One "TypeFlags" field with the texts in order (an empty list gives an empty field).
void ZnxWriteNativeTypeFlags(ZnxFieldStream* stream, const std::vector<const char*>& flags);
// "TypeFlags" of the attribute's first node, when it has one and the list is not empty.
void ZnxWriteNativeNodeTypeFlags(ZnxFieldStream* stream, const ZnxNodeAttribute* attribute);
// Nothing for a camera without a node.
void ZnxWriteNativeCameraFields(ZnxFieldStream* stream, ZnxCamera* camera);
// "TypeFlags", "Version", with embedding on the precomputed file (only from beside the output;
// 6.x binary files only), then the left and right cameras' fields. Nothing without a node.
void ZnxWriteNativeCameraStereoFields(ZnxNativeWriteContext& context, ZnxCameraStereo* stereo);
void ZnxWriteNativeCameraSwitcherFields(ZnxFieldStream* stream, ZnxCameraSwitcher* switcher);
void ZnxWriteNativeLightFields(ZnxFieldStream* stream);
