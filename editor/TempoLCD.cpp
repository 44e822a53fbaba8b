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
    // Two glyph changes per beat. A tempo below 1 has no finite interval: the slowest one
    // stands in for it rather than an undefined conversion of an infinity.
    startTimer ((int) (30000.0 / (double) juce::jmax (1, newBpm)));
}

void TempoLCD::timerCallback()
{
    const bool showOne = phase;
    phase = ! phase;
    setText (showOne ? "1" : "|", juce::dontSendNotification);
}
