// Feeds arbitrary bytes to the WAV reader: it must either refuse them with a runtime error or
// return finite samples at a usable sample rate, and never read outside the bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include "io/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
  vantorel::io::MonoAudio audio;
  try {
    audio = vantorel::io::WavFile::ParseMono(bytes);
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (!(audio.sample_rate > 0.0) || audio.samples.empty()) std::abort();
  for (const float sample : audio.samples) {
    if (!std::isfinite(sample)) std::abort();
  }
  return 0;
}
