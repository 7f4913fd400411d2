#include "desktop/foundation/guarded_xml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "desktop/ends_in_time.h"
#include "desktop/heavy_layouts.h"
#include "desktop/hostile_xml.h"

namespace vantorel::desktop {
namespace {

using namespace std::string_literals;

std::string ManyAttributes(int count) {
  std::string text = "<a";
  for (int i = 0; i < count; ++i) text += " n" + std::to_string(i) + "=\"\"";
  return text + "/>";
}

// A document of `elements` distinct element names (n0 the root, n1 and on its children) and
// `attributes` distinct attribute names (a0 and on, two hundred to an element of the root's).
std::string DistinctNames(int elements, int attributes) {
  std::string text = "<n0>";
  for (int i = 1; i < elements; ++i) text += "<n" + std::to_string(i) + "/>";
  for (int i = 0; i < attributes; ++i) {
    if (i % 200 == 0) text += i == 0 ? "<n0" : "/><n0";
    text += " a" + std::to_string(i) + "=\"\"";
  }
  if (attributes > 0) text += "/>";
  return text + "</n0>";
}

// `count` names, each used by an element and by an attribute of it.
std::string SharedNames(int count) {
  std::string text = "<n0 n0=\"\">";
  for (int i = 1; i < count; ++i)
    text += "<n" + std::to_string(i) + " n" + std::to_string(i) + "=\"\"/>";
  return text + "</n0>";
}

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
       "<a b=\"&amp;&lt;&gt;&quot;&apos;&#10;&#9;&#13;&#x1F3B9;\">&#233;&#65533;&amp;</a>", "a"},
      {"non-ASCII values and text", "<a v=\"\xe2\x82\xac\">\xf0\x9f\x8e\xb9</a>", "a"},
      {"markup characters but '<' inside an attribute value", "<a b=\"!x> y> ]]> -->\"/>", "a"},
      {"an encoding other than UTF-8 declared", "<?xml version=\"1.0\" encoding=\"latin1\"?><a/>",
       "a"},
      {"the most attributes an element may have", ManyAttributes(kMaxGuardedXmlAttributes), "a"},
      {"an end tag with blanks before its bracket", "<a><b></b ></a >", "a"},
      {"nesting at the limit", Nested(kMaxGuardedXmlDepth), "n"},
      {"the most element names", DistinctNames(kMaxGuardedXmlNames, 0), "n0"},
      {"the most names, elements and attributes together",
       DistinctNames(kMaxGuardedXmlNames / 2, kMaxGuardedXmlNames / 2), "n0"},
      {"the most names, each used by an element and an attribute", SharedNames(kMaxGuardedXmlNames),
       "n0"},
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
    if (c != '\r' && IsXmlCharacter(c)) everyCharacter += juce::String::charToString(c);
  for (const juce::juce_wchar c : {0xd7ff, 0xe000, 0xfffd, 0x10000, 0x10ffff})
    everyCharacter += juce::String::charToString(c);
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
      {"a byte order mark inside a name", test::kByteOrderMarkInAName},
      {"a '<' inside an attribute value", "<a b=\"<y>\"/>"},
      {"a reference to a character XML cannot hold", "<a>&#6;</a>"},
      {"a reference to U+FFFF", "<a b=\"&#xFFFF;\"/>"},
      {"the bytes of U+FFFE", "<a>\xef\xbf\xbe</a>"},
      {"a control character as it is", "<a>\x01</a>"},
      {"an attribute given twice", "<a b=\"1\" b=\"2\"/>"},
      {"an external document type", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>"},
      {"a document type after the declaration", "<?xml version=\"1.0\"?><!DOCTYPE a []><a/>"},
      {"a processing instruction inside a child", "<a><b><?x?></b></a>"},
      {"one attribute more than an element may have", ManyAttributes(kMaxGuardedXmlAttributes + 1)},
      {"one element name too many", DistinctNames(kMaxGuardedXmlNames + 1, 0)},
      {"one attribute name too many", DistinctNames(1, kMaxGuardedXmlNames)},
      {"one name too many, elements and attributes together",
       DistinctNames(kMaxGuardedXmlNames / 2, kMaxGuardedXmlNames / 2 + 1)},
      {"a byte order mark after the first", "\xef\xbb\xbf\xef\xbb\xbf<a/>"},
      {"UTF-16 with its byte order mark", "\xff\xfe<\0a\0/\0>\0"s},
      {"UTF-16 without a byte order mark", "<\0a\0/\0>\0"s},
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

// The texts below are well formed, and the framework's parser reads each of them; the guarded
// reading gives the same tree: attributes in order, character data between tags as one text
// element kept with its blanks, blank-only runs dropped, comments left out of the text around
// them, references resolved and line ends read as line feeds.
TEST(GuardedXml, BuildsTheTreeTheFrameworkBuilds) {
  const char* const texts[] = {
      "<a z=\"1\" b=\"2\" m=\"3\"/>",
      "<a>\n  <b/>\n  <c>text</c>\n</a>",
      "<a>  x  <b/> y\n</a>",
      "<a><b>x</b>y<c/>z</a>",
      "<a>x<!-- c -->y <!-- d --> </a>",
      "<a> <!-- only a comment --> </a>",
      "<a>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#x1F3B9;</a>",
      "<a>&#32;&#10;<b/>&#9;</a>",
      "<a>line\r\nnext\rlast</a>",
      "<a b=\"&#10;&#9;&#13;&lt;\" c='\"'/>",
      "<a>\xc2\xa0<b/>\xe2\x80\x83</a>",
      "<n:a xmlns:n=\"urn:x\"><n:b n:c=\"1\"/></n:a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<a/>\n<!-- d -->\n",
      "<a>x > y ]] z</a>",
      "<a>\t</a>",
      "<a.b-c_d e=\"\xe2\x82\xac\"/>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto framework = juce::parseXML(juce::String::fromUTF8(text));
    ASSERT_NE(framework, nullptr);
    const auto guarded = ParseGuardedXml(std::string(text));
    ASSERT_NE(guarded, nullptr);
    EXPECT_TRUE(guarded->isEquivalentTo(framework.get(), false))
        << guarded->toString() << "\nis not\n"
        << framework->toString();
  }
}

// A CDATA section is character data: it joins the text around it into one text element, and a
// blank one adds nothing. The framework's parser makes an element of each section, a tree its
// writer cannot give back: its text elements come out as one run and read back as one.
TEST(GuardedXml, CdataSectionsJoinTheTextAroundThem) {
  struct Case {
    const char* text;
    int children;
    const char* subText;
  };
  const Case cases[] = {
      {"<a>x<![CDATA[<y> & ]]>z</a>", 1, "x<y> & z"},
      {"<a><![CDATA[ ]]></a>", 0, ""},
      {"<a> <![CDATA[]]> <b/> <![CDATA[q]]></a>", 2, " q"},
      {"<a><![CDATA[a\r\nb]]></a>", 1, "a\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto root = ParseGuardedXml(std::string(c.text));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNumChildElements(), c.children);
    EXPECT_EQ(root->getAllSubText(), c.subText);
    const auto again = ParseGuardedXml(root->toString());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isEquivalentTo(root.get(), false));
  }
}

// The framework's parser notes an error for a reference with leading zeros; XML reads it as the
// character it names.
TEST(GuardedXml, AReferenceWithLeadingZerosIsItsCharacter) {
  const auto root = ParseGuardedXml(std::string("<a>&#0000000000065;</a>"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getAllSubText(), "A");
}

// Characters XML cannot hold come out of the framework's writer as references no conforming
// parser reads; the instrument's writers leave them out.
TEST(GuardedXml, KnowsWhichCharactersXmlCanHold) {
  struct Case {
    juce::juce_wchar c;
    bool held;
  };
  const Case cases[] = {
      {0x0, false},      {0x1, false},    {0x8, false},    {0x9, true},     {0xa, true},
      {0xb, false},      {0xc, false},    {0xd, true},     {0x1f, false},   {0x20, true},
      {0x7f, true},      {0xd7ff, true},  {0xd800, false}, {0xdfff, false}, {0xe000, true},
      {0xfffd, true},    {0xfffe, false}, {0xffff, false}, {0x10000, true}, {0x10ffff, true},
      {0x110000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(IsXmlCharacter(c.c), c.held);
  }
  const juce::String mixed = juce::String::fromUTF8(
      "a\x01"
      "b\tc\x1f\xef\xbf\xbf"
      "d");
  EXPECT_FALSE(HoldsOnlyXmlCharacters(mixed));
  EXPECT_EQ(WithXmlCharactersOnly(mixed), "ab\tcd");
  EXPECT_TRUE(HoldsOnlyXmlCharacters(WithXmlCharactersOnly(mixed)));
  EXPECT_EQ(WithXmlCharactersOnly("plain"), "plain");
}

// Wide documents build in time: children and attributes are linked without walking the list
// built so far for each one (the most children a document may hold would take seconds that way).
TEST(GuardedXml, WideDocumentsBuildInTime) {
  constexpr int kChildren = kMaxGuardedXmlNodes - 1;
  std::string children = "<a>";
  for (int i = 0; i < kChildren; ++i) children += "<b/>";
  children += "</a>";
  EXPECT_TRUE(test::EndsInTime([children] {
    const auto root = ParseGuardedXml(children);
    return root != nullptr && root->getNumChildElements() == kChildren;
  }));
  std::string attributes;
  for (int i = 0; i < 4000; ++i) attributes += ManyAttributes(kMaxGuardedXmlAttributes) + "\n";
  attributes = "<r>" + attributes + "</r>";
  EXPECT_TRUE(test::EndsInTime([attributes] { return ParseGuardedXml(attributes) != nullptr; }));
}

// The framework keeps every element and attribute name in one sorted array that shifts on each
// new name, so a document of a few hundred thousand distinct names took seconds to read and left
// every later reading slower. Such a document is refused as soon as its names pass the bound.
TEST(GuardedXml, ADocumentOfManyDistinctNamesIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"240,000 element names", DistinctNames(240000, 0)},
      {"200,000 attribute names", DistinctNames(1, 200000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Within a layout file's bound, so only the names can refuse it.
    EXPECT_LT(c.bytes.size(), std::size_t{4} * 1024 * 1024);
    EXPECT_TRUE(test::EndsInTime([bytes = c.bytes] { return ParseGuardedXml(bytes) == nullptr; },
                                 std::chrono::seconds(1)));
  }
}

// A root holding `elements` empty elements, each after a run of text when `texts` is set and
// after a line break and indentation (which build nothing) when it is not, then `tail`.
std::string RootWithChildren(int elements, bool texts, const std::string& tail = "\n") {
  std::string text = "<r v=\"1\">";
  for (int i = 0; i < elements; ++i) text += texts ? "x<a/>" : "\n  <a/>";
  return text + tail + "</r>";
}

TEST(GuardedXml, ElementsAndTextsAreCountedUpToTheirBound) {
  struct Case {
    const char* what;
    std::string bytes;
    int children;  // of the root once read; -1: refused for its size
  };
  constexpr int kBound = kMaxGuardedXmlNodes;
  constexpr int kPairs = (kBound - 2) / 2;
  const Case cases[] = {
      // The root counts as one.
      {"elements up to the bound", RootWithChildren(kBound - 1, false), kBound - 1},
      {"one element past the bound", RootWithChildren(kBound, false), -1},
      {"texts and elements up to the bound", RootWithChildren(kPairs, true, "x"), 2 * kPairs + 1},
      {"one element past the bound after texts", RootWithChildren(kPairs, true, "x<a/>"), -1},
      {"one text past the bound", RootWithChildren(kBound - 1, false, "x"), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GuardedXmlReading reading = ReadGuardedXml(c.bytes);
    ASSERT_NE(reading.root, nullptr);
    EXPECT_EQ(reading.root->getTagName(), "r");
    EXPECT_EQ(reading.root->getStringAttribute("v"), "1");
    EXPECT_EQ(reading.tooManyNodes, c.children < 0);
    if (c.children < 0) {
      // Only the root's own element is kept to tell what was refused.
      EXPECT_EQ(reading.root->getNumChildElements(), 0);
      EXPECT_EQ(ParseGuardedXml(c.bytes), nullptr);
    } else {
      EXPECT_EQ(reading.root->getNumChildElements(), c.children);
      EXPECT_NE(ParseGuardedXml(c.bytes), nullptr);
    }
  }
}

// Past the bound nothing more is built, but the rest of the document is still read: whatever
// would refuse a smaller document refuses it whole.
TEST(GuardedXml, PastTheBoundTheRestIsStillChecked) {
  const std::string start = RootWithChildren(kMaxGuardedXmlNodes, false, "");
  const std::string body = start.substr(0, start.size() - 4);  // without "</r>"
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"an element left open", body},
      {"a stray bracket", body + "< </r>"},
      {"an instruction inside the root", body + "<?x?></r>"},
      {"nesting too deep", body + Nested(kMaxGuardedXmlDepth) + "</r>"},
      {"a name too many", body + DistinctNames(kMaxGuardedXmlNames + 1, 0) + "</r>"},
      {"an unknown entity", body + "&x;</r>"},
      {"an element after the root", body + "</r><b/>"},
  };
  ASSERT_TRUE(ReadGuardedXml(start).tooManyNodes);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const GuardedXmlReading reading = ReadGuardedXml(c.bytes);
    EXPECT_EQ(reading.root, nullptr);
    EXPECT_FALSE(reading.tooManyNodes);
  }
}

// The largest file of the instrument, a million runs of text between empty elements: refused as
// soon as the bound is passed, and the rest only read.
TEST(GuardedXml, ADocumentOfManyElementsAndTextsIsRefusedAtOnce) {
  constexpr std::size_t kFourMebibytes = std::size_t{4} * 1024 * 1024;
  std::string elements = "<r>";
  while (elements.size() + 8 <= kFourMebibytes) elements += "<a/>";
  elements += "</r>";
  for (const std::string& bytes : {test::TextRunsFile(), elements}) {
    EXPECT_LE(bytes.size(), kFourMebibytes);
    EXPECT_TRUE(test::EndsInTime(
        [bytes] {
          const GuardedXmlReading reading = ReadGuardedXml(bytes);
          return reading.tooManyNodes && reading.root != nullptr &&
                 reading.root->getNumChildElements() == 0;
        },
        std::chrono::seconds(1)));
  }
}

// The parser loops for ever on a processing instruction followed by text inside an element; the
// guard refuses it before the parser sees it.
TEST(GuardedXml, AnInstructionInsideAnElementEndsInTime) {
  for (const std::string& text : {std::string("<a><?\?>x"), std::string("<a>t<?p?>x</a>")}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(test::EndsInTime(
        [bytes = std::string(text)] { return ParseGuardedXml(bytes) == nullptr; }));
  }
}

// The framework's parser never returns on an element whose name holds a byte order mark; the
// guarded reading refuses it at once.
TEST(GuardedXml, AByteOrderMarkInsideANameIsRefusedAtOnce) {
  EXPECT_TRUE(
      test::EndsInTime([] { return ParseGuardedXml(test::kByteOrderMarkInAName) == nullptr; }));
}

TEST(GuardedXml, AFrameworkStringIsCheckedUpToItsEnd) {
  EXPECT_NE(ParseGuardedXml(juce::String("<a b=\"1\"/>")), nullptr);
  const std::string bytes = "<a>\xf4";
  EXPECT_EQ(ParseGuardedXml(juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()))),
            nullptr);
}

// Every number of an attribute is exactly one number or refused: never its leading digits, 0 for
// a word, the nearest end of a range, or an overflow of the framework's own readers.
TEST(GuardedXml, ReadsNumbersOfAttributesAsOneNumberOrNotAtAll) {
  struct Case {
    const char* text;  // nullptr: no attribute
    std::optional<int> whole;
    std::optional<double> number;
  };
  constexpr int kMin = std::numeric_limits<int>::min();
  const Case cases[] = {
      {nullptr, -7, -7.0},
      {"42", 42, 42.0},
      {" 42 ", 42, 42.0},
      {" \t 200px", std::nullopt, std::nullopt},
      {"-0.5", std::nullopt, -0.5},
      {"+5", 5, 5.0},
      {"tall", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-2147483648", kMin, -2147483648.0},
      {"2147483648", std::nullopt, 2147483648.0},
      {"4294967297", std::nullopt, 4294967297.0},
      {"-99999999999999999999999", std::nullopt, -1e23},
      {"1e400", std::nullopt, std::nullopt},
      {"1e-400", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"-inf", std::nullopt, std::nullopt},
      {"5e000000000000000000001", 50, 50.0},
      {"2e999999999", std::nullopt, std::nullopt},
      {"0e9999999999", 0, 0.0},
      {"00000000000148882606e40092022784", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "missing" : c.text);
    juce::XmlElement element("e");
    if (c.text != nullptr) element.setAttribute("v", c.text);
    EXPECT_EQ(ReadWholeAttribute(element, "v", -7), c.whole);
    EXPECT_EQ(ReadDoubleAttribute(element, "v", -7.0), c.number);
  }
}

// A number applied as a whole one reads as the number written, whatever its spelling, or not at
// all: never as another whole number.
TEST(GuardedXml, ReadsAWholeNumberAsTheNumberWrittenOrNotAtAll) {
  struct Case {
    const char* text;  // nullptr: no attribute
    std::optional<int> whole;
  };
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const Case cases[] = {
      {nullptr, -7},
      {"42", 42},
      {"1.6e2", 160},
      {"0.0002e6", 200},
      {" \t 200px", std::nullopt},
      {"-0", 0},
      {"tall", std::nullopt},
      {"5e000000000000000000001", 50},
      {"-2147483648", kMin},
      {"2147483647", kMax},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"2147483647e-7", std::nullopt},
      {"2999999999e-7", std::nullopt},
      {"160.5", std::nullopt},
      {"1e400", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "missing" : c.text);
    juce::XmlElement element("e");
    if (c.text != nullptr) element.setAttribute("v", c.text);
    EXPECT_EQ(ReadWholeAttribute(element, "v", -7), c.whole);
  }
}

TEST(GuardedXml, ReadsTheWholeNumberOfATextOrNothing) {
  EXPECT_EQ(ReadIntText("3\n"), 3);
  EXPECT_EQ(ReadIntText(" +7 \r\n"), 7);
  EXPECT_EQ(ReadIntText("2.0"), 2);
  EXPECT_EQ(ReadIntText("  2 and more"), std::nullopt);
  EXPECT_EQ(ReadIntText("x"), std::nullopt);
  EXPECT_EQ(ReadIntText(""), std::nullopt);
  EXPECT_EQ(ReadIntText("-2147483648"), std::numeric_limits<int>::min());
  EXPECT_EQ(ReadIntText("-99999999999999999999999"), std::nullopt);
  EXPECT_EQ(ReadIntText("4294967297"), std::nullopt);
  EXPECT_EQ(ReadIntText("1e99999999999"), std::nullopt);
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
