// The movie's statistics come from its profile markers.

#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/profile_stats.h"

namespace Calyxa::Orl {

void MovieImpl::GetStats(StatBag* bag, bool reset) {
  if (profileStats_) profileStats_->GetStats(bag, reset);
}

}  // namespace Calyxa::Orl
