#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/** Routes every font, also those asked for by name only, to the embedded faces. */
class ZlmGlobalLNF : public juce::LookAndFeel_V4
{
public:
    ~ZlmGlobalLNF() override = default;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};

/** The look of every dialog: rounded text fields with a focus outline, no window chrome. */
class ZlmDialogLookAndFeel : public ZlmGlobalLNF
{
public:
    ZlmDialogLookAndFeel();
    ~ZlmDialogLookAndFeel() override = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&, juce::ResizableWindow&) override {}
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int, const juce::Image*, bool) override {}
};

/** Call-out boxes that show only their content, which paints its own card. */
class TransparentCalloutLaf_Global : public ZlmGlobalLNF
{
public:
    ~TransparentCalloutLaf_Global() override = default;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};

/** The editor's default look: knobs drawn as rotated images keyed by the slider
    property "knob_type". */
class PlumoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PlumoLookAndFeel();
    ~PlumoLookAndFeel() override = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Decodes the six embedded knob images into knobImages under "blue", "green",
        "yellow", "pink", "black" and "white". */
    void loadEmbeddedKnobImages();

    std::map<juce::String, juce::Image> knobImages;
};

namespace zelmora::ui
{
/** A button that animates its own hover level (0..1), read by ZelmoraHitboxLNF. */
class HoverLevelSource
{
public:
    virtual ~HoverLevelSource() = default;
    virtual float getHoverLevel() const = 0;
};

/** Installs the shared ZlmGlobalLNF as the framework's default look (the only look
    asked for fonts given by name) for the rest of the process and clears the typeface
    cache. Safe to call repeatedly; does nothing while it is already installed. */
void installGlobalLookAndFeel();

/** Keeps the shared ZlmGlobalLNF installed as the framework's default look while at
    least one scope lives. The first scope creates and installs it; the last one
    restores the framework's own default and deletes it. Message thread only. */
class GlobalLookAndFeelScope
{
public:
    GlobalLookAndFeelScope();
    ~GlobalLookAndFeelScope();

    GlobalLookAndFeelScope (const GlobalLookAndFeelScope&) = delete;
    GlobalLookAndFeelScope& operator= (const GlobalLookAndFeelScope&) = delete;
};
} // namespace zelmora::ui

/** The logo hitbox: a soft dark shade that follows the button's hover level; no text. */
class ZelmoraHitboxLNF : public juce::LookAndFeel_V4
{
public:
    ~ZelmoraHitboxLNF() override = default;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};
