/*
 * Checks that abort through fail as soon as one does not hold. valuesOf collects each parameter's
 * normalised value in ParameterIDs::all order, and requireSameValues compares two such vectors
 * index by index. requireSaveRestoresItsValues saves the processor, restores that save into the
 * scratch instance, saves the scratch instance again and restores that second save into the
 * processor. Before each restore, it checks that the saved tree gives only finite values.
 */
#include "tests/fuzz/RestoreChecks.h"

#include "processor/ParameterIDs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace
{
    // Written by the C library: JUCE's own conversion of a NaN double to text is undefined.
    juce::String text (double value)
    {
        char buffer[64];
        // Nine significant digits are enough to tell any two floats apart, and the C library
        // prints NaN and infinity as text.
        std::snprintf (buffer, sizeof (buffer), "%.9g", value);
        return buffer;
    }

    // An unknown ID aborts through fail, so the reference returned always names a real parameter.
    juce::RangedAudioParameter& parameterOf (UndalorAudioProcessor& processor, const char* id)
    {
        auto* parameter = processor.parameters.getParameter (id);

        if (parameter == nullptr)
            RestoreChecks::fail (juce::String ("no parameter ") + id);

        return *parameter;
    }

    // Every value a saved block gives a parameter when it is restored is finite. The value is
    // that of the last child whose "id" names the parameter, of any type, as the parameter state
    // links them (a child without "value" gives the default). The block is read by JUCE's own
    // reader only because it is the processor's own save.
    void requireFiniteSavedValues (const juce::MemoryBlock& saved, const juce::String& what)
    {
        juce::MemoryInputStream stream (saved, false);
        const auto tree = juce::ValueTree::readFromStream (stream);

        if (! tree.isValid())
            RestoreChecks::fail (what + " holds no tree");

        for (const auto* id : ParameterIDs::all)
        {
            juce::ValueTree node;

            for (const auto& child : tree)
                if (const auto& childId = child.getProperty ("id"); childId.isString() && childId.toString() == id)
                    node = child;

            if (! node.isValid() || ! node.hasProperty ("value"))
                continue;

            const auto value = (double) node.getProperty ("value");

            if (! std::isfinite (value))
                RestoreChecks::fail (what + " gives " + id + " the value " + text (value));
        }
    }
}

void RestoreChecks::requireFiniteParameters (UndalorAudioProcessor& processor)
{
    for (const auto* id : ParameterIDs::all)
    {
        auto& parameter = parameterOf (processor, id);
        const auto normalised = parameter.getValue();
        const auto plain = parameter.convertFrom0to1 (normalised);
        const auto raw = processor.parameters.getRawParameterValue (id)->load();

        // Written as a negated conjunction, so a NaN or infinity in any of the three views fails
        // the check.
        if (! (std::isfinite (normalised) && std::isfinite (plain) && std::isfinite (raw)))
            fail (juce::String (id) + " holds " + text (normalised) + " (normalised), "
                  + text (plain) + " (plain), " + text (raw) + " (raw)");
    }
}

std::vector<float> RestoreChecks::valuesOf (UndalorAudioProcessor& processor)
{
    std::vector<float> values;

    for (const auto* id : ParameterIDs::all)
        values.push_back (parameterOf (processor, id).getValue());

    return values;
}

void RestoreChecks::requireSameValues (const std::vector<float>& expected, const std::vector<float>& actual,
                                       const juce::String& what)
{
    // The bound comes from ParameterIDs::all, so both vectors must hold at least that many values,
    // as valuesOf gives them.
    for (size_t i = 0; i < std::size (ParameterIDs::all); ++i)
        if (! (std::abs (expected[i] - actual[i]) <= 1.0e-5f))
            fail (what + ": " + ParameterIDs::all[i] + " is " + text (actual[i]) + " (normalised), not "
                  + text (expected[i]));
}

void RestoreChecks::requireSaveRestoresItsValues (UndalorAudioProcessor& processor, UndalorAudioProcessor& scratch)
{
    // Taken before any save or restore, so every later comparison is against the processor's
    // values as they were on entry.
    const auto values = valuesOf (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    requireFiniteSavedValues (saved, "the save");

    scratch.setStateInformation (saved.getData(), (int) saved.getSize());
    requireSameValues (values, valuesOf (scratch), "the save restored in another instance");

    juce::MemoryBlock savedAgain;
    scratch.getStateInformation (savedAgain);
    requireFiniteSavedValues (savedAgain, "the save of the restored instance");

    // Restoring the second save into the processor leaves both instances holding the same values.
    processor.setStateInformation (savedAgain.getData(), (int) savedAgain.getSize());
    requireSameValues (values, valuesOf (processor), "the save of the restored instance, restored");
}

void RestoreChecks::fail (const juce::String& message)
{
    std::fprintf (stderr, "\n==== restore check failed: %s\n", message.toRawUTF8());
    std::fflush (stderr);
    // abort does not flush stdio buffers, hence the explicit fflush above it, so the message
    // reaches libFuzzer's log.
    std::abort();
}
