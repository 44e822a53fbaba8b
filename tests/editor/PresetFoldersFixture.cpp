/*
 * Sets up each preset display test: SetUp makes temporary preset folders and writes a small known
 * library into them, makeMenuBar builds the processor only when first needed and hands its preset
 * manager to a new menu bar, and DesktopRecorder swaps the menu bar's desktop services for
 * recorders. Because the processor is built lazily, a test can delete or add preset files before
 * calling makeMenuBar. The remaining helpers set and read parameters by ID, and find index nodes
 * by category.
 */
#include "tests/editor/PresetFoldersFixture.h"


namespace
{
    // A port on 127.0.0.1 that nobody listens on: the update check fails at once, locally.
    juce::String closedLoopbackAddress()
    {
        // Port 0 asks the system for any free port; the socket is closed before returning, so
        // nothing listens on the returned port and connections to it are refused.
        juce::StreamingSocket socket;
        socket.createListener (0, "127.0.0.1");
        const auto port = socket.getBoundPort();
        socket.close();
        return "http://127.0.0.1:" + juce::String (port);
    }
}

void PresetFoldersFixture::SetUp()
{
    folders = std::make_unique<ScopedPresetFolders>();
    folder = folders->getHome().getChildFile ("scratch");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // Only these presets set rate1, each to its own value, so a test can tell which one was
    // loaded; the rest use writePreset's default values.
    writePreset (factoryFolder().getChildFile ("Undalor By Morvessa.preset"), { { "rate1", 100.0 } });
    writePreset (factoryFolder().getChildFile ("Alpha.preset"), { { "rate1", 110.0 } });
    writePreset (factoryFolder().getChildFile ("Keys/K1.preset"));
    writePreset (factoryFolder().getChildFile ("Keys/K2.preset"));
    writePreset (factoryFolder().getChildFile ("Keys/K3.preset"));
    writePreset (factoryFolder().getChildFile ("Zeta.preset"), { { "rate1", 150.0 } });
    writePreset (artistsFolder().getChildFile ("Warm Pulse.preset"));
    writePreset (userFolder().getChildFile ("Mine.preset"), { { "rate1", 130.0 } });
    writePreset (userFolder().getChildFile ("Other.preset"), { { "rate1", 140.0 } });
}

PresetFoldersFixture::~PresetFoldersFixture()
{
    // The processor goes first, so its preset manager is gone before the temporary folders it
    // reads are removed.
    processor.reset();
    folders.reset();
}

juce::File PresetFoldersFixture::factoryFolder() const { return folders->getFactoryFolder(); }
juce::File PresetFoldersFixture::artistsFolder() const { return folders->getArtistsFolder(); }
juce::File PresetFoldersFixture::userFolder() const    { return folders->getUserPresetFolder(); }

void PresetFoldersFixture::writePreset (const juce::File& file, PresetFileWriter::Values values)
{
    ASSERT_TRUE (PresetFileWriter::write (file, values)) << file.getFullPathName();
}

UndalorAudioProcessor& PresetFoldersFixture::makeProcessor()
{
    processor = std::make_unique<UndalorAudioProcessor>();
    // Set right after construction, so the processor's update check can only reach the closed
    // loopback port.
    processor->presetManager->updateServiceAddress = closedLoopbackAddress();
    return *processor;
}

std::unique_ptr<morvessa::MenuComponent> PresetFoldersFixture::makeMenuBar()
{
    // A processor made earlier by makeProcessor is reused, and the menu bar shares its preset
    // manager.
    if (processor == nullptr)
        makeProcessor();

    return std::make_unique<morvessa::MenuComponent> (processor->presetManager.get());
}

void PresetFoldersFixture::DesktopRecorder::attachTo (morvessa::MenuComponent& menuBar)
{
    menuBar.desktop.openUrl = [this] (const juce::URL& url) { openedUrls.push_back (url); };

    auto recordBox = [this] (juce::MessageBoxIconType icon, const juce::String& title,
                             const juce::String& message, juce::ModalComponentManager::Callback* callback)
    {
        // The box takes ownership of the callback, so a test can finish it through
        // modalStateFinished and clearing the vector then deletes it.
        boxes.push_back ({ icon, title, message, std::unique_ptr<juce::ModalComponentManager::Callback> (callback) });
    };

    // All three kinds of box land in one vector, in the order they were shown.
    menuBar.desktop.showYesNoBox = recordBox;
    menuBar.desktop.showOkCancelBox = recordBox;
    menuBar.desktop.showMessageBox = recordBox;

    menuBar.desktop.launchChooser = [this] (juce::FileChooser& chooser, const morvessa::MenuComponent::ChooserSettings& settings,
                                            std::function<void (const juce::FileChooser&)> onClosed)
    {
        choosers.push_back ({ &chooser, settings, std::move (onClosed) });
    };

    // Each chooser hands over whatever chosenFile holds when it is read, so a test sets it before
    // calling onClosed.
    menuBar.desktop.chosenFile = [this] (const juce::FileChooser&) { return chosenFile; };
}

void PresetFoldersFixture::setParameter (juce::AudioProcessor& p, const char* id, float value)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));

    FAIL() << "no parameter " << id;
}

float PresetFoldersFixture::parameterValue (juce::AudioProcessor& p, const char* id)
{
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged->convertFrom0to1 (ranged->getValue());

    // ADD_FAILURE is used rather than FAIL because the function must return a value; 0 is returned
    // when no parameter has that ID.
    ADD_FAILURE() << "no parameter " << id;
    return 0.0f;
}

void PresetFoldersFixture::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::ValueTree PresetFoldersFixture::factoryChild (const juce::String& name) const
{
    // Category root 0 holds Factory, 1 Artists and 2 User. Only direct children are searched, so
    // presets inside a sub-folder such as Keys are not found this way, and an invalid tree comes
    // back when no child has the name.
    return store().getCategoryRoot (0).getChildWithProperty ("name", name);
}

juce::ValueTree PresetFoldersFixture::artistsChild (const juce::String& name) const
{
    return store().getCategoryRoot (1).getChildWithProperty ("name", name);
}

juce::ValueTree PresetFoldersFixture::userChild (const juce::String& name) const
{
    return store().getCategoryRoot (2).getChildWithProperty ("name", name);
}


