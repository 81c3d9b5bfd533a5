#pragma once
// Scene passes that stand on the scene utilities.

class ZnxIOSettings;
class ZnxNode;
class ZnxScene;

// Bakes the parent's scaling into children below the node that use "Rrs" inheritance, which
// become "RSrs"; the import's unit scale comes from the settings.
void ZnxConvertScaleInheritance(ZnxScene* scene, ZnxNode* node, ZnxIOSettings* settings);
// Every member node of the scene showing a NURBS surface shows a NURBS object made from it.
void ZnxConvertNurbsSurfacesToNurbs(ZnxScene* scene);
