/*
 * Saves a prepared processor's state, then feeds setStateInformation every prefix of that block,
 * randomly edited copies, random noise, legacy-framed XML with damaged text and declared lengths,
 * and two deeply nested inputs. Every fiftieth restore, and once more at the end, the processor
 * must render finite samples from a constant input and save a state that reads back with an entry
 * for each parameter. Finally, restoring the first block must reproduce it byte for byte.
 */
#include "processor/UndalorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// Thousands of damaged state blocks: whatever arrives, restoring must neither crash nor hang,
// and the processor must go on processing and saving.
namespace
{
    using Bytes = std::vector<unsigned char>;

    Bytes savedState (UndalorAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        const auto* data = static_cast<const unsigned char*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    // Puts the XML behind four tag bytes and a 32-bit length written low byte first; the length is
    // taken as given, so it may disagree with the text, e.g. -5 is written as 0xfb 0xff 0xff 0xff.
    Bytes legacy (const std::string& xml, std::int32_t declaredLength)
    {
        Bytes out { 'V', 'C', '2', '!' };
        for (int i = 0; i < 4; ++i)
            out.push_back ((unsigned char) ((std::uint32_t) declaredLength >> (8 * i)));
        out.insert (out.end(), xml.begin(), xml.end());
        return out;
    }

    // Bytes that make the reader's counts and lengths large or negative.
    const Bytes hostileCounts[] = {
        { 0x04, 0xff, 0xff, 0xff, 0x7f }, { 0x84, 0xff, 0xff, 0xff, 0x7f }, { 0x04, 0x00, 0x00, 0x00, 0x80 },
        { 0x03, 0xff, 0xff, 0xff }, { 0x7f }, { 0x05 }, { 0x09 }, { 0x07 }, { 0x08 },
    };

    class Mutator
    {
    public:
        explicit Mutator (unsigned seed) : random (seed) {}

        // Returns a value from 0 to n-1 inclusive, so n must be at least 1; callers keep their
        // blocks and strings non-empty before asking.
        int below (int n) { return std::uniform_int_distribution<int> (0, n - 1) (random); }

        Bytes randomBlock()
        {
            Bytes out ((size_t) below (300));
            for (auto& b : out)
                b = (unsigned char) below (256);
            return out;
        }

        Bytes mutate (Bytes bytes)
        {
            const auto edits = 1 + below (6);
            // The loop stops once erasures empty the block, since below(0) would have no valid
            // range.
            for (int e = 0; e < edits && ! bytes.empty(); ++e)
            {
                // The position is chosen before the edit and is always below the size, so inserts
                // land before an existing byte and never append.
                const auto at = (size_t) below ((int) bytes.size());
                switch (below (5))
                {
                    case 0: bytes[at] = (unsigned char) below (256); break;
                    case 1: bytes[at] ^= (unsigned char) (1 << below (8)); break;
                    case 2: bytes.erase (bytes.begin() + (long) at); break;
                    case 3: bytes.insert (bytes.begin() + (long) at, (unsigned char) below (256)); break;
                    default:
                    {
                        // Splicing these in puts huge, negative or truncated counts where the
                        // reader expects ordinary ones.
                        const auto& count = hostileCounts[below ((int) std::size (hostileCounts))];
                        bytes.insert (bytes.begin() + (long) at, count.begin(), count.end());
                        break;
                    }
                }
            }
            return bytes;
        }

    private:
        std::mt19937 random;
    };

    void expectStillWorking (UndalorAudioProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, 0.5f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

        const auto state = savedState (processor);
        ASSERT_FALSE (state.empty());
        const auto reread = juce::ValueTree::readFromData (state.data(), state.size());
        ASSERT_TRUE (reread.isValid());
        for (auto* parameter : processor.getParameters())
        {
            // Every parameter is expected to be ranged, and its ID must appear as the "id"
            // property of a direct child of the reread tree.
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            ASSERT_TRUE (reread.getChildWithProperty ("id", id).isValid())
                << id << " in\n" << processor.parameters.state.toXmlString() << "\nread back as\n" << reread.toXmlString();
        }
    }
}

TEST (StateFuzz, DamagedBlocksNeitherCrashNorHangAndTheProcessorCarriesOn)
{
    UndalorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    const auto good = savedState (processor);
    const auto goodXml = std::string (R"(<Undalor rate1="100" depth2="0.25" link="1" pan1="3"/>)");

    // A fixed seed makes every run see the same blocks, so a failure repeats.
    Mutator mutator (20240611u);
    int restored = 0;

    auto feed = [&] (const Bytes& bytes)
    {
        processor.setStateInformation (bytes.data(), (int) bytes.size());
        ++restored;
        // Checking every fiftieth restore keeps the run short while still catching a broken
        // processor soon after the block that broke it.
        if (restored % 50 == 0)
            expectStillWorking (processor);
    };

    // Lengths from zero through the whole block model a file cut off at each byte.
    for (size_t length = 0; length <= good.size(); ++length)
        feed (Bytes (good.begin(), good.begin() + (long) length));

    for (int i = 0; i < 1500; ++i)
        feed (mutator.mutate (good));

    for (int i = 0; i < 1500; ++i)
        feed (mutator.randomBlock());

    for (int i = 0; i < 500; ++i)
    {
        auto xml = goodXml;
        for (int e = 0; e < 3; ++e)
            xml[(size_t) mutator.below ((int) xml.size())] = (char) mutator.below (256);
        // Declared lengths are the true size, too short, negative, the largest int, or a random
        // value below 80.
        const std::int32_t lengths[] = { (std::int32_t) xml.size(), 1, -5, 0x7fffffff, mutator.below (80) };
        feed (legacy (xml, lengths[mutator.below ((int) std::size (lengths))]));
    }

    // Deep nesting, as a tree stream and as XML: too deep to read safely, and refused.
    {
        Bytes deep;
        // Each five-byte group opens one more level, giving 200000 levels in all.
        for (int i = 0; i < 200000; ++i)
            deep.insert (deep.end(), { 'N', 0x00, 0x00, 0x01, 0x01 });
        feed (deep);

        std::string nestedXml;
        for (int i = 0; i < 200000; ++i)
            nestedXml += "<a>";
        feed (legacy (nestedXml, (std::int32_t) nestedXml.size()));
    }

    expectStillWorking (processor);
    // The two 1500-iteration loops alone give exactly 3000, and the prefixes and other inputs push
    // the total past it.
    EXPECT_GT (restored, 3000);

    // After all that, a good block still restores.
    processor.setStateInformation (good.data(), (int) good.size());
    // Byte equality shows that no damaged block left behind state that this restore fails to
    // overwrite.
    EXPECT_EQ (savedState (processor), good);
}
