/*
 * Builds patch texts at chosen versions and parses them through PatchFile to check how migration
 * treats each version. Every text places four control ids in four kinds of control target and
 * states filter, FM output and release switches that older meanings override. kByVersion lists,
 * for each version, which ids must read back as kNoControl and which switches must change.
 * ExpectMigrated checks the main patch and, in a second test, both morph snapshots built from the
 * same lines. The last test checks that migrating at the current version only sanitises.
 */
#include "io/patch_migration.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "dsp/patch.h"
#include "dsp/patch_sanitize.h"
#include "io/patch_file.h"

namespace vantorel::io {
namespace {

using dsp::ControlId;

// The ids whose meaning changed over the versions, placed in every kind of control target.
constexpr std::array<ControlId, 4> kChangedIds = {dsp::kControlBright, dsp::kControlFmOutput1,
                                                  dsp::kControlWavetableTable,
                                                  dsp::kControlWavetablePitch};

// The header line carries the version and every later line is one key=value ending in a newline,
// which the morph test relies on when it splits the body.
std::string OldText(std::uint32_t version) {
  std::string text = "VANTOREL_PATCH=" + std::to_string(version) + "\n";
  for (std::size_t i = 0; i < kChangedIds.size(); ++i) {
    const std::string id = std::to_string(kChangedIds[i]);
    const std::string n = std::to_string(i);
    // macro.0.present is repeated on each pass; only macro 0 is made present, and its target i
    // gets the i-th id.
    text += "macro.0.present=1\nmacro.0.target." + n + ".control=" + id + "\n";
    text += "mod.route" + n + ".destination=" + id + "\n";
    text += "rhythm.0.route" + n + ".destination=" + id + "\n";  // module 0 is not present
    text += "route.engine" + n + ".control=" + id + "\n";
  }
  // Stated switches that the old meanings override.
  text += "fm.op2.output=1\nmix.engine0.filter_enabled=1\nmix.engine4.filter_enabled=1\n";
  // An envelope that is no gate, with its release stage stated off.
  text += "env.attack=0.5\nenv.release_enabled=0\n";
  return text;
}

// One row per version: what migration must do with the ids and switches that OldText states.
struct Expected {
  std::uint32_t version;
  std::size_t first_cleared;  // kChangedIds from this index on read back as no control
  bool filters_off;
  bool only_first_operator;
  // True when release_enabled[0] reads back true although the text states env.release_enabled=0,
  // so the release stages were derived rather than read.
  bool release_derived;
};

void ExpectMigrated(const dsp::Patch& patch, const Expected& e) {
  for (std::size_t i = 0; i < kChangedIds.size(); ++i) {
    SCOPED_TRACE(kChangedIds[i]);
    // For example, version 16 has first_cleared 2, so the first two ids keep their value in every
    // target and the last two become kNoControl.
    const ControlId want = i >= e.first_cleared ? dsp::kNoControl : kChangedIds[i];
    EXPECT_EQ(patch.macro[0].target[i].control, want);
    EXPECT_EQ(patch.mod.route[i].destination, want);
    EXPECT_EQ(patch.rhythm.modules[0].route[i].destination, want);
    EXPECT_EQ(patch.route.engine[i].control, want);
  }
  EXPECT_EQ(patch.mix.engine[0].filter_enabled, !e.filters_off);
  EXPECT_EQ(patch.mix.engine[4].filter_enabled, !e.filters_off);
  EXPECT_EQ(patch.fm.output[1], !e.only_first_operator);
  EXPECT_EQ(patch.release_enabled[0], e.release_derived);
  EXPECT_TRUE(patch.release_stages_resolved);
}

// Versions above 18, up to the largest 32-bit value, read exactly like 18.
const Expected kByVersion[] = {
    {0, 0, false, true, true},
    {1, 0, true, true, true},
    {3, 0, true, true, true},
    {4, 0, true, true, true},
    {5, 0, false, true, true},
    {13, 0, false, true, true},
    {14, 1, false, true, true},
    {15, 1, false, true, false},
    {16, 2, false, false, false},
    {17, 3, false, false, false},
    {18, 4, false, false, false},
    {19, 4, false, false, false},
    {4294967295u, 4, false, false, false},
};

TEST(PatchMigration, EveryVersionReadsWithTheMeaningOfItsTime) {
  for (const Expected& e : kByVersion) {
    SCOPED_TRACE(e.version);
    ExpectMigrated(PatchFile::Parse(OldText(e.version)).patch, e);
  }
}

TEST(PatchMigration, BothEndpointsOfThePairMigrateLikeThePatch) {
  for (const Expected& e : kByVersion) {
    SCOPED_TRACE(e.version);
    std::string text = OldText(e.version);
    // body is the offset just past the header line. Only the key lines are copied into the pair.
    const std::size_t body = text.find('\n') + 1;
    std::string pair;
    for (const char* prefix : {"morph.a.", "morph.b."}) {
      for (std::size_t at = body; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        // end + 1 - at keeps the newline, so each copied line stays a complete key=value line.
        pair += prefix + text.substr(at, end + 1 - at);
        at = end + 1;
      }
    }
    const PatchDocument document = PatchFile::Parse(text + pair);
    // Morph keys make the parser build a snapshot pair, so snapshots must not be null.
    ASSERT_NE(document.snapshots, nullptr);
    ExpectMigrated(document.snapshots->a, e);
    ExpectMigrated(document.snapshots->b, e);
  }
}

// The patch holds values that older versions would change, an out-of-range gain, a changed id and
// a particular FM output set. At kPatchVersion the result must still equal SanitizePatch run on a
// copy.
TEST(PatchMigration, CurrentVersionIsOnlySanitised) {
  auto patch = std::make_unique<dsp::Patch>();
  patch->gain = 7.0f;
  patch->mod.route[0].destination = dsp::kControlWavetablePitch;
  patch->fm.output = {false, true, true, false};
  auto sanitised = std::make_unique<dsp::Patch>(*patch);
  dsp::SanitizePatch(*sanitised);
  MigratePatch(kPatchVersion, *patch);
  EXPECT_TRUE(*patch == *sanitised);
}

}  // namespace
}  // namespace vantorel::io
