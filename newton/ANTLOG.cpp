// ANTLOG: the bounded antilogarithm.  A log molality far outside the
// physical range can neither overflow nor give a meaningless tiny number:
// below -35 the value is 0, above 5 it is 1.0e5, otherwise 10**X.
#include <cmath>

#include "data/ROUTINES.h"

R8 ANTLOG(R8 X) {
  if (X < -35.0) return 0.0;
  if (X > 5.0) return 1.0e5;
  return std::pow(10.0, X);
}
