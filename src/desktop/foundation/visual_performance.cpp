#include "desktop/foundation/visual_performance.h"

#include <algorithm>
#include <cmath>

namespace vantorel::desktop {
namespace {

// A tick longer than this is a stall (a modal loop, a sleeping laptop): it says nothing about
// the load, so the evidence gathered so far is dropped.
constexpr double kStallSeconds = 1.0;
// Ticks count at most this long, so one late tick cannot tip the balance alone.
constexpr double kLongestTick = 0.25;
// A paint measurement older than this no longer says painting is slow.
constexpr double kPaintSampleLifetime = 0.5;
// Each new paint time moves the smoothed one a fifth of the way.
constexpr double kPaintKeep = 0.8;
constexpr double kPaintTake = 0.2;

constexpr float kOverloadAverage = 0.75f;
constexpr float kOverloadPeak = 0.95f;
constexpr float kCalmAverage = 0.4f;
constexpr float kCalmPeak = 0.65f;

}  // namespace

void VisualPerformance::RestartTimers() {
  pressureSeconds = 0.0;
  calmSeconds = 0.0;
  paintMilliseconds = 0.0;
  secondsSincePaint = 1.0;
}

void VisualPerformance::SetMode(VisualMode newMode) {
  if (newMode == mode) return;
  mode = newMode;
  reduced = newMode == kVisualReduced;
  reducedForPaint = false;
  RestartTimers();
}

bool VisualPerformance::Update(double dt, float averageLoad, float peakLoad, double paintTime) {
  if (mode != kVisualAutomatic) return false;
  if (!std::isfinite(dt) || dt <= 0.0) return false;
  if (dt > kStallSeconds) {
    RestartTimers();
    return false;
  }
  const double s = std::min(dt, kLongestTick);
  secondsSincePaint += s;

  bool slow = false;
  if (std::isfinite(paintTime) && paintTime > 0.0) {
    paintMilliseconds = paintMilliseconds > 0.0
                            ? kPaintKeep * paintMilliseconds + kPaintTake * paintTime
                            : paintTime;
    secondsSincePaint = 0.0;
    slow = paintMilliseconds >= kSlowPaintMilliseconds;
  } else {
    slow = paintMilliseconds >= kSlowPaintMilliseconds && secondsSincePaint < kPaintSampleLifetime;
  }

  if (averageLoad >= kOverloadAverage || peakLoad >= kOverloadPeak) {
    pressureSeconds += s;
  } else if (!reduced && slow) {
    pressureSeconds += s;
  } else {
    pressureSeconds = std::max(pressureSeconds - 2.0 * s, 0.0);
  }

  if (!reduced && pressureSeconds >= kPressureToReduce) {
    reduced = true;
    reducedForPaint = slow;
    RestartTimers();
    return true;
  }

  const bool paintRecovered =
      paintMilliseconds > 0.0 && paintMilliseconds < kRestorePaintMilliseconds;
  if (reduced && averageLoad < kCalmAverage && peakLoad < kCalmPeak &&
      (!reducedForPaint || paintRecovered)) {
    calmSeconds += s;
    if (calmSeconds < kCalmToRestore) return false;
    reduced = false;
    reducedForPaint = false;
    RestartTimers();
    return true;
  }
  calmSeconds = 0.0;
  return false;
}

}  // namespace vantorel::desktop
