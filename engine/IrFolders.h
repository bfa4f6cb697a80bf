#pragma once

#include <juce_core/juce_core.h>

namespace hollvane
{

/** The machine-wide folder below which the factory IR pack is installed. */
juce::File commonApplicationDataFolder();

/** The factory IR pack folder below a machine-wide application-data folder,
    whether or not it exists. */
juce::File factoryPackFolderIn (const juce::File& commonDataFolder);

} // namespace hollvane
