#include "presets/PresetManager.h"
#include "processor/UndalorAudioProcessor.h"
#include "processor/XmlTextReader.h"
#include "tests/support/OlderFormState.h"
#include "tests/support/ScopedPresetFolders.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <string>

// The reader at the bounds of what reaches it: a 1 MiB text of the older state form (the size
// of a preset file) through setStateInformation, and a "files.xml" at its bound. Goals: a 1 MiB
// state in under 20 ms, and at least 50 MB/s for any text.
namespace
{
    constexpr size_t stateBound = 1 << 20;
    constexpr size_t indexBound = (size_t) PresetManager::maximumIndexFileSize;

    juce::File benchmarkRoot;

    // head, then piece as often as fits, then tail: size bytes at most.
    std::string filled (size_t size, const std::string& head, const std::string& piece, const std::string& tail)
    {
        std::string text = head;
        text.reserve (size);
        while (text.size() + piece.size() + tail.size() <= size)
            text += piece;
        return text + tail;
    }

    // An element of the given number of attributes, named a0, a1... so that every element of a
    // text reuses the same names.
    std::string elementWithAttributes (int count)
    {
        std::string element = "<c";
        for (int i = 0; i < count; ++i)
            element += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        return element + "/>";
    }

    std::string nestedToTheBound()
    {
        std::string text;
        for (int i = 1; i < XmlTextReader::maximumDepth; ++i)
            text += "<c>";
        for (int i = 1; i < XmlTextReader::maximumDepth; ++i)
            text += "</c>";
        return text;
    }

    const std::string stateHead = R"(<S rate1="100" rate2="30" depth1="0.25" depth2="0.75" volume1="2" volume2="0.5")"
                                  R"( pan1="4" pan2="-6" sync1="0" sync2="0" link="1" bypass="0">)";

    // The texts, by kind; each is as big as the bound allows.
    std::string textOf (int kind, size_t size, const std::string& head, const std::string& tail)
    {
        switch (kind)
        {
            case 0: return filled (size, head, "<preset name=\"Preset 123.preset\" path=\"/home/user/.local/share/Morvessa/Undalor Rack/Presets/Factory/Bank 1/Preset 123.preset\"/>\r\n", tail);
            case 1: return filled (size, head, elementWithAttributes (XmlTextReader::maximumAttributes), tail);
            case 2: return filled (size, head, nestedToTheBound(), tail);
            case 3: return filled (size, head, "&#65;&amp;&lt;\xc3\xa9\xe2\x82\xac ", tail);
            case 4: return filled (size, head, "<!-- a comment --><?pi x?><![CDATA[<c>]]>", tail);
            // Everything is read before the last bytes refuse it.
            default: return filled (size - 4, head, "<c a=\"1\"/>", tail) + "\xe2\x82";
        }
    }

    // The last kind is refused; the others are read through to their end.
    bool isReadAsMeant (int kind, const std::string& text, size_t bound)
    {
        return (XmlTextReader::parse (text.data(), text.size(), bound) != nullptr) == (kind != 5);
    }

    const char* kindNames[] = { "ordinary elements", "1,024 attributes each", "nesting 256 deep", "references and text",
                                "comments, instructions, CDATA", "refused at its last byte" };

    void olderFormStateOfOneMiB (benchmark::State& state)
    {
        const auto kind = (int) state.range (0);
        state.SetLabel (kindNames[kind]);
        const auto text = textOf (kind, stateBound, stateHead, "</S>");
        if (! isReadAsMeant (kind, text, stateBound))
            return state.SkipWithError ("the text is not read as meant");
        const auto block = OlderFormState::block (text);
        UndalorAudioProcessor processor;

        for (auto _ : state)
            processor.setStateInformation (block.getData(), (int) block.getSize());

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
    }

    void indexTextAtItsBound (benchmark::State& state)
    {
        const auto kind = (int) state.range (0);
        state.SetLabel (kindNames[kind]);
        const auto text = textOf (kind, indexBound, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Files>", "</Files>\r\n");
        if (! isReadAsMeant (kind, text, indexBound))
            return state.SkipWithError ("the text is not read as meant");

        for (auto _ : state)
            benchmark::DoNotOptimize (XmlTextReader::parse (text.data(), text.size(), indexBound));

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }

    // A store built over an ordinary "files.xml" at its bound: the file read, checked and replaced
    // by a scan of the (empty) folders.
    void storeOverAnIndexAtItsBound (benchmark::State& state)
    {
        UndalorAudioProcessor processor;
        const auto common = benchmarkRoot.getChildFile ("Index/Morvessa/Undalor Rack");
        const auto user = benchmarkRoot.getChildFile ("Index/User/Presets/User");
        const auto text = textOf (0, indexBound, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Files>", "</Files>\r\n");

        for (auto _ : state)
        {
            state.PauseTiming();
            common.createDirectory();
            common.getChildFile ("files.xml").replaceWithData (text.data(), text.size());
            state.ResumeTiming();

            PresetManager manager (processor, common, user, &processor.parameters,
                                   processor.defaultPresetName, processor.productCode);
            benchmark::DoNotOptimize (manager.presetIndex);
        }

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
    }
}

BENCHMARK (olderFormStateOfOneMiB)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);
BENCHMARK (indexTextAtItsBound)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);
BENCHMARK (storeOverAnIndexAtItsBound)->Unit (benchmark::kMillisecond);

// The processor sets up its own preset folders on construction: keep them out of the real home.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const ScopedPresetFolders home;
    benchmarkRoot = home.getHome();

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The stream form at the same bound: a 1 MiB value-tree stream of each hostile shape through
// setStateInformation. Goal: under 20 ms each, whether the state is installed or refused.
#include "tests/support/HostileStateStreams.h"

namespace
{
    void streamStateOfOneMiB (benchmark::State& state)
    {
        const auto shape = HostileStateStreams::allShapes[state.range (0)];
        state.SetLabel (HostileStateStreams::nameOf (shape));
        const auto block = HostileStateStreams::stream (shape, stateBound);
        UndalorAudioProcessor processor;

        for (auto _ : state)
            processor.setStateInformation (block.getData(), (int) block.getSize());

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block.getSize());
    }
}

BENCHMARK (streamStateOfOneMiB)->DenseRange (0, std::size (HostileStateStreams::allShapes) - 1)->Unit (benchmark::kMillisecond);
