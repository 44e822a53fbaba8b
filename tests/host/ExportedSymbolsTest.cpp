#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "tests/support/Vst3TestHost.h"

#include <elf.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace
{
    // The shared library inside the bundle (Contents/<architecture>-linux/<name>.so).
    juce::File bundleLibrary()
    {
        const auto found = Vst3TestHost::builtBundle().getChildFile ("Contents")
                               .findChildFiles (juce::File::findFiles, true, "*.so");
        return found.size() == 1 ? found.getFirst() : juce::File();
    }

    template <typename Header>
    bool readAt (const juce::MemoryBlock& bytes, juce::uint64 offset, Header& header)
    {
        if (offset > bytes.getSize() || bytes.getSize() - offset < sizeof (Header))
            return false;

        std::memcpy (&header, static_cast<const char*> (bytes.getData()) + offset, sizeof (Header));
        return true;
    }

    // Every defined name in a 64-bit ELF object's dynamic symbol table: what a process that loads
    // it can bind to. Nothing when the file is not such an object or is cut short.
    std::optional<std::set<std::string>> definedDynamicSymbols (const juce::File& library)
    {
        std::set<std::string> names;

        juce::MemoryBlock bytes;
        Elf64_Ehdr file {};

        if (! library.loadFileAsData (bytes) || ! readAt (bytes, 0, file)
             || std::memcmp (file.e_ident, ELFMAG, SELFMAG) != 0 || file.e_ident[EI_CLASS] != ELFCLASS64)
            return {};

        const auto sectionAt = [&] (juce::uint64 index, Elf64_Shdr& section)
        {
            return index < file.e_shnum && readAt (bytes, file.e_shoff + index * sizeof (Elf64_Shdr), section);
        };

        for (juce::uint64 index = 0; index < file.e_shnum; ++index)
        {
            Elf64_Shdr symbols {}, strings {};

            if (! sectionAt (index, symbols))
                return {};

            if (symbols.sh_type != SHT_DYNSYM)
                continue;

            if (! sectionAt (symbols.sh_link, strings) || symbols.sh_entsize != sizeof (Elf64_Sym))
                return {};

            // Entry 0 is the reserved null symbol.
            for (juce::uint64 entry = 1; entry < symbols.sh_size / sizeof (Elf64_Sym); ++entry)
            {
                Elf64_Sym symbol {};

                if (! readAt (bytes, symbols.sh_offset + entry * sizeof (Elf64_Sym), symbol)
                     || symbol.st_name >= strings.sh_size || strings.sh_offset + strings.sh_size > bytes.getSize())
                    return {};

                if (symbol.st_shndx == SHN_UNDEF)
                    continue;

                const auto* text = static_cast<const char*> (bytes.getData()) + strings.sh_offset + symbol.st_name;
                names.insert (std::string (text, strnlen (text, (size_t) (strings.sh_size - symbol.st_name))));
            }

            return names;
        }

        return {};
    }
}

// Hosts load many plug-ins into one process; a name exported by every JUCE plug-in could bind to
// another plug-in's copy. The bundle's export table holds its VST3 entry points only.
TEST (BundleExports, OnlyTheVst3EntryPoints)
{
    const auto library = bundleLibrary();
    ASSERT_TRUE (library.existsAsFile()) << "no single .so in " << Vst3TestHost::builtBundle().getFullPathName();

    const auto exported = definedDynamicSymbols (library);
    ASSERT_TRUE (exported.has_value()) << library.getFullPathName() << " has no readable dynamic symbol table";

    const std::set<std::string> entryPoints { "GetPluginFactory", "ModuleEntry", "ModuleExit" };
    EXPECT_EQ (*exported, entryPoints);
}
