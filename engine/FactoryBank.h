#pragma once

#include <span>

namespace hollvane
{

/** How many cabinet IRs are embedded in the module. */
inline constexpr int numFactoryResources = 30;

/** The embedded IRs' resource names: each file name with every character that
    is not an ASCII letter or digit replaced by "_", in bank order. */
extern const std::span<const char* const, numFactoryResources> factoryResourceNames;

/** The embedded IRs' file names, parallel to factoryResourceNames. */
extern const std::span<const char* const, numFactoryResources> factoryResourceFileNames;

/** The embedded bytes of the resource whose name hashes like resourceName
    (h = 31 h + byte, bytes signed, 32 bits wrapping), with their count; null
    and 0 for a null or empty name or when no resource's hash matches. */
const char* findFactoryResource (const char* resourceName, int& sizeInBytes);

/** The file name of the resource named exactly resourceName, or null. */
const char* getFactoryResourceFileName (const char* resourceName);

} // namespace hollvane
