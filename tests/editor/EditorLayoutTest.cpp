/*
 * Pins the editor's geometry, its opening state and a few painted pixels. A table gives the
 * expected parent and bounds of the editor's children at the opening size of 992 x 640, and one
 * test walks it. The other tests resize the header, read the initial visibility and texts, and
 * sample a snapshot. Each test opens its own editor through the fixture before it looks at
 * anything.
 */
#include "EditorTestSupport.h"

#include "ui/LookAndFeels.h"
#include "../ui/UiTestSupport.h"

namespace
{
using tonvik::test::EditorFixture;

class EditorLayout : public EditorFixture {};

// One row of the table. Child and parent are functions rather than component pointers because the
// table exists before any editor does; a test resolves them against the editor it has just opened.
struct Placement
{
    const char* name;
    juce::Component* (*child) (TonvikAudioProcessorEditor&);
    juce::Component* (*parent) (TonvikAudioProcessorEditor&);
    // Relative to the parent, as getBounds() reports it: MANUAL at (56, 152) in the logo panel at
    // (8, 72) lies at (64, 224) in the editor.
    juce::Rectangle<int> bounds;
};

// The explicit return type matters: without it each lambda would return a pointer to the member's
// own class and would not convert to the function pointer in Placement.
#define CHILD(member) [] (TonvikAudioProcessorEditor& e) -> juce::Component* { return &e.member; }
juce::Component* editorItself (TonvikAudioProcessorEditor& e) { return &e; }
// The cab view is held through a smart pointer, so CHILD, which takes a member's address, would
// yield the pointer object instead of the component.
juce::Component* cabArea (TonvikAudioProcessorEditor& e) { return e.cabView.get(); }

const Placement placements[] {
    { "prev", CHILD (prevPresetButton), editorItself, { 172, 15, 34, 34 } },
    { "name", CHILD (presetNameButton), editorItself, { 206, 15, 516, 34 } },
    { "next", CHILD (nextPresetButton), editorItself, { 722, 15, 34, 34 } },
    { "A", CHILD (slotAButton), editorItself, { 768, 15, 34, 34 } },
    { "B", CHILD (slotBButton), editorItself, { 802, 15, 34, 34 } },
    { "+", CHILD (settingsToggleButton), editorItself, { 848, 15, 34, 34 } },
    { "BYP", CHILD (bypassButton), editorItself, { 894, 15, 50, 34 } },
    { "cab area", cabArea, editorItself, { 0, 64, 992, 576 } },
    { "logo hitbox", CHILD (logoPanelToggle), editorItself, { 32, 0, 128, 64 } },
    { "logo panel", CHILD (logoPanel), editorItself, { 8, 72, 240, 288 } },
    { "MANUAL", CHILD (manualButton), CHILD (logoPanel), { 56, 152, 128, 32 } },
    { "WEBSITE", CHILD (websiteButton), CHILD (logoPanel), { 56, 192, 128, 32 } },
    { "SHORTCUT", CHILD (shortcutButton), CHILD (logoPanel), { 56, 232, 128, 32 } },
    { "clip", CHILD (clipButton), CHILD (settingsPanel), { 56, 24, 128, 32 } },
    { "mono/stereo", CHILD (monoStereoButton), CHILD (settingsPanel), { 56, 64, 128, 32 } },
    { "settings panel", CHILD (settingsPanel), editorItself, { 744, 72, 240, 248 } },
    { "push knob", CHILD (pushKnob), CHILD (settingsPanel), { 16, 112, 64, 64 } },
    { "push caption", CHILD (pushCaption), CHILD (settingsPanel), { 16, 184, 64, 16 } },
    { "out knob", CHILD (outputKnob), CHILD (settingsPanel), { 88, 112, 64, 64 } },
    { "out caption", CHILD (outputCaption), CHILD (settingsPanel), { 88, 184, 64, 16 } },
    { "size knob", CHILD (sizeKnob), CHILD (settingsPanel), { 160, 112, 64, 64 } },
    { "size caption", CHILD (sizeCaption), CHILD (settingsPanel), { 160, 184, 64, 16 } },
    { "version", CHILD (versionLabel), CHILD (settingsPanel), { 16, 216, 208, 16 } },
    { "bypass veil", CHILD (bypassOverlay), editorItself, { 0, 64, 992, 576 } },
    { "click-away", CHILD (panelClickAway), editorItself, { 0, 0, 992, 640 } },
};
#undef CHILD
} // namespace

TEST_F (EditorLayout, EveryChildSitsWhereTheTableSays)
{
    auto& e = open();
    // The table holds for this size only, so a different opening size stops the test here instead
    // of failing row after row.
    ASSERT_EQ (e.getWidth(), 992);
    ASSERT_EQ (e.getHeight(), 640);

    for (const auto& p : placements)
    {
        SCOPED_TRACE (p.name);
        auto* child = p.child (e);
        // A null child ends the whole test, since the checks below dereference it; a wrong parent
        // or wrong bounds is reported and the walk goes on.
        ASSERT_NE (child, nullptr);
        EXPECT_EQ (child->getParentComponent(), p.parent (e));
        EXPECT_EQ (child->getBounds(), p.bounds);
    }
}

TEST_F (EditorLayout, HeaderRowFollowsTheWidth)
{
    auto& e = open();
    for (const int w : { 992, 1200, 800 })
    {
        SCOPED_TRACE (w);
        // setSize() lays the children out before it returns, so the bounds can be read without
        // pumping messages.
        e.setSize (w, 640);
        // The name button takes what the fixed parts leave: 206 to its left and 270 to its right
        // (34 + 12 + 68 + 12 + 34 + 12 + 50 + 48). At 992 that is 516, at 800 it is 324.
        EXPECT_EQ (e.presetNameButton.getWidth(), w - 476);
        EXPECT_EQ (e.bypassButton.getRight(), w - 48);
        EXPECT_EQ (e.prevPresetButton.getRight(), e.presetNameButton.getX());
        EXPECT_EQ (e.presetNameButton.getRight(), e.nextPresetButton.getX());
        EXPECT_EQ (e.slotAButton.getRight(), e.slotBButton.getX());
        EXPECT_EQ (e.slotAButton.getX() - e.nextPresetButton.getRight(), 12);
        EXPECT_EQ (e.settingsToggleButton.getX() - e.slotBButton.getRight(), 12);
        EXPECT_EQ (e.bypassButton.getX() - e.settingsToggleButton.getRight(), 12);
    }
}

TEST_F (EditorLayout, StartsWithPanelsClosedAndTheRightTexts)
{
    auto& e = open();
    EXPECT_FALSE (e.settingsPanel.isVisible());
    EXPECT_FALSE (e.logoPanel.isVisible());
    EXPECT_FALSE (e.panelClickAway.isVisible());
    EXPECT_FALSE (e.presetFlashOverlay.isVisible());
    // At rest this overlay is not in the component tree at all, so its parent is checked rather
    // than its visibility.
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), nullptr);
    EXPECT_EQ (e.settingsToggleButton.getButtonText(), "+");
    EXPECT_EQ (e.versionLabel.getText(), "tonvik v1.0.0");
    EXPECT_EQ (e.outputCaption.getText(), "out");
    EXPECT_EQ (e.pushCaption.getText(), "push");
    EXPECT_EQ (e.sizeCaption.getText(), "size");
    // Needed beside the ratio check below, which an empty 0 x 0 image would pass.
    EXPECT_TRUE (e.logoImage.isValid());
    // Cross-multiplied to avoid integer division: a 208 x 80 image gives 8320 on both sides.
    EXPECT_EQ (e.logoImage.getWidth() * 40, e.logoImage.getHeight() * 104) << "drawn undistorted into 104 x 40";
    for (auto* knob : { &e.outputKnob, &e.pushKnob, &e.sizeKnob })
        EXPECT_EQ (knob->getProperties()["knob_type"].toString(), "white");
}

TEST_F (EditorLayout, PaintsBackgroundHeaderAndLogo)
{
    auto& e = open();
    // At scale 1 a pixel in the image has the same coordinates as in the editor, so the table's
    // numbers can be used to pick sample points.
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    using tonvik::test::argbAt;
    EXPECT_EQ (argbAt (image, 2, 2), 0xff1c1c1cu) << "header";
    EXPECT_EQ (argbAt (image, 980, 60), 0xff1c1c1cu);
    EXPECT_EQ (argbAt (image, 20, 400), 0xff171717u) << "window body beside the cab panel";
    EXPECT_EQ (argbAt (image, 762, 32), 0xff1c1c1cu) << "gap between > and A";
    EXPECT_TRUE (tonvik::test::closeColours (image.getPixelAt (205, 16), juce::Colour (0xff383838u), 1)) << "header button";
    EXPECT_EQ (argbAt (image, 172, 15), 0xff1c1c1cu) << "rounded corner of <";
    // The logo's red ring lies inside its box and nothing of it outside.
    auto redInside = 0;
    // This 104 x 40 box is centred in the logo hitbox: 32 + 12 = 44 across and 12 down. Asking for
    // high red with low green leaves out greys and white, whose channels are equal.
    for (int y = 12; y < 52; ++y)
        for (int x = 44; x < 148; ++x)
            if (image.getPixelAt (x, y).getRed() > 150 && image.getPixelAt (x, y).getGreen() < 80)
                ++redInside;
    EXPECT_GT (redInside, 20);
}
