#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the editor's parts lie on its design grid, as the layout table
    gives them: what the desktop tests press (at the design size, 1000 x
    1000, a design unit is a pixel) and what picture tests read. Boxes of the
    overlays are centred in the window, so their parts are given from the
    box's corner. */
namespace design
{
    // The IR slot cards' corners, the row of their < and > arrows, and a
    // point well inside a card (from its corner) where a drop or a press lands.
    inline constexpr juce::Point<int> cardA { 40, 132 }, cardB { 625, 132 };
    inline constexpr int arrowRowY = cardA.y + 290;
    inline constexpr juce::Point<int> inCard { 160, 150 };

    /** A card's status dot, from the card's corner. */
    inline constexpr juce::Point<int> statusDot { 310, 30 };

    // The header buttons, at their centres.
    inline constexpr juce::Point<int> presetsButton { 226, 40 }, exportIrButton { 912, 40 };

    /** An overlay box of the given size centred in a window of the design size. */
    constexpr juce::Point<int> boxCorner (int width, int height) { return { (1000 - width) / 2, (1000 - height) / 2 }; }

    // The EXPORT IR box (380 x 262) and its SAVE IR and CANCEL buttons.
    inline constexpr auto exportBox = boxCorner (380, 262);
    inline constexpr juce::Point<int> exportSave = exportBox + juce::Point<int> { 306, 233 },
                                      exportCancel = exportBox + juce::Point<int> { 74, 233 };

    // The preset list's box (360 x 470): its slot B choice and its rows, 35 apart.
    inline constexpr auto presetBox = boxCorner (360, 470);
    inline constexpr juce::Point<int> presetSlotB = presetBox + juce::Point<int> { 232, 111 },
                                      presetFirstRow = presetBox + juce::Point<int> { 176, 151 };
    inline constexpr int presetRowPitch = 35;
} // namespace design
