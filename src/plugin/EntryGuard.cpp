/*
 * Reads from the environment which entry points should throw on purpose, and throws for them.
 * fromEnvironment turns the listed names into a bit mask, which throwIfSet tests before it calls
 * throwNow.
 */
#include "plugin/EntryGuard.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tonvik::plugin
{
InjectedFaults InjectedFaults::fromEnvironment()
{
    InjectedFaults faults;
    const char* names = std::getenv ("TONVIK_THROW_IN");
    if (names == nullptr || *names == '\0')
        return faults;

    static constexpr struct
    {
        const char* name;
        HostEntry entry;
    } entries[] {
        { "construct", HostEntry::construct },       { "prepare", HostEntry::prepare },
        { "release", HostEntry::release },           { "process", HostEntry::process },
        { "saveState", HostEntry::saveState },       { "restoreState", HostEntry::restoreState },
        { "createEditor", HostEntry::createEditor },   { "parameterChange", HostEntry::parameterChange },
    };

    // Commas around both the list and the name make only whole names match. Spaces are not
    // trimmed: in "process, saveState" only process is found.
    const std::string list = std::string (",") + names + ",";
    for (const auto& e : entries)
        if (list.find (std::string (",") + e.name + ",") != std::string::npos)
            faults.mask |= bit (e.entry);

    const char* kind = std::getenv ("TONVIK_THROW_KIND");
    // A missing or different kind leaves std::bad_alloc.
    faults.runtimeError = kind != nullptr && std::strcmp (kind, "runtime_error") == 0;
    return faults;
}

void InjectedFaults::throwNow() const
{
    if (runtimeError)
        throw std::runtime_error ("injected fault");
    throw std::bad_alloc();
}
} // namespace tonvik::plugin
