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
    // bit, run after run. What is tolerated is the noise a harmless change of
    // arithmetic could bring: an anti-aliased edge a level or two off, a few
    // isolated pixels. It cannot hide a fault that a user would see:
    // - the closest fills of the palette (a sub-panel on its panel, dark skin)
    //   are 3 levels apart, above the channel tolerance, and every panel,
    //   button and card has an outline 30 levels or more from what is around
    //   it: one moved by a single pixel changes hundreds of pixels;
    // - a knob's pointer is an accent-coloured stroke at least 1.5 px wide
    //   over the dark knob body: turned by 1 % of the range, even the smallest
    //   knob of the smallest window (50 px) changes over 30 pixels, and a
    //   pointer stuck at the start angle hundreds;
    // - a text one size larger or smaller moves the edges of every glyph.
    // ReferencePicturesOfControls.ToleranceSeesAMovedPanelAndAStuckPointer
    // holds the comparison to these claims.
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

    /** Compares two ARGB pictures of the same size. */
    inline Difference compare (const juce::Image& drawn, const juce::Image& reference)
    {
        jassert (drawn.getBounds() == reference.getBounds());
        jassert (drawn.getFormat() == juce::Image::ARGB && reference.getFormat() == juce::Image::ARGB);
        Difference d;

        const juce::Image::BitmapData a (drawn, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (reference, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.height; ++y)
        {
            for (int x = 0; x < a.width; ++x)
            {
                // The four bytes of a pixel, read directly: the pictures are
                // large and the tests run in a debug build.
                const auto* p = a.getPixelPointer (x, y);
                const auto* q = b.getPixelPointer (x, y);
                const int diff = std::max ({ std::abs (p[0] - q[0]), std::abs (p[1] - q[1]),
                                             std::abs (p[2] - q[2]), std::abs (p[3] - q[3]) });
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
