// Writes and checks the reference renders of the factory sounds.
//
//   vantorel_reference_renders fixture [dir]   the compact fixture the tests compare against
//                                              (default: tests/dsp/factory_reference)
//   vantorel_reference_renders full <dir>      full-length float renders (<sound>_<scenario>_<n>x
//                                              .f32, left then right) and hashes.txt
//   vantorel_reference_renders compare <dir>   renders with this engine and reports the largest
//                                              difference against full renders in <dir>
//
// To keep the sound across an engine change: build the commit before the change, run "full" into
// a folder outside the tree, build the change, run "compare" against that folder.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dsp/factory_reference.h"

namespace {

namespace ref = vantorel::dsp::reference;
using Path = std::filesystem::path;

// Builds "<stem>_<scenario>_<factor>x", so a quality with factor 2 gives e.g.
// "<stem>_<scenario>_2x", the name shared by the .f32 file and its hashes line.
std::string RenderName(const Path& sound, ref::Scenario s, vantorel::dsp::Quality q) {
  return sound.stem().string() + "_" + ref::ScenarioName(s) + "_" +
         std::to_string(ref::QualityFactor(q)) + "x";
}

// Runs `work` for every sound on a few threads (each render owns its engine).
template <typename Work>
void ForEachSound(const std::vector<Path>& sounds, Work work) {
  // Each thread takes the next unclaimed index from this counter, so every sound is handed to
  // exactly one thread.
  std::atomic<std::size_t> next{0};
  // Half the reported hardware threads, kept between 1 and 4: 16 gives 4, and 0 (count unknown)
  // gives 1.
  const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < count; ++t) {
    threads.emplace_back([&] {
      // work runs concurrently, so callers must guard anything shared; the lambdas below take the
      // print mutex for that.
      for (std::size_t i = next++; i < sounds.size(); i = next++) work(sounds[i]);
    });
  }
  for (std::thread& t : threads) t.join();
}

// Writes raw floats in native byte order with no header, the whole left channel then the whole
// right; a failed open is not reported.
void WriteRaw(const Path& file, const ref::Stereo& audio) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
    out.write(reinterpret_cast<const char*>(channel->data()),
              static_cast<std::streamsize>(channel->size() * sizeof(float)));
  }
}

// Expects exactly kFrames samples per channel: a shorter file leaves the stream failed and returns
// false, while extra data is ignored.
bool ReadRaw(const Path& file, ref::Stereo& audio) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  audio.left.assign(ref::kFrames, 0.0f);
  audio.right.assign(ref::kFrames, 0.0f);
  for (std::vector<float>* channel : {&audio.left, &audio.right}) {
    in.read(reinterpret_cast<char*>(channel->data()),
            static_cast<std::streamsize>(channel->size() * sizeof(float)));
  }
  return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // The source tree's root, fixed at build time, from which the factory sounds and the default
  // fixture folder are found.
  const Path source_dir = VANTOREL_SOURCE_DIR;
  const std::vector<Path> sounds = ref::FactorySounds(source_dir);
  std::mutex print;

  if (command == "fixture") {
    const Path dir = argc > 2 ? Path(argv[2]) : ref::FixtureDirectory(source_dir);
    std::filesystem::create_directories(dir);
    // One fixture file per sound, holding every scenario at every quality.
    ForEachSound(sounds, [&](const Path& sound) {
      const vantorel::dsp::Patch patch = ref::LoadSound(sound);
      std::vector<ref::Reference> renders;
      for (ref::Scenario s : ref::kScenarios) {
        for (vantorel::dsp::Quality q : ref::kQualities) {
          renders.push_back(ref::MakeReference(ref::RenderScenario(patch, s, q), s, q));
        }
      }
      ref::WriteFixture(dir / (sound.stem().string() + ref::kFixtureExtension), renders);
      // The lock only keeps printed names from interleaving; their order follows whichever thread
      // finishes first.
      const std::lock_guard<std::mutex> lock(print);
      std::printf("%s\n", sound.stem().string().c_str());
    });
    return 0;
  }

  if (command == "full" && argc > 2) {
    const Path dir = argv[2];
    std::filesystem::create_directories(dir);
    std::vector<std::string> lines;
    ForEachSound(sounds, [&](const Path& sound) {
      const vantorel::dsp::Patch patch = ref::LoadSound(sound);
      for (ref::Scenario s : ref::kScenarios) {
        for (vantorel::dsp::Quality q : ref::kQualities) {
          const ref::Stereo audio = ref::RenderScenario(patch, s, q);
          const std::string name = RenderName(sound, s, q);
          WriteRaw(dir / (name + ".f32"), audio);
          // 256 bytes is enough for the name, 16 hex digits and the peak; snprintf truncates
          // anything longer.
          char line[256];
          // The peak is printed with 9 significant digits so the float it came from can be read
          // back exactly.
          std::snprintf(line, sizeof line, "%s %016llx peak %.9g", name.c_str(),
                        static_cast<unsigned long long>(ref::HashOf(audio)),
                        static_cast<double>(ref::PeakOf(audio)));
          const std::lock_guard<std::mutex> lock(print);
          // Lines arrive in thread completion order; sorting below makes hashes.txt the same from
          // run to run.
          lines.push_back(line);
        }
      }
    });
    std::sort(lines.begin(), lines.end());
    std::ofstream hashes(dir / "hashes.txt", std::ios::trunc);
    for (const std::string& line : lines) hashes << line << "\n";
    return 0;
  }

  if (command == "compare" && argc > 2) {
    const Path dir = argv[2];
    double worst = 0.0;
    std::string worst_name;
    std::size_t identical = 0;
    std::size_t total = 0;
    bool missing = false;
    ForEachSound(sounds, [&](const Path& sound) {
      const vantorel::dsp::Patch patch = ref::LoadSound(sound);
      for (ref::Scenario s : ref::kScenarios) {
        for (vantorel::dsp::Quality q : ref::kQualities) {
          const std::string name = RenderName(sound, s, q);
          ref::Stereo expected;
          const bool found = ReadRaw(dir / (name + ".f32"), expected);
          const ref::Stereo audio = ref::RenderScenario(patch, s, q);
          // The 1e-30 floor avoids dividing by zero for a silent reference, so any difference from
          // silence comes out enormous.
          const double peak = std::max(static_cast<double>(ref::PeakOf(expected)), 1e-30);
          double difference = 0.0;
          // Skipped when the file was missing; the fresh render is assumed to be at least kFrames
          // long.
          for (std::size_t i = 0; found && i < ref::kFrames; ++i) {
            difference = std::max(
                {difference, std::fabs(static_cast<double>(audio.left[i]) - expected.left[i]),
                 std::fabs(static_cast<double>(audio.right[i]) - expected.right[i])});
          }
          // Relative to the reference's peak: a largest sample difference of 0.001 against a peak
          // of 0.5 gives 0.002.
          const double relative = difference / peak;
          const std::lock_guard<std::mutex> lock(print);
          // Missing renders still count toward the total in the summary line.
          ++total;
          if (!found) {
            missing = true;
            std::printf("%-28s missing\n", name.c_str());
            continue;
          }
          if (ref::HashOf(audio) == ref::HashOf(expected)) ++identical;
          std::printf("%-28s %8.1f dB\n", name.c_str(), ref::ToDb(relative));
          // Using >= records a name even when every render is identical and the worst stays 0.
          if (relative >= worst) {
            worst = relative;
            worst_name = name;
          }
        }
      }
    });
    std::printf("largest difference %.1f dB of peak (%s); %zu of %zu bit-identical\n",
                ref::ToDb(worst), worst_name.c_str(), identical, total);
    // Fails when any reference was missing or the largest difference reaches kBoundDb.
    return missing || ref::ToDb(worst) >= ref::kBoundDb ? 1 : 0;
  }

  std::fprintf(stderr, "usage: %s fixture [dir] | full <dir> | compare <dir>\n", argv[0]);
  return 2;
}
