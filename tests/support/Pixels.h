#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ostream>
#include <string>

/** Reading drawn pixels in tests: colours compared channel by channel with a
    small tolerance for the renderer's rounding. */
namespace pixels
{
    inline std::string hex (juce::Colour c)
    {
        return "0x" + c.toDisplayString (true).toLowerCase().toStdString();
    }

    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance
            && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    /** The component drawn alone, at its own size, onto an opaque backdrop. */
    inline juce::Image render (juce::Component& component, juce::Colour backdrop = juce::Colours::black)
    {
        juce::Image image (juce::Image::ARGB, std::max (1, component.getWidth()), std::max (1, component.getHeight()), true);
        juce::Graphics g (image);
        g.fillAll (backdrop);
        component.paintEntireComponent (g, false);
        return image;
    }

    /** Writes an image as a PNG artefact (not compared with anything). */
    inline void save (const juce::Image& image, const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

#ifdef HOLLVANE_SNAPSHOT_FOLDER
    /** Where a named PNG snapshot goes: a folder in the build tree. */
    inline juce::File snapshotFile (const juce::String& name)
    {
        return juce::File (HOLLVANE_SNAPSHOT_FOLDER).getChildFile (name + ".png");
    }
#endif
}
