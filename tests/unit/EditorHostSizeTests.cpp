// The editor at the sizes a host gives it. JUCE's VST3 wrapper hands a host's
// view size to the editor without asking the constrainer, so the tests set
// sizes directly, as the wrapper does.

#include "support/EditorHarness.h"
#include "support/Pixels.h"

#include "engine/Parameters.h"

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;
namespace Ids = hollvane::ParamIds;

namespace
{
    class EditorHostSize : public EditorTest
    {
    protected:
        /** A design rectangle where a grid of that scale and corner puts it. */
        static juce::Rectangle<int> placed (juce::Rectangle<int> design, float scale, juce::Point<int> origin)
        {
            const auto px = [scale] (int v) { return juce::roundToInt (scale * (float) v); };
            return juce::Rectangle<int> (px (design.getX()), px (design.getY()), px (design.getWidth()),
                                         px (design.getHeight())) + origin;
        }

        /** A left press and release at a window point, straight to the editor's
            handlers (the test screen is smaller than some of these windows). */
        void press (juce::Point<float> at, float dragToY = -1.0f)
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            const auto event = [&] (juce::Point<float> where, juce::ModifierKeys mods, bool dragged)
            {
                return juce::MouseEvent (source, where, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(),
                                         now, at, now, 1, dragged);
            };

            const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
            editor->mouseDown (event (at, left, false));

            if (dragToY >= 0.0f)
                editor->mouseDrag (event ({ at.x, dragToY }, left, true));

            editor->mouseUp (event (at, {}, dragToY >= 0.0f));
        }
    };

    struct ImposedSize
    {
        bool expanded;
        int width, height;
        float scale;               // worked by hand: the smaller of width / 1000 and height / grid height
        juce::Point<int> origin;   // the grid centred on what is left over
    };

    const ImposedSize imposedSizes[] = {
        { true, 1600, 1000, 1.0f, { 300, 0 } },
        { true, 1000, 1600, 1.0f, { 0, 300 } },
        { true, 1800, 1800, 1.8f, { 0, 0 } },
        { true, 500, 500, 0.5f, { 0, 0 } },
        { true, 1600, 934, 0.934f, { 333, 0 } },
        { false, 1600, 640, 1.0f, { 300, 0 } },
        { false, 900, 900, 0.9f, { 0, 162 } },
    };

    juce::String describe (const ImposedSize& c)
    {
        return juce::String (c.width) + " x " + juce::String (c.height) + (c.expanded ? " expanded" : " collapsed");
    }
} // namespace

TEST_F (EditorHostSize, AnImposedShapeKeepsTheWholeGridInViewAndThePressesOnIt)
{
    for (const auto& c : imposedSizes)
    {
        editor->setPostSectionExpanded (c.expanded);
        editor->setSize (c.width, c.height);
        editor->timerCallback();
        SCOPED_TRACE (describe (c));

        // The whole grid, and so every control shown, inside the window.
        const auto window = editor->getLocalBounds();
        const int gridHeight = c.expanded ? 1000 : 640;
        EXPECT_TRUE (window.contains (placed ({ 0, 0, 1000, gridHeight }, c.scale, c.origin)));

        for (const auto& [component, design] : editor->designLayout())
        {
            if (! component->isVisible())
                continue;

            EXPECT_EQ (component->getBounds(), placed (design, c.scale, c.origin)) << component->getName();
            EXPECT_TRUE (window.contains (component->getBounds())) << component->getBounds().toString();
        }

        EXPECT_TRUE (editor->collapseButton.isVisible());
        EXPECT_EQ (editor->exportIrPanel.getBounds(), window);
        EXPECT_EQ (editor->presetPanel.getBounds(), window);

        if (! c.expanded)
            continue;

        // A press on the 400 Hz node (design x 168) picks it, and a drag to
        // the bottom of its track (design y 782) takes it to -12 dB.
        setPlain (Ids::guitarEqLowMid, 0.0f);
        const auto at = [&c] (float x, float y) { return c.origin.toFloat() + juce::Point<float> (x, y) * c.scale; };

        HostLog log (processor);
        press (at (168.0f, 700.0f), at (0.0f, 782.0f).y);

        const int index = indexOf (processor, Ids::guitarEqLowMid);
        EXPECT_EQ (log.count (HostLog::Kind::begin, index), 1);
        EXPECT_EQ (log.count (HostLog::Kind::end, index), 1);
        EXPECT_FLOAT_EQ (plain (Ids::guitarEqLowMid), -12.0f);

        // Left of the graph (design x 30) picks nothing.
        HostLog none (processor);
        press (at (30.0f, 700.0f));
        EXPECT_TRUE (none.events.empty());
    }
}

TEST_F (EditorHostSize, EverySizeTheConstrainerGivesKeepsTheWidthsScale)
{
    auto& rules = *editor->getConstrainer();
    const auto layout = editor->designLayout();

    for (const bool expanded : { true, false })
    {
        editor->setPostSectionExpanded (expanded);

        // A host that drags the right edge (the height follows the width),
        // then one that drags the bottom edge (the width follows the height).
        for (const bool byWidth : { true, false })
        {
            for (int size = 600; size <= 1600; ++size)
            {
                const auto old = editor->getBounds();
                rules.setBoundsForComponent (editor.get(), byWidth ? old.withWidth (size) : old.withHeight (size),
                                             false, false, ! byWidth, byWidth);

                const float scale = (float) editor->getWidth() / 1000.0f;

                for (const auto& [component, design] : layout)
                {
                    const auto expected = placed (design, scale, {});

                    if (component->getBounds() != expected)
                    {
                        ADD_FAILURE() << editor->getWidth() << " x " << editor->getHeight() << ": "
                                      << component->getBounds().toString() << " instead of " << expected.toString();
                        return;
                    }
                }
            }
        }
    }
}

TEST_F (EditorHostSize, SnapshotsOfImposedShapesShowTheWholeEditor)
{
    const auto folder = juce::File (HOLLVANE_SNAPSHOT_FOLDER);

    for (const auto& c : { imposedSizes[0], imposedSizes[1] })
    {
        editor->setSize (c.width, c.height);
        editor->timerCallback();

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        pixels::save (image, folder.getChildFile ("imposed-" + juce::String (c.width) + "x" + juce::String (c.height) + ".png"));

        // The background left and right of (or above and below) the grid,
        // and the footer's line (design y 960, from x 28 to 972) in view.
        const auto at = [&] (float x, float y)
        {
            const auto p = c.origin.toFloat() + juce::Point<float> (x, y) * c.scale;
            return image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
        };

        const auto background = juce::Colour (0xff11171d);
        const auto margin = c.origin / 2;
        EXPECT_TRUE (pixels::near (image.getPixelAt (margin.x, margin.y), background, 0)) << describe (c);
        EXPECT_TRUE (pixels::near (image.getPixelAt (c.width - 1 - margin.x, c.height - 1 - margin.y), background, 0))
            << describe (c);
        EXPECT_TRUE (pixels::near (at (500.0f, 960.2f), juce::Colour (0xff44515f), 8)) << describe (c);
        EXPECT_TRUE (pixels::near (at (25.0f, 700.0f), juce::Colour (0xff171d24), 0)) << describe (c);
    }
}
