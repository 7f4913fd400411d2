#include "tools/gallery/tools_gallery_views.h"

#include <algorithm>

#include "desktop/foundation/typography.h"
#include "desktop/foundation/vantorel_look_and_feel.h"
#include "desktop/host/midi_settings_panel.h"
#include "desktop/window/main_component_tools.h"

namespace vantorel::gallery {
namespace {

namespace tools = desktop::tools;

// A framework pop-up menu lives in its own desktop window, which an off-screen run cannot
// paint; the sheet draws the same entries with the shared look and feel's menu painting, the
// top menu on the left and its submenus opened beside it.
class ToolsMenuSheet : public juce::Component {
 public:
  explicit ToolsMenuSheet(ui::SurfaceTheme theme) {
    tools::ToolsMenuState state;
    state.hosted = true;
    state.hostTempoSync = true;
    state.voiceBudget = 12;
    state.visualMode = desktop::kVisualAutomatic;
    state.theme = theme;
    entries_ = tools::ToolsMenuEntries(state);
    setLookAndFeel(&desktop::SharedLookAndFeel());
    setSize(660, 496);
  }
  ~ToolsMenuSheet() override { setLookAndFeel(nullptr); }

  void paint(juce::Graphics& g) override {
    auto& lf = getLookAndFeel();
    g.fillAll(lf.findColour(juce::ResizableWindow::backgroundColourId));
    // The pointer rests on "Voice budget", as when its submenu opens.
    int hovered = -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].text == tools::kVoiceBudgetSubmenu) hovered = static_cast<int>(i);
    const juce::Rectangle<int> top = PaintMenu(g, entries_, {24, 24}, hovered);
    int y = 24;
    for (const auto& entry : entries_) {
      if (entry.kind != tools::ToolsMenuEntry::Kind::Submenu || entry.children.empty()) continue;
      const auto area = PaintMenu(g, entry.children, {top.getRight() + 24, y}, -1);
      g.setColour(lf.findColour(juce::PopupMenu::textColourId).withAlpha(0.6f));
      g.setFont(desktop::typography::Font(11.0f, true));
      g.drawText(entry.text.toUpperCase(), area.getRight() + 12, area.getY(), 160, 20,
                 juce::Justification::centredLeft);
      y = area.getBottom() + 24;
    }
  }

 private:
  // Paints one menu with its top left at `origin`; returns where it went.
  juce::Rectangle<int> PaintMenu(juce::Graphics& g, const std::vector<tools::ToolsMenuEntry>& items,
                                 juce::Point<int> origin, int highlight) {
    auto& lf = getLookAndFeel();
    int width = 0;
    int height = 0;
    std::vector<int> heights;
    for (const auto& item : items) {
      int w = 0;
      int h = 0;
      lf.getIdealPopupMenuItemSize(item.text, item.kind == tools::ToolsMenuEntry::Kind::Separator,
                                   0, w, h);
      width = std::max(width, w);
      heights.push_back(h);
      height += h;
    }
    width += 24;
    const int border = lf.getPopupMenuBorderSize();
    const juce::Rectangle<int> area(origin.x, origin.y, width + 2 * border, height + 2 * border);
    {
      juce::Graphics::ScopedSaveState saved(g);
      g.reduceClipRegion(area);
      g.setOrigin(area.getPosition());
      lf.drawPopupMenuBackground(g, area.getWidth(), area.getHeight());
      int y = border;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const juce::Rectangle<int> row(border, y, width, heights[i]);
        lf.drawPopupMenuItem(g, row, item.kind == tools::ToolsMenuEntry::Kind::Separator, true,
                             static_cast<int>(i) == highlight, item.ticked,
                             item.kind == tools::ToolsMenuEntry::Kind::Submenu, item.text, {},
                             nullptr, nullptr);
        y += heights[i];
      }
    }
    return area;
  }

  std::vector<tools::ToolsMenuEntry> entries_;
};

// The MIDI settings pop-up as the window shows it: the real panel in a real call-out box,
// pointing at a TOOLS button at the window's top right.
class MidiCalloutSheet : public juce::Component {
 public:
  explicit MidiCalloutSheet(const dsp::Patch& patch)
      : audio_(std::make_unique<desktop::VantorelAudio>(keyboard_, true)) {
    audio_->PrepareHosted(48000.0, 512);
    audio_->SetHostedPatch(patch);
    panel_ = std::make_unique<desktop::MidiSettingsPanel>(*audio_, true, patch);
    panel_->stopTimer();
    setLookAndFeel(&desktop::SharedLookAndFeel());
    addAndMakeVisible(tools_);
    setSize(panel_->getWidth() + 240, panel_->getHeight() + 140);
  }
  ~MidiCalloutSheet() override {
    callout_.reset();
    setLookAndFeel(nullptr);
  }

  void paint(juce::Graphics& g) override {
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
  }

  void resized() override {
    tools_.setBounds(getWidth() - 120, 14, 96, 32);
    callout_.reset();
    callout_ = std::make_unique<juce::CallOutBox>(*panel_, tools_.getBounds(), this);
    callout_->setVisible(true);
  }

 private:
  juce::MidiKeyboardState keyboard_;
  std::unique_ptr<desktop::VantorelAudio> audio_;
  std::unique_ptr<desktop::MidiSettingsPanel> panel_;
  juce::TextButton tools_{"TOOLS"};
  std::unique_ptr<juce::CallOutBox> callout_;
};

// The performance details message as the themed message box shows it: an alert window measures
// itself against a monitor, which an off-screen run has none of, so the box is composed from
// the same parts with the window's own text.
class PerformanceDetailsSample : public juce::Component {
 public:
  PerformanceDetailsSample() : ok_("OK") {
    tools::PerformanceDetailsInput input;
    input.operatingSystem = "macOS 14.4";
    input.cpuModel = "Apple M2 Pro";
    input.logicalCores = 12;
    input.memoryMegabytes = 32768;
    input.sampleRate = 48000.0;
    input.stats.blockSize = 256;
    input.stats.callbackAlive = true;
    input.stats.averageLoad = 0.084f;
    input.stats.peakLoad = 0.217f;
    input.stats.overruns = 2;
    input.voiceWord = (8u << 10) | (2u << 5) | 5u;
    input.visualMode = desktop::kVisualAutomatic;
    text_ = tools::PerformanceDetailsText(input);
    setLookAndFeel(&desktop::SharedLookAndFeel());
    addAndMakeVisible(ok_);
    setSize(560, 360);
  }
  ~PerformanceDetailsSample() override { setLookAndFeel(nullptr); }

  void paint(juce::Graphics& g) override {
    auto& lf = getLookAndFeel();
    g.fillAll(lf.findColour(juce::AlertWindow::backgroundColourId));
    g.setColour(lf.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(getLocalBounds());
    // The information icon: a round mark left of the title.
    const juce::Rectangle<float> icon(24.0f, 20.0f, 26.0f, 26.0f);
    g.setColour(lf.findColour(juce::AlertWindow::textColourId).withAlpha(0.8f));
    g.drawEllipse(icon.reduced(1.0f), 2.0f);
    g.fillEllipse(icon.getCentreX() - 1.75f, icon.getY() + 6.0f, 3.5f, 3.5f);
    g.fillRoundedRectangle(icon.getCentreX() - 1.5f, icon.getY() + 11.5f, 3.0f, 9.0f, 1.5f);
    g.setColour(lf.findColour(juce::AlertWindow::textColourId));
    g.setFont(desktop::typography::Font(17.0f, true));
    g.drawText(tools::kPerformanceDetailsTitle, 62, 20, getWidth() - 86, 26,
               juce::Justification::centredLeft);
    g.setFont(desktop::typography::Font(13.0f, false));
    const int buttonTop = ok_.getY();
    g.drawFittedText(text_, 24, 62, getWidth() - 48, buttonTop - 62 - 12,
                     juce::Justification::topLeft, 30, 1.0f);
  }

  void resized() override {
    const int height = getLookAndFeel().getAlertWindowButtonHeight();
    ok_.setBounds(getWidth() - 24 - 96, getHeight() - 20 - height, 96, height);
  }

 private:
  juce::String text_;
  juce::TextButton ok_;
};

}  // namespace

std::unique_ptr<juce::Component> MakeToolsMenu(const GalleryContext& context) {
  return std::make_unique<ToolsMenuSheet>(context.theme);
}

std::unique_ptr<juce::Component> MakeMidiSettingsCallout(const GalleryContext& context) {
  return std::make_unique<MidiCalloutSheet>(context.patch);
}

std::unique_ptr<juce::Component> MakePerformanceDetails(const GalleryContext&) {
  return std::make_unique<PerformanceDetailsSample>();
}

}  // namespace vantorel::gallery
