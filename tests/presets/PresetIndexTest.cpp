/*
 * Tests how building a preset manager scans the Factory, Artists and User folders into a tree of
 * "presets" folder nodes and "preset" file nodes and writes that tree as the index file. The tests
 * check several things: the written XML's exact shape and sort order, which files and folders are
 * listed, and how an index that is unparsable, hostile, too big or not a regular file gets
 * replaced. They also cover how symbolic links are listed without repeats, and that presets added
 * later appear only after loadIndex. Most tests end by parsing the index file back and comparing
 * it with the tree held in memory.
 */
#include "tests/presets/PresetStoreTest.h"
#include "tests/support/HostileXmlTexts.h"
#include "tests/support/PairedLinkChain.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

#include <sys/stat.h>

namespace
{
    using PresetIndex = PresetStoreTest;

    // Collects attribute names in document order, so comparing with a StringArray checks that an
    // element has exactly the expected attributes and no extra ones.
    juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));

        return names;
    }

    // Collects child tag names in order, so one comparison checks both the number of children and
    // their order.
    juce::StringArray childTags (const juce::XmlElement& element)
    {
        juce::StringArray tags;

        for (const auto* child : element.getChildIterator())
            tags.add (child->getTagName());

        return tags;
    }

    // On first run the store must create the three category folders and an index whose "Files"
    // root has no attributes and one element per category. Each category holds a single childless
    // "presets" node named after it.
    TEST_F (PresetIndex, FirstRunCreatesTheFoldersAndAnIndexOfEmptyCategories)
    {
        // Nothing exists on disk beforehand, so every folder and file checked below was made by
        // makeManager.
        ASSERT_FALSE (commonFolder.exists());
        const auto manager = makeManager();

        EXPECT_TRUE (factoryFolder.isDirectory());
        EXPECT_TRUE (artistsFolder.isDirectory());
        EXPECT_TRUE (userFolder.isDirectory());
        ASSERT_TRUE (indexFile.existsAsFile());

        const auto text = indexFile.loadFileAsString();
        // Pins the exact header bytes, including the CRLF after the declaration, not just a
        // parsable document.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;

        const auto xml = juce::XmlDocument::parse (indexFile);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Files");
        EXPECT_EQ (attributeNames (*xml), juce::StringArray());
        EXPECT_EQ (childTags (*xml), juce::StringArray ({ "Factory", "Artists", "User" }));

        for (const auto* category : xml->getChildIterator())
        {
            SCOPED_TRACE (category->getTagName());
            ASSERT_EQ (childTags (*category), juce::StringArray ({ "presets" }));
            // Safe to take without a check because the ASSERT above proved there is exactly one
            // child.
            const auto* categoryRoot = category->getFirstChildElement();
            EXPECT_EQ (attributeNames (*categoryRoot), juce::StringArray ({ "name" }));
            EXPECT_EQ (categoryRoot->getStringAttribute ("name"), category->getTagName());
            EXPECT_EQ (categoryRoot->getNumChildElements(), 0);
        }
    }

    // Besides the Factory presets, a User preset is written so the test can check that a second
    // category is filled independently.
    TEST_F (PresetIndex, WritesTheDiskInSortedOrderWithTheDefaultPresetFirst)
    {
        for (const auto& name : { "Zeta.preset", "Alpha.preset", "Keys/Pad 2.preset" })
            ASSERT_TRUE (writePreset (factoryFolder.getChildFile (name)));
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile (defaultFileName)));
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset")));

        const auto manager = makeManager();

        const auto xml = juce::XmlDocument::parse (indexFile);
        ASSERT_NE (xml, nullptr);
        const auto* factoryRoot = xml->getChildByName ("Factory")->getFirstChildElement();
        const auto* artistsRoot = xml->getChildByName ("Artists")->getFirstChildElement();
        const auto* userRoot = xml->getChildByName ("User")->getFirstChildElement();

        juce::StringArray factoryNames;
        for (const auto* child : factoryRoot->getChildIterator())
            factoryNames.add (child->getStringAttribute ("name"));

        // The default preset comes first, and the rest follow sorted by name with folders mixed
        // among files rather than grouped: Alpha.preset, Keys, Zeta.preset.
        EXPECT_EQ (factoryNames, names ({ defaultFileName, "Alpha.preset", "Keys", "Zeta.preset" }));
        // The tags show that the third entry, "Keys", is the only folder among the four.
        EXPECT_EQ (childTags (*factoryRoot), juce::StringArray ({ "preset", "preset", "presets", "preset" }));
        EXPECT_EQ (artistsRoot->getStringAttribute ("name"), "Artists");
        EXPECT_EQ (artistsRoot->getNumChildElements(), 0);

        // Child 2 is the "Keys" folder, by the order checked above.
        const auto* keys = factoryRoot->getChildElement (2);
        ASSERT_EQ (keys->getNumChildElements(), 1);
        const auto* pad = keys->getFirstChildElement();
        // A preset node carries exactly two attributes: its file name and its absolute path.
        EXPECT_EQ (attributeNames (*pad), juce::StringArray ({ "name", "path" }));
        EXPECT_EQ (pad->getStringAttribute ("name"), "Pad 2.preset");
        EXPECT_EQ (pad->getStringAttribute ("path"), factoryFolder.getChildFile ("Keys/Pad 2.preset").getFullPathName());

        ASSERT_EQ (userRoot->getNumChildElements(), 1);
        EXPECT_EQ (userRoot->getFirstChildElement()->getStringAttribute ("path"),
                   userFolder.getChildFile ("Mine.preset").getFullPathName());

        // The tree in memory is the one written.
        EXPECT_TRUE (manager->presetIndex.isEquivalentTo (juce::ValueTree::fromXml (*xml)));
    }

    // Decides which directory entries become nodes: preset files by extension, every folder, and
    // no leftover temporary save files.
    TEST_F (PresetIndex, IndexesPresetFilesAndEveryFolderHiddenOrNot)
    {
        struct Entry
        {
            const char* name;
            bool isFolder;
            const char* expectedType;   // nullptr: not indexed
        };

        // The extension match ignores letter case, so Loud.PRESET is listed. Hidden files and
        // hidden folders are listed, but a hidden file shaped like an interrupted save's temporary
        // file is skipped, while the same name without the leading dot is kept. A file named just
        // "preset" or with another extension is skipped, and an empty folder is still listed.
        const Entry entries[] = {
            { "Loud.PRESET", false, "preset" },
            { "Soft.preset", false, "preset" },
            { ".Hidden.preset", false, "preset" },
            { ".Soft_temp5e6f7a8b.preset", false, nullptr },     // left by an interrupted save
            { ".Soft_temp12ab3_2.preset", false, nullptr },      // the same, its first name taken
            { "Soft_temp5e6f7a8b.preset", false, "preset" },     // not hidden: not one of ours
            { "Loud.txt", false, nullptr },
            { "preset", false, nullptr },
            { "Old.preset", true, "presets" },
            { ".Secret", true, "presets" },
            { "Empty", true, "presets" },
        };

        for (const auto& entry : entries)
        {
            const auto file = userFolder.getChildFile (entry.name);
            // Folders are created empty; every other entry, indexed or not, is written as a valid
            // preset file.
            ASSERT_TRUE (entry.isFolder ? file.createDirectory().wasOk() : writePreset (file));
        }

        // A leftover named as the store's saves name their temporary files.
        const auto leftover = juce::TemporaryFile (userFolder.getChildFile ("Pad 2.1.preset"),
                                                   juce::TemporaryFile::useHiddenFile).getFile();
        // The name comes from juce::TemporaryFile with useHiddenFile, so it matches what the
        // store's own saves leave behind; it must not appear in the index.
        ASSERT_TRUE (writePreset (leftover));

        const auto manager = makeManager();
        const auto userRoot = manager->getCategoryRoot (PresetManager::userCategory);
        EXPECT_FALSE (userRoot.getChildWithProperty ("name", leftover.getFileName()).isValid()) << leftover.getFileName();

        for (const auto& entry : entries)
        {
            SCOPED_TRACE (entry.name);
            const auto node = userRoot.getChildWithProperty ("name", juce::String (entry.name));

            if (entry.expectedType == nullptr)
            {
                EXPECT_FALSE (node.isValid());
                continue;
            }

            ASSERT_TRUE (node.isValid());
            EXPECT_TRUE (node.hasType (entry.expectedType));
            // Folders here are empty and presets are leaves, so no listed node has children.
            EXPECT_EQ (node.getNumChildren(), 0);
            // Only preset nodes carry a path; folder nodes have just a name.
            EXPECT_EQ (node.hasProperty ("path"), juce::String (entry.expectedType) == "preset");
        }
    }

    // Each content below is written as the index file before a manager is built. Every one must be
    // replaced by a "Files" index rebuilt from the folders, listing the one User preset.
    TEST_F (PresetIndex, AnUnparsableIndexFileIsRebuiltFromDisk)
    {
        // Builds a string of count copies of piece, reserving the full length up front because the
        // nesting case runs to 50,000 copies.
        auto repeated = [] (const std::string& piece, size_t count)
        {
            std::string text;
            text.reserve (piece.size() * count);
            for (size_t i = 0; i < count; ++i)
                text += piece;
            return text;
        };

        std::string junk;
        // 4096 bytes from a fixed formula, so every run writes the same binary content.
        for (int i = 0; i < 4096; ++i)
            junk += (char) ((i * 7919 + 13) % 256);

        // A parsable document under another root tag, which would survive a parse, made too big
        // to be read.
        const auto huge = "<Library>" + std::string ((size_t) PresetManager::maximumIndexFileSize, ' ') + "</Library>";

        // The cases cover empty and blank files, truncated XML and non-XML. They also include
        // inputs aimed at the parser itself: deep nesting, a self-referring entity, a processing
        // instruction followed by text, and bytes ending mid-character. The last case is a valid
        // document under another root tag that is larger than the store's maximum index file size.
        const std::pair<const char*, std::string> contents[] = {
            { "empty", "" }, { "blank", "   " }, { "unclosed", "<Files><Factory>" }, { "no XML", "not xml at all" },
            { "a declaration only", "<?xml version=\"1.0\"?>" },
            { "nesting deep enough to exhaust the stack", "<Files>" + repeated ("<presets name=\"x\">", 50000) },
            { "an entity that refers to itself", R"(<!DOCTYPE Files [<!ENTITY a "&a;">]><Files>&a;</Files>)" },
            { "text after a processing instruction, which the parser reads for ever", "<Files><?x?>text</Files>" },
            { "binary junk", junk },
            { "binary junk ending inside a character", "<Files a=\"" + junk.substr (0, 100) + "\xf0" },
            { "more than the size read", huge },
        };

        // One known preset, so every rebuilt index can be checked for it.
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset")));

        for (const auto& [name, content] : contents)
        {
            SCOPED_TRACE (name);
            // The folder is recreated and the old index deleted so that each case starts from only
            // its own content.
            commonFolder.createDirectory();
            indexFile.deleteFile();
            // An empty file is made with create(); the next line checks that every case leaves a
            // file of exactly the content's size.
            ASSERT_TRUE (content.empty() ? indexFile.create().wasOk()
                                         : indexFile.replaceWithData (content.data(), content.size()));
            ASSERT_EQ (indexFile.getSize(), (juce::int64) content.size());

            const auto manager = makeManager();

            ASSERT_TRUE (manager->presetIndex.isValid());
            EXPECT_TRUE (manager->presetIndex.hasType ("Files"));
            EXPECT_EQ (childNames (manager->getCategoryRoot (PresetManager::userCategory)),
                       juce::StringArray ({ "Mine.preset" }));

            // The rebuilt index was written back to disk and parses to the same tree as the one in
            // memory.
            const auto xml = juce::XmlDocument::parse (indexFile);
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (manager->presetIndex));
        }
    }

    // Every text of the hostile table as "files.xml": one the reader refuses or cannot parse is
    // rebuilt from the folders as a "Files" index; one it reads keeps its root's tag, as any
    // parsable index does, and gets the folders' content. Either way the presets on disk are
    // listed and the file is rewritten.
    TEST_F (PresetIndex, HostileIndexFilesAreReadOrRebuiltAndListThePresetsOnDisk)
    {
        // Each hostile text carries a flag saying whether the reader should accept it.
        auto cases = HostileXmlTexts::all();
        // A UTF-8 byte order mark before a small document must still be read, so its root tag "S"
        // is kept.
        cases.push_back ({ "a byte order mark", "\xef\xbb\xbf<S a=\"1\"/>", true });
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset")));
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile (defaultFileName)));

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            ASSERT_TRUE (indexFile.replaceWithData (c.text.data(), c.text.size()));

            const auto manager = makeManager();

            ASSERT_TRUE (manager->presetIndex.isValid());
            // A read text keeps its own root tag; a refused one is replaced by "Files".
            EXPECT_EQ (manager->presetIndex.getType().toString(), c.read ? "S" : "Files");
            // Root attributes are dropped even from a text that is read: the byte-order-mark case
            // has a="1" and ends with zero properties.
            EXPECT_EQ (manager->presetIndex.getNumProperties(), 0);
            // Whatever the text held, both categories list exactly the presets on disk.
            EXPECT_EQ (childNames (manager->getCategoryRoot (PresetManager::userCategory)), names ({ "Mine.preset" }));
            EXPECT_EQ (childNames (manager->getCategoryRoot (PresetManager::factoryCategory)), names ({ defaultFileName }));

            const auto xml = juce::XmlDocument::parse (indexFile);
            ASSERT_NE (xml, nullptr);
            EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (manager->presetIndex));
        }
    }

    // The index folder is shared: a named pipe called "files.xml" would block every instance
    // being built until some writer came. It is replaced like an unparsable index instead.
    TEST_F (PresetIndex, AnIndexThatIsNotARegularFileIsRebuiltWithoutBlocking)
    {
        // A preset is written so the rebuilt index can be checked for it at the end.
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Mine.preset")));
        ASSERT_TRUE (commonFolder.createDirectory().wasOk());
        // mkfifo puts a named pipe where the index file should be; opening it for reading would
        // wait for a writer.
        ASSERT_EQ (::mkfifo (indexFile.getFullPathName().toRawUTF8(), 0600), 0);

        // The manager is built on another thread, so a blocked open holds only that thread and the
        // test can still report it.
        auto building = std::async (std::launch::async, [this] { return makeManager(); });

        // A generous bound that only a blocked open misses; a writer then releases it.
        if (building.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
        {
            // Opening the pipe for writing releases a reader blocked on it, letting the building
            // thread finish before the test fails.
            juce::FileOutputStream (indexFile).flush();
            building.wait();
            FAIL() << "building the store blocked on the index";
        }

        const auto manager = building.get();
        EXPECT_EQ (childNames (manager->getCategoryRoot (PresetManager::userCategory)),
                   juce::StringArray ({ "Mine.preset" }));

        std::error_code error;
        // After building, the pipe has been replaced by a regular index file.
        EXPECT_TRUE (std::filesystem::is_regular_file (indexFile.getFullPathName().toStdString(), error));
        const auto xml = juce::XmlDocument::parse (indexFile);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (manager->presetIndex));
    }

    // The stale attribute and the stale "Gone.preset" entry both disappear, while the root tag
    // "Library" survives in memory and on disk.
    TEST_F (PresetIndex, KeepsTheRootTagOfAParsableIndexAndReplacesItsContent)
    {
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Real.preset")));
        commonFolder.createDirectory();
        ASSERT_TRUE (indexFile.replaceWithText ("<Library stale=\"1\"><Factory><presets name=\"Factory\">"
                                                "<preset name=\"Gone.preset\" path=\"/nowhere/Gone.preset\"/>"
                                                "</presets></Factory></Library>"));

        const auto manager = makeManager();

        EXPECT_TRUE (manager->presetIndex.hasType ("Library"));
        EXPECT_EQ (manager->presetIndex.getNumProperties(), 0);
        EXPECT_EQ (childNames (manager->getCategoryRoot (PresetManager::factoryCategory)),
                   juce::StringArray ({ "Real.preset" }));

        const auto xml = juce::XmlDocument::parse (indexFile);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Library");
        // Under the kept root, the three category elements are written in their usual order.
        EXPECT_EQ (childTags (*xml), juce::StringArray ({ "Factory", "Artists", "User" }));
    }

    // getCategoryRoot returns the node inside the index for categories 0 to 2 and an invalid tree
    // outside that range.
    TEST_F (PresetIndex, CategoryRootsAndTheDefaultPreset)
    {
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Alpha.preset")));
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile (defaultFileName)));
        const auto manager = makeManager();
        auto& index = manager->presetIndex;

        EXPECT_EQ (manager->getCategoryRoot (0).getProperty ("name"), "Factory");
        EXPECT_EQ (manager->getCategoryRoot (1).getProperty ("name"), "Artists");
        EXPECT_EQ (manager->getCategoryRoot (2).getProperty ("name"), "User");
        // Equality of ValueTrees here is identity, so the root returned is the index's own node,
        // not a copy.
        EXPECT_EQ (manager->getCategoryRoot (0), index.getChild (0).getChild (0));   // the index's own node
        EXPECT_FALSE (manager->getCategoryRoot (3).isValid());
        EXPECT_FALSE (manager->getCategoryRoot (-1).isValid());

        const auto defaultPreset = manager->findDefaultPreset();
        ASSERT_TRUE (defaultPreset.isValid());
        // The default preset is the Factory root's first child, placed there ahead of
        // "Alpha.preset".
        EXPECT_EQ (defaultPreset, manager->getCategoryRoot (0).getChild (0));

        // Emptying the Artists element removes its root, so category 1 has none.
        index.getChildWithName ("Artists").removeAllChildren (nullptr);
        EXPECT_FALSE (manager->getCategoryRoot (1).isValid());
        index.removeChild (index.getChildWithName ("Artists"), nullptr);
        EXPECT_FALSE (manager->getCategoryRoot (1).isValid());
        // User is now the second child, yet category 2 is still found, so roots are looked up by
        // category element rather than by child position.
        EXPECT_TRUE (manager->getCategoryRoot (2).isValid());
    }

    // Only a file whose name exactly matches the default, directly in the Factory folder, is
    // treated as the default preset.
    TEST_F (PresetIndex, TheDefaultPresetIsOnlyTheExactNameDirectlyInTheFactoryFolder)
    {
        struct Case
        {
            const char* description;
            juce::File file;
            bool found;
        };

        const Case cases[] = {
            { "directly in the Factory folder", factoryFolder.getChildFile (defaultFileName), true },
            { "in a Factory sub-folder", factoryFolder.getChildFile ("Keys/" + defaultFileName), false },
            { "differs in letter case", factoryFolder.getChildFile (defaultFileName.toLowerCase()), false },
            { "in the User folder", userFolder.getChildFile (defaultFileName), false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            // Each case starts from an empty root folder, so earlier cases leave no files behind.
            root.getFolder().deleteRecursively();
            root.getFolder().createDirectory();
            // Beta.preset sorts before the Keys folder, so without a default preset Beta is the
            // first Factory child.
            ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Beta.preset")));
            ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Keys/Alpha.preset")));
            ASSERT_TRUE (writePreset (c.file));

            const auto manager = makeManager();
            const auto defaultPreset = manager->findDefaultPreset();
            EXPECT_EQ (defaultPreset.isValid(), c.found);

            if (c.found)
                EXPECT_EQ (defaultPreset, manager->getCategoryRoot (0).getChild (0));
            else
                EXPECT_EQ (manager->getCategoryRoot (0).getChild (0).getProperty ("name"), "Beta.preset");
        }

        // A default preset in a sub-folder keeps its sorted place there.
        root.getFolder().deleteRecursively();
        // Inside Keys the default preset sorts by name, between Alpha and Zeta, rather than going
        // first.
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Keys/Zeta.preset")));
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Keys/" + defaultFileName)));
        ASSERT_TRUE (writePreset (factoryFolder.getChildFile ("Keys/Alpha.preset")));
        const auto manager = makeManager();
        EXPECT_EQ (childNames (manager->getCategoryRoot (0).getChild (0)),
                   names ({ "Alpha.preset", defaultFileName, "Zeta.preset" }));
    }

    // The folder's subtree as text: a preset by its name, a folder by its name and its children.
    juce::String describe (const juce::ValueTree& folder)
    {
        juce::StringArray parts;

        // A folder's children are written inside brackets after its name, recursively. For
        // example, a User root with Sub holding Inner.preset, followed by Top.preset, gives
        // "Sub[Inner.preset] Top.preset".
        for (const auto& child : folder)
            parts.add (child.getProperty ("name").toString()
                       + (child.hasType ("presets") ? "[" + describe (child) + "]" : juce::String()));

        return parts.joinIntoString (" ");
    }

    // Symbolic links are created among the User folder's contents. The index must list each real
    // folder once, under its real name when it can be reached without a link.
    TEST_F (PresetIndex, EachFolderIsListedOnceAndUnderALinkOnlyWhenThatIsItsOnlyWayIn)
    {
        namespace fs = std::filesystem;

        struct Link
        {
            const char* path;     // relative to the User folder
            const char* target;   // relative to the User folder; empty: the User folder itself
        };

        struct Case
        {
            const char* description;
            std::vector<const char*> presets;
            std::vector<Link> links;
            const char* expected;
        };

        // Links back to an ancestor or to the folder itself are dropped. A link to a folder also
        // reachable directly, sibling or not, is dropped too. A folder outside the User folder is
        // listed under the link that reaches it, and only under the first of several such links
        // (One, not Two).
        const Case cases[] = {
            { "a link back to the category folder", { "Top.preset", "Sub/Inner.preset" }, { { "Sub/BackToUser", "" } },
              "Sub[Inner.preset] Top.preset" },
            { "a link back to its own folder", { "Sub/Inner.preset" }, { { "Sub/Self", "Sub" } },
              "Sub[Inner.preset]" },
            { "a link to a sibling, met before it", { "Zzz/Real.preset" }, { { "Aaa", "Zzz" } },
              "Zzz[Real.preset]" },
            { "a link to a folder beside an ancestor", { "A/Own.preset", "B/Other.preset" }, { { "A/ToB", "B" } },
              "A[Own.preset] B[Other.preset]" },
            { "links both ways between siblings", { "A/a.preset", "B/b.preset" }, { { "A/ToB", "B" }, { "B/ToA", "A" } },
              "A[a.preset] B[b.preset]" },
            { "a folder outside, reached only through a link", { "../Outside/Far.preset" }, { { "Far", "../Outside" } },
              "Far[Far.preset]" },
            { "two links to one folder outside", { "../Outside/Far.preset" }, { { "One", "../Outside" }, { "Two", "../Outside" } },
              "One[Far.preset]" },
            { "a linked folder holding a link back", { "../Outside/Far.preset" }, { { "Far", "../Outside" }, { "../Outside/Back", "" } },
              "Far[Far.preset]" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.description);
            root.getFolder().deleteRecursively();
            root.getFolder().createDirectory();

            for (const auto* preset : c.presets)
                ASSERT_TRUE (writePreset (userFolder.getChildFile (preset)));

            // Presets may all lie outside the User folder, so the User folder is created here in
            // case no preset made it.
            ASSERT_TRUE (userFolder.createDirectory().wasOk());

            const auto user = fs::path (userFolder.getFullPathName().toStdString());

            for (const auto& link : c.links)
            {
                std::error_code error;
                // Both target and link path are relative to the User folder; an empty target links
                // to the User folder itself.
                fs::create_directory_symlink (user / link.target, user / link.path, error);
                ASSERT_FALSE (error) << error.message();
            }

            const auto manager = makeManager();

            EXPECT_EQ (describe (manager->getCategoryRoot (PresetManager::userCategory)), c.expected);
            // The index file stays parsable whatever the links.
            EXPECT_NE (juce::XmlDocument::parse (indexFile), nullptr);
        }
    }

    // Sixteen levels of folders that each hold two links to the next: 65,536 paths to the last
    // folder. Listing each folder once keeps the index, "files.xml" and the time to build them
    // in proportion to the folders.
    TEST_F (PresetIndex, PairedLinksSixteenLevelsDeepListEachFolderOnce)
    {
        constexpr int levels = 16;
        // Each level's folder holds two links to the next level's folder, as the comment above
        // describes.
        ASSERT_TRUE (PairedLinkChain::create (userFolder, root.getChildFile ("Chain"), levels));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto manager = makeManager();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

        juce::String expected;

        // Builds the expected text from the innermost level outward. Level 16 gives "First[Level
        // 16.preset]", and level 15 gives "First[First[Level 16.preset] Level 15.preset]". Each
        // level is therefore reached through its first link only.
        for (int level = levels; level >= 1; --level)
            expected = "First[" + expected + (expected.isEmpty() ? "" : " ") + "Level " + juce::String (level) + ".preset]";

        EXPECT_EQ (describe (manager->getCategoryRoot (PresetManager::userCategory)), expected);
        // If every path were listed, the file would grow with the 65,536 paths; 16 KiB holds only
        // one entry per folder.
        EXPECT_LT (indexFile.getSize(), 16 * 1024);
        EXPECT_LT (seconds, 10.0) << "a generous bound: only an explosion of paths takes this long";
    }

    // The index is a snapshot: a preset written after building stays out of the tree until
    // loadIndex rescans the disk and rewrites the file.
    TEST_F (PresetIndex, FilesAddedWhileRunningAppearOnlyAfterTheNextLoad)
    {
        const auto manager = makeManager();
        ASSERT_TRUE (writePreset (userFolder.getChildFile ("Late.preset")));

        EXPECT_EQ (manager->getCategoryRoot (2).getNumChildren(), 0);
        manager->loadIndex();
        EXPECT_EQ (childNames (manager->getCategoryRoot (2)), juce::StringArray ({ "Late.preset" }));
        EXPECT_TRUE (indexFile.loadFileAsString().contains ("Late.preset"));
    }
}
