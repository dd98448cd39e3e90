/*
 * Builds and draws the card with the EQ faders and the UNMUD fader. A column index ties together
 * the table row, slider, caption and parameter of each fader, and grabbing or resetting a fader
 * also switches its section on. The sliders take the mouse, while the card paints the caps and the
 * reduction meter itself from the slider values, so a value change has to repaint the card. The
 * levels for lamps and meter are only read here; CabView steps them from its timer. Positions are
 * written in panel coordinates and shifted by the card's own position.
 */
#include "cabpanel/EqCard.h"

#include "plugin/TonvikAudioProcessor.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace vik
{
namespace
{
struct Column
{
    const char* parameterId;
    const char* caption;
    const char* tooltip;
};

// The row order is the column order on screen and the index used throughout this file. The UNMUD
// row has to stand at unmudColumn, because switchOnFor() and paintCap() treat that index
// differently from the rest.
constexpr Column columns[CabView::EqCard::numColumns] = {
    { "cabEqHPF", "HPF", "High-pass cutoff (post-cab)" },
    { "eq60", "60 Hz", "60 Hz bell" },
    { "eq125", "125 Hz", "125 Hz bell" },
    { "eq250", "250 Hz", "250 Hz bell" },
    { "eq500", "500 Hz", "500 Hz bell" },
    { "eq1k", "1 kHz", "1 kHz bell" },
    { "eq2k", "2 kHz", "2 kHz bell" },
    { "eq4k", "4 kHz", "4 kHz bell" },
    { "eq8k", "8 kHz", "8 kHz bell" },
    { "cabEqLPF", "LPF", "Low-pass cutoff (post-cab)" },
    { "unmudThresh", "UNMUD", "UNMUD threshold (-48 to 0 dB); maximum reduction 24 dB" },
};

const juce::Colour eqColour (0xFF6BBE6B);
const juce::Colour unmudColour (0xFFBE1E2E);

// Top and bottom of the cap's path in panel coordinates, 198 px apart. resized() repeats both
// numbers for the slider bounds, so a change has to be made in both places or mouse and drawing
// will disagree.
constexpr float travelTop = 260.0f;
constexpr float travelBottom = 458.0f;
constexpr float travel = travelBottom - travelTop;

float snapToHalfPixel (float v)
{
    // Doubling, rounding and halving gives steps of 0.5: 10.3 becomes 20.6, then 21, then 10.5.
    return (float) std::round (2.0 * (double) v) / 2.0f;
}

void changeBoolParameter (juce::AudioProcessorValueTreeState& tree, const char* id, float value)
{
    // A missing parameter or one of another type fails the cast and nothing happens. The gesture
    // calls around the change let the host treat it as one complete user edit.
    if (auto* param = dynamic_cast<juce::AudioParameterBool*> (tree.getParameter (id)))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (value);
        param->endChangeGesture();
    }
}
} // namespace

CabView::EqCard::EqCard (TonvikAudioProcessor& p, juce::LookAndFeel& faderLook) : processor (p)
{
    // Clicks on the card's bare surface pass to what lies behind it, while its child components
    // still receive theirs.
    setInterceptsMouseClicks (false, true);
    faders.reserve (numColumns);
    auto& tree = *processor.apvtsRef;

    for (int i = 0; i < numColumns; ++i)
    {
        const auto& column = columns[i];
        auto* slider = sliders.add (new InteractiveSlider());
        slider->setSliderStyle (juce::Slider::LinearBarVertical);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setSliderSnapsToMousePosition (false);
        slider->setLookAndFeel (&faderLook);
        slider->setWantsKeyboardFocus (false);
        slider->setTooltip (column.tooltip);
        addAndMakeVisible (slider);

        auto* label = captionLabels.add (new juce::Label());
        label->setText (column.caption, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, zlmPalette::ink);
        label->setFont (makeMontserratBoldFont (18.0f));
        addAndMakeVisible (label);

        if (auto attachment = CabView::attachSlider (processor, tree, column.parameterId, *slider))
            attachments.add (attachment.release());

        auto* parameter = tree.getParameter (column.parameterId);

        // The caps are drawn by the card's paint(), so moving a slider has to repaint the card.
        // The handler is installed after the attachment, so a value pushed while that is being
        // created does not raise the flag.
        slider->onValueChange = [this]
        {
            processor.eqParamsChanged.store (true);
            repaint();
        };
        slider->onReset = [this, i] { switchOnFor (i); };
        // Any handler already in place is captured and run first, so this one adds to it instead
        // of replacing it.
        slider->onDragStart = [this, i, previous = slider->onDragStart]
        {
            if (previous)
                previous();
            switchOnFor (i);
        };

        // The fader is given references to the slider and the label, so both must outlive it; the
        // destructor clears the faders first for that reason. The text function copes with a
        // missing parameter by returning an empty string.
        faders.push_back (std::make_unique<ValueLabelFader> (
            *slider, *label, [parameter] { return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String(); },
            ValueLabelFader::Mode::captionAtRest, column.caption, 2500.0, 250.0));

        // Set again now that the fader has been built on this label, so this font is the last one
        // applied during construction.
        label->setFont (makeMontserratBoldFont (18.0f));
        label->getProperties().set ("zlmKeepFont", true);
    }
}

CabView::EqCard::~EqCard()
{
    // The order matters. The faders go while their sliders and labels still exist. Open gestures
    // are closed before the attachments are cleared, because endActiveDragGestures() checks the
    // attachment count and would otherwise skip them. Last, the sliders let go of the
    // look-and-feel, which the card does not own and which must not be destroyed while components
    // still use it.
    faders.clear();
    endActiveDragGestures();
    attachments.clear();
    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);
}

// If the card is destroyed in the middle of a drag, the mouse release never reaches the slider.
// Closing the gesture here keeps the host from seeing it as still being held.
void CabView::EqCard::endActiveDragGestures()
{
    for (int i = 0; i < sliders.size(); ++i)
        if (sliders[i]->isDragActive() && i < attachments.size())
            if (auto* param = processor.apvtsRef->getParameter (columns[i].parameterId))
                param->endChangeGesture();
}

// The two switches have opposite senses: the EQ comes on by clearing cabEqBypass, UNMUD by setting
// unmudOn. The current value is checked first, so a section that is already on sends no further
// edit to the host.
void CabView::EqCard::switchOnFor (int column)
{
    auto& tree = *processor.apvtsRef;
    if (column >= 0 && column < unmudColumn)
    {
        if (auto* bypass = tree.getRawParameterValue ("cabEqBypass"); bypass != nullptr && bypass->load() >= 0.5f)
            changeBoolParameter (tree, "cabEqBypass", 0.0f);
    }
    else if (column == unmudColumn)
    {
        if (auto* on = tree.getRawParameterValue ("unmudOn"); on != nullptr && on->load() < 0.5f)
            changeBoolParameter (tree, "unmudOn", 1.0f);
    }
}

void CabView::EqCard::resized()
{
    const auto cx = getX();
    const auto cy = getY();
    // With the card at y 100 the travel runs from 160 to 358 in card coordinates. The slider then
    // starts at 136 and is 246 high, because 24 px are added at each end to keep the cap within
    // reach at its end positions.
    const auto yTop = (int) std::nearbyint (260.0 - cy);
    const auto yBottom = (int) std::nearbyint (458.0 - cy);
    const auto labelY = (int) std::nearbyint (492.0 - cy) - 3;

    for (int i = 0; i < juce::jmin (numColumns, sliders.size()); ++i)
    {
        const auto x = (int) std::nearbyint ((double) columnCentreX (i) - cx);
        sliders[i]->setBounds (x - 24, yTop - 24, 48, yBottom - yTop + 48);
        if (i < captionLabels.size())
            captionLabels[i]->setBounds (x - 56, labelY, 112, 16);
    }
}

// Builds a soft glow from six pill shapes, largest first, so the overlaps add up towards the
// middle. The outermost grows by the full spread with about 6 % of alpha; the innermost grows by a
// sixth of the spread with the whole alpha.
void CabView::EqCard::drawGlow (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> r, float alpha, float spread)
{
    for (int k = 6; k >= 1; --k)
    {
        const auto grow = spread * (float) k / 6.0f;
        const auto ring = juce::Rectangle<float> (r.getX() - grow, r.getY() - grow, juce::jmax (0.0f, r.getWidth() + 2.0f * grow),
                                                  juce::jmax (0.0f, r.getHeight() + 2.0f * grow));
        const auto a = alpha * std::pow ((7.0f - (float) k) / 6.0f, 1.6f);
        g.setColour (withAlphaAmount (colour, a));
        g.fillRoundedRectangle (ring, juce::jmin (ring.getWidth(), ring.getHeight()) / 2.0f);
    }
}

void CabView::EqCard::paintMeter (juce::Graphics& g, float yTop)
{
    // The bar hangs from the top of the travel, and 12 dB fills it: 6 dB gives 99 px. Lengths
    // below half a pixel are not drawn.
    const auto d = juce::jlimit (0.0f, 1.0f, meterDb / 12.0f) * travel;
    if (d < 0.5f)
        return;
    const juce::Rectangle<float> bar (494.0f + 385.0f - (float) getX() - 1.5f, yTop, 3.0f, d);
    // The glow strengthens with the bar and is full from 24 px on, about 1.45 dB. The lower limit
    // of 0.15 keeps a faint glow on very short bars.
    const auto t = juce::jlimit (0.15f, 1.0f, d / 24.0f);
    drawGlow (g, unmudColour, bar, 0.24f * t, 6.0f * t);
    g.setColour (juce::Colour (0xFFC63B49));
    g.fillRoundedRectangle (bar, 1.5f);
}

void CabView::EqCard::paintCap (juce::Graphics& g, int i, float yBottom)
{
    auto* slider = sliders[i];
    // The slider converts the value to a proportion, so a skewed range is respected. A proportion
    // of 0.5 puts the cap 99 px above the bottom of the travel.
    const auto p = juce::jlimit (0.0f, 1.0f, (float) slider->valueToProportionOfLength (slider->getValue()));
    const juce::Point<float> m (snapToHalfPixel ((float) slider->getX() + (float) slider->getWidth() / 2.0f),
                                snapToHalfPixel (yBottom - travel * p));

    juce::Path outer, inner;
    outer.addRoundedRectangle (m.x - 21.5f, m.y - 10.5f, 43.0f, 21.0f, 7.0f);
    inner.addRoundedRectangle (m.x - 20.5f, m.y - 9.5f, 41.0f, 19.0f, 6.0f);

    const auto isUnmud = i == unmudColumn;
    const auto col = isUnmud ? unmudColour : eqColour;
    const auto level = juce::jlimit (0.0f, 1.0f, isUnmud ? unmudLevel : eqLevel);
    // True only once the fade has finished and the section is on. The dark line can then be left
    // out further down, since the coloured one covers it at full strength.
    const auto lit = level >= 0.999f && (isUnmud ? unmudOn : eqOn);

    if (level > 0.0f)
    {
        juce::ColourGradient halo (withAlphaAmount (col, 0.4f * level), m.x, m.y, withAlphaAmount (col, 0.0f), m.x + 36.0f, m.y, true);
        halo.addColour (0.4, withAlphaAmount (col, 0.15f * level));
        g.setGradientFill (halo);
        g.fillEllipse (m.x - 36.0f, m.y - 18.0f, 72.0f, 36.0f);
    }

    juce::DropShadow (juce::Colour (0x8C000000), 5, { 2, 3 }).drawForPath (g, outer);
    g.setColour (juce::Colour (0xFF9AA2AA));
    g.fillPath (outer);

    juce::ColourGradient face (juce::Colour (0xFFFFFFFF), m.x, m.y - 9.5f, juce::Colour (0xFFDCD3EA), m.x, m.y + 9.5f, false);
    face.addColour (0.4, juce::Colour (0xFFF6E8F2));
    face.addColour (0.7, juce::Colour (0xFFE4F1F7));
    g.setGradientFill (face);
    g.fillPath (inner);

    // What follows is confined to the cap's inner face. The saved state restores the clip when the
    // function ends; otherwise the next cap would be cut off by this one's shape.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (inner);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99FFFFFF), m.x, m.y - 9.0f, juce::Colour (0x00FFFFFF), m.x, m.y - 3.0f, false));
    g.fillRoundedRectangle (m.x - 19.0f, m.y - 9.0f, 38.0f, 6.0f, 5.0f);

    static const juce::Colour sparkleColours[] = { juce::Colour (0xFFF06AA0), juce::Colour (0xFFB79CFF),
                                                   juce::Colour (0xFF8C96A4), juce::Colour (0xFFFFFFFF) };
    // The fixed seed gives the same dots on every repaint, so they don't flicker. Each dot takes
    // five numbers in a fixed order, and adding, dropping or reordering a draw changes the whole
    // pattern.
    DecorationRandom sparkle { 40513 };
    for (int dot = 0; dot < 46; ++dot)
    {
        const auto s1 = sparkle.next(), s2 = sparkle.next(), s3 = sparkle.next(), s4 = sparkle.next(), s5 = sparkle.next();
        const auto size = DecorationRandom::unit (s1) * 0.8f + 0.5f;
        // Two bits are taken, giving 0 to 3, so the table must keep at least four colours.
        const auto colour = sparkleColours[(s2 >> 46) & 3];
        const auto alpha = DecorationRandom::unit (s3) * 0.4f + 0.25f;
        const auto x = m.x - 19.5f + DecorationRandom::unit (s4) * (39.0f - size);
        const auto y = m.y - 8.5f + DecorationRandom::unit (s5) * (17.0f - size);
        g.setColour (withAlphaAmount (colour, alpha));
        g.fillEllipse (x, y, size, size);
    }

    const juce::Point<float> e (m.x - 14.5f, m.y - 0.9f);
    struct Groove { juce::uint32 argb; float x, y, w, h, r; };
    // Painted in this order around the indicator line: the first four entries widen from 31 to 37
    // px while their alpha falls, which makes a soft shadow. The darker slots lie over them, and a
    // thin light edge sits below.
    const Groove grooves[] = {
        { 0x29000000, e.x - 1.0f, e.y - 1.1f, 31.0f, 3.4f, 2.2f }, { 0x21000000, e.x - 2.0f, e.y - 1.9f, 33.0f, 5.0f, 3.2f },
        { 0x19000000, e.x - 3.0f, e.y - 2.7f, 35.0f, 6.6f, 4.2f }, { 0x12000000, e.x - 4.0f, e.y - 3.5f, 37.0f, 8.2f, 5.2f },
        { 0x4C000000, e.x - 1.8f, e.y - 1.5f, 32.6f, 4.8f, 2.2f }, { 0x59000000, e.x - 1.0f, e.y - 0.8f, 31.0f, 3.4f, 1.6f },
        { 0xD9FFFFFF, e.x + 1.0f, e.y + 3.4f, 27.0f, 0.7f, 0.35f },
    };
    for (const auto& groove : grooves)
    {
        g.setColour (juce::Colour (groove.argb));
        g.fillRoundedRectangle (groove.x, groove.y, groove.w, groove.h, groove.r);
    }

    const juce::Rectangle<float> line (e.x, e.y, 29.0f, 1.8f);
    // During a fade the dark line stays underneath and the coloured one is laid over it with the
    // level as its alpha, so the colour blends in gradually.
    if (! lit)
    {
        g.setColour (juce::Colour (0xFF3A3A3A));
        g.fillRoundedRectangle (line, 0.9f);
    }
    if (level > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (withAlphaAmount (col, 0.45f * level), m.x, m.y,
                                                 withAlphaAmount (col, 0.0f), m.x + 22.0f, m.y, true));
        g.fillPath (inner);
        drawGlow (g, col, line, 0.25f * level, 5.0f);
        g.setColour (withAlphaAmount (col.brighter (0.65f), level));
        g.fillRoundedRectangle (line, 0.9f);
        g.setColour (withAlphaAmount (juce::Colours::white, 0.6f * level));
        g.fillRoundedRectangle (e.x + 3.0f, e.y + 0.5f, 23.0f, 0.8f, 0.4f);
    }
}

void CabView::EqCard::paint (juce::Graphics& g)
{
    const auto yTop = travelTop - (float) getY();
    const auto yBottom = travelBottom - (float) getY();
    // The meter is painted before the caps, so the UNMUD cap lies over the bar where the two meet.
    paintMeter (g, yTop);
    for (int i = 0; i < juce::jmin (sliders.size(), numColumns); ++i)
        paintCap (g, i, yBottom);
}
} // namespace vik
