/*
 * Forwards the reports of an alignment run unchanged to the cab panel. It keeps only a reference,
 * so the panel must outlive it; the editor's alignCabs builds one on the stack for a single run.
 */
#pragma once

#include "cabpanel/CabView.h"
#include "editor/CabAlignmentRun.h"

/** Shows the cab alignment's results on the cab panel. */
class CabPanelAlignmentDisplay : public tonvik::align::AlignmentDisplay
{
public:
    explicit CabPanelAlignmentDisplay (vik::CabView& panel) : view (panel) {}

    void clearPendingResult() override { view.clearPendingAlignText(); }
    void setSelectorStatus (int cab, const juce::String& text) override { view.setSelectorStatus (cab, text); }
    void showAlignResult (float cab1DelayMs, float cab2DelayMs) override { view.showAlignResult (cab1DelayMs, cab2DelayMs); }

    void showDelayReadout (int cab, const juce::String& text) override { view.showDelayReadout (cab, text); }

private:
    vik::CabView& view;
};
