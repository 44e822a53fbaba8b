/*
 * Times PresetManager construction over three kinds of folder content: a thousand preset files
 * spread across three categories and four depths, a chain of paired folder links, and a
 * "files.xml" index in ten shapes, from the store's own to hostile ones at its size bound. Every
 * benchmark works below benchmarkRoot, which main points home and the config and data folders at
 * before any benchmark runs, and deletes afterwards. The index benchmark also measures peak
 * resident growth through /proc, resetting the peak before each timed construction and reading it
 * after.
 */
#include "presets/PresetManager.h"
#include "processor/UndalorAudioProcessor.h"
#include "tests/support/PairedLinkChain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{
    // Set by main before any benchmark runs; each benchmark builds its folders below it, and main
    // deletes it after the run.
    juce::File benchmarkRoot;

    // 1,000 preset files over the three categories, a quarter at each depth from the category
    // folder down to three sub-folders.
    void writePresetFiles (const juce::File& factory, const juce::File& artists, const juce::File& user,
                           const juce::MemoryBlock& state)
    {
        // 400 + 300 + 300 = 1,000 files in all.
        const std::pair<juce::File, int> categories[] = { { factory, 400 }, { artists, 300 }, { user, 300 } };

        for (const auto& [folder, count] : categories)
        {
            for (int i = 0; i < count; ++i)
            {
                const juce::String bank = "Bank " + juce::String (i % 5);
                const juce::String sub = "/Sub " + juce::String (i % 3);
                // i % 4 picks the depth, so each depth gets a quarter; for i = 7 the bank is "Bank
                // 2" and the sub-folder "/Sub 1", and relative[3] gives "Bank 2/Sub 1/Deep/Preset
                // 7.preset".
                const juce::String relative[] = { "", bank + "/", bank + sub + "/", bank + sub + "/Deep/" };
                const auto file = folder.getChildFile (relative[i % 4] + "Preset " + juce::String (i) + ".preset");
                // The parent folders must exist before replaceWithData can write the file.
                file.getParentDirectory().createDirectory();
                file.replaceWithData (state.getData(), state.getSize());
            }
        }
    }

    void constructOverAThousandPresets (benchmark::State& state)
    {
        UndalorAudioProcessor processor;
        juce::MemoryBlock presetState;
        // Every preset file gets the same bytes: a fresh processor's state.
        processor.getStateInformation (presetState);

        const auto common = benchmarkRoot.getChildFile ("Store/Morvessa/Undalor Rack");
        const auto user = benchmarkRoot.getChildFile ("Store/User/Morvessa/Undalor Rack/Presets/User");
        // common's grandparent is the "Store" folder, so this also clears the user tree and any
        // "files.xml" from an earlier run.
        common.getParentDirectory().getParentDirectory().deleteRecursively();
        writePresetFiles (common.getChildFile ("Presets/Factory"), common.getChildFile ("Presets/Artists"), user, presetState);

        // The first construction writes "files.xml"; the ones measured find it, as every instance
        // after the first does.
        PresetManager warmUp (processor, common, user, &processor.parameters, processor.defaultPresetName, processor.productCode);

        for (auto _ : state)
        {
            PresetManager manager (processor, common, user, &processor.parameters,
                                   processor.defaultPresetName, processor.productCode);
            // Keeps the construction from being optimised away.
            benchmark::DoNotOptimize (manager.presetIndex);
        }
    }

    // Sixteen levels of folders that each hold two links to the next one.
    void constructOverSixteenLevelsOfPairedLinks (benchmark::State& state)
    {
        UndalorAudioProcessor processor;
        const auto common = benchmarkRoot.getChildFile ("Links/Morvessa/Undalor Rack");
        const auto user = benchmarkRoot.getChildFile ("Links/User/Morvessa/Undalor Rack/Presets/User");
        // Clears the "Links" tree, user folder included, so the chain is made from nothing.
        common.getParentDirectory().getParentDirectory().deleteRecursively();

        // When the chain cannot be made, the benchmark is skipped rather than timing a store over
        // plain folders.
        if (! PairedLinkChain::create (user, benchmarkRoot.getChildFile ("Links/Chain"), 16))
        {
            state.SkipWithError ("the folders and links could not be made");
            return;
        }

        for (auto _ : state)
        {
            PresetManager manager (processor, common, user, &processor.parameters,
                                   processor.defaultPresetName, processor.productCode);
            benchmark::DoNotOptimize (manager.presetIndex);
        }
    }
}

BENCHMARK (constructOverAThousandPresets)->Unit (benchmark::kMillisecond);
BENCHMARK (constructOverSixteenLevelsOfPairedLinks)->Unit (benchmark::kMillisecond);

// "files.xml" as anyone may leave it: each new instance reads it, whatever it holds. A store is
// built over each file in turn (empty preset folders), and over the index it writes itself, the
// normal one. Goal: at most 100 ms and 64 MB more than over the normal one. The memory is the
// growth of the process's peak resident set while the store is built.
namespace
{
    // A field of /proc/self/status, in bytes.
    int64_t statusBytes (const std::string& field)
    {
        // Reads lines such as "VmHWM:  20480 kB": stoll skips the leading blanks and stops at "
        // kB", giving 20480 * 1024 = 20,971,520. Returns -1 when the field is absent or the file
        // cannot be read.
        std::ifstream status ("/proc/self/status");
        for (std::string line; std::getline (status, line);)
            if (line.rfind (field + ":", 0) == 0)
                return std::stoll (line.substr (field.size() + 1)) * 1024;
        return -1;
    }

    // From here on the peak resident set is the resident set of now, which holds no memory the
    // allocator keeps free.
    bool resetPeakMemory()
    {
        ::malloc_trim (0);
        // Writing "5" to clear_refs resets VmHWM to the current VmRSS; malloc_trim first hands
        // freed heap back so it doesn't count as resident. Returns false when the write fails, and
        // the caller then measures no memory.
        std::ofstream clear ("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        return clear.good();
    }

    // head, then pieces made by the function from a counter as long as they fit, then tail.
    template <typename Piece>
    std::string filled (size_t size, const std::string& head, Piece piece, const std::string& tail)
    {
        std::string text = head;
        text.reserve (size);
        // Stops before the piece that would overrun once tail is added; for size 10, head "ab",
        // piece "xyz" and tail "c" the text is "abxyzxyzc", 9 bytes. The result exceeds size only
        // when head and tail alone do.
        for (size_t i = 0;; ++i)
        {
            const auto next = piece (i);
            if (text.size() + next.size() + tail.size() > size)
                break;
            text += next;
        }
        return text + tail;
    }

    std::string base36 (size_t n)
    {
        std::string digits;
        // Most significant digit first; 40 gives 40 % 36 = 4, then 1, so "14". The do-while gives
        // "0" for 0.
        do { digits.insert (digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]); n /= 36; } while (n != 0);
        return digits;
    }

    // Indexed by the benchmark's range argument, 0 to 9, and shown as its label.
    const char* indexKinds[] = {
        "the store's own index (normal)",
        "63 MB: one element of 4.9 million attributes",
        "63 MB: 6.5 million distinct element names",
        "at the size bound: one element of as many attributes as fit",
        "at the size bound: distinct element names",
        "at the size bound: distinct attribute names, 1,000 to an element",
        "at the size bound: ordinary preset elements under another root",
        "at the size bound: elements that never close",
        "at the size bound: one comment",
        "at the size bound: elements of the same 1,000 attributes, read in full",
    };

    std::string hostileIndexText (int kind)
    {
        const size_t bound = (size_t) PresetManager::maximumIndexFileSize;
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        // The counter makes each attribute and element name distinct.
        const auto attribute = [] (size_t i) { return " a" + base36 (i) + "=\"\""; };
        const auto emptyElement = [] (size_t i) { return "<" + base36 (i) + "a/>"; };

        switch (kind)
        {
            // Kinds 1 and 2 use a fixed 63,000,000 bytes rather than the bound.
            case 1: return filled (63000000, declaration + "<Files", attribute, "/>");
            case 2: return filled (63000000, declaration + "<Files>", emptyElement, "</Files>");
            case 3: return filled (bound, declaration + "<Files", attribute, "/>");
            case 4: return filled (bound, declaration + "<Files>", emptyElement, "</Files>");
            // Element i carries attributes i * 1000 to i * 1000 + 999, so no attribute name
            // repeats anywhere in the text.
            case 5: return filled (bound, declaration + "<Files>", [&] (size_t i)
                                   {
                                       std::string element = "<c";
                                       for (size_t k = 0; k < 1000; ++k)
                                           element += attribute (i * 1000 + k);
                                       return element + "/>";
                                   }, "</Files>");
            case 6: return filled (bound, declaration + "<Library>", [] (size_t i)
                                   {
                                       return "<preset name=\"Preset " + std::to_string (i) + ".preset\" path=\"/home/user/.local/share/"
                                              "Morvessa/Undalor Rack/Presets/Factory/Bank 1/Preset " + std::to_string (i) + ".preset\"/>\r\n";
                                   }, "</Library>");
            // Every element repeats the same 1,000 names, a0 to ark in base 36.
            case 9: return filled (bound, declaration + "<Library>", [&] (size_t)
                                   {
                                       std::string element = "<c";
                                       for (size_t k = 0; k < 1000; ++k)
                                           element += attribute (k);
                                       return element + "/>";
                                   }, "</Library>");
            // The empty tail leaves every opened element unclosed at the end of the file.
            case 7: return filled (bound, declaration + "<Files>", [] (size_t) { return std::string ("<presets name=\"x\">"); }, "");
            // Kind 8: a single comment fills the file.
            default: return filled (bound, declaration + "<Files><!--", [] (size_t) { return std::string ("comment "); }, "--></Files>");
        }
    }

    void constructOverAnyIndex (benchmark::State& state)
    {
        const auto kind = (int) state.range (0);
        state.SetLabel (indexKinds[kind]);

        UndalorAudioProcessor processor;
        const auto folder = benchmarkRoot.getChildFile ("AnyIndex");
        const auto common = folder.getChildFile ("Morvessa/Undalor Rack");
        const auto user = folder.getChildFile ("User/Presets/User");
        // Removes what the previous kind left, its "files.xml" included.
        folder.deleteRecursively();
        const auto makeManager = [&]
        {
            return std::make_unique<PresetManager> (processor, common, user, &processor.parameters,
                                                    processor.defaultPresetName, processor.productCode);
        };

        // The file each construction meets; the store replaces "files.xml" with its own.
        const auto original = folder.getChildFile ("files.xml");
        // For kind 0 a store is built and dropped so it writes its own index, which is then copied
        // to original; other kinds write their hostile text to original.
        if (kind == 0)
            makeManager().reset();
        else if (const auto text = hostileIndexText (kind); ! common.createDirectory() || ! original.replaceWithData (text.data(), text.size()))
            return state.SkipWithError ("the file could not be written");
        if (kind == 0 && ! common.getChildFile ("files.xml").copyFileTo (original))
            return state.SkipWithError ("the file could not be copied");

        int64_t peakGrowth = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            // The store replaces "files.xml" on construction, so each iteration restores the
            // chosen file, untimed.
            original.copyFileTo (common.getChildFile ("files.xml"));
            const bool measuresMemory = resetPeakMemory();
            const auto resident = statusBytes ("VmRSS");
            state.ResumeTiming();

            auto manager = makeManager();

            state.PauseTiming();
            // Growth is the peak after construction minus the resident set before it, taken as the
            // largest over all iterations.
            if (measuresMemory)
                peakGrowth = std::max (peakGrowth, statusBytes ("VmHWM") - resident);
            // Destroyed untimed, so its memory is freed before the next peak reset.
            manager.reset();
            state.ResumeTiming();
        }

        state.counters["peak MiB"] = (double) peakGrowth / (1024.0 * 1024.0);
        state.counters["file MB"] = (double) original.getSize() / 1.0e6;
    }
}

// One run per index kind, 0 to 9.
BENCHMARK (constructOverAnyIndex)->DenseRange (0, 9)->Unit (benchmark::kMillisecond);

// The processor sets up its own preset folders on construction: keep them out of the real home.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmarkRoot = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("undalor-preset-benchmark-", "", false);
    benchmarkRoot.createDirectory();

    // Set before any processor exists, so its preset folders land under the temporary root.
    for (const auto* name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" })
        ::setenv (name, benchmarkRoot.getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    benchmarkRoot.deleteRecursively();
    return 0;
}
