#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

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
    // at all. Only its root tag is used, and a file too big to be read is rebuilt under the tag
    // the store writes, so the bound (the index of some 12,000 presets) only caps what reading
    // it costs each new instance.
    static constexpr juce::int64 maximumIndexFileSize = 2 * 1024 * 1024;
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

    // The name a preset is shown by: its file's name without the extension. A node outside the
    // index, and no preset at all, show the placeholder's name.
    juce::String getPresetName (const juce::ValueTree& node) const;
    static juce::ValueTree findPresetByPath (const juce::ValueTree& folder, const juce::String& path);

    // Selection and loading.
    void selectPreset (const juce::ValueTree& preset);
    void loadPresetFile (const juce::File& file);
    void selectInitialPreset();
    void copyStateToBothSlots();

    // Whether the node is the placeholder that stands for a state no preset file holds.
    static bool isPlaceholder (const juce::ValueTree& node);

    // The nearest sibling of the current preset in the given direction (negative: earlier,
    // positive: later) that is a preset with a file; an invalid tree when there is none.
    juce::ValueTree findNeighbourPreset (int direction) const;

    // Saving and deleting. savePreset answers false when no preset file could be written; the
    // index, the current and the pending preset are then as they were before the call.
    // getFileToSave is the file that savePreset would write now (empty when it would write none),
    // the one to ask the user about before it is overwritten.
    //
    // Without a folder, a new preset goes beside the current user preset, or into the User
    // folder. With one (where the user pointed the save dialog) it goes there: inside the User
    // folder it joins the index, in a sub-folder node made for it when needed; anywhere else the
    // file is only written, and the index and the current preset stay as they are.
    void prepareNewPreset (const juce::String& name);
    void prepareNewPreset (const juce::String& name, const juce::File& folder);
    bool savePreset();
    juce::File getFileToSave() const;
    void deleteCurrentPreset();

    // What the save dialog offers: the prepared preset's file, else the current preset's own
    // when it is a user preset, else a file of the current preset's name in the User folder.
    juce::File getSuggestedFileToSave() const;

    // The file that deleteCurrentPreset would delete now: the current preset's, when it is a user
    // preset and its file exists; else an empty File.
    juce::File getFileToDelete() const;

    // The name a user typed, made into a file name that stays inside its folder, that the
    // platform accepts and that fits the file system with ".preset" after it; empty when nothing
    // usable is left. The platform's rules are a parameter so that every platform's can be
    // checked anywhere.
    enum class FileNameRules
    {
        posix,
        windows
    };

   #if JUCE_WINDOWS
    static constexpr FileNameRules nativeFileNameRules = FileNameRules::windows;
   #else
    static constexpr FileNameRules nativeFileNameRules = FileNameRules::posix;
   #endif

    // Longest file name, in UTF-8 bytes, that every supported file system takes (Windows counts
    // UTF-16 units, never more than the UTF-8 bytes).
    static constexpr int maximumFileNameBytes = 255;

    static juce::String makeLegalPresetName (const juce::String& name,
                                             FileNameRules rules = nativeFileNameRules);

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

    // The file of a preset of the given name in a folder on disk.
    static juce::File getFileInDirectory (const juce::File& directory, const juce::String& name);

    // Whether savePreset places the pending preset in the index as a new node (else it writes
    // the current preset's file), and the folder node it joins.
    bool savesAsNewPreset() const;
    juce::ValueTree getFolderForNewPreset() const;
    void placePendingPreset (const juce::File& written);
    void dropPendingPreset();

    // The names of the folders that lead from the user preset folder to the directory, or
    // nothing when it does not lie there (a name of dots leads elsewhere).
    std::optional<juce::StringArray> getPathInUserFolder (const juce::File& directory) const;

    // The folder node below the User root that the folder names lead to, with the folder nodes
    // on the way added when they are missing.
    juce::ValueTree getOrAddUserFolderNode (const juce::StringArray& folderNames);

    // The processor's parameter state, which carries the "path" of the preset it holds.
    juce::ValueTree getLiveStateTree();

    // Set when the last name given to prepareNewPreset had nothing usable in it, so that the
    // save that follows writes nothing instead of overwriting the current preset.
    bool pendingNameRejected = false;

    // The folder on disk that the pending preset was prepared for; empty when none was given.
    juce::File pendingFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
