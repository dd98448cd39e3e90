/*
 * Gives access to the files compiled into the plug-in, in one of two forms chosen by
 * TONVIK_HAS_BINARY_DATA: calls either forward to the generated table or report an empty one. The
 * source object wraps the same functions for code that takes a table as an argument.
 */
#include "resources/EmbeddedResources.h"

#if TONVIK_HAS_BINARY_DATA
 #include "TonvikBinaryData.h"
#endif

namespace tonvik::resources
{
#if TONVIK_HAS_BINARY_DATA
int embeddedResourceCount() noexcept { return TonvikBinary::namedResourceListSize; }
const char* const* embeddedResourceNames = TonvikBinary::namedResourceList;
const char* const* embeddedResourceFileNames = TonvikBinary::originalFilenames;

const char* findEmbeddedResource (const char* variableName, int& sizeOut) noexcept
{
    // Zeroed first, so the return for a null or empty name reports size 0 too.
    sizeOut = 0;
    if (variableName == nullptr || *variableName == 0)
        return nullptr;
    // The generated lookup compares a 31-multiplier hash of the name only.
    return TonvikBinary::getNamedResource (variableName, sizeOut);
}
#else
// A count of 0 keeps loops over the table from indexing the null arrays below.
int embeddedResourceCount() noexcept { return 0; }
const char* const* embeddedResourceNames = nullptr;
const char* const* embeddedResourceFileNames = nullptr;

const char* findEmbeddedResource (const char*, int& sizeOut) noexcept
{
    sizeOut = 0;
    return nullptr;
}
#endif

const ResourceSource& embeddedResourceSource()
{
    static const ResourceSource source {
        [] { return embeddedResourceCount(); },
        [] (int i) { return embeddedResourceNames[i]; },
        [] (int i) { return embeddedResourceFileNames[i]; },
        [] (const char* name, int& size) { return findEmbeddedResource (name, size); }
    };
    return source;
}
} // namespace tonvik::resources
