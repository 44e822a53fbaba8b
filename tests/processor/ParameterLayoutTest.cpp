/*
 * Pins down the published parameter set: twelve parameters in a fixed order, with their ids,
 * names, kinds, linear ranges and defaults. It also checks the normalised defaults a host sees,
 * the clamping of written values, the accepted bus layouts and the state of a freshly built
 * processor. The first test walks expectedParameters index by index; the others check single
 * facets against literal numbers.
 */
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // One row per parameter. isSwitch selects the bool check over the range check, and the three
    // numbers are plain units; switches use 0 and 1.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        bool isSwitch;
        float minimum, maximum, defaultValue;
    };

    constexpr float volumeMaximum = 3.1622777f;

    // Rows follow the published order: a row's position is the parameter's index in getParameters
    // and in ParameterIDs::all.
    const ExpectedParameter expectedParameters[] = {
        { "rate1",   "Speed 1",  false,  69.0f, 160.0f, 120.0f },
        { "rate2",   "Speed 2",  false,  19.0f,  90.0f,  60.0f },
        { "depth1",  "Depth 1",  false,   0.0f,   1.0f,   0.5f },
        { "depth2",  "Depth 2",  false,   0.0f,   1.0f,   0.5f },
        { "volume1", "Volume 1", false,   0.0f, volumeMaximum, 1.0f },
        { "volume2", "Volume 2", false,   0.0f, volumeMaximum, 1.0f },
        { "pan1",    "Pan 1",    false, -10.0f,  10.0f, -10.0f },
        { "pan2",    "Pan 2",    false, -10.0f,  10.0f,  10.0f },
        { "sync1",   "Sync 1",   true,    0.0f,   1.0f,   0.0f },
        { "sync2",   "Sync 2",   true,    0.0f,   1.0f,   0.0f },
        { "link",    "Link",     true,    0.0f,   1.0f,   0.0f },
        { "bypass",  "Bypass",   true,    0.0f,   1.0f,   0.0f },
    };
}

TEST (ParameterLayout, PublishesTwelveParametersInOrderWithTheirNamesRangesAndDefaults)
{
    UndalorAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // A fatal check, so the loop below never reads past the table.
    ASSERT_EQ (parameters.size(), (int) std::size (expectedParameters));

    for (int index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE (expected.id);

        // Each parameter must be a ranged parameter; a null here ends the test.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterIndex(), index);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_STREQ (ParameterIDs::all[index], expected.id);
        // A limit of 100 characters lets the full name be compared.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // Lookup by id must give the very object published at this index.
        EXPECT_EQ (processor.parameters.getParameter (expected.id), parameter);

        if (expected.isSwitch)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter), nullptr);
        }
        else
        {
            auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);
            ASSERT_NE (floatParameter, nullptr);
            // An interval of 0 and a skew of 1 make the range continuous and linear, which makes
            // the normalisation formula below exact.
            const auto& range = floatParameter->range;
            EXPECT_EQ (range.start, expected.minimum);
            EXPECT_EQ (range.end, expected.maximum);
            EXPECT_EQ (range.interval, 0.0f);
            EXPECT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }

        // For example, rate1 gives (120 - 69) / (160 - 69) = 51 / 91, about 0.56044. Switches span
        // 0 to 1, so their normalised default equals the plain one.
        const auto expectedNormalised = (expected.defaultValue - expected.minimum) / (expected.maximum - expected.minimum);
        EXPECT_NEAR (parameter->getDefaultValue(), expectedNormalised, 1e-6);
        EXPECT_NEAR (parameter->getValue(), expectedNormalised, 1e-6);
        // The raw value is in plain units, so it is compared with the plain default.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);
    }
}

TEST (ParameterLayout, HostNormalisedDefaults)
{
    UndalorAudioProcessor processor;
    // The same linear formula applies: rate2 gives 41 / 71, about 0.57746, and volume gives 1 /
    // 3.1622777, about 0.31623. Pan 1 sits at the bottom of its range (0) and pan 2 at the top
    // (1).
    const std::pair<const char*, float> cases[] = {
        { "rate1", 0.56044f }, { "rate2", 0.57746f }, { "depth1", 0.5f }, { "depth2", 0.5f },
        { "volume1", 0.31623f }, { "volume2", 0.31623f }, { "pan1", 0.0f }, { "pan2", 1.0f },
        { "sync1", 0.0f }, { "sync2", 0.0f }, { "link", 0.0f }, { "bypass", 0.0f },
    };
    for (const auto& [id, normalised] : cases)
        EXPECT_NEAR (processor.parameters.getParameter (id)->getValue(), normalised, 1e-5) << id;
}

TEST (ParameterLayout, ValuesBeyondARangeAreClamped)
{
    // A plain value written, then the value expected after clamping. In-range writes such as 69
    // for rate2 pass unchanged, which shows that each speed keeps its own range.
    struct Case { const char* id; double written; float expected; };
    const Case cases[] = {
        { "rate1", 200.0, 160.0f }, { "rate1", 60.0, 69.0f },  { "rate1", 90.0, 90.0f },
        { "rate2", 100.0, 90.0f },  { "rate2", 0.0, 19.0f },   { "rate2", 69.0, 69.0f },
        { "depth1", 1.5, 1.0f },    { "depth2", -0.5, 0.0f },
        { "volume1", 5.0, volumeMaximum }, { "volume2", -1.0, 0.0f },
        { "pan1", -20.0, -10.0f },  { "pan2", 11.0, 10.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh processor per case, so no case sees another's write.
        UndalorAudioProcessor processor;
        processor.parameters.getParameterAsValue (c.id).setValue (c.written);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.expected)
            << c.id << " written as " << c.written;
    }
}

TEST (ProcessorObject, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    // Each layout has exactly one input bus and one output bus.
    struct Case { const char* name; Set input, output; bool accepted; };
    const Case cases[] = {
        { "mono in, mono out",          Set::mono(),     Set::mono(),     true },
        { "stereo in, stereo out",      Set::stereo(),   Set::stereo(),   true },
        { "mono in, stereo out",        Set::mono(),     Set::stereo(),   false },
        { "stereo in, mono out",        Set::stereo(),   Set::mono(),     false },
        { "disabled in, stereo out",    Set::disabled(), Set::stereo(),   false },
        { "stereo in, disabled out",    Set::stereo(),   Set::disabled(), false },
        { "quadraphonic in and out",    Set::quadraphonic(), Set::quadraphonic(), false },
        { "5.1 in and out",             Set::create5point1(), Set::create5point1(), false },
    };

    UndalorAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (ProcessorObject, FreshInstance)
{
    UndalorAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Undalor");
    // Before any prepareToPlay, the sample rate reads 1 and the counters and phases are zero.
    EXPECT_EQ (processor.sampleRate, 1);
    EXPECT_EQ (processor.sampleCounter, 0);
    EXPECT_EQ (processor.phaseIncrement1, 0.0);
    EXPECT_EQ (processor.phaseIncrement2, 0.0);
    EXPECT_EQ (processor.phase1, 0.0);
    EXPECT_EQ (processor.phase2, 0.0);
    EXPECT_EQ (&processor.getValueTreeState(), &processor.parameters);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    // The "bypass" switch is not reported as the host's bypass parameter.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    // Program 3 does not exist, since there is one program. The current program stays 0 and any
    // index is named "Undalor".
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Undalor");
    EXPECT_EQ (processor.getProgramName (7), "Undalor");
}
