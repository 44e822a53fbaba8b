// Makes the LCD typefaces of the interface from the DSEG fonts of Debian's fonts-dseg.
//
// DSEG's glyphs are about 0.8 em wide; the read-outs and the preset label were laid out for a
// narrow LCD face, where three digits of the 50-pixel read-out font fit an 86-pixel window. This
// tool squeezes every glyph horizontally (outlines, bounding boxes, advances, side bearings),
// makes the blank as wide as a digit, as on a monospaced LCD, and gives the result a family name
// of its own: the SIL Open Font License reserves the name "DSEG" for the original fonts, so a
// modified version must not carry it. Copyright and licence entries of the name table are kept. The output is committed under resources/fonts.
//
//   undalor_fonts <input.ttf> <output.ttf> <x scale> <family name>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

std::uint16_t readU16 (const Bytes& b, size_t at)
{
    if (at + 2 > b.size())
        throw std::runtime_error ("truncated font data");
    return (std::uint16_t) ((b[at] << 8) | b[at + 1]);
}

std::int16_t readS16 (const Bytes& b, size_t at) { return (std::int16_t) readU16 (b, at); }

std::uint32_t readU32 (const Bytes& b, size_t at)
{
    return ((std::uint32_t) readU16 (b, at) << 16) | readU16 (b, at + 2);
}

void writeU16 (Bytes& b, size_t at, std::uint16_t v)
{
    b[at] = (std::uint8_t) (v >> 8);
    b[at + 1] = (std::uint8_t) v;
}

void writeU32 (Bytes& b, size_t at, std::uint32_t v)
{
    writeU16 (b, at, (std::uint16_t) (v >> 16));
    writeU16 (b, at + 2, (std::uint16_t) v);
}

void appendU16 (Bytes& b, std::uint16_t v)
{
    b.push_back ((std::uint8_t) (v >> 8));
    b.push_back ((std::uint8_t) v);
}

void appendU32 (Bytes& b, std::uint32_t v)
{
    appendU16 (b, (std::uint16_t) (v >> 16));
    appendU16 (b, (std::uint16_t) v);
}

std::int16_t scaled (int value, double scale) { return (std::int16_t) std::lround (value * scale); }

void scaleS16 (Bytes& b, size_t at, double scale) { writeU16 (b, at, (std::uint16_t) scaled (readS16 (b, at), scale)); }

void scaleU16 (Bytes& b, size_t at, double scale)
{
    writeU16 (b, at, (std::uint16_t) std::lround (readU16 (b, at) * scale));
}

std::uint32_t checksum (const Bytes& table)
{
    std::uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4)
    {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? table[i + k] : 0u);
        sum += word;
    }
    return sum;
}

// Simple glyph: header, contour ends, instructions, flags, x deltas, y deltas. The x coordinates
// are scaled; flags and coordinates are written anew (without flag repeats) because the deltas'
// sizes change.
Bytes narrowGlyph (const Bytes& glyph, double scale)
{
    if (glyph.empty())
        return glyph;

    const int contours = readS16 (glyph, 0);
    if (contours < 0)
        throw std::runtime_error ("composite glyphs are not supported");

    size_t at = 10;
    std::vector<std::uint16_t> ends;
    for (int i = 0; i < contours; ++i, at += 2)
        ends.push_back (readU16 (glyph, at));
    const size_t points = contours > 0 ? (size_t) ends.back() + 1 : 0;
    const std::uint16_t instructionLength = readU16 (glyph, at);
    const size_t instructionsAt = at + 2;
    at = instructionsAt + instructionLength;

    std::vector<std::uint8_t> flags;
    while (flags.size() < points)
    {
        const std::uint8_t flag = glyph.at (at++);
        flags.push_back (flag);
        if (flag & 0x08)
            for (int repeat = glyph.at (at++); repeat > 0; --repeat)
                flags.push_back (flag);
    }

    auto readCoordinates = [&] (std::uint8_t shortBit, std::uint8_t sameOrPositiveBit)
    {
        std::vector<int> values;
        int value = 0;
        for (const auto flag : flags)
        {
            if (flag & shortBit)
            {
                const int delta = glyph.at (at++);
                value += (flag & sameOrPositiveBit) ? delta : -delta;
            }
            else if (! (flag & sameOrPositiveBit))
            {
                value += readS16 (glyph, at);
                at += 2;
            }
            values.push_back (value);
        }
        return values;
    };

    auto xs = readCoordinates (0x02, 0x10);
    const auto ys = readCoordinates (0x04, 0x20);
    for (auto& x : xs)
        x = scaled (x, scale);

    Bytes out (glyph.begin(), glyph.begin() + (std::ptrdiff_t) (instructionsAt + instructionLength));
    if (points > 0)
    {
        int xMin = xs[0], xMax = xs[0];
        for (const auto x : xs)
        {
            xMin = std::min (xMin, x);
            xMax = std::max (xMax, x);
        }
        writeU16 (out, 2, (std::uint16_t) (std::int16_t) xMin);
        writeU16 (out, 6, (std::uint16_t) (std::int16_t) xMax);
    }

    Bytes xBytes, yBytes;
    auto encode = [] (int delta, std::uint8_t shortBit, std::uint8_t sameOrPositiveBit, std::uint8_t& flag, Bytes& data)
    {
        if (delta == 0)
            flag |= sameOrPositiveBit;
        else if (std::abs (delta) < 256)
        {
            flag |= shortBit;
            if (delta > 0)
                flag |= sameOrPositiveBit;
            data.push_back ((std::uint8_t) std::abs (delta));
        }
        else
            appendU16 (data, (std::uint16_t) (std::int16_t) delta);
    };

    int lastX = 0, lastY = 0;
    for (size_t i = 0; i < points; ++i)
    {
        // Keep on-curve and overlap bits; the coordinate bits are chosen afresh.
        std::uint8_t flag = flags[i] & (0x01 | 0x40);
        encode (xs[i] - lastX, 0x02, 0x10, flag, xBytes);
        encode (ys[i] - lastY, 0x04, 0x20, flag, yBytes);
        lastX = xs[i];
        lastY = ys[i];
        out.push_back (flag);
    }
    out.insert (out.end(), xBytes.begin(), xBytes.end());
    out.insert (out.end(), yBytes.begin(), yBytes.end());
    return out;
}

// Glyph of a character through the cmap's Unicode subtable of format 4 (segment mapping), or 0.
int glyphForCharacter (const Bytes& cmap, std::uint16_t character)
{
    const std::uint16_t subtableCount = readU16 (cmap, 2);
    for (std::uint16_t i = 0; i < subtableCount; ++i)
    {
        const auto platform = readU16 (cmap, 4 + (size_t) i * 8);
        const auto encoding = readU16 (cmap, 6 + (size_t) i * 8);
        const size_t table = readU32 (cmap, 8 + (size_t) i * 8);
        if (! (platform == 0 || (platform == 3 && encoding == 1)) || readU16 (cmap, table) != 4)
            continue;

        const size_t segments = readU16 (cmap, table + 6) / 2;
        const size_t endsAt = table + 14, startsAt = endsAt + segments * 2 + 2;
        const size_t deltasAt = startsAt + segments * 2, rangeOffsetsAt = deltasAt + segments * 2;
        for (size_t k = 0; k < segments; ++k)
        {
            const auto start = readU16 (cmap, startsAt + k * 2);
            if (character < start || character > readU16 (cmap, endsAt + k * 2))
                continue;

            const auto delta = readU16 (cmap, deltasAt + k * 2);
            const auto rangeOffset = readU16 (cmap, rangeOffsetsAt + k * 2);
            if (rangeOffset == 0)
                return (std::uint16_t) (character + delta);

            const auto glyph = readU16 (cmap, rangeOffsetsAt + k * 2 + rangeOffset + (size_t) (character - start) * 2);
            return glyph == 0 ? 0 : (std::uint16_t) (glyph + delta);
        }
    }
    return 0;
}

// DSEG gives the blank a narrow advance of its own, so words run together on an LCD where every
// other cell is as wide as a digit. The blank takes the digits' advance; the full stop keeps its
// zero advance, since in this design the point sits on the digit before it.
void giveBlankTheDigitAdvance (const Bytes& cmap, Bytes& hmtx, int metricCount)
{
    const int blank = glyphForCharacter (cmap, ' ');
    const int digit = glyphForCharacter (cmap, '0');
    if (blank == 0 || digit == 0)
        throw std::runtime_error ("the font maps no blank or no digit zero");
    if (blank >= metricCount)
        throw std::runtime_error ("the blank has no advance of its own in hmtx");

    const int digitMetric = std::min (digit, metricCount - 1);
    writeU16 (hmtx, (size_t) blank * 4, readU16 (hmtx, (size_t) digitMetric * 4));
}

void appendNameString (Bytes& storage, std::uint16_t platform, const std::string& text)
{
    for (const char c : text)
    {
        if (platform == 1)
            storage.push_back ((std::uint8_t) c);
        else
            appendU16 (storage, (std::uint16_t) (unsigned char) c);
    }
}

// Family, style, unique, full, PostScript and typographic names and the sample text become ours;
// copyright, licence, designer and version entries stay.
Bytes renameFamily (const Bytes& name, const std::string& family)
{
    std::string postScript;
    for (const char c : family)
        if (c != ' ')
            postScript += c;

    const std::map<int, std::string> replacements {
        { 1, family }, { 3, family + " Regular" }, { 4, family }, { 6, postScript }, { 16, family }, { 17, "Regular" }, { 2, "Regular" },
        { 19, "12:34" } // sample text
    };

    const std::uint16_t count = readU16 (name, 2);
    const std::uint16_t storageAt = readU16 (name, 4);
    Bytes records, storage;
    for (std::uint16_t i = 0; i < count; ++i)
    {
        const size_t r = 6 + (size_t) i * 12;
        const auto platform = readU16 (name, r);
        const auto nameId = readU16 (name, r + 6);
        const auto length = readU16 (name, r + 8);
        const auto offset = readU16 (name, r + 10);

        const auto newOffset = (std::uint16_t) storage.size();
        const auto replacement = replacements.find (nameId);
        if (replacement != replacements.end())
            appendNameString (storage, platform, replacement->second);
        else
            storage.insert (storage.end(), name.begin() + storageAt + offset, name.begin() + storageAt + offset + length);

        for (size_t k = 0; k < 8; ++k) // platform, encoding, language, name id
            records.push_back (name[r + k]);
        appendU16 (records, (std::uint16_t) (storage.size() - newOffset));
        appendU16 (records, newOffset);
    }

    Bytes out;
    appendU16 (out, 0);
    appendU16 (out, count);
    appendU16 (out, (std::uint16_t) (6 + records.size()));
    out.insert (out.end(), records.begin(), records.end());
    out.insert (out.end(), storage.begin(), storage.end());
    return out;
}

Bytes narrowFont (const Bytes& font, double scale, const std::string& family)
{
    const std::uint32_t sfntVersion = readU32 (font, 0);
    const std::uint16_t tableCount = readU16 (font, 4);
    std::map<std::string, Bytes> tables;
    for (std::uint16_t i = 0; i < tableCount; ++i)
    {
        const size_t entry = 12 + (size_t) i * 16;
        const std::string tag (font.begin() + (std::ptrdiff_t) entry, font.begin() + (std::ptrdiff_t) entry + 4);
        const auto offset = readU32 (font, entry + 8), length = readU32 (font, entry + 12);
        if ((size_t) offset + length > font.size())
            throw std::runtime_error ("table " + tag + " lies outside the file");
        tables[tag] = Bytes (font.begin() + offset, font.begin() + offset + length);
    }
    for (const char* required : { "head", "hhea", "hmtx", "maxp", "loca", "glyf", "name" })
        if (tables.count (required) == 0)
            throw std::runtime_error (std::string ("no ") + required + " table: not a TrueType-outline font");

    auto& head = tables["head"];
    auto& hhea = tables["hhea"];
    auto& hmtx = tables["hmtx"];
    const int glyphCount = readU16 (tables["maxp"], 4);
    const bool longOffsets = readS16 (head, 50) == 1;

    const auto& loca = tables["loca"];
    const auto& glyf = tables["glyf"];
    Bytes newGlyf, newLoca;
    for (int g = 0; g < glyphCount; ++g)
    {
        const size_t start = longOffsets ? readU32 (loca, (size_t) g * 4) : (size_t) readU16 (loca, (size_t) g * 2) * 2;
        const size_t end = longOffsets ? readU32 (loca, (size_t) g * 4 + 4) : (size_t) readU16 (loca, (size_t) g * 2 + 2) * 2;
        appendU32 (newLoca, (std::uint32_t) newGlyf.size());
        const auto narrowed = narrowGlyph (Bytes (glyf.begin() + (std::ptrdiff_t) start, glyf.begin() + (std::ptrdiff_t) end), scale);
        newGlyf.insert (newGlyf.end(), narrowed.begin(), narrowed.end());
        while (newGlyf.size() % 4 != 0)
            newGlyf.push_back (0);
    }
    appendU32 (newLoca, (std::uint32_t) newGlyf.size());
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;

    writeU16 (head, 50, 1);
    scaleS16 (head, 36, scale); // xMin
    scaleS16 (head, 40, scale); // xMax

    const int metricCount = readU16 (hhea, 34);
    for (int i = 0; i < glyphCount; ++i)
    {
        if (i < metricCount)
        {
            scaleU16 (hmtx, (size_t) i * 4, scale);
            scaleS16 (hmtx, (size_t) i * 4 + 2, scale);
        }
        else
            scaleS16 (hmtx, (size_t) metricCount * 4 + (size_t) (i - metricCount) * 2, scale);
    }
    if (tables.count ("cmap") == 0)
        throw std::runtime_error ("no cmap table");
    giveBlankTheDigitAdvance (tables["cmap"], hmtx, metricCount);

    scaleU16 (hhea, 10, scale); // advanceWidthMax
    scaleS16 (hhea, 12, scale); // minLeftSideBearing
    scaleS16 (hhea, 14, scale); // minRightSideBearing
    scaleS16 (hhea, 16, scale); // xMaxExtent

    if (tables.count ("OS/2") != 0)
        scaleS16 (tables["OS/2"], 2, scale); // xAvgCharWidth

    tables["name"] = renameFamily (tables["name"], family);
    tables.erase ("FFTM"); // the original's build time stamp

    // Write the file: directory sorted by tag, tables aligned to four bytes.
    const auto count = (std::uint16_t) tables.size();
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= count)
    {
        power = (std::uint16_t) (power * 2);
        ++log2;
    }

    writeU32 (head, 8, 0);
    Bytes out;
    appendU32 (out, sfntVersion);
    appendU16 (out, count);
    appendU16 (out, (std::uint16_t) (power * 16));
    appendU16 (out, log2);
    appendU16 (out, (std::uint16_t) (count * 16 - power * 16));

    size_t offset = 12 + (size_t) count * 16;
    Bytes body;
    size_t headAt = 0;
    for (const auto& [tag, table] : tables)
    {
        out.insert (out.end(), tag.begin(), tag.end());
        appendU32 (out, checksum (table));
        appendU32 (out, (std::uint32_t) (offset + body.size()));
        appendU32 (out, (std::uint32_t) table.size());
        if (tag == "head")
            headAt = offset + body.size();
        body.insert (body.end(), table.begin(), table.end());
        while (body.size() % 4 != 0)
            body.push_back (0);
    }
    out.insert (out.end(), body.begin(), body.end());
    writeU32 (out, headAt + 8, 0xB1B0AFBAu - checksum (out));
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: undalor_fonts <input.ttf> <output.ttf> <x scale> <family name>\n";
        return 2;
    }

    try
    {
        std::ifstream in (argv[1], std::ios::binary);
        if (! in)
            throw std::runtime_error (std::string ("cannot read ") + argv[1]);
        const Bytes font ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

        const double scale = std::stod (argv[3]);
        if (! (scale > 0.1 && scale <= 1.0))
            throw std::runtime_error ("the x scale must lie in (0.1, 1]");

        const auto narrowed = narrowFont (font, scale, argv[4]);
        std::ofstream out (argv[2], std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (narrowed.data()), (std::streamsize) narrowed.size());
        if (! out)
            throw std::runtime_error (std::string ("cannot write ") + argv[2]);
        std::cout << "wrote " << argv[2] << " (" << narrowed.size() << " bytes)\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "undalor_fonts: " << e.what() << "\n";
        return 1;
    }
}
