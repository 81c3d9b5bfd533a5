#include "uikit/render/image/image_creator.h"

namespace Calyxa::Render {

ImageCreator::ImageCreator(State* imageFileRegistry) : State(State_ImageCreator), registry_(imageFileRegistry) {
  if (registry_) registry_->AddRef();
}

ImageCreator::~ImageCreator() {
  if (registry_) registry_->Release();
}

}  // namespace Calyxa::Render
