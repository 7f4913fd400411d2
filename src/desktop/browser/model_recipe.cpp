/*
 * Converts a Recipe to and from a line-based text form. Serialize writes a version-1 header, the
 * four quoted fields, then each section line followed by its control lines. Parse reads that shape
 * back, checking sizes, ids, macro names and the patch name as it goes, and throws
 * std::runtime_error with one fixed message at the first problem. The helpers in the anonymous
 * namespace each read one field, so every line is read whole or rejected.
 */
#include "desktop/browser/model_recipe.h"

#include <iomanip>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "core/number_text.h"

namespace vantorel::desktop::modelling {
namespace {

// Every rejection goes through here, so Parse leaves by exception and never returns a half-filled
// Recipe.
[[noreturn]] void Fail(const char* message) {
  throw std::runtime_error(message);
}

// A line's fields use the standard quoting (double quotes, backslash escape); an unquoted field
// is one word.
bool ReadQuoted(std::istream& in, std::string& out) {
  // Cleared first so that a failed read leaves no text from an earlier field in the output.
  out.clear();
  return static_cast<bool>(in >> std::quoted(out));
}

// The next white-space separated field as one whole number of the type's range; a field that is
// not exactly that (a sign on an unsigned id, "5x", a value beyond the range) fails the read
// rather than being wrapped or cut.
template <typename T>
bool ReadNumber(std::istream& in, T& value) {
  std::string field;
  // Reading the field as text first means "5x" is seen whole and refused, where a direct
  // extraction into a number would stop at 5 and leave x behind.
  if (!(in >> field)) return false;
  const std::optional<T> read = core::ReadWholeNumberAs<T>(field);
  if (!read) return false;
  value = *read;
  return true;
}

// Only white space may follow a line's last field.
void ExpectLineEnd(std::istream& in) {
  in >> std::ws;
  // Trailing words fail here, so a control line with a fifth field is refused rather than having
  // the extra word dropped.
  if (in.peek() != std::char_traits<char>::eof()) Fail(kRecipeUnexpectedDataMessage);
}

bool IsSiblingPatchName(const std::string& patch) {
  static constexpr std::string_view kEnding = ".vantorel";
  // Any slash, colon or backslash is refused, so "sounds/cello.vantorel" and "C:cello.vantorel"
  // fail while "cello.vantorel" passes.
  if (patch.find_first_of("/:\\") != std::string::npos) return false;
  if (patch.size() < kEnding.size()) return false;
  // Only the ending is compared, and the comparison is case-sensitive, so "cello.VANTOREL" and
  // "cello.vnmodel" both fail.
  return std::string_view(patch).substr(patch.size() - kEnding.size()) == kEnding;
}

}  // namespace

std::string Recipe::Serialize() const {
  std::ostringstream out;
  // Each text value is written with std::quoted, so a title holding spaces or quotes reads back as
  // one field; Parse accepts the four named fields in any order.
  out << kRecipeHeaderWord << " 1\n";
  out << "name " << std::quoted(name) << '\n';
  out << "patch " << std::quoted(patch) << '\n';
  out << "description " << std::quoted(description) << '\n';
  out << "note " << std::quoted(note) << '\n';
  for (const Section& section : sections) {
    out << "section " << std::quoted(section.title) << ' ' << std::quoted(section.description)
        << '\n';
    for (const Control& control : section.controls) {
      out << "control " << static_cast<unsigned>(control.id) << ' ' << std::quoted(control.label)
          << ' ' << std::quoted(control.description) << ' ' << std::quoted(control.macro) << '\n';
    }
  }
  return out.str();
}

Recipe Recipe::Parse(std::string_view text) {
  // The size limit is checked before the text is copied into the stream.
  if (text.size() > kMaxRecipeBytes) Fail(kRecipeTooLargeMessage);
  std::istringstream lines{std::string(text)};
  std::string line;
  if (!std::getline(lines, line)) Fail(kRecipeEmptyMessage);
  {
    std::istringstream header(line);
    std::string word;
    int version = 0;
    // The header must be exactly the header word followed by version 1; "VANTOREL_MODEL 2" fails,
    // and so does a header with no number.
    if (!(header >> word) || !ReadNumber(header, version) || word != kRecipeHeaderWord ||
        version != 1)
      Fail(kRecipeUnsupportedMessage);
  }

  Recipe recipe;
  std::set<std::string> seenFields;
  // Ids must be unique across the whole recipe, not only within one section.
  std::set<unsigned> usedIds;
  std::size_t controlCount = 0;
  while (std::getline(lines, line)) {
    // Only truly empty lines and lines starting with # are skipped; a line of spaces gets an empty
    // keyword and fails in the field branch.
    if (line.empty() || line.front() == '#') continue;
    std::istringstream in(line);
    std::string keyword;
    in >> keyword;
    if (keyword == "section") {
      Section section;
      if (!ReadQuoted(in, section.title) || !ReadQuoted(in, section.description))
        Fail(kRecipeSectionMessage);
      if (section.title.empty() || section.title.size() > kMaxRecipeTitleBytes ||
          section.description.size() > kMaxRecipeDescriptionBytes ||
          recipe.sections.size() >= kMaxRecipeSections)
        Fail(kRecipeSectionSizeMessage);
      ExpectLineEnd(in);
      recipe.sections.push_back(std::move(section));
    } else if (keyword == "control") {
      // A control joins the last section read, so a control that comes before any section has
      // nowhere to go.
      if (recipe.sections.empty()) Fail(kRecipeControlMessage);
      unsigned long id = 0;
      Control control;
      if (!ReadNumber(in, id) || !ReadQuoted(in, control.label) ||
          !ReadQuoted(in, control.description) || !ReadQuoted(in, control.macro))
        Fail(kRecipeControlMessage);
      // The bound check runs before the narrowing casts, so an id too large for unsigned is
      // refused instead of wrapping to a smaller id.
      if (id >= dsp::kControlCount || usedIds.count(static_cast<unsigned>(id)) != 0 ||
          controlCount >= kMaxRecipeControls)
        Fail(kRecipeControlIdMessage);
      control.id = static_cast<dsp::ControlId>(id);
      if (dsp::DescriptorFor(control.id) == nullptr || control.label.empty() ||
          control.label.size() > kMaxRecipeTitleBytes ||
          control.description.size() > kMaxRecipeDescriptionBytes)
        Fail(kRecipeControlDescriptionMessage);
      if (control.macro.size() > kMaxRecipeMacroBytes) Fail(kRecipeMacroBindingMessage);
      // The macro name is what ties a relative macro control to the patch's macro. A macro control
      // with an empty name fails, and a plain control that carries any name fails too.
      if (IsRelativeMacro(static_cast<unsigned>(id)) && control.macro.empty())
        Fail(kRecipeMacroNameMessage);
      if (!IsRelativeMacro(static_cast<unsigned>(id)) && !control.macro.empty())
        Fail(kRecipeMacroBindingMessage);
      ExpectLineEnd(in);
      usedIds.insert(static_cast<unsigned>(id));
      ++controlCount;
      recipe.sections.back().controls.push_back(std::move(control));
    } else {
      // The keyword counts as given before its value is read, so a broken repeat still fails
      // as a repeat.
      if (!seenFields.insert(keyword).second) Fail(kRecipeFieldMessage);
      std::string value;
      if (!ReadQuoted(in, value) || value.size() > kMaxRecipeFieldBytes) Fail(kRecipeFieldMessage);
      if (keyword == "name") {
        recipe.name = std::move(value);
      } else if (keyword == "patch") {
        recipe.patch = std::move(value);
      } else if (keyword == "description") {
        recipe.description = std::move(value);
      } else if (keyword == "note") {
        recipe.note = std::move(value);
      } else {
        Fail(kRecipeUnknownFieldMessage);
      }
      ExpectLineEnd(in);
    }
  }

  // These checks wait for the end because the four named fields may come in any order and at any
  // point in the file.
  if (recipe.name.empty() || recipe.patch.empty() || recipe.sections.empty() || controlCount == 0)
    Fail(kRecipeIncompleteMessage);
  if (!IsSiblingPatchName(recipe.patch)) Fail(kRecipeSiblingMessage);
  for (const Section& section : recipe.sections) {
    // The total control count cannot catch a section left empty while other sections have
    // controls, so each section is checked on its own.
    if (section.controls.empty()) Fail(kRecipeEmptySectionMessage);
  }
  return recipe;
}

}  // namespace vantorel::desktop::modelling
