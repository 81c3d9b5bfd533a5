/*
 * Each locale is made once, on first call, through a function-local static.
 */
#include "sdk/cache/qv/qv_locale.h"

locale_t qvCLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  // Without "C", the global locale is returned.
  return c ? c : LC_GLOBAL_LOCALE;
}

locale_t qvWideLocale() {
  static const locale_t wide = [] {
    const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return utf8 ? utf8 : qvCLocale();
  }();
  return wide;
}
