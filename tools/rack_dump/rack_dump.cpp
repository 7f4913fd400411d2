// Writes where the rack arrangement puts the racks, modules and control items of a sample main
// board at three widths: a text listing (rack-arrangement.txt) and a drawing of the same
// rectangles (rack-arrangement.svg), into the folder given as the only argument.
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "desktop/layout/rack_arrangement.h"
#include "desktop/layout/sample_rack_board.h"

namespace {

using vantorel::desktop::ArrangeRack;
using vantorel::desktop::LayoutRect;
using vantorel::desktop::RackArrangementInput;
using vantorel::desktop::RackArrangementResult;

constexpr const char* kTextFileName = "rack-arrangement.txt";
constexpr const char* kPictureFileName = "rack-arrangement.svg";
// A narrow, a usual and a wide board.
constexpr std::array kWidths{760, 1240, 1900};
constexpr int kPictureSpacing = 40;

std::string Text(const LayoutRect& r) {
  std::ostringstream out;
  out << r.x << ' ' << r.y << ' ' << r.width << ' ' << r.height;
  return out.str();
}

void WriteListing(std::ostream& out, const RackArrangementInput& input,
                  const RackArrangementResult& result, int width) {
  out << "width " << width << " height " << result.height << '\n';
  for (const auto& rack : result.racks) {
    out << "  rack " << rack.name << ": " << Text(rack.bounds) << '\n';
    for (std::size_t i = 0; i < input.modules.size(); ++i) {
      if (input.modules[i].rack != rack.name) continue;
      const auto& layout = result.modules[i];
      out << "    " << input.modules[i].module << ": " << Text(layout.bounds) << '\n';
      for (const LayoutRect& item : layout.items) out << "      item " << Text(item) << '\n';
    }
  }
  out << '\n';
}

// Replaces only the three characters that would break SVG text content; quotes are left as they
// are because the result is only ever written between text tags, never into an attribute.
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else
      escaped += c;
  }
  return escaped;
}

// Each board is drawn in its own column, shifted right by dx, and 30 units down so the heading at
// y 18 sits above the rectangles.
void WriteRect(std::ostream& out, const LayoutRect& r, int dx, const char* fill,
               const char* stroke) {
  out << "<rect x=\"" << r.x + dx << "\" y=\"" << r.y + 30 << "\" width=\"" << r.width
      << "\" height=\"" << r.height << "\" fill=\"" << fill << "\" stroke=\"" << stroke << "\"/>\n";
}

// Each width is arranged twice: once here to size the drawing and again below to draw it.
void WritePicture(std::ostream& out, const RackArrangementInput& input) {
  int total_width = 0;
  int total_height = 0;
  // With the widths above, the drawing is 760 + 1240 + 1900 + 3 × 40 = 4020 wide, spacing included
  // after the last board too.
  for (int width : kWidths) {
    total_width += width + kPictureSpacing;
    // The extra 40 covers the 30-unit heading offset used by WriteRect plus a 10-unit margin below
    // the tallest board.
    total_height = std::max(total_height, ArrangeRack(input, width).height + 40);
  }
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << total_width << "\" height=\""
      << total_height << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#1d2026\"/>\n";
  int dx = 0;
  for (int width : kWidths) {
    const RackArrangementResult result = ArrangeRack(input, width);
    out << "<text x=\"" << dx << "\" y=\"18\" fill=\"#f0f0f0\" font-size=\"14\">width " << width
        << ", height " << result.height << "</text>\n";
    for (const auto& rack : result.racks) {
      WriteRect(out, rack.bounds, dx, "#2a2f38", "#596273");
      out << "<text x=\"" << dx + 8 << "\" y=\"" << rack.bounds.y + 30 + 24
          << "\" fill=\"#9fb3c8\" font-size=\"13\">" << Escaped(rack.name) << "</text>\n";
    }
    for (std::size_t i = 0; i < input.modules.size(); ++i) {
      const auto& layout = result.modules[i];
      // Modules the arrangement left with empty bounds are not drawn, though the text listing
      // still prints them.
      if (layout.bounds.IsEmpty()) continue;
      WriteRect(out, layout.bounds, dx, "#39414e", "#8fa1b8");
      for (const LayoutRect& item : layout.items) WriteRect(out, item, dx, "#4d6a8a", "#a9c4e0");
      out << "<text x=\"" << layout.bounds.x + dx + 6 << "\" y=\"" << layout.bounds.y + 30 + 18
          << "\" fill=\"#ffffff\">" << Escaped(input.modules[i].module) << "</text>\n";
    }
    // Advances past this board and its gap, matching the sum used for total_width.
    dx += width + kPictureSpacing;
  }
  out << "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  // Anything other than exactly one folder argument is a usage error and exits with 2.
  if (argc != 2) {
    std::cerr << "usage: vantorel_rack_dump <output folder>\n";
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    // Throws std::filesystem::filesystem_error if the folder cannot be made, which the catch below
    // reports.
    std::filesystem::create_directories(folder);
    const RackArrangementInput input = vantorel::desktop::sample::MainBoard();
    std::ofstream text(folder / kTextFileName);
    // All three widths go into one text file in the order of kWidths, each block ending in a blank
    // line.
    for (int width : kWidths) WriteListing(text, input, ArrangeRack(input, width), width);
    std::ofstream picture(folder / kPictureFileName);
    WritePicture(picture, input);
    // Flushing surfaces any earlier failure, including a file that never opened, since a failed
    // stream stays failed.
    if (!text.flush() || !picture.flush()) {
      std::cerr << "could not write into " << folder << '\n';
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  return 0;
}
