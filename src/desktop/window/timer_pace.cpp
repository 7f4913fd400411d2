/*
 * Counts quiet ticks toward the idle rate and reports only changes of rate, so the caller restarts
 * its timer just then.
 */
#include "desktop/window/timer_pace.h"

namespace vantorel::desktop {

bool TimerPace::AfterTick(bool busy) {
  if (busy) return Wake();
  if (idle) return false;
  if (++quietTicks < kQuietTicksBeforeIdle) return false;
  idle = true;
  return true;
}

bool TimerPace::Wake() {
  quietTicks = 0;
  if (!idle) return false;
  idle = false;
  return true;
}

}  // namespace vantorel::desktop
