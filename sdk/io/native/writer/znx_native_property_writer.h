#pragma once
// One native property entry ("Property" in the 6.x layout, "P" in the 7.x layout) and the
// property blocks built from them, shared by both native writers.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxFieldStream;
class ZnxObject;
class ZnxObjectTypeTable;
class ZnxProperty;

enum class ZnxNativePropertyLayout : int32_t {
  kSix = 0,            // 6.x: no sub-type, 'N' for merged attribute properties
  kSixCompatible = 1,  // 6.x "ZNX200900v7": with the sub-type
  kSeven = 2,          // 7.x: sub-type, lock and mute masks
};

// The character a lock or mute mask gives after 'L' or 'M': '1'-'9', 'a'-'e', none (0) for 15.
char ZnxNativeMaskLetter(uint32_t mask);
// The flag letters of an entry (A, +, U, H, then N in the 6.x layouts, L and M masks in 7.x).
ZnxString ZnxNativePropertyFlagText(uint32_t flags, bool attribute, ZnxNativePropertyLayout layout);
// The type word of an entry: the registered name for animatable properties, else the display
// name of the data type.
const char* ZnxNativePropertyTypeWord(const ZnxProperty& property);

// Writes one entry; nothing for an invalid property or one flagged not saved.
void ZnxWriteNativeProperty(ZnxFieldStream* stream, const ZnxProperty& property,
                            ZnxNativePropertyLayout layout, bool attribute);

// The 6.x block ("Properties60", or "Properties70" in the compatible layout) of the object and,
// after its own, of its merged node attribute. The block is always written.
void ZnxWriteProperties60(ZnxFieldStream* stream, ZnxObject* object, bool compatible);
// The 7.x "Properties70" block; left out when no property is written. Properties still at
// their default are left out when the object's type has a template in the table.
void ZnxWriteProperties70(ZnxFieldStream* stream, ZnxObject* object, const ZnxObjectTypeTable* table);

// The node attribute whose properties a 6.x model carries in its own block, or null.
ZnxObject* ZnxMergedNodeAttribute(ZnxObject* object);
// True for a node attribute that the 6.x layout writes inside its model: every attribute
// except the geometries other than meshes, patches and NURBS.
bool ZnxIsMergedAttributeKind(const ZnxObject* attribute);
