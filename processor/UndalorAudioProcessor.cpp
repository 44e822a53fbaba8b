#include "processor/UndalorAudioProcessor.h"

#include "editor/UndalorAudioProcessorEditor.h"
#include "presets/PresetManager.h"
#include "processor/ParameterIDs.h"
#include "processor/ShellFolder.h"
#include "processor/StateStreamValidator.h"
#include "processor/TremoloLaw.h"
#include "processor/XmlTextReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{
    constexpr float volumeMaximum = 3.1622777f; // +10 dB

    // JUCE's linear range, except that a NaN, which its clamps pass through unchanged, becomes
    // the default. Every write reaches a parameter's plain value through these conversions (a
    // host's normalised value, a restored or attached plain value, a slider), so none can leave
    // it holding a NaN; an infinity clamps to the range's end as any value out of range does. A
    // switch's range (one step) rounds to its ends.
    juce::NormalisableRange<float> finiteRange (float minimum, float maximum, float defaultValue, bool isSwitch = false)
    {
        // The range clamps what these return and, in the first, what they are given.
        auto from0To1 = [defaultValue] (float start, float end, float proportion)
        {
            return std::isnan (proportion) ? defaultValue : start + (end - start) * proportion;
        };
        auto to0To1 = [defaultValue] (float start, float end, float value)
        {
            return ((std::isnan (value) ? defaultValue : value) - start) / (end - start);
        };
        auto snapToLegalValue = [defaultValue, isSwitch] (float start, float end, float value)
        {
            if (std::isnan (value))
                return defaultValue;
            if (isSwitch)
                return value >= (start + end) / 2 ? end : start;
            return (value <= start || end <= start) ? start : (value >= end ? end : value);
        };

        return { minimum, maximum, std::move (from0To1), std::move (to0To1), std::move (snapToLegalValue) };
    }

    // JUCE's switch keeps a host's NaN as its normalised value, and its own range hands that on
    // to the plain value the tremolo reads and the state saves. Through this range the plain
    // value is 0 or 1 whatever a host sets; the switch itself reads a NaN as off, its default.
    class FiniteSwitch : public juce::AudioParameterBool
    {
    public:
        FiniteSwitch (const char* parameterID, const char* displayName)
            : juce::AudioParameterBool (juce::ParameterID { parameterID, 1 }, displayName, false) {}

        const juce::NormalisableRange<float>& getNormalisableRange() const override { return finite; }

    private:
        const juce::NormalisableRange<float> finite = finiteRange (0.0f, 1.0f, 0.0f, true);
    };

    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name,
                                                          float minimum, float maximum, float defaultValue)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                            finiteRange (minimum, maximum, defaultValue),
                                                            defaultValue);
    }

    std::unique_ptr<juce::AudioParameterBool> makeSwitch (const char* id, const char* name)
    {
        return std::make_unique<FiniteSwitch> (id, name);
    }

    // The number a restored value stands for: a number of any kind, or a string that holds
    // nothing but a number (JUCE's parameter state would read a number from the start of any
    // string and keep the string, which a later save writes back as it came, to be read again
    // another way). Nothing for anything else.
    std::optional<double> numberIn (const juce::var& value)
    {
        if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
            return (double) value;

        if (! value.isString())
            return std::nullopt;

        const auto text = value.toString().trim();
        auto end = text.getCharPointer();
        const auto number = juce::CharacterFunctions::readDoubleValue (end);
        if (text.isEmpty() || ! end.isEmpty())
            return std::nullopt;
        return number;
    }

    // What a parameter makes of a restored value, for the values it would not make finite by
    // itself: the tree keeps a restored property as it was read, and the parameter state writes
    // its own value back only when the parameter moves, so a NaN restored over a parameter
    // already at its default would stay in the tree and in every later save. A value that is no
    // number (a string of another text, binary data, an array) stands for the default; a number
    // written as a string is kept as the number, so that a save writes what the restore read.
    // A value for an ID that names no parameter stays as it is, and so does an empty value (what
    // a stream cut short leaves), which JUCE reads as 0 and saves as it came.
    juce::var finiteValueFor (const juce::AudioProcessorValueTreeState& state, const juce::String& id,
                              const juce::var& value)
    {
        auto* parameter = state.getParameter (id);
        if (parameter == nullptr || value.isVoid())
            return value;

        const auto number = numberIn (value);
        if (number.has_value() && std::isfinite (*number))
            return value.isString() ? juce::var (*number) : value;

        const auto normalised = (! number.has_value() || std::isnan (*number)) ? parameter->getDefaultValue()
                                                                                : (*number > 0.0 ? 1.0f : 0.0f);
        return (double) parameter->convertFrom0to1 (normalised);
    }

    // A property that names something by its text must hold text: JUCE has no defined text for
    // a NaN, and the name of an empty one (what a stream cut short leaves) reads as no text.
    bool holdsAName (const juce::var& value) { return value.isString() || value.isVoid(); }

    // JUCE links a parameter to every child of the state whose "id" matches, whatever the
    // child's type, and compares an "id" of any kind with the parameter IDs through its text.
    // An "id" that is not a string names nothing, so one that holds no name is taken away before
    // JUCE sees it, and so is a "path" (the preset file the state came from, which the preset
    // display shows) that holds none. Every value that names a parameter becomes a finite number.
    void makeRestorable (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
    {
        static const juce::Identifier idProperty ("id"), valueProperty ("value"), pathProperty ("path");

        if (! holdsAName (tree[pathProperty]))
            tree.removeProperty (pathProperty, nullptr);

        for (auto child : tree)
        {
            if (! holdsAName (child[idProperty]))
                child.removeProperty (idProperty, nullptr);
            else if (child.hasProperty (valueProperty) && state.getParameter (child[idProperty].toString()) != nullptr)
                child.setProperty (valueProperty, finiteValueFor (state, child[idProperty].toString(), child[valueProperty]), nullptr);
        }
    }

    // The older XML form: "VC2!", a little-endian signed text length N, then the text. Its text
    // is min(N, bytes after the header) bytes, ending early at a zero byte. Only the document
    // element's attributes are read, and no text longer than a preset file may be.
    constexpr size_t maximumOlderFormTextSize = 1 << 20;

    bool beginsWithOlderFormMagic (const void* data, size_t size)
    {
        return data != nullptr && size >= 4 && std::memcmp (data, "VC2!", 4) == 0;
    }

    // Nothing for a block of any other form; for a block of this form, its document element, or
    // a null one when its text cannot be read.
    std::optional<std::unique_ptr<juce::XmlElement>> readOlderForm (const void* data, size_t size)
    {
        if (size <= 8 || ! beginsWithOlderFormMagic (data, size))
            return std::nullopt;

        const auto* bytes = static_cast<const uint8_t*> (data);
        const auto declared = (int32_t) ((uint32_t) bytes[4] | (uint32_t) bytes[5] << 8
                                         | (uint32_t) bytes[6] << 16 | (uint32_t) bytes[7] << 24);
        if (declared <= 0)
            return std::nullopt;

        const auto* text = reinterpret_cast<const char*> (bytes + 8);
        auto length = std::min ((size_t) declared, size - 8);
        if (const auto* zero = std::memchr (text, 0, length))
            length = (size_t) (static_cast<const char*> (zero) - text);

        return XmlTextReader::parse (text, length, maximumOlderFormTextSize);
    }

    // A save begins with the tree's type, so a type that begins with the older form's magic
    // makes a save that the next restore could read as that form, to other values.
    bool savesLikeTheOlderForm (const juce::ValueTree& tree)
    {
        const auto type = tree.getType().toString();
        return beginsWithOlderFormMagic (type.toRawUTF8(), type.getNumBytesAsUTF8());
    }

    const juce::Identifier stateType ("UndalorPreset");

    bool isOn (const std::atomic<float>* value) noexcept { return value->load() != 0.0f; }
    double read (const std::atomic<float>* value) noexcept { return (double) value->load(); }
}

UndalorAudioProcessor::UndalorAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      morvessa::MenuAudioProcessor ("Undalor By Morvessa", "undalor", &parameters),
      parameters (*this, nullptr, stateType, createParameterLayout()),
      syncedSpeed1 (*parameters.getParameter (ParameterIDs::rate1), *parameters.getRawParameterValue (ParameterIDs::rate1)),
      syncedSpeed2 (*parameters.getParameter (ParameterIDs::rate2), *parameters.getRawParameterValue (ParameterIDs::rate2))
{
    auto rawValue = [this] (const char* id) { return parameters.getRawParameterValue (id); };
    raw = { rawValue (ParameterIDs::depth1),  rawValue (ParameterIDs::depth2),
            rawValue (ParameterIDs::volume1), rawValue (ParameterIDs::volume2),
            rawValue (ParameterIDs::pan1),    rawValue (ParameterIDs::pan2),
            rawValue (ParameterIDs::sync1),   rawValue (ParameterIDs::sync2),
            rawValue (ParameterIDs::link),    rawValue (ParameterIDs::bypass) };

    // The slots take the state before the initial preset loads, so A/B starts from the defaults.
    createPresetManager();
    presetManager->copyStateToBothSlots();
    presetManager->bypassParameterID = ParameterIDs::bypass;
    presetManager->selectInitialPreset();
    presetManager->versionTextPosition = { 357, 62 };

    phaseIncrement1 = 0.0;
    phaseIncrement2 = 0.0;
    sampleCounter = 0;
}

// Nothing of the processor's own runs between calls (no timer, listener or message of its own),
// so it may go on whichever thread the host drops it.
UndalorAudioProcessor::~UndalorAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout UndalorAudioProcessor::createParameterLayout()
{
    namespace id = ParameterIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (makeFloat (id::rate1,   "Speed 1",  69.0f, 160.0f, 120.0f),
                makeFloat (id::rate2,   "Speed 2",  19.0f,  90.0f,  60.0f),
                makeFloat (id::depth1,  "Depth 1",   0.0f,   1.0f,   0.5f),
                makeFloat (id::depth2,  "Depth 2",   0.0f,   1.0f,   0.5f),
                makeFloat (id::volume1, "Volume 1",  0.0f, volumeMaximum, 1.0f),
                makeFloat (id::volume2, "Volume 2",  0.0f, volumeMaximum, 1.0f),
                makeFloat (id::pan1,    "Pan 1",   -10.0f,  10.0f, -10.0f),
                makeFloat (id::pan2,    "Pan 2",   -10.0f,  10.0f,  10.0f),
                makeSwitch (id::sync1,  "Sync 1"),
                makeSwitch (id::sync2,  "Sync 2"),
                makeSwitch (id::link,   "Link"),
                makeSwitch (id::bypass, "Bypass"));
    return layout;
}

const juce::String UndalorAudioProcessor::getName() const { return "Undalor"; }

void UndalorAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // A rate below 1 Hz would make every increment infinite, and one that is not finite or does
    // not fit in an int has no defined conversion: keep the last usable one.
    if (newSampleRate >= 1.0 && newSampleRate < 2147483648.0)
        sampleRate = (int) newSampleRate;
}

void UndalorAudioProcessor::releaseResources() {}

void UndalorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto c = numInputs; c < numOutputs; ++c)
        buffer.clear (c, 0, numSamples);

    double tempo = 120.0;
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto bpm = position->getBpm())
            {
                // A NaN passes the range unclamped; an infinity clamps like any tempo out of range.
                if (! std::isnan (*bpm))
                    tempo = *bpm;
            }

    // A synced speed acts in this block, and its parameter is written here too.
    const auto rate1 = syncedSpeed1.speedForBlock (isOn (raw.sync1), tempo);
    const auto rate2 = syncedSpeed2.speedForBlock (isOn (raw.sync2), tempo);

    const bool linked = isOn (raw.link);
    const bool bypassed = isOn (raw.bypass);
    const auto depth2 = read (raw.depth2);
    const TremoloLaw::Unit unit1 { read (raw.depth1), read (raw.volume1), read (raw.pan1),
                                   TremoloLaw::phaseIncrementFor (rate1, sampleRate) };
    const TremoloLaw::Unit unit2 = linked ? unit1
                                          : TremoloLaw::Unit { depth2, read (raw.volume2), read (raw.pan2),
                                                               TremoloLaw::phaseIncrementFor (rate2, sampleRate) };
    const auto increment1 = unit1.phaseIncrement;
    const auto increment2 = unit2.phaseIncrement;

    sampleCounter = (int) ((uint32_t) sampleCounter + (uint32_t) numSamples);

    if (linked)
        phase2 = phase1;

    // The oscillators keep time while the effect is off. Skipping looks at both units' own
    // depths, not at what link makes of unit 2.
    if (bypassed || (unit1.depth == 0.0 && depth2 == 0.0))
    {
        phase1 = TremoloLaw::advancePhase (phase1, increment1, numSamples);
        phase2 = linked ? phase1 : TremoloLaw::advancePhase (phase2, increment2, numSamples);
        return;
    }

    phaseIncrement1 = increment1;
    phaseIncrement2 = increment2;

    TremoloLaw::process (buffer.getArrayOfWritePointers(), juce::jmin (numInputs, buffer.getNumChannels()),
                         numSamples, unit1, unit2, phase1, phase2);
}

bool UndalorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

double UndalorAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool UndalorAudioProcessor::acceptsMidi() const { return false; }
bool UndalorAudioProcessor::producesMidi() const { return false; }
bool UndalorAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* UndalorAudioProcessor::createEditor()
{
    return new UndalorAudioProcessorEditor (*this);
}

bool UndalorAudioProcessor::hasEditor() const { return true; }

int UndalorAudioProcessor::getNumPrograms() { return 1; }
int UndalorAudioProcessor::getCurrentProgram() { return 0; }
void UndalorAudioProcessor::setCurrentProgram (int) {}
const juce::String UndalorAudioProcessor::getProgramName (int) { return "Undalor"; }
void UndalorAudioProcessor::changeProgramName (int, const juce::String&) {}

void UndalorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The copy takes the parameters' values as they are now, synced speeds included.
    const auto state = parameters.copyState();
    juce::MemoryOutputStream stream (destData, false);
    state.writeToStream (stream);
}

void UndalorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto size = sizeInBytes > 0 ? (size_t) sizeInBytes : 0;

    // A block of the older form whose text cannot be read leaves the state as it was: read as a
    // stream, it would install a junk tree named after the form's header.
    if (const auto olderForm = readOlderForm (data, size))
    {
        if (*olderForm != nullptr)
            setStateFromXml (**olderForm);
    }
    else if (size > 0 && StateStreamValidator::isSafeToRead (data, size))
    {
        juce::MemoryInputStream stream (data, size, true);
        auto tree = juce::ValueTree::readFromStream (stream);
        makeRestorable (tree, parameters);

        // A block without a readable tree (empty, or an empty type) leaves the state alone, and
        // so does a tree whose saves would not restore to it.
        if (tree.isValid() && ! savesLikeTheOlderForm (tree))
            parameters.replaceState (tree);
    }

    stateWasRestored();
}

// Read as setStateInformation reads it. A stream must hold a tree of this processor's type: any
// other tree (of another plug-in, or what random bytes happen to make) holds none of its values.
bool UndalorAudioProcessor::isSavedState (const void* data, size_t sizeInBytes)
{
    if (const auto olderForm = readOlderForm (data, sizeInBytes))
        return *olderForm != nullptr;

    if (sizeInBytes == 0 || ! StateStreamValidator::isSafeToRead (data, sizeInBytes))
        return false;

    juce::MemoryInputStream stream (data, sizeInBytes, false);
    return juce::ValueTree::readFromStream (stream).hasType (stateType);
}

// Each parameter looks its own attribute up, so an element of many attributes costs no more
// than a walk over them per parameter; an attribute that names no parameter changes nothing.
void UndalorAudioProcessor::setStateFromXml (const juce::XmlElement& xml)
{
    for (const auto* id : ParameterIDs::all)
        if (xml.hasAttribute (id))
            parameters.getParameterAsValue (id).setValue (finiteValueFor (parameters, id, xml.getDoubleAttribute (id)));
}

juce::AudioProcessorValueTreeState& UndalorAudioProcessor::getValueTreeState() { return parameters; }

// A failed lookup is not fatal: the store works with whatever path the child names make of an
// empty folder.
static juce::File productFolderIn (int shellFolderId)
{
    juce::File base;
    ShellFolder::lookUp (shellFolderId, base);
    return base.getChildFile ("Morvessa").getChildFile ("Undalor Rack");
}

juce::File UndalorAudioProcessor::getCommonDataFolder()
{
    return productFolderIn (ShellFolder::commonApplicationData);
}

juce::File UndalorAudioProcessor::getUserPresetFolder()
{
    return productFolderIn (ShellFolder::userApplicationData).getChildFile ("Presets").getChildFile ("User");
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new UndalorAudioProcessor();
}
