#pragma once

// Outside a standalone app JUCE leaves X error handling to the host, and Xlib's default
// handler ends the process on any protocol error (Xvfb has no window manager, so some
// of JUCE's property requests fail). Test processes stand in for the host here.
#include <dlfcn.h>

namespace tonvik::test
{
inline void ignoreX11ProtocolErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    if (auto* lib = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (lib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}
} // namespace tonvik::test
