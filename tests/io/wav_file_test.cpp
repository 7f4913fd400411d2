/*
 * Builds RIFF/WAVE files byte by byte with little-endian helpers and checks WavFile's mono reader
 * and 16-bit writers. Reader cases go to ParseMono on bytes in memory or to ReadMono through files
 * in a temporary folder. They check the sample rate, the per-frame channel average and the exact
 * message for each kind of malformed, oversized or unsupported file, plus cancellation. Writer
 * cases compare output bytes with a file built from the same helpers and check that a failed write
 * leaves the earlier target untouched with no temporary file beside it. The file-size-limit test
 * exists only where setrlimit and SIGXFSZ are available.
 */
#include "io/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "core/operation_cancelled.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#include <csignal>
// Unix and Apple systems provide setrlimit and SIGXFSZ, which the full-disk test needs.
#define VANTOREL_HAS_FILE_SIZE_LIMIT 1
#endif

namespace vantorel::io {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system temporary folder, removed with everything in it.
class TempFolder {
 public:
  // Two random_device draws make the folder name, so separate runs are unlikely to share a folder.
  TempFolder() {
    std::random_device entropy;
    path_ = fs::temp_directory_path() /
            ("vantorel-wav-test-" + std::to_string(entropy()) + std::to_string(entropy()));
    fs::create_directories(path_);
  }
  // The error_code overloads keep the destructor from throwing. Owner rights are added back first
  // so remove_all can open and empty the folder even after a test changed permissions.
  ~TempFolder() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }
  // Writer tests compare this list with the target alone to check that no temporary file was left
  // behind.
  std::vector<fs::path> Entries() const {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(path_)) entries.push_back(entry.path());
    return entries;
  }

 private:
  fs::path path_;
};

// Little-endian, lowest byte first: 0x1234 with two bytes appends 0x34, then 0x12.
void Append(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Copies exactly four characters and no terminator, as RIFF ids are four bytes.
void AppendId(Bytes& out, const char* id) {
  out.insert(out.end(), id, id + 4);
}

// The declared size is separate from the payload so a test can state a size that does not match.
// An odd payload gets one pad byte that the declared size does not count.
Bytes Chunk(const char* id, const Bytes& payload, std::uint64_t declared_size) {
  Bytes out;
  AppendId(out, id);
  Append(out, declared_size, 4);
  out.insert(out.end(), payload.begin(), payload.end());
  if (payload.size() % 2 == 1) out.push_back(0);
  return out;
}

Bytes Chunk(const char* id, const Bytes& payload) {
  return Chunk(id, payload, payload.size());
}

// Writes the 16-byte format payload: tag, channels, rate, byte rate, block align and bits. By
// default block align is channels * bits / 8, for example 2 * 16 / 8 = 4 for stereo PCM16, and the
// byte rate is rate * 4. An explicit block_align lets a case contradict the channel count.
Bytes Format(int tag, int channels, std::uint32_t rate, int bits, int block_align = -1) {
  if (block_align < 0) block_align = channels * bits / 8;
  Bytes payload;
  Append(payload, static_cast<std::uint64_t>(tag), 2);
  Append(payload, static_cast<std::uint64_t>(channels), 2);
  Append(payload, rate, 4);
  Append(payload, std::uint64_t{rate} * static_cast<std::uint64_t>(block_align), 4);
  Append(payload, static_cast<std::uint64_t>(block_align), 2);
  Append(payload, static_cast<std::uint64_t>(bits), 2);
  return payload;
}

Bytes Pcm16(std::initializer_list<int> values) {
  Bytes out;
  for (const int v : values)
    Append(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)), 2);
  return out;
}

Bytes Float32(std::initializer_list<float> values) {
  Bytes out;
  for (const float v : values) {
    std::uint32_t bits;
    // memcpy copies the float's bit pattern without a conversion, so NaN and infinity reach the
    // file unchanged.
    std::memcpy(&bits, &v, sizeof bits);
    Append(out, bits, 4);
  }
  return out;
}

Bytes Riff(std::initializer_list<Bytes> chunks, const char* form = "WAVE") {
  Bytes body;
  AppendId(body, form);
  for (const auto& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
  Bytes out;
  AppendId(out, "RIFF");
  // The RIFF size covers the form id and all chunks, but not the eight bytes of "RIFF" and the
  // size field itself.
  Append(out, body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes WithU32At(Bytes bytes, std::size_t offset, std::uint32_t value) {
  // Overwrites one little-endian 32-bit field in place. Tests use offset 4, the RIFF size, to
  // state sizes that contradict the file.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

MonoAudio Parse(const Bytes& bytes, std::stop_token stop = {}) {
  return WavFile::ParseMono(std::as_bytes(std::span(bytes)), stop);
}

// "(accepted)" cannot equal any refusal message, so table cases can expect acceptance or a message
// with one comparison.
std::string ParseMessage(const Bytes& bytes) {
  try {
    Parse(bytes);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(accepted)";
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Mono, 16-bit PCM at 48 kHz, with block align 2 and byte rate 96000.
const Bytes kMonoPcm16Format = Format(1, 1, 48000, 16);

// PCM16 scales by 1/32768, so 32767 reads as 32767/32768 and the frame (-32768, 0) averages to
// -0.5. Float samples are averaged as they are, without clamping.
TEST(WavFileRead, DecodesFramesAsTheAverageOfTheirChannels) {
  struct Case {
    const char* name;
    Bytes file;
    double sample_rate;
    std::vector<float> samples;
  };
  const Case cases[] = {
      {"stereo float (1, -1) is silence", Riff({Chunk("fmt ", Format(3, 2, 44100, 32)),
                                                Chunk("data", Float32({1.0f, -1.0f}))}),
       44100.0, {0.0f}},
      {"stereo PCM16 at full scale", Riff({Chunk("fmt ", Format(1, 2, 48000, 16)),
                                           Chunk("data", Pcm16({32767, 32767, -32768, 0}))}),
       48000.0, {32767.0f / 32768.0f, -0.5f}},
      {"float beyond full scale is not clamped",
       Riff({Chunk("fmt ", Format(3, 1, 8000, 32)), Chunk("data", Float32({2.5f, -0.25f}))}),
       8000.0, {2.5f, -0.25f}},
      {"odd LIST chunk before the format is skipped with its pad byte",
       Riff({Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'}), Chunk("fmt ", kMonoPcm16Format),
             Chunk("data", Pcm16({16384}))}),
       48000.0, {0.5f}},
      {"data before the format", Riff({Chunk("data", Pcm16({-16384})), Chunk("fmt ", kMonoPcm16Format)}),
       48000.0, {-0.5f}},
      {"18-byte format chunk with an extension size",
       [] {
         Bytes format = Format(3, 1, 22050, 32);
         // Appends a zero two-byte extension size, making the 18-byte format chunk that float
         // files often carry.
         Append(format, 0, 2);
         return Riff({Chunk("fmt ", format), Chunk("data", Float32({0.125f}))});
       }(),
       22050.0, {0.125f}},
      {"a later format chunk replaces an earlier one",
       Riff({Chunk("fmt ", Format(3, 1, 8000, 32)), Chunk("fmt ", kMonoPcm16Format),
             Chunk("data", Pcm16({8192}))}),
       48000.0, {0.25f}},
      {"only the first data chunk counts",
       Riff({Chunk("data", Pcm16({8192})), Chunk("data", Pcm16({1, 2, 3})),
             Chunk("fmt ", kMonoPcm16Format)}),
       48000.0, {0.25f}},
      {"bytes after the RIFF payload are never read",
       [] {
         Bytes file = Riff({Chunk("fmt ", kMonoPcm16Format), Chunk("data", Pcm16({8192}))});
         file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
         return file;
       }(),
       48000.0, {0.25f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MonoAudio audio = Parse(c.file);
    EXPECT_EQ(audio.sample_rate, c.sample_rate);
    EXPECT_EQ(audio.samples, c.samples);
  }
}

// Each case breaks one rule of an otherwise valid file. Sample rate 0 gets the incomplete-file
// message, not the sample-rate one.
TEST(WavFileRead, RefusesTruncatedMislabelledAndHostileFilesWithTheirMessage) {
  const Bytes mono_data = Chunk("data", Pcm16({1, 2}));
  const Bytes valid = Riff({Chunk("fmt ", kMonoPcm16Format), mono_data});
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  const Case cases[] = {
      {"11 bytes", Bytes(11, 0), kWavSizeMessage},
      {"RIFX",
       [&] {
         Bytes b = valid;
         // Index 3 is the last byte of the "RIFF" id, making it "RIFX".
         b[3] = 'X';
         return b;
       }(),
       kWavNotRiffMessage},
      {"AVI form", Riff({}, "AVI "), kWavNotWaveMessage},
      {"RIFF size beyond the file", WithU32At(valid, 4, static_cast<std::uint32_t>(valid.size())),
       kWavTruncatedRiffMessage},
      // 0xFFFFFFF8 + 8 wraps to 0 in 32 bits.
      {"RIFF size that wraps in 32 bits", WithU32At(valid, 4, 0xFFFFFFF8u),
       kWavTruncatedRiffMessage},
      {"RIFF size below the form id", WithU32At(valid, 4, 3), kWavTruncatedRiffMessage},
      {"nothing after the form id", Riff({}), kWavIncompleteMessage},
      {"partial chunk header",
       [] {
         Bytes b = Riff({});
         b.insert(b.end(), {'f', 'm', 't', ' '});
         // RIFF size 8 covers "WAVE" plus four bytes of chunk header, but a chunk header needs
         // eight.
         return WithU32At(b, 4, 8);
       }(),
       kWavTruncatedChunkHeaderMessage},
      {"chunk payload beyond the RIFF payload",
       Riff({Chunk("fmt ", kMonoPcm16Format), Chunk("data", Pcm16({1}), 4)}),
       kWavTruncatedChunkPayloadMessage},
      {"odd chunk missing its pad byte at the end",
       [&] {
         Bytes b = Riff({Chunk("fmt ", kMonoPcm16Format), Chunk("data", Bytes{1, 2, 3})});
         b.pop_back();
         // Dropping the pad byte leaves the 3-byte payload ending the file unpadded. The RIFF size
         // is then restated to match, so only the missing pad is wrong.
         return WithU32At(b, 4, static_cast<std::uint32_t>(b.size() - 8));
       }(),
       kWavTruncatedChunkPayloadMessage},
      // 12 + 8 + 0x100000000 (padded) wraps to 20 in 32 bits and would loop or read anywhere.
      {"chunk size that wraps in 32 bits",
       Riff({Chunk("LIST", {}, 0xFFFFFFFFu), Chunk("fmt ", kMonoPcm16Format), mono_data}),
       kWavTruncatedChunkPayloadMessage},
      {"14-byte format chunk",
       Riff({Chunk("fmt ", Bytes(kMonoPcm16Format.begin(), kMonoPcm16Format.begin() + 14)),
             mono_data}),
       kWavFormatTooShortMessage},
      {"no format chunk", Riff({mono_data}), kWavIncompleteMessage},
      {"no data chunk", Riff({Chunk("fmt ", kMonoPcm16Format)}), kWavIncompleteMessage},
      {"empty data chunk", Riff({Chunk("fmt ", kMonoPcm16Format), Chunk("data", {})}),
       kWavIncompleteMessage},
      {"no channels", Riff({Chunk("fmt ", Format(1, 0, 48000, 16, 2)), mono_data}),
       kWavIncompleteMessage},
      {"sample rate 0", Riff({Chunk("fmt ", Format(1, 1, 0, 16)), mono_data}),
       kWavIncompleteMessage},
      {"24-bit PCM", Riff({Chunk("fmt ", Format(1, 1, 48000, 24)), Chunk("data", Bytes(6, 0))}),
       kWavUnsupportedFormatMessage},
      {"64-bit float", Riff({Chunk("fmt ", Format(3, 1, 48000, 64)), Chunk("data", Bytes(8, 0))}),
       kWavUnsupportedFormatMessage},
      {"extensible format", Riff({Chunk("fmt ", Format(0xFFFE, 1, 48000, 16)), mono_data}),
       kWavUnsupportedFormatMessage},
      {"16-bit float", Riff({Chunk("fmt ", Format(3, 1, 48000, 16)), mono_data}),
       kWavUnsupportedFormatMessage},
      {"stereo PCM16 with block align 2",
       Riff({Chunk("fmt ", Format(1, 2, 48000, 16, 2)), Chunk("data", Pcm16({1, 2}))}),
       kWavIncompleteFramesMessage},
      {"5 data bytes of mono PCM16",
       Riff({Chunk("fmt ", kMonoPcm16Format), Chunk("data", Bytes{1, 2, 3, 4, 5})}),
       kWavIncompleteFramesMessage},
      {"+infinity among float samples",
       Riff({Chunk("fmt ", Format(3, 2, 48000, 32)),
             Chunk("data", Float32({0.0f, 0.5f, std::numeric_limits<float>::infinity(), 0.0f}))}),
       kWavNonFiniteSampleMessage},
      {"NaN float sample",
       Riff({Chunk("fmt ", Format(3, 1, 48000, 32)), Chunk("data", Float32({std::nanf("")}))}),
       kWavNonFiniteSampleMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseMessage(c.file), c.message);
  }
}

// Sparse files keep these cheap: only the header is ever written to disk.
TEST(WavFileRead, LimitsTheFileSizeAndTheDecodedFrames) {
  TempFolder folder;
  // The RIFF header, the format chunk and the "data" id; each case appends its own data size.
  const Bytes header = [] {
    Bytes b = Riff({Chunk("fmt ", kMonoPcm16Format)});
    AppendId(b, "data");
    return b;
  }();
  struct Case {
    const char* name;
    std::uintmax_t file_size;
    const char* message;
  };
  const Case cases[] = {
      // Exactly 256 MiB passes the size check; its data then holds far more than 2^25 frames.
      {"exactly 256 MiB", kWavMaxFileBytes, kWavFrameLimitMessage},
      {"256 MiB + 1", kWavMaxFileBytes + 1, kWavSizeMessage},
      // One frame over the limit.
      {"2^25 + 1 frames", header.size() + 4 + 2 * (kWavMaxFrames + 1), kWavFrameLimitMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / "large.wav";
    // Sizes written into the header never describe more than the limit, so the one-byte-larger
    // file fails only on its real size.
    const std::uint64_t file_size = std::min<std::uint64_t>(c.file_size, kWavMaxFileBytes);
    Bytes start = WithU32At(header, 4, static_cast<std::uint32_t>(file_size - 8));
    // The data size excludes its own four-byte size field. With file_size header.size() + 4 + 2 *
    // (kWavMaxFrames + 1), it declares exactly one mono PCM16 frame more than the limit.
    Append(start, file_size - header.size() - 4, 4);
    WriteFile(path, start);
    // Extending the file fills the rest with zeros without writing them.
    fs::resize_file(path, c.file_size);
    try {
      WavFile::ReadMono(path);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(WavFileRead, NamesTheFileItCannotOpen) {
  TempFolder folder;
  // A folder opens as a stream on some systems; it is refused as no file, not as a bad header.
  const fs::path a_folder = folder.path() / "takes.wav";
  fs::create_directory(a_folder);
  for (const fs::path& path : {folder.path() / "missing.wav", a_folder}) {
    SCOPED_TRACE(path.string());
    try {
      WavFile::ReadMono(path);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      // The message is the fixed text followed by the path, for a missing file and for a folder
      // alike.
      EXPECT_EQ(std::string(error.what()), kWavCannotOpenMessage + path.string());
    }
  }
}

// The effects follow the sample rate only within limits of their own; a recording at a rate
// beyond them would be learned from renders whose stages disagree.
TEST(WavFileRead, RefusesSampleRatesTheEngineCannotRenderFaithfully) {
  struct Case {
    std::uint32_t rate;
    bool accepted;
  };
  const Case cases[] = {{1, false},      {7999, false},    {8000, true},        {768000, true},
                        {768001, false}, {3072000, false}, {0xFFFFFFFFu, false}};
  TempFolder folder;
  const fs::path path = folder.path() / "rate.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const Bytes file =
        Riff({Chunk("fmt ", Format(1, 1, c.rate, 16)), Chunk("data", Pcm16({1000, -1000}))});
    // The same bytes must get the same verdict in memory and from a file.
    EXPECT_EQ(ParseMessage(file), c.accepted ? "(accepted)" : kWavSampleRateMessage);
    WriteFile(path, file);
    if (c.accepted) {
      EXPECT_EQ(WavFile::ReadMono(path).sample_rate, static_cast<double>(c.rate));
    } else {
      EXPECT_THROW(WavFile::ReadMono(path), std::runtime_error);
    }
  }
}

TEST(WavFileRead, StopsWhenAStopWasRequested) {
  TempFolder folder;
  const fs::path path = folder.path() / "tone.wav";
  const std::vector<float> samples(10'000, 0.25f);
  WavFile::WriteMono16(path, samples, 48000.0);
  std::stop_source stop;
  stop.request_stop();
  // The stop is requested before either call starts, so both must stop with OperationCancelled
  // rather than return partial audio.
  EXPECT_THROW(WavFile::ReadMono(path, stop.get_token()), core::OperationCancelled);
  EXPECT_THROW(Parse(ReadFile(path), stop.get_token()), core::OperationCancelled);
  // Without a stop token the same file reads completely, so the cancellation came from the token,
  // not from the file.
  EXPECT_EQ(WavFile::ReadMono(path).samples.size(), samples.size());
}

TEST(WavFileWrite, WritesThe44ByteHeaderAndTruncatedClampedSamples) {
  TempFolder folder;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> mono = {1.5f, -1.5f, 0.5f, -1.0f, nan, -0.00001f};
  const std::vector<float> left = {1.0f, -0.5f};
  const std::vector<float> right = {0.25f, 2.0f};
  struct Case {
    const char* name;
    bool stereo;
    double rate;
    Bytes expected;
  };
  // The rate 44100.9 is written as 44100. Samples are clamped to ±1, scaled by 32767 and truncated
  // toward zero: 1.5 and -1.5 give 32767 and -32767, 0.5 gives 16383, 0.25 gives 8191 and NaN
  // gives 0.
  const Case cases[] = {
      {"mono", false, 44100.9,
       Riff({Chunk("fmt ", Format(1, 1, 44100, 16)),
             Chunk("data", Pcm16({32767, -32767, 16383, -32767, 0, 0}))})},
      {"stereo interleaved", true, 48000.0,
       Riff({Chunk("fmt ", Format(1, 2, 48000, 16)),
             Chunk("data", Pcm16({32767, 8191, -16383, 32767}))})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / "out.wav";
    if (c.stereo) {
      WavFile::WriteStereo16(path, left, right, c.rate);
    } else {
      WavFile::WriteMono16(path, mono, c.rate);
    }
    EXPECT_EQ(ReadFile(path), c.expected);
    // The temporary file the writer goes through is gone.
    EXPECT_EQ(folder.Entries(), std::vector<fs::path>{path});
  }
}

TEST(WavFileWrite, RoundTripsThroughTheReader) {
  TempFolder folder;
  const fs::path path = folder.path() / "round.wav";
  const std::vector<float> left = {0.5f, -0.5f, 1.0f, 0.0f};
  const std::vector<float> right = {0.5f, 0.5f, 1.0f, -0.25f};

  WavFile::WriteMono16(path, left, 96000.0);
  MonoAudio audio = WavFile::ReadMono(path);
  EXPECT_EQ(audio.sample_rate, 96000.0);
  // Writing scales by 32767 and reading divides by 32768, so 0.5 comes back as 16383/32768, not
  // 0.5.
  EXPECT_EQ(audio.samples,
            (std::vector<float>{16383 / 32768.0f, -16383 / 32768.0f, 32767 / 32768.0f, 0.0f}));

  WavFile::WriteStereo16(path, left, right, 22050.0);
  audio = WavFile::ReadMono(path);
  EXPECT_EQ(audio.sample_rate, 22050.0);
  // Channels are averaged on reading: (-0.5, 0.5) writes as -16383 and 16383 and reads as 0, and
  // (0, -0.25) reads as -8191 / 2 / 32768, that is -8191/65536.
  EXPECT_EQ(audio.samples, (std::vector<float>{16383 / 32768.0f, 0.0f, 32767 / 32768.0f,
                                               static_cast<float>(-8191 / 65536.0)}));
}

TEST(WavFileRead, ReadsFloat32FilesUnchanged) {
  TempFolder folder;
  const fs::path path = folder.path() / "float.wav";
  WriteFile(path, Riff({Chunk("fmt ", Format(3, 2, 44100, 32)),
                        Chunk("data", Float32({0.1f, 0.3f, -2.0f, 1.0f}))}));
  const MonoAudio audio = WavFile::ReadMono(path);
  EXPECT_EQ(audio.sample_rate, 44100.0);
  // The first frame is averaged in double and then rounded to float, so the expected value is
  // built the same way.
  EXPECT_EQ(audio.samples,
            (std::vector<float>{static_cast<float>((double{0.1f} + 0.3f) / 2), -0.5f}));
}

TEST(WavFileWrite, RefusesStereoOfUnequalLengthBeforeCreatingAFile) {
  TempFolder folder;
  const fs::path path = folder.path() / "uneven.wav";
  const std::vector<float> left(3, 0.0f);
  const std::vector<float> right(4, 0.0f);
  try {
    WavFile::WriteStereo16(path, left, right, 48000.0);
    FAIL() << "accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), kWavStereoSizeMismatchMessage);
  }
  // The length check happens before any file, final or temporary, is created.
  EXPECT_TRUE(folder.Entries().empty());
}

std::string WriteMessage(const fs::path& path, const std::vector<float>& samples) {
  try {
    WavFile::WriteMono16(path, samples, 48000.0);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "(written)";
}

TEST(WavFileWrite, ReportsATargetItCannotOpen) {
  TempFolder folder;
  const std::vector<float> samples(16, 0.5f);
  const fs::path missing_folder = folder.path() / "missing" / "out.wav";
  EXPECT_EQ(WriteMessage(missing_folder, samples),
            kWavCannotOpenForWritingMessage + missing_folder.string());

  const fs::path a_folder = folder.path() / "taken.wav";
  fs::create_directory(a_folder);
  EXPECT_EQ(WriteMessage(a_folder, samples), kWavCannotOpenForWritingMessage + a_folder.string());
  // A failed write must not remove or replace a folder that stands at the target path.
  EXPECT_TRUE(fs::is_directory(a_folder));
  EXPECT_EQ(folder.Entries(), std::vector<fs::path>{a_folder});
}

TEST(WavFileWrite, LeavesAReadOnlyTargetAlone) {
  TempFolder folder;
  const fs::path path = folder.path() / "locked.wav";
  WriteFile(path, Bytes{1, 2, 3});
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // A user who can still open a read-only file for writing, such as an administrator, cannot
  // exercise this case, so it is skipped.
  if (std::ofstream(path, std::ios::app)) GTEST_SKIP() << "this user may write read-only files";
  EXPECT_EQ(WriteMessage(path, std::vector<float>(16, 0.5f)),
            kWavCannotOpenForWritingMessage + path.string());
  // The refused write leaves the old contents byte for byte.
  EXPECT_EQ(ReadFile(path), (Bytes{1, 2, 3}));
}

#ifdef VANTOREL_HAS_FILE_SIZE_LIMIT
// A full disk, simulated with the process's file size limit: the write fails part way and the
// earlier file must survive untouched, with no partial file left beside it.
TEST(WavFileWrite, ReportsAFailedWriteAndKeepsThePreviousFile) {
  TempFolder folder;
  const fs::path path = folder.path() / "take.wav";
  const Bytes previous = {9, 8, 7};
  WriteFile(path, previous);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  // 4096 bytes is far less than the 96000 data bytes of 48000 mono PCM16 samples, so the write
  // fails part way.
  limited.rlim_cur = 4096;
  // Exceeding the limit would otherwise send SIGXFSZ and end the process. Ignored, it makes the
  // write call fail so the writer can report it.
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string message = WriteMessage(path, std::vector<float>(48000, 0.5f));
  // The limit and handler are restored before any expectation, so later tests run with the normal
  // limits.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_EQ(message, kWavCannotWriteMessage + path.string());
  EXPECT_EQ(ReadFile(path), previous);
  EXPECT_EQ(folder.Entries(), std::vector<fs::path>{path});
}
#endif

}  // namespace
}  // namespace vantorel::io
