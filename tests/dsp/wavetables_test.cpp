/*
 * Tests the shared wavetable bank and the oscillator that reads it. The bank stores, for each
 * table and frame, a set of band-limited levels of one cycle, each followed by a guard sample. The
 * tests measure harmonics with a direct Fourier sum and check peaks, guards, and the clamping of
 * tables, frames and phases that fall out of range. The oscillator picks a level from its
 * frequency, glides its position and crossfades between tables with one smoothing factor.
 * PlainWavetable restates that per-sample behaviour so Run over chunks of any length can be
 * checked against it bit for bit, final state included.
 */
#include "dsp/wavetables.h"
#include "test_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::dsp {
namespace {

using test::kPi;
using Bank = WavetableBank;

// Amplitude of harmonic k in one stored cycle.
double Harmonic(const float* cycle, int k) {
  // Correlates the cycle with a cosine and a sine at k periods per cycle; 2·|sum| / kCycle is the
  // sine amplitude. A sine of peak 0.9 therefore gives 0.9 at k = 1 and about 0 at every other k.
  double re = 0.0;
  double im = 0.0;
  for (std::size_t n = 0; n < Bank::kCycle; ++n) {
    const double angle = 2.0 * kPi * k * static_cast<double>(n) / Bank::kCycle;
    re += cycle[n] * std::cos(angle);
    im += cycle[n] * std::sin(angle);
  }
  return 2.0 * std::hypot(re, im) / Bank::kCycle;
}

TEST(WavetableTableName, NamesTheTablesInOrderAndClampsToTheLast) {
  const char* names[] = {"Basic", "Hollow", "Vocal", "Metallic", "Folded", "Bell",
                         "Glass", "Reed",   "Brass", "Organ",    "Sync",   "Digital"};
  // Twelve tables, indexes 0 to 11. Indexes 12 and 200 both fall back to the last name.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(WavetableTableName(static_cast<WavetableTable>(i)), names[i]);
  }
  EXPECT_EQ(WavetableTableName(static_cast<WavetableTable>(12)), "Digital");
  EXPECT_EQ(WavetableTableName(static_cast<WavetableTable>(200)), "Digital");
}

TEST(WavetableBank, BasicMorphsFromAPureSineToABandLimitedSaw) {
  const Bank& bank = Bank::Shared();
  // Frame 0 at level 0 is a sine of peak 0.9, checked at every seventh sample.
  const float* sine = bank.Level(0, 0, 0);
  for (std::size_t n = 0; n < Bank::kCycle; n += 7) {
    ASSERT_NEAR(sine[n], 0.9 * std::sin(2.0 * kPi * n / Bank::kCycle), 1e-6) << n;
  }
  // Frame 16 is the last frame, as the out-of-range test also shows. At level 0 it holds a saw
  // scaled to peak 0.9.
  const float* saw = bank.Level(0, 16, 0);
  float peak = 0.0f;
  for (std::size_t n = 0; n < Bank::kCycle; ++n) peak = std::max(peak, std::fabs(saw[n]));
  EXPECT_NEAR(peak, 0.9f, 1e-6f);
  const double first = Harmonic(saw, 1);
  // A saw's harmonics fall as 1/k, so amplitude × k matches the first harmonic all the way up to k
  // = 128, and harmonic 129 is absent.
  for (const int k : {2, 3, 10, 128}) EXPECT_NEAR(Harmonic(saw, k) * k / first, 1.0, 1e-4) << k;
  EXPECT_LT(Harmonic(saw, 129), 1e-6);
}

TEST(WavetableBank, EachLevelHoldsOnlyItsHarmonics) {
  const Bank& bank = Bank::Shared();
  for (std::size_t level = 0; level < Bank::kLevels; ++level) {
    SCOPED_TRACE(level);
    // Each level halves the top harmonic kept: level 0 keeps 128, level 1 keeps 64 and level 3
    // keeps 16.
    const int top = 128 >> level;
    const float* cycle = bank.Level(0, 16, level);
    EXPECT_GT(Harmonic(cycle, top), 0.9 / 256);
    EXPECT_LT(Harmonic(cycle, top + 1), 1e-6);
  }
}

TEST(WavetableBank, NoFrameExceeds0Point9AndGuardsRepeatTheFirstSample) {
  const Bank& bank = Bank::Shared();
  for (std::size_t t = 0; t < Bank::kTables; ++t) {
    for (std::size_t f = 0; f < Bank::kFrames; ++f) {
      float peak = 0.0f;
      for (std::size_t l = 0; l < Bank::kLevels; ++l) {
        const float* cycle = bank.Level(t, f, l);
        // The sample after the cycle repeats the first, so reading sample n+1 at the last index
        // gets the wrapped value.
        ASSERT_EQ(cycle[Bank::kCycle], cycle[0]);
        for (std::size_t n = 0; n < Bank::kCycle; ++n) {
          ASSERT_TRUE(std::isfinite(cycle[n]));
          peak = std::max(peak, std::fabs(cycle[n]));
        }
      }
      // The 0.9 ceiling holds across every level of a frame, allowing 1e-6 for float rounding, and
      // no frame may be near silent.
      EXPECT_LE(peak, 0.9f + 1e-6f) << t << "/" << f;
      EXPECT_GT(peak, 0.1f) << t << "/" << f;
    }
  }
}

TEST(WavetableBank, TablesDifferInCharacter) {
  const Bank& bank = Bank::Shared();
  // Hollow keeps even harmonics faint; Organ stresses the octaves 2, 4, 8 over their neighbours.
  const float* hollow = bank.Level(1, 8, 0);
  EXPECT_LT(Harmonic(hollow, 2), 0.1 * Harmonic(hollow, 3));
  // Index 9 is Organ in the name order above. Each octave harmonic must be more than ten times the
  // harmonic just below it.
  const float* organ = bank.Level(9, 16, 0);
  EXPECT_GT(Harmonic(organ, 4), 10.0 * Harmonic(organ, 3));
  EXPECT_GT(Harmonic(organ, 8), 10.0 * Harmonic(organ, 7));
}

TEST(WavetableBank, PositionsOutsideTheRangePlayTheEndFrames) {
  const Bank& bank = Bank::Shared();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const double phase : {0.1, 0.37, 0.8}) {
    SCOPED_TRACE(phase);
    // The phase is set to land exactly on stored sample `index`, so the result can be compared
    // with that one table entry.
    const auto index = static_cast<std::size_t>(phase * Bank::kCycle);
    // Position 1.3 plays the last frame, 16.
    EXPECT_EQ(bank.SampleValue(3, 1.3f, static_cast<double>(index) / Bank::kCycle, 0.0f),
              bank.Level(3, 16, 0)[index]);
    // Negative and NaN positions both play frame 0.
    for (const float low : {-0.2f, nan}) {
      EXPECT_EQ(bank.SampleValue(3, low, static_cast<double>(index) / Bank::kCycle, 0.0f),
                bank.Level(3, 0, 0)[index]);
    }
  }
  // A phase a hair below 0 wraps to the start rather than past the guard sample.
  EXPECT_TRUE(std::isfinite(bank.SampleValue(3, 0.5f, -1e-20, 3.0f)));
  // Table 20 reads the same as table 11, the last table.
  EXPECT_EQ(bank.SampleValue(20, 0.5f, 0.25, 0.0f), bank.SampleValue(11, 0.5f, 0.25, 0.0f));
}

TEST(SampleWavetablePreview, ReadsAllHarmonicsAndTakesAnyPhase) {
  // Basic at position 0 is the 0.9 sine, which peaks at phase 0.25. Phase 1.25 wraps to the same
  // point, and a NaN phase reads as phase 0.
  EXPECT_NEAR(SampleWavetablePreview(WavetableTable::Basic, 0.0f, 0.25), 0.9f, 1e-6f);
  EXPECT_NEAR(SampleWavetablePreview(WavetableTable::Basic, 0.0f, 1.25), 0.9f, 1e-6f);
  EXPECT_EQ(SampleWavetablePreview(WavetableTable::Basic, 0.0f, std::nan("")),
            SampleWavetablePreview(WavetableTable::Basic, 0.0f, 0.0));
}

// Prepare takes the oscillator's own rate and the output rate, which sets the band limit. Reset
// chooses the table and sets the starting position to 0.5.
WavetableOscillator Prepared(double rate, double output_rate, WavetableTable table) {
  WavetableOscillator osc;
  osc.Prepare(rate, output_rate);
  osc.Reset(table, 0.5f);
  return osc;
}

TEST(WavetableOscillator, PicksTheLevelThatKeepsHarmonicsBelowTheOutputBand) {
  struct Case {
    float hz;
    float lowest;
    float highest;
  };
  // With a 48 kHz output the level is log2(|f| · 128 / 21600) + 1, clamped to [0, 7]. 50 Hz gives
  // −0.76, clamped to 0; 100 Hz gives 0.245; 10 kHz gives 6.89.
  const Case cases[] = {{50.0f, 0.0f, 0.0f}, {100.0f, 0.24f, 0.25f}, {10000.0f, 6.0f, 7.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    WavetableOscillator osc = Prepared(96000.0, 48000.0, WavetableTable::Basic);
    osc.Next(WavetableTable::Basic, 0.5f, c.hz);
    EXPECT_GE(osc.level, c.lowest);
    EXPECT_LE(osc.level, c.highest);
  }
  WavetableOscillator osc = Prepared(96000.0, 48000.0, WavetableTable::Basic);
  float loudest = 0.0f;
  for (int n = 0; n < 200; ++n) {
    // 21600 Hz is 0.45 of the 48 kHz output, the point where the oscillator mutes, so every sample
    // is 0.
    loudest = std::max(loudest, std::fabs(osc.Next(WavetableTable::Basic, 0.5f, 21600.0f)));
  }
  EXPECT_EQ(loudest, 0.0f);
}

TEST(WavetableOscillator, PlaysAtTheRequestedPitch) {
  // Basic at position 0 is a sine: count upward zero crossings over one second.
  WavetableOscillator osc = Prepared(48000.0, 48000.0, WavetableTable::Basic);
  // Position 0 selects the pure sine frame, so each upward zero crossing marks one cycle.
  osc.Reset(WavetableTable::Basic, 0.0f);
  int crossings = 0;
  float last = 0.0f;
  for (int n = 0; n < 48000; ++n) {
    const float x = osc.Next(WavetableTable::Basic, 0.0f, 220.0f);
    if (n > 0 && last < 0.0f && x >= 0.0f) ++crossings;
    last = x;
  }
  EXPECT_NEAR(crossings, 220, 1);
}

TEST(WavetableOscillator, TableChangeCrossfadesOverAbout5Ms) {
  WavetableOscillator osc = Prepared(48000.0, 48000.0, WavetableTable::Basic);
  // 240 samples at 48 kHz are 5 ms spent heading for Bell, index 5.
  for (int n = 0; n < 240; ++n) osc.Next(WavetableTable::Bell, 0.5f, 110.0f);
  // A 5 ms one-pole: 1 - 1/e of the way after 5 ms.
  EXPECT_NEAR(osc.weights[5], 1.0f - std::exp(-1.0f), 0.01f);
  EXPECT_NEAR(osc.weights[0] + osc.weights[5], 1.0f, 1e-5f);
  // Switching back continues from the weights as they stand.
  const float bell = osc.weights[5];
  // One step back toward Basic lowers Bell's weight only a little, leaving it above 60% of its
  // value.
  osc.Next(WavetableTable::Basic, 0.5f, 110.0f);
  EXPECT_LT(osc.weights[5], bell);
  EXPECT_GT(osc.weights[5], 0.6f * bell);
  for (int n = 0; n < 48000; ++n) osc.Next(WavetableTable::Basic, 0.5f, 110.0f);
  // After a second, Bell's weight has fallen below 1e-7. Since Bell is no longer the current
  // table, its weight is set to exactly 0.
  EXPECT_EQ(osc.weights[5], 0.0f);
  EXPECT_NEAR(osc.weights[0], 1.0f, 1e-4f);
}

TEST(WavetableOscillator, NonFiniteFrequencyIsSilentAndChangesNothing) {
  WavetableOscillator osc = Prepared(48000.0, 48000.0, WavetableTable::Glass);
  osc.Next(WavetableTable::Glass, 0.5f, 300.0f);
  const double phase = osc.phase;
  // Infinite and NaN frequencies return 0 before anything moves. The phase stays, and so does the
  // position, even though the target is now 0.9.
  EXPECT_EQ(osc.Next(WavetableTable::Glass, 0.9f, std::numeric_limits<float>::infinity()), 0.0f);
  EXPECT_EQ(osc.Next(WavetableTable::Glass, 0.9f, std::nanf("")), 0.0f);
  EXPECT_EQ(osc.phase, phase);
  EXPECT_EQ(osc.position, 0.5f);
  // A negative pitch runs backwards through the cycle and stays in range.
  for (int n = 0; n < 1000; ++n) {
    ASSERT_TRUE(std::isfinite(osc.Next(WavetableTable::Glass, 0.5f, -300.0f)));
    // The phase wraps by subtracting its floor, so a backward step still lands in [0, 1).
    ASSERT_GE(osc.phase, 0.0);
    ASSERT_LT(osc.phase, 1.0);
  }
}

// The oscillator written out plainly, one sample at a time, every table weighed and read through
// the bank's own sample reader: what the optimised loops must reproduce bit for bit.
struct PlainWavetable {
  // The defaults match an oscillator prepared at 48 kHz for both rates. The chunking test
  // overrides rate and copies smoothing, position and weights from the oscillator after Reset.
  double rate = 48000.0;
  double output_rate = 48000.0;
  double phase = 0.0;
  float position = 0.0f;
  float smoothing = 0.0f;
  // NaN compares unequal to every frequency, so the first finite frequency always computes a
  // level.
  float last_frequency = std::numeric_limits<float>::quiet_NaN();
  float level = 0.0f;
  float weights[Bank::kTables] = {};

  float Next(std::size_t table, float target_position, float frequency) {
    if (!std::isfinite(frequency)) return 0.0f;
    // Targets are clamped to [0, 1], and NaN or negative targets become 0.
    const float target = std::isfinite(target_position) && target_position >= 0.0f
                             ? std::min(target_position, 1.0f)
                             : 0.0f;
    const float difference = target - position;
    // The position moves by smoothing × difference each sample. A difference under 1e-7 is taken
    // whole, so the glide can finish exactly.
    position += std::fabs(difference) >= 1e-7f ? difference * smoothing : difference;
    // The level is recomputed only when the frequency changes, using the formula traced in the
    // level test.
    if (!(frequency == last_frequency)) {
      last_frequency = frequency;
      const double ratio = std::fabs(static_cast<double>(frequency)) * 128.0 / (0.45 * output_rate);
      level = static_cast<float>(std::clamp(std::log2(std::max(ratio, 1e-12)) + 1.0, 0.0, 7.0));
    }
    // Table indexes past the last one play the last table.
    const std::size_t current = std::min<std::size_t>(table, Bank::kTables - 1);
    float out = 0.0f;
    for (std::size_t i = 0; i < Bank::kTables; ++i) {
      // Each table's weight takes one smoothing step toward 1 for the current table and toward 0
      // for the rest. A weight under 1e-7 is not read, and if its table is not current it is set
      // to exactly 0.
      weights[i] += smoothing * ((i == current ? 1.0f : 0.0f) - weights[i]);
      if (weights[i] > 1e-7f) {
        out += weights[i] * Bank::Shared().SampleValue(i, position, phase, level);
      } else if (i != current) {
        weights[i] = 0.0f;
      }
    }
    const double next = phase + static_cast<double>(frequency) / rate;
    phase = next - std::floor(next);
    // The phase advances even when the output is muted at or above 0.45 of the output rate.
    return std::fabs(static_cast<double>(frequency)) < 0.45 * output_rate ? out : 0.0f;
  }
};

// One sample of a scripted performance: the table, the target position and the frequency.
struct Moment {
  WavetableTable table;
  float position;
  float frequency;
};

// Builds 24000 samples. Every script starts from Glass at position 0.4 and 220 Hz ("steady" keeps
// exactly that) and overrides parts of it by name.
std::vector<Moment> Script(const char* name) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Moment> script;
  const std::string_view which(name);
  for (int n = 0; n < 24000; ++n) {
    Moment m{WavetableTable::Glass, 0.4f, 220.0f};
    if (which == "table switches and settles") {
      // Out to Bell, back to Basic mid-fade, then long enough for the fade to finish.
      m.table = n < 300 ? WavetableTable::Basic
                        : (n < 700 ? WavetableTable::Bell : WavetableTable::Basic);
    } else if (which == "table, position and pitch move on for good") {
      // Each settles in turn while the other two hold where they were (a glide to 0 arrives
      // exactly, where one to most other positions stops a rounding short). The pitch changes
      // at the start of a chunk, after the table change that cut one short.
      m.table = n < 1000 ? WavetableTable::Bell : WavetableTable::Basic;
      // The pitch moves to 330 Hz at 1000 + 16 · 7 · 80 = 9960.
      m.frequency = n < 1000 + 16 * 7 * 80 ? 220.0f : 330.0f;
      m.position = n < 13000 ? 0.4f : 0.0f;
    } else if (which == "position steps every 16 samples") {
      // n / 16 * 16 holds the position for 16 samples, then steps it.
      m.position = 0.5f + 0.45f * static_cast<float>(std::sin(0.002 * (n / 16 * 16)));
    } else if (which == "frequency glides, stops and turns") {
      m.frequency = 100.0f + 0.4f * static_cast<float>(n % 5000);
      // At offset 13 of every 997 samples the frequency is NaN or infinite, and after sample 20000
      // the pitch runs backwards.
      if (n % 997 == 13) m.frequency = n % 2 == 0 ? nan : inf;
      if (n > 20000) m.frequency = -330.0f;
    } else if (which == "positions out of range and a silent pitch") {
      m.position = n % 3000 < 1500 ? 1.7f : -0.3f;
      // Positions alternate above 1 and below 0 every 1500 samples. 23000 Hz is above 0.45 of the
      // 48 kHz output, so the first 12000 samples are silent.
      m.frequency = n < 12000 ? 23000.0f : 55.0f;
    }
    script.push_back(m);
  }
  return script;
}

TEST(WavetableOscillator, RunsInAnyChunkingGiveThePlainPerSampleResult) {
  const char* const scripts[] = {"steady",
                                 "table switches and settles",
                                 "table, position and pitch move on for good",
                                 "position steps every 16 samples",
                                 "frequency glides, stops and turns",
                                 "positions out of range and a silent pitch"};
  for (const char* name : scripts) {
    const std::vector<Moment> script = Script(name);
    // Chunks of 1, 7 and 16 samples; 16 is also the size of the buffers below.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{16}}) {
      SCOPED_TRACE(std::string(name) + ", chunks of " + std::to_string(chunk));
      WavetableOscillator osc;
      osc.Prepare(96000.0, 48000.0);
      osc.Reset(script[0].table, script[0].position);
      PlainWavetable plain;
      // plain takes the oscillator's rate, smoothing, position and weights after Reset so both
      // start from the same state; its output rate already defaults to 48 kHz.
      plain.rate = 96000.0;
      plain.smoothing = osc.smoothing;
      plain.position = osc.position;
      std::copy(std::begin(osc.weights), std::end(osc.weights), plain.weights);

      std::size_t mismatches = 0;
      for (std::size_t start = 0; start < script.size();) {
        // A chunk ends where the table or the target position changes.
        std::size_t end = std::min(start + chunk, script.size());
        // Run takes one table and one target position per call, with a frequency for each sample,
        // so a chunk is cut short where either of those changes.
        for (std::size_t k = start + 1; k < end; ++k) {
          if (script[k].table != script[start].table ||
              script[k].position != script[start].position) {
            end = k;
            break;
          }
        }
        float frequency[16];
        float out[16];
        for (std::size_t k = start; k < end; ++k) frequency[k - start] = script[k].frequency;
        osc.Run(script[start].table, script[start].position, frequency, end - start, out);
        for (std::size_t k = start; k < end; ++k) {
          const float expected = plain.Next(static_cast<std::size_t>(script[k].table),
                                            script[k].position, script[k].frequency);
          // Written as !(a == b), the check also fails when the two differ in NaN-ness, and at
          // most five mismatches are printed.
          if (!(out[k - start] == expected) && mismatches++ < 5) {
            ADD_FAILURE() << "sample " << k << ": " << out[k - start] << " != " << expected;
          }
        }
        start = end;
      }
      EXPECT_EQ(mismatches, 0u);
      // Besides the samples, the final phase, position, level and every weight must match exactly.
      EXPECT_EQ(osc.phase, plain.phase);
      EXPECT_EQ(osc.position, plain.position);
      EXPECT_EQ(osc.level, plain.level);
      for (std::size_t i = 0; i < Bank::kTables; ++i) EXPECT_EQ(osc.weights[i], plain.weights[i]);
    }
  }
}

}  // namespace
}  // namespace vantorel::dsp
