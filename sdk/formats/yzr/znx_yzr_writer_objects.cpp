// Point and spot lights and cameras into YZR objects; a camera also gives the background.

#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"

namespace {

// Turns a Y-up position into the file's Z-up axes as (x, -z, y) and drops w, so (1, 2, 3) becomes
// (1, -3, 2).
void YzrSetFilePosition(float (&out)[3], const ZnxVector4& t) {
  out[0] = float(t[0]);
  out[1] = float(-t[2]);
  out[2] = float(t[1]);
}

// Fills what omni and spot records share: the name cut to 10 characters, the Z-up position, the
// colour, and the intensity over 100 as the multiplier, so an intensity of 100 gives 1.0.
void YzrFillLight(YzrLight* record, ZnxLight* light, const ZnxVector4& t, const std::string& name) {
  YzrCopyCut(record->name, name.c_str(), 10);
  YzrSetFilePosition(record->position, t);
  const ZnxVector3 colour = light->Color.Get<ZnxVector3>();
  for (int32_t i = 0; i < 3; ++i) record->colour[i] = float(colour[i]);
  record->multiplier = float(light->Intensity.Get<double>() / 100.0);
}

}  // namespace

YzrLight* ZnxYzrWriter::ConvertOmniLight(ZnxLight* light, const ZnxVector4& t, const std::string& name) {
  YzrLight* record = nullptr;
  YzrInitOmniLight(&record);
  if (!record) return nullptr;
  YzrFillLight(record, light, t, name);
  return record;
}

YzrLight* ZnxYzrWriter::ConvertSpotLight(ZnxLight* light, const ZnxVector4& t, const std::string& name) {
  YzrLight* record = nullptr;
  YzrInitSpotLight(&record);
  // If init gives no record, or a record without its spot part, that record is returned as is,
  // unfilled. Otherwise the hotspot is the light's outer angle.
  if (!record || !record->spot) return record;
  YzrFillLight(record, light, t, name);
  record->spot->hotspot = float(light->OuterAngle.Get<double>());
  return record;
}

YzrCamera* ZnxYzrWriter::ConvertCamera(ZnxNode* node, ZnxCamera* camera, const ZnxVector4& t, const std::string& name) {
  YzrCamera* record = nullptr;
  YzrInitCamera(&record);
  if (!record) return nullptr;
  YzrCopyCut(record->name, name.c_str(), 10);
  YzrSetFilePosition(record->position, t);
  // The target comes from the target node's local translation only, turned Z-up with w 0. Without
  // a target node, the record keeps the target that init gave.
  if (ZnxNode* target = node->GetTarget()) {
    const ZnxVector3 p = target->LclTranslation.Get<ZnxVector3>();
    YzrSetFilePosition(record->target, ZnxVector4(p[0], p[1], p[2], 0.0));
  }
  // The file has one background: the last camera's colour.
  YzrBackground* background = nullptr;
  // Each converted camera puts a background made from its own colour, then releases its local
  // record.
  YzrInitBackground(&background);
  if (background) {
    const ZnxVector3 solid = camera->BackgroundColor.Get<ZnxVector3>();
    for (int32_t i = 0; i < 3; ++i) background->solid[i] = float(solid[i]);
    YzrPutBackground(mDatabase, background);
    YzrReleaseBackground(&background);
  }
  return record;
}
