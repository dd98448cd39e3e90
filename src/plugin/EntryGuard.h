#pragma once

#include <string>

// No exception leaves the plug-in through a call a host makes: each entry point runs its work
// through runStoppingExceptions and turns a throw into its own failure (a refused state, a
// silent block, no editor).
namespace tonvik::plugin
{
/** The processor's entry points that hosts reach through the wrappers. */
enum class HostEntry : unsigned
{
    construct,
    prepare,
    release,
    process,
    saveState,
    restoreState,
    createEditor,
    parameterChange, // a parameter's listener, reached from the wrappers outside processBlock
};

/** Runs `body`; false when it threw, the exception stopped here. */
template <typename Body>
bool runStoppingExceptions (Body&& body) noexcept
{
    try
    {
        body();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

/** The value `body` returns, or `failure` when it threw. */
template <typename Result, typename Body>
Result valueStoppingExceptions (Result failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return failure;
    }
}

/** Test seam: the entries that throw on purpose, read from the environment when an instance
    is made. TONVIK_THROW_IN lists entry names ("process", "saveState", ...; "construct" makes
    the constructor throw, "parameterChange" every parameter change);
    TONVIK_THROW_KIND=runtime_error throws std::runtime_error instead of std::bad_alloc. Nothing
    is set in normal use. */
class InjectedFaults
{
public:
    static InjectedFaults fromEnvironment();

    void throwIfSet (HostEntry entry) const
    {
        if ((mask & bit (entry)) != 0)
            throwNow();
    }

private:
    static constexpr unsigned bit (HostEntry entry) noexcept { return 1u << static_cast<unsigned> (entry); }
    [[noreturn]] void throwNow() const;

    unsigned mask = 0;
    bool runtimeError = false;
};
} // namespace tonvik::plugin
