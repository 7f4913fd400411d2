// The sound field inside the main window: a pull toward a quality reaches the processor.
#include <gtest/gtest.h>

#include <memory>

#include "desktop/panels/sound_field.h"
#include "desktop/synthetic_events.h"
#include "desktop/window/main_component.h"
#include "desktop/window/window_test_support.h"

namespace vantorel::desktop {
namespace {

TEST(SoundFieldWindow, PullingTowardDarkClosesTheProcessorsFilter) {
  juce::ScopedJuceInitialiser_GUI gui;
  test::HostedProcessor host;
  MainComponent window(&host.processor->Audio(), host.processor.get());
  window.setSize(1600, 1000);
  // The field is found by type among the window's direct children; if several matched, the last
  // one would win.
  SoundField* field = nullptr;
  for (juce::Component* child : window.getChildren())
    if (auto* found = dynamic_cast<SoundField*>(child)) field = found;
  ASSERT_NE(field, nullptr);
  // Resizing to the unit tests' size puts the centre at (248, 252), so the same distances and
  // sectors apply.
  field->setSize(496, 504);
  const float before = host.processor->GetHostedSnapshot().session.patch.filter.cutoff;
  const juce::Point<float> centre(248.0f, 252.0f);
  // A point left of the centre means 180 degrees, the Dark sector, and the drag runs from 60 to
  // 180 px.
  field->mouseDown(synthetic::MouseAt(*field, centre.translated(-60.0f, 0.0f)));
  field->mouseDrag(synthetic::MouseAt(*field, centre.translated(-180.0f, 0.0f)));
  field->mouseUp(synthetic::MouseAt(*field, centre.translated(-180.0f, 0.0f)));
  EXPECT_EQ(field->CurrentForce(), dsp::PerceptualForce::Dark);
  EXPECT_LT(host.processor->GetHostedSnapshot().session.patch.filter.cutoff, before);
  // The window's patch must equal what the processor hosts, so the pull went through the window.
  EXPECT_EQ(window.Patch(), host.processor->GetHostedSnapshot().session.patch);
}

}  // namespace
}  // namespace vantorel::desktop
