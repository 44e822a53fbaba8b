/*
 * Exercises the editor that the processor's createEditor builds, on a preset-folder fixture with
 * one processor made per test. Each test opens the window through openEditor, which keeps it in
 * the editor member so it is destroyed with the fixture or on reset. The tests then read the
 * component tree directly: sizes, positions, attachments, label text and timer intervals.
 * Read-outs and the logo are refreshed by calling timerCallback by hand instead of waiting for the
 * editor's timer. After a click, a parameter change or showing the window, pump runs the message
 * loop before results are read.
 */
#include "tests/editor/PresetFoldersFixture.h"

#include "editor/UndalorAudioProcessorEditor.h"
#include "processor/ParameterIDs.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

// Adds one slot for the open editor, plus helpers to write parameters and to find which parameter
// a knob drives.
class EditorWindowTest : public PresetFoldersFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the processor is made, so every test starts with a
        // processor and no editor.
        PresetFoldersFixture::SetUp();
        makeProcessor();
    }

    UndalorAudioProcessorEditor& openEditor()
    {
        // The cast gives null when createEditor returns any other editor type, and the expectation
        // reports that. Reset destroys any window already held, so calling this twice leaves one
        // editor.
        editor.reset (dynamic_cast<UndalorAudioProcessorEditor*> (processor->createEditor()));
        EXPECT_NE (editor, nullptr) << "createEditor makes the plug-in's own window";
        return *editor;
    }

    void setRaw (const char* id, float value)
    {
        // Stores straight into the parameter's atomic, past its range and without notifying
        // listeners, so NaN, infinite or out-of-range values reach the editor unchanged.
        processor->parameters.getRawParameterValue (id)->store (value);
    }

    // The parameter a knob writes to: move the knob and see which one follows.
    juce::String parameterMovedBy (juce::Slider& knob)
    {
        // Everything but "link" back to its default, so that the control layout stays.
        for (auto* parameter : processor->getParameters())
            if (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID() != ParameterIDs::link)
                parameter->setValueNotifyingHost (parameter->getDefaultValue());

        // Synchronous notification makes the knob's attachment write its parameter before this
        // call returns, so the scan below already sees the change. A knob ranging from 0 to 200
        // lands on 180.
        knob.setValue (knob.getMinimum() + 0.9 * (knob.getMaximum() - knob.getMinimum()), juce::sendNotificationSync);

        juce::String moved;
        // Values are compared in normalised form against the defaults. Each ID that moved is
        // appended with no separator, so the result is empty when none moved and two joined IDs
        // when the knob drives two.
        for (auto* parameter : processor->getParameters())
            if (parameter->getValue() != parameter->getDefaultValue()
                 && dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID() != ParameterIDs::link)
                moved += dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();

        return moved;
    }

    // Owns the window openEditor made; a test that opens more than once resets it between
    // openings.
    std::unique_ptr<UndalorAudioProcessorEditor> editor;
};

TEST_F (EditorWindowTest, WindowIsMenuBarOverHalfScalePanel)
{
    auto& e = openEditor();

    // The window is the menu bar plus the panel at half size: 1163 wide and 49 + 392 / 2 = 245
    // high.
    EXPECT_EQ (e.getWidth(), 1163);
    EXPECT_EQ (e.getHeight(), 245);
    EXPECT_FALSE (e.isResizable());
    EXPECT_EQ (e.menuBar->getBounds(), juce::Rectangle<int> (0, 0, 1163, 49));

    EXPECT_EQ (e.panel->getTransform(), juce::AffineTransform::scale (0.5f));
    // The panel keeps its full 2326 by 392 bounds at y 98. The half-scale transform turns these
    // into 1163 by 196 at y 49, right under the menu bar.
    EXPECT_EQ (e.panel->getBounds(), juce::Rectangle<int> (0, 98, 2326, 392));
    EXPECT_EQ (e.panel->getBoundsInParent(), juce::Rectangle<int> (0, 49, 1163, 196));
    EXPECT_EQ (e.backgroundComponent->getBounds(), juce::Rectangle<int> (0, 0, 2326, 392));
    EXPECT_EQ (e.backgroundWidth, 2326);
    EXPECT_EQ (e.backgroundHeight, 392);
}

TEST_F (EditorWindowTest, ControlsSitAtTheirPanelPositions)
{
    auto& e = openEditor();

    struct Case
    {
        const char* name;
        juce::Component* control;
        juce::Rectangle<int> bounds;
    };

    // Bounds are in the panel's own full-size units, before the half-scale transform.
    const Case cases[] {
        { "logo",      e.logoButton.get(),       { 1066, 160, 190, 72 } },
        { "link",      e.linkButton.get(),       { 1125, 311, 77, 42 } },
        { "sync1",     e.sync1Button.get(),      { 155, 183, 53, 27 } },
        { "sync2",     e.sync2Button.get(),      { 2115, 183, 53, 27 } },
        { "rate1",     e.rate1Knob.get(),        { 267, 127, 135, 135 } },
        { "depth1",    e.depth1Knob.get(),       { 474, 127, 135, 135 } },
        { "volume1",   e.volume1Knob.get(),      { 686, 127, 135, 135 } },
        { "pan1",      e.pan1Knob.get(),         { 887, 127, 135, 135 } },
        { "rate2",     e.rate2Knob.get(),        { 1306, 127, 135, 135 } },
        { "depth2",    e.depth2Knob.get(),       { 1511, 127, 135, 135 } },
        { "volume2",   e.volume2Knob.get(),      { 1723, 127, 135, 135 } },
        { "pan2",      e.pan2Knob.get(),         { 1926, 127, 135, 135 } },
        { "turbo",     e.turboSpeedLabel.get(),  { 575, 35, 86, 48 } },
        { "turboBpm",  e.turboBpmLabel.get(),    { 655, 54, 48, 32 } },
        { "slowmo",    e.slowmoSpeedLabel.get(), { 1620, 35, 86, 48 } },
        { "slowmoBpm", e.slowmoBpmLabel.get(),   { 1695, 54, 48, 32 } },
        { "turboLcd",  e.turboLcd.get(),         { 704, 35, 36, 48 } },
        { "slowmoLcd", e.slowmoLcd.get(),        { 1733, 35, 36, 48 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.control, nullptr);
        EXPECT_EQ (c.control->getBounds(), c.bounds);
        EXPECT_EQ (c.control->getParentComponent(), e.panel.get());
        EXPECT_TRUE (c.control->isVisible());
    }

    EXPECT_EQ (e.turboSpeedLabel->getName(), "Turbo_Speed");
    EXPECT_EQ (e.slowmoSpeedLabel->getName(), "Slowmo_Speed");
    EXPECT_EQ (e.turboBpmLabel->getText(), "BPM");
    EXPECT_EQ (e.slowmoLcd->getName(), "label3");
    // Clicks on the logo fall through to what lies behind it.
    bool logoTakesClicks = true, logoChildrenTakeClicks = true;
    // The call reports through its two reference arguments; both start true, so a call that set
    // neither would fail the checks.
    e.logoButton->getInterceptsMouseClicks (logoTakesClicks, logoChildrenTakeClicks);
    EXPECT_FALSE (logoTakesClicks);
    EXPECT_FALSE (logoChildrenTakeClicks);
    // Window point (580, 147) maps to panel point (1160, 196), inside the logo's 1066..1256 by
    // 160..232. The logo lies under the point, yet it must not be the component hit.
    EXPECT_NE (e.getComponentAt (580, 147), e.logoButton.get());

    // In the window a knob's 135-unit square is 67.5 pixels, below the 49-pixel menu bar.
    const auto knobInWindow = e.getLocalArea (e.rate1Knob.get(), e.rate1Knob->getLocalBounds().toFloat());
    // rate1 at panel (267, 127) becomes 267 / 2 = 133.5 across and 127 / 2 + 49 = 112.5 down.
    EXPECT_EQ (knobInWindow, juce::Rectangle<float> (133.5f, 112.5f, 67.5f, 67.5f));
}

TEST_F (EditorWindowTest, LinkRebuildsUnitTwoOnUnitOnesParameters)
{
    auto& e = openEditor();

    // Runs the full check for one link state and leaves sync1 and sync2 at 0, so the next call
    // starts from the same values.
    auto check = [&] (bool linked)
    {
        SCOPED_TRACE (linked ? "linked" : "unlinked");
        EXPECT_EQ (e.linkButton->getToggleState(), linked);
        // The counts are 3 and 8 in both states, so a rebuild replaces the attachments instead of
        // adding to them.
        EXPECT_EQ (e.buttonAttachments.size(), 3u);
        EXPECT_EQ (e.sliderAttachments.size(), 8u);

        EXPECT_EQ (parameterMovedBy (*e.rate1Knob), "rate1");
        EXPECT_EQ (parameterMovedBy (*e.depth1Knob), "depth1");
        // Linked, unit 2's knobs drive unit 1's parameters; unit 1's knobs drive their own in
        // either state.
        EXPECT_EQ (parameterMovedBy (*e.rate2Knob),   linked ? "rate1"   : "rate2");
        EXPECT_EQ (parameterMovedBy (*e.depth2Knob),  linked ? "depth1"  : "depth2");
        EXPECT_EQ (parameterMovedBy (*e.volume2Knob), linked ? "volume1" : "volume2");
        EXPECT_EQ (parameterMovedBy (*e.pan2Knob),    linked ? "pan1"    : "pan2");

        e.sync2Button->triggerClick();
        pump (30);
        // The sync2 button follows the same rule: when linked it sets sync1 and leaves sync2 at 0.
        EXPECT_EQ (parameterValue (*processor, linked ? ParameterIDs::sync1 : ParameterIDs::sync2), 1.0f);
        EXPECT_EQ (parameterValue (*processor, linked ? ParameterIDs::sync2 : ParameterIDs::sync1), 0.0f);
        setParameter (*processor, ParameterIDs::sync1, 0.0f);
        setParameter (*processor, ParameterIDs::sync2, 0.0f);
    };

    // The processor starts with link off, so the first check is the unlinked one.
    check (false);

    // By click: the button's own attachment writes "link", then the controls are rebuilt.
    e.linkButton->triggerClick();
    pump (30);
    EXPECT_EQ (parameterValue (*processor, ParameterIDs::link), 1.0f);
    check (true);

    // By the parameter, as automation or a preset would.
    setParameter (*processor, ParameterIDs::link, 0.0f);
    // The message loop runs before the knobs are read, so the editor has seen the parameter
    // change.
    pump (30);
    check (false);

    setParameter (*processor, ParameterIDs::link, 1.0f);
    pump (30);
    check (true);
}

TEST_F (EditorWindowTest, LinkedKnobsShowUnitOnesValues)
{
    // Link and the rates are set before the window opens, so the editor must honour link while it
    // builds its controls.
    setParameter (*processor, ParameterIDs::rate1, 150.0f);
    setParameter (*processor, ParameterIDs::rate2, 30.0f);
    setParameter (*processor, ParameterIDs::link, 1.0f);

    auto& e = openEditor();

    // The knob shows unit 1's 150 while rate2 keeps its 30: the knob is bound to rate1, and
    // nothing is copied into rate2.
    EXPECT_NEAR (e.rate2Knob->getValue(), 150.0, 0.01);
    EXPECT_NEAR (parameterValue (*processor, ParameterIDs::rate2), 30.0f, 0.01f) << "unit 2 keeps its own value";

    e.timerCallback();
    EXPECT_EQ (e.slowmoSpeedLabel->getText(), "150") << "unit 2's read-out shows the speed unit 2 runs at";
}

// Linked, unit 2 runs at unit 1's speed: its read-out and its blink follow that speed, and go
// back to unit 2's own speed when link goes off.
TEST_F (EditorWindowTest, UnitTwosReadoutAndBlinkFollowTheSpeedItRunsAt)
{
    auto& e = openEditor();

    struct Case
    {
        bool linked;
        float rate1, rate2;
        const char* turbo;
        const char* slowmo;
        int turboInterval, slowmoInterval;
    };

    // Each expected interval is 30000 divided by the shown speed, truncated: 30000 / 124 = 241.9
    // gives 241, and 30000 / 19 = 1578.9 gives 1578. A rate of 69.5 shows 70 and gives 428 (30000
    // / 70), so the interval follows the rounded speed.
    const Case cases[] {
        { false, 124.0f, 19.0f, "124", "19",  241, 1578 },
        { true,  124.0f, 19.0f, "124", "124", 241, 241 },
        { true,  69.5f,  90.0f, "70",  "70",  428, 428 },
        { true,  160.0f, 40.0f, "160", "160", 187, 187 },
        { false, 160.0f, 40.0f, "160", "40",  187, 750 },
        { false, 100.0f, 60.0f, "100", "60",  300, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.linked ? "linked " : "unlinked ") + c.turbo + " " + c.slowmo);
        // Link is set before the rates in each case, and the cases turn link both on and off.
        setParameter (*processor, ParameterIDs::link, c.linked ? 1.0f : 0.0f);
        setParameter (*processor, ParameterIDs::rate1, c.rate1);
        setParameter (*processor, ParameterIDs::rate2, c.rate2);

        e.timerCallback();

        EXPECT_EQ (e.turboSpeedLabel->getText(), c.turbo);
        EXPECT_EQ (e.slowmoSpeedLabel->getText(), c.slowmo);
        EXPECT_EQ (e.turboLcd->getTimerInterval(), c.turboInterval);
        EXPECT_EQ (e.slowmoLcd->getTimerInterval(), c.slowmoInterval);
        // The beat indicator's bpm equals the number that unit 2's read-out shows.
        EXPECT_EQ (e.slowmoLcd->bpm, std::atoi (c.slowmo));
    }
}

// A double-click on a read-out, as the mouse delivers it to the window, reaches the read-out and
// opens no edit field: nothing typed there could act, and the next refresh would close it.
TEST_F (EditorWindowTest, DoubleClickOnAReadoutOpensNoEditField)
{
    auto& e = openEditor();
    // A window on the desktop gets a peer, which feeds mouse events through hit-testing and
    // double-click timing as real input does.
    e.addToDesktop (0);
    e.setVisible (true);
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);

    struct DoubleClickCounter : juce::MouseListener
    {
        void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
        int doubleClicks = 0;
    };

    // Each read-out's clicks far apart in time from the other's, so that each pair counts alone.
    auto time = (juce::int64) juce::Time::getMillisecondCounter() + 1000;

    for (auto* readout : { e.turboSpeedLabel.get(), e.slowmoSpeedLabel.get() })
    {
        SCOPED_TRACE (readout->getName());
        // A 2000 ms gap between read-outs keeps the first click on the second read-out from
        // pairing with the last click on the first.
        time += 2000;
        const auto centre = e.getLocalPoint (readout, readout->getLocalBounds().getCentre()).toFloat();
        // The centre must hit the read-out itself, not a control drawn over it, or the clicks
        // would reach another component.
        ASSERT_EQ (e.getComponentAt (centre.roundToInt()), readout);

        DoubleClickCounter counter;
        readout->addMouseListener (&counter, false);

        // Down and up twice, every event 40 ms after the one before; this sequence must make
        // exactly one double-click.
        for (int click = 0; click < 2; ++click)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre,
                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                    juce::MouseInputSource::defaultPressure, 0.0f, time += 40);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, 0.0f, time += 40);
        }

        EXPECT_EQ (counter.doubleClicks, 1) << "the double-click reaches the read-out";
        EXPECT_EQ (readout->getCurrentTextEditor(), nullptr);
        // Editing is off for both single and double clicks, so no click opens a field.
        EXPECT_FALSE (readout->isEditableOnDoubleClick());
        EXPECT_FALSE (readout->isEditableOnSingleClick());
        readout->removeMouseListener (&counter);
    }
}

TEST_F (EditorWindowTest, ReadoutsShowRoundedSpeedsAfterATick)
{
    auto& e = openEditor();

    // Before the first tick the read-outs show 000 and the beat indicator is empty.
    EXPECT_EQ (e.turboSpeedLabel->getText(), "000");
    EXPECT_EQ (e.slowmoSpeedLabel->getText(), "000");
    EXPECT_EQ (e.turboLcd->getText(), "");
    EXPECT_TRUE (e.isTimerRunning());
    // The cases below call timerCallback themselves instead of waiting for this 50 ms timer.
    EXPECT_EQ (e.getTimerInterval(), 50);

    struct Case { float rate1, rate2; const char* turbo; const char* slowmo; };

    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // Speeds round to the nearest whole number, halves upward: 120.5 gives 121, 69.4 gives 69,
    // 89.49 gives 89. NaN shows 0, while 3e9 and the two infinities stop at 99999 and -99999.
    for (const auto& c : { Case { 120.5f, 69.4f, "121", "69" },
                           Case { 69.5f, 19.0f, "70", "19" },
                           Case { 160.0f, 89.49f, "160", "89" },
                           // Speeds the parameters never hold still read as numbers.
                           Case { std::numeric_limits<float>::quiet_NaN(), 3.0e9f, "0", "99999" },
                           Case { infinity, -infinity, "99999", "-99999" } })
    {
        SCOPED_TRACE (c.turbo);
        // Only setRaw lets NaN and infinity through, because it skips the parameters' ranges.
        setRaw (ParameterIDs::rate1, c.rate1);
        setRaw (ParameterIDs::rate2, c.rate2);

        e.timerCallback();

        EXPECT_EQ (e.turboSpeedLabel->getText(), c.turbo);
        EXPECT_EQ (e.slowmoSpeedLabel->getText(), c.slowmo);
        // atoi of the expected text gives the bpm each beat indicator must hold, 0 for the NaN
        // case.
        EXPECT_EQ (e.turboLcd->bpm, std::atoi (c.turbo));
        EXPECT_EQ (e.slowmoLcd->bpm, std::atoi (c.slowmo));
        EXPECT_TRUE (e.turboLcd->isTimerRunning());
    }
}

// A restored state that holds NaN for every float parameter: the knobs come to rest on numbers
// instead of passing the NaN back and forth with their parameters for ever.
TEST_F (EditorWindowTest, OpensOverAStateHoldingNaNAndSettles)
{
    // The state comes from the processor's own tree: each float parameter's child is found by its
    // id property and its value replaced by NaN. The tree is then serialised and restored as a
    // host would do it.
    auto tree = processor->parameters.copyState();
    for (const auto* id : { ParameterIDs::rate1, ParameterIDs::rate2, ParameterIDs::depth1, ParameterIDs::depth2,
                            ParameterIDs::volume1, ParameterIDs::volume2, ParameterIDs::pan1, ParameterIDs::pan2 })
        tree.getChildWithProperty ("id", id).setProperty ("value", std::numeric_limits<double>::quiet_NaN(), nullptr);
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    processor->setStateInformation (stream.getData(), (int) stream.getDataSize());

    auto& e = openEditor();

    struct ChangeCounter : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider*) override { ++changes; }
        int changes = 0;
    } counter;

    juce::Slider* knobs[] = { e.rate1Knob.get(), e.depth1Knob.get(), e.volume1Knob.get(), e.pan1Knob.get(),
                              e.rate2Knob.get(), e.depth2Knob.get(), e.volume2Knob.get(), e.pan2Knob.get() };
    for (auto* knob : knobs)
        knob->addListener (&counter);

    // The first 200 ms let the knobs take up the restored state. Any change counted in the second
    // 200 ms means knobs and parameters are still trading values.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    counter.changes = 0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    EXPECT_EQ (counter.changes, 0) << "the knobs keep moving";
    for (auto* knob : knobs)
    {
        EXPECT_TRUE (std::isfinite (knob->getValue())) << knob->getValue();
        knob->removeListener (&counter);
    }
    // The read-outs end on numbers, not the 0 a NaN rate shows.
    EXPECT_EQ (e.turboSpeedLabel->getText(), "120");
    EXPECT_EQ (e.slowmoSpeedLabel->getText(), "60");
}

TEST_F (EditorWindowTest, LogoIsLitOnlyWhileNotBypassed)
{
    auto& e = openEditor();

    struct Case { float bypass; bool enabled; };

    // Among these cases only a bypass of 0 lights the logo: 1, 0.25 and NaN all dim it. The last
    // case checks that the logo lights again after NaN.
    for (const auto& c : { Case { 1.0f, false }, Case { 0.0f, true }, Case { 0.25f, false },
                           Case { std::numeric_limits<float>::quiet_NaN(), false }, Case { 0.0f, true } })
    {
        SCOPED_TRACE (c.bypass);
        setRaw (ParameterIDs::bypass, c.bypass);
        e.timerCallback();
        EXPECT_EQ (e.logoButton->isEnabled(), c.enabled);
    }
}

TEST_F (EditorWindowTest, ClosingTheWindowLeavesTheProcessorUsable)
{
    setParameter (*processor, ParameterIDs::link, 1.0f);

    // Three openings with link on, each pumped for 60 ms before the editor is destroyed.
    // Afterwards the processor must still take a link change and save its state.
    for (int opening = 0; opening < 3; ++opening)
    {
        openEditor();
        pump (60);
        editor.reset();
    }

    setParameter (*processor, ParameterIDs::link, 0.0f);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    // stateRestored stays false: no opening or closing caused a state restore.
    EXPECT_FALSE (store().stateRestored.load());
}

// JUCE's VST3 wrapper on Linux builds and destroys the editor on the host's thread while that
// thread holds the message manager's lock. A check that insists on the message thread itself
// reports there (in a debug build, on the standard error stream).
TEST_F (EditorWindowTest, OpensAndClosesOnAHostThreadHoldingTheMessageManagerLock)
{
    std::atomic<bool> finished { false };
    bool opened = false;

    // Standard error is captured from here on, so any assertion printed while the host thread
    // works ends up in reported.
    testing::internal::CaptureStderr();

    std::thread host ([&]
    {
        {
            // The inner scope releases the lock before finished is set, so the main loop stops
            // pumping only after the lock is free.
            const juce::MessageManagerLock lock;
            std::unique_ptr<juce::AudioProcessorEditor> hosted (processor->createEditor());
            // A width of 1163 confirms the editor was fully built, not merely that createEditor
            // returned something.
            opened = hosted != nullptr && hosted->getWidth() == 1163;
            hosted.reset();
        }
        finished = true;
    });

    // The lock is granted by the message thread, so it keeps dispatching until the host is done.
    while (! finished)
        pump (10);

    // finished only means the thread's work is done; join still waits for the thread to exit
    // before the captured output is read.
    host.join();
    const auto reported = testing::internal::GetCapturedStderr();

    EXPECT_TRUE (opened);
    EXPECT_EQ (reported.find ("JUCE Assertion failure"), std::string::npos) << reported;
}

// Writes the whole window as a PNG: into UNDALOR_SCREENSHOT_DIR when set, else a temporary folder.
TEST_F (EditorWindowTest, ScreenshotOfTheWholeWindow)
{
    setParameter (*processor, ParameterIDs::rate1, 128.0f);
    setParameter (*processor, ParameterIDs::rate2, 64.0f);
    setParameter (*processor, ParameterIDs::sync2, 1.0f);

    auto& e = openEditor();
    e.setVisible (true);
    // Pending messages get 400 ms to run on the shown window before the snapshot is taken.
    pump (400);

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1163);
    ASSERT_EQ (image.getHeight(), 245);

    // The artwork is drawn: the panel is not the window's black ground.
    const auto panelPixel = image.getPixelAt (20, 150);
    // Point (20, 150) lies below the 49-pixel menu bar, on the panel.
    EXPECT_NE (panelPixel.getARGB(), juce::Colours::black.getARGB());

    const auto* dir = std::getenv ("UNDALOR_SCREENSHOT_DIR");
    const auto target = (dir != nullptr ? juce::File (dir) : folder).getChildFile ("editor.png");
    // The earlier file is removed first, because JUCE's FileOutputStream appends to a file that
    // already exists.
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
