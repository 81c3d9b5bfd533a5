#include "sdk/io/znx_read_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sdk/foundation/znx_progress.h"

ZnxReadProgress::ZnxReadProgress(ZnxProgress* progress) : mProgress(progress) {
  if (!mProgress) return;
  // The reader's phases share out the whole; the importer has reset the value to 0. The reports
  // are this object's alone: the progress's own step never calls back meanwhile.
  mProgress->SetTotal(100.0f);
  mSavedStep = mProgress->GetStep();
  mProgress->SetStepThreshold(100.0f);
  mLastReport = std::chrono::steady_clock::now();
}

ZnxReadProgress::~ZnxReadProgress() {
  if (mProgress) mProgress->SetStepThreshold(mSavedStep * 100.0f);
}

void ZnxReadProgress::BeginPhase(const char* text, double fromPercent, double toPercent, double work) {
  mText = text ? text : "";
  mFrom = std::clamp(fromPercent, 0.0, 100.0);
  mTo = std::clamp(toPercent, mFrom, 100.0);
  mWork = work > 0.0 ? work : 0.0;
  mCallsSinceClock = 0;
  if (mProgress) Report(mFrom);
}

bool ZnxReadProgress::Advance(double done) {
  if (!mProgress) return true;
  const double share = mWork > 0.0 ? std::clamp(done / mWork, 0.0, 1.0) : 1.0;
  // Work measured by a position that may go back (a reader that seeks) never takes the value back.
  const double percent = std::max(mFrom + (mTo - mFrom) * share, mPercent);
  if (percent - mReported < kReportPercent) {
    // The clock is read once in a while only: a call per statement must stay cheap.
    if (++mCallsSinceClock < 64) return !mProgress->IsCancelled();
    mCallsSinceClock = 0;
    if (std::chrono::steady_clock::now() - mLastReport < kReportInterval) return !mProgress->IsCancelled();
  }
  return Report(percent);
}

bool ZnxReadProgress::Report(double percent) {
  if (mProgress->IsCancelled()) return false;
  char text[64];
  const double phaseShare = mTo > mFrom ? (percent - mFrom) / (mTo - mFrom) * 100.0 : 100.0;
  std::snprintf(text, sizeof text, " %d%%", int(std::floor(phaseShare)));
  const std::string status = mText + text;
  const float total = mProgress->GetTotal();
  mProgress->Update(float(percent * total / 100.0) - mProgress->GetPercent() * total / 100.0f, status.c_str());
  if (mProgress->GetCallback() && !mProgress->Notify()) mProgress->Cancel();
  mPercent = percent;
  mReported = percent;
  mLastReport = std::chrono::steady_clock::now();
  ++mReports;
  return !mProgress->IsCancelled();
}
