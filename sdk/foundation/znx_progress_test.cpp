/*
 * Drives ZnxProgress through its public calls: clamping of the total, the step and the value, when
 * the callback fires, how a false answer cancels until Reset, and whether a polling thread sees a
 * growing value with whole status texts. Record appends each callback's percent and text to the
 * ProgressRecorder passed as user data and returns its answer field.
 */
#include "sdk/foundation/znx_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProgressRecorder {
  std::vector<float> percents;
  std::vector<std::string> texts;
  // Returned from every callback; false makes ZnxProgress set its cancelled flag.
  bool answer = true;
};

bool Record(void* userData, float percent, const char* status) {
  auto* r = static_cast<ProgressRecorder*>(userData);
  r->percents.push_back(percent);
  r->texts.push_back(status);
  return r->answer;
}

TEST(ZnxProgress, PercentIsClampedAndAnEmptyTotalIsComplete) {
  ZnxProgress p;
  EXPECT_EQ(p.GetPercent(), 0.0f);
  struct Case {
    float total;
    float expectedTotal;
  };
  for (Case c : {Case{0.0f, 0.0f}, Case{-5.0f, 0.0f}, Case{NAN, 0.0f}, Case{8.0f, 8.0f}}) {
    p.SetTotal(c.total);
    EXPECT_EQ(p.GetTotal(), c.expectedTotal) << c.total;
  }
  p.SetTotal(0.0f);
  EXPECT_EQ(p.GetPercent(), 100.0f);
  // With a total of 0 the value is clamped back to 0, yet Percent still reads 100.
  p.Update(3.0f, "x");
  EXPECT_EQ(p.GetProgress(nullptr), 100.0f);

  p.SetTotal(8.0f);
  p.Reset();
  p.Update(2.0f, "two");
  ZnxString text;
  EXPECT_EQ(p.GetProgress(&text), 25.0f);
  EXPECT_EQ(text, "two");
  // 100 is clamped to the total of 8, and a null status leaves the text empty.
  p.Update(100.0f, nullptr);
  EXPECT_EQ(p.GetPercent(), 100.0f);
  EXPECT_TRUE(p.GetProgress(&text) == 100.0f && text.IsEmpty());
  p.Update(-100.0f, "back");
  EXPECT_EQ(p.GetPercent(), 0.0f);
  p.Update(4.0f, "half");
  // NaN moves nothing, so 4 of 8 stays at 50 percent.
  p.Update(NAN, "still half");
  EXPECT_EQ(p.GetPercent(), 50.0f);
}

TEST(ZnxProgress, StepThresholdIsClampedToAFraction) {
  ZnxProgress p;
  EXPECT_FLOAT_EQ(p.GetStep(), 0.01f);
  struct Case {
    float percent;
    float step;
  };
  for (Case c : {Case{250.0f, 1.0f}, Case{-5.0f, 0.0f}, Case{NAN, 1.0f}, Case{10.0f, 0.1f}}) {
    p.SetStepThreshold(c.percent);
    EXPECT_FLOAT_EQ(p.GetStep(), c.step) << c.percent;
  }
}

TEST(ZnxProgress, CallbackRunsWhenTheGrowthExceedsTheStep) {
  ZnxProgress p;
  ProgressRecorder r;
  p.SetCallback(Record, &r);
  p.Update(1.0f, "a");
  EXPECT_TRUE(r.percents.empty());
  p.Update(1.0f, "b");
  ASSERT_EQ(r.percents.size(), 1u);
  EXPECT_EQ(r.percents[0], 2.0f);
  EXPECT_EQ(r.texts[0], "b");

  ZnxProgress objects;
  ProgressRecorder o;
  objects.SetCallback(Record, &o);
  objects.SetTotal(1000.0f);
  objects.Reset();
  // A total of 1000 with the default 0.01 step needs growth above 10. Reports come after updates
  // 11, 22 and 33, at 1.1, 2.2 and 3.3 percent, and the 34th adds too little for a fourth.
  for (int i = 0; i < 34; ++i) objects.Update(1.0f, "obj");
  ASSERT_EQ(o.percents.size(), 3u);
  EXPECT_FLOAT_EQ(o.percents[0], 1.1f);
  EXPECT_FLOAT_EQ(o.percents[1], 2.2f);
  EXPECT_FLOAT_EQ(o.percents[2], 3.3f);

  ZnxProgress every;
  ProgressRecorder e;
  every.SetCallback(Record, &e);
  // A negative percent clamps to step 0, so any positive growth reports but the zero delta does
  // not: two calls.
  every.SetStepThreshold(-5.0f);
  every.Update(0.5f, "x");
  every.Update(0.0f, "no growth");
  every.Update(0.5f, "y");
  EXPECT_EQ(e.percents.size(), 2u);
}

TEST(ZnxProgress, FalseAnswerCancelsUntilReset) {
  ZnxProgress p;
  ProgressRecorder r;
  r.answer = false;
  p.SetCallback(Record, &r);
  p.Update(5.0f, "stop here");
  EXPECT_TRUE(p.IsCancelled());
  // Ignored entirely, status included, because the first update cancelled.
  p.Update(5.0f, "ignored");
  ZnxString text;
  EXPECT_EQ(p.GetProgress(&text), 5.0f);
  EXPECT_EQ(text, "stop here");
  // Complete reports whatever the state and leaves it alone.
  EXPECT_FALSE(p.Complete("done"));
  EXPECT_TRUE(p.IsCancelled());
  EXPECT_EQ(r.percents.back(), 100.0f);
  EXPECT_EQ(r.texts.back(), "done");

  p.Reset();
  EXPECT_FALSE(p.IsCancelled());
  EXPECT_EQ(p.GetProgress(&text), 0.0f);
  EXPECT_TRUE(text.IsEmpty());

  ZnxProgress plain;
  plain.Cancel();
  plain.Update(10.0f, "x");
  EXPECT_EQ(plain.GetPercent(), 0.0f);
  // Complete ignores the cancelled flag and, with no callback, returns true.
  EXPECT_TRUE(plain.Complete("done"));
  EXPECT_EQ(plain.GetPercent(), 100.0f);
}

TEST(ZnxProgress, PollingThreadSeesAGrowingValueAndWholeTexts) {
  ZnxProgress p;
  p.SetTotal(2000.0f);
  p.Reset();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::string name;
    for (int i = 0; i < 2000; ++i) {
      name = "object " + std::to_string(i);
      p.Update(1.0f, name.c_str());
    }
    done = true;
  });
  float last = 0.0f;
  bool ordered = true;
  bool wellFormed = true;
  ZnxString text;
  while (!done.load()) {
    float now = p.GetProgress(&text);
    // Each poll must be at least the previous one, and a later GetPercent at least this
    // GetProgress.
    ordered = ordered && now >= last && p.GetPercent() >= now;
    wellFormed = wellFormed && (text.IsEmpty() || text.Find("object ") == 0);
    last = now;
  }
  worker.join();
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(wellFormed);
  EXPECT_EQ(p.GetProgress(&text), 100.0f);
  EXPECT_EQ(text, "object 1999");
}

}  // namespace
