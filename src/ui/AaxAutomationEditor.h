#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Component property that names the parameter behind a control (its index in the
    processor's parameter list). Set only under the AAX wrapper. */
inline const juce::Identifier zlmAaxAutomationParameter { "zlmAaxAutomationParameter" };

namespace zlmAaxAutomation
{
/** Implemented by composite controls that know which parameter lies under a point. */
class ParameterHitTest
{
public:
    virtual ~ParameterHitTest() = default;
    /** Point in the implementing component's coordinates; negative for none. */
    virtual int getParameterIndexAt (juce::Point<int> point) = 0;
};

/** Removes the automation tag of `control` and, under the AAX wrapper with an automatable
    parameter, sets it to the parameter's index. For the editors' attachment functions. */
void tagControl (juce::Component& control, const juce::AudioProcessor& processor,
                 const juce::AudioProcessorParameter* parameter);

/** Editor base that tells an AAX host which parameter lies behind a Ctrl+Cmd-click.
    Outside AAX it creates nothing and answers -1. */
class Editor : public juce::AudioProcessorEditor
{
public:
    explicit Editor (juce::AudioProcessor& processor);
    ~Editor() override;

    int getControlParameterIndex (juce::Component& component) override;

    class GestureShield;
    GestureShield* getGestureShield() const noexcept { return shield.get(); }

private:
    std::unique_ptr<GestureShield> shield;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

class Editor::GestureShield : public juce::Component,
                              public juce::ComponentListener
{
public:
    explicit GestureShield (Editor& owner);
    ~GestureShield() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    bool hitTest (int x, int y) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component&) override;

    struct Found
    {
        bool found = false;
        int index = -1;
    };
    /** The parameter behind a point in shield coordinates. */
    Found findParameterIndexAt (juce::Point<int> point);

    int pendingParameterIndex = -1;

private:
    static bool isAutomationGesture (const juce::ModifierKeys& mods);

    Editor& owner;
    bool searching = false;
    bool reordering = false;
};
} // namespace zlmAaxAutomation
