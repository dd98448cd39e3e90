#pragma once

namespace tonvik
{
/** A processor that says whether it applied a saved state. The plug-in wrappers ask
    through this interface, so that a host learns of a refused state and keeps its own. */
class CheckedStateRestore
{
public:
    virtual ~CheckedStateRestore() = default;

    /** Applies a state block; false when the block was refused and nothing changed. */
    virtual bool restoreStateInformation (const void* data, int sizeInBytes) = 0;
};
} // namespace tonvik
