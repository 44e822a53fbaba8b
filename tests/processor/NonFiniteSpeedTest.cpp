/*
 * Checks that a speed that is not a finite number never leaves the oscillator phases non-finite,
 * and that the output matches the closed-form gain again once sane speeds are set. The bad value
 * can arrive through a restored saved state, the older XML form, a host write, or a direct store
 * into the value the processor reads. The helpers restore states and run blocks. expectClosedForm
 * predicts every output sample from the phases the processor holds when a block starts, stepping
 * them by the increment for 48 kHz. The first test walks fixed cases through processed and
 * bypassed blocks. The second throws random non-finite and ordinary edits at one processor for 600
 * blocks.
 */
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/TremoloTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace TremoloTestSupport;

// A speed that is not a number, offered by a saved state, the older XML form or the host, never
// reaches the processor: the parameter takes its default instead. Should one be read all the
// same, the oscillator holds still while it lasts; once the speed is sane again the output
// follows the law again.
namespace
{
    // A quiet NaN as a double. Host writes cast it to float, and it stays NaN through that cast.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    // Position of "link" in the published order that ParameterLayout checks; position 11, used
    // below, is "bypass".
    constexpr int linkIndex = 10;

    // Linear search over the published ids. An unknown id records a non-fatal failure and returns
    // 0, so the test carries on with the index of "rate1".
    int indexOf (const char* id)
    {
        for (int i = 0; i < (int) std::size (ParameterIDs::all); ++i)
            if (juce::String (ParameterIDs::all[i]) == id)
                return i;
        ADD_FAILURE() << "no parameter " << id;
        return 0;
    }

    // Plain units, read from the atomic the processor reads, not the host's normalised value.
    float plainValue (UndalorAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    // The processor's own saved state with one node's value replaced.
    void restoreWithValue (UndalorAudioProcessor& processor, const char* id, const juce::var& value)
    {
        // copyState hands back a copy, so the edit touches nothing live until setStateInformation
        // installs it.
        auto tree = processor.parameters.copyState();
        // The var may be a double NaN or text such as "nan"; the node is found by its "id"
        // property.
        tree.getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
        juce::MemoryOutputStream stream;
        tree.writeToStream (stream);
        processor.setStateInformation (stream.getData(), (int) stream.getDataSize());
    }

    // The older XML form: four tag bytes, the text's length as an int, then the text with no
    // terminator.
    void restoreLegacy (UndalorAudioProcessor& processor, const std::string& xml)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt ((int) xml.size());
        out.write (xml.data(), xml.size());
        processor.setStateInformation (out.getData(), (int) out.getDataSize());
    }

    // Processes a block and checks it against the closed form, running on from the phases the
    // processor holds when the block starts.
    void expectClosedForm (UndalorAudioProcessor& processor, int numSamples, juce::int64 position)
    {
        const auto settings = readBack (processor);
        // The rate is fixed at 48000 because every caller prepares the processor at that rate; any
        // other prepare rate would make these predictions wrong.
        const auto increment1 = phaseIncrement (settings.rate1, 48000);
        const auto increment2 = settings.link ? increment1 : phaseIncrement (settings.rate2, 48000);
        auto phase1 = processor.phase1;
        // When linked, unit 2 runs on unit 1's phase and increment.
        auto phase2 = settings.link ? phase1 : processor.phase2;
        // An ASSERT in this void helper returns only from the helper; the failure is recorded and
        // the calling test goes on.
        ASSERT_TRUE (std::isfinite (phase1) && std::isfinite (phase2)) << phase1 << ", " << phase2;

        const auto input = makeSignal (2, numSamples, position);
        // The copy is processed in place, while input keeps the original samples for the expected
        // values.
        auto output = input;
        juce::MidiBuffer midi;
        processor.processBlock (output, midi);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                // The tolerance is absolute up to a gain of 1 and relative above it. For example,
                // a gain of 20 allows an error of 2e-5.
                const auto gain = (float) closedFormGain (settings, c, false, phase1, phase2);
                ASSERT_NEAR (output.getSample (c, i), input.getSample (c, i) * gain, 1e-6 * std::max (1.0f, std::abs (gain)))
                    << "channel " << c << ", sample " << i;
            }
            // Phases advance after each sample, so sample 0 uses the phases held at the block
            // start.
            phase1 += increment1;
            phase2 += increment2;
        }
    }

    void runBlock (UndalorAudioProcessor& processor, int numSamples, juce::int64 position)
    {
        auto buffer = makeSignal (2, numSamples, position);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
}

TEST (NonFiniteSpeed, TheOutputRecoversOnceTheSpeedIsANumberAgain)
{
    // With pastTheParameter set, the NaN is stored straight into the raw value, so the parameter
    // never sees it and the held value must be NaN rather than the default.
    struct Case
    {
        const char* name;
        const char* id;
        bool linked;
        void (*makeNaN) (UndalorAudioProcessor&, const char* id);
        bool pastTheParameter = false;
    };
    const Case cases[] = {
        { "a saved state holding NaN", ParameterIDs::rate1, false,
          [] (UndalorAudioProcessor& p, const char* id) { restoreWithValue (p, id, notANumber); } },
        { "a saved state holding the text nan", ParameterIDs::rate2, false,
          [] (UndalorAudioProcessor& p, const char* id) { restoreWithValue (p, id, "nan"); } },
        { "the older XML form with rate1=\"nan\"", ParameterIDs::rate1, false,
          [] (UndalorAudioProcessor& p, const char*) { restoreLegacy (p, R"(<S rate1="nan"/>)"); } },
        { "the older XML form with rate2=\"NaN\"", ParameterIDs::rate2, false,
          [] (UndalorAudioProcessor& p, const char*) { restoreLegacy (p, R"(<S rate2="NaN"/>)"); } },
        { "the host", ParameterIDs::rate1, false,
          [] (UndalorAudioProcessor& p, const char* id) { p.parameters.getParameter (id)->setValueNotifyingHost ((float) notANumber); } },
        { "the host, with unit 2 linked to unit 1", ParameterIDs::rate1, true,
          [] (UndalorAudioProcessor& p, const char* id) { p.parameters.getParameter (id)->setValueNotifyingHost ((float) notANumber); } },
        { "the value the processor reads, past the parameter", ParameterIDs::rate1, false,
          [] (UndalorAudioProcessor& p, const char* id) { p.parameters.getRawParameterValue (id)->store ((float) notANumber); }, true },
        { "the value the processor reads, past the parameter, with unit 2 linked", ParameterIDs::rate1, true,
          [] (UndalorAudioProcessor& p, const char* id) { p.parameters.getRawParameterValue (id)->store ((float) notANumber); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UndalorAudioProcessor processor;
        // A block size of 4096 covers the largest block used below, which is 2048.
        processor.prepareToPlay (48000.0, 4096);
        setPlain (processor, linkIndex, c.linked ? 1.0 : 0.0);
        juce::int64 position = 0;
        // A first block moves the phases off zero, so later checks start from a running
        // oscillator.
        runBlock (processor, 1000, position);
        position += 1000;

        // The default is read before the write of 80; the first block and the link switch leave it
        // alone.
        const auto defaultValue = plainValue (processor, c.id);
        // 80 lies in both speed ranges (69 to 160 and 19 to 90). The equality with the default
        // below therefore shows the NaN replaced 80 with the default, rather than leaving the
        // earlier value.
        setPlain (processor, indexOf (c.id), 80.0);
        juce::MemoryBlock save; // the tree takes the value, as the parameter state's timer would give it
        processor.getStateInformation (save);
        c.makeNaN (processor, c.id);
        const auto held = plainValue (processor, c.id);
        if (c.pastTheParameter)
            ASSERT_TRUE (std::isnan (held)) << "the processor was not given a NaN";
        else
            ASSERT_EQ (held, defaultValue) << "the parameter holds its default instead";

        // Processed, bypassed and skipped blocks alike.
        for (const auto bypass : { 0.0, 1.0, 0.0 })
        {
            // Bypass goes off, on, then off again.
            setPlain (processor, 11, bypass);
            // The block sizes include a single-sample block.
            for (auto n : { 300, 1, 777 })
            {
                runBlock (processor, n, position);
                position += n;
                EXPECT_TRUE (std::isfinite (processor.phase1)) << "block of " << n;
                EXPECT_TRUE (std::isfinite (processor.phase2)) << "block of " << n;
                EXPECT_TRUE (std::isfinite (processor.phaseIncrement1) && std::isfinite (processor.phaseIncrement2));
            }
        }

        // 100 is a sane speed in both ranges. The closed form then must hold from wherever the
        // phases went while the value was bad.
        setPlain (processor, indexOf (c.id), 100.0);
        for (auto n : { 512, 333, 2048 })
        {
            expectClosedForm (processor, n, position);
            position += n;
        }
    }
}

TEST (NonFiniteSpeed, RandomNonFiniteValuesNeverStick)
{
    // A fixed seed makes any failure reproducible. below(n) draws evenly from 0 to n - 1.
    std::mt19937 random (4711u);
    auto below = [&] (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); };
    // Both signs of NaN and both infinities.
    const double oddValues[] = { notANumber, -notANumber, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    UndalorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 4096);
    juce::int64 position = 0;

    for (int block = 0; block < 600; ++block)
    {
        // Zero to three edits before each block.
        for (int edits = below (4); edits > 0; --edits)
        {
            const auto index = below ((int) std::size (ParameterIDs::all));
            const auto odd = oddValues[below ((int) std::size (oddValues))];
            // Branch 0 writes an odd value as the host would, and branch 1 restores it inside a
            // tree as a double. The default branch writes an ordinary normalised value in steps of
            // 0.001 from 0 to 1, so the parameters also move between sane values.
            switch (below (3))
            {
                case 0: processor.getParameters()[index]->setValueNotifyingHost ((float) odd); break;
                case 1: restoreWithValue (processor, ParameterIDs::all[index], odd); break;
                default: processor.getParameters()[index]->setValueNotifyingHost ((float) below (1001) / 1000.0f); break;
            }
        }

        // Blocks run from 1 to 1500 samples, within the 4096 prepared.
        const auto n = 1 + below (1500);
        runBlock (processor, n, position);
        position += n;
        // The first non-finite phase stops the test and names the block.
        ASSERT_TRUE (std::isfinite (processor.phase1)) << "block " << block;
        ASSERT_TRUE (std::isfinite (processor.phase2)) << "block " << block;
    }

    // Every value sane again: the law holds from the phases the oscillators are at.
    Settings sane;
    // Both speeds lie inside their ranges, 69 to 160 and 19 to 90.
    sane.rate1 = 131.0;
    sane.rate2 = 41.0;
    apply (processor, sane);
    // Each block is predicted from the phases the random run left behind.
    for (auto n : { 100, 4096, 257 })
    {
        expectClosedForm (processor, n, position);
        position += n;
    }
}
