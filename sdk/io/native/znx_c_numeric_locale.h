#pragma once
// Numbers as text in the "C" form for as long as the object lives, on the calling thread only.
// A native read parses numbers while other threads (the viewer's interface, another import)
// keep their own locale, so the process-wide locale is never touched.

class ZnxScopedCNumericLocale {
 public:
  ZnxScopedCNumericLocale();
  ~ZnxScopedCNumericLocale();
  ZnxScopedCNumericLocale(const ZnxScopedCNumericLocale&) = delete;
  ZnxScopedCNumericLocale& operator=(const ZnxScopedCNumericLocale&) = delete;

 private:
  void* mPrevious = nullptr;  // the thread's locale before (locale_t)
  void* mLocale = nullptr;    // ours, freed at the end (locale_t)
};
