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
        { false, false, false, 1000 }, { true, true, false, 1000 },
        { false, false, true, 700 }, { true, false, true, 1500 }, { false, true, false, 1500 },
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
        const auto at = [&image, s] (int x, int y) { return image.getPixelAt (juce::roundToInt ((float) x * s), juce::roundToInt ((float) y * s)); };
        const juce::Colour background (c.light ? 0xffdfe4e7 : 0xff11171d);

        EXPECT_EQ (image.getHeight(), c.expanded ? c.width : juce::roundToInt ((float) c.width * 0.64f)) << name;

        // Flat background: beside the header, and where POST mode hides the LEVEL A knob.
        EXPECT_EQ (at (900, 100), background) << name << " " << pixels::hex (at (900, 100));
        EXPECT_EQ (at (145, 549) == background, c.post) << name << " " << pixels::hex (at (145, 549));

        // The EXPORT IR button is gone in POST mode; in IR mode its body, left
        // of its text, is near the skin's button colour.
        const auto exportButton = at (864, 40);
        EXPECT_EQ (exportButton == background, c.post) << name;

        if (! c.post)
        {
            EXPECT_TRUE (pixels::near (exportButton, juce::Colour (c.light ? 0xffd7dee3 : 0xff131920), 24))
                << name << " " << pixels::hex (exportButton);
        }
    }
}
