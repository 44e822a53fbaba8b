#pragma once

#include "processor/XmlTextReader.h"

#include <string>
#include <vector>

// Texts that have crashed, hung or slowed XML parsers, for every reader of outside XML: an
// older saved state, a preset file, the preset index. Each document element is named "S" and,
// where the text gets that far, sets "rate1" to 100, so that a text read shows in the state.
namespace HostileXmlTexts
{
    struct Case
    {
        const char* name;
        std::string text;
        bool read; // whether the reader reads it; what it refuses and what is not XML end alike
    };

    const std::vector<Case>& all();

    std::string repeated (const std::string& piece, size_t count);
}
