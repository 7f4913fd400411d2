// The floor for the standalone instrument's idle cost: a bare framework application with what the
// standalone wrapper always has (an audio device manager opened on the default output and a
// window of the instrument's opening size) and nothing of the instrument. Whatever the framework
// itself spends on an idle window (its display and timer threads) shows here too, so the
// instrument's own idle cost is the difference.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

class FloorContent : public juce::Component {
 public:
  FloorContent() { setSize(kWidth, kHeight); }
  void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
};

class FloorWindow : public juce::DocumentWindow {
 public:
  FloorWindow()
      : juce::DocumentWindow("Idle floor", juce::Colours::black, juce::DocumentWindow::allButtons) {
    setUsingNativeTitleBar(true);
    setContentOwned(new FloorContent(), true);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
  }
  void closeButtonPressed() override {
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
  }
};

class IdleFloorApplication : public juce::JUCEApplication {
 public:
  const juce::String getApplicationName() override { return "Vantorel idle floor"; }
  const juce::String getApplicationVersion() override { return "1"; }
  void initialise(const juce::String&) override {
    devices_.initialiseWithDefaultDevices(0, 2);
    window_ = std::make_unique<FloorWindow>();
  }
  void shutdown() override {
    window_.reset();
    devices_.closeAudioDevice();
  }

 private:
  juce::AudioDeviceManager devices_;
  std::unique_ptr<FloorWindow> window_;
};

}  // namespace

// The application macro refuses to build inside the plug-in's shared code, so the entry point is
// spelled out.
int main(int argc, char* argv[]) {
  juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* {
    return new IdleFloorApplication();
  };
  return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
