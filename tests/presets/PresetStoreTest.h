/*
 * Gives each preset test a real processor and a separate temporary tree of preset folders for a
 * PresetManager built by makeManager. Members are built in declaration order. home comes before
 * the processor so the processor's own store lands in its scoped home, and root comes before the
 * Files derived from it. Helpers write presets, read a parameter's plain value and the state's
 * "path", and build bare preset nodes and name lists for comparisons.
 */
#pragma once

#include "presets/PresetManager.h"
#include "processor/ParameterIDs.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/ScopedPresetFolders.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

// A real processor (whose own store lives in a scoped temporary home) and a store under test
// over folders of its own, laid out as the processor lays out the real ones.
class PresetStoreTest : public testing::Test
{
protected:
    ScopedPresetFolders home;
    UndalorAudioProcessor processor;
    TemporaryFolder root;
    const juce::File commonFolder = root.getChildFile ("Common/Morvessa/Undalor Rack");
    const juce::File userFolder = root.getChildFile ("UserData/Morvessa/Undalor Rack/Presets/User");
    const juce::File factoryFolder = commonFolder.getChildFile ("Presets/Factory");
    const juce::File artistsFolder = commonFolder.getChildFile ("Presets/Artists");
    const juce::File indexFile = commonFolder.getChildFile ("files.xml");
    // A factory file with this name is the one the tests expect to be found as the default preset.
    const juce::String defaultFileName = processor.defaultPresetName + ".preset";

    std::unique_ptr<PresetManager> makeManager()
    {
        // Each call builds a new manager that indexes the folders as they stand at that moment.
        return std::make_unique<PresetManager> (processor, commonFolder, userFolder, &processor.parameters,
                                                processor.defaultPresetName, processor.productCode);
    }

    static bool writePreset (const juce::File& file, PresetFileWriter::Values values = { { ParameterIDs::rate1, 100.0 } })
    {
        return PresetFileWriter::write (file, values);
    }

    float valueOf (const char* parameterID) const
    {
        auto* parameter = processor.parameters.getParameter (parameterID);
        // getValue is normalised to 0..1; convertFrom0to1 maps it back to the plain range, for
        // example 0 to 69 for rate1.
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    juce::String loadedPath() const
    {
        return processor.parameters.state.getProperty ("path").toString();
    }

    static juce::StringArray childNames (const juce::ValueTree& folder)
    {
        juce::StringArray names;

        for (const auto& child : folder)
            names.add (child.getProperty ("name").toString());

        return names;
    }

    static juce::StringArray names (std::initializer_list<juce::String> list)
    {
        juce::StringArray result;

        for (const auto& name : list)
            result.add (name);

        return result;
    }

    static juce::ValueTree presetNode (const juce::String& name)
    {
        juce::ValueTree node ("preset");
        node.setProperty ("name", name, nullptr);
        return node;
    }
};
