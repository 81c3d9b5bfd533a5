#pragma once
// The body every native-reader fuzz target runs (6.x, 7.x, version 5): opens the input as a file with the open-time
// reads, collects the read options and reads it into a scene with the strict scene-graph check,
// and again relaxed when that check refused a loop.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input_file.h"
#include "fuzz/fuzz_scene_context.h"
#include "fuzz/type_check_cache.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/scene/znx_scene.h"

template <typename Reader>
int FuzzNativeReader(const uint8_t* data, size_t size) {
  // Which type checks hit the checker's table must follow from this input alone.
  Calyxa::Fuzz::ForgetCheckedTypes();
  FuzzInputFile input(data, size);
  if (!input.IsOpen()) return 0;
  static ZnxIOSettings* settings = nullptr;
  FuzzSceneContext& context = FuzzSceneContext::Get([](FuzzSceneContext& made) {
    // Rebuilding the class templates of what an input made (textures, meshes, nodes; a
    // character alone builds 241 link properties) cost more than reading most inputs.
    made.KeepClassTemplates();
    settings = ZnxIOSettings::Create(made.Manager(), "IOSRoot");
    ZnxFillIOSettingsDefaults(settings, true);
    FillNativeFormatReaderIOSettings(settings, nullptr);
  });
  for (bool relaxed : {false, true}) {
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", relaxed);
    ZnxStatus status;
    Reader reader(context.Manager(), nullptr, 0, &status);
    reader.SetIOSettings(settings);
    if (!reader.FileOpen(input.Path(), ZnxFormatReader::eReadGlobalSettings | ZnxFormatReader::eReadStatistics)) {
      break;
    }
    // Taken only now: opening does not touch the scene, and most mutated inputs stop there, so
    // they need not pay for clearing it.
    ZnxScene* scene = context.FreshScene();
    reader.GetReadOptions(true);
    const bool read = reader.Read(scene);
    reader.FileClose();
    // The relaxed read differs from the strict one only where the strict one found a loop in
    // the hierarchy; elsewhere it would run the same code again and double each input's cost.
    if (relaxed || read || status.GetCode() != ZnxStatus::MalformedScene) break;
  }
  context.Finish();
  return 0;
}
