#pragma once
// Cutting loops out of a scene's node hierarchy. A file can connect nodes so that a node becomes
// its own ancestor; a reader that is told to accept such a file cuts the links that close the
// loops (ZnxSceneGraphCheck finds them), so that no later walk of the hierarchy runs forever.

#include <cstdint>

class ZnxScene;

// Disconnects every parent-to-child link that closes a cycle; answers how many were cut.
int32_t BreakSceneGraphCycles(ZnxScene* scene);
