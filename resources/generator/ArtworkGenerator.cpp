// Renders every picture of the plug-in's interface into PNG files. The PNGs are committed under
// resources/images and embedded by the normal build; run this program to remake them after a
// change here:
//
//   cmake --build <build dir> --target undalor_artwork
//   <build dir>/resources/undalor_artwork <repo>/resources/images [caption font .ttf]
//
// Everything is drawn with vectors and deterministic shading (no random noise), so the files stay
// small and every run gives the same bytes for the same code and caption font.

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace
{
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Point;
using juce::Rectangle;

// Kept as float so every angle computation in this file stays in float, with no conversions to
// double.
constexpr float pi = juce::MathConstants<float>::pi;

// The knob's travel, shared by the film strips and the scales printed on the panel.
constexpr float travelStartDegrees = -150.0f;
// The travel spans 300 degrees and is symmetric about straight up, so proportion 0.5 points at 12
// o'clock.
constexpr float travelEndDegrees = 150.0f;
constexpr int knobFrameWidth = 130;
constexpr int knobFrameHeight = 125;
// Integer division by the frame height gives 119 frames here (119 × 125 = 14875), which leaves 124
// rows at the bottom. makeKnobStrip draws one more frame in those rows.
constexpr int knobStripHeight = 14999;

// The default colour of engraveText, and the base colour of the scale ticks and dots.
const Colour captionColour (0xffc9c4b8);
const Colour engraveShadow (0xff060607);
const Colour mutedGold (0xffb89a55);
const Colour glyphBlack (0xff111111);
const Colour brightGreen (0xff3dff5c);

// Set at most once, in main, from the caption font file. It stays null when that file cannot be
// loaded, and captionFont then falls back.
juce::Typeface::Ptr captionTypeface;

// Every caption in every picture goes through here, so the choice of typeface alone decides the
// glyph shapes in the output files.
juce::Font captionFont (float height)
{
    if (captionTypeface != nullptr)
        return juce::Font (captionTypeface).withHeight (height);

    // The fallback is the platform's default sans serif in bold, so the output then depends on the
    // machine that runs the program.
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);
}

float radians (float degrees) { return degrees * pi / 180.0f; }

// Angle of the knob's pointer, clockwise from straight up, for a travel proportion 0 to 1.
float travelAngle (float proportion)
{
    // The proportion is interpolated linearly between the travel ends. For example, 0 gives -150
    // degrees, 0.5 gives 0 degrees and 1 gives +150 degrees, each converted to radians.
    return radians (travelStartDegrees + (travelEndDegrees - travelStartDegrees) * proportion);
}

// Angle 0 points up and angles grow clockwise, because screen y grows downwards. Angle 0 gives
// (cx, cy - radius) and pi / 2 gives (cx + radius, cy).
Point<float> polar (Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// Brushed metal without noise: each row gets its own brightness from a few summed sines, so rows
// repeat horizontally and the PNG filters squeeze them to almost nothing.
void fillBrushed (Graphics& g, Rectangle<int> area, Colour base, float strength)
{
    // Each row's brightness depends only on its absolute y and not on the area. Two areas that
    // cover the same rows therefore get the same pattern of light and dark rows.
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        const float fy = (float) y;
        // The three weights sum to 1, so v stays within -1 to 1.
        const float v = 0.50f * std::sin (fy * 0.91f) + 0.30f * std::sin (fy * 2.37f + 1.3f)
                        + 0.20f * std::sin (fy * 5.71f + 0.4f);
        // Positive v brightens and negative v darkens by |v| × strength. With strength 0.18, no
        // row moves further than 0.18 from the base colour.
        g.setColour (v >= 0.0f ? base.brighter (v * strength) : base.darker (-v * strength));
        g.fillRect (area.getX(), y, area.getWidth(), 1);
    }
}

// Text cut into the metal: a dark shadow line above, the lit lower edge below.
void engraveText (Graphics& g, const juce::String& text, Rectangle<float> box, float height,
                  juce::Justification justification, Colour colour = captionColour)
{
    // The shadow copy is drawn first, 1.5 px higher, and the text is drawn over it. Only a dark
    // rim above the letters stays visible. Drawing them in the other order would cover the lit
    // text.
    g.setFont (captionFont (height));
    g.setColour (engraveShadow.withAlpha (0.9f));
    g.drawText (text, box.translated (0.0f, -1.5f), justification, false);
    g.setColour (colour);
    g.drawText (text, box, justification, false);
}

void engraveLine (Graphics& g, Point<float> a, Point<float> b, float thickness, Colour colour)
{
    // Drawn in the same order as engraveText, with the shadow 1.2 px above the line itself.
    g.setColour (engraveShadow.withAlpha (0.85f));
    g.drawLine (a.x, a.y - 1.2f, b.x, b.y - 1.2f, thickness);
    g.setColour (colour);
    g.drawLine (a.x, a.y, b.x, b.y, thickness);
}

void engraveRoundedOutline (Graphics& g, Rectangle<float> r, float corner, float thickness)
{
    // Neither stroke lies on r itself: a dark stroke 1 px above and a lighter grey stroke 1 px
    // below make a groove with a lit lower edge.
    g.setColour (engraveShadow.withAlpha (0.8f));
    g.drawRoundedRectangle (r.translated (0.0f, -1.0f), corner, thickness);
    g.setColour (Colour (0xff4a4b50));
    g.drawRoundedRectangle (r.translated (0.0f, 1.0f), corner, thickness);
}

void drawScrew (Graphics& g, Point<float> c, float radius, float slotAngle)
{
    // The gradient runs from light at the upper left of the head to dark at the lower right.
    g.setGradientFill (juce::ColourGradient (Colour (0xff9a9ca2), c.x - radius, c.y - radius,
                                             Colour (0xff2a2b2f), c.x + radius, c.y + radius, false));
    g.fillEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
    g.setColour (Colour (0xff101114));
    g.drawEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f, 1.5f);
    // The two ends sit at opposite angles, so the slot passes through the centre and reaches 0.75
    // of the radius on each side, with a thickness of 0.28 × radius.
    const auto a = polar (c, radius * 0.75f, slotAngle);
    const auto b = polar (c, radius * 0.75f, slotAngle + pi);
    g.setColour (Colour (0xff141518));
    g.drawLine (a.x, a.y, b.x, b.y, radius * 0.28f);
}

// A recessed window with dark glass, for the LCD read-outs and the preset display.
void drawLcdWindow (Graphics& g, Rectangle<float> r, Colour glass)
{
    // Drawn from the outside in: a dark surround 6 px beyond r, a bevel ring 5 px beyond r that is
    // dark at the top and grey at the bottom, the glass, and then the reflection. Each layer
    // covers the middle of the one before it.
    g.setColour (Colour (0xff050506));
    g.fillRoundedRectangle (r.expanded (6.0f), 9.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff000000), r.getX(), r.getY() - 6.0f,
                                             Colour (0xff5b5d63), r.getX(), r.getBottom() + 6.0f, false));
    g.drawRoundedRectangle (r.expanded (5.0f), 8.0f, 2.0f);
    g.setGradientFill (juce::ColourGradient (glass.brighter (0.15f), r.getX(), r.getY(),
                                             glass.darker (0.5f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, 5.0f);
    // Glass reflection across the upper half.
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    // The reflection covers the top 45 percent of the glass, inset 3 px at the sides and 2 px at
    // the top and bottom, at an alpha of only 0.035.
    g.fillRoundedRectangle (r.withHeight (r.getHeight() * 0.45f).reduced (3.0f, 2.0f), 4.0f);
}

// The scale printed around a knob: ticks over the pointer's travel and the end captions.
void drawKnobScale (Graphics& g, Point<float> c, const juce::String& lowText,
                    const juce::String& highText, std::initializer_list<float> extraMarks = {})
{
    // Eleven ticks split the 300-degree travel into steps of 30 degrees.
    constexpr int ticks = 11;
    for (int i = 0; i < ticks; ++i)
    {
        const float angle = travelAngle ((float) i / (float) (ticks - 1));
        // The major ticks are i = 0, 5 and 10, at -150, 0 and +150 degrees.
        const bool major = (i == 0 || i == ticks - 1 || i == ticks / 2);
        // Every tick starts at radius 77. Major ticks run out to 90 and are 3 px thick; minor
        // ticks stop at 85, are 2 px thick and are drawn at 0.8 alpha.
        engraveLine (g, polar (c, 77.0f, angle), polar (c, major ? 90.0f : 85.0f, angle),
                     major ? 3.0f : 2.0f, captionColour.withAlpha (major ? 1.0f : 0.8f));
    }

    // Each extra mark is a proportion of the travel, drawn as a 6 px dot at radius 95, just
    // outside the ticks.
    for (float mark : extraMarks)
    {
        const auto p = polar (c, 95.0f, travelAngle (mark));
        g.setColour (captionColour);
        g.fillEllipse (p.x - 3.0f, p.y - 3.0f, 6.0f, 6.0f);
    }

    // The captions are anchored at radius 100 from the two travel ends. The low text is
    // right-justified in a box ending at that point, and the high text is left-justified in a box
    // starting there, so both extend away from the knob.
    const auto low = polar (c, 100.0f, travelAngle (0.0f));
    const auto high = polar (c, 100.0f, travelAngle (1.0f));
    engraveText (g, lowText, { low.x - 50.0f, low.y - 4.0f, 50.0f, 22.0f }, 18.0f,
                 juce::Justification::centredRight);
    engraveText (g, highText, { high.x, high.y - 4.0f, 50.0f, 22.0f }, 18.0f,
                 juce::Justification::centredLeft);
}

// --- knobs -------------------------------------------------------------------------------------

void drawKnob (Graphics& g, Point<float> c, float scale, float proportion, bool red)
{
    // At scale 1 the skirt is 108 px across and the cap 80 px. Every other length below is also
    // multiplied by scale.
    const float skirtRadius = 54.0f * scale;
    const float capRadius = 40.0f * scale;
    const float angle = travelAngle (proportion);

    // Soft shadow falling down and to the right.
    for (int i = 6; i > 0; --i)
    {
        const float r = skirtRadius + (float) i * 1.1f * scale;
        g.setColour (Colour (0xff000000).withAlpha (0.09f));
        g.fillEllipse (c.x - r + 2.0f * scale, c.y - r + 3.0f * scale, r * 2.0f, r * 2.0f);
    }

    // Knurled metal skirt; the knurls turn with the knob.
    g.setGradientFill (juce::ColourGradient (Colour (0xff5c5e64), c.x, c.y - skirtRadius,
                                             Colour (0xff151619), c.x, c.y + skirtRadius, false));
    g.fillEllipse (c.x - skirtRadius, c.y - skirtRadius, skirtRadius * 2.0f, skirtRadius * 2.0f);

    // The 48 knurls are 7.5 degrees apart. Adding angle turns them with the pointer, so they move
    // from one strip frame to the next.
    constexpr int knurls = 48;
    for (int i = 0; i < knurls; ++i)
    {
        const float a = angle + 2.0f * pi * (float) i / (float) knurls;
        // cos (a + pi / 4) peaks at a = -pi / 4, which is up and to the left in this
        // clockwise-from-up convention. The knurls there are drawn lightest, matching the light on
        // the cap.
        const float light = 0.5f + 0.5f * std::cos (a + pi * 0.25f);
        g.setColour (Colour (0xff000000).interpolatedWith (Colour (0xff8c8f96), light).withAlpha (0.55f));
        const auto p0 = polar (c, capRadius + 3.0f * scale, a);
        const auto p1 = polar (c, skirtRadius - 1.5f * scale, a);
        g.drawLine (p0.x, p0.y, p1.x, p1.y, 1.4f * scale);
    }

    g.setColour (Colour (0xff0a0a0c));
    g.drawEllipse (c.x - skirtRadius, c.y - skirtRadius, skirtRadius * 2.0f, skirtRadius * 2.0f, 1.2f * scale);

    // Pointer line on the skirt.
    {
        const auto p0 = polar (c, capRadius + 2.0f * scale, angle);
        const auto p1 = polar (c, skirtRadius - 2.0f * scale, angle);
        g.setColour (Colour (0xffeae6dc));
        g.drawLine (p0.x, p0.y, p1.x, p1.y, 3.0f * scale);
    }

    // Cap: a slightly domed disc lit from the upper left.
    const Colour capLight = red ? Colour (0xffe0323a) : Colour (0xff4a4b50);
    // red chooses the red cap colours; otherwise both colours are near-black greys.
    const Colour capDark = red ? Colour (0xff5e070b) : Colour (0xff0b0b0d);
    // A dark ring behind the cap. It reaches 1 px above the cap and 2 px below it, and 1.5 px
    // beyond it on each side.
    g.setColour (Colour (0xff050506));
    g.fillEllipse (c.x - capRadius - 1.5f * scale, c.y - capRadius - 1.0f * scale,
                   (capRadius + 1.5f * scale) * 2.0f, (capRadius + 1.5f * scale) * 2.0f);
    // The final true makes this a radial gradient. Its light centre sits up and to the left of the
    // middle, and it reaches capDark towards the lower right.
    juce::ColourGradient dome (capLight, c.x - capRadius * 0.45f, c.y - capRadius * 0.55f,
                               capDark, c.x + capRadius * 0.8f, c.y + capRadius * 0.9f, true);
    g.setGradientFill (dome);
    g.fillEllipse (c.x - capRadius, c.y - capRadius, capRadius * 2.0f, capRadius * 2.0f);

    // Rim highlight along the upper edge of the cap.
    Path rim;
    // JUCE arc angles also run clockwise from 12 o'clock. This arc runs from about -99 degrees
    // (just below the left side) over the top to 45 degrees (upper right).
    rim.addCentredArc (c.x, c.y, capRadius - 1.5f * scale, capRadius - 1.5f * scale, 0.0f,
                       -pi * 0.55f, pi * 0.25f, true);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (rim, juce::PathStrokeType (1.6f * scale));

    // Pointer engraved into the cap.
    const auto q0 = polar (c, capRadius * 0.25f, angle);
    const auto q1 = polar (c, capRadius * 0.9f, angle);
    g.setColour (Colour (0xff000000).withAlpha (0.6f));
    g.drawLine (q0.x + 0.8f * scale, q0.y + 0.8f * scale, q1.x + 0.8f * scale, q1.y + 0.8f * scale, 4.0f * scale);
    g.setColour (Colour (0xfff4f1ea));
    g.drawLine (q0.x, q0.y, q1.x, q1.y, 3.4f * scale);
}

Image makeKnobStrip (bool red)
{
    // The strip is created cleared to transparent, so everything outside the knob and its shadow
    // stays see-through.
    Image strip (Image::ARGB, knobFrameWidth, knobStripHeight, true);
    Graphics g (strip);
    // The last frame index is 119: 120 frames in all, with the last one at y 14875 and only 124
    // rows tall.
    const int frames = knobStripHeight / knobFrameHeight;

    // The strip's 120th frame is one row short; it still shows the maximum, so the pointer turns
    // through the travel over frames 0 to 119.
    for (int frame = 0; frame <= frames; ++frame)
    {
        // Restores the clip after each frame. Without it each reduceClipRegion would intersect the
        // previous frame's clip, and every frame after the first would draw nothing.
        juce::Graphics::ScopedSaveState save (g);
        // The clip keeps the shadow and the knurls of one frame out of the frames next to it.
        g.reduceClipRegion (0, frame * knobFrameHeight, knobFrameWidth, knobFrameHeight);
        // For example, frame 10 is centred at (65, 1312.5).
        const Point<float> centre ((float) knobFrameWidth * 0.5f,
                                   (float) (frame * knobFrameHeight) + (float) knobFrameHeight * 0.5f);
        // Frame 0 gets proportion 0 and frame 119 gets exactly 1. Frame 60 gets 60 / 119, slightly
        // past the middle.
        drawKnob (g, centre, 1.0f, (float) frame / (float) frames, red);
    }

    return strip;
}

// --- panel -------------------------------------------------------------------------------------

struct KnobPlace
{
    // The left edge of the knob's 135 px square; the knob centre is 67.5 px further right.
    int x;
    const char* caption;
    const char* low;
    const char* high;
    // Travel proportions at which drawKnobScale adds a dot beyond the ticks.
    std::initializer_list<float> marks;
};

Image makePanelBackground()
{
    constexpr int width = 2326, height = 392;
    // An RGB image, with no alpha channel, because the background fills the whole panel.
    Image image (Image::RGB, width, height, true);
    Graphics g (image);

    fillBrushed (g, { 0, 0, width, height }, Colour (0xff1d1e22), 0.18f);

    // Rack ears with their mounting screws.
    for (int earX : { 0, width - 72 })
    {
        // The ear is 72 px wide, and it is re-brushed with a lighter base over the face brushing
        // underneath.
        fillBrushed (g, { earX, 0, 72, height }, Colour (0xff26272c), 0.14f);
        g.setColour (Colour (0xff0b0b0d));
        // At the seam with the face there is a dark line, with a lighter line one pixel inside the
        // ear: at x 71 and 70 for the left ear, and x 2254 and 2255 for the right.
        g.fillRect (earX == 0 ? 71 : earX, 0, 1, height);
        g.setColour (Colour (0xff3b3c42));
        g.fillRect (earX == 0 ? 70 : earX + 1, 0, 1, height);
        const float cx = (float) earX + 36.0f;
        // Both screws are 138 px from the vertical middle (196), so the pair is symmetric.
        drawScrew (g, { cx, 58.0f }, 13.0f, 0.6f);
        drawScrew (g, { cx, 334.0f }, 13.0f, 2.1f);
    }

    // Top and bottom bevels of the face.
    g.setColour (Colour (0xff4d4f55));
    // A 2 px light bevel along the top and a 3 px dark one along the bottom.
    g.fillRect (0, 0, width, 2);
    g.setColour (Colour (0xff050506));
    g.fillRect (0, height - 3, width, 3);

    // The two unit plates and the centre section between them.
    engraveRoundedOutline (g, { 96.0f, 16.0f, 954.0f, 360.0f }, 14.0f, 2.0f);
    engraveRoundedOutline (g, { 1276.0f, 16.0f, 954.0f, 360.0f }, 14.0f, 2.0f);

    // The left unit's titles are left-aligned and the right unit's titles are right-aligned, each
    // 120 px from its outer edge.
    engraveText (g, "TURBO", { 120.0f, 36.0f, 300.0f, 40.0f }, 34.0f, juce::Justification::centredLeft);
    engraveText (g, "UNIT 1", { 120.0f, 74.0f, 300.0f, 24.0f }, 17.0f, juce::Justification::centredLeft,
                 captionColour.withAlpha (0.7f));
    engraveText (g, "SLOWMO", { 1906.0f, 36.0f, 300.0f, 40.0f }, 34.0f, juce::Justification::centredRight);
    engraveText (g, "UNIT 2", { 1906.0f, 74.0f, 300.0f, 24.0f }, 17.0f, juce::Justification::centredRight,
                 captionColour.withAlpha (0.7f));

    // Read-out windows behind the speed, its caption and the beat indicator.
    const Colour lcdGlass (0xff1a0505);
    drawLcdWindow (g, { 565.0f, 30.0f, 183.0f, 58.0f }, lcdGlass);
    drawLcdWindow (g, { 1610.0f, 30.0f, 131.0f + 40.0f, 58.0f }, lcdGlass);
    engraveText (g, "SPEED", { 430.0f, 40.0f, 120.0f, 40.0f }, 20.0f, juce::Justification::centredRight,
                 captionColour.withAlpha (0.8f));
    engraveText (g, "SPEED", { 1475.0f, 40.0f, 120.0f, 40.0f }, 20.0f, juce::Justification::centredRight,
                 captionColour.withAlpha (0.8f));

    // Sync buttons sit in a small engraved frame with their caption above.
    for (int syncX : { 155, 2115 })
    {
        // 53 × 27 is the size of the sync cap images written in main. The engraved frame sits 8 px
        // outside it.
        const Rectangle<float> button ((float) syncX, 183.0f, 53.0f, 27.0f);
        engraveRoundedOutline (g, button.expanded (8.0f), 6.0f, 1.5f);
        engraveText (g, "SYNC", { button.getX() - 30.0f, 140.0f, 113.0f, 28.0f }, 20.0f,
                     juce::Justification::centred);
        engraveText (g, "HOST TEMPO", { button.getX() - 40.0f, 226.0f, 133.0f, 22.0f }, 13.0f,
                     juce::Justification::centred, captionColour.withAlpha (0.6f));
    }

    // The extra dot for VOLUME is at proportion 1 / 3.1622777, about 0.316, which travelAngle
    // places at about -55 degrees. The dot for PAN, at 0.5, is straight up.
    const KnobPlace unit1[] = { { 267, "SPEED", "69", "160", {} },
                                { 474, "DEPTH", "0", "100", {} },
                                { 686, "VOLUME", "OFF", "+10", { 1.0f / 3.1622777f } },
                                { 887, "PAN", "L", "R", { 0.5f } } };
    const KnobPlace unit2[] = { { 1306, "SPEED", "19", "90", {} },
                                { 1511, "DEPTH", "0", "100", {} },
                                { 1723, "VOLUME", "OFF", "+10", { 1.0f / 3.1622777f } },
                                { 1926, "PAN", "L", "R", { 0.5f } } };

    // Both arrays decay to pointers to their first elements; the 4 below is the length of each.
    for (const auto* unit : { unit1, unit2 })
        for (int i = 0; i < 4; ++i)
        {
            const auto& k = unit[i];
            // Every knob centre is at y 194.5, and x is the place's left edge plus 67.5.
            const Point<float> centre ((float) k.x + 67.5f, 127.0f + 67.5f);
            // A shallow well that the knob sits in.
            g.setColour (Colour (0xff0e0e10));
            // The well is 142 px across. Its rim is drawn 1 px lower than the fill, so the lit
            // edge shows at the bottom.
            g.fillEllipse (centre.x - 71.0f, centre.y - 71.0f, 142.0f, 142.0f);
            g.setColour (Colour (0xff34353a));
            g.drawEllipse (centre.x - 71.0f, centre.y - 70.0f, 142.0f, 142.0f, 1.5f);
            drawKnobScale (g, centre, k.low, k.high, k.marks);
            // A 180 px caption box centred under the knob, starting at y 300.
            engraveText (g, k.caption, { centre.x - 90.0f, 300.0f, 180.0f, 36.0f }, 25.0f,
                         juce::Justification::centred);
        }

    // Centre section: logo well, the product line and the link switch.
    g.setColour (Colour (0xff111114));
    g.fillRoundedRectangle (1060.0f, 150.0f, 202.0f, 92.0f, 10.0f);
    engraveRoundedOutline (g, { 1060.0f, 150.0f, 202.0f, 92.0f }, 10.0f, 1.5f);
    engraveText (g, "TWO-UNIT TREMOLO", { 1060.0f, 104.0f, 202.0f, 30.0f }, 16.0f,
                 juce::Justification::centred, captionColour.withAlpha (0.75f));
    engraveText (g, "LINK", { 1103.0f, 262.0f, 121.0f, 32.0f }, 22.0f, juce::Justification::centred);
    engraveText (g, "2 FOLLOWS 1", { 1083.0f, 358.0f, 161.0f, 22.0f }, 13.0f,
                 juce::Justification::centred, captionColour.withAlpha (0.6f));
    // 93 × 58 is 16 px more each way than the 77 × 42 link cap images written in main. That is the
    // same 8 px margin that expanded (8.0f) gives the sync frames.
    engraveRoundedOutline (g, { 1117.0f, 303.0f, 93.0f, 58.0f }, 8.0f, 1.5f);

    return image;
}

// --- panel buttons -----------------------------------------------------------------------------

Image makeLogo (bool lit)
{
    // A transparent ARGB image, with the plate inset 2 px at the sides and 4 px at the top and
    // bottom.
    Image image (Image::ARGB, 177, 72, true);
    Graphics g (image);
    const Rectangle<float> plate (2.0f, 4.0f, 173.0f, 64.0f);

    g.setGradientFill (juce::ColourGradient (Colour (0xff2b2c31), 0.0f, plate.getY(),
                                             Colour (0xff0c0c0e), 0.0f, plate.getBottom(), false));
    g.fillRoundedRectangle (plate, 8.0f);
    g.setColour (Colour (0xff46474d));
    g.drawRoundedRectangle (plate.reduced (0.5f), 8.0f, 1.0f);

    const Colour ink = lit ? Colour (0xffffc35a) : Colour (0xff5a4a2e);
    // The name box is the plate without its bottom 18 px, moved down 2 px. The wave drawn below
    // takes the freed strip.
    const auto nameBox = plate.withTrimmedBottom (18.0f).translated (0.0f, 2.0f);
    g.setFont (captionFont (34.0f));
    if (lit)
    {
        // Glow: the lettering smeared faintly around its own outline.
        g.setColour (ink.withAlpha (0.07f));
        // Sixteen directions at two radii give 32 faint copies at 0.07 alpha, drawn before the
        // sharp text. Where they pile up near the letters the glow is strongest.
        for (int i = 0; i < 16; ++i)
        {
            const float a = 2.0f * pi * (float) i / 16.0f;
            for (const float r : { 1.5f, 3.0f })
                g.drawText ("UNDALOR", nameBox.translated (r * std::cos (a), r * std::sin (a)),
                            juce::Justification::centred, false);
        }
    }
    g.setColour (ink);
    g.drawText ("UNDALOR", nameBox, juce::Justification::centred, false);

    // A cosine under the name: the tremolo's own wave.
    Path wave;
    // 61 points run from x 40 to 137. cos (4 pi t) gives two full periods, 5 px either side of y
    // 55.
    for (int i = 0; i <= 60; ++i)
    {
        const float t = (float) i / 60.0f;
        const Point<float> p (40.0f + t * 97.0f, 55.0f - 5.0f * std::cos (t * 4.0f * pi));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.setColour (lit ? Colour (0xffff3b30) : Colour (0xff4a1a18));
    g.strokePath (wave, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

// A square-ish push cap with an LED window; `ledOn` lights the window.
void drawCapButton (Graphics& g, Rectangle<float> r, Colour led, bool ledOn)
{
    // The corner radius follows the height: 8.4 px on a 42 px link cap and 5.4 px on a 27 px sync
    // cap.
    const float corner = r.getHeight() * 0.2f;
    g.setColour (Colour (0xff040405));
    g.fillRoundedRectangle (r, corner);
    const auto cap = r.reduced (1.5f);
    // The top colour of the cap's gradient is a shade darker when ledOn is true, while the bottom
    // colour stays the same.
    g.setGradientFill (juce::ColourGradient (Colour (ledOn ? 0xff3c3d42 : 0xff4a4b51), 0.0f, cap.getY(),
                                             Colour (0xff18191c), 0.0f, cap.getBottom(), false));
    g.fillRoundedRectangle (cap, corner * 0.8f);
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    // The one-pixel highlight starts and stops one corner radius in from each side, so it stays on
    // the flat part of the cap.
    g.drawHorizontalLine ((int) cap.getY() + 1, cap.getX() + corner, cap.getRight() - corner);

    // For the 77 × 42 link cap, the 74 × 39 cap area shrinks by 16.28 px on each side and 14.04 px
    // at the top and bottom, leaving a window of about 41.4 × 10.9.
    const auto window = cap.reduced (cap.getWidth() * 0.22f, cap.getHeight() * 0.36f);
    if (ledOn)
    {
        // A halo 3 px wider and 2 px taller at 0.35 alpha, then the solid LED, then a white sheen
        // over its top 40 percent.
        g.setColour (led.withAlpha (0.35f));
        g.fillRoundedRectangle (window.expanded (3.0f, 2.0f), 3.0f);
        g.setColour (led);
        g.fillRoundedRectangle (window, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.fillRoundedRectangle (window.withHeight (window.getHeight() * 0.4f).reduced (2.0f, 0.5f), 1.0f);
    }
    else
    {
        // When the LED is off, the window shows the same hue, much darker.
        g.setColour (led.darker (2.6f));
        g.fillRoundedRectangle (window, 2.0f);
    }
}

Image makeCapButton (int width, int height, Colour led, bool on)
{
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    // The cap fills the whole image, so the image size alone sets its proportions.
    drawCapButton (g, image.getBounds().toFloat(), led, on);
    return image;
}

// --- menu bar ----------------------------------------------------------------------------------

Image makeMenuBarBackground()
{
    // As wide as the panel background.
    constexpr int width = 2326, height = 98;
    Image image (Image::RGB, width, height, true);
    Graphics g (image);

    // Dark plate under the power, home, info and manuals buttons; brushed aluminium elsewhere.
    fillBrushed (g, { 0, 0, width, height }, Colour (0xffaeb2b7), 0.07f);
    // A dark plate over the first 286 px, separated from the aluminium by a 2 px dark seam and a 1
    // px light line.
    fillBrushed (g, { 0, 0, 286, height }, Colour (0xff1c1d21), 0.15f);
    g.setColour (Colour (0xff0a0a0b));
    g.fillRect (286, 0, 2, height);
    g.setColour (Colour (0xffd6d9dd));
    g.fillRect (288, 0, 1, height);

    // Hairline separators that group the preset and compare controls.
    for (int x : { 600, 1736, 1920 })
    {
        g.setColour (Colour (0xff80848a));
        g.fillRect (x, 18, 1, height - 36);
        g.setColour (Colour (0xffe4e6e9));
        g.fillRect (x + 1, 18, 1, height - 36);
    }

    // The well of the preset display.
    drawLcdWindow (g, { 850.0f, 27.0f, 620.0f, 48.0f }, Colour (0xff0e0e0e));

    g.setColour (Colour (0xff3a3c40));
    g.setFont (captionFont (30.0f));
    // This text is drawn flat, not through engraveText.
    g.drawText ("UNDALOR RACK", Rectangle<float> (1950.0f, 20.0f, 350.0f, 40.0f), juce::Justification::centredRight, false);
    g.setColour (Colour (0xff5c5f64));
    g.setFont (captionFont (16.0f));
    g.drawText ("MORVESSA", Rectangle<float> (1950.0f, 58.0f, 350.0f, 22.0f), juce::Justification::centredRight, false);
    g.drawText ("PRESETS", Rectangle<float> (300.0f, 36.0f, 290.0f, 30.0f), juce::Justification::centred, false);

    // Top highlight and bottom shadow.
    g.setColour (Colour (0xff4d4f55));
    g.fillRect (0, 0, width, 2);
    g.setColour (Colour (0xff050506));
    g.fillRect (0, height - 3, width, 3);
    return image;
}

using GlyphPainter = std::function<void (Graphics&, Rectangle<float>, Colour)>;

// The painter receives the image's whole bounds, starting at (0, 0). That is why painters that
// ignore r can draw at fixed pixel positions.
Image makeGlyph (int width, int height, Colour colour, const GlyphPainter& paint)
{
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    paint (g, image.getBounds().toFloat(), colour);
    return image;
}

juce::PathStrokeType roundStroke (float thickness)
{
    return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

void paintPower (Graphics& g, Rectangle<float> r, Colour c)
{
    const auto centre = r.getCentre();
    const float radius = r.getWidth() * 0.36f;
    Path arc;
    // The arc leaves a gap of 0.22 pi (about 40 degrees) on each side of 12 o'clock, and the
    // stroke passes through that gap from 2 px below the top to just below the centre.
    arc.addCentredArc (centre.x, centre.y + 0.5f, radius, radius, 0.0f, pi * 0.22f, pi * 1.78f, true);
    g.setColour (c);
    g.strokePath (arc, roundStroke (2.4f));
    g.drawLine (centre.x, r.getY() + 2.0f, centre.x, centre.y + 1.0f, 2.4f);
}

void paintEmblem (Graphics& g, Rectangle<float> r, Colour c)
{
    // One period of a cosine spans the circle with a 7 px margin inside it on each side, swinging
    // 6 px above and below the centre line.
    const auto sq = r.reduced (2.5f);
    g.setColour (c);
    g.drawEllipse (sq, 3.0f);
    Path wave;
    for (int i = 0; i <= 40; ++i)
    {
        const float t = (float) i / 40.0f;
        const Point<float> p (sq.getX() + 7.0f + t * (sq.getWidth() - 14.0f),
                              sq.getCentreY() - 6.0f * std::cos (t * 2.0f * pi));
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.strokePath (wave, roundStroke (3.0f));
}

void paintInfo (Graphics& g, Rectangle<float> r, Colour c)
{
    // Every element is positioned from r's centre x and top, to fit the 16 × 41 info images.
    const float cx = r.getCentreX();
    g.setColour (c);
    g.fillEllipse (cx - 3.5f, r.getY() + 3.0f, 7.0f, 7.0f);
    g.fillRoundedRectangle (cx - 2.75f, r.getY() + 15.0f, 5.5f, 21.0f, 1.0f);
    g.fillRect (cx - 6.0f, r.getY() + 15.0f, 4.0f, 3.0f);
    g.fillRect (cx - 6.5f, r.getY() + 34.0f, 13.0f, 3.0f);
}

void paintManuals (Graphics& g, Rectangle<float> r, Colour c)
{
    g.setColour (c);
    // Open book: two pages meeting at the spine.
    Path left, right;
    left.startNewSubPath (25.0f, 9.0f);
    left.quadraticTo (15.0f, 4.0f, 3.0f, 6.0f);
    left.lineTo (3.0f, 30.0f);
    left.quadraticTo (15.0f, 28.0f, 25.0f, 33.0f);
    left.closeSubPath();
    right = left;
    // Mirroring x and then shifting by 50 maps x to 50 - x. The left page's outer edge at x 3
    // lands at 47, and both pages meet at the spine near x 25.
    right.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (50.0f, 0.0f));
    g.strokePath (left, roundStroke (2.2f));
    g.strokePath (right, roundStroke (2.2f));
    for (float y : { 12.0f, 17.0f, 22.0f })
    {
        g.drawLine (7.0f, y, 20.0f, y + 1.5f, 1.4f);
        g.drawLine (30.0f, y + 1.5f, 43.0f, y, 1.4f);
    }
    // Pointing hand over the lower right page.
    Path hand;
    // Two rounded rectangles, a palm and a finger pointing right, filled together as one path.
    hand.addRoundedRectangle (31.0f, 29.0f, 12.0f, 10.0f, 3.0f);
    hand.addRoundedRectangle (39.0f, 30.5f, 11.0f, 3.4f, 1.7f);
    g.fillPath (hand);
    g.setColour (c.darker (0.6f));
    g.drawLine (33.0f, 34.0f, 40.0f, 34.0f, 0.8f);
    juce::ignoreUnused (r);
}

void paintFolder (Graphics& g, Rectangle<float> r, Colour c)
{
    // Fixed pixel coordinates chosen for the 40 × 41 load images.
    Path p;
    p.startNewSubPath (3.0f, 9.0f);
    p.lineTo (14.0f, 9.0f);
    p.lineTo (18.0f, 13.0f);
    p.lineTo (37.0f, 13.0f);
    p.lineTo (37.0f, 34.0f);
    p.lineTo (3.0f, 34.0f);
    p.closeSubPath();
    g.setColour (c);
    g.strokePath (p, roundStroke (2.6f));
    g.drawLine (3.0f, 18.0f, 37.0f, 18.0f, 2.2f);
    juce::ignoreUnused (r);
}

void paintPresetMenu (Graphics& g, Rectangle<float> r, Colour c)
{
    g.setColour (c);
    Path arrow;
    // A downward triangle at the left, followed by three bars.
    arrow.addTriangle (2.0f, 16.0f, 14.0f, 16.0f, 8.0f, 25.0f);
    g.fillPath (arrow);
    for (float y : { 11.0f, 20.5f, 30.0f })
        g.fillRoundedRectangle (18.0f, y - 1.5f, 20.0f, 3.0f, 1.5f);
    juce::ignoreUnused (r);
}

void paintChevron (Graphics& g, Rectangle<float> r, Colour c, bool pointsLeft)
{
    Path p;
    // For the 26 × 41 images, the point sits at x 7.28 when pointsLeft and at 18.72 otherwise. The
    // open ends are at y 8.2 and 32.8.
    const float inner = pointsLeft ? r.getWidth() * 0.28f : r.getWidth() * 0.72f;
    const float outer = pointsLeft ? r.getWidth() * 0.72f : r.getWidth() * 0.28f;
    p.startNewSubPath (outer, r.getHeight() * 0.2f);
    p.lineTo (inner, r.getHeight() * 0.5f);
    p.lineTo (outer, r.getHeight() * 0.8f);
    g.setColour (c);
    g.strokePath (p, juce::PathStrokeType (3.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

void paintFloppy (Graphics& g, Rectangle<float> r, Colour c)
{
    g.setColour (c);
    Path body;
    body.startNewSubPath (4.0f, 4.0f);
    body.lineTo (31.0f, 4.0f);
    body.lineTo (37.0f, 10.0f);
    body.lineTo (37.0f, 37.0f);
    body.lineTo (4.0f, 37.0f);
    body.closeSubPath();
    g.strokePath (body, roundStroke (2.4f));
    // The shutter is a filled block in the top part of the body; the label is an outlined
    // rectangle on the bottom edge.
    g.fillRect (11.0f, 4.0f, 17.0f, 10.0f);
    g.drawRoundedRectangle (9.0f, 21.0f, 23.0f, 16.0f, 1.5f, 2.0f);
    juce::ignoreUnused (r);
}

void paintBin (Graphics& g, Rectangle<float> r, Colour c)
{
    g.setColour (c);
    // The lid bar and handle come first, then the can's open outline and three ribs.
    g.fillRoundedRectangle (3.0f, 7.0f, 26.0f, 3.0f, 1.0f);
    g.drawRoundedRectangle (12.0f, 3.0f, 8.0f, 5.0f, 1.0f, 2.0f);
    Path can;
    can.startNewSubPath (6.0f, 12.0f);
    can.lineTo (8.0f, 37.0f);
    can.lineTo (24.0f, 37.0f);
    can.lineTo (26.0f, 12.0f);
    g.strokePath (can, roundStroke (2.4f));
    for (float x : { 11.5f, 16.0f, 20.5f })
        g.drawLine (x, 16.0f, x, 33.0f, 1.8f);
    juce::ignoreUnused (r);
}

void paintLetter (Graphics& g, Rectangle<float> r, Colour c, const juce::String& letter)
{
    g.setColour (c);
    // The font is 5 percent taller than the box: 34.65 px for the 33 px compare images.
    g.setFont (captionFont (r.getHeight() * 1.05f));
    g.drawText (letter, r, juce::Justification::centred, false);
}

void paintCrossingArrows (Graphics& g, Rectangle<float> r, Colour c)
{
    g.setColour (c);
    const float w = r.getWidth(), h = r.getHeight();
    Path a, b;
    a.startNewSubPath (3.0f, h - 7.0f);
    // The two curves swap heights between their ends and cross in the middle. Each stops 9 px
    // short of the right edge, where a filled arrowhead starts.
    a.cubicTo (w * 0.45f, h - 7.0f, w * 0.5f, 8.0f, w - 9.0f, 8.0f);
    b.startNewSubPath (3.0f, 8.0f);
    b.cubicTo (w * 0.45f, 8.0f, w * 0.5f, h - 7.0f, w - 9.0f, h - 7.0f);
    g.strokePath (a, roundStroke (2.6f));
    g.strokePath (b, roundStroke (2.6f));
    Path heads;
    heads.addTriangle (w - 10.0f, 2.5f, w - 1.5f, 8.0f, w - 10.0f, 13.5f);
    heads.addTriangle (w - 10.0f, h - 12.5f, w - 1.5f, h - 7.0f, w - 10.0f, h - 1.5f);
    g.fillPath (heads);
}

// --- about picture -----------------------------------------------------------------------------

Image makeAboutPicture()
{
    constexpr int width = 1146, height = 1360;
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);

    g.setGradientFill (juce::ColourGradient (Colour (0xff24252a), 0.0f, 0.0f,
                                             Colour (0xff0b0b0d), 0.0f, (float) height, false));
    g.fillAll();
    // An engraved border 30 px inside every edge.
    engraveRoundedOutline (g, { 30.0f, 30.0f, width - 60.0f, height - 60.0f }, 28.0f, 3.0f);

    // Title block on the left; the version text is drawn by the window at (892, 155) to
    // (1017, 280) in this picture's pixels, right of the "VERSION" caption.
    g.setColour (Colour (0xffffc35a));
    g.setFont (captionFont (120.0f));
    g.drawText ("UNDALOR", Rectangle<float> (90.0f, 100.0f, 700.0f, 130.0f), juce::Justification::centredLeft, false);
    g.setColour (captionColour);
    g.setFont (captionFont (52.0f));
    g.drawText ("RACK", Rectangle<float> (96.0f, 225.0f, 400.0f, 60.0f), juce::Justification::centredLeft, false);
    g.setFont (captionFont (34.0f));
    g.setColour (captionColour.withAlpha (0.7f));
    g.drawText ("VERSION", Rectangle<float> (620.0f, 190.0f, 250.0f, 54.0f), juce::Justification::centredRight, false);

    // The two knobs of a unit, larger than life.
    drawKnob (g, { 350.0f, 560.0f }, 2.4f, 0.62f, true);
    drawKnob (g, { 796.0f, 560.0f }, 2.4f, 0.3f, false);
    g.setFont (captionFont (40.0f));
    g.setColour (captionColour);
    g.drawText ("SPEED", Rectangle<float> (200.0f, 720.0f, 300.0f, 50.0f), juce::Justification::centred, false);
    g.drawText ("DEPTH", Rectangle<float> (646.0f, 720.0f, 300.0f, 50.0f), juce::Justification::centred, false);

    // The wave of two tremolo units beating against each other.
    Path wave;
    for (int i = 0; i <= 400; ++i)
    {
        const float t = (float) i / 400.0f;
        // Five periods of cosine are multiplied by an envelope that falls from 1 at t = 0 to 0.1
        // at t = 1/3. The swing therefore grows and shrinks along the 926 px width, up to 50 px
        // either side of y 880.
        const float v = std::cos (t * 10.0f * pi) * (0.55f + 0.45f * std::cos (t * 3.0f * pi));
        const Point<float> p (110.0f + t * 926.0f, 880.0f - 50.0f * v);
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    g.setColour (Colour (0xffff3b30));
    g.strokePath (wave, roundStroke (5.0f));

    const char* const lines[] = { "A two-unit tremolo by Morvessa",
                                  "",
                                  "Fourteen-segment typefaces based on DSEG14",
                                  "by keshikan, SIL Open Font License 1.1",
                                  "Built with JUCE" };
    g.setFont (captionFont (36.0f));
    // The lines are 54 px apart. The empty string leaves a blank line, and the last line's box
    // starts at y 1216.
    float y = 1000.0f;
    for (const auto* line : lines)
    {
        g.setColour (captionColour.withAlpha (0.85f));
        g.drawText (line, Rectangle<float> (90.0f, y, 966.0f, 48.0f), juce::Justification::centredLeft, false);
        y += 54.0f;
    }
    return image;
}

// --- writing -----------------------------------------------------------------------------------

bool writePng (const juce::File& folder, const juce::String& name, const Image& image)
{
    const auto file = folder.getChildFile (name + ".png");
    // juce::FileOutputStream opens an existing file at its end. Deleting first makes each run
    // write a fresh file rather than appending to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // The PNG is written only if the stream opened.
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    // One line per file, success or failure, with its size and whether it carries alpha.
    std::cout << (ok ? "wrote " : "FAILED ") << file.getFullPathName() << " (" << image.getWidth()
              << " x " << image.getHeight() << (image.hasAlphaChannel() ? ", RGBA" : ", RGB") << ")\n";
    return ok;
}

// One painter and one size, written twice: once in the normal colour and once in the second
// colour.
struct MenuGlyph
{
    const char* normalName;
    const char* secondName;
    int width, height;
    Colour normal, second;
    GlyphPainter paint;
};

} // namespace

int main (int argc, char** argv)
{
    // Brings up JUCE's GUI support, which the fonts and image drawing below rely on for as long as
    // main runs.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Without an output folder the program exits with 2, which is distinct from the 1 that means a
    // file failed.
    if (argc < 2)
    {
        std::cerr << "usage: undalor_artwork <output folder> [caption font .ttf]\n";
        return 2;
    }

    // A relative argument is resolved against the current working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // The second argument, if given, names the caption font; otherwise a fixed system path is
    // tried.
    const juce::File fontFile (argc > 2 ? juce::String (argv[2])
                                        : juce::String ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    juce::MemoryBlock fontData;
    // On failure captionTypeface stays null, and every caption falls back to the platform's
    // default sans serif.
    if (fontFile.loadFileAsData (fontData))
        captionTypeface = juce::Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize());
    else
        std::cerr << "caption font " << fontFile.getFullPathName() << " not found; using the default sans serif\n";

    // &= keeps going after a failure, so every file is still attempted and any one failure makes
    // ok false.
    bool ok = true;
    ok &= writePng (folder, "panelBackgroundImage", makePanelBackground());
    ok &= writePng (folder, "knobStripRedImage", makeKnobStrip (true));
    ok &= writePng (folder, "knobStripBlackImage", makeKnobStrip (false));
    ok &= writePng (folder, "logoLitImage", makeLogo (true));
    ok &= writePng (folder, "logoDimImage", makeLogo (false));
    ok &= writePng (folder, "linkOffImage", makeCapButton (77, 42, Colour (0xffffb020), false));
    ok &= writePng (folder, "linkOnImage", makeCapButton (77, 42, Colour (0xffffb020), true));
    ok &= writePng (folder, "syncOffImage", makeCapButton (53, 27, Colour (0xffff2a20), false));
    ok &= writePng (folder, "syncOnImage", makeCapButton (53, 27, Colour (0xffff2a20), true));
    ok &= writePng (folder, "menuBarBackgroundImage", makeMenuBarBackground());
    ok &= writePng (folder, "aboutImage", makeAboutPicture());

    // The power glyph has its own pair of greens. Every other glyph uses gold or black as its
    // normal colour and brightGreen as its second.
    const Colour powerLit (0xff46ff6a), powerDim (0xff2a3a2c);
    const MenuGlyph glyphs[] = {
        { "powerLitImage", "powerDimImage", 22, 22, powerLit, powerDim, paintPower },
        { "homeImage", "homeLitImage", 41, 41, mutedGold, brightGreen, paintEmblem },
        { "infoImage", "infoLitImage", 16, 41, mutedGold, brightGreen, paintInfo },
        { "manualsImage", "manualsLitImage", 51, 41, mutedGold, brightGreen, paintManuals },
        { "loadImage", "loadLitImage", 40, 41, glyphBlack, brightGreen, paintFolder },
        { "presetMenuImage", "presetMenuLitImage", 40, 41, glyphBlack, brightGreen, paintPresetMenu },
        { "previousImage", "previousLitImage", 26, 41, glyphBlack, brightGreen,
          [] (Graphics& g, Rectangle<float> r, Colour c) { paintChevron (g, r, c, true); } },
        { "nextImage", "nextLitImage", 26, 41, glyphBlack, brightGreen,
          [] (Graphics& g, Rectangle<float> r, Colour c) { paintChevron (g, r, c, false); } },
        { "saveImage", "saveLitImage", 41, 41, glyphBlack, brightGreen, paintFloppy },
        { "deleteImage", "deleteLitImage", 32, 41, glyphBlack, brightGreen, paintBin },
        { "compareAImage", "compareALitImage", 34, 33, glyphBlack, brightGreen,
          [] (Graphics& g, Rectangle<float> r, Colour c) { paintLetter (g, r, c, "A"); } },
        { "copyImage", "copyLitImage", 35, 33, glyphBlack, brightGreen, paintCrossingArrows },
        { "compareBImage", "compareBLitImage", 24, 33, glyphBlack, brightGreen,
          [] (Graphics& g, Rectangle<float> r, Colour c) { paintLetter (g, r, c, "B"); } },
    };

    // Both images of a glyph share its size and painter and differ only in colour.
    for (const auto& glyph : glyphs)
    {
        ok &= writePng (folder, glyph.normalName, makeGlyph (glyph.width, glyph.height, glyph.normal, glyph.paint));
        ok &= writePng (folder, glyph.secondName, makeGlyph (glyph.width, glyph.height, glyph.second, glyph.paint));
    }

    // 0 when every file was written, 1 when any failed.
    return ok ? 0 : 1;
}
