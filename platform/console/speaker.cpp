/*
 * Cuts a tone to whole numbers and plays it on the current backend, which is never null: the
 * speaker's own recorder stands in.
 */
#include "platform/console/speaker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quern {

Speaker::Speaker() : backend_(&recorder_) {}

void Speaker::setBackend(SpeakerBackend* backend) { backend_ = backend ? backend : &recorder_; }

namespace {
int wholeNumber(double v) {
  // NaN and infinities become 0; other values stop at int's limits, as casting beyond them is
  // undefined.
  if (!std::isfinite(v)) return 0;
  v = std::trunc(v);
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
}  // namespace

void Speaker::tone(double frequency, double ticks) {
  Tone t{wholeNumber(frequency), std::max(0, wholeNumber(ticks))};
  backend_->play(t);
}

}  // namespace quern
