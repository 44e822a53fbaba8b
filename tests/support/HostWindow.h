#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The plug-in's view in a host's window on the (virtual) desktop, shown for a while; on closing,
// the window lets go of the view before the view goes, as a host does. Needs a display.
class HostWindow
{
public:
    explicit HostWindow (juce::AudioProcessor& plugin, int settleMilliseconds = 500);
    ~HostWindow();

    void close();

    // The host's own top-level window, e.g. to watch the keys that reach the host.
    juce::Component& getWindow() noexcept { return window; }

    std::unique_ptr<juce::AudioProcessorEditor> editor;

private:
    juce::DocumentWindow window { "Undalor Rack", juce::Colours::black, 0, true };
};
