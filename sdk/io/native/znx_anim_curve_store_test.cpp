// A curve object's store and retrieve through the native field stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_wq_fcurve.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_manager.h"

namespace {

TEST(AnimCurveStore, StoreHandsTheObjectsExtrapolationToTheFile) {
  ZnxManager* manager = ZnxManager::Create();
  ZnxAnimCurve* curve = ZnxAnimCurve::Create(manager, "Curve");
  // Two keys one second apart, with values 1 and 2, both linear; after the read the key count must
  // again be 2.
  for (const auto& [seconds, value] : {std::pair<int64_t, float>{0, 1.0f}, {1, 2.0f}}) {
    const int32_t index = curve->KeyAdd(ZnxTime(seconds * ZnxTime::kOneSecond));
    curve->KeySetValue(index, value);
    curve->KeySetInterpolation(index, CurveKeyFlag::kLinear);
  }
  curve->SetPostExtrapolation(5);
  curve->SetPostExtrapolationCount(-1);
  // Changed behind the object's back: the store still writes the object's settings.
  AnimCurveCore* core = static_cast<ZnxAnimCurveWqFCurve*>(curve)->GetCurveCore();
  // The core now holds 1 against the object's 5, so only the non-legacy pass, which reads back 5,
  // shows that the store wrote the object's setting rather than the core's.
  core->SetPostExtrapolation(1);

  // Each pass writes the same curve to a fresh memory stream, then reads it into a new curve from
  // the block Close hands back.
  for (bool legacy : {false, true}) {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    ZnxFileHeaderInfo info;
    info.mFileVersion = 7500;
    ASSERT_TRUE(w.CreateMemory(ZnxMalloc(1), 0, nullptr, true, false, &info));
    EXPECT_TRUE(ZnxStoreAnimCurve(curve, &w, legacy));
    void* block = nullptr;
    int64_t size = 0;
    w.Close(&block, &size);

    ZnxFieldStream r(&status, true);
    r.SetVersion7Mode(true);
    ASSERT_TRUE(r.OpenMemory(block, size));
    // The legacy flag selects which key version is written; the block is rewound after this read
    // so that retrieval starts from its first field.
    EXPECT_EQ(r.ReadIntField("KeyVer"), legacy ? 4007 : 4009);
    r.RewindBlock();
    ZnxAnimCurve* back = ZnxAnimCurve::Create(manager, "Back");
    EXPECT_TRUE(ZnxRetrieveAnimCurve(back, &r));
    EXPECT_EQ(back->KeyGetCount(), 2);
    // Relative repetition has no letter in the older key version.
    EXPECT_EQ(back->GetPostExtrapolation(), legacy ? 1 : 5);
    EXPECT_EQ(back->GetPostExtrapolationCount(), -1);
    r.Close();
    // The block from Close is freed by the test on each pass, before the manager is destroyed.
    ZnxFree(block);
  }
  manager->Destroy();
}

}  // namespace
