#pragma once
// The progress of a reader that measures its own work (the bytes of its file, the objects it
// builds) instead of objects announced before the read: the importer's progress runs from 0 to
// 100 over the read's phases, and the host hears of it at every percent of the work and, while
// work goes on, at least every 50 ms, with a text that says which phase and how far. While the
// object lives the progress calls back only through it.

#include <chrono>
#include <cstdint>
#include <string>

class ZnxProgress;

class ZnxReadProgress {
 public:
  static constexpr double kReportPercent = 1.0;
  static constexpr std::chrono::milliseconds kReportInterval{50};

  // Without a progress (a reader used on its own) every call is a no-op that answers true.
  explicit ZnxReadProgress(ZnxProgress* progress);
  ~ZnxReadProgress();
  ZnxReadProgress(const ZnxReadProgress&) = delete;
  ZnxReadProgress& operator=(const ZnxReadProgress&) = delete;

  // The next phase: `work` units of it (bytes, objects) take the progress from `fromPercent` to
  // `toPercent`; the text names it ("Reading scene.obj") and gets the phase's percent after it.
  void BeginPhase(const char* text, double fromPercent, double toPercent, double work);
  // The phase's work done so far (not a delta): reports when due. Cheap when nothing is due, so
  // that it can be called once per statement or per object; a value below an earlier one moves
  // nothing. False once the host asked to stop.
  bool Advance(double done);
  // The phase's end: its share is reported as done.
  bool EndPhase() { return Advance(mWork); }

  double GetPercent() const { return mPercent; }
  int64_t GetReportCount() const { return mReports; }

 private:
  bool Report(double percent);

  ZnxProgress* mProgress;
  std::string mText;
  double mFrom = 0.0, mTo = 100.0, mWork = 0.0;
  // The percent last given to the progress, and the one the host last heard.
  double mPercent = 0.0;
  double mReported = 0.0;
  // The progress's own step, which the read turns off and gives back at its end.
  float mSavedStep = 0.01f;
  uint32_t mCallsSinceClock = 0;
  std::chrono::steady_clock::time_point mLastReport;
  int64_t mReports = 0;
};
