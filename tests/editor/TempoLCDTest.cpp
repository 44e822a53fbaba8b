/*
 * Tests the tempo display. setBpm starts a timer whose interval is half a beat, truncated to whole
 * milliseconds. Each timerCallback flips the text between "1" and "|", starting with "1". A tempo
 * change keeps both the phase and the glyph on screen, and glyph changes reach no Label listener.
 * A new display has no text, no name, no running timer, phase set, and 1×1 bounds at the origin.
 */
#include "editor/TempoLCD.h"

#include <gtest/gtest.h>

namespace
{
struct IntervalCase
{
    int bpm;
    int intervalMs;
};

class TempoLCDInterval : public ::testing::TestWithParam<IntervalCase> {};

// Half a beat, truncated to whole milliseconds.
TEST_P (TempoLCDInterval, BlinksEveryHalfBeat)
{
    const auto c = GetParam();
    TempoLCD lcd;
    lcd.setBpm (c.bpm);
    EXPECT_EQ (lcd.bpm, c.bpm);
    EXPECT_TRUE (lcd.isTimerRunning());
    EXPECT_EQ (lcd.getTimerInterval(), c.intervalMs);
}

// At 160 bpm a beat is 60000 / 160 = 375 ms, whose half, 187.5, truncates to 187; at 19 bpm a beat
// is 3157.9 ms, whose half truncates to 1578.
INSTANTIATE_TEST_SUITE_P (Tempi, TempoLCDInterval,
                          ::testing::Values (IntervalCase { 160, 187 }, IntervalCase { 120, 250 },
                                             IntervalCase { 90, 333 }, IntervalCase { 69, 434 },
                                             IntervalCase { 60, 500 }, IntervalCase { 19, 1578 },
                                             // No tempo below 1 has a half beat: the slowest blink.
                                             IntervalCase { 0, 30000 }, IntervalCase { -120, 30000 }));

TEST (TempoLCD, StartsIdleAndEmpty)
{
    TempoLCD lcd;
    EXPECT_TRUE (lcd.getText().isEmpty());
    EXPECT_TRUE (lcd.getName().isEmpty());
    EXPECT_FALSE (lcd.isTimerRunning());
    EXPECT_TRUE (lcd.phase);
    EXPECT_EQ (lcd.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}

// The editor calls setBpm only when the rounded speed differs from `bpm`; whatever speed a unit
// has when the window opens, including the top speed 160, that first comparison must start the
// blink.
TEST (TempoLCD, FirstSpeedAlwaysStartsTheBlink)
{
    // The display's initial bpm must lie outside 19 to 160: were it equal to one of these speeds,
    // setBpm would be skipped and that speed would leave the timer stopped.
    for (int speed = 19; speed <= 160; ++speed)
    {
        TempoLCD lcd;
        if (speed != lcd.bpm)
            lcd.setBpm (speed);
        EXPECT_TRUE (lcd.isTimerRunning()) << "speed " << speed;
    }
}

TEST (TempoLCD, AlternatesOneAndBarStartingWithOne)
{
    TempoLCD lcd;
    lcd.setBpm (120);
    const juce::StringArray expected { "1", "|", "1", "|", "1" };
    for (const auto& glyph : expected)
    {
        lcd.timerCallback();
        EXPECT_EQ (lcd.getText(), glyph);
    }
}

TEST (TempoLCD, TempoChangeKeepsThePhase)
{
    TempoLCD lcd;
    lcd.setBpm (120);
    lcd.timerCallback();
    ASSERT_EQ (lcd.getText(), "1");

    lcd.setBpm (90);
    EXPECT_EQ (lcd.getText(), "1") << "a new tempo does not change the glyph on screen";
    // A false phase after one "1" tick means the next tick shows "|", as checked below; 333 is the
    // half beat at 90 bpm.
    EXPECT_FALSE (lcd.phase);
    EXPECT_EQ (lcd.getTimerInterval(), 333);

    lcd.timerCallback();
    EXPECT_EQ (lcd.getText(), "|");
}

TEST (TempoLCD, GlyphChangesDoNotNotifyListeners)
{
    struct CountingListener : juce::Label::Listener
    {
        void labelTextChanged (juce::Label*) override { ++calls; }
        int calls = 0;
    } listener;

    TempoLCD lcd;
    lcd.addListener (&listener);
    lcd.setBpm (60);
    lcd.timerCallback();
    lcd.timerCallback();
    EXPECT_EQ (lcd.getText(), "|");
    // Two ticks set "1" and then "|", so a count of zero shows that each glyph is set without
    // notifying listeners.
    EXPECT_EQ (listener.calls, 0);
    lcd.removeListener (&listener);
}
} // namespace
