#include "tools/gallery/gallery.h"
#include "tools/gallery/look_and_feel_sheet.h"
#include "tools/gallery/painter_sheets.h"

namespace vantorel::gallery {

// The editor window runs from 1280 x 800 to 2400 x 1600; views that fill it use those sizes.
const std::vector<GalleryView>& GalleryViews() {
  static const std::vector<GalleryView> views = {
      {"look-and-feel",
       MakeLookAndFeelSheet,
       {{"natural", 1180, 760}, {"smallest", 1040, 700}, {"largest", 1600, 1000}}},
      {"message-look", MakeThemedMessageSample, {{"natural"}}, false},
      {"housing-painters",
       MakeHousingPainterSheet,
       {{"natural"}, {"smallest", 640, 420}, {"largest", 1600, 1000}},
       false},
      {"material-painters",
       MakeMaterialPainterSheet,
       {{"natural"}, {"smallest", 720, 420}, {"largest", 1800, 1000}},
       false},
      {"material-geometry",
       MakeMaterialGeometrySheet,
       {{"natural"}, {"smallest", 720, 480}, {"largest", 1800, 1200}},
       false},
      {"morph-painters",
       MakeMorphPainterSheet,
       {{"natural"}, {"smallest", 640, 400}, {"largest", 1600, 940}},
       false},
  };
  return views;
}

}  // namespace vantorel::gallery
