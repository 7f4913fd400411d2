/*
 * Tests PatchFile's text format and its files. Serialize turns a PatchDocument into "key=value"
 * lines after a version line, and Parse reads them back strictly, throwing runtime_errors with
 * fixed messages. Write and Read carry the text to and from disk within a byte limit. RandomSound
 * builds sanitised random documents from a seeded mt19937, so round trips are checked over many
 * seeds: serialise, parse, and serialise again must give identical text. A stored golden file pins
 * the default document's exact bytes. PatchFileOnDisk gives file tests a private folder and counts
 * its entries to show no temporary remains.
 */
#include "io/patch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "dsp/control_access.h"
#include "dsp/control_catalogue.h"
#include "dsp/expression.h"
#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_keys.h"
#include "io/patch_tags.h"

namespace vantorel::io {
namespace {

using dsp::Patch;

// The golden text of a default document, under the source folder named by VANTOREL_SOURCE_DIR.
const std::filesystem::path kDefaultFixture =
    std::filesystem::path(VANTOREL_SOURCE_DIR) / "tests/io/fixtures/default_patch.vantorel";

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t LineCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Returns the message of a runtime_error from Parse, or an empty string when parsing succeeds, so
// table cases compare messages directly. Other exception types pass through.
std::string ParseError(std::string_view text) {
  try {
    PatchFile::Parse(text);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return {};
}

// A private folder per test, removed afterwards; nothing touches the user's folders.
class PatchFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    // The gtest seed, a counter and a random number keep folder names apart within a run and
    // across concurrent runs.
    folder_ = std::filesystem::temp_directory_path() /
              ("vantorel-patch-file-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }

  std::filesystem::path folder_;
};

// ---- random sounds ------------------------------------------------------------------------------

class RandomSound {
 public:
  explicit RandomSound(unsigned seed) : random_(seed) {}

  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }
  int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Coin() { return Int(0, 1) == 1; }

  // Bytes a user might type, and the ones the text format must escape.
  std::string Text(std::size_t max_bytes) {
    // Bytes are picked one at a time, so multibyte sequences arrive scrambled and the text need
    // not be valid UTF-8. Indexes stop at sizeof - 2, so the terminating NUL is never drawn.
    static constexpr char kAlphabet[] = "abcXYZ 019=\\\n\r\t,;\xC3\xA9\xE2\x82\xAC";
    std::string text(static_cast<std::size_t>(Int(0, static_cast<int>(max_bytes))), ' ');
    for (char& c : text) c = kAlphabet[Int(0, sizeof kAlphabet - 2)];
    return text;
  }

  template <std::size_t Size>
  void FillText(char (&field)[Size]) {
    const std::string text = Text(Size - 1);
    std::fill(std::begin(field), std::end(field), '\0');
    std::copy(text.begin(), text.end(), field);
  }

  dsp::ControlId Control() {
    // Half the time no control, otherwise any id up to 240, whether or not the catalogue has it.
    return static_cast<dsp::ControlId>(Coin() ? dsp::kNoControl : Int(0, 240));
  }

  // Every control at a random value (some beyond their range), every record filled at random,
  // then sanitised as every writer of a patch does.
  std::unique_ptr<dsp::Patch> Sound() {
    auto patch = std::make_unique<dsp::Patch>();
    dsp::Patch& p = *patch;
    // Ids without a descriptor are skipped. For a 0..1 control the draw spans -0.1..1.1.
    for (int id = 0; id < dsp::kControlCount; ++id) {
      const auto* row = dsp::DescriptorFor(static_cast<dsp::ControlId>(id));
      if (row == nullptr) continue;
      const float span = row->maximum - row->minimum;
      dsp::WriteControlUnchecked(p, static_cast<dsp::ControlId>(id),
                                 Uniform(row->minimum - 0.1f * span, row->maximum + 0.1f * span));
    }
    p.architecture = static_cast<dsp::Architecture>(Int(0, 5));
    p.quality = static_cast<dsp::Quality>(Int(0, 3));
    p.voice_random_skips = static_cast<std::uint8_t>(Int(0, 30));
    for (auto& envelope : {&p.env, &p.mix.engine[0].amp_env, &p.mix.engine[4].filter_env}) {
      envelope->attack = Uniform(0.0f, 3.0f);
      envelope->sustain = Uniform(0.0f, 1.0f);
      envelope->release_curve = Uniform(-1.0f, 1.0f);
    }
    for (auto& macro : p.macro) {
      macro.present = Coin();
      FillText(macro.name);
      macro.amount = Uniform(-1.5f, 1.5f);
      for (auto& target : macro.target) {
        target.control = Control();
        target.mode = static_cast<dsp::RelativeMode>(Int(0, 2));
        target.depth = Uniform(-9.0f, 9.0f);
      }
    }
    static const char* const kExpressions[] = {"",
                                               "x * 0.5",
                                               "sine(x, 1s)",
                                               "x * 2 +",
                                               "2s",
                                               "lfo1 * 0.25",
                                               "rampUp(1, 2s) + oscillate(0, 1s)"};
    for (auto& route : p.mod.route) {
      route.enabled = Coin();
      route.source = static_cast<dsp::ModSourceKind>(Int(0, 10));
      route.destination = Control();
      route.mode = static_cast<dsp::ModMode>(Int(0, 3));
      route.curve = static_cast<dsp::ModCurve>(Int(0, 4));
      route.cc = static_cast<std::uint8_t>(Int(0, 140));
      route.depth = Uniform(-1.2f, 1.2f);
      route.bias = Uniform(-1.2f, 1.2f);
      route.slew = Uniform(0.0f, 6.0f);
      route.slew_division = static_cast<std::uint8_t>(Int(0, 40));
      route.random_locked = Coin();
      route.bypassed = Coin();
      // An empty and an unfinished expression are among the choices, so routes with such texts
      // also go through the round trip.
      route.expression = dsp::CompileExpression(kExpressions[Int(0, std::size(kExpressions) - 1)]);
    }
    for (auto& module : p.rhythm.modules) {
      // A module is present one time in four.
      module.present = Int(0, 3) == 0;
      module.enabled = Coin();
      module.notes = Coin();
      module.random_locked = Coin();
      module.id = static_cast<std::uint32_t>(Int(0, 2'000'000));
      module.length = static_cast<std::uint8_t>(Int(0, 255));
      module.rate = static_cast<std::uint8_t>(Int(0, 255));
      module.octaves = static_cast<std::uint8_t>(Int(0, 9));
      module.pattern_direction = static_cast<dsp::PatternDirection>(Int(0, 5));
      module.note_direction = static_cast<dsp::NoteDirection>(Int(0, 7));
      module.level = Uniform(-1.0f, 2.0f);
      module.smooth = Uniform(0.0f, 1.0f);
      module.smooth_division = static_cast<std::uint8_t>(Int(0, 40));
      for (auto& step : module.step) {
        step.enabled = Coin();
        step.value = Uniform(-1.0f, 2.0f);
      }
      for (auto& route : module.route) {
        route.enabled = Coin();
        route.destination = Control();
        route.mode = static_cast<dsp::RhythmRouteMode>(Int(0, 2));
        route.depth = Uniform(-2.0f, 2.0f);
      }
    }
    auto& keyboard = p.performance.keyboard;
    keyboard.enabled = Coin();
    for (std::size_t pad = 0; pad < dsp::kChordPadCount; ++pad) {
      FillText(keyboard.label[pad]);
      keyboard.chord[pad].count = static_cast<std::uint8_t>(Int(0, 10));
      for (auto& note : keyboard.chord[pad].note) note = static_cast<std::uint8_t>(Int(0, 255));
    }
    p.performance.mode = static_cast<dsp::PerformanceMode>(Int(0, 3));
    p.performance.sequence_length = static_cast<std::uint8_t>(Int(0, 200));
    p.performance.sequence_rate = static_cast<std::uint8_t>(Int(0, 9));
    for (auto& step : p.performance.step) {
      step.enabled = Coin();
      step.note = static_cast<std::int8_t>(Int(-128, 127));
      step.velocity = static_cast<std::uint8_t>(Int(0, 255));
    }
    for (auto& route : p.route.engine) {
      route.enabled = Coin();
      route.source = static_cast<dsp::EngineSignalSource>(Int(0, 11));
      route.target = static_cast<dsp::EngineRouteTarget>(Int(0, 3));
      route.control = Control();
      route.adapter = static_cast<dsp::EngineRouteAdapter>(Int(0, 6));
      route.amount = Uniform(-3.0f, 3.0f);
    }
    for (bool& lock : p.lock.control) lock = Coin();
    for (bool& lock : p.lock.panel) lock = Coin();
    for (auto& division : p.tempo.control)
      division = static_cast<std::uint8_t>(Int(0, 3) ? 0 : Int(0, 40));
    for (bool& stage : p.release_enabled) stage = Coin();
    p.release_stages_resolved = Coin();
    // Sanitising last makes the document one a writer would hold, so its values survive the text
    // unchanged.
    dsp::SanitizePatch(p);
    return patch;
  }

  // Each Sound call advances the generator, so the main patch and the pair's a and b differ.
  PatchDocument Document() {
    PatchDocument document;
    document.patch = *Sound();
    document.name = Text(60);
    if (Coin()) {
      std::vector<std::string> tags;
      for (int i = Int(0, 40); i > 0; --i) tags.push_back(Text(12));
      // Normalised here so the expected tags equal what parsing gives back.
      document.tags = NormalizeTags(tags);
    }
    if (Coin()) {
      auto pair = std::make_shared<PatchSnapshots>();
      pair->a = *Sound();
      pair->b = *Sound();
      pair->position = Uniform(0.0f, 1.0f);
      document.snapshots = pair;
    }
    return document;
  }

 private:
  std::mt19937 random_;
};

// The patch is compared only through its text. Name, tags and the pair's presence and position are
// also compared as values.
void ExpectRoundTrips(unsigned seeds) {
  for (unsigned seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(seed);
    RandomSound random(seed);
    const PatchDocument document = random.Document();
    const std::string text = PatchFile::Serialize(document);
    const PatchDocument read = PatchFile::Parse(text);
    EXPECT_EQ(PatchFile::Serialize(read), text);
    EXPECT_EQ(read.name, document.name);
    EXPECT_EQ(read.tags, document.tags);
    ASSERT_EQ(read.snapshots != nullptr, document.snapshots != nullptr);
    if (document.snapshots) {
      EXPECT_EQ(read.snapshots->position, document.snapshots->position);
    }
  }
}

// ---- writing --------------------------------------------------------------------------------

TEST(PatchFileText, DefaultDocumentWritesTheStoredGoldenText) {
  const std::string text = PatchFile::Serialize(PatchDocument{});
  // Any change to key order, formatting or defaults shows up as a difference from the stored
  // bytes.
  EXPECT_EQ(text, FileBytes(kDefaultFixture));
  // Version and name lines, then every written key of the table.
  EXPECT_EQ(LineCount(text), 2 + kWrittenPatchKeyCount);
  EXPECT_EQ(text.back(), '\n');
  // The version is 18, the default name is UNTITLED, and the first key is fx.warmth.
  EXPECT_TRUE(text.starts_with("VANTOREL_PATCH=18\nname=UNTITLED\nfx.warmth=0\n"));
}

TEST(PatchFileText, WritingIsDeterministicAndLeavesTheDocumentAlone) {
  RandomSound random(7);
  PatchDocument document = random.Document();
  // Starts false, so any change Serialize made to the patch in place would fail the comparison
  // below.
  document.patch.release_stages_resolved = false;
  const PatchDocument before = document;
  const std::string first = PatchFile::Serialize(document);
  EXPECT_EQ(PatchFile::Serialize(document), first);
  EXPECT_TRUE(document.patch == before.patch);
}

TEST(PatchFileText, PairAndTagsAddTheirLines) {
  PatchDocument document;
  document.tags = {"Pad", "warm"};
  document.snapshots = std::make_shared<PatchSnapshots>();
  document.snapshots->position = 0.25f;
  document.snapshots->b.gain = 0.5f;
  const std::string text = PatchFile::Serialize(document);
  // The four extra lines are version, name, tags and morph.position, and the key table repeats for
  // the patch and for each of a and b.
  EXPECT_EQ(LineCount(text), 4 + 3 * kWrittenPatchKeyCount);
  // Tags come out lowercased and joined by ", ".
  EXPECT_NE(text.find("\ntags=pad, warm\n"), std::string::npos);
  EXPECT_NE(text.find("\nmorph.position=0.25\nmorph.a.fx.warmth=0\n"), std::string::npos);
  EXPECT_NE(text.find("\nmorph.b.gain=0.5\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\nmorph.b.tempo.control225=0\n"));

  // A tag list that normalises to nothing still writes its line, empty.
  PatchDocument blank;
  blank.tags = {"  ", ","};
  // The empty tags line still comes before the first patch key.
  EXPECT_NE(PatchFile::Serialize(blank).find("\ntags=\nfx.warmth="), std::string::npos);
}

TEST(PatchFileText, ValuesThatAreNotNumbersAreNeverWrittenUnreadable) {
  PatchDocument document;
  document.patch.gain = std::numeric_limits<float>::quiet_NaN();
  document.snapshots = std::make_shared<PatchSnapshots>();
  document.snapshots->position = std::numeric_limits<float>::infinity();
  document.snapshots->a.fx.trim = -std::numeric_limits<float>::infinity();
  const std::string text = PatchFile::Serialize(document);
  // A NaN gain is written as the default gain and an infinite position as 0, and the -inf trim
  // reads back as its default.
  EXPECT_NE(text.find("\ngain=" + FormatFloat(Patch{}.gain) + "\n"), std::string::npos);
  EXPECT_NE(text.find("\nmorph.position=0\n"), std::string::npos);
  const PatchDocument read = PatchFile::Parse(text);
  EXPECT_EQ(read.patch.gain, Patch{}.gain);
  EXPECT_EQ(read.snapshots->a.fx.trim, Patch{}.fx.trim);
}

TEST(PatchFileText, OverlongNamesAreRefused) {
  PatchDocument document;
  // One byte over kPatchMaxBytes is refused with the limit message.
  document.name.assign(kPatchMaxBytes + 1, 'n');
  EXPECT_THROW(
      {
        try {
          PatchFile::Serialize(document);
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), kPatchLimitMessage);
          throw;
        }
      },
      std::runtime_error);
  // Escaping doubles every "=": a name within the limit can still exceed it once escaped.
  document.name.assign(kPatchMaxBytes / 2 + 1, '=');
  EXPECT_THROW(PatchFile::Serialize(document), std::runtime_error);
}

// Text fields of a file reach every editor as UTF-8: broken sequences never get past the reader.
TEST(PatchFileText, BrokenUtf8InLabelsAndMacroNamesIsCutAway) {
  PatchDocument document;
  std::string text = PatchFile::Serialize(document);
  // Replaces a line that has an empty value with the given line, after checking the line exists.
  const auto replace = [&text](const std::string& line, const std::string& value) {
    const std::size_t at = text.find("\n" + line + "\n");
    ASSERT_NE(at, std::string::npos) << line;
    text.replace(at + 1, line.size(), value);
  };
  // The label ends with an incomplete sequence, and the macro name has a bad byte in the middle.
  // The expected names show everything from the first bad byte on is dropped, so "MX" also loses
  // its X.
  replace("keyboard.chord3.label=", "keyboard.chord3.label=PAD\xe2\x99");
  replace("macro.1.name=", "macro.1.name=M\xffX");
  const PatchDocument read = PatchFile::Parse(text);
  EXPECT_STREQ(read.patch.performance.keyboard.label[3], "PAD");
  EXPECT_STREQ(read.patch.macro[1].name, "M");
}

TEST(PatchFileText, RandomSoundsWithPairsAndTagsReadBackToTheSameText) {
  ExpectRoundTrips(6);
}

TEST(PatchFileText, SlowManyRandomSoundsReadBackToTheSameText) {
  ExpectRoundTrips(150);
}

// ---- reading --------------------------------------------------------------------------------

TEST(PatchFileText, ReaderRefusesWithItsMessages) {
  const std::string version = "VANTOREL_PATCH=18\n";
  struct Case {
    std::string text;
    const char* message;
  };
  // A byte-order mark or leading space hides the version line, and a text without one is no patch.
  // Versions must be plain decimal digits fitting 32 bits, and CRLF leaves "18\r", which is
  // refused. Non-finite and overflowing numbers, a negative enum, a 48-byte macro name and one
  // byte over the limit each have their own message. Since version is 18 bytes, the last case
  // totals kPatchMaxBytes + 1.
  const Case cases[] = {
      {"", kPatchNotAPatchMessage},
      {"just words\nand more\n", kPatchNotAPatchMessage},
      {std::string("\xEF\xBB\xBF") + version, kPatchNotAPatchMessage},
      {" " + version, kPatchNotAPatchMessage},
      {"name=x\ngain=0.5", kPatchNotAPatchMessage},
      {std::string("\0\x01\x02=\xFF", 5), kPatchNotAPatchMessage},
      {"VANTOREL_PATCH=\n", kPatchInvalidIntegerMessage},
      {"VANTOREL_PATCH=+18\n", kPatchInvalidIntegerMessage},
      {"VANTOREL_PATCH= 18\n", kPatchInvalidIntegerMessage},
      {"VANTOREL_PATCH=18.0\n", kPatchInvalidIntegerMessage},
      {"VANTOREL_PATCH=4294967296\n", kPatchInvalidIntegerMessage},
      {"VANTOREL_PATCH=99999999999999999999999\n", kPatchInvalidIntegerMessage},
      {"VANTOREL_PATCH=18\r\nname=x\r\n", kPatchInvalidIntegerMessage},
      {version + "morph.position=nan\n", kPatchInvalidNumberMessage},
      {version + "gain=1e400\n", kPatchInvalidNumberMessage},
      {version + "gain=-inf\n", kPatchInvalidNumberMessage},
      {version + "morph.a.gain=x\n", kPatchInvalidNumberMessage},
      {version + "architecture=-1\n", kPatchInvalidIntegerMessage},
      {version + "macro.0.name=" + std::string(48, 'x') + "\n", kPatchTextTooLongMessage},
      {version + std::string(kPatchMaxBytes - version.size() + 1, '\n'), kPatchLimitMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(ParseError(c.text), c.message);
  }
}

TEST(PatchFileText, TextOfExactlyTheLimitIsRead) {
  // The prefix is 23 bytes, so the name takes the remaining kPatchMaxBytes - 23 bytes and the text
  // is exactly at the limit, with no final newline.
  std::string text = "VANTOREL_PATCH=18\nname=";
  text.resize(kPatchMaxBytes, 'n');
  const PatchDocument document = PatchFile::Parse(text);
  EXPECT_EQ(document.name.size(), kPatchMaxBytes - 23);
}

TEST(PatchFileText, VersionLineAloneGivesTheBlankDocument) {
  // A default patch with its text fields derived and sanitised, as a parsed patch is expected to
  // be.
  auto expected = std::make_unique<Patch>();
  DeriveTextFields(*expected);
  dsp::SanitizePatch(*expected);
  for (const char* text :
       {"VANTOREL_PATCH=18", "VANTOREL_PATCH=0018\n", "VANTOREL_PATCH=4294967295\n"}) {
    SCOPED_TRACE(text);
    const PatchDocument document = PatchFile::Parse(text);
    EXPECT_EQ(document.name, kDefaultPatchName);
    EXPECT_TRUE(document.tags.empty());
    EXPECT_EQ(document.snapshots, nullptr);
    EXPECT_TRUE(document.patch == *expected);
  }
}

TEST(PatchFileText, LinesApplyInOrderWhereverTheVersionStands) {
  // Later lines override earlier ones. Blank lines, lines without "=", " gain" with its leading
  // space and unknown keys are skipped, and the version line may come last.
  const PatchDocument document = PatchFile::Parse(
      "gain=0.5\n\nno equals sign\n gain=0.9\nunknown.key=3\ngain=0.25\ngrain.mode=1\n"
      "tags=a\ntags=Rock, pop\nname=first\nname=second\nVANTOREL_PATCH=18");
  EXPECT_EQ(document.patch.gain, 0.25f);
  EXPECT_EQ(document.patch.voice_random_skips, 0);
  // The last tags line replaces the first, lowercased.
  EXPECT_EQ(document.tags, (std::vector<std::string>{"rock", "pop"}));
  EXPECT_EQ(document.name, "second");

  EXPECT_TRUE(PatchFile::Parse("VANTOREL_PATCH=18\ntags=\n").tags.empty());
}

TEST(PatchFileText, NamesAreUnescapedByteForByte) {
  struct Case {
    std::string value;
    std::string name;
  };
  // "\=", "\\" and "\n" are unescaped. A lone trailing backslash stays, an unknown escape such as
  // "\x" drops its backslash, and a raw "=" or CR stays as it is.
  const Case cases[] = {
      {"a\\=b\\\\c\\nd", "a=b\\c\nd"},
      {"ends\\", "ends\\"},
      {"plain=equals", "plain=equals"},
      {"cr\r", "cr\r"},
      {"\\x\\", "x\\"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(PatchFile::Parse("VANTOREL_PATCH=18\nname=" + c.value + "\n").name, c.name);
    EXPECT_EQ(Unescape(c.value), c.name);
  }
  // Escape leaves CR and tab raw.
  EXPECT_EQ(Escape("a=b\\c\nd\r\t"), "a\\=b\\\\c\\nd\r\t");
}

TEST(PatchFileText, AnyMorphLineCreatesThePair) {
  // One morph key creates the whole pair, with defaults for everything else and position 0, and
  // leaves the main patch alone.
  const PatchDocument one_key = PatchFile::Parse("VANTOREL_PATCH=18\nmorph.a.gain=0.5\n");
  ASSERT_NE(one_key.snapshots, nullptr);
  EXPECT_EQ(one_key.snapshots->a.gain, 0.5f);
  EXPECT_EQ(one_key.snapshots->b.gain, Patch{}.gain);
  EXPECT_EQ(one_key.snapshots->position, 0.0f);
  EXPECT_EQ(one_key.patch.gain, Patch{}.gain);

  // A morph key the table lacks is ignored but still makes a pair; it never reaches the patch.
  const PatchDocument unknown =
      PatchFile::Parse("VANTOREL_PATCH=18\nmorph.a.name=x\nmorph.gain=1\n");
  ASSERT_NE(unknown.snapshots, nullptr);
  EXPECT_EQ(unknown.name, kDefaultPatchName);
  EXPECT_EQ(unknown.patch.gain, Patch{}.gain);

  struct Case {
    const char* value;
    float position;
  };
  // The position is clamped to 0..1, so 2 reads as 1 and -1 as 0.
  for (const Case& c : {Case{"2", 1.0f}, Case{"-1", 0.0f}, Case{"0.75", 0.75f}}) {
    const std::string text = std::string("VANTOREL_PATCH=18\nmorph.position=") + c.value;
    EXPECT_EQ(PatchFile::Parse(text).snapshots->position, c.position) << c.value;
  }
}

TEST(PatchFileText, StoredControlIdsOutsideTheCatalogueAreRepairedBySanitising) {
  // Sanitising keeps the route's stored id 500 but disables the route, and resets the macro target
  // to kNoControl.
  const PatchDocument document = PatchFile::Parse(
      "VANTOREL_PATCH=18\nmod.route0.enabled=1\nmod.route0.destination=500\n"
      "macro.0.present=1\nmacro.0.target.0.control=500\n");
  EXPECT_EQ(document.patch.mod.route[0].destination, 500);
  EXPECT_FALSE(document.patch.mod.route[0].enabled);
  EXPECT_EQ(document.patch.macro[0].target[0].control, dsp::kNoControl);
}

TEST(PatchFileText, IntegerAndFloatReadersAreStrict) {
  EXPECT_EQ(ParseInteger<std::uint32_t>("0018"), 18u);
  EXPECT_EQ(ParseInteger<std::uint32_t>("4294967295"), 4294967295u);
  EXPECT_EQ(ParseFloat("-0.5e1"), -5.0f);
  // Refused: empty text, any sign, trailing space, hex and values past 32 bits.
  const char* refused_integers[] = {"", "-0", "+1", "1 ", "0x10", "4294967296"};
  for (const char* text : refused_integers) {
    EXPECT_THROW(ParseInteger<std::uint32_t>(text), std::runtime_error) << text;
  }
  // Refused: non-finite words, values beyond float such as 1e39, a trailing CR, a decimal comma
  // and a doubled sign.
  const char* refused_numbers[] = {"", "nan", "inf", "1e39", "1\r", "1,5", "--1"};
  for (const char* text : refused_numbers) {
    EXPECT_THROW(ParseFloat(text), std::runtime_error) << text;
  }
  struct Case {
    float value;
    const char* text;
  };
  // The expected texts keep nine significant digits, enough to read each float back exactly, for
  // example 0.1f as "0.100000001".
  for (const Case& c :
       {Case{0.0f, "0"}, Case{0.5f, "0.5"}, Case{0.1f, "0.100000001"}, Case{1e9f, "1e+09"},
        Case{123456792.0f, "123456792"}, Case{-0.0001f, "-9.99999975e-05"}}) {
    EXPECT_EQ(FormatFloat(c.value), c.text);
    EXPECT_EQ(ParseFloat(c.text), c.value);
  }
}

// ---- files ---------------------------------------------------------------------------------

TEST_F(PatchFileOnDisk, WrittenFileReadsBackTheSameSound) {
  RandomSound random(11);
  PatchDocument document = random.Document();
  // Forces a pair so the file always carries the morph lines.
  document.snapshots = std::make_shared<PatchSnapshots>();
  const std::filesystem::path path = folder_ / "sound.vantorel";
  PatchFile::Write(path, document);
  // The file holds exactly the serialised text.
  EXPECT_EQ(FileBytes(path), PatchFile::Serialize(document));
  EXPECT_EQ(PatchFile::Serialize(PatchFile::Read(path)), PatchFile::Serialize(document));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(PatchFileOnDisk, WriteReplacesTheWholeFileAndLeavesNoTemporary) {
  const std::filesystem::path path = folder_ / "sound.vantorel";
  // A previous file as large as the limit must be replaced whole, with none of its tail left.
  WriteBytes(path, std::string(kPatchMaxBytes, 'x'));
  PatchFile::Write(path, PatchDocument{});
  EXPECT_EQ(FileBytes(path), FileBytes(kDefaultFixture));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(PatchFileOnDisk, FailedWriteKeepsThePreviousFile) {
  const std::filesystem::path path = folder_ / "sound.vantorel";
  WriteBytes(path, "previous");

  PatchDocument unwritable;
  // Serialize refuses the name before the file is touched.
  unwritable.name.assign(kPatchMaxBytes + 1, 'n');
  EXPECT_THROW(PatchFile::Write(path, unwritable), std::runtime_error);
  EXPECT_EQ(FileBytes(path), "previous");

  // A folder in the way, or a folder that does not exist, cannot take the file.
  const std::filesystem::path in_the_way = folder_ / "folder.vantorel";
  std::filesystem::create_directory(in_the_way);
  WriteBytes(in_the_way / "inside", "kept");
  struct Case {
    std::filesystem::path path;
    const char* message;
  };
  // Both paths fail with the same cannot-write message.
  for (const auto& c : {Case{in_the_way, kPatchCannotWriteMessage},
                        Case{folder_ / "missing" / "sound.vantorel", kPatchCannotWriteMessage}}) {
    SCOPED_TRACE(c.path.string());
    try {
      PatchFile::Write(c.path, PatchDocument{});
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  EXPECT_EQ(FileBytes(in_the_way / "inside"), "kept");
  // The two entries are the earlier sound.vantorel and the folder in the way.
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(PatchFileOnDisk, ReaderRefusesWhatIsNoReadablePatchFile) {
  const std::filesystem::path too_big = folder_ / "big.vantorel";
  WriteBytes(too_big, std::string(kPatchMaxBytes + 1, '\n'));
  const std::filesystem::path exact = folder_ / "exact.vantorel";
  // The 18-byte version line plus newlines makes a file of exactly kPatchMaxBytes.
  WriteBytes(exact, "VANTOREL_PATCH=18\n" + std::string(kPatchMaxBytes - 18, '\n'));
  struct Case {
    std::filesystem::path path;
    const char* message;
  };
  // A missing file and a folder both fail to open, and one byte over the limit gives the limit
  // message.
  for (const auto& c :
       {Case{folder_ / "missing.vantorel", kPatchCannotOpenMessage},
        Case{folder_, kPatchCannotOpenMessage}, Case{too_big, kPatchLimitMessage}}) {
    SCOPED_TRACE(c.path.string());
    try {
      PatchFile::Read(c.path);
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // A file exactly at the limit is still read.
  EXPECT_EQ(PatchFile::Read(exact).name, kDefaultPatchName);
}

}  // namespace
}  // namespace vantorel::io
