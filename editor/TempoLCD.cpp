#include "editor/TempoLCD.h"

TempoLCD::TempoLCD()
    : juce::Label (juce::String(), juce::String())
{
    setSize (1, 1);
}

TempoLCD::~TempoLCD()
{
    stopTimer();
}

void TempoLCD::setBpm (int newBpm)
{
    bpm = newBpm;
    stopTimer();
    // Two glyph changes per beat.
    startTimer ((int) (30000.0 / (double) newBpm));
}

void TempoLCD::timerCallback()
{
    const bool showOne = phase;
    phase = ! phase;
    setText (showOne ? "1" : "|", juce::dontSendNotification);
}
