/*
 * Exposes the factory IRs embedded by the generated binary-data target: their resource and file
 * names as fixed-size views, plus look-ups of a resource's bytes or file name by its name. Bytes
 * are found by hashing the asked-for name with the bank's own hash and comparing it with each
 * embedded name's hash. The matching embedded name is then handed to the generated getter.
 */
#include "engine/FactoryBank.h"

#include <FactoryIRData.h>

#include <cstdint>
#include <cstring>

namespace hollvane
{

// The fixed-size spans below take their length from numFactoryResources, so a bank of any other
// size fails to build here.
static_assert (FactoryIRData::namedResourceListSize == numFactoryResources,
               "the binary-data target must hold exactly the factory bank");

constinit const std::span<const char* const, numFactoryResources> factoryResourceNames {
    FactoryIRData::namedResourceList, numFactoryResources
};

constinit const std::span<const char* const, numFactoryResources> factoryResourceFileNames {
    FactoryIRData::originalFilenames, numFactoryResources
};

namespace
{
    // The generated look-up hashes plain char, whose signedness belongs to the
    // platform; the bank's hash takes every byte as signed wherever it runs.
    std::uint32_t resourceNameHash (const char* name)
    {
        std::uint32_t hash = 0;

        for (; *name != 0; ++name)
            hash = 31u * hash + static_cast<std::uint32_t> (static_cast<std::int8_t> (*name));

        return hash;
    }
} // namespace

const char* findFactoryResource (const char* resourceName, int& sizeInBytes)
{
    // Cleared first, so every null return also reports 0 bytes.
    sizeInBytes = 0;

    if (resourceName == nullptr || *resourceName == 0)
        return nullptr;

    const auto hash = resourceNameHash (resourceName);

    // A linear scan that hashes each embedded name afresh. The first name whose hash matches gets
    // its bytes and size from the generated getter.
    for (const char* name : factoryResourceNames)
        if (resourceNameHash (name) == hash)
            return FactoryIRData::getNamedResource (name, sizeInBytes);

    return nullptr;
}

const char* getFactoryResourceFileName (const char* resourceName)
{
    if (resourceName == nullptr)
        return nullptr;

    // Exact string match, unlike the hash look-up above.
    for (int i = 0; i < numFactoryResources; ++i)
        if (std::strcmp (factoryResourceNames[(size_t) i], resourceName) == 0)
            return factoryResourceFileNames[(size_t) i];

    return nullptr;
}

} // namespace hollvane
