/*
 * Shows and changes which IR one cab plays. Arrow clicks and combo changes both end in
 * applySelection, which writes to the processor: to the user bank in user mode, to the index
 * parameter otherwise. refreshItems then reads list and selection back, so the combo mirrors the
 * processor and holds no choice of its own. Those updates send no notification, or each refresh
 * would come back as a new selection. The flash and the status text are worked out from a start
 * stamp and the clock whenever they are drawn.
 */
#include "cabpanel/CabSelector.h"

#include "cabpanel/HoverLevels.h"
#include "resources/FactoryIRs.h"
#include "plugin/TonvikAudioProcessor.h"
#include "irlibrary/UserIRNotices.h"
#include "ui/EmbeddedFonts.h"
#include "ui/FallbackText.h"
#include "ui/Palette.h"

namespace vik
{
// Counted on the first call and kept for the life of the process. The floor of 1 keeps the range 1
// to count valid for the jlimit calls below, even with no factory IRs.
int factoryCabCount()
{
    static const int count = juce::jmax (1, (int) getFactoryIRs().size());
    return count;
}

//==============================================================================
class CabSelector::CabSelectorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CabSelectorLookAndFeel (juce::String titleText, CabSelector& owner)
        : title (std::move (titleText)), selector (&owner) {}

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                               bool highlighted, bool down) override
    {
        installHoverFader (button);
        // An open menu counts as hover, so both arrows and the combo pass true here while it is
        // open.
        const auto level = hover::levelOr (button, highlighted || down || menuIsOpen());
        const auto colour = down ? pressedColour()
                                 : zlmPalette::panel.interpolatedWith (zlmPalette::hover, level);
        // The button's text decides the shape: "<" gets its two left corners rounded, any other
        // text its two right ones, so the row reads as one rounded bar.
        const auto isPrev = button.getButtonText() == "<";
        juce::Path shape;
        shape.addRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 12.0f, 12.0f,
                                   isPrev, ! isPrev, isPrev, ! isPrev);
        g.setColour (colour);
        g.fillPath (shape);
    }

    juce::Font getTextButtonFont (juce::TextButton&, int) override { return makeMontserratFont (21.0f); }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
    {
        g.setColour (juce::Colours::white);
        g.setFont (makeMontserratFont (21.0f));
        g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1, 1.0f);
    }

    juce::Font getPopupMenuFont() override { return makeMontserratFont (18.0f); }

    void drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box) override
    {
        installHoverFader (box);
        const auto over = box.isMouseOverOrDragging (true) || box.isPopupActive();
        const auto level = hover::levelOr (box, over || menuIsOpen());
        const auto held = box.isMouseOver (true) && juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
        g.setColour (held ? pressedColour() : zlmPalette::panel.interpolatedWith (zlmPalette::hover, level));
        g.fillRect (0, 0, width, height);

        auto text = box.getText();
        // With nothing selected the index is -1, for which JUCE returns an empty string, so the
        // box is then drawn without text.
        if (text.isEmpty())
            text = box.getItemText (box.getSelectedItemIndex());
        if (selector != nullptr)
        {
            // A status that is still due replaces the IR name; once it runs out the next paint
            // shows the name again.
            const auto status = selector->statusTextAt (selector->clock());
            if (status.isNotEmpty())
                text = status;
        }

        g.setColour (juce::Colours::white);
        g.setFont (makeMontserratFont (18.0f));
        const auto area = juce::Rectangle<int> (0, 0, width, height).reduced (10);
        zelmora::ui::drawTextWithFallback (g, text, area.withWidth (juce::jmax (0, area.getWidth())),
                                           juce::Justification::centredLeft, true);
    }

    juce::Font getComboBoxFont (juce::ComboBox&) override { return makeMontserratFont (18.0f); }

    // The box's own label stays hidden: its text colour is transparent.
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override
    {
        label.setBounds (box.getLocalBounds());
    }

private:
    static juce::Colour pressedColour() { return zlmPalette::hover.brighter (0.05f); }

    bool menuIsOpen() const { return selector != nullptr && selector->menuOpen; }

    // Runs from the paint methods, so a property on the component records that registration is
    // done and later paints return early.
    static void installHoverFader (juce::Component& c)
    {
        static const juce::Identifier key ("zelmora_hoverFaderInstalled");
        if (c.getProperties().contains (key))
            return;
        hover::registerWidget (c, false);
        c.getProperties().set (key, true);
    }

    juce::String title;
    // Goes null when the selector is destroyed, hence the null tests before each use.
    juce::Component::SafePointer<CabSelector> selector;
};

//==============================================================================
void CabSelector::CabComboBox::mouseDown (const juce::MouseEvent&)
{
    // The base class is not called, so JUCE's own popup handling does not start; the menu comes
    // from onOpenMenu. Each press flashes, but the callback is skipped while menuOpen is set. This
    // method reads that flag and does not set it.
    if (selector == nullptr)
        return;
    selector->flash();
    if (! selector->menuOpen && selector->onOpenMenu)
        selector->onOpenMenu (*selector);
}

//==============================================================================
CabSelector::CabSelector (TonvikAudioProcessor& p, juce::String id, juce::String titleText)
    : processor (p), parameterID (std::move (id)), title (std::move (titleText))
{
    // Must be set before anything calls cabIndex(), which turns 1 or 2 into the array index 0 or
    // 1. An id other than "cab2Index" counts as cab 1.
    cabNumber = parameterID == "cab2Index" ? 2 : 1;
    lookAndFeel = std::make_unique<CabSelectorLookAndFeel> (title, *this);

    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; they equal the factory
    // index.
    for (int k = 1; k <= factoryCabCount(); ++k)
        combo.addItem (tonvik::userir::getFactoryCabName (k), k);

    // The look and feel draws the text itself, so the label's copy has to be invisible or the name
    // would appear twice.
    combo.setColour (juce::ComboBox::textColourId, juce::Colour (0x00000000));
    combo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    combo.setWantsKeyboardFocus (false);
    combo.setLookAndFeel (lookAndFeel.get());
    addAndMakeVisible (combo);
    hover::registerWidget (combo, true);

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX)
    {
        static const juce::Identifier aaxKey ("zlmAaxAutomationParameter");
        // Removed first, so no earlier index remains when the parameter is missing or cannot be
        // automated.
        combo.getProperties().remove (aaxKey);
        if (auto* param = processor.apvts.getParameter (parameterID); param != nullptr && param->isAutomatable())
            combo.getProperties().set (aaxKey, param->getParameterIndex());
    }

    combo.onChange = [this]
    {
        const auto id = combo.getSelectedId();
        // An id of 0 means text without a matching item, such as the loading message, and selects
        // nothing.
        if (id <= 0)
            return;
        applySelection (id);
    };

    for (auto* button : { &prevButton, &nextButton })
    {
        button->setLookAndFeel (lookAndFeel.get());
        hover::registerWidget (*button, false);
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    prevButton.setButtonText ("<");
    nextButton.setButtonText (">");

    refreshItems();

    prevButton.onClick = [this] { step (-1); };
    nextButton.onClick = [this] { step (1); };
}

CabSelector::~CabSelector()
{
    // The callbacks go first, so nothing calls into a half-destroyed selector. The look and feel
    // is detached because its member is declared after the combo and buttons and is therefore
    // destroyed before them.
    onOpenMenu = nullptr;
    menuOpen = false;
    combo.onChange = nullptr;
    prevButton.onClick = nullptr;
    nextButton.onClick = nullptr;
    combo.setLookAndFeel (nullptr);
    prevButton.setLookAndFeel (nullptr);
    nextButton.setLookAndFeel (nullptr);
}

bool CabSelector::isUserMode() const
{
    // User indices count from 1; 0 or less means the cab plays a factory IR.
    return activeUserIndex() > 0;
}

int CabSelector::activeUserIndex() const
{
    return processor.userCabs.activeIndex[(size_t) cabIndex()].load();
}

int CabSelector::currentFactoryIndex() const
{
    const auto* raw = processor.apvts.getRawParameterValue (parameterID);
    const auto value = raw != nullptr ? juce::roundToInt (raw->load()) : 1;
    // The parameter stores the index as a float. It is rounded and clamped, so callers get a valid
    // item id; a missing parameter gives 1.
    return juce::jlimit (1, factoryCabCount(), value);
}

juce::StringArray CabSelector::getItemNames() const
{
    if (isUserMode())
        return processor.userCabs.banks[(size_t) cabIndex()].getNames();

    juce::StringArray names;
    for (int k = 1; k <= factoryCabCount(); ++k)
        names.add (tonvik::userir::getFactoryCabName (k));
    return names;
}

void CabSelector::refreshItems()
{
    // The callback waits until the combo is up to date, and it also fires when the refresh stopped
    // early, for example while loading.
    bool listChanged = false;
    refreshComboItems (listChanged);
    if (listChanged && onListChanged)
        onListChanged();
}

void CabSelector::refreshComboItems (bool& listChanged)
{
    const auto userMode = isUserMode();
    const auto version = processor.userCabs.banks[(size_t) cabIndex()].version.load();
    // Rebuilding is limited to a new bank version or a change of mode. Version bumps after this
    // read differ from the stored number and cause another rebuild on the next call.
    if (version != lastBankVersion || userMode != lastUserMode)
    {
        lastBankVersion = version;
        lastUserMode = userMode;
        combo.clear (juce::dontSendNotification);
        const auto names = getItemNames();
        for (int i = 0; i < names.size(); ++i)
            combo.addItem (names[i], i + 1);
        listChanged = true;
    }

    const auto progress = processor.userCabs.progress[(size_t) cabIndex()].load();
    // A negative progress means no load is running. 0.42 shows "Loading IRs... 42%"; that text
    // matches no item, so the selected id drops to 0 and the first refresh after loading selects
    // the target again.
    if (progress >= 0.0f)
    {
        combo.setText ("Loading IRs... " + juce::String (juce::roundToInt (progress * 100.0f)) + "%",
                       juce::dontSendNotification);
        return;
    }

    const auto target = userMode ? activeUserIndex() : currentFactoryIndex();
    // An index beyond the list (around a publish): keep the current text until the next version.
    if (target < 1 || target > combo.getNumItems())
        return;
    // Text is compared as well as id, since the box may show something other than the selected
    // item's name.
    if (combo.getSelectedId() == target && combo.getText() == combo.getItemText (target - 1))
        return;
    combo.setSelectedId (target, juce::dontSendNotification);
}

void CabSelector::applySelection (int id)
{
    if (isUserMode())
    {
        processor.userCabs.selectUserIR (cabNumber, id);
        refreshItems();
    }
    else
    {
        selectFactoryCab (id);
    }
}

void CabSelector::step (int direction)
{
    flash();
    const auto userMode = isUserMode();
    const auto current = userMode ? activeUserIndex() : currentFactoryIndex();
    // Both modes count from 1 and wrap. With 10 items, stepping forward from 10 gives 1 and
    // stepping back from 1 gives 10.
    const auto count = userMode ? processor.userCabs.banks[(size_t) cabIndex()].getNames().size() : factoryCabCount();

    int target = 1;
    if (direction > 0)
        target = current < count ? current + 1 : 1;
    else
        target = current > 1 ? current - 1 : count;
    applySelection (target);
}

void CabSelector::selectFactoryCab (int index)
{
    // The cab leaves its user IR before refreshItems reads the mode, so the refresh can show the
    // factory list.
    processor.userCabs.resetCabToFactory (cabNumber);
    if (auto* param = processor.apvts.getParameter (parameterID))
    {
        // Begin and end frame the write, so the host sees one complete gesture. The index is
        // clamped: 0 becomes 1.
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 ((float) juce::jlimit (1, factoryCabCount(), index)));
        param->endChangeGesture();
    }
    refreshItems();
}

void CabSelector::flash()
{
    // A stamp of 0 stands for "no flash". The one repaint here shows the start; the fade needs
    // further repaints from outside this class.
    flashStartMs = clock();
    repaint();
}

juce::String CabSelector::statusTextAt (juce::uint32 now) const
{
    if (statusText.isEmpty())
        return {};
    // The signed difference survives the counter's wrap and turns a start in the future into a
    // negative value, which gives no text.
    const auto elapsed = (juce::int32) (now - statusStartMs);
    if (elapsed < 0 || elapsed >= 1200)
        return {};
    auto text = statusText;
    // One marker is added per 400 ms: 850 ms gives 850 / 400 + 1 = 3, and from 1200 ms on the text
    // is empty.
    for (int i = 0; i < elapsed / 400 + 1; ++i)
        text << " >";
    return text;
}

float CabSelector::flashAlphaAt (juce::uint32 now) const
{
    if (flashStartMs == 0)
        return 0.0f;
    const auto elapsed = millisecondsBetween (flashStartMs, now);
    if (elapsed >= 350)
        return 0.0f;
    // Rises for 50 ms, then falls for 300 ms, with a peak of 0.4. At 25 ms the alpha is 0.2, and
    // at 200 ms it is 0.2 again.
    const auto level = elapsed < 50 ? (float) elapsed / 50.0f : 1.0f - (float) (elapsed - 50) / 300.0f;
    return 0.4f * juce::jlimit (0.0f, 1.0f, level);
}

void CabSelector::paintOverChildren (juce::Graphics& g)
{
    if (flashStartMs == 0)
        return;
    const auto now = clock();
    // Uses the same 350 ms limit as flashAlphaAt. Clearing the stamp lets later paints return at
    // the first test.
    if (millisecondsBetween (flashStartMs, now) >= 350)
    {
        flashStartMs = 0;
        return;
    }
    g.setColour (withAlphaAmount (juce::Colours::white, flashAlphaAt (now)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
}

void CabSelector::resized()
{
    // Widths are fixed and add up to 32 + 320 + 32 = 384, the width CabView gives the selector;
    // just the height follows the bounds.
    const auto h = getHeight();
    prevButton.setBounds (0, 0, 32, h);
    combo.setBounds (32, 0, 320, h);
    nextButton.setBounds (352, 0, 32, h);
}
} // namespace vik
