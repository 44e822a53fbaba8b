/*
 * Loads a built VST3 plug-in and drives it: it prepares and processes buffers and acts as the
 * plug-in's play head. It also reads and rewrites the host-side state. The sample time reported by
 * getPosition grows by each buffer processed. The static helpers parse the XML state, take the
 * plug-in's own bytes out of its IComponent element without the wrapper's private trailer, and can
 * put replacement bytes back in.
 */
#include "tests/support/Vst3TestHost.h"

#include <cstring>

juce::File Vst3TestHost::builtBundle()
{
    return juce::File (UNDALOR_VST3_BUNDLE);
}

Vst3TestHost::Vst3TestHost (const juce::File& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // When more than one type is found, only the first is used.
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        loadError = "no VST3 plug-in found in " + bundle.getFullPathName();
        return;
    }

    description = *types.getFirst();
    // The instance is made at the host's current sampleRate with a 512-sample block. On failure
    // plugin stays null and loadError holds the reason.
    plugin = format.createInstanceFromDescription (description, sampleRate, 512, loadError);

    if (plugin != nullptr)
        plugin->setPlayHead (this);
}

Vst3TestHost::~Vst3TestHost()
{
    // releaseResources is called only when prepareToPlay has run before.
    if (plugin != nullptr && prepared)
        plugin->releaseResources();
    plugin.reset();
}

juce::AudioPluginInstance& Vst3TestHost::getPlugin()
{
    jassert (plugin != nullptr);
    return *plugin;
}

void Vst3TestHost::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    auto& instance = getPlugin();

    // Preparing again first releases the earlier preparation, so resources are not prepared twice.
    if (prepared)
        instance.releaseResources();

    // The main input and output buses are forced to stereo, and the answer of setBusesLayout is
    // not checked.
    auto layout = instance.getBusesLayout();
    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    instance.setBusesLayout (layout);

    // The rate is stored before preparing, so getPosition's time in seconds uses the new rate.
    instance.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    instance.prepareToPlay (sampleRate, maximumBlockSize);
    prepared = true;
}

void Vst3TestHost::setTempo (std::optional<double> bpm)
{
    tempo = bpm;
}

void Vst3TestHost::setPlayHeadAttached (bool attached)
{
    getPlugin().setPlayHead (attached ? this : nullptr);
}

void Vst3TestHost::process (juce::AudioBuffer<float>& buffer)
{
    // An empty MIDI buffer goes in each time, so MIDI the plug-in wrote in the last block is not
    // fed back.
    midi.clear();
    getPlugin().processBlock (buffer, midi);
    // The time advances after the block, so during a block the play head reports the block's first
    // sample.
    timeInSamples += buffer.getNumSamples();
}

juce::MemoryBlock Vst3TestHost::getState()
{
    juce::MemoryBlock state;
    getPlugin().getStateInformation (state);
    return state;
}

void Vst3TestHost::setState (const juce::MemoryBlock& state)
{
    getPlugin().setStateInformation (state.getData(), (int) state.getSize());
}

juce::MemoryBlock Vst3TestHost::processorStateFrom (const juce::MemoryBlock& hostState)
{
    // A host state that is not JUCE's binary XML form gives an empty block.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return {};

    // IComponent holds the plug-in component's state as base64 text.
    const auto* component = xml->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (component->getAllSubText()))
        return {};

    // The wrapper appends: 8 zero bytes, its private tree, that tree's size (int64, little
    // endian) and the text "JUCEPrivateData".
    static constexpr const char* marker = "JUCEPrivateData";
    const auto markerSize = std::strlen (marker);
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    // There must be room for the marker and two int64 fields, 15 + 16 = 31 bytes, before the tail
    // is compared with the marker.
    if (size >= markerSize + 2 * sizeof (juce::int64)
        && std::memcmp (data + size - markerSize, marker, markerSize) == 0)
    {
        juce::int64 privateSize = 0;
        std::memcpy (&privateSize, data + size - markerSize - sizeof (juce::int64), sizeof (privateSize));
        // The size is stored little endian, so it is swapped only on big-endian machines.
        privateSize = (juce::int64) juce::ByteOrder::swapIfBigEndian ((juce::uint64) privateSize);

        // For example, a 100-byte private tree makes a trailer of 15 + 16 + 100 = 131 bytes, which
        // is cut from the end.
        const auto trailer = markerSize + 2 * sizeof (juce::int64) + (size_t) privateSize;
        if (privateSize < 0 || trailer > size)
            return {};
        // Without the marker nothing is cut, and the whole decoded block is returned.
        size -= trailer;
    }

    return { data, size };
}

juce::MemoryBlock Vst3TestHost::withProcessorState (const juce::MemoryBlock& hostState,
                                                    const juce::MemoryBlock& processorState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    if (component == nullptr)
        return {};

    // The old text is replaced entirely, so the new IComponent has no private trailer unless
    // processorState brings one.
    component->deleteAllTextElements();
    component->addTextElement (processorState.toBase64Encoding());

    juce::MemoryBlock result;
    // The result is written back in the same binary XML form that processorStateFrom reads.
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::MemoryBlock Vst3TestHost::withProcessorState (const juce::MemoryBlock& hostState,
                                                    const juce::ValueTree& processorTree)
{
    juce::MemoryOutputStream stream;
    // The tree is written in the same value-tree stream form that processorTreeFrom reads back.
    processorTree.writeToStream (stream);
    return withProcessorState (hostState, stream.getMemoryBlock());
}

juce::ValueTree Vst3TestHost::processorTreeFrom (const juce::MemoryBlock& hostState)
{
    const auto bytes = processorStateFrom (hostState);
    // When the state cannot be extracted, the bytes are empty and so is the data handed to
    // readFromData.
    return juce::ValueTree::readFromData (bytes.getData(), bytes.getSize());
}

juce::AudioProcessorParameter* Vst3TestHost::findParameter (const juce::String& name)
{
    for (auto* parameter : getPlugin().getParameters())
        if (parameter->getName (256) == name)
            return parameter;
    return nullptr;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Vst3TestHost::getPosition() const
{
    PositionInfo position;
    position.setTimeInSamples (timeInSamples);
    // For example, 48000 samples at 48000 Hz gives 1.0 second.
    position.setTimeInSeconds ((double) timeInSamples / sampleRate);
    position.setIsPlaying (true);
    if (tempo.has_value())
        position.setBpm (*tempo);
    return position;
}
