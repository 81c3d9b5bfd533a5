// Scene settings of a version-5 file: the camera switcher's names, the legacy light settings
// (ambient, fog, shadow planes), the renderer's default camera and the time settings. Not read
// yet: the scene keeps the settings it was emptied to.

#include "sdk/io/native/znx_legacy_v5_reader.h"

void ZnxLegacyV5Reader::ReadSwitcher(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ResetLegacyLightSettings(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ReadAmbientRenderSettings(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ReadFogOptions(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ReadShadowPlanes(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ReadRendererSetting(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ReadSettings(ZnxScene* /*scene*/) {}
