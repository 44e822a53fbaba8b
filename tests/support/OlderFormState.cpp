/*
 * Builds a state block in the older form: the four bytes "VC2!", a declared length, then the
 * text's bytes with no terminator.
 */
#include "tests/support/OlderFormState.h"

namespace OlderFormState
{
    juce::MemoryBlock block (const std::string& text)
    {
        return block (text, (int) text.size());
    }

    // Nothing ties declaredLength to the text, so a test can declare a length that is too long,
    // too short or negative.
    juce::MemoryBlock block (const std::string& text, int declaredLength)
    {
        juce::MemoryOutputStream out;
        out.write ("VC2!", 4);
        out.writeInt (declaredLength);
        out.write (text.data(), text.size());
        return out.getMemoryBlock();
    }
}
