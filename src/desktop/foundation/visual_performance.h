#pragma once

// When the editor's heavy animated visuals switch to their reduced drawing: automatically under
// sustained audio load or slow painting, back after a long calm, or as the user forces.
namespace vantorel::desktop {

enum VisualMode : int { kVisualAutomatic = 0, kVisualFull = 1, kVisualReduced = 2 };

// Owned by the main window and driven by its timer; message thread only.
struct VisualPerformance {
  // Overload this long (seconds) reduces; calm this long restores.
  static constexpr double kPressureToReduce = 1.5;
  static constexpr double kCalmToRestore = 30.0;
  // A smoothed paint time at or above this (milliseconds) counts as slow painting; a reduction
  // made for painting holds until it falls below the restore figure.
  static constexpr double kSlowPaintMilliseconds = 12.0;
  static constexpr double kRestorePaintMilliseconds = 9.0;

  int mode = kVisualAutomatic;
  bool reduced = false;
  bool reducedForPaint = false;
  double pressureSeconds = 0.0;
  double calmSeconds = 0.0;
  double paintMilliseconds = 0.0;
  double secondsSincePaint = 1.0;

  // Switches mode and restarts every timer; the current mode again changes nothing.
  void SetMode(VisualMode newMode);

  // Advances by dt seconds with the engine's average and peak load (0..1) and the latest paint
  // time in milliseconds (0 or less: none measured). True when `reduced` changed.
  bool Update(double dt, float averageLoad, float peakLoad, double paintTime);

 private:
  void RestartTimers();
};

}  // namespace vantorel::desktop
