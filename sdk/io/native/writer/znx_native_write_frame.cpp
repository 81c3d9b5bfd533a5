/*
 * Wraps one document write in a fixed frame. It sets the C numeric locale, sends the pre-export
 * event, then runs the scene preparation and the plug-ins' begin hook. The writing callback runs
 * next, followed by the end hook, the restore, the post-export event and clearing of the password
 * option.
 */
#include "sdk/io/native/writer/znx_native_write_frame.h"

#include "sdk/io/native/writer/znx_native_export_events.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_c_numeric_locale.h"
#include "sdk/io/znx_format_writer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

bool ZnxRunNativeWriteFrame(ZnxFormatWriter& writer, ZnxDocument* document, const std::function<bool()>& writeDocument) {
  // Held until return, so numbers are written with '.' as the decimal point whatever the process
  // locale.
  ZnxScopedCNumericLocale locale;
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  ZnxManager* manager = writer.GetManager();
  if (manager) manager->SendEventToPlugins(ZnxEventPreExport(document));
  if (scene) {
    writer.PrepareSceneForWrite(scene);
    writer.PluginsWriteBegin(scene);
  }
  // Its result does not skip the steps after it; the restore and the events run either way.
  const bool written = writeDocument();
  if (scene) {
    writer.PluginsWriteEnd(scene);
    writer.RestoreSceneAfterWrite(scene);
  }
  if (manager) manager->SendEventToPlugins(ZnxEventPostExport(document));
  ZnxClearNativePassword(writer.GetIOSettings());
  return written;
}
