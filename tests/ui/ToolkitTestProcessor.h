#pragma once

#include "support/BareProcessor.h"

namespace tonvik::test
{
/** A light processor with a few parameters, for editor-base tests that need no engine. */
class ToolkitTestProcessor : public BareProcessor
{
public:
    explicit ToolkitTestProcessor (int numParameters = 10)
    {
        for (int i = 0; i < numParameters; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1),
                                                         "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
    }

    /** Constructs a processor as the given wrapper would. */
    static std::unique_ptr<ToolkitTestProcessor> make (juce::AudioProcessor::WrapperType type, int numParameters = 10)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<ToolkitTestProcessor> (numParameters);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    const juce::String getName() const override { return "toolkit-test"; }
};
} // namespace tonvik::test
