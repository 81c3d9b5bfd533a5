/*
 * Checks a URL's scheme against http and https, ignoring letter case.
 */
#include "uikit/kernel/url_navigator.h"

#include <strings.h>

namespace Calyxa {

bool UrlNavigator::IsWebUrl(const char* url) {
  return strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0;
}

}  // namespace Calyxa
