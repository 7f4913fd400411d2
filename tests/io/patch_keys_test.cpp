/*
 * Tests the single key table that binds each patch-file key name to a setter and, for all keys but
 * one, a getter on a dsp::Patch. BoundPatch pairs a fresh heap patch, already passed through
 * DeriveTextFields, with that table and finds bindings by name. Each test sets value texts through
 * a binding and reads back what the writer would emit. The cases cover table identity and order,
 * keys that must be absent, how each kind of binder parses and formats values, byte limits and
 * zero bytes in text fields, expression compilation, and float defaults. Two tests run whole
 * documents through PatchFile::Serialize and Parse.
 */
#include "io/patch_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_file.h"

namespace vantorel::io {
namespace {

using dsp::Patch;

// The shared table serving one heap patch with its text fields derived, as the reader and
// writer use it.
std::unique_ptr<Patch> DerivedPatch() {
  // DeriveTextFields runs before any key is read, so the derived fields (release stages and bypass
  // marks, as the test near the end shows) already hold what a patch read from a file would hold.
  auto patch = std::make_unique<Patch>();
  DeriveTextFields(*patch);
  return patch;
}

// Each instance owns its own default patch, so a test that builds one per case starts every case
// from the same state. The table member refers to the one shared table.
struct BoundPatch {
  std::unique_ptr<Patch> patch = DerivedPatch();
  const std::vector<Binding>& table = PatchKeyTable();

  // Linear search by exact name. A missing name throws logic_error rather than runtime_error, so
  // SetError, which catches only runtime_error, lets a mistyped key fail the test instead of
  // reading as a refused value.
  const Binding& Key(std::string_view name) const {
    const auto found =
        std::find_if(table.begin(), table.end(), [&](const Binding& b) { return b.name == name; });
    if (found == table.end()) throw std::logic_error("no key " + std::string(name));
    return *found;
  }
  std::string Get(std::string_view name) const { return Key(name).get(*patch); }
  // The binding's parse errors reach the caller as runtime_error, and a refused value leaves the
  // field as it was, as the length tests check.
  void Set(std::string_view name, std::string_view value) const { Key(name).set(*patch, value); }
  // Returns the refusal message, or an empty string when the value was stored, so table cases can
  // compare both outcomes with one EXPECT_EQ.
  std::string SetError(std::string_view name, std::string_view value) const {
    try {
      Set(name, value);
    } catch (const std::runtime_error& error) {
      return error.what();
    }
    return {};
  }
  std::size_t IndexOf(std::string_view name) const {
    // Key returns a reference into the table's vector, so the pointer difference from data() is
    // the binding's position in file order.
    return static_cast<std::size_t>(&Key(name) - table.data());
  }
};

TEST(PatchKeys, TableIsBuiltOnceAndServesEveryPatch) {
  EXPECT_EQ(&PatchKeyTable(), &PatchKeyTable());
  // One binding reads and writes whichever patch it is handed.
  auto first = DerivedPatch();
  auto second = DerivedPatch();
  // The temporary BoundPatch dies at the end of this line, but the reference stays usable because
  // it points into the shared table, not into the temporary's patch.
  const Binding& gain = BoundPatch{}.Key("gain");
  gain.set(*first, "0.25");
  gain.set(*second, "0.75");
  EXPECT_EQ(first->gain, 0.25f);
  EXPECT_EQ(second->gain, 0.75f);
  EXPECT_EQ(gain.get(*first), "0.25");
  EXPECT_EQ(gain.get(*second), "0.75");
}

TEST(PatchKeys, TableHoldsEveryKeyOnceWithOnlyGrainModeUnwritten) {
  const BoundPatch bound;
  ASSERT_EQ(bound.table.size(), kPatchKeyCount);
  EXPECT_EQ(bound.table.front().name, "grain.mode");
  // grain.mode can be read but is never written, so its getter is empty while its setter is still
  // present.
  EXPECT_FALSE(bound.table.front().get);
  std::unordered_set<std::string> names;
  std::size_t written = 0;
  for (const Binding& binding : bound.table) {
    // insert reports false in .second when the name is already present, which flags a duplicate
    // key.
    EXPECT_TRUE(names.insert(binding.name).second) << binding.name;
    EXPECT_TRUE(binding.set) << binding.name;
    if (binding.get) ++written;
  }
  EXPECT_EQ(written, kWrittenPatchKeyCount);
  EXPECT_EQ(bound.table.back().name, "tempo.control225");
}

TEST(PatchKeys, GroupsFollowEachOtherInFileOrder) {
  const BoundPatch bound;
  struct Case {
    const char* before;
    const char* after;
  };
  const Case neighbours[] = {
      {"fx.brightness", "macro.0.present"},
      {"macro.7.target.31.depth", "architecture"},
      {"lock.mix.4", "lock.panel.0"},
      {"lock.control.225", "lock.source.0"},
      {"filter.env", "env.release_enabled"},
      {"fm.op4.env.release_curve", "fm.matrix.0"},
      {"compat.voice_random_skips", "mix.engine0.vibrato_rate"},
      {"mix.engine2.reverb_send", "mix.engine4.vibrato_rate"},
      {"keyboard.chord0.note7", "keyboard.chord1.label"},
      {"performance.sequence_long_first", "performance.step0.enabled"},
      {"rhythm.0.smooth_division", "rhythm.0.step0.enabled"},
      {"rhythm.0.route3.depth", "rhythm.1.random_locked"},
      {"mod.lfo2.shape", "mod.route0.enabled"},
      {"mod.route23.expression", "route.engine0.enabled"},
      {"route.engine11.slew_division", "tempo.control0"},
  };
  for (const auto& c : neighbours) {
    SCOPED_TRACE(c.before);
    // Adjacent positions show where one key group ends and the next begins. A key added or moved
    // at a group boundary breaks the matching pair.
    EXPECT_EQ(bound.IndexOf(c.before) + 1, bound.IndexOf(c.after));
  }
}

TEST(PatchKeys, RetiredControlsPanelsAndSourceThreeHaveNoKey) {
  const BoundPatch bound;
  const char* absent[] = {"lock.control.63",   "lock.control.193", "tempo.control118",
                          "tempo.control175",  "lock.panel.10",    "lock.panel.14",
                          "lock.source.3",     "lock.mix.3",       "mix.engine3.level",
                          "fm.op0.ratio",      "mod.lfo0.rate",    "lock.panel.22",
                          "mod.route24.depth", "rhythm.32.present"};
  // Key, not the binding, throws here, so these names must be missing from the table entirely.
  for (const char* key : absent) EXPECT_THROW(bound.Key(key), std::logic_error) << key;
}

// Which binder serves a key, told apart by the texts it accepts and writes back.
enum class Kind { Float, Flag, ByteOrEnum, SignedByte, Unsigned, Control, Text, Expression };

// Tells binders apart by probing one field with a fixed series of texts, each a set that may
// change the patch. "@(" is accepted only by flags (any text other than "1" or "true" reads as 0),
// by text fields (echoed back) and by expressions (a syntax error, written back empty). Floats
// accept "0.5", which integer binders refuse. Of the integer binders, only signed bytes take "-1",
// bytes and enums refuse "256", and controls refuse "65536", which unsigned fields take.
Kind KindOf(const Binding& binding, Patch& patch) {
  auto accepts = [&](std::string_view text) {
    try {
      binding.set(patch, text);
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  };
  if (accepts("@(")) {
    if (binding.get(patch) == "@(") return Kind::Text;
    return binding.get(patch) == "0" ? Kind::Flag : Kind::Expression;
  }
  if (accepts("0.5")) return Kind::Float;
  if (accepts("-1")) return Kind::SignedByte;
  if (!accepts("256")) return Kind::ByteOrEnum;
  return accepts("65536") ? Kind::Unsigned : Kind::Control;
}

TEST(PatchKeys, EachKindServesItsShareOfTheTable) {
  const BoundPatch bound;
  std::map<Kind, std::size_t> counts;
  for (const Binding& binding : bound.table) {
    // Keys without a getter are skipped: grain.mode cannot be told apart by reading back. All
    // probes share one patch, but each binding writes only its own field.
    if (binding.get) ++counts[KindOf(binding, *bound.patch)];
  }
  EXPECT_EQ(counts[Kind::Float], 2899u);
  EXPECT_EQ(counts[Kind::Flag], 2787u);
  EXPECT_EQ(counts[Kind::ByteOrEnum], 584u + 574u);
  EXPECT_EQ(counts[Kind::SignedByte], 128u);
  EXPECT_EQ(counts[Kind::Unsigned], 34u);
  EXPECT_EQ(counts[Kind::Control], 420u);
  EXPECT_EQ(counts[Kind::Text], 16u);
  EXPECT_EQ(counts[Kind::Expression], 24u);
}

TEST(PatchKeys, ValueTextsReadAsEachKindAllows) {
  struct Case {
    const char* key;
    const char* value;
    const char* written;  // what the key writes back; null when the value is refused
    // Left null for a value that must be stored; otherwise the exact message the setter must
    // throw.
    const char* error = nullptr;
  };
  const Case cases[] = {
      {"fx.delay_enabled", "1", "1"},
      {"fx.delay_enabled", "true", "1"},
      {"fx.delay_enabled", "0", "0"},
      {"fx.delay_enabled", "false", "0"},
      {"fx.delay_enabled", "TRUE", "0"},
      {"fx.delay_enabled", "01", "0"},
      {"fx.delay_enabled", " 1", "0"},
      {"fx.delay_enabled", "", "0"},
      {"performance.voice_limit", "007", "7"},
      {"performance.voice_limit", "255", "255"},
      {"performance.voice_limit", "256", nullptr, kPatchInvalidIntegerMessage},
      {"performance.voice_limit", "+1", nullptr, kPatchInvalidIntegerMessage},
      {"performance.voice_limit", "-1", nullptr, kPatchInvalidIntegerMessage},
      {"performance.voice_limit", " 1", nullptr, kPatchInvalidIntegerMessage},
      {"performance.voice_limit", "1 ", nullptr, kPatchInvalidIntegerMessage},
      {"performance.voice_limit", "", nullptr, kPatchInvalidIntegerMessage},
      {"filter.mode", "9", "9"},
      {"filter.mode", "300", nullptr, kPatchInvalidIntegerMessage},
      {"performance.step0.note", "-128", "-128"},
      {"performance.step0.note", "127", "127"},
      {"performance.step0.note", "-0", "0"},
      {"performance.step0.note", "128", nullptr, kPatchInvalidIntegerMessage},
      {"performance.step0.note", "-129", nullptr, kPatchInvalidIntegerMessage},
      {"performance.step0.note", "-", nullptr, kPatchInvalidIntegerMessage},
      {"performance.step0.note", "--1", nullptr, kPatchInvalidIntegerMessage},
      {"add.partials", "4294967295", "4294967295"},
      {"add.partials", "4294967296", nullptr, kPatchInvalidIntegerMessage},
      {"mod.route0.destination", "65535", "65535"},
      {"mod.route0.destination", "226", "65535"},
      {"mod.route0.destination", "500", "500"},
      {"mod.route0.destination", "65536", nullptr, kPatchInvalidIntegerMessage},
      {"gain", "1", "1"},
      {"gain", "24000", "24000"},
      {"gain", "0.1", "0.100000001"},
      {"gain", "0.25", "0.25"},
      {"gain", "0.0001", "9.99999975e-05"},
      {"gain", "1e9", "1e+09"},
      {"gain", "  -2.5e1", "-25"},
      {"gain", "nan", nullptr, kPatchInvalidNumberMessage},
      {"gain", "inf", nullptr, kPatchInvalidNumberMessage},
      {"gain", "1e39", nullptr, kPatchInvalidNumberMessage},
      {"gain", "1\r", nullptr, kPatchInvalidNumberMessage},
      {"gain", "1 ", nullptr, kPatchInvalidNumberMessage},
      {"gain", "", nullptr, kPatchInvalidNumberMessage},
      {"gain", "0.5x", nullptr, kPatchInvalidNumberMessage},
      {"macro.0.name", "a\\=b\\nc", "a\\=b\\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const BoundPatch bound;
    // An empty string is expected when the value is stored. For a refused value nothing is read
    // back, because the field keeps its earlier value.
    EXPECT_EQ(bound.SetError(c.key, c.value), c.error ? c.error : "");
    if (c.written) {
      EXPECT_EQ(bound.Get(c.key), c.written);
    }
  }
}

// Limits count stored bytes after unescaping. A macro name holds at most 47 bytes: 46 'm' plus
// "\\=" unescape to 47 bytes and are stored, while one more 'x' makes 48 and is refused. Chord
// labels stop at 31.
TEST(PatchKeys, TextFieldsCountBytesAfterUnescaping) {
  struct Case {
    const char* key;
    std::string value;
    bool stored;
  };
  const Case cases[] = {
      {"macro.3.name", std::string(47, 'm'), true},
      {"macro.3.name", std::string(48, 'm'), false},
      {"macro.3.name", std::string(46, 'm') + "\\=", true},
      {"macro.3.name", std::string(46, 'm') + "\\=x", false},
      {"keyboard.chord5.label", std::string(31, 'c'), true},
      {"keyboard.chord5.label", std::string(32, 'c'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const BoundPatch bound;
    bound.Set(c.key, "before");
    EXPECT_EQ(bound.SetError(c.key, c.value), c.stored ? "" : kPatchTextTooLongMessage);
    // A refused text leaves the earlier value "before" in place.
    EXPECT_EQ(bound.Get(c.key), c.stored ? c.value : "before");
  }
  // A shorter text overwrites the whole field: nothing of the longer one survives.
  const BoundPatch bound;
  // A longer name is written first so the check below can see whether any of its bytes remain
  // after a shorter one.
  bound.Set("macro.0.name", "LONGER NAME");
  bound.Set("macro.0.name", "A\\nB");
  // "A\\nB" unescapes to three bytes, 'A', a newline and 'B', and the zero at index 3 shows the
  // rest of the field was cleared.
  EXPECT_EQ(std::string(bound.patch->macro[0].name, 3), "A\nB");
  EXPECT_EQ(bound.patch->macro[0].name[3], '\0');
  EXPECT_EQ(bound.Get("macro.0.name"), "A\\nB");
}

// The writer stops at a zero byte, so the reader must too: otherwise a name read with bytes after
// the zero comes back different once written and read again.
TEST(PatchKeys, TextFieldsEndAtAZeroByte) {
  using namespace std::string_literals;
  struct Case {
    const char* key;
    std::string value;
    std::string stored;
  };
  const Case cases[] = {
      {"macro.0.name", "ab\0("s, "ab"},
      {"macro.7.name", "\0tail"s, ""},
      {"macro.3.name", "m\0"s + std::string(60, 'x'), "m"},
      {"keyboard.chord5.label", "Cm7\0\\n"s, "Cm7"},
      {"mod.route2.expression", "lfo1 * 0.5\0 + ("s, "lfo1 * 0.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // One patch reads the text with its zero byte, the other only the part before it. Both the
    // written text and the whole patch must match. In the 60-'x' case the text is accepted
    // although it is longer than 47 bytes, which shows the length is counted only up to the zero.
    const BoundPatch read;
    EXPECT_EQ(read.SetError(c.key, c.value), "");
    const BoundPatch plain;
    plain.Set(c.key, c.stored);
    EXPECT_EQ(read.Get(c.key), plain.Get(c.key));
    EXPECT_TRUE(*read.patch == *plain.patch);
  }
}

TEST(PatchKeys, ANameWithAZeroByteSurvivesWritingAndReadingAgain) {
  using namespace std::string_literals;
  const std::string text = PatchFile::Serialize(PatchDocument{});
  // The leading newline anchors the match to the start of a line, so a longer key that ends in
  // macro.0.name cannot be found instead.
  const std::string key = "\nmacro.0.name=";
  const std::size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  // end points at the newline that ends this line, so substr(end) keeps that newline and every
  // line after it.
  const std::size_t end = text.find('\n', at + key.size());
  // The s suffix keeps the zero byte and the "(" after it inside the std::string; a plain literal
  // would stop at the zero.
  const std::string edited = text.substr(0, at + key.size()) + "Sweep\0("s + text.substr(end);
  const PatchDocument read = PatchFile::Parse(edited);
  // EXPECT_STREQ compares only up to the first zero byte, so this checks that "Sweep" was stored.
  EXPECT_STREQ(read.patch.macro[0].name, "Sweep");
  const PatchDocument again = PatchFile::Parse(PatchFile::Serialize(read));
  // Writing and reading again gives an identical patch, so nothing past the zero survived in the
  // field.
  EXPECT_TRUE(again.patch == read.patch);
}

TEST(PatchKeys, ExpressionsAreCompiledOnReadingAndNeverRefused) {
  const BoundPatch bound;
  bound.Set("mod.route2.expression", "lfo1 * 0.5");
  // valid is set by compiling the text when it is read, not later.
  EXPECT_TRUE(bound.patch->mod.route[2].expression.valid);
  EXPECT_FALSE(bound.Get("mod.route2.expression").empty());

  // A syntax error reads silently as a program that plays 0 and is written back empty.
  bound.Set("mod.route2.expression", "lfo1 * (");
  EXPECT_FALSE(bound.patch->mod.route[2].expression.valid);
  EXPECT_EQ(bound.Get("mod.route2.expression"), "");
}

// grain.mode and compat.voice_random_skips both write voice_random_skips, so the line read later
// decides the value. Setting the skips before grain.mode loses them, and grain.mode "1" and "7"
// give 0 and 24.
TEST(PatchKeys, GrainModeAndItsSuccessorKeyTakeTheLaterLine) {
  const BoundPatch first;
  first.Set("grain.mode", "1");
  first.Set("compat.voice_random_skips", "5");
  EXPECT_EQ(first.patch->voice_random_skips, 5);

  const BoundPatch second;
  second.Set("compat.voice_random_skips", "5");
  second.Set("grain.mode", "1");
  EXPECT_EQ(second.patch->voice_random_skips, 0);
  second.Set("grain.mode", "7");
  EXPECT_EQ(second.patch->voice_random_skips, 24);
  // grain.mode keeps the integer parser, so non-digit text is refused with the integer message.
  EXPECT_EQ(second.SetError("grain.mode", "x"), kPatchInvalidIntegerMessage);
}

TEST(PatchKeys, DerivingTextFieldsResolvesReleaseStagesAndBypassMarks) {
  auto patch = std::make_unique<Patch>();
  // The patch starts unresolved, so the true value read after DeriveTextFields comes from that
  // call.
  ASSERT_FALSE(patch->release_stages_resolved);
  // A switched-off route with settings of its own counts as bypassed, an enabled one never.
  patch->mod.route[0].depth = 0.75f;
  patch->mod.route[1].enabled = true;
  patch->mod.route[1].bypassed = true;
  DeriveTextFields(*patch);
  EXPECT_TRUE(patch->release_stages_resolved);
  // release_enabled is filled from ReleaseStagesFor, whatever it held before.
  EXPECT_EQ(patch->release_enabled, dsp::ReleaseStagesFor(*patch));
  EXPECT_TRUE(patch->mod.route[0].bypassed);
  EXPECT_FALSE(patch->mod.route[1].bypassed);
  EXPECT_FALSE(patch->mod.route[2].bypassed);
}

// Non-finite floats set directly on the patch are written as the field's default. Parsing that
// text gives the default back exactly, so such a patch is written and read again without loss.
TEST(PatchKeys, FloatsThatAreNotNumbersAreWrittenAsTheFieldDefault) {
  const Patch defaults;
  const BoundPatch bound;
  bound.patch->gain = std::numeric_limits<float>::quiet_NaN();
  bound.patch->rhythm.modules[31].route[3].depth = std::numeric_limits<float>::infinity();
  bound.patch->mix.engine[4].filter_env.release_curve = -std::numeric_limits<float>::infinity();
  const struct {
    const char* key;
    float expected;
  } cases[] = {
      {"gain", defaults.gain},
      {"rhythm.31.route3.depth", defaults.rhythm.modules[31].route[3].depth},
      {"mix.engine4.filter_env.release_curve", defaults.mix.engine[4].filter_env.release_curve},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string text = bound.Get(c.key);
    EXPECT_EQ(text, FormatFloat(c.expected));
    EXPECT_EQ(ParseFloat(text), c.expected);
  }
}

}  // namespace
}  // namespace vantorel::io
