#include "desktop/foundation/guarded_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "desktop/ends_in_time.h"

namespace vantorel::desktop {
namespace {

using namespace std::string_literals;

std::string Nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<n>";
  for (int i = 0; i < levels; ++i) text += "</n>";
  return text;
}

TEST(GuardedXml, StrictUtf8TakesWholeCharactersOnly) {
  struct Case {
    const char* what;
    std::string bytes;
    bool strict;
  };
  const Case cases[] = {
      {"nothing", "", true},
      {"ASCII with a zero byte", "a\0b"s, true},
      {"characters of two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9", true},
      {"the last character", "\xf4\x8f\xbf\xbf", true},
      {"a continuation byte alone", "a\x80", false},
      {"an overlong two-byte form", "\xc1\xbf", false},
      {"an overlong three-byte form", "\xe0\x9f\xbf", false},
      {"an encoded surrogate", "\xed\xa0\x80", false},
      {"above the last character", "\xf4\x90\x80\x80", false},
      {"a lead byte that never starts a character", "\xf5\x80\x80\x80", false},
      {"a lead byte at the very end", "<a>\xf4", false},
      {"a sequence cut short", "\xe2\x82", false},
      {"a lead byte followed by ASCII", "\xe2\x82z", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsStrictUtf8(c.bytes), c.strict);
  }
}

TEST(GuardedXml, ReadsWellFormedDocuments) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* root;
  };
  const Case cases[] = {
      {"an empty root", "<a/>", "a"},
      {"declaration, instructions and comments around the root",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?note <a> ?>\n<!-- <b> -->\n<r>x</r>\n"
       "<!-- after -->\n",
       "r"},
      {"a byte order mark", "\xef\xbb\xbf<a/>", "a"},
      {"both quotes and blanks around the equals sign", "<a b = 'x\"' c=\"y'\"\n/>", "a"},
      {"CDATA holding markup", "<a><![CDATA[<?x?> <!y> < z & ]]></a>", "a"},
      {"every reference the writer uses",
       "<a b=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x1F3B9;\">&#233;&#6;&amp;</a>", "a"},
      {"non-ASCII values and text", "<a v=\"\xe2\x82\xac\">\xf0\x9f\x8e\xb9</a>", "a"},
      {"markup characters inside an attribute value", "<a b=\"<!x> <y>\"/>", "a"},
      {"an end tag with blanks before its bracket", "<a><b></b ></a >", "a"},
      {"nesting at the limit", Nested(kMaxGuardedXmlDepth), "n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto root = ParseGuardedXml(c.bytes);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), juce::String::fromUTF8(c.root));
  }
}

// Whatever the framework writes reads back as the same tree, so no file the instrument saved is
// refused.
TEST(GuardedXml, ReadsBackWhatTheFrameworkWrites) {
  juce::String everyCharacter;
  for (juce::juce_wchar c = 1; c < 0x180; ++c)
    if (c != '\r') everyCharacter += juce::String::charToString(c);
  everyCharacter += juce::String::fromUTF8("\xe2\x99\xaf\xf0\x9f\x8e\xb9");

  juce::XmlElement root("Root");
  root.setAttribute("all", everyCharacter);
  root.setAttribute("empty", "");
  auto* child = root.createNewChildElement("Child");
  child->addTextElement(everyCharacter);
  child->createNewChildElement("Leaf")->setAttribute("q", "\"'<>&");
  root.createNewChildElement("Other")->addTextElement("x < y & z > w");

  for (const juce::String& text :
       {root.toString(), root.toString(juce::XmlElement::TextFormat().singleLine()),
        root.toString(juce::XmlElement::TextFormat().withoutHeader())}) {
    SCOPED_TRACE(text);
    const auto read = ParseGuardedXml(text);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isEquivalentTo(&root, false));
  }
}

TEST(GuardedXml, RefusesWhatIsNotOneWellFormedTree) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"nothing", ""},
      {"text without a root", "text"},
      {"blanks alone", " \n"},
      {"a lead byte at the very end", "<a>\xf4"},
      {"a lead byte without its continuation", "<a>\xf4</a>"},
      {"an overlong form", "<a>\xc0\xaf</a>"},
      {"a zero byte", "<a>\0</a>"s},
      {"a processing instruction followed by text", "<a><?\?>x"},
      {"a processing instruction before a child", "<a><?x?><b/></a>"},
      {"a processing instruction after the root", "<a/><?x?>"},
      {"a processing instruction between attributes", "<a <?x?> b=\"1\"/>"},
      {"a stray '<' before a child", "<a>< <b/></a>"},
      {"a stray '<' before an end tag", "<a>< </a>"},
      {"a blank after the root's '<'", "< a/>"},
      {"a document type", "<!DOCTYPE a><a/>"},
      {"a declaration inside the root", "<a><!ENTITY x \"y\"></a>"},
      {"an unquoted attribute", "<a b=1/>"},
      {"an attribute without value", "<a b/>"},
      {"attributes without a blank between them", "<a b=\"1\"c=\"2\"/>"},
      {"an unterminated value", "<a b=\"1/>"},
      {"an unterminated start tag", "<a b=\"1\""},
      {"an end tag of another element", "<a><b></a></b>"},
      {"an element left open", "<a><b></b>"},
      {"an end tag after the root", "<a></a></b>"},
      {"two roots", "<a/><b/>"},
      {"text after the root", "<a/>x"},
      {"CDATA outside the root", "<![CDATA[x]]><a/>"},
      {"an unknown entity", "<a>&a-b;</a>"},
      {"an unknown entity in a value", "<a b=\"&nbsp;\"/>"},
      {"a predefined entity in another case", "<a>&AMP;</a>"},
      {"an ampersand alone", "<a b=\"x&y\"/>"},
      {"a reference without semicolon", "<a>&#65</a>"},
      {"a reference without digits", "<a>&#;</a>"},
      {"a reference to zero", "<a>&#0;</a>"},
      {"a reference to a surrogate", "<a>&#xD800;</a>"},
      {"a reference beyond the last character", "<a>&#x110000;</a>"},
      {"a reference with a letter", "<a>&#1a;</a>"},
      {"an unterminated comment", "<a><!-- x</a>"},
      {"an unterminated comment before the root", "<!-- <a/>"},
      {"an unterminated instruction before the root", "<?xml <a/>"},
      {"an unterminated CDATA section", "<a><![CDATA[x</a>"},
      {"nesting one level too deep", Nested(kMaxGuardedXmlDepth + 1)},
      {"nesting of a hundred thousand levels", Nested(100000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(IsGuardedXml(c.bytes));
    EXPECT_EQ(ParseGuardedXml(c.bytes), nullptr);
  }
}

// The framework's parser alone reads each of these as a tree that says something other than the
// text: an element cut short, lost attributes or children, a misplaced element, or an entity's
// name as its text.
TEST(GuardedXml, RefusesWhatTheFrameworkAloneMisreads) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a stray '<' ends an element, a later unknown entity clears the error",
       "<r><q><s><t/>< </s><u k=\"&a-b;\"/></q></r>"},
      {"an unquoted attribute drops the rest of the element", "<a b=1><c/></a>"},
      {"a blank after '<' is skipped", "<a>< b/></a>"},
      {"end tags are not matched", "<a><b></a></b>"},
      {"text after the root is ignored", "<a/>garbage"},
      {"an unknown entity reads as its name", "<a>&a-b;</a>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(juce::parseXML(juce::String(c.bytes)), nullptr);
    EXPECT_EQ(ParseGuardedXml(c.bytes), nullptr);
  }
}

// A malformed reference passes the byte checks, but the parser notes an error for it and reads
// on; the noted error alone refuses the text.
TEST(GuardedXml, AnyErrorTheParserNotesRefusesTheText) {
  const std::string text = "<a>&#0000000000065;</a>";
  EXPECT_TRUE(IsGuardedXml(text));
  juce::XmlDocument document{juce::String(text)};
  EXPECT_NE(document.getDocumentElement(), nullptr);
  EXPECT_TRUE(document.getLastParseError().isNotEmpty());
  EXPECT_EQ(ParseGuardedXml(text), nullptr);
}

// The parser loops for ever on a processing instruction followed by text inside an element; the
// guard refuses it before the parser sees it.
TEST(GuardedXml, AnInstructionInsideAnElementEndsInTime) {
  for (const char* text : {"<a><?\?>x", "<a>t<?p?>x</a>"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(test::EndsInTime(
        [bytes = std::string(text)] { return ParseGuardedXml(bytes) == nullptr; }));
  }
}

TEST(GuardedXml, AFrameworkStringIsCheckedUpToItsEnd) {
  EXPECT_NE(ParseGuardedXml(juce::String("<a b=\"1\"/>")), nullptr);
  const std::string bytes = "<a>\xf4";
  EXPECT_EQ(ParseGuardedXml(juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()))),
            nullptr);
}

class ReadBoundedFileTest : public ::testing::Test {
 protected:
  ReadBoundedFileTest() : folder_(juce::File::createTempFile("vantorel-guarded-xml")) {
    folder_.createDirectory();
  }
  ~ReadBoundedFileTest() override { folder_.deleteRecursively(); }
  juce::File folder_;
};

TEST_F(ReadBoundedFileTest, GivesEveryByteOfAFileUpToTheLimit) {
  const std::string bytes = "<a>\xf4\0\xff</a>"s;
  const juce::File file = folder_.getChildFile("f.xml");
  ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
  const auto limit = static_cast<std::int64_t>(bytes.size());
  EXPECT_EQ(ReadBoundedFile(file, limit), bytes);
  EXPECT_EQ(ReadBoundedFile(file, limit - 1), std::nullopt);
  EXPECT_EQ(ReadBoundedFile(folder_.getChildFile("missing.xml"), limit), std::nullopt);
  EXPECT_EQ(ReadBoundedFile(folder_, limit), std::nullopt);
  EXPECT_EQ(ReadBoundedFile(juce::File(), limit), std::nullopt);
  const juce::File endless = folder_.getChildFile("endless.xml");
  ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(endless, true));
  EXPECT_EQ(ReadBoundedFile(endless, limit), std::nullopt);
}

}  // namespace
}  // namespace vantorel::desktop
