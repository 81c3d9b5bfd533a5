#pragma once
// The scene-settings blocks that version-5 files and the 6.x layout's "Version5" block share:
// the legacy light settings (ambient, fog, shadow planes) and the time fields of "Settings".

class ZnxFieldStream;
class ZnxGlobalSettings;
class ZnxScene;

// Restores the scene's legacy light settings, then reads "AmbientRenderSettings", "FogOptions"
// and "ShadowPlanes" from the stream's current block.
void ZnxNativeReadLegacyLightSettings(ZnxFieldStream* stream, ZnxScene* scene);

// The fields of an entered "Settings" block: time mode, time format, snap mode, timeline span
// and the time markers with the current one.
void ZnxNativeReadLegacyTimeFields(ZnxFieldStream* stream, ZnxGlobalSettings* settings);
