#pragma once

// Reference renders of the factory sounds: every sound plays a chord and a melody at 1x, 2x and
// 4x oversampling through the real-time engine. The stored fixture keeps, per render, a hash of
// the exact samples, the peak and a 16-bit copy of regularly spaced windows scaled to that peak,
// so a later engine can be compared against it at -80 dB of the peak (the 16-bit copy is good to
// about -96 dB) without keeping megabytes of audio in the repository.
// tools/reference_renders writes the fixture (and full-length renders for a thorough check).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/instrument_engine.h"
#include "dsp/patch.h"
#include "io/patch_file.h"

namespace vantorel::dsp::reference {

inline constexpr double kRate = 48000.0;
// Not a power of two, so block edges fall at odd places against the engine's own schedules.
inline constexpr std::size_t kBlock = 96;
inline constexpr std::size_t kFrames = 96000;  // 2 s
inline constexpr std::size_t kWindowLength = 64;
inline constexpr std::size_t kWindowStride = 2048;
inline constexpr char kFixtureMagic[8] = {'V', 'R', 'R', 'E', 'F', '0', '0', '1'};
inline constexpr const char* kFixtureExtension = ".ref";
// The bound every render must keep against its reference, relative to the reference's peak.
inline constexpr double kBoundDb = -80.0;

enum class Scenario : std::uint8_t { Chord = 0, Melody = 1 };
inline constexpr std::array<Scenario, 2> kScenarios = {Scenario::Chord, Scenario::Melody};
inline constexpr std::array<Quality, 3> kQualities = {
    Quality::Oversampling1x, Quality::Oversampling2x, Quality::Oversampling4x};

inline const char* ScenarioName(Scenario s) {
  return s == Scenario::Chord ? "chord" : "melody";
}
inline int QualityFactor(Quality q) {
  return q == Quality::Oversampling1x ? 1 : (q == Quality::Oversampling2x ? 2 : 4);
}

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// One thing that happens at a sample position of a scripted performance.
struct Event {
  std::size_t at = 0;
  enum class Kind : std::uint8_t { On, Off, Bend, Controller } kind = Kind::On;
  std::uint8_t note = 0;  // On and Off: the note; Bend: the note whose voice bends
  float value = 0.0f;     // On: velocity; Bend: semitones; Controller: 0..1 of controller 1
};

// A held four-note chord, released after 1.2 s, with a mod wheel move while it sounds.
inline std::vector<Event> ChordEvents() {
  return {{0, Event::Kind::On, 48, 0.8f},
          {0, Event::Kind::On, 55, 0.7f},
          {37, Event::Kind::On, 60, 0.9f},
          {37, Event::Kind::On, 64, 0.6f},
          {24011, Event::Kind::Controller, 0, 0.6f},
          {57600, Event::Kind::Off, 48, 0.0f},
          {57600, Event::Kind::Off, 55, 0.0f},
          {57631, Event::Kind::Off, 60, 0.0f},
          {57631, Event::Kind::Off, 64, 0.0f}};
}

// Eight overlapping notes at uneven offsets and velocities, one of them bent while it sounds.
inline std::vector<Event> MelodyEvents() {
  std::vector<Event> events;
  const std::uint8_t notes[8] = {60, 62, 64, 67, 65, 69, 72, 55};
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t on = 501 + k * 9007;
    const float velocity = 0.45f + 0.07f * static_cast<float>((k * 5) % 8);
    events.push_back({on, Event::Kind::On, notes[k], velocity});
    events.push_back({on + 10313, Event::Kind::Off, notes[k], 0.0f});
  }
  events.push_back({30013, Event::Kind::Bend, 67, 1.5f});
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.at < b.at; });
  return events;
}

// Plays a scenario as the audio host does: renders up to each event, applies it, renders on.
inline Stereo RenderScenario(const Patch& patch, Scenario scenario, Quality quality,
                             std::size_t block = kBlock, std::size_t frames = kFrames) {
  auto engine = std::make_unique<InstrumentEngine>();
  engine->Reset();
  engine->SetTempo(0.0f);
  engine->Prepare(kRate, block, quality);
  engine->SetPatch(patch);
  Stereo out{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
  const std::vector<Event> events = scenario == Scenario::Chord ? ChordEvents() : MelodyEvents();
  std::array<std::uint32_t, 128> ids{};
  std::size_t next = 0;
  std::size_t position = 0;
  const auto render_to = [&](std::size_t end) {
    while (position < end) {
      const std::size_t n = std::min(block, end - position);
      engine->Process({{out.left.data() + position, n}, {out.right.data() + position, n}});
      position += n;
    }
  };
  while (position < frames) {
    const std::size_t block_end = std::min(frames, position + block);
    while (next < events.size() && events[next].at < block_end) {
      const Event& e = events[next++];
      render_to(e.at);
      switch (e.kind) {
        case Event::Kind::On:
          ids[e.note] = engine->NoteOnExpressive(e.note, e.value, VoiceExpression{});
          break;
        case Event::Kind::Off:
          engine->ReleaseVoice(ids[e.note]);
          break;
        case Event::Kind::Bend:
          engine->SetVoiceExpression(ids[e.note], VoiceExpression{e.value, 0.0f, 0.0f, 0.0f});
          break;
        case Event::Kind::Controller:
          engine->SetMidiControl(1, e.value);
          break;
      }
    }
    render_to(block_end);
  }
  return out;
}

// FNV-1a over the bits of both channels: equal hashes mean bit-identical renders.
inline std::uint64_t HashOf(const Stereo& audio) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
    for (float v : *channel) {
      std::uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      for (int b = 0; b < 4; ++b) {
        h ^= (bits >> (8 * b)) & 0xffu;
        h *= 1099511628211ull;
      }
    }
  }
  return h;
}

inline float PeakOf(const Stereo& audio) {
  float peak = 0.0f;
  for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
    for (float v : *channel) peak = std::max(peak, std::fabs(v));
  }
  return peak;
}

// The stored form of one render.
struct Reference {
  Scenario scenario = Scenario::Chord;
  Quality quality = Quality::Oversampling1x;
  std::uint32_t frames = 0;
  std::uint64_t hash = 0;
  float peak = 0.0f;
  // Windows of kWindowLength frames every kWindowStride frames, left and right interleaved,
  // as fractions of the peak times 32767.
  std::vector<std::int16_t> samples;
};

inline std::size_t StoredFrame(std::size_t index) {
  return index / kWindowLength * kWindowStride + index % kWindowLength;
}

inline std::size_t StoredFrameCount(std::size_t frames) {
  std::size_t count = 0;
  while (StoredFrame(count) < frames) ++count;
  return count;
}

inline Reference MakeReference(const Stereo& audio, Scenario scenario, Quality quality) {
  Reference r;
  r.scenario = scenario;
  r.quality = quality;
  r.frames = static_cast<std::uint32_t>(audio.left.size());
  r.hash = HashOf(audio);
  r.peak = PeakOf(audio);
  const std::size_t stored = StoredFrameCount(audio.left.size());
  const double scale = r.peak > 0.0f ? 32767.0 / r.peak : 0.0;
  for (std::size_t i = 0; i < stored; ++i) {
    const std::size_t f = StoredFrame(i);
    for (float v : {audio.left[f], audio.right[f]}) {
      const double q = std::clamp(std::round(static_cast<double>(v) * scale), -32767.0, 32767.0);
      r.samples.push_back(static_cast<std::int16_t>(q));
    }
  }
  return r;
}

// Largest difference between a render and its reference over the stored windows, relative to the
// reference's peak (0 when equal; a silent reference compares absolutely).
inline double RelativeDifference(const Stereo& audio, const Reference& r) {
  if (audio.left.size() != r.frames) return 1.0;
  const double unit = static_cast<double>(r.peak) / 32767.0;
  const double peak = r.peak > 0.0f ? static_cast<double>(r.peak) : 1.0;
  double worst = 0.0;
  for (std::size_t i = 0; 2 * i + 1 < r.samples.size(); ++i) {
    const std::size_t f = StoredFrame(i);
    const double dl = std::fabs(static_cast<double>(audio.left[f]) - r.samples[2 * i] * unit);
    const double dr = std::fabs(static_cast<double>(audio.right[f]) - r.samples[2 * i + 1] * unit);
    worst = std::max({worst, dl / peak, dr / peak});
  }
  return worst;
}

inline double ToDb(double ratio) {
  return ratio > 0.0 ? 20.0 * std::log10(ratio) : -400.0;
}

template <typename T>
void WriteValue(std::ofstream& out, const T& value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}
template <typename T>
void ReadValue(std::ifstream& in, T& value) {
  in.read(reinterpret_cast<char*>(&value), sizeof value);
  if (!in) throw std::runtime_error("truncated reference fixture");
}

// One file per sound holding all its renders (little-endian, as every supported build target).
inline void WriteFixture(const std::filesystem::path& path, const std::vector<Reference>& renders) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out.write(kFixtureMagic, sizeof kFixtureMagic);
  WriteValue(out, static_cast<std::uint32_t>(renders.size()));
  for (const Reference& r : renders) {
    WriteValue(out, static_cast<std::uint8_t>(r.scenario));
    WriteValue(out, static_cast<std::uint8_t>(r.quality));
    WriteValue(out, r.frames);
    WriteValue(out, r.hash);
    WriteValue(out, r.peak);
    WriteValue(out, static_cast<std::uint32_t>(r.samples.size()));
    out.write(reinterpret_cast<const char*>(r.samples.data()),
              static_cast<std::streamsize>(r.samples.size() * sizeof(std::int16_t)));
  }
  if (!out) throw std::runtime_error("failed writing " + path.string());
}

inline std::vector<Reference> ReadFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  char magic[sizeof kFixtureMagic];
  in.read(magic, sizeof magic);
  if (!in || std::memcmp(magic, kFixtureMagic, sizeof magic) != 0) {
    throw std::runtime_error("not a reference fixture: " + path.string());
  }
  std::uint32_t count = 0;
  ReadValue(in, count);
  std::vector<Reference> renders(count);
  for (Reference& r : renders) {
    std::uint8_t scenario = 0;
    std::uint8_t quality = 0;
    std::uint32_t samples = 0;
    ReadValue(in, scenario);
    ReadValue(in, quality);
    ReadValue(in, r.frames);
    ReadValue(in, r.hash);
    ReadValue(in, r.peak);
    ReadValue(in, samples);
    r.scenario = static_cast<Scenario>(scenario);
    r.quality = static_cast<Quality>(quality);
    r.samples.resize(samples);
    in.read(reinterpret_cast<char*>(r.samples.data()),
            static_cast<std::streamsize>(samples * sizeof(std::int16_t)));
    if (!in) throw std::runtime_error("truncated reference fixture");
  }
  return renders;
}

// The factory sounds, in file name order.
inline std::vector<std::filesystem::path> FactorySounds(const std::filesystem::path& source_dir) {
  std::vector<std::filesystem::path> sounds;
  for (const auto& entry : std::filesystem::directory_iterator(source_dir / "resources/factory")) {
    if (entry.path().extension() == ".vantorel") sounds.push_back(entry.path());
  }
  std::sort(sounds.begin(), sounds.end());
  return sounds;
}

inline std::filesystem::path FixtureDirectory(const std::filesystem::path& source_dir) {
  return source_dir / "tests/dsp/factory_reference";
}

inline Patch LoadSound(const std::filesystem::path& file) {
  return io::PatchFile::Read(file).patch;
}

}  // namespace vantorel::dsp::reference
