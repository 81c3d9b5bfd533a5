#pragma once
// What the file readers ask of the scene utilities, which sit above them: a table of functions
// that the utilities fill when the SDK registers its classes. An entry left empty (before the
// registration, or in a program without the utilities) makes a reader skip that step.

class ZnxManager;
class ZnxNurbs;
class ZnxScene;

struct ZnxSceneUtilityLookup {
  // Gives the objects of a scene read from a version-5 file back the names the format had to
  // change (clash suffixes, letter case); true when a name changed.
  bool (*mDecodeLegacyNames)(ZnxScene* scene) = nullptr;
  // Moves the materials and textures that geometries name by layer element to the nodes that
  // use them, the textures onto the materials' channels; false when a texture found no place.
  bool (*mConnectTexturesToMaterials)(ZnxScene* scene) = nullptr;
  // A new copy of the surface with U and V swapped (and its links' indices remapped) as the
  // flags ask, for a writer that may not change the caller's surface; null when none is made.
  ZnxNurbs* (*mMakeFlippedNurbs)(ZnxManager* manager, ZnxNurbs* nurbs, bool flipUV, bool flipLinks) = nullptr;
};

void ZnxSetSceneUtilityLookup(const ZnxSceneUtilityLookup& lookup);
const ZnxSceneUtilityLookup& ZnxGetSceneUtilityLookup();
