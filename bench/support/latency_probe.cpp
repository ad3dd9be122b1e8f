/*
 * Each timeout records how late it ran and then arms the next one, so lateness never carries over
 * into the following due time.
 */
#include "bench/support/latency_probe.h"

#include <algorithm>

namespace chronalt::bench {

LatencyProbe::LatencyProbe() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    samples_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due_).count());
    arm();
  });
}

void LatencyProbe::arm() {
  due_ = Clock::now() + std::chrono::milliseconds(1);
  timer_.start(1);
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // The index is cut down, not rounded: with 10 samples, p = 0.99 gives 8.91 and so index 8.
  return samples[static_cast<size_t>(p * static_cast<double>(samples.size() - 1))];
}

}  // namespace chronalt::bench
