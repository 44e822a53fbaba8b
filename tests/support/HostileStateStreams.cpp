#include "tests/support/HostileStateStreams.h"

#include "processor/StateStreamValidator.h"

#include <algorithm>
#include <functional>
#include <string>

namespace HostileStateStreams
{
    namespace
    {
        using Out = juce::MemoryOutputStream;

        void writeRate1At100 (Out& out)
        {
            out.writeString ("PARAM");
            out.writeCompressedInt (2);
            out.writeString ("id");
            juce::var ("rate1").writeToStream (out);
            out.writeString ("value");
            juce::var (100.0).writeToStream (out);
            out.writeCompressedInt (0);
        }

        // A short name for every number, so that names cost few bytes.
        std::string nameFor (int64_t i)
        {
            std::string name;
            do
            {
                name += (char) ('a' + i % 26);
                i /= 26;
            } while (i > 0);
            return name;
        }

        // A root with the given properties and then the rate1 node and the given children.
        juce::MemoryBlock root (int64_t numProps, const std::function<void (Out&)>& properties,
                                int64_t numChildren, const std::function<void (Out&)>& children)
        {
            Out out;
            out.writeString ("UndalorPreset");
            out.writeCompressedInt ((int) numProps);
            properties (out);
            out.writeCompressedInt ((int) numChildren + 1);
            writeRate1At100 (out);
            children (out);
            return out.getMemoryBlock();
        }

        void nothing (Out&) {}

        // count children of type "c" with no properties: four bytes each.
        juce::MemoryBlock withChildren (int64_t count)
        {
            return root (0, nothing, count, [count] (Out& out)
            {
                for (int64_t i = 0; i < count; ++i)
                    out.write ("c\0\0\0", 4);
            });
        }

        juce::MemoryBlock withProperties (int64_t count)
        {
            return root (count, [count] (Out& out)
            {
                for (int64_t i = 0; i < count; ++i)
                {
                    out.writeString (nameFor (i));
                    juce::var (true).writeToStream (out);
                }
            }, 0, nothing);
        }

        // Children of distinct types, in descending order so that each new name goes to the front
        // of a sorted pool.
        juce::MemoryBlock withDistinctNames (int64_t count)
        {
            std::vector<std::string> names;
            for (int64_t i = 0; i < count; ++i)
                names.push_back ("n" + nameFor (i));
            std::sort (names.rbegin(), names.rend());
            return root (0, nothing, count, [&names] (Out& out)
            {
                for (const auto& name : names)
                {
                    out.writeString (name);
                    out.writeCompressedInt (0);
                    out.writeCompressedInt (0);
                }
            });
        }

        // A child whose one property holds arrays nested as deep as allowed; each declares as many
        // elements as there are bytes left, and the innermost holds that many empty values.
        juce::MemoryBlock nestedArrays (size_t size)
        {
            constexpr int levels = StateStreamValidator::maximumDepth - 2;
            return root (0, nothing, 1, [size] (Out& out)
            {
                out.writeString ("c");
                out.writeCompressedInt (1);
                out.writeString ("a");
                for (int i = 0; i < levels; ++i)
                {
                    out.writeCompressedInt (1);
                    out.writeByte (7);
                    out.writeCompressedInt ((int) (size > out.getDataSize() ? size - out.getDataSize() : 1));
                }
                while (out.getDataSize() < size)
                    out.writeByte (0);
            });
        }
    }

    namespace
    {
        // Nodes of as many properties as one node may hold, then, given a length, one node whose
        // one property is a string of that length.
        juce::MemoryBlock nodesAtThePropertyBound (int64_t nodes, size_t stringLength)
        {
            constexpr int perNode = StateStreamValidator::maximumProperties;
            return root (0, nothing, nodes + (stringLength > 0 ? 1 : 0), [nodes, stringLength] (Out& out)
            {
                for (int64_t node = 0; node < nodes; ++node)
                {
                    out.writeString ("c");
                    out.writeCompressedInt (perNode);
                    for (int i = 0; i < perNode; ++i)
                    {
                        out.writeString (nameFor (i));
                        juce::var (true).writeToStream (out);
                    }
                    out.writeCompressedInt (0);
                }
                if (stringLength > 0)
                {
                    out.writeString ("c");
                    out.writeCompressedInt (1);
                    out.writeString ("s");
                    juce::var (juce::String::repeatedString ("x", (int) stringLength)).writeToStream (out);
                    out.writeCompressedInt (0);
                }
            });
        }
    }

    const char* nameOf (Shape shape)
    {
        switch (shape)
        {
            case Shape::manyProperties: return "many properties in one node";
            case Shape::manyChildren: return "many children of one node";
            case Shape::manyDistinctNames: return "many distinct names";
            case Shape::nestedArrays: return "nested arrays declaring elements past the end";
            case Shape::propertiesEverywhere: return "every node at the bound on properties";
            case Shape::largestInstalled: return "the most a state may hold";
        }
        return "";
    }

    juce::MemoryBlock stream (Shape shape, size_t size)
    {
        const auto n = (int64_t) size;
        switch (shape)
        {
            case Shape::manyProperties: return withProperties (n / 7);
            case Shape::manyChildren: return withChildren (n / 4);
            case Shape::manyDistinctNames: return withDistinctNames (n / 8);
            case Shape::nestedArrays: return nestedArrays (size);
            case Shape::propertiesEverywhere: return nodesAtThePropertyBound (n / (StateStreamValidator::maximumProperties * 5), 0);
            case Shape::largestInstalled:
            {
                // The root, the rate1 node with its two properties, the last node and its string.
                const auto nodes = (StateStreamValidator::maximumEntries - 6) / (StateStreamValidator::maximumProperties + 1);
                const auto withoutString = nodesAtThePropertyBound (nodes, 0).getSize();
                return nodesAtThePropertyBound (nodes, size > withoutString + 16 ? size - withoutString - 16 : 1);
            }
        }
        return {};
    }

    std::vector<Case> all (size_t size)
    {
        std::vector<Case> cases;
        for (const auto shape : allShapes)
            cases.push_back ({ nameOf (shape), stream (shape, size), shape == Shape::largestInstalled });

        const juce::uint8 hugeCount[] = { 0x04, 0xff, 0xff, 0xff, 0x7f };
        auto declaring = [&hugeCount] (const char* prefix, size_t prefixSize, const char* suffix, size_t suffixSize)
        {
            Out out;
            out.writeString ("UndalorPreset");
            out.writeCompressedInt (0);
            out.writeCompressedInt (2);
            writeRate1At100 (out);
            out.write (prefix, prefixSize);
            out.write (hugeCount, sizeof (hugeCount));
            out.write (suffix, suffixSize);
            return out.getMemoryBlock();
        };
        // Appended after the rate1 node: a second node "c" with one property "p" whose value,
        // or the node's own counts, declare 2^31 - 1.
        cases.push_back ({ "a property count of 2^31 - 1", declaring ("c\0", 2, "", 0), false });
        cases.push_back ({ "a child count of 2^31 - 1", declaring ("c\0\0", 3, "", 0), false });
        cases.push_back ({ "a string of 2^31 - 1 bytes", declaring ("c\0\x01\x01p\0", 6, "\x05" "a", 2), false });
        cases.push_back ({ "a binary value of 2^31 - 1 bytes", declaring ("c\0\x01\x01p\0", 6, "\x08" "a", 2), false });
        cases.push_back ({ "an array of 2^31 - 1 elements", declaring ("c\0\x01\x01p\0\x01\x02\x07", 9, "", 0), false });

        // Right at the bounds: a real state is far below them, and these are still states.
        cases.push_back ({ "as many properties as one node may hold",
                           withProperties (StateStreamValidator::maximumProperties), true });
        cases.push_back ({ "as many children as one node may hold",
                           withChildren (StateStreamValidator::maximumChildren - 1), true });
        // The rate1 node brings "UndalorPreset", "PARAM", "id" and "value".
        cases.push_back ({ "as many distinct names as a state may hold",
                           withDistinctNames (StateStreamValidator::maximumNames - 4), true });
        cases.push_back ({ "one name more than a state may hold",
                           withDistinctNames (StateStreamValidator::maximumNames - 3), false });
        cases.push_back ({ "one property more than one node may hold",
                           withProperties (StateStreamValidator::maximumProperties + 1), false });
        cases.push_back ({ "one child more than one node may hold", withChildren (StateStreamValidator::maximumChildren), false });
        return cases;
    }
}
