#pragma once
// The locale objects behind the cache library's character classes and number texts. They are
// made once and handed to the *_l functions or to uselocale on the calling thread only, so the
// process-wide locale is neither read nor changed.

#include <locale.h>

// The "C" locale: narrow classes, case mapping and numbers.
locale_t qvCLocale();
// C.UTF-8 for the wide classes (the "C" locale when the system lacks it).
locale_t qvWideLocale();

// Numbers written by printf in the "C" form for as long as the object lives, on this thread.
class qvCNumericScope {
 public:
  qvCNumericScope() : mPrevious(uselocale(qvCLocale())) {}
  ~qvCNumericScope() { uselocale(mPrevious); }
  qvCNumericScope(const qvCNumericScope&) = delete;
  qvCNumericScope& operator=(const qvCNumericScope&) = delete;

 private:
  locale_t mPrevious;
};
