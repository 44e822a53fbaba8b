#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A one-glyph label that blinks "1" and "|" in turn, each for half a beat of the tempo it is given.
class TempoLCD : public juce::Label,
                 public juce::Timer
{
public:
    TempoLCD();
    ~TempoLCD() override;

    // Restarts the blink at the given tempo (beats per minute, at least 1). The phase carries on.
    void setBpm (int newBpm);

    void timerCallback() override;

    // The tempo the blink runs at. Starts at 0, a tempo no unit can have, so that the owner's
    // first "has the speed changed?" comparison always calls setBpm and starts the blink.
    int bpm = 0;

    // True: the next tick shows "1"; false: it shows "|".
    bool phase = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoLCD)
};
