#include "processor/StateStreamValidator.h"

#include <cstdint>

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

        // A zero-terminated string; returns its length in bytes.
        size_t readString() noexcept
        {
            const auto start = pos;
            while (pos < size && data[pos] != 0)
                ++pos;
            const auto length = pos - start;
            if (pos < size)
                ++pos;
            return length;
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

    bool checkVar (Cursor& in, int depth) noexcept;

    bool countFits (const Cursor& in, int64_t count) noexcept
    {
        // Every entry takes at least one byte, so a count above what is left is corrupt.
        return count <= (int64_t) in.remaining();
    }

    bool checkVar (Cursor& in, int depth) noexcept
    {
        if (depth > StateStreamValidator::maximumDepth)
            return false;

        const auto numBytes = in.readCompressedInt();
        if (numBytes <= 0)
            return true;

        switch (in.readByte())
        {
            case 1: in.skip (4); return true;                 // int
            case 2: case 3: case 9: return true;              // bools, undefined
            case 4: case 6: in.skip (8); return true;         // double, int64
            case 5:                                           // string
            case 8:                                           // binary
                if (! countFits (in, numBytes - 1))
                    return false;
                in.skip ((size_t) (numBytes - 1));
                return true;
            case 7:                                           // array
            {
                const auto count = in.readCompressedInt();
                if (! countFits (in, count))
                    return false;
                for (int64_t i = 0; i < count; ++i)
                    if (! checkVar (in, depth + 1))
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

    bool checkTree (Cursor& in, int depth, bool& valid) noexcept
    {
        valid = false;
        if (depth > StateStreamValidator::maximumDepth)
            return false;

        if (in.readString() == 0)
            return true; // an empty type reads as an invalid tree and ends its parent's list

        valid = true;
        const auto numProps = in.readCompressedInt();
        if (numProps < 0)
            return true;
        if (! countFits (in, numProps))
            return false;

        for (int64_t i = 0; i < numProps; ++i)
        {
            if (in.readString() != 0 && ! checkVar (in, depth + 1))
                return false;
        }

        const auto numChildren = in.readCompressedInt();
        if (! countFits (in, numChildren))
            return false;

        for (int64_t i = 0; i < numChildren; ++i)
        {
            bool childValid = false;
            if (! checkTree (in, depth + 1, childValid))
                return false;
            if (! childValid)
                break;
        }
        return true;
    }
}

bool StateStreamValidator::isSafeToRead (const void* data, size_t numBytes) noexcept
{
    if (data == nullptr || numBytes == 0)
        return false;

    Cursor in { static_cast<const uint8_t*> (data), numBytes };
    bool valid = false;
    return checkTree (in, 0, valid) && valid;
}
