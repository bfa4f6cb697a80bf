#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hollvane
{

/** The embedded Inter Regular and Bold typefaces, shared by every editor of
    the process. Each is made from the font file's bytes once, on first use. */
juce::Typeface::Ptr regularTypeface();
juce::Typeface::Ptr boldTypeface();

/** Fonts of the two embedded typefaces at a height in JUCE's height units.
    Every text the editor draws takes its font from one of these: a plain
    juce::Font would resolve through the process's default look-and-feel,
    which belongs to the host or to another plug-in. */
juce::Font regularFont (float height);
juce::Font boldFont (float height);

} // namespace hollvane
