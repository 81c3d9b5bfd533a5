#pragma once
// Loops in a scene's node hierarchy. A file can connect nodes so that a node becomes its own
// ancestor; readers find such loops after a read, and either refuse the file or cut the links
// that close them, so that no later walk of the hierarchy runs forever.

#include <cstdint>

class ZnxScene;
class ZnxStatus;

// True when the scene's node graph holds a cycle; the status then gets code 8 "Cycle(s)
// detected in the scene graph". A null scene holds no cycle.
bool CheckSceneGraphCycles(const ZnxScene* scene, ZnxStatus* status);

// Disconnects every parent-to-child link that closes a cycle; answers how many were cut.
int32_t BreakSceneGraphCycles(ZnxScene* scene);
