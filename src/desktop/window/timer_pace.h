#pragma once

// How often the main window's timer runs. Every tick wakes the framework's timer thread and the
// message thread; a window left alone ticks as often as one being played for nothing. So the
// timer keeps its full rate while anything moves or waits (sound, meters, key marks, a pending
// undo step, a status message counting down, a learn or capture under way, the musician's
// hands), slows to the idle rate once a run of ticks found nothing to do, and comes back to the
// full rate at the next input or on a tick that finds something again.
namespace vantorel::desktop {

// The idle rate: what it polls (host changes, a note from a MIDI device) still shows within an
// eighth of a second, after which the full rate takes over. Idle ticks ride on the display's
// vertical blank, which the framework wakes for anyway, so they cost no wake-up of their own; a
// slow timer stands in while the window has no display to follow.
inline constexpr int kIdleTimerHz = 8;
inline constexpr int kIdleFallbackMs = 1000;
// Ticks at the full rate with nothing to do before the timer slows: a second and a half.
inline constexpr int kQuietTicksBeforeIdle = 45;

struct TimerPace {
  int quietTicks = 0;
  bool idle = false;

  // After a tick, with whether it found anything moving or waiting. True when the timer's rate
  // must change; `idle` then tells which rate.
  bool AfterTick(bool busy);
  // Input or new work: back to the full rate. True when the rate must change.
  bool Wake();
};

}  // namespace vantorel::desktop
