#pragma once
// Hands the scene utilities that the file readers below them use to the readers' lookup table
// (sdk/io/znx_scene_utility_lookup.h). The manager calls it when it registers the classes.

void ZnxRegisterSceneUtilityLookup();
