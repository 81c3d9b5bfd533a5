// The animation index: every "source" of the animation, geometry and controller libraries by id,
// and every "animation" by the targets of its channels. Converting animations into curves
// comes with animation support; until then the property readers find nothing to apply.

#include <vector>

#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"

using namespace ZnxColladaUtils;

void ZnxColladaReader::IndexAnimations(_xmlNode* root) {
  mSources.clear();
  mAnimations.clear();
  std::vector<_xmlNode*> animations;
  std::vector<_xmlNode*> sources;
  _xmlNode* animationLibrary = FindChildElement(root, "library_animations");
  CollectDescendantElements(animationLibrary, "animation", animations);
  for (const char* library : {"library_animations", "library_geometries", "library_controllers"}) {
    CollectDescendantElements(FindChildElement(root, library), "source", sources);
  }
  for (_xmlNode* source : sources) {
    const ZnxString id = GetAttribute(source, "id");
    if (!id.IsEmpty()) mSources[id.CStr()] = source;
  }
  for (_xmlNode* animation : animations) {
    std::vector<_xmlNode*> channels;
    CollectChildElements(animation, "channel", channels);
    for (_xmlNode* channel : channels) mAnimations[GetTargetId(channel).CStr()].push_back(animation);
  }
}

bool ZnxColladaReader::ApplyAnimation(ZnxProperty&, const char*, const char*) { return false; }

bool ZnxColladaReader::ApplyMatrixAnimation(ZnxNode*, const char*) { return true; }
