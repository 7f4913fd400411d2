#include "desktop/foundation/vantorel_look_and_feel.h"

#include "desktop/foundation/surface_palette.h"

namespace vantorel::desktop {

VantorelLookAndFeel::VantorelLookAndFeel() {
  ApplySurfaceTheme();
}

VantorelLookAndFeel::~VantorelLookAndFeel() = default;

void VantorelLookAndFeel::ApplySurfaceTheme() {
  for (const ThemeColourAssignment& assignment :
       SurfaceColourAssignments(visual_v2::ThemeStorage())) {
    setColour(assignment.colour_id, assignment.colour);
  }
}

VantorelLookAndFeel& SharedLookAndFeel() {
  static VantorelLookAndFeel shared;
  return shared;
}

}  // namespace vantorel::desktop
