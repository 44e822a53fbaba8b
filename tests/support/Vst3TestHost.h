#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

// Loads a built VST3 bundle in-process through JUCE's VST3 hosting, the way a host would, and
// drives it from the calling (message) thread: play head with a tempo, blocks of audio, state.
// Anything that must be in place before the plug-in starts (environment variables, a display)
// has to be set up before the host is constructed.
class Vst3TestHost : private juce::AudioPlayHead
{
public:
    // The bundle this build produced.
    static juce::File builtBundle();

    explicit Vst3TestHost (const juce::File& bundle = builtBundle());
    ~Vst3TestHost() override;

    bool isLoaded() const noexcept { return plugin != nullptr; }
    const juce::String& getLoadError() const noexcept { return loadError; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    // The hosted instance; only valid while isLoaded().
    juce::AudioPluginInstance& getPlugin();

    // Stereo in and out at this rate; blocks may be up to maximumBlockSize samples long.
    void prepare (double sampleRate, int maximumBlockSize);

    // The tempo the play head reports; an empty optional makes it report a position without one.
    void setTempo (std::optional<double> bpm);

    // Whether the plug-in is given a play head at all (it is by default).
    void setPlayHeadAttached (bool attached);

    // Processes one block in place and moves the play head on by its length.
    void process (juce::AudioBuffer<float>& buffer);

    // The host-side state (what a host stores in its project) and its restore.
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    // The plug-in's own bytes inside a host-side state: the component state without the
    // wrapper's "JUCEPrivateData" trailer. Empty when the state holds no component state.
    static juce::MemoryBlock processorStateFrom (const juce::MemoryBlock& hostState);

    // A host-side state like hostState whose component state is the given bytes of the
    // plug-in's own, without the wrapper's trailer (as a project of an older version holds it).
    // Empty when hostState holds no component state.
    static juce::MemoryBlock withProcessorState (const juce::MemoryBlock& hostState,
                                                 const juce::MemoryBlock& processorState);

    // The same with the stream of a tree: the plug-in's own saved form.
    static juce::MemoryBlock withProcessorState (const juce::MemoryBlock& hostState,
                                                 const juce::ValueTree& processorTree);

    // The plug-in's own saved tree inside a host-side state.
    static juce::ValueTree processorTreeFrom (const juce::MemoryBlock& hostState);

    // A parameter by its display name, or nullptr.
    juce::AudioProcessorParameter* findParameter (const juce::String& name);

private:
    juce::Optional<PositionInfo> getPosition() const override;

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String loadError;
    juce::MidiBuffer midi;
    std::optional<double> tempo;
    juce::int64 timeInSamples = 0;
    double sampleRate = 48000.0;
    bool prepared = false;
};
