/*
 * Tests the session text that carries plugin state: a header line, a settings line of eight
 * fields, then length-prefixed blocks. MessageOf turns a parse failure into its message and
 * returns an empty string on success. Blocks and WithSettings rebuild a text around a chosen
 * settings line so each field's parsing can be probed. The tests check an exact round trip,
 * clamping of settings, the message for each kind of unreadable input, and that the A and B
 * endpoints come only from their own blocks.
 */
#include "plugin/session_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "io/patch_document.h"
#include "io/patch_file.h"

namespace vantorel::plugin {
namespace {

std::string MessageOf(std::string_view text) {
  try {
    // Only runtime_error is caught; any other exception escapes and fails the test.
    ParseSession(text);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// Everything after the settings line of a serialised session.
std::string Blocks(const Session& session) {
  const std::string text = SerializeSession(session);
  const auto first = text.find('\n');
  const auto second = text.find('\n', first + 1);
  // The text after the second newline is everything past the header and settings lines.
  return text.substr(second + 1);
}

std::string WithSettings(const std::string& settings, const Session& session = {}) {
  return std::string(kSessionHeader) + "\n" + settings + "\n" + Blocks(session);
}

TEST(SessionText, DefaultSessionWritesItsSettingsLine) {
  const std::string text = SerializeSession(Session{});
  // rfind at position 0 is a prefix check.
  EXPECT_EQ(text.rfind("VANTOREL_AU_STATE 1\n1 0 0 1 1280 800 4 0\n", 0), 0u);
}

TEST(SessionText, RoundTripKeepsEveryField) {
  Session session;
  session.hostSync = false;
  session.latch = true;
  session.morph = 1.0f / 3.0f;
  session.view = 5;
  session.width = 2000;
  session.height = 1000;
  session.octave = 2;
  session.keyboardShown = true;
  session.name = "Night = Glass\\n";
  session.tags = {"pad", "warm"};
  session.patch.gain = 0.5f;
  session.a.filter.cutoff = 300.0f;
  session.b.filter.cutoff = 9000.0f;
  const std::string text = SerializeSession(session);
  // 1/3 as a float is written with nine significant digits, enough to read back the identical
  // float.
  EXPECT_NE(text.find(" 0.333333343 "), std::string::npos);

  const Session back = ParseSession(text);
  EXPECT_EQ(SerializeSession(back), text);
  EXPECT_FALSE(back.hostSync);
  EXPECT_TRUE(back.latch);
  EXPECT_EQ(back.name, session.name);
  EXPECT_EQ(back.tags, session.tags);
  EXPECT_FLOAT_EQ(back.a.filter.cutoff, 300.0f);
  EXPECT_FLOAT_EQ(back.b.filter.cutoff, 9000.0f);
}

TEST(SessionText, SettingsAreClampedAndLenient) {
  // The fields are hostSync, latch, morph, view, width, height, octave and keyboardShown. Nonzero
  // integers read as true, and morph 1.5 clamps to 1. View 9 clamps to 6, width to 2400, height up
  // to 640 and octave up to 1.
  const Session back = ParseSession(WithSettings("2\t0  1.5 9 5000 100 0 3"));
  EXPECT_TRUE(back.hostSync);
  EXPECT_TRUE(back.keyboardShown);
  EXPECT_EQ(back.morph, 1.0f);
  EXPECT_EQ(back.view, 6);
  EXPECT_EQ(back.width, 2400);
  EXPECT_EQ(back.height, 640);
  EXPECT_EQ(back.octave, 1);
  EXPECT_EQ(ParseSession(WithSettings("1 0 -0.25 1 1280 800 4 0")).morph, 0.0f);
  // Each field is extracted after skipping white space of any kind, and a sign ends a number.
  const Session glued = ParseSession(WithSettings("1\n0\n0.5-1 1280 800 4 0"));
  // In "0.5-1" the sign ends the morph at 0.5, and the view of -1 is clamped up to 0.
  EXPECT_EQ(glued.morph, 0.5f);
  EXPECT_EQ(glued.view, 0);
}

TEST(SessionText, RefusesWhatItCannotRead) {
  const std::string blocks = Blocks(Session{});
  const std::string good = WithSettings("1 0 0 1 1280 800 4 0");
  struct Case {
    std::string text;
    const char* message;
  };
  // A CRLF header counts as unsupported, and a trailing space or junk in any field is invalid. An
  // infinite or NaN morph has its own message, while 1e300 overflows a float and 4294967296 is one
  // past the largest 32-bit unsigned value. Length lines must be plain numbers with no trailing
  // space. A block shorter than its declared length is truncated, and an extra newline after the
  // last block is trailing. The all-'x' text gets the size message, so size is checked before the
  // header.
  const Case cases[] = {
      {"", kUnsupportedStateMessage},
      {"VANTOREL_AU_STATE 2\n", kUnsupportedStateMessage},
      {"VANTOREL_AU_STATE 1\r\n1 0 0 1 1280 800 4 0\n" + blocks, kUnsupportedStateMessage},
      {WithSettings("1 0 0 1 1280 800 4 0 "), kInvalidSettingsMessage},
      {WithSettings("1 0 x 1 1280 800 4 0"), kInvalidSettingsMessage},
      {WithSettings("1 0 0 1 1280 800 4 x"), kInvalidSettingsMessage},
      {WithSettings("1 0 inf 1 1280 800 4 0"), kInvalidMorphMessage},
      {WithSettings("1 0 -nan 1 1280 800 4 0"), kInvalidMorphMessage},
      {WithSettings("1 0 1e300 1 1280 800 4 0"), kInvalidSettingsMessage},
      {WithSettings("1 0 0.5x 1 1280 800 4 0"), kInvalidSettingsMessage},
      {WithSettings("4294967296 0 0 1 1280 800 4 0"), kInvalidSettingsMessage},
      {"VANTOREL_AU_STATE 1\n1 0 0 1 1280 800 4 0\n4194305\n", kInvalidLengthMessage},
      {"VANTOREL_AU_STATE 1\n1 0 0 1 1280 800 4 0\nabc\n", kInvalidLengthMessage},
      {"VANTOREL_AU_STATE 1\n1 0 0 1 1280 800 4 0\n10 \n", kInvalidLengthMessage},
      {"VANTOREL_AU_STATE 1\n1 0 0 1 1280 800 4 0\n10\nabcde", kTruncatedStateMessage},
      {good + "\n", kTrailingStateMessage},
      {std::string(kMaxSessionTextBytes + 1, 'x'), kStateTooLargeMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(MessageOf(c.text), c.message);
  }
  EXPECT_EQ(MessageOf(good), "");
}

TEST(SessionText, EndpointsComeOnlyFromTheirOwnBlocks) {
  io::PatchDocument current;
  current.name = "WITH PAIR";
  current.snapshots = std::make_shared<io::PatchSnapshots>();
  current.snapshots->a.gain = 0.9f;
  current.snapshots->position = 0.7f;
  // This patch block carries embedded snapshots whose A gain and position differ from the
  // session's own endpoints and morph.
  const std::string block = io::PatchFile::Serialize(current);

  Session session;
  session.a.gain = 0.1f;
  session.b.gain = 0.2f;
  const std::string text = SerializeSession(session);
  const auto first_block = text.find('\n', text.find('\n') + 1) + 1;
  const auto length_end = text.find('\n', first_block);
  const std::size_t old_length = std::stoull(text.substr(first_block, length_end - first_block));
  const std::string replaced = text.substr(0, first_block) + std::to_string(block.size()) + "\n" +
                               block + text.substr(length_end + 1 + old_length);

  const Session back = ParseSession(replaced);
  EXPECT_EQ(back.name, "WITH PAIR");
  EXPECT_FLOAT_EQ(back.a.gain, 0.1f);
  EXPECT_FLOAT_EQ(back.b.gain, 0.2f);
  // The morph comes from the settings line, so the embedded snapshot position 0.7 is not used.
  EXPECT_EQ(back.morph, 0.0f);
}

}  // namespace
}  // namespace vantorel::plugin
