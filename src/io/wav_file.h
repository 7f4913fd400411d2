#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <stop_token>
#include <vector>

namespace vantorel::io {

// Reader messages. The two "Cannot open" texts are followed by the path as the caller passed it.
inline constexpr const char* kWavCannotOpenMessage = "Cannot open WAV: ";
inline constexpr const char* kWavSizeMessage =
    "WAV must contain a RIFF header and be at most 256 MiB";
inline constexpr const char* kWavNotRiffMessage = "Not a RIFF WAV";
inline constexpr const char* kWavTruncatedRiffMessage = "Truncated WAV RIFF payload";
inline constexpr const char* kWavNotWaveMessage = "Not a WAVE file";
inline constexpr const char* kWavUnexpectedEndMessage = "Unexpected end of WAV file";
inline constexpr const char* kWavTruncatedChunkHeaderMessage = "Truncated WAV chunk header";
inline constexpr const char* kWavTruncatedChunkPayloadMessage = "Truncated WAV chunk payload";
inline constexpr const char* kWavFormatTooShortMessage = "WAV format chunk is too short";
inline constexpr const char* kWavIncompleteMessage = "Incomplete WAV";
inline constexpr const char* kWavUnsupportedFormatMessage =
    "WAV reader supports PCM16 and float32 only";
inline constexpr const char* kWavIncompleteFramesMessage =
    "WAV data does not contain complete audio frames";
inline constexpr const char* kWavFrameLimitMessage = "WAV exceeds the decoded frame limit";
inline constexpr const char* kWavShortDataReadMessage = "Cannot read complete WAV data";
inline constexpr const char* kWavNonFiniteSampleMessage = "WAV contains a non-finite sample";
inline constexpr const char* kWavSampleRateMessage =
    "WAV sample rate must be between 8 kHz and 768 kHz";

// The sample rates a recording may have for learning and analysis: outside them the effects,
// which follow the rate only within limits of their own, would render at another rate than the
// voices.
inline constexpr double kWavMinSampleRate = 8'000.0;
inline constexpr double kWavMaxSampleRate = 768'000.0;
inline constexpr bool IsRenderableSampleRate(double rate) {
  return rate >= kWavMinSampleRate && rate <= kWavMaxSampleRate;
}

// Writer messages; the first two are followed by the path as the caller passed it.
inline constexpr const char* kWavCannotOpenForWritingMessage = "Cannot open WAV for writing: ";
inline constexpr const char* kWavCannotWriteMessage = "Cannot write complete WAV file: ";
inline constexpr const char* kWavStereoSizeMismatchMessage = "Stereo WAV channel size mismatch";
inline constexpr const char* kWavTooLargeToWriteMessage = "WAV data is too large for a RIFF file";

// Largest file the reader takes: the whole data chunk is held in memory while decoding.
inline constexpr std::size_t kWavMaxFileBytes = std::size_t{256} * 1024 * 1024;
inline constexpr std::size_t kWavMaxFrames = std::size_t{33'554'432};

struct MonoAudio {
  double sample_rate = 0.0;
  // One value per frame: the average of the frame's channels.
  std::vector<float> samples;
};

// Plain RIFF/WAVE files: reads 16-bit PCM or 32-bit float as mono, writes 16-bit PCM.
class WavFile {
 public:
  // Throws std::runtime_error with one of the reader messages above, or
  // core::OperationCancelled once a stop is requested.
  static MonoAudio ReadMono(const std::filesystem::path& path, std::stop_token stop = {});

  // The same reader over bytes already in memory (the whole file).
  static MonoAudio ParseMono(std::span<const std::byte> file_bytes, std::stop_token stop = {});

  // Writes through a temporary file in the same folder that replaces the target only once it is
  // complete, so a failed write never leaves a half file behind. A device or a named pipe is
  // written in place, never replaced.
  static void WriteMono16(const std::filesystem::path& path, std::span<const float> samples,
                          double sample_rate);
  static void WriteStereo16(const std::filesystem::path& path, std::span<const float> left,
                            std::span<const float> right, double sample_rate);
};

}  // namespace vantorel::io
