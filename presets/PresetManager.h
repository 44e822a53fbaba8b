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

    // The name a preset is shown by: its file's name without the extension. A file outside the
    // index shows its own name; the placeholder, and no preset at all, show the placeholder's.
    juce::String getPresetName (const juce::ValueTree& node) const;
    static juce::ValueTree findPresetByPath (const juce::ValueTree& folder, const juce::String& path);

    // The node that stands for a preset file found on disk or loaded from outside the index: named
    // by the file's name, extension included.
    static juce::ValueTree makePresetNode (const juce::File& file);

    // The index's preset whose file is the given one, or an invalid tree.
    juce::ValueTree findPresetForFile (const juce::File& file) const;

    // Selection and loading. A file is loaded only when it holds a saved state of the processor;
    // one that does not (empty, damaged, gone) changes neither the values nor the current preset,
    // and the two answer false.
    bool selectPreset (const juce::ValueTree& preset);
    bool loadPresetFile (const juce::File& file);
    void selectInitialPreset();
    void copyStateToBothSlots();

    // Makes current what the live state's "path" names: the index's preset of that file, else
    // a node of that file outside the index (shown by the file's name, never deleted or
    // overwritten from here), else, with no path, the placeholder. Run after every load,
    // restore, delete and save; drops the pending preset.
    void followLiveState();

    // Whether the node is the placeholder that stands for a state no preset file holds.
    static bool isPlaceholder (const juce::ValueTree& node);

    // The nearest sibling of the given preset (the current one by default) in the given
    // direction (negative: earlier, positive: later) that is a preset with a file; an invalid
    // tree when there is none.
    juce::ValueTree findNeighbourPreset (int direction) const;
    juce::ValueTree findNeighbourPreset (int direction, const juce::ValueTree& from) const;

    // Saving and deleting. savePreset answers false when no preset file could be written; the
    // index, the current and the pending preset are then as they were before the call.
    // getFileToSave is the file that savePreset would write now (empty when it would write none),
    // the one to ask the user about before it is overwritten.
    //
    // Without a folder, a new preset goes beside the current user preset, or into the User
    // folder: a name typed into the display never leads a save into Factory or Artists. With
    // one (where the user pointed the save dialog) it goes there: inside a category folder it
    // joins the index at once, in sub-folder nodes made for it when needed; anywhere else the
    // file is only written, and becomes current as a file outside the index. A current preset
    // outside the index is never overwritten: it is saved as a new preset.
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
    // The file of a node with the given name in the folder node, in the category's folder; an
    // empty File when the folder node does not lie in that category (at or below its root).
    juce::File getFileInFolder (const juce::ValueTree& folderNode, int category, const juce::String& name) const;

    // The file of a preset of the given name in a folder on disk.
    static juce::File getFileInDirectory (const juce::File& directory, const juce::String& name);

    // Whether savePreset writes the pending preset as a new one (else it writes the current
    // preset's file), and the folder on disk a new preset without a folder of its own goes to.
    bool savesAsNewPreset() const;
    juce::File getFolderForNewPreset() const;
    void placePendingPreset (const juce::File& written);

    // Sorts a folder node's children; the Factory root lists the default preset first. The
    // rebuild (whose scan sorts every folder) and every insertion put the default preset first
    // through the same call, so the index reads the same either way.
    void orderFolder (juce::ValueTree folder) const;
    void putDefaultPresetFirst (juce::ValueTree folder) const;
    void dropPendingPreset();

    // Where a directory lies among the category folders: the category and the names of the
    // folders that lead from its folder to the directory; nothing when it lies in none (a name
    // of dots leads elsewhere).
    struct PlaceInCategory
    {
        int category;
        juce::StringArray folderNames;
    };

    std::optional<PlaceInCategory> getPlaceInCategory (const juce::File& directory) const;

    // The folder node that the place leads to, with the folder nodes on the way added when they
    // are missing.
    juce::ValueTree getOrAddFolderNode (const PlaceInCategory& place);

    // Applies the file to the processor and marks its path, when it holds a saved state.
    bool applyPresetFile (const juce::File& file);

    // The placeholder: the one listed in the User root when there is one, else a new one, listed
    // only in an empty User root.
    juce::ValueTree getPlaceholder();

    // The processor's parameter state, which carries the "path" of the preset it holds.
    juce::ValueTree getLiveStateTree();

    // Set when the last name given to prepareNewPreset had nothing usable in it, so that the
    // save that follows writes nothing instead of overwriting the current preset.
    bool pendingNameRejected = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
