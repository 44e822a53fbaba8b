/*
 * Declares an effect, mono or stereo in and out alike, that runs two tremolo units over each
 * block, reading its parameters through atomic pointers taken once at construction. Each block
 * turns the synced speeds and host tempo into rates, advances both phases even while bypassed, and
 * with link on copies unit 1 onto unit 2. State saves as a value tree stream. A restore also
 * accepts an older XML form, and an unreadable block leaves the state unchanged.
 */
#pragma once

#include "processor/MenuAudioProcessor.h"
#include "processor/SyncedSpeed.h"

#include <atomic>

// The Undalor Rack processor: two cosine-LFO gain units with tempo sync, link and bypass.
class UndalorAudioProcessor : public morvessa::MenuAudioProcessor
{
public:
    UndalorAudioProcessor();
    ~UndalorAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::AudioProcessorValueTreeState& getValueTreeState() override;
    juce::File getCommonDataFolder() override;
    juce::File getUserPresetFolder() override;
    bool isSavedState (const void* data, size_t sizeInBytes) override;

    // Running state of the oscillators, visible for tests.
    double phaseIncrement1 = 0.0;
    // Only blocks that process audio write these two. A bypassed block, or one where both depths
    // are zero, leaves them at their last values.
    double phaseIncrement2 = 0.0;
    // Starts at 1 so that phase increments stay finite before prepareToPlay. It keeps its last
    // usable rate when a host passes one below 1 Hz or beyond int range.
    int sampleRate = 1;
    int sampleCounter = 0;
    double phase1 = 0.0;
    double phase2 = 0.0;

    // Declared before raw and the synced speeds, so it is built before the constructor
    // initialisers that read its parameters.
    juce::AudioProcessorValueTreeState parameters;

private:
    void setStateFromXml (const juce::XmlElement& xml);

    struct RawValues
    {
        std::atomic<float>* depth1;
        std::atomic<float>* depth2;
        std::atomic<float>* volume1;
        std::atomic<float>* volume2;
        std::atomic<float>* pan1;
        std::atomic<float>* pan2;
        std::atomic<float>* sync1;
        std::atomic<float>* sync2;
        std::atomic<float>* link;
        std::atomic<float>* bypass;
    };

    RawValues raw;
    SyncedSpeed syncedSpeed1;
    SyncedSpeed syncedSpeed2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndalorAudioProcessor)
};
