// The guitar-EQ graph under the mouse, sent through the window as the
// windowing system delivers it (with times, so double clicks are exactly
// those the test makes).

#include "support/EditorHarness.h"

#include "engine/Parameters.h"

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;
namespace Ids = hollvane::ParamIds;

namespace
{
    // The nodes' parameters in the graph's order.
    const char* const nodeIds[] = {
        Ids::guitarEqHp, Ids::guitarEq150, Ids::guitarEq250, Ids::guitarEqLowMid, Ids::guitarEq800,
        Ids::guitarEqMid, Ids::guitarEqPresence, Ids::guitarEq6k, Ids::guitarEqLp,
    };

    class EditorEqGraph : public EditorTest
    {
    protected:
        /** The node whose parameter a press-and-release opened a gesture on, or -1. */
        int nodeGestured (const HostLog& log)
        {
            for (int node = 0; node < 9; ++node)
                if (log.count (HostLog::Kind::begin, indexOf (processor, nodeIds[node])) > 0)
                    return node;

            return -1;
        }
    };

    using P = juce::Point<float>;
} // namespace

TEST_F (EditorEqGraph, APressPicksTheNearestNodeByX)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    struct Case { P at; int node; };
    const Case cases[] = {
        { { 78, 700 }, 0 },    // midway between HP and 150: the lower index
        { { 114, 700 }, 1 },   // midway between 150 and 250
        { { 40, 700 }, -1 },   // 20 from HP
        { { 42, 700 }, 0 },
        { { 60, 700 }, 0 },
        { { 240, 760 }, 5 },
        { { 330, 700 }, 7 },   // 18 from 6k, 18 from LP
        { { 366, 700 }, 8 },
        { { 367, 700 }, -1 },
        { { 378, 700 }, -1 },  // right of the panel
        { { 200, 795 }, 4 },   // on a label: only x counts
        { { 200, 670 }, 4 },   // the top of the panel, just below the GUITAR EQ button
        { { 200, 830 }, 4 },
        { { 200, 831 }, -1 },  // below it
        { { 35, 700 }, -1 },
    };

    for (const auto& c : cases)
    {
        HostLog log (processor);
        mouse.down (c.at);
        mouse.up (c.at);
        EXPECT_EQ (nodeGestured (log), c.node) << c.at.toString();

        if (c.node >= 0)
        {
            const int index = indexOf (processor, nodeIds[c.node]);
            EXPECT_EQ (log.count (HostLog::Kind::begin, index), 1) << c.at.toString();
            EXPECT_EQ (log.count (HostLog::Kind::end, index), 1) << c.at.toString();
            EXPECT_EQ (log.count (HostLog::Kind::change, index), 0) << "a click without a drag moves nothing";
        }
        else
        {
            EXPECT_TRUE (log.events.empty()) << c.at.toString();
        }
    }

    // Above the panel the GUITAR EQ button takes the presses; the graph's own
    // limit is there all the same.
    EXPECT_EQ (Editor::eqNodeAt ({ 200.0f, 669.9f }), -1);
    EXPECT_EQ (Editor::eqNodeAt ({ 200.0f, 670.0f }), 4);
    EXPECT_EQ (Editor::eqNodeAt ({ 377.9f, 700.0f }), -1);
    EXPECT_EQ (Editor::eqNodeAt ({ 36.0f, 700.0f }), -1);
}

TEST_F (EditorEqGraph, DraggingSetsTheNodeToTheMouseHeight)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    struct Case { int node; P from, to; float value; };
    const Case cases[] = {
        { 8, { 348, 740 }, { 348, 800 }, 4000.0f },    // LP to the bottom: its lowest frequency
        { 8, { 348, 740 }, { 348, 650 }, 16000.0f },
        { 0, { 60, 760 }, { 60, 688 }, 180.0f },       // HP to the top
        { 0, { 60, 700 }, { 60, 782 }, 40.0f },
        { 0, { 60, 700 }, { 60, 735 }, 110.0f },       // midway, linear in Hz
        { 1, { 96, 760 }, { 96, 600 }, 6.0f },         // above the tracks
        { 3, { 168, 700 }, { 168, 820 }, -12.0f },     // below them
        { 4, { 204, 700 }, { 204, 735 }, -3.0f },
        { 5, { 240, 760 }, { 150, 688 }, 6.0f },       // sideways onto another node: still the first
    };

    for (const auto& c : cases)
    {
        for (const auto* id : nodeIds)
            setPlain (id, processor.parameters.getParameter (id)->convertFrom0to1 (0.5f));

        HostLog log (processor);
        mouse.down (c.from);
        mouse.drag (c.from + P (0.0f, c.to.y > c.from.y ? 5.0f : -5.0f));
        mouse.drag (c.to);
        mouse.up (c.to);

        const int index = indexOf (processor, nodeIds[c.node]);
        EXPECT_NEAR (plain (nodeIds[c.node]), c.value, 0.002f) << "node " << c.node << " to " << c.to.toString();

        // One gesture for the whole press, every change inside it.
        EXPECT_EQ (log.count (HostLog::Kind::begin, index), 1) << "node " << c.node;
        EXPECT_EQ (log.count (HostLog::Kind::end, index), 1) << "node " << c.node;
        EXPECT_TRUE (log.changesInsideSingleGestures (index)) << "node " << c.node;

        for (int other = 0; other < 9; ++other)
        {
            if (other != c.node)
            {
                EXPECT_EQ (log.count (HostLog::Kind::change, indexOf (processor, nodeIds[other])), 0)
                    << "node " << other << " moved with node " << c.node;
            }
        }
    }
}

TEST_F (EditorEqGraph, ADragUnderThreePixelsChangesNothing)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);
    setPlain (Ids::guitarEqLowMid, 0.0f);

    const P press { 168, 700 };
    mouse.down (press);
    mouse.drag (press + P (0.0f, 2.0f));
    mouse.drag (press + P (2.0f, 2.0f)); // 2.83 px away
    EXPECT_EQ (plain (Ids::guitarEqLowMid), 0.0f);

    // From 3 px on, the node jumps to the mouse height.
    mouse.drag (press + P (0.0f, 3.0f));
    EXPECT_NEAR (plain (Ids::guitarEqLowMid), 18.0f * (782.0f - 703.0f) / 94.0f - 12.0f, 0.001f);

    // Once dragging, any move counts, even back to the press.
    mouse.drag (press);
    EXPECT_NEAR (plain (Ids::guitarEqLowMid), 18.0f * (782.0f - 700.0f) / 94.0f - 12.0f, 0.001f);
    mouse.up (press);
}

TEST_F (EditorEqGraph, AtAnyWidthTheGraphFollowsTheDesignGrid)
{
    editor->setSize (1500, 1500);
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    // Design (348, 700) drags LP; design y 782 is its bottom.
    mouse.down ({ 522.0f, 1050.0f });
    mouse.drag ({ 522.0f, 1173.0f });
    mouse.up ({ 522.0f, 1173.0f });
    EXPECT_EQ (plain (Ids::guitarEqLp), 4000.0f);

    // Design x 40 picks nothing at this width either.
    HostLog log (processor);
    mouse.down ({ 60.0f, 1050.0f });
    mouse.up ({ 60.0f, 1050.0f });
    EXPECT_TRUE (log.events.empty());
}

TEST_F (EditorEqGraph, ADoublePressResetsTheNodeInAGestureOfItsOwn)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    struct Case { int node; const char* id; float moved, reset; P at; };
    const Case cases[] = {
        { 0, Ids::guitarEqHp, 150.0f, 89.87f, { 60, 760 } },
        { 8, Ids::guitarEqLp, 12000.0f, 7886.0f, { 348, 700 } },
        { 5, Ids::guitarEqMid, 4.0f, -2.8136f, { 240, 800 } },
    };

    for (const auto& c : cases)
    {
        setPlain (c.id, c.moved);
        HostLog log (processor);

        mouse.doubleClick (c.at);

        EXPECT_NEAR (plain (c.id), c.reset, 0.01f) << c.id;

        // The first press's gesture, then the reset's own.
        const int index = indexOf (processor, c.id);
        EXPECT_EQ (log.count (HostLog::Kind::begin, index), 2) << c.id;
        EXPECT_EQ (log.count (HostLog::Kind::end, index), 2) << c.id;
        EXPECT_GE (log.count (HostLog::Kind::change, index), 1) << c.id;
        EXPECT_TRUE (log.changesInsideSingleGestures (index)) << c.id;
    }
}

TEST_F (EditorEqGraph, ARightPressOpensTheNodesPopupAndNoGesture)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);
    setPlain (Ids::guitarEqLp, 7886.0f);
    setPlain (Ids::guitarEqHp, 89.87f);
    setPlain (Ids::guitarEq250, -3.26f);

    struct Case { P at; Editor::ValueSlider Editor::* slider; const char* shown; const char* range; juce::Point<int> popup; };
    const Case cases[] = {
        { { 348, 700 }, &Editor::guitarEqLpSlider, "7.9", "4  ...  16", { 238, 574 } },       // kHz, one decimal
        { { 60, 760 }, &Editor::guitarEqHpSlider, "89.87", "40  ...  180", { 8, 634 } },       // Hz, no decimals; pushed right of the edge
        { { 132.4f, 700.6f }, &Editor::guitarEq250Slider, "-3.3", "-12  ...  6", { 22, 575 } }, // dB, one decimal
    };

    for (const auto& c : cases)
    {
        HostLog log (processor);
        mouse.down (c.at, true);
        mouse.up (c.at);

        EXPECT_TRUE (editor->valueEntryPanel.isVisible());
        EXPECT_EQ (editor->valueEntryTarget, &((*editor).*(c.slider)));
        EXPECT_EQ (editor->valueEntryPanel.valueEditor.getText(), c.shown);
        EXPECT_EQ (editor->valueEntryPanel.getRangeText(), c.range);
        EXPECT_EQ (editor->valueEntryPanel.getBounds(), juce::Rectangle<int> (c.popup.x, c.popup.y, 220, 118))
            << editor->valueEntryPanel.getBounds().toString();
        EXPECT_TRUE (log.events.empty()) << log.events.size() << " parameter events";

        if (&c != &cases[std::size (cases) - 1])
            editor->closeValueEntry(); // out of the way of the next press
    }

    // What is typed there goes to the node, in the popup's units.
    editor->valueEntryPanel.valueEditor.setText ("-7.5");
    editor->valueEntryPanel.setButton.triggerClick();
    pump (10);
    EXPECT_FLOAT_EQ (plain (Ids::guitarEq250), -7.5f);
}

TEST (EditorEqPopup, OpensCentredAboveTheCursorAndInsideTheWindow)
{
    struct Case { juce::Point<int> mouse; int width, height; juce::Point<int> popup; };
    const Case cases[] = {
        { { 500, 700 }, 1000, 1000, { 390, 574 } },
        { { 30, 60 }, 1000, 1000, { 8, 68 } },       // top-left corner: below the cursor
        { { 60, 134 }, 1000, 1000, { 8, 8 } },       // just room above
        { { 60, 133 }, 1000, 1000, { 8, 141 } },
        { { 995, 998 }, 1000, 1000, { 772, 872 } },  // bottom-right: 8 inside (W - 228)
        { { 699, 447 }, 700, 448, { 472, 321 } },
        { { 995, 1200 }, 1000, 1000, { 772, 874 } }, // beyond the bottom: H - 126
        { { 100, 100 }, 200, 100, { 8, 8 } },        // a window smaller than the popup
    };

    for (const auto& c : cases)
        EXPECT_EQ (Editor::popupBesideCursor (c.mouse, c.width, c.height), c.popup)
            << c.mouse.toString() << " in " << c.width << " x " << c.height;
}

TEST_F (EditorEqGraph, ClosingTheEditorMidDragEndsTheGesture)
{
    HostLog log (processor);

    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    pump (150);

    {
        PeerMouse mouse (*editor);
        mouse.down ({ 204, 700 });
        mouse.drag ({ 204, 760 });
    }

    closeEditor(); // with the button still down
    pump (20);

    const int index = indexOf (processor, Ids::guitarEq800);
    EXPECT_EQ (log.count (HostLog::Kind::begin, index), 1);
    EXPECT_EQ (log.count (HostLog::Kind::end, index), 1);
    EXPECT_TRUE (log.changesInsideSingleGestures (index));

    // Let the mouse go, so that the next window's presses are presses.
    juce::Component other;
    other.setSize (100, 100);
    const OnScreen otherShown (other);
    PeerMouse (other).up ({ 50.0f, 50.0f });
}

TEST_F (EditorEqGraph, NoNodeMovesOutsideTheGestureOfItsOwnPress)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    // A finished drag leaves nothing armed: a later press on the window that
    // picks no node, dragged across the graph, moves nothing and tells the
    // host nothing.
    for (const P elsewhere : { P { 39, 700 }, P { 900, 100 }, P { 200, 835 } })
    {
        mouse.down ({ 204, 700 });
        mouse.drag ({ 204, 760 });
        mouse.up ({ 204, 760 });
        const float after = plain (Ids::guitarEq800);

        HostLog log (processor);
        mouse.down (elsewhere);
        mouse.drag ({ 204, 690 });
        mouse.drag ({ 204, 780 });
        mouse.up ({ 204, 780 });

        EXPECT_EQ (plain (Ids::guitarEq800), after) << "a press at " << elsewhere.toString();
        EXPECT_TRUE (log.events.empty()) << log.events.size() << " parameter events after a press at " << elsewhere.toString();
    }

    // A double click ends with nothing armed: dragging on with its second
    // press still down leaves the node at its default, and every change the
    // host hears comes inside a gesture.
    struct Case { const char* id; P at; float reset; };
    const Case cases[] = {
        { Ids::guitarEqMid, { 240, 760 }, -2.8136f },
        { Ids::guitarEqLp, { 348, 700 }, 7886.0f },
    };

    for (const auto& c : cases)
    {
        setPlain (c.id, processor.parameters.getParameter (c.id)->convertFrom0to1 (0.9f));
        HostLog log (processor);

        mouse.doublePressHeld (c.at);
        mouse.drag (c.at + P (0.0f, 40.0f));
        mouse.drag ({ c.at.x, 690.0f });
        mouse.up ({ c.at.x, 690.0f });

        const int index = indexOf (processor, c.id);
        EXPECT_NEAR (plain (c.id), c.reset, 0.01f) << c.id;
        EXPECT_TRUE (log.changesInsideSingleGestures (index)) << c.id;
        EXPECT_EQ (log.count (HostLog::Kind::begin, index), 2) << c.id;
    }
}
