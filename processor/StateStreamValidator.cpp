#include "processor/StateStreamValidator.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
    // Mirrors juce::MemoryInputStream: reads past the end give zeros and consume nothing.
    struct Cursor
    {
        const uint8_t* data;
        size_t size;
        size_t pos = 0;

        size_t remaining() const noexcept { return size - pos; }

        int readByte() noexcept { return pos < size ? data[pos++] : 0; }

        void skip (size_t n) noexcept { pos += (n < remaining() ? n : remaining()); }

        // A zero-terminated string; returns its length in bytes. rewritesAsRead tells whether
        // JUCE's writer would put the same number of bytes back (see writtenLength).
        size_t readString (bool& rewritesAsRead, std::string_view& text) noexcept
        {
            const auto start = pos;
            while (pos < size && data[pos] != 0)
                ++pos;
            const auto length = pos - start;
            rewritesAsRead = writtenLength (data + start, data + pos) == length;
            text = { reinterpret_cast<const char*> (data + start), length };
            if (pos < size)
                ++pos;
            return length;
        }

        // juce::OutputStream::writeString writes a tree type or property name as its raw bytes,
        // but as many of them as the text takes once decoded and encoded again as UTF-8
        // (CharPointer_UTF8::getBytesRequiredFor). For malformed UTF-8 that count differs from the
        // raw length, so the saved stream loses or gains bytes and every later save writes a
        // stream that no longer reads back as the same tree. This is that count, decoded the way
        // CharPointer_UTF8::getAndAdvance decodes.
        static size_t writtenLength (const uint8_t* p, const uint8_t* end) noexcept
        {
            size_t total = 0;
            while (p < end)
            {
                uint32_t c = *p++;
                if (c >= 0x80)
                {
                    uint32_t mask = 0x7f, bit = 0x40;
                    int extra = 0;
                    while ((c & bit) != 0 && bit > 0x8)
                    {
                        mask >>= 1;
                        ++extra;
                        bit >>= 1;
                    }
                    c &= mask;
                    while (--extra >= 0 && p < end && (*p & 0xc0) == 0x80)
                        c = (c << 6) | (*p++ & 0x3f);
                }
                if (c == 0)
                    break;
                total += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            }
            return total;
        }

        // juce::InputStream::readCompressedInt
        int64_t readCompressedInt() noexcept
        {
            if (remaining() == 0)
                return 0;
            const auto sizeByte = data[pos++];
            const int numBytes = sizeByte & 0x7f;
            if (numBytes > 4)
                return 0; // JUCE reads nothing more and answers 0
            if ((size_t) numBytes > remaining())
            {
                pos = size; // a short read consumes what is left and answers 0
                return 0;
            }
            uint32_t value = 0;
            for (int i = 0; i < numBytes; ++i)
                value |= (uint32_t) data[pos++] << (8 * i);
            const auto magnitude = (int32_t) value;
            return (sizeByte & 0x80) != 0 ? -(int64_t) magnitude : (int64_t) magnitude;
        }
    };

    // One walk over a stream: the cursor and what the bounds of the whole stream have counted.
    struct Walk
    {
        Cursor in;
        int64_t entries = 0;
        std::unordered_set<std::string_view> names {};

        bool addEntries (int64_t count) noexcept
        {
            entries += count;
            return entries <= StateStreamValidator::maximumEntries;
        }

        bool addName (std::string_view name)
        {
            names.insert (name);
            return names.size() <= (size_t) StateStreamValidator::maximumNames;
        }
    };

    bool countFits (const Cursor& in, int64_t count) noexcept
    {
        // Every entry takes at least one byte, so a count far above what is left is corrupt. A
        // count a little above it is what a truncated file holds: JUCE reads such a stream as a
        // partial tree, entries past the end coming out empty, and a bounded overshoot keeps the
        // reader's allocations and loops bounded by the block's size.
        return count <= (int64_t) in.remaining() + StateStreamValidator::maximumCountOvershoot;
    }

    bool checkVar (Walk& walk, int depth) noexcept
    {
        auto& in = walk.in;
        if (depth > StateStreamValidator::maximumDepth)
            return false;

        const auto numBytes = in.readCompressedInt();
        if (numBytes <= 0)
            return true;

        switch (in.readByte())
        {
            case 1: in.skip (4); return true;                 // int
            case 2: case 3: return true;                      // bools: nothing more is read
            case 4: case 6: in.skip (8); return true;         // double, int64
            case 5:                                           // string
            case 8:                                           // binary
                if (! countFits (in, numBytes - 1))
                    return false;
                in.skip ((size_t) (numBytes - 1));
                return true;
            case 7:                                           // array
            {
                // JUCE reads every element it is told of, past the end too (as empty values).
                const auto count = in.readCompressedInt();
                if (count > 0 && (! countFits (in, count) || ! walk.addEntries (count)))
                    return false;
                for (int64_t i = 0; i < count; ++i)
                    if (! checkVar (walk, depth + 1))
                        return false;
                return true;
            }
            default:
                if (! countFits (in, numBytes - 1))
                    return false;
                in.skip ((size_t) (numBytes - 1));
                return true;
        }
    }

    bool checkTree (Walk& walk, int depth, bool& valid)
    {
        auto& in = walk.in;
        valid = false;
        if (depth > StateStreamValidator::maximumDepth)
            return false;

        bool typeRewrites = false;
        std::string_view type;
        if (in.readString (typeRewrites, type) == 0)
            return true; // an empty type reads as an invalid tree and ends its parent's list
        if (! typeRewrites || ! walk.addName (type) || ! walk.addEntries (1))
            return false;

        valid = true;
        const auto numProps = in.readCompressedInt();
        if (numProps < 0)
            return true;
        if (numProps > StateStreamValidator::maximumProperties || ! countFits (in, numProps))
            return false;

        // JUCE's writer never gives a node one name twice. Its reader, meeting a name again,
        // compares the new value with the old, and for two empty binary values that comparison
        // hands a null pointer to memcmp.
        std::vector<std::string_view> names;

        for (int64_t i = 0; i < numProps; ++i)
        {
            bool nameRewrites = false;
            std::string_view name;
            if (in.readString (nameRewrites, name) == 0)
                continue; // JUCE skips a nameless property without reading a value
            if (! nameRewrites || ! walk.addName (name) || ! walk.addEntries (1) || ! checkVar (walk, depth + 1))
                return false;
            names.push_back (name);
        }

        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return false;

        // JUCE reserves room for as many children as are declared.
        const auto numChildren = in.readCompressedInt();
        if (numChildren > StateStreamValidator::maximumChildren || ! countFits (in, numChildren))
            return false;

        for (int64_t i = 0; i < numChildren; ++i)
        {
            bool childValid = false;
            if (! checkTree (walk, depth + 1, childValid))
                return false;
            if (! childValid)
                break;
        }
        return true;
    }
}

bool StateStreamValidator::isSafeToRead (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return false;

    Walk walk { { static_cast<const uint8_t*> (data), numBytes } };
    bool valid = false;
    return checkTree (walk, 0, valid) && valid;
}
