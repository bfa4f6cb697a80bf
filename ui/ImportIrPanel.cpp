/*
 * Builds the export overlay's fields and buttons, forwards each button to the panel's function
 * objects, and carries out the three actions the editor wires to them. showExportIrPanel fills
 * both fields and shows the panel, browseExportFolder replaces the folder field through the dialog
 * seam's chooser, and saveExportIr turns the two field texts into a target file, checks it and
 * asks the processor to render into it. The status text is shared by all three: it is cleared on
 * show and on a chosen folder, set by each failed check, and handed to paint through paintedTexts.
 * resized places the children at fixed offsets from the same centred box that paint draws.
 */
#include "ui/ImportIrPanel.h"

#include "engine/Presets.h"
#include "engine/Processor.h"
#include "ui/DialogSeam.h"
#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/Palette.h"

namespace hollvane
{

ImportIrPanel::ImportIrPanel()
{
    for (auto* field : { &fileNameEditor, &folderEditor })
    {
        recolourTextEditor (*field);
        field->setFont (boldFont (13.0f));
    }

    for (auto* button : { &browseButton, &saveButton, &cancelButton })
        recolourTextButton (*button);

    for (auto* child : std::initializer_list<juce::Component*> { &fileNameEditor, &folderEditor, &browseButton, &saveButton, &cancelButton })
        addAndMakeVisible (child);

    // Skips an empty function object, so a button pressed before the editor has wired it does
    // nothing.
    const auto call = [] (const std::function<void()>& f)
    {
        if (f != nullptr)
            f();
    };

    browseButton.onClick = [this, call] { call (onBrowse); };
    saveButton.onClick = [this, call] { call (onSave); };
    cancelButton.onClick = [this, call] { call (onCancel); };

    setWantsKeyboardFocus (true);
}

ImportIrPanel::~ImportIrPanel() = default;

void ImportIrPanel::setStatus (const juce::String& text)
{
    statusText = text;
    repaint();
}

void ImportIrPanel::clearStatus()
{
    // An empty status makes paintedTexts leave out the status line.
    setStatus ({});
}

juce::File ImportIrPanel::documentsFolder()
{
    // Windows always names a Documents folder; elsewhere it may be missing,
    // and the home folder is the nearest place the user knows.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (documents.isDirectory())
        return documents;

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // When neither folder exists the result is an empty File, whose empty path then fails the
    // folder check in saveExportIr.
    return home.isDirectory() ? home : juce::File();
}

juce::File ImportIrPanel::folderFromText (const juce::String& text)
{
    const auto path = text.trim();
    // Trimming first keeps surrounding spaces from making an absolute path look relative; a
    // relative or blank text gives an empty File, which isDirectory rejects.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::String ImportIrPanel::exportFileName (const juce::String& typedName)
{
    // A typed name that is blank, or has no legal characters left, comes out empty here and is
    // refused before any extension is added.
    auto name = juce::File::createLegalFileName (typedName.trim());

    if (name.isEmpty())
        return {};

    // JUCE caps the name at 128 characters, which in multi-byte characters
    // can still pass the file system's limit in bytes.
    auto extension = juce::String (".wav");

    // The user's own spelling of the extension is kept: "Room.WAV" splits into "Room" and ".WAV",
    // while "Room" becomes "Room" plus ".wav".
    if (name.endsWithIgnoreCase (extension))
    {
        extension = name.getLastCharacters (extension.length());
        name = name.dropLastCharacters (extension.length());
    }

    // The stem gets whatever maxFileNameBytes leaves after the extension's UTF-8 bytes, 4 for
    // ".wav", so only the stem is ever shortened.
    return cutToBytes (name, maxFileNameBytes - (int) extension.getNumBytesAsUTF8()) + extension;
}

void ImportIrPanel::showExportIrPanel (const HollvaneAudioProcessor& processor)
{
    // Slot 0's browse folder; a missing folder falls back to Documents or home.
    auto folder = processor.getIrBrowseFolder (0);

    if (! folder.isDirectory())
        folder = documentsFolder();

    fileNameEditor.setText ("Hollvane IR", false);
    folderEditor.setText (folder.getFullPathName(), false);

    clearStatus();
    setVisible (true);
    toFront (true);

    // Focus can only go to a component that is on screen, so it is asked for only then.
    if (fileNameEditor.isShowing())
        fileNameEditor.grabKeyboardFocus();

    // Typing replaces the default name.
    fileNameEditor.selectAll();
}

void ImportIrPanel::browseExportFolder (DialogSeam& dialogs)
{
    // Starts from what the user typed, so a folder entered by hand opens in the chooser.
    auto start = folderFromText (folderEditor.getText());

    if (! start.isDirectory())
        start = documentsFolder();

    const ChooserRequest request { "Choose folder for Hollvane IR", start, {},
                                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                   true };

    // The panel may be deleted before the chooser answers; the SafePointer then reads null and the
    // answer is dropped.
    dialogs.openChooser (request, [panel = juce::Component::SafePointer<ImportIrPanel> (this)] (const juce::File& chosen)
    {
        // A cancel arrives as an empty File, which is not a directory, so it changes nothing.
        if (panel == nullptr || ! chosen.isDirectory())
            return;

        panel->folderEditor.setText (chosen.getFullPathName(), false);
        panel->clearStatus();
    });
}

void ImportIrPanel::saveExportIr (HollvaneAudioProcessor& processor)
{
    const auto name = exportFileName (fileNameEditor.getText());
    const auto folder = folderFromText (folderEditor.getText());

    // The name is checked before the folder, so with both wrong the status asks for the name.
    if (name.isEmpty())
    {
        setStatus ("ENTER FILE NAME");
        return;
    }

    if (! folder.isDirectory())
    {
        setStatus ("SAVE FOLDER DOES NOT EXIST");
        return;
    }

    // Nothing is ever overwritten from here. The name is taken as it stands:
    // getChildFile would read a leading "~" as the home folder.
    const auto target = fileDirectlyIn (folder, name);

    // An empty File back means no file could be formed in that folder from this name.
    if (target == juce::File())
    {
        setStatus ("COULD NOT SAVE IR");
        return;
    }

    if (target.existsAsFile())
    {
        setStatus ("FILE ALREADY EXISTS - CHOOSE ANOTHER NAME");
        return;
    }

    // SAVE IR is disabled for the render and re-enabled whatever exportIr returns.
    saveButton.setEnabled (false);
    setStatus ("RENDERING...");

    juce::String error;
    const bool ok = processor.exportIr (target, &error);

    saveButton.setEnabled (true);

    // On success the panel hides with "RENDERING..." still as its status; the next
    // showExportIrPanel clears it.
    if (ok)
        setVisible (false);
    else
        setStatus (error.isNotEmpty() ? error : juce::String ("COULD NOT SAVE IR"));
}

juce::Rectangle<float> ImportIrPanel::boxBounds() const noexcept
{
    return overlayBoxBounds (*this, boxWidth, boxHeight);
}

// Every area is an offset from the box's rounded top-left corner, so the texts move with the
// centred box.
std::vector<ImportIrPanel::PaintedText> ImportIrPanel::paintedTexts() const
{
    const auto box = boxBounds();
    const int x = juce::roundToInt (box.getX());
    const int y = juce::roundToInt (box.getY());
    const auto caption = themeColour (skin::dim);
    const auto centred = juce::Justification (juce::Justification::centred);
    const auto label = juce::Justification (juce::Justification::centredLeft);

    std::vector<PaintedText> texts {
        { "EXPORT IR", { x, y + 12, boxWidth, 28 }, themeColour (skin::text), 16.0f, centred, false },
        { "STATIC CHAIN TO WAV  |  PALM MUTE EXCLUDED", { x, y + 40, boxWidth, 16 }, caption, 9.5f, centred, false },
        { "FILE NAME", { x + 26, y + 66, 120, 14 }, caption, 9.0f, label, false },
        { "SAVE TO", { x + 26, y + 118, 120, 14 }, caption, 9.0f, label, false },
    };

    // Only this entry is fitted and marked overChildren.
    if (statusText.isNotEmpty())
        texts.push_back ({ statusText, { x + 18, y + 200, 344, 16 }, juce::Colour (skin::warning), 9.0f, centred, true });

    return texts;
}

void ImportIrPanel::paint (juce::Graphics& g)
{
    const SkinScope skinInUse (*this);

    paintOverlayBox (g, boxBounds());
    // Passing false draws the entries with overChildren false, here the four labels.
    drawPaintedTexts (g, paintedTexts(), false);
}

void ImportIrPanel::resized()
{
    // Integer division centres the controls; a panel 800 wide puts them at ox 210.
    const int ox = (getWidth() - boxWidth) / 2;
    const int oy = (getHeight() - boxHeight) / 2;

    fileNameEditor.setBounds (ox + 26, oy + 82, 328, 28);
    folderEditor.setBounds (ox + 26, oy + 134, 248, 28);
    browseButton.setBounds (ox + 282, oy + 134, 72, 28);
    cancelButton.setBounds (ox + 26, oy + 220, 96, 26);
    saveButton.setBounds (ox + 258, oy + 220, 96, 26);
}

} // namespace hollvane
