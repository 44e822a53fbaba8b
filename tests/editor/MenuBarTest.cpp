/*
 * Tests for the plugin's menu bar. They check that its thirteen buttons carry the embedded images,
 * sit at fixed bounds drawn at half scale, and are stacked between the background and the preset
 * label. They also check that the bypass and compare buttons follow the processor's state, that
 * destruction tidies up the about window and the restore flag, and how the update notice behaves.
 * The update-check tests swap in a loopback HTTP server as the service. Each case reaches the bar
 * only through the fixture's makeMenuBar and lets asynchronous work finish by pumping the message
 * loop.
 */
#include "tests/editor/PresetFoldersFixture.h"

#include "presets/UpdateCheck.h"
#include "processor/ParameterIDs.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PictureTestSupport.h"

#include "BinaryData.h"

using morvessa::MenuComponent;

namespace
{
    // One expected layout entry per button: where it sits before its half-scale transform, and
    // whether a click flips its toggle state.
    struct ButtonCase
    {
        MenuComponent::MenuButton index;
        juce::Rectangle<int> bounds;
        bool toggles;
    };

    // Bounds are in the bar's unscaled coordinates; the 0.5 transform halves them on screen, so
    // bypass at (20, 28, 46, 46) shows at (10, 14, 23, 23).
    const ButtonCase buttonCases[] {
        { MenuComponent::bypassButton,     { 20, 28, 46, 46 },   true },
        { MenuComponent::homePageButton,   { 102, 28, 46, 46 },  false },
        { MenuComponent::infoButton,       { 158, 25, 45, 45 },  false },
        { MenuComponent::manualsButton,    { 210, 25, 56, 56 },  false },
        { MenuComponent::loadButton,       { 620, 26, 44, 44 },  false },
        { MenuComponent::presetMenuButton, { 710, 26, 44, 44 },  false },
        { MenuComponent::previousButton,   { 795, 29, 40, 40 },  false },
        { MenuComponent::nextButton,       { 1490, 29, 40, 40 }, false },
        { MenuComponent::saveButton,       { 1578, 29, 40, 40 }, false },
        { MenuComponent::deleteButton,     { 1667, 26, 44, 44 }, false },
        { MenuComponent::compareAButton,   { 1755, 32, 35, 35 }, true },
        { MenuComponent::copyButton,       { 1810, 30, 35, 35 }, false },
        { MenuComponent::compareBButton,   { 1865, 32, 35, 35 }, true },
    };
}

// Adds nothing to the fixture; it only gives these cases their own suite name.
class MenuBarTest : public PresetFoldersFixture {};

namespace
{
    // Decodes a PNG held in memory; undecodable data gives an invalid image, which the isValid
    // assertions catch.
    juce::Image decoded (const void* data, int size)
    {
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);
    }

    // Pastes the resource name into its BinaryData pair, so EMBEDDED (homeImage) passes
    // homeImage_png and homeImage_pngSize.
    #define EMBEDDED(name) decoded (BinaryData::name##_png, BinaryData::name##_pngSize)

    // Same size and same pixels: the button may hold the cache's copy or its own.
    using PictureTestSupport::samePicture;
}

TEST_F (MenuBarTest, EachButtonShowsItsGlyphAndItsSecondImageWhereItShould)
{
    struct Case
    {
        MenuComponent::MenuButton index;
        juce::Image normal, second;
        bool toggles;
    };

    // A push button lights up under the mouse and while pressed; a toggle button keeps its
    // normal image under the mouse and shows the second image while pressed or on.
    const Case cases[] {
        { MenuComponent::bypassButton,     EMBEDDED (powerLitImage),   EMBEDDED (powerDimImage),      true },
        { MenuComponent::homePageButton,   EMBEDDED (homeImage),       EMBEDDED (homeLitImage),       false },
        { MenuComponent::infoButton,       EMBEDDED (infoImage),       EMBEDDED (infoLitImage),       false },
        { MenuComponent::manualsButton,    EMBEDDED (manualsImage),    EMBEDDED (manualsLitImage),    false },
        { MenuComponent::loadButton,       EMBEDDED (loadImage),       EMBEDDED (loadLitImage),       false },
        { MenuComponent::presetMenuButton, EMBEDDED (presetMenuImage), EMBEDDED (presetMenuLitImage), false },
        { MenuComponent::previousButton,   EMBEDDED (previousImage),   EMBEDDED (previousLitImage),   false },
        { MenuComponent::nextButton,       EMBEDDED (nextImage),       EMBEDDED (nextLitImage),       false },
        { MenuComponent::saveButton,       EMBEDDED (saveImage),       EMBEDDED (saveLitImage),       false },
        { MenuComponent::deleteButton,     EMBEDDED (deleteImage),     EMBEDDED (deleteLitImage),     false },
        { MenuComponent::compareAButton,   EMBEDDED (compareAImage),   EMBEDDED (compareALitImage),   true },
        { MenuComponent::copyButton,       EMBEDDED (copyImage),       EMBEDDED (copyLitImage),       false },
        { MenuComponent::compareBButton,   EMBEDDED (compareBImage),   EMBEDDED (compareBLitImage),   true },
    };

    auto menuBar = makeMenuBar();
    // Guards the indexing below; a bar with fewer buttons would otherwise be read out of range.
    ASSERT_EQ (menuBar->buttons.size(), std::size (cases));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        ASSERT_TRUE (c.normal.isValid());
        ASSERT_TRUE (c.second.isValid());
        // If the two images matched, the normal, down and over checks could not tell them apart
        // and would pass vacuously.
        ASSERT_FALSE (samePicture (c.normal, c.second)) << "the case must tell the two images apart";

        const auto& button = *menuBar->buttons[(size_t) c.index];
        EXPECT_TRUE (samePicture (button.getNormalImage(), c.normal)) << "normal image";
        EXPECT_TRUE (samePicture (button.getDownImage(), c.second)) << "pressed or on";
        // Toggle buttons expect the normal image under the mouse, push buttons the second one.
        EXPECT_TRUE (samePicture (button.getOverImage(), c.toggles ? c.normal : c.second)) << "under the mouse";
    }
}

TEST_F (MenuBarTest, HasThirteenButtonsAtTheirHalfScaleBounds)
{
    auto menuBar = makeMenuBar();

    EXPECT_EQ (menuBar->getWidth(), 1163);
    EXPECT_EQ (menuBar->getHeight(), 49);
    EXPECT_EQ (menuBar->background->getBounds(), juce::Rectangle<int> (0, 0, 1163, 49));
    // The background fills the bar unscaled, unlike the buttons.
    EXPECT_TRUE (menuBar->background->getTransform().isIdentity());

    EXPECT_EQ (menuBar->presetLabel->getBounds(), juce::Rectangle<int> (856, 31, 608, 40));
    // Shown at half size from (428, 15.5); the enclosing whole pixels reach down to 36.
    EXPECT_EQ (menuBar->presetLabel->getBoundsInParent(), juce::Rectangle<int> (428, 15, 304, 21));

    // The size is checked before indexing with every button index from the table.
    ASSERT_EQ (menuBar->buttons.size(), (size_t) MenuComponent::numMenuButtons);

    for (const auto& c : buttonCases)
    {
        SCOPED_TRACE (c.index);
        auto& button = *menuBar->buttons[(size_t) c.index];
        EXPECT_EQ (button.getBounds(), c.bounds);
        EXPECT_EQ (button.getTransform(), juce::AffineTransform::scale (0.5f));
        EXPECT_EQ (button.getClickingTogglesState(), c.toggles);
        EXPECT_TRUE (button.isVisible());
        EXPECT_EQ (button.getParentComponent(), menuBar.get());
    }

    // Stacking: background at the back, the preset label in front of every button.
    EXPECT_EQ (menuBar->getIndexOfChildComponent (menuBar->background.get()), 0);
    // The background is child 0, the buttons follow, and the label comes last, one past the
    // buttons.
    EXPECT_EQ (menuBar->getIndexOfChildComponent (menuBar->presetLabel.get()), MenuComponent::numMenuButtons + 1);
}

TEST_F (MenuBarTest, BypassButtonCoversItsBarPixels)
{
    auto menuBar = makeMenuBar();
    const auto& bypass = *menuBar->buttons[MenuComponent::bypassButton];

    // The bar pixels come from the half-scale transform of (20, 28, 46, 46): 20/2 = 10, 28/2 = 14,
    // 46/2 = 23.
    EXPECT_EQ (bypass.getBoundsInParent(), juce::Rectangle<int> (10, 14, 23, 23));
}

TEST_F (MenuBarTest, ActiveCompareButtonFollowsTheStoresSlot)
{
    makeProcessor();

    // A new bar is built for each slot, so the toggle states checked are the ones the bar reads
    // from the store when it is constructed.
    for (int slot : { 0, 1 })
    {
        SCOPED_TRACE (slot);
        store().activeSlot = slot;
        auto menuBar = makeMenuBar();

        // Exactly one compare button is on, matching the store's activeSlot.
        EXPECT_EQ (menuBar->buttons[MenuComponent::compareAButton]->getToggleState(), slot == 0);
        EXPECT_EQ (menuBar->buttons[MenuComponent::compareBButton]->getToggleState(), slot == 1);
    }
}

TEST_F (MenuBarTest, BypassButtonAndParameterMoveTogether)
{
    auto& p = makeProcessor();
    auto menuBar = makeMenuBar();
    auto& bypass = *menuBar->buttons[MenuComponent::bypassButton];

    ASSERT_FALSE (bypass.getToggleState());

    // The change reaches the button only after the message loop runs, hence the pump.
    setParameter (p, ParameterIDs::bypass, 1.0f);
    pump (50);
    EXPECT_TRUE (bypass.getToggleState()) << "parameter to button";

    // The click flips the button from on to off, and the parameter must drop back to 0.
    bypass.triggerClick();
    pump (50);
    EXPECT_EQ (parameterValue (p, ParameterIDs::bypass), 0.0f) << "button to parameter";
    EXPECT_FALSE (bypass.getToggleState());
}

TEST_F (MenuBarTest, DestructionForgetsAnUnservedRestore)
{
    auto menuBar = makeMenuBar();
    // The flag is raised after construction and left unserved; destroying the bar must clear it.
    store().stateRestored = true;

    menuBar.reset();

    EXPECT_FALSE (store().stateRestored.load());
}

TEST_F (MenuBarTest, DestructionClosesTheAboutWindow)
{
    auto menuBar = makeMenuBar();
    DesktopRecorder recorder;
    recorder.attachTo (*menuBar);

    // The click handler is called directly, with no mouse event; it creates infoWindow.
    menuBar->buttonClicked (menuBar->buttons[MenuComponent::infoButton].get());
    // A SafePointer turns null once its component is deleted, which is how the window's closing is
    // seen.
    juce::Component::SafePointer<juce::Component> window (menuBar->infoWindow.get());
    ASSERT_NE (window.getComponent(), nullptr);

    menuBar.reset();

    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (MenuBarTest, UpdateNoticeOpensTheInstallerPageOnOk)
{
    auto menuBar = makeMenuBar();
    DesktopRecorder recorder;
    recorder.attachTo (*menuBar);

    // A false answer must open no message box at all.
    menuBar->updateCheckAnswered (false);
    EXPECT_TRUE (recorder.boxes.empty()) << "no update, no notice";

    menuBar->updateCheckAnswered (true);
    ASSERT_EQ (recorder.boxes.size(), 1u);
    const auto& box = recorder.boxes[0];
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (box.title, "New plugin update");
    EXPECT_EQ (box.message, "Click Ok to download");
    ASSERT_NE (box.callback, nullptr);

    // A result of 0 stands for Cancel and must open no page.
    box.callback->modalStateFinished (0);
    EXPECT_TRUE (recorder.openedUrls.empty()) << "Cancel opens nothing";

    // The notice can outlive the window; OK still opens the page.
    menuBar.reset();
    // The bar is already destroyed when OK arrives, yet the callback still opens the page built
    // from the store's service address.
    box.callback->modalStateFinished (1);

    ASSERT_EQ (recorder.openedUrls.size(), 1u);
    EXPECT_EQ (recorder.openedUrls[0].toString (false), store().updateServiceAddress + "/installers/win/undalor");
}

// The check runs against a server on 127.0.0.1; the notice depends only on its answer.
class MenuBarUpdateCheckTest : public PresetFoldersFixture
{
protected:
    // The reply and the service address are set before the bar is built, because building the bar
    // starts the request.
    std::unique_ptr<MenuComponent> makeMenuBarAsking (LoopbackHttpServer::Reply reply)
    {
        server.setReply (std::move (reply));
        makeProcessor();
        store().updateServiceAddress = server.getAddress();

        auto menuBar = makeMenuBar();
        recorder.attachTo (*menuBar);
        return menuBar;
    }

    // Lets the answer travel back to the message thread.
    void pumpUntilNoticeOrHangUp (size_t hangUpsSoFar)
    {
        // Waits up to 10 s for the server to count this many closed connections, then pumps in 25
        // ms steps, at most 40 times (1 s), stopping as soon as a box appears.
        ASSERT_TRUE (server.waitForHangUps (hangUpsSoFar, 10000));

        for (int i = 0; i < 40 && recorder.boxes.empty(); ++i)
            pump (25);
    }

    LoopbackHttpServer server;
    DesktopRecorder recorder;
};

TEST_F (MenuBarUpdateCheckTest, NoticeFollowsTheAnswer)
{
    struct Case { const char* replyBody; bool noticeShown; };

    // The server lives across all cases, so the hang-up count it is asked to wait for keeps
    // growing: 1, 2, 3.
    size_t opened = 0;

    // "TRUE" shows no notice; only the exact body "true" counts as an update.
    for (const auto& c : { Case { "true", true }, Case { "false", false }, Case { "TRUE", false } })
    {
        SCOPED_TRACE (c.replyBody);
        // Clears the boxes and URLs recorded by the previous case.
        recorder = {};
        auto menuBar = makeMenuBarAsking (LoopbackHttpServer::Reply::complete (c.replyBody));

        pumpUntilNoticeOrHangUp (++opened);
        // With no notice expected, the loop never stopped early; the extra 200 ms gives a late
        // notice the chance to show and fail the case.
        if (! c.noticeShown)
            pump (200);

        ASSERT_EQ (recorder.boxes.size(), c.noticeShown ? 1u : 0u);
        // Whatever the answer, the bar leaves a 100 ms timer running.
        EXPECT_TRUE (menuBar->isTimerRunning());
        EXPECT_EQ (menuBar->getTimerInterval(), 100);

        if (c.noticeShown)
        {
            EXPECT_EQ (recorder.boxes[0].title, "New plugin update");
        }

        menuBar.reset();
    }

    // Each of the three bars sent exactly one request.
    EXPECT_EQ (server.getRequests().size(), 3u) << "one request per opened menu bar";
}

TEST_F (MenuBarUpdateCheckTest, NeitherOpeningNorClosingWaitsForTheServiceAndAClosedBarGetsNoNotice)
{
    // The service keeps silent: the bar must still be built, and closing it must not wait.
    auto menuBar = makeMenuBarAsking (LoopbackHttpServer::Reply::held ("true"));

    // The held reply means the server has the request but has not answered.
    ASSERT_TRUE (server.waitForRequests (1, 10000)) << "the check is under way";
    EXPECT_EQ (menuBar->getHeight(), 49);

    const auto closing = juce::Time::getMillisecondCounterHiRes();
    menuBar.reset();
    // Destroying the bar while the request is still open must return within 100 ms.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - closing, 100.0);

    // The answer "true" arrives after the bar has gone, and is dropped.
    server.releaseHeldReply();
    ASSERT_TRUE (server.waitForHangUps (1, 10000));
    // Waits for the update check's background requests to end, so the answer has been handled
    // before the check for boxes.
    EXPECT_TRUE (UpdateCheck::finishRunningRequests (10000));
    // Gives any notice posted after the request ended the time it needs to show.
    pump (300);

    EXPECT_TRUE (recorder.boxes.empty());
}

TEST_F (MenuBarUpdateCheckTest, InstallerPageLiesOnTheServiceThatAnswered)
{
    struct Case { int answer; size_t pagesOpened; };

    auto menuBar = makeMenuBarAsking (LoopbackHttpServer::Reply::complete ("true"));
    pumpUntilNoticeOrHangUp (1);
    ASSERT_EQ (recorder.boxes.size(), 1u);
    // The same callback is used twice below; the count of opened pages is cumulative.
    auto& notice = *recorder.boxes[0].callback;

    // Cancel opens nothing; OK opens the page below the local service, never the built-in one.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.answer);
        // Answer 0 leaves the count at 0; answer 1 raises it to 1.
        notice.modalStateFinished (c.answer);
        ASSERT_EQ (recorder.openedUrls.size(), c.pagesOpened);
    }

    // The page lies under the loopback server's address, the one that answered.
    EXPECT_EQ (recorder.openedUrls[0].toString (false), server.getAddress() + "/installers/win/undalor");
}
