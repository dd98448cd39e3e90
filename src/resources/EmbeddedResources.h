#pragma once

#include <functional>

/** Every file the plug-in carries, looked up by variable name ("Default_zlm",
    "AGATE_I_wav"): the name of the source file with spaces and dots turned into
    underscores and characters that cannot stand in an identifier dropped. */
namespace tonvik::resources
{
/** Number of entries in the two name arrays. */
int embeddedResourceCount() noexcept;

/** Variable names and source file names, in table order. */
extern const char* const* embeddedResourceNames;
extern const char* const* embeddedResourceFileNames;

/** The resource's bytes and size, or null and 0. Any thread; never allocates. */
const char* findEmbeddedResource (const char* variableName, int& sizeOut) noexcept;

/** A resource table seen through plain functions, so tests can stand in their own. */
struct ResourceSource
{
    std::function<int()> count;
    std::function<const char* (int)> variableName;
    std::function<const char* (int)> fileName;
    std::function<const char* (const char*, int&)> find;
};

/** The table compiled into the plug-in. */
const ResourceSource& embeddedResourceSource();
} // namespace tonvik::resources

using tonvik::resources::findEmbeddedResource;
