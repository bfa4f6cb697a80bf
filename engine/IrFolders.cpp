/*
 * Locates the factory IR pack: JUCE's machine-wide application-data folder, and a fixed four-level
 * path below it that is built whether or not it exists.
 */
#include "engine/IrFolders.h"

namespace hollvane
{

juce::File commonApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

juce::File factoryPackFolderIn (const juce::File& commonDataFolder)
{
    return commonDataFolder.getChildFile ("Ondrel")
                           .getChildFile ("Hollvane")
                           .getChildFile ("IRs")
                           .getChildFile ("mirel tint 2025");
}

} // namespace hollvane
