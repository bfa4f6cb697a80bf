// Pictures of the editor in its skins, modes and sizes. They are written to
// the build folder for people to look at; the test itself only probes a few
// flat areas whose colours are known.

#include "support/EditorHarness.h"
#include "support/Pixels.h"

using namespace editing;
namespace Ids = hollvane::ParamIds;

namespace
{
    class EditorSnapshots : public EditorTest {};

    juce::File snapshotFolder()
    {
        return juce::File (HOLLVANE_SNAPSHOT_FOLDER);
    }
} // namespace

TEST_F (EditorSnapshots, SkinsModesAndSizesAsDrawn)
{
    struct Case { bool light, post, expanded; int width; };
    const Case cases[] = {
        { false, false, true, 1000 }, { true, false, true, 1000 }, { false, true, true, 1000 }, { true, true, true, 1000 },
        { false, false, false, 1000 }, { true, false, false, 1000 }, { false, true, false, 1000 }, { true, true, false, 1000 },
        // Both skins and both modes at the smallest and largest widths.
        { false, false, true, 700 }, { true, false, true, 700 }, { false, true, true, 700 }, { true, true, true, 700 },
        { false, false, true, 1500 }, { true, false, true, 1500 }, { false, true, true, 1500 }, { true, true, true, 1500 },
        { false, true, false, 700 }, { true, false, false, 1500 },
    };

    // Values away from the defaults, so that knobs and sliders show them.
    setPlain (Ids::refine, 1.3f);
    setPlain (Ids::blend, 0.3f);
    setPlain (Ids::levelA, -6.0f);
    setPlain (Ids::tiltB, 2.5f);
    setPlain (Ids::postTilt, -2.0f);
    setPlain (Ids::harshOctaves, 2.0f);
    setPlain (Ids::palmMuteOn, 1.0f);
    setPlain (Ids::tiltLink, 1.0f);
    setPlain (Ids::guitarEq150, 6.0f);
    setPlain (Ids::guitarEq6k, -12.0f);
    publishGainReduction (processor, 6.0f); // lights 11 of the 22 meter cells

    for (const auto& c : cases)
    {
        if (editor->isLightTheme() != c.light)
            editor->themeButton.triggerClick();

        setPlain (Ids::postMode, c.post ? 1.0f : 0.0f);
        editor->setPostSectionExpanded (true);
        editor->setSize (c.width, c.width);

        if (! c.expanded)
            editor->setPostSectionExpanded (false);

        pump (20);
        editor->timerCallback();

        const auto name = juce::String (c.light ? "light" : "dark") + (c.post ? "-post" : "-ir")
                        + (c.expanded ? "-expanded-" : "-collapsed-") + juce::String (c.width) + ".png";
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        pixels::save (image, snapshotFolder().getChildFile (name));

        const float s = (float) c.width / 1000.0f;
        const auto at = [&image, s] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * s), juce::roundToInt (y * s)); };
        const auto skin = [&c] (juce::uint32 dark, juce::uint32 light) { return juce::Colour (c.light ? light : dark); };
        const auto expectColour = [&name] (juce::Colour got, juce::Colour expected, const char* where, int tolerance = 0)
        {
            EXPECT_TRUE (pixels::near (got, expected, tolerance)) << name << ", " << where << ": " << pixels::hex (got)
                                                                  << " instead of " << pixels::hex (expected);
        };

        EXPECT_EQ (image.getHeight(), c.expanded ? c.width : juce::roundToInt ((float) c.width * 0.64f)) << name;

        const auto background = skin (0xff11171d, 0xffdfe4e7);
        const auto panel = skin (0xff171d24, 0xffeef2f4);

        expectColour (at (900, 100), background, "background beside the header");
        expectColour (at (200, 115), panel, "main panel above the IR A card");

        // The centre column, which POST mode covers with the main panel again.
        expectColour (at (398, 450), c.post ? panel : skin (0xff141b22, 0xffe5eaed), "centre column");

        // The EXPORT IR button is gone in POST mode; in IR mode its body, left
        // of its text, is near the skin's button colour.
        if (c.post)
            expectColour (at (864, 40), background, "where EXPORT IR is in IR mode");
        else
            expectColour (at (864, 40), skin (0xff131920, 0xffd7dee3), "EXPORT IR button", 24);

        if (! c.expanded)
            continue;

        expectColour (at (25, 700), panel, "lower panel");

        // A lit meter cell (the first) and an unlit one (the 21st), over the meter's box.
        const auto box = skin (0xff131920, 0xffd7dee3);
        const float cell = (226.0f - 63.0f) / 22.0f;
        expectColour (at (716.0f + cell / 2.0f, 811.0f), box.overlaidWith (juce::Colour (0xeb2793ff)), "lit meter cell", 3);
        expectColour (at (716.0f + 20.0f * (cell + 3.0f) + cell / 2.0f, 811.0f), skin (0xff2c3641, 0xff929ea7),
                      "unlit meter cell", 3);
        expectColour (at (850.0f, 827.0f), box, "meter box below its scale", 3);
    }
}
