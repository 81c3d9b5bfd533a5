#pragma once
// The transform elements of a COLLADA node against the SDK node's transform model.

struct _xmlNode;
class ZnxNode;
class ZnxVector4;

namespace ZnxColladaUtils {

// True when the node's "translate", "rotate" and "scale" elements fit translation, rotation
// and scaling with pivots: every sid one the model knows, no kind used more often than it can
// be, and no "matrix".
bool IsTransformStackCompatible(_xmlNode* node);
// Adds the offset to every key of the node's existing "Lcl Translation" curves, in every layer
// of every animation stack of its scene.
void OffsetTranslationKeys(ZnxNode* node, const ZnxVector4& offset);

}  // namespace ZnxColladaUtils
