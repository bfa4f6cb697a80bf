#pragma once

#include "support/Pixels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

/** Pictures compared with reference PNGs kept in the repository
    (tests/unit/reference). A mismatch writes the picture as drawn now and a
    difference picture to the build tree's reference-failures folder. With
    HOLLVANE_RECORD_REFERENCE_PICTURES=1 in the environment the pictures are
    written over the references instead (scripts/record-reference-pictures). */
namespace reference_pictures
{
    // The tolerance. A pixel counts as different when one of its four
    // channels is more than channelTolerance levels off; a picture matches
    // while at most allowedDifferingPixels pixels differ.
    //
    // The pictures are drawn by JUCE's software renderer from fixed state with
    // the embedded fonts, and on this platform they come out the same bit for
    // bit. What is tolerated is the noise a harmless change of arithmetic
    // could bring: an anti-aliased edge one or two levels off, a few isolated
    // pixels. It cannot hide a fault that a user would see:
    // - the closest neighbouring colours of the palette (a panel's fill over
    //   the background, dark skin) are 6 levels apart, and a panel moved by a
    //   single pixel changes its whole outline, hundreds of pixels at 20
    //   levels or more;
    // - a knob's pointer is a stroke at least 1.5 px wide and 10 px long in
    //   the accent colour over the knob's body: a pointer drawn elsewhere
    //   changes some 30 pixels where it should be and as many where it is;
    // - a text one size too large or too small moves the edges of every glyph.
    // ReferencePictures.ToleranceSeesAMovedPanelAndAStuckPointer holds the
    // comparison to these claims on the pictures themselves.
    constexpr int channelTolerance = 2;
    constexpr int allowedDifferingPixels = 12;

    inline juce::File referenceFolder()
    {
        return juce::File (HOLLVANE_REFERENCE_PICTURES);
    }

    inline juce::File failureFolder()
    {
        return juce::File (HOLLVANE_SNAPSHOT_FOLDER).getChildFile ("reference-failures");
    }

    inline bool recording()
    {
        const char* value = std::getenv ("HOLLVANE_RECORD_REFERENCE_PICTURES");
        return value != nullptr && juce::String (value).getIntValue() != 0;
    }

    /** How two pictures of one size differ. */
    struct Difference
    {
        int differingPixels = 0;              // beyond channelTolerance
        int largestChannelDifference = 0;
        juce::Rectangle<int> extent;          // around every differing pixel

        bool withinTolerance() const noexcept { return differingPixels <= allowedDifferingPixels; }
    };

    inline int channelDifference (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
    }

    /** Compares two pictures of the same size. */
    inline Difference compare (const juce::Image& drawn, const juce::Image& reference)
    {
        jassert (drawn.getBounds() == reference.getBounds());
        Difference d;

        const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (reference, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.height; ++y)
        {
            for (int x = 0; x < a.width; ++x)
            {
                const int diff = channelDifference (a.getPixelColour (x, y), b.getPixelColour (x, y));
                d.largestChannelDifference = std::max (d.largestChannelDifference, diff);

                if (diff > channelTolerance)
                {
                    ++d.differingPixels;
                    d.extent = d.extent.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                                  : d.extent.getUnion ({ x, y, 1, 1 });
                }
            }
        }

        return d;
    }

    /** The reference faded to grey, with every differing pixel in red (more
        than the tolerance) or yellow (within it), so that a reviewer sees at
        a glance where the picture changed. */
    inline juce::Image differencePicture (const juce::Image& drawn, const juce::Image& reference)
    {
        juce::Image out (juce::Image::ARGB, reference.getWidth(), reference.getHeight(), false);

        for (int y = 0; y < out.getHeight(); ++y)
        {
            for (int x = 0; x < out.getWidth(); ++x)
            {
                const auto was = reference.getPixelAt (x, y);
                const int diff = channelDifference (drawn.getPixelAt (x, y), was);
                const auto grey = (juce::uint8) (160 + was.getBrightness() * 60.0f);

                out.setPixelAt (x, y, diff > channelTolerance ? juce::Colour (0xffff0000)
                                    : diff > 0               ? juce::Colour (0xffffd000)
                                                             : juce::Colour (grey, grey, grey));
            }
        }

        return out;
    }

    inline juce::Image load (const juce::File& file)
    {
        return file.existsAsFile() ? juce::ImageFileFormat::loadFrom (file) : juce::Image();
    }

    /** Whether a picture matches its reference of that name. On a mismatch
        the picture and the difference go to the failure folder; while
        recording, the picture becomes the reference. */
    inline testing::AssertionResult matchesReference (const juce::Image& drawn, const juce::String& name)
    {
        const auto referenceFile = referenceFolder().getChildFile (name + ".png");

        if (recording())
        {
            pixels::save (drawn, referenceFile);
            return testing::AssertionSuccess() << "recorded " << referenceFile.getFullPathName();
        }

        const auto reference = load (referenceFile);
        const auto drawnFile = failureFolder().getChildFile (name + ".png");

        if (! reference.isValid())
        {
            pixels::save (drawn, drawnFile);
            return testing::AssertionFailure() << "no reference picture " << referenceFile.getFullPathName()
                                               << "; the picture as drawn is " << drawnFile.getFullPathName()
                                               << " (scripts/record-reference-pictures records the references)";
        }

        // The pictures are compared in one pixel format: PNG files load back
        // as ARGB or RGB depending on their alpha.
        const auto asDrawn = drawn.convertedToFormat (juce::Image::ARGB);
        const auto asReference = reference.convertedToFormat (juce::Image::ARGB);

        if (asDrawn.getBounds() != asReference.getBounds())
        {
            pixels::save (drawn, drawnFile);
            return testing::AssertionFailure() << name << " is " << drawn.getWidth() << " x " << drawn.getHeight()
                                               << ", its reference " << reference.getWidth() << " x "
                                               << reference.getHeight() << "; drawn: " << drawnFile.getFullPathName();
        }

        const auto d = compare (asDrawn, asReference);

        if (d.withinTolerance())
            return testing::AssertionSuccess();

        const auto differenceFile = failureFolder().getChildFile (name + "-difference.png");
        pixels::save (drawn, drawnFile);
        pixels::save (differencePicture (asDrawn, asReference), differenceFile);

        return testing::AssertionFailure()
            << name << ": " << d.differingPixels << " pixels differ from the reference (at most "
            << allowedDifferingPixels << " may), by up to " << d.largestChannelDifference << " levels, within "
            << d.extent.toString() << ".\n  drawn now:  " << drawnFile.getFullPathName()
            << "\n  difference: " << differenceFile.getFullPathName()
            << "\n  reference:  " << referenceFile.getFullPathName()
            << "\n  If the change is intended, re-record with scripts/record-reference-pictures and look at the pictures.";
    }
} // namespace reference_pictures
