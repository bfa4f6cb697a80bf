/*
 * Implements the preset overlay declared in the header. The two show methods set the mode, title,
 * toggle states and which children are visible, then call resized to lay out that mode. The preset
 * rows are rebuilt from the stored name and file lists into rowContainer, which the viewport
 * scrolls. Row, tab and button clicks go out through the four function objects, each checked for
 * emptiness when it fires. paint and paintOverChildren both draw from paintedTexts.
 */
#include "ui/PresetPanel.h"

#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/Palette.h"

namespace hollvane
{

namespace
{
    void setToggle (juce::Button& button, bool on)
    {
        // Without notification the button sends no click message, so setting a state here never
        // re-enters selectTab or selectTarget.
        button.setToggleState (on, juce::dontSendNotification);
    }

    // Focus can only go to a field that is on screen; a panel opened in a
    // window that is not showing just skips it.
    void focusIfShowing (juce::Component& c)
    {
        if (c.isShowing())
            c.grabKeyboardFocus();
    }
} // namespace

PresetPanel::PresetPanel()
{
    // The overlay takes every click, also on its dimmed margin, so nothing
    // beneath it can be used while it is shown.
    setInterceptsMouseClicks (true, true);

    // False: the viewport must not delete rowContainer, which is a member of this panel.
    viewport.setViewedComponent (&rowContainer, false);
    // Vertical bar only; rows are a fixed 304 px wide and never need horizontal scrolling.
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    for (auto* button : { &factoryTabButton, &userTabButton, &slotAButton, &slotBButton, &saveButton, &closeButton })
        addAndMakeVisible (*button);

    // The four toggles are in no radio group: their clicks set all four states.
    for (auto* toggle : { &factoryTabButton, &userTabButton, &slotAButton, &slotBButton })
        toggle->setClickingTogglesState (true);

    // Matches the initial factoryTab = true and targetSlot = 0.
    setToggle (factoryTabButton, true);
    setToggle (slotAButton, true);

    recolourTextEditor (nameEditor);
    nameEditor.setFont (boldFont (15.0f));
    nameEditor.setJustification (juce::Justification::centredLeft);
    addAndMakeVisible (nameEditor);

    // Return goes through the SAVE button, so it gets the same trim and empty-name check in
    // requestSave.
    nameEditor.onReturnKey = [this] { saveButton.triggerClick(); };
    nameEditor.onEscapeKey = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // Clicking an already-on tab first toggles it off; selectTab then sets both tabs explicitly,
    // so FACTORY stays on.
    factoryTabButton.onClick = [this] { selectTab (true); };
    userTabButton.onClick = [this] { selectTab (false); };
    slotAButton.onClick = [this] { selectTarget (0); };
    slotBButton.onClick = [this] { selectTarget (1); };
    saveButton.onClick = [this] { requestSave(); };
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };
}

PresetPanel::~PresetPanel() = default;

void PresetPanel::showPresetList (const juce::StringArray& names, const juce::Array<juce::File>& files)
{
    saveMode = false;
    title = "PRESETS";
    statusText.clear();

    factoryNames = names;
    userPresetFiles = files;

    factoryTab = true;
    targetSlot = 0;
    setToggle (factoryTabButton, true);
    setToggle (userTabButton, false);
    setToggle (slotAButton, true);
    setToggle (slotBButton, false);

    // Must follow the factoryTab reset, since the rows built depend on the tab.
    rebuildPresetRows();

    // Also brings back the slot buttons that selectTab(false) may have hidden earlier.
    for (auto* shown : std::initializer_list<juce::Component*> { &factoryTabButton, &userTabButton, &slotAButton, &slotBButton, &viewport })
        shown->setVisible (true);

    nameEditor.setVisible (false);
    saveButton.setVisible (false);
    closeButton.setButtonText ("CLOSE");

    setVisible (true);
    toFront (true);
    // Called directly because the panel's size may not change, and only resized places the
    // children for the new mode.
    resized();
    repaint();
}

void PresetPanel::showSaveMode()
{
    saveMode = true;
    title = "SAVE PRESET";
    statusText.clear();

    for (auto* hidden : std::initializer_list<juce::Component*> { &factoryTabButton, &userTabButton, &slotAButton, &slotBButton, &viewport })
        hidden->setVisible (false);

    nameEditor.setVisible (true);
    saveButton.setVisible (true);
    closeButton.setButtonText ("CANCEL");

    // The name is cleared each time, so a cancelled entry is not offered again.
    nameEditor.clear();

    setVisible (true);
    toFront (true);
    resized();
    repaint();
    // Comes after setVisible and toFront, since focusIfShowing only grabs focus once the field is
    // on screen.
    focusIfShowing (nameEditor);
}

void PresetPanel::setStatus (const juce::String& text)
{
    statusText = text;
    repaint();
}

void PresetPanel::selectTab (bool factory)
{
    factoryTab = factory;
    setToggle (factoryTabButton, factory);
    setToggle (userTabButton, ! factory);
    // The LOAD TO target is shown only with factory presets; user rows load without a slot.
    slotAButton.setVisible (factory);
    slotBButton.setVisible (factory);
    rebuildPresetRows();
    // The viewport is taller on the USER tab, where no slot row sits above it.
    resized();
    repaint();
}

void PresetPanel::selectTarget (int slot)
{
    targetSlot = slot;
    setToggle (slotAButton, slot == 0);
    setToggle (slotBButton, slot != 0);
}

void PresetPanel::requestSave()
{
    // A name of only spaces trims to empty and is ignored.
    const auto name = nameEditor.getText().trim();

    if (name.isNotEmpty() && onSave != nullptr)
        onSave (name);
}

void PresetPanel::rebuildPresetRows()
{
    // Deleting the old buttons also takes them out of rowContainer before new ones are added.
    rows.clear (true);
    rows.minimiseStorageOverheads();

    int y = 0;

    const auto addRow = [this, &y] (const juce::String& text) -> PresetButton&
    {
        auto* row = rows.add (std::make_unique<PresetButton> (text));
        rowContainer.addAndMakeVisible (row);
        // Row i sits at y = i × 35 and is 30 px high, leaving a 5 px gap; three rows end with y at
        // 105.
        row->setBounds (0, y, rowWidth, rowHeight);
        y += rowPitch;
        return *row;
    };

    if (factoryTab)
    {
        for (int i = 0; i < factoryNames.size(); ++i)
        {
            auto& row = addRow (factoryNames[i]);
            row.setTooltip ("Built-in Ondrel factory preset");

            // The target is read when the row is clicked, not when it was built.
            row.onClick = [this, i]
            {
                if (onFactoryPresetChosen != nullptr)
                    onFactoryPresetChosen (i, targetSlot);
            };
        }
    }
    else if (userPresetFiles.isEmpty())
    {
        // A disabled placeholder row that cannot be clicked.
        addRow ("NO USER PRESETS").setEnabled (false);
    }
    else
    {
        for (const auto& file : userPresetFiles)
        {
            auto& row = addRow (file.getFileNameWithoutExtension());
            row.setTooltip ("User preset with embedded IR");
            // The file is captured by value, so the callback still has it after the list is
            // replaced.
            row.onClick = [this, file]
            {
                if (onUserPresetChosen != nullptr)
                    onUserPresetChosen (file);
            };
        }
    }

    // With no factory names y stays 0, and the container is kept 1 px high instead of empty.
    rowContainer.setSize (rowWidth, std::max (1, y));
    // Each rebuild starts scrolled to the top.
    viewport.setViewPosition (0, 0);
}

juce::Rectangle<float> PresetPanel::boxBounds() const noexcept
{
    return overlayBoxBounds (*this, boxWidth, boxHeight());
}

std::vector<PresetPanel::PaintedText> PresetPanel::paintedTexts() const
{
    const auto box = boxBounds();
    const int x = juce::roundToInt (box.getX());
    const int y = juce::roundToInt (box.getY());
    const auto caption = themeColour (skin::dim);

    std::vector<PaintedText> texts;
    // Texts are positioned from the box's rounded top-left corner.
    texts.push_back ({ title, { x, y + 12, boxWidth, 28 }, themeColour (skin::text), 16.0f });

    if (! saveMode && factoryTab)
        texts.push_back ({ "LOAD TO", { x, y + 80, boxWidth, 16 }, caption, 9.0f });

    if (saveMode)
        texts.push_back ({ "ALL SETTINGS + LOADED IR A/B", { x, y + 40, boxWidth, 16 }, caption, 9.5f });

    // The status line's top lies over the list's bottom edge: drawn beneath
    // the list, a failure would be hidden behind a full list's last row.
    if (statusText.isNotEmpty())
        texts.push_back ({ statusText, { x + 18, y + boxHeight() - 58, 324, 16 }, juce::Colour (skin::warning), 9.0f,
                           juce::Justification::centred, true, true });

    return texts;
}

void PresetPanel::paint (juce::Graphics& g)
{
    const SkinScope skinInUse (*this);

    // The scroll bars take the skin's colours as they are drawn. Stock
    // scroll bars read only their own colours, so they get them too.
    const std::pair<int, juce::Colour> scrollColours[] = {
        { juce::ScrollBar::backgroundColourId, themeColour (skin::overlayBox) },
        { juce::ScrollBar::trackColourId, juce::Colour (lightThemeActive ? skin::lightScrollTrack : skin::track) },
        { juce::ScrollBar::thumbColourId, juce::Colour (skin::scrollThumb) },
    };

    // Each colour is set on the viewport and on both of its scroll bars.
    for (const auto& [id, colour] : scrollColours)
    {
        viewport.setColour (id, colour);
        viewport.getVerticalScrollBar().setColour (id, colour);
        viewport.getHorizontalScrollBar().setColour (id, colour);
    }

    paintOverlayBox (g, boxBounds());
    // Both paint passes take the same list and differ only in this last flag.
    drawPaintedTexts (g, paintedTexts(), false);
}

void PresetPanel::paintOverChildren (juce::Graphics& g)
{
    const SkinScope skinInUse (*this);
    drawPaintedTexts (g, paintedTexts(), true);
}

void PresetPanel::resized()
{
    const int h = boxHeight();
    // With an 800 px wide panel the box starts at (800 − 360) / 2 = 220.
    const int bx = (getWidth() - boxWidth) / 2;
    const int by = (getHeight() - h) / 2;

    // Save mode places only its three children and returns; the tabs and list are hidden.
    if (saveMode)
    {
        nameEditor.setBounds (bx + 26, by + 68, 308, 32);
        closeButton.setBounds (bx + 26, by + 136, 96, 26);
        saveButton.setBounds (bx + 238, by + 136, 96, 26);
        return;
    }

    factoryTabButton.setBounds (bx + 24, by + 48, 148, 28);
    userTabButton.setBounds (bx + 188, by + 48, 148, 28);

    if (factoryTab)
    {
        slotAButton.setBounds (bx + 84, by + 98, 88, 26);
        slotBButton.setBounds (bx + 188, by + 98, 88, 26);
        // 286 px shows about eight rows at the 35 px pitch; the width is 312 against 304 px rows,
        // leaving 8 px for the scroll bar.
        viewport.setBounds (bx + 24, by + 136, 312, 286);
    }
    else
    {
        viewport.setBounds (bx + 24, by + 88, 312, 334);
    }

    // CLOSE sits at the same place on both tabs.
    closeButton.setBounds (bx + 132, by + 436, 96, 24);
}

} // namespace hollvane
