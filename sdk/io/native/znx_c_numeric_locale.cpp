/*
 * Switches the calling thread to a copy of its own locale whose numeric part is "C", and restores
 * the previous locale on destruction.
 */
#include "sdk/io/native/znx_c_numeric_locale.h"

#include <locale.h>

ZnxScopedCNumericLocale::ZnxScopedCNumericLocale() {
  // The thread's own locale with only its numeric part replaced.
  const locale_t current = uselocale(static_cast<locale_t>(0));
  const locale_t base = duplocale(current);
  if (base == static_cast<locale_t>(0)) return;
  // On success newlocale takes over base; only on failure must base be freed here.
  const locale_t numeric = newlocale(LC_NUMERIC_MASK, "C", base);
  if (numeric == static_cast<locale_t>(0)) {
    freelocale(base);
    return;
  }
  mLocale = numeric;
  mPrevious = uselocale(numeric);
}

ZnxScopedCNumericLocale::~ZnxScopedCNumericLocale() {
  if (!mLocale) return;
  uselocale(static_cast<locale_t>(mPrevious));
  freelocale(static_cast<locale_t>(mLocale));
}
