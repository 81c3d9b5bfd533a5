#pragma once
// Converting a scene, or a tree of its nodes, from one unit to another.

#include "sdk/foundation/znx_system_unit.h"

class ZnxNode;
class ZnxScene;

// Converts the scene from the unit of its global settings to the target: the top-level nodes
// are scaled and their pivots rebuilt so that every node keeps its shape, the scene's world
// grows by the conversion factor. The source unit is recorded as the original one.
void ZnxConvertSceneUnits(const ZnxSystemUnit& target, ZnxScene* scene,
                          const ZnxSystemUnitConversionOptions& options = ZnxSystemUnit::DefaultConversionOptions);
// The same by scaling a special root node (named with "Znx_Root") of the scene.
void ZnxConvertSceneAtRoot(const ZnxSystemUnit& target, ZnxScene* scene, ZnxNode* root,
                           const ZnxSystemUnitConversionOptions& options = ZnxSystemUnit::DefaultConversionOptions);
// Converts the children of the node from the source unit to the target.
void ZnxConvertNodeTree(const ZnxSystemUnit& target, ZnxNode* node, const ZnxSystemUnit& source,
                        const ZnxSystemUnitConversionOptions& options = ZnxSystemUnit::DefaultConversionOptions);
