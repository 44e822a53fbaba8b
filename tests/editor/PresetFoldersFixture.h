#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MenuComponent.h"
#include "presets/PresetManager.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/PresetFileWriter.h"
#include "tests/support/ScopedPresetFolders.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// Each test gets preset folders of its own in a temporary home, filled with a small known
// library, and a processor over them whose update check can only reach a closed port on
// 127.0.0.1.
//
// The library, in index order:
//   Factory: "Undalor By Morvessa" (default, rate1 100), "Alpha" (rate1 110), folder "Keys"
//            ("K1", "K2", "K3"), "Zeta" (rate1 150)
//   Artists: "Warm Pulse"
//   User:    "Mine" (rate1 130), "Other" (rate1 140)
class PresetFoldersFixture : public testing::Test
{
protected:
    void SetUp() override;
    // The processor and the folders go here, after a derived fixture's own members (a menu bar,
    // an editor) are gone: as in a host, the window is closed before the processor is dropped.
    ~PresetFoldersFixture() override;

    juce::File factoryFolder() const;
    juce::File artistsFolder() const;
    juce::File userFolder() const;

    static void writePreset (const juce::File& file, PresetFileWriter::Values values = { { "depth1", 0.5 } });

    // Constructs the processor over the folders as they are now.
    UndalorAudioProcessor& makeProcessor();
    PresetManager& store() const { return *processor->presetManager; }

    std::unique_ptr<morvessa::MenuComponent> makeMenuBar();

    // Replaces every desktop service of a menu bar by a recorder.
    struct DesktopRecorder
    {
        struct Box
        {
            juce::MessageBoxIconType icon;
            juce::String title, message;
            std::unique_ptr<juce::ModalComponentManager::Callback> callback;
        };

        struct Chooser
        {
            juce::FileChooser* chooser;
            morvessa::MenuComponent::ChooserSettings settings;
            std::function<void (const juce::FileChooser&)> onClosed;
        };

        std::vector<juce::URL> openedUrls;
        std::vector<Box> boxes;
        std::vector<Chooser> choosers;
        juce::File chosenFile; // what every closed chooser hands over

        void attachTo (morvessa::MenuComponent& menuBar);
    };

    static void setParameter (juce::AudioProcessor& processor, const char* id, float value);
    static float parameterValue (juce::AudioProcessor& processor, const char* id);

    // Lets posted messages and timers run for the given time.
    static void pump (int milliseconds);

    juce::ValueTree factoryChild (const juce::String& name) const;
    juce::ValueTree userChild (const juce::String& name) const;
    juce::ValueTree artistsChild (const juce::String& name) const;

    std::unique_ptr<ScopedPresetFolders> folders;
    juce::File folder; // scratch space beside the preset folders
    std::unique_ptr<UndalorAudioProcessor> processor;
};
