#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The preset store of one plug-in instance: its two base folders, the preset index mirrored in
// "files.xml", the current and the pending preset, the A/B compare slots and the values that the
// processor hands to the menu bar.
//
// Everything but stateRestored belongs to the message thread (and, while the processor is being
// constructed, to the thread that constructs it).
class PresetManager
{
public:
    // Category numbers of the index; getCategoryOf answers noCategory for a node in none of them.
    enum Category
    {
        noCategory = -1,
        factoryCategory = 0,
        artistsCategory = 1,
        userCategory = 2
    };

    PresetManager (juce::AudioProcessor& processor,
                   juce::File commonDataFolder,
                   juce::File userPresetFolder,
                   juce::AudioProcessorValueTreeState* valueTreeState,
                   juce::String defaultPresetName,
                   juce::String productCode);
    ~PresetManager();

    // Folder 0 is the common data folder (it holds "files.xml"), 1 the Factory folder, 2 the
    // Artists folder, 3 the user preset folder. A missing folder is created; any other id gives
    // an empty file and creates nothing.
    juce::File getFolder (int folderId) const;

    // The index: rebuilt from a full scan of the three category folders, written to "files.xml".
    // A "files.xml" bigger than maximumIndexFileSize bytes counts as unparsable: it is not read
    // at all.
    static constexpr juce::int64 maximumIndexFileSize = 64 * 1024 * 1024;
    void loadIndex();
    void syncIndex();
    juce::ValueTree buildIndexFromDisk() const;
    static juce::ValueTree scanFolder (const juce::File& folder);
    void writeIndex();
    juce::ValueTree getCategoryRoot (int category) const;
    juce::ValueTree findDefaultPreset() const;

    // Queries on the index. The trees returned are the index's own nodes.
    int getCategoryOf (const juce::ValueTree& node) const;
    int getCurrentCategory() const;
    juce::File getFileForPreset (const juce::ValueTree& node) const;
    static juce::ValueTree findPresetByPath (const juce::ValueTree& folder, const juce::String& path);

    // Selection and loading.
    void selectPreset (const juce::ValueTree& preset);
    void loadPresetFile (const juce::File& file);
    void selectInitialPreset();
    void copyStateToBothSlots();

    // Saving and deleting. savePreset answers false when no preset file could be written; the
    // index, the current and the pending preset are then as they were before the call.
    // getFileToSave is the file that savePreset would write now (empty when it would write none),
    // the one to ask the user about before it is overwritten.
    void prepareNewPreset (const juce::String& name);
    bool savePreset();
    juce::File getFileToSave() const;
    void deleteCurrentPreset();

    // The name a user typed, made into a file name that stays inside its folder; empty when
    // nothing usable is left.
    static juce::String makeLegalPresetName (const juce::String& name);

    // Update check; defined in PresetManagerUpdateCheck.cpp. Blocking: asks the update service
    // at updateServiceAddress whether a newer version exists.
    bool checkForUpdate();

    juce::String productCode;
    juce::AudioProcessor* processor = nullptr;
    int activeSlot = 0;
    juce::MemoryBlock slotA;
    juce::MemoryBlock slotB;
    juce::File commonDataFolder;
    juce::File userPresetFolder;
    juce::ValueTree presetIndex;
    juce::ValueTree currentPreset;
    juce::ValueTree pendingPreset;
    juce::String defaultPresetName;
    juce::Point<int> versionTextPosition;
    juce::String bypassParameterID;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::atomic<bool> stateRestored { false };
    juce::String updateServiceAddress { UNDALOR_UPDATE_SERVICE_URL };

private:
    // The file of a node with the given name in the folder node, in the category's folder.
    juce::File getFileInFolder (const juce::ValueTree& folderNode, int category, const juce::String& name) const;

    // Whether savePreset places the pending preset in the index as a new node (else it writes
    // the current preset's file), and the folder node it joins.
    bool savesAsNewPreset() const;
    juce::ValueTree getFolderForNewPreset() const;

    // The processor's parameter state, which carries the "path" of the preset it holds.
    juce::ValueTree getLiveStateTree();

    // Set when the last name given to prepareNewPreset had nothing usable in it, so that the
    // save that follows writes nothing instead of overwriting the current preset.
    bool pendingNameRejected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
