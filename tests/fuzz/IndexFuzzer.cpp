// The preset index "files.xml" as a new instance meets it (every instance in every host reads
// the one file): whatever the bytes, building the instance ends, it lists exactly the preset
// files on disk and starts on the default preset, every parameter is finite, and what it saves
// restores to the same values.
#include "tests/fuzz/FuzzSession.h"
#include "tests/fuzz/RestoreChecks.h"

#include "presets/PresetManager.h"
#include "processor/ParameterIDs.h"
#include "tests/support/PresetFileWriter.h"

#include <functional>

namespace
{
    juce::StringArray presetFilesListedBy (const PresetManager& manager)
    {
        juce::StringArray listed;

        std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& folder)
        {
            for (const auto& child : folder)
            {
                if (child.hasType ("preset"))
                    listed.add (manager.getFileForPreset (child).getFullPathName());
                else
                    collect (child);
            }
        };

        for (auto category : { PresetManager::factoryCategory, PresetManager::artistsCategory,
                               PresetManager::userCategory })
            collect (manager.getCategoryRoot (category));

        listed.sort (false);
        return listed;
    }

    juce::String loadedPresetOf (UndalorAudioProcessor& processor)
    {
        return processor.parameters.state.getProperty ("path").toString();
    }

    struct IndexTarget
    {
        // The scratch instance is built over the index the store wrote itself, and shows what
        // every instance must list and start on.
        IndexTarget()
        {
            if (presetFilesListedBy (*scratch.presetManager) != presetFiles)
                RestoreChecks::fail ("an instance over the store's own index lists "
                                     + presetFilesListedBy (*scratch.presetManager).joinIntoString (", "));

            if (loadedPresetOf (scratch) != defaultPreset.getFullPathName())
                RestoreChecks::fail ("an instance over the store's own index starts on \"" + loadedPresetOf (scratch) + "\"");
        }

        // Presets in every category and in sub-folders, a default preset with values of its own,
        // and a file that is no preset; all there before the first instance is built.
        juce::StringArray writePresetFiles() const
        {
            namespace id = ParameterIDs;
            const auto& folders = session.getFolders();
            const juce::File files[] = {
                defaultPreset,
                folders.getFactoryFolder().getChildFile ("Keys/Chop.preset"),
                folders.getArtistsFolder().getChildFile ("Guest/Wide.preset"),
                folders.getUserPresetFolder().getChildFile ("Mine.preset"),
            };

            const auto state = PresetFileWriter::stateWith ({ { id::rate1, 100.0 }, { id::depth2, 0.25 }, { id::link, 1.0 } });
            juce::StringArray paths;

            for (const auto& file : files)
            {
                FuzzSession::writeFile (file, static_cast<const uint8_t*> (state.getData()), state.getSize());
                paths.add (file.getFullPathName());
            }

            FuzzSession::writeFile (folders.getUserPresetFolder().getChildFile ("Notes.txt"), nullptr, 0);
            paths.sort (false);
            return paths;
        }

        FuzzSession session;
        const juce::File defaultPreset = session.getFolders().getFactoryFolder().getChildFile ("Undalor By Morvessa.preset");
        const juce::File indexFile = session.getFolders().getCommonDataFolder().getChildFile ("files.xml");
        const juce::StringArray presetFiles = writePresetFiles();
        UndalorAudioProcessor scratch;
        const std::vector<float> startValues = RestoreChecks::valuesOf (scratch);
    };
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSession::stateOf<IndexTarget>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& t = FuzzSession::stateOf<IndexTarget>();
    FuzzSession::writeFile (t.indexFile, data, size);

    UndalorAudioProcessor processor;

    const auto listed = presetFilesListedBy (*processor.presetManager);
    if (listed != t.presetFiles)
        RestoreChecks::fail ("the new instance lists " + listed.joinIntoString (", ") + " instead of "
                             + t.presetFiles.joinIntoString (", "));

    if (loadedPresetOf (processor) != t.defaultPreset.getFullPathName())
        RestoreChecks::fail ("the new instance starts on \"" + loadedPresetOf (processor) + "\"");

    RestoreChecks::requireFiniteParameters (processor);
    RestoreChecks::requireSameValues (t.startValues, RestoreChecks::valuesOf (processor), "the new instance's start");
    RestoreChecks::requireSaveRestoresItsValues (processor, t.scratch);
    return 0;
}
