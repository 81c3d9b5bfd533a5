#include <gtest/gtest.h>

#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/znx_io_settings.h"

namespace {

using NativeWriterRegisteredOptions = NativeWriterScene;

// A settings object that no caller filled gets the native writers' group from the registry,
// and what is set there decides what the writers write.
TEST_F(NativeWriterRegisteredOptions, OptionsOfAnUnfilledTreeReachTheWriters) {
  ZnxIOSettings* fresh = ZnxIOSettings::Create(mManager, "IOSRoot");
  ASSERT_NE(fresh, nullptr);
  ASSERT_TRUE(fresh->GetOption("Export|AdvOptGrp|Znx|Global_Settings").IsValid());
  mSettings = fresh;
  ASSERT_TRUE(Export("default.znx", 4, "")) << ExportStatus();
  EXPECT_NE(ReadWrittenFile(mPath).Get("Version5"), nullptr);
  for (bool global : {false, true}) {
    SCOPED_TRACE(global);
    ASSERT_TRUE(fresh->SetBoolProp("Export|AdvOptGrp|Znx|Global_Settings", global));
    ASSERT_TRUE(Export(global ? "global.znx" : "noglobal.znx", 4, "")) << ExportStatus();
    EXPECT_EQ(ReadWrittenFile(mPath).Get("Version5") != nullptr, global);
  }
}

}  // namespace
