#pragma once
// How late the event loop of this thread serves a timer: a chain of 1-ms
// single-shot precise timers, each sample its handler's start against its due
// time, in milliseconds.

#include <QTimer>
#include <chrono>
#include <vector>

namespace chronalt::bench {

class LatencyProbe {
 public:
  LatencyProbe();
  void start() { arm(); }
  void stop() { timer_.stop(); }
  const std::vector<double>& samples() const { return samples_; }

 private:
  using Clock = std::chrono::steady_clock;
  void arm();

  QTimer timer_;
  Clock::time_point due_;
  std::vector<double> samples_;
};

// The sample at fraction p (0..1) of the sorted samples; 0 when there are none.
double percentile(std::vector<double> samples, double p);

}  // namespace chronalt::bench
