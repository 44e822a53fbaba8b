/*
 * Serialises a tree of parameter nodes into the value-tree binary stream, either into memory or
 * into a file.
 */
#include "tests/support/PresetFileWriter.h"

juce::MemoryBlock PresetFileWriter::stateWith (Values values)
{
    juce::ValueTree state ("UndalorPreset");

    // The nodes keep the order of the list, and a repeated id gives two nodes.
    for (const auto& [id, value] : values)
    {
        juce::ValueTree parameter ("PARAM");
        parameter.setProperty ("id", juce::String (id), nullptr);
        parameter.setProperty ("value", value, nullptr);
        state.appendChild (parameter, nullptr);
    }

    juce::MemoryBlock block;
    // false makes the stream start at the block's beginning and overwrite its contents instead of
    // appending to it.
    juce::MemoryOutputStream stream (block, false);
    state.writeToStream (stream);
    // The flush ensures the stream's bytes are in the block before it is returned.
    stream.flush();
    return block;
}

bool PresetFileWriter::write (const juce::File& file, Values values)
{
    // The result of making the folder is not checked; a failure shows up as replaceWithData
    // answering false.
    file.getParentDirectory().createDirectory();
    const auto block = stateWith (values);
    return file.replaceWithData (block.getData(), block.getSize());
}
