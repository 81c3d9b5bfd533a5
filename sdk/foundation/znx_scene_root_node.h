#pragma once
// The root of a scene's node hierarchy: the first node among the scene's members that has no
// parent node; null when the scene holds no node.

class ZnxNode;
class ZnxScene;

ZnxNode* ZnxFindSceneRootNode(const ZnxScene* scene);
