/*
 * Decodes RIFF/WAVE recordings into one channel and writes 16-bit PCM files. ReadMono and
 * ParseMono wrap a file or an in-memory span in FileBytes or MemoryBytes, which share a Size and
 * Read(offset) interface, and hand either to the DecodeMono template. DecodeMono checks the RIFF
 * header, walks the chunks for a fmt chunk and the first data chunk, validates the format, copies
 * the data in pieces and averages each frame's channels. The writers build a 44-byte header,
 * convert samples to PCM16 block by block inside a callback and map the status of
 * ReplaceFileAtomically to exceptions. Decoding checks the stop token between chunks, between data
 * pieces and every 4096 frames.
 */
#include "io/wav_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

#include "core/operation_cancelled.h"
#include "io/atomic_file.h"

// Helpers live in their own namespace: the model library is built in unity batches, where an
// anonymous namespace is shared with the neighbouring files.
namespace vantorel::io::wav_file_detail {
namespace {

// Four-character chunk ids; only their first four bytes are ever compared or copied, never the
// terminating NUL.
constexpr char kRiffId[] = "RIFF";
constexpr char kWaveId[] = "WAVE";
constexpr char kFormatId[] = "fmt ";
constexpr char kDataId[] = "data";

constexpr std::uint16_t kFormatTagPcm = 1;
constexpr std::uint16_t kFormatTagFloat = 3;
// The 12 bytes are "RIFF", the u32 RIFF size and "WAVE"; a chunk header is a 4-byte id plus a u32
// payload size; the 16 fmt bytes are tag, channels, rate, byte rate, block align and bits.
constexpr std::uint64_t kRiffHeaderBytes = 12;
constexpr std::uint64_t kChunkHeaderBytes = 8;
constexpr std::uint64_t kFormatFieldBytes = 16;
// Data is copied 64 KiB at a time with a stop check before each piece, and frames are decoded with
// a stop check every 4096, so a cancellation is noticed without waiting for the whole file.
constexpr std::size_t kDataPieceBytes = 65'536;
constexpr std::size_t kFramesPerStopCheck = 4'096;

using core::ThrowIfStopped;

[[noreturn]] void Fail(const char* message) {
  throw std::runtime_error(message);
}

// Little-endian load; p must point at two readable bytes. The bytes 0x34 0x12 give 0x1234.
std::uint16_t LoadU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LoadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool IdIs(const unsigned char* p, const char* id) {
  return std::memcmp(p, id, 4) == 0;
}

// The whole file already in memory (dropped bytes, fuzzing).
class MemoryBytes {
 public:
  explicit MemoryBytes(std::span<const std::byte> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const { return bytes_.size(); }
  // True when all `count` bytes at `offset` were copied.
  bool Read(std::uint64_t offset, void* into, std::size_t count) {
    // Written as count > size - offset so the sum cannot overflow, with offset tested first so the
    // subtraction cannot wrap. Size 100, offset 98, count 4: 4 > 2, so the read fails.
    if (offset > bytes_.size() || count > bytes_.size() - offset) return false;
    std::memcpy(into, bytes_.data() + offset, count);
    return true;
  }

 private:
  std::span<const std::byte> bytes_;
};

// A file read piecewise, so only the headers and the data chunk ever reach memory.
class FileBytes {
 public:
  // Opening at the end lets tellg report the size; a negative tellg sets failbit, so IsOpen
  // reports false and the caller treats the file as unopenable.
  explicit FileBytes(const std::filesystem::path& path)
      : in_(path, std::ios::binary | std::ios::ate) {
    if (!in_) return;
    const auto end = in_.tellg();
    if (end < 0) {
      in_.setstate(std::ios::failbit);
      return;
    }
    size_ = static_cast<std::uint64_t>(end);
  }
  bool IsOpen() const { return static_cast<bool>(in_); }
  std::uint64_t Size() const { return size_; }
  bool Read(std::uint64_t offset, void* into, std::size_t count) {
    // The file may have shrunk since its size was taken; a failed read must not stick.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    if (!in_) return false;
    in_.read(static_cast<char*>(into), static_cast<std::streamsize>(count));
    // A read cut short by the end of the file leaves gcount below count, so a file that shrank
    // gives a failed Read.
    return static_cast<std::size_t>(in_.gcount()) == count;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

// Only the fmt fields the decoder checks; the byte rate is skipped.
struct Format {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
};

template <typename Bytes>
void ReadHeaderBytes(Bytes& bytes, std::uint64_t offset, unsigned char* into, std::size_t count) {
  // Any header read that falls outside the available bytes becomes the unexpected-end error.
  if (!bytes.Read(offset, into, count)) Fail(kWavUnexpectedEndMessage);
}

// Every offset and size is 64-bit: a u32 size plus its offset would wrap in 32 bits and let a
// hostile header point back into the file or past its end.
template <typename Bytes>
MonoAudio DecodeMono(Bytes& bytes, const std::stop_token& stop) {
  const std::uint64_t file_size = bytes.Size();
  // The 256 MiB cap bounds the data buffer allocated below; fewer than 12 bytes cannot hold the
  // RIFF header.
  if (file_size < kRiffHeaderBytes || file_size > kWavMaxFileBytes) Fail(kWavSizeMessage);

  unsigned char header[kRiffHeaderBytes];
  ReadHeaderBytes(bytes, 0, header, 4);
  if (!IdIs(header, kRiffId)) Fail(kWavNotRiffMessage);
  ReadHeaderBytes(bytes, 4, header + 4, 4);
  const std::uint64_t riff_size = LoadU32(header + 4);
  // The RIFF size counts everything after its own 8 header bytes, so the form ends at riff_size +
  // 8; it must hold at least "WAVE" and fit inside the file. Bytes past riff_end are ignored.
  if (riff_size < 4 || riff_size + 8 > file_size) Fail(kWavTruncatedRiffMessage);
  const std::uint64_t riff_end = riff_size + 8;
  ReadHeaderBytes(bytes, 8, header + 8, 4);
  if (!IdIs(header + 8, kWaveId)) Fail(kWavNotWaveMessage);

  bool has_format = false;
  Format format;
  bool has_data = false;
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;
  std::uint64_t chunk = kRiffHeaderBytes;
  // The walk stops as soon as both chunks are known, so later chunks are never read and cannot
  // fail the decode.
  while (chunk < riff_end && !(has_format && has_data)) {
    ThrowIfStopped(stop);
    if (riff_end - chunk < kChunkHeaderBytes) Fail(kWavTruncatedChunkHeaderMessage);
    unsigned char chunk_header[kChunkHeaderBytes];
    ReadHeaderBytes(bytes, chunk, chunk_header, sizeof chunk_header);
    const std::uint64_t payload_size = LoadU32(chunk_header + 4);
    // Payloads are padded to an even length: after a 5-byte payload the next header starts 6 bytes
    // later.
    const std::uint64_t padded_size = payload_size + (payload_size & 1);
    const std::uint64_t payload = chunk + kChunkHeaderBytes;
    // The test uses the padded size, so an odd final chunk that lacks its pad byte is reported as
    // truncated.
    if (payload + padded_size > riff_end) Fail(kWavTruncatedChunkPayloadMessage);
    if (IdIs(chunk_header, kFormatId)) {
      if (payload_size < kFormatFieldBytes) Fail(kWavFormatTooShortMessage);
      unsigned char fields[kFormatFieldBytes];
      ReadHeaderBytes(bytes, payload, fields, sizeof fields);
      format.tag = LoadU16(fields);
      format.channels = LoadU16(fields + 2);
      format.sample_rate = LoadU32(fields + 4);
      // Offset 8 holds the byte rate, which is not read.
      format.block_align = LoadU16(fields + 12);
      format.bits = LoadU16(fields + 14);
      has_format = true;
    } else if (IdIs(chunk_header, kDataId) && !has_data) {
      data_offset = payload;
      data_size = payload_size;
      has_data = true;
    }
    chunk = payload + padded_size;
  }

  // Rejecting zero channels here also keeps frame_bytes nonzero for the modulo and division below.
  if (!has_format || format.channels == 0 || format.sample_rate == 0 || !has_data ||
      data_size == 0) {
    Fail(kWavIncompleteMessage);
  }
  const bool is_pcm16 = format.tag == kFormatTagPcm && format.bits == 16;
  const bool is_float32 = format.tag == kFormatTagFloat && format.bits == 32;
  if (!is_pcm16 && !is_float32) Fail(kWavUnsupportedFormatMessage);
  if (!IsRenderableSampleRate(static_cast<double>(format.sample_rate))) Fail(kWavSampleRateMessage);

  const std::uint64_t channels = format.channels;
  const std::uint64_t sample_bytes = format.bits / 8;
  const std::uint64_t frame_bytes = channels * sample_bytes;
  // Stereo PCM16 needs block_align 4; 400 data bytes give 100 frames, while 402 bytes fail.
  if (format.block_align != frame_bytes || data_size % frame_bytes != 0) {
    Fail(kWavIncompleteFramesMessage);
  }
  const std::uint64_t frames = data_size / frame_bytes;
  if (frames > kWavMaxFrames) Fail(kWavFrameLimitMessage);

  // data_size fits in size_t: the chunk lies inside a file of at most 256 MiB.
  std::vector<unsigned char> data(static_cast<std::size_t>(data_size));
  for (std::size_t done = 0; done < data.size();) {
    ThrowIfStopped(stop);
    const std::size_t piece = std::min(kDataPieceBytes, data.size() - done);
    // A read short of the piece, as from a file that shrank after opening, fails the whole decode.
    if (!bytes.Read(data_offset + done, data.data() + done, piece)) Fail(kWavShortDataReadMessage);
    done += piece;
  }

  MonoAudio audio;
  audio.sample_rate = static_cast<double>(format.sample_rate);
  audio.samples.resize(static_cast<std::size_t>(frames));
  const double channel_count = static_cast<double>(channels);
  const unsigned char* sample = data.data();
  for (std::size_t frame = 0; frame < audio.samples.size(); ++frame) {
    if (frame % kFramesPerStopCheck == 0) ThrowIfStopped(stop);
    double sum = 0.0;
    for (std::uint64_t c = 0; c < channels; ++c, sample += sample_bytes) {
      if (is_pcm16) {
        // The unsigned load is reinterpreted as signed: 0x8000 gives -32768 and so -1.0, and
        // 0x7FFF gives just under 1.0.
        sum += static_cast<double>(static_cast<std::int16_t>(LoadU16(sample))) / 32768.0;
      } else {
        float value;
        const std::uint32_t bits = LoadU32(sample);
        // memcpy reinterprets the assembled bits as a float without a pointer cast.
        std::memcpy(&value, &bits, sizeof value);
        // A single NaN or infinity anywhere in the data fails the whole file.
        if (!std::isfinite(value)) Fail(kWavNonFiniteSampleMessage);
        sum += static_cast<double>(value);
      }
    }
    // Channels are averaged: 0.5 and -0.25 give 0.125.
    audio.samples[frame] = static_cast<float>(sum / channel_count);
  }
  return audio;
}

// --- writing -------------------------------------------------------------------------------------

constexpr std::size_t kWavHeaderBytes = 44;
// Samples are converted 4096 frames at a time into one reused buffer, which is 16 KiB for stereo.
constexpr std::size_t kWriteBlockFrames = 4'096;

// Returns the exception for callers to throw, with the path text appended to the message.
std::runtime_error PathError(const char* message, const std::filesystem::path& path) {
  return std::runtime_error(std::string(message) + path.string());
}

// Both Store helpers write little-endian and advance the caller's pointer, so the sequence of
// calls below lays out the header field by field.
void StoreU16(unsigned char*& p, std::uint16_t value) {
  *p++ = static_cast<unsigned char>(value & 0xFF);
  *p++ = static_cast<unsigned char>(value >> 8);
}

void StoreU32(unsigned char*& p, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) *p++ = static_cast<unsigned char>(value >> shift);
}

void StoreId(unsigned char*& p, const char* id) {
  std::memcpy(p, id, 4);
  p += 4;
}

// A rate that is negative, NaN or beyond u32 would make the conversion undefined; bring it into
// the field's range first, then truncate.
std::uint32_t SampleRateField(double sample_rate) {
  // The negated test sends NaN, zero and negative rates to 0; a rate of 44100.7 truncates to
  // 44100.
  if (!(sample_rate > 0.0)) return 0;
  if (sample_rate >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(sample_rate);
}

// -1 maps to -32767, never -32768, so the scale is symmetric; NaN becomes silence.
std::int16_t Pcm16(float value) {
  if (std::isnan(value)) return 0;
  const double clamped = std::clamp(static_cast<double>(value), -1.0, 1.0);
  // Truncation is toward zero: 0.5 gives 16383, -0.5 gives -16383 and 2.0 clamps to 32767.
  return static_cast<std::int16_t>(clamped * 32767.0);
}

template <std::size_t Channels>
void WritePcm16(const std::filesystem::path& path,
                const std::array<std::span<const float>, Channels>& channels, double sample_rate) {
  // The frame count comes from the first channel; WriteStereo16 has already checked that both
  // spans match.
  const std::uint64_t frames = channels[0].size();
  const std::uint64_t data_size = frames * 2 * Channels;
  // The RIFF size field holds data_size + 36, so data_size may be at most 2^32 - 1 - 36; the check
  // runs before any file is touched.
  if (data_size > std::numeric_limits<std::uint32_t>::max() - (kWavHeaderBytes - 8)) {
    Fail(kWavTooLargeToWriteMessage);
  }
  const std::uint32_t rate = SampleRateField(sample_rate);
  unsigned char header[kWavHeaderBytes];
  unsigned char* p = header;
  StoreId(p, kRiffId);
  // 36 is "WAVE" (4), the fmt header and fields (8 + 16) and the data header (8).
  StoreU32(p, static_cast<std::uint32_t>(36 + data_size));
  StoreId(p, kWaveId);
  StoreId(p, kFormatId);
  StoreU32(p, 16);
  StoreU16(p, kFormatTagPcm);
  StoreU16(p, static_cast<std::uint16_t>(Channels));
  StoreU32(p, rate);
  // The byte rate of an absurd sample rate wraps like the u32 field it is.
  StoreU32(p, rate * static_cast<std::uint32_t>(2 * Channels));
  // Block align is two bytes per channel, matching the interleaved layout written below.
  StoreU16(p, static_cast<std::uint16_t>(2 * Channels));
  StoreU16(p, 16);
  StoreId(p, kDataId);
  StoreU32(p, static_cast<std::uint32_t>(data_size));

  std::vector<unsigned char> block(kWriteBlockFrames * 2 * Channels);
  // The callback writes the header, then each block, and returns false on the first short fwrite;
  // ReplaceFileAtomically turns that outcome into its status.
  const auto write = [&](std::FILE* file) {
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return false;
    for (std::size_t start = 0; start < frames; start += kWriteBlockFrames) {
      const std::size_t count = std::min<std::size_t>(kWriteBlockFrames, frames - start);
      unsigned char* out = block.data();
      // Channels are interleaved per frame: L0 R0 L1 R1 for stereo.
      for (std::size_t i = start; i < start + count; ++i) {
        for (const auto& channel : channels) {
          StoreU16(out, static_cast<std::uint16_t>(Pcm16(channel[i])));
        }
      }
      const auto bytes = static_cast<std::size_t>(out - block.data());
      if (std::fwrite(block.data(), 1, bytes, file) != bytes) return false;
    }
    return true;
  };
  // CannotComplete leaves the switch and falls through to the generic write error below, as would
  // any status not listed.
  switch (ReplaceFileAtomically(path, write)) {
    case AtomicWriteStatus::Written:
      return;
    case AtomicWriteStatus::CannotOpen:
      throw PathError(kWavCannotOpenForWritingMessage, path);
    case AtomicWriteStatus::CannotComplete:
      break;
  }
  throw PathError(kWavCannotWriteMessage, path);
}

}  // namespace
}  // namespace vantorel::io::wav_file_detail

namespace vantorel::io {

MonoAudio WavFile::ReadMono(const std::filesystem::path& path, std::stop_token stop) {
  wav_file_detail::ThrowIfStopped(stop);
  // A folder opens as a stream on some systems; it is no recording to read.
  std::error_code error;
  // The error_code overload keeps a missing path from throwing filesystem_error; such a path then
  // fails to open below and gets the usual message.
  if (std::filesystem::is_directory(path, error)) {
    throw wav_file_detail::PathError(kWavCannotOpenMessage, path);
  }
  wav_file_detail::FileBytes bytes(path);
  if (!bytes.IsOpen()) throw wav_file_detail::PathError(kWavCannotOpenMessage, path);
  return wav_file_detail::DecodeMono(bytes, stop);
}

MonoAudio WavFile::ParseMono(std::span<const std::byte> file_bytes, std::stop_token stop) {
  // Checked before the span is wrapped, so an already cancelled call does no work; an empty span
  // then fails the size check.
  wav_file_detail::ThrowIfStopped(stop);
  wav_file_detail::MemoryBytes bytes(file_bytes);
  return wav_file_detail::DecodeMono(bytes, stop);
}

void WavFile::WriteMono16(const std::filesystem::path& path, std::span<const float> samples,
                          double sample_rate) {
  wav_file_detail::WritePcm16<1>(path, {samples}, sample_rate);
}

void WavFile::WriteStereo16(const std::filesystem::path& path, std::span<const float> left,
                            std::span<const float> right, double sample_rate) {
  // The mismatch is reported before any file is created.
  if (left.size() != right.size()) wav_file_detail::Fail(kWavStereoSizeMismatchMessage);
  wav_file_detail::WritePcm16<2>(path, {left, right}, sample_rate);
}

}  // namespace vantorel::io
