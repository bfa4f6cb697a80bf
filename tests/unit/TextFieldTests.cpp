// The text fields of the editor's panels (EXPORT IR's name and folder, SAVE
// PRESET's name, the exact-value popup): keys reach the field the user
// clicked into however the window got its focus back, and text already in a
// field follows a change of skin.
//
// The focus cases replay, with JUCE's public calls, what a host on X does
// when the user comes back to the plug-in's window from another one: the
// window's peer forgets the focus (handleFocusLoss), the click gives the
// field the focus, then the window system's news that the window has the
// focus again arrives (handleFocusGain).

#include "support/EditorHarness.h"
#include "support/FreshHome.h"
#include "support/Panels.h"
#include "support/Pixels.h"

#include <functional>

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;

namespace
{
    /** One of the editor's text fields, how the user opens it, and what
        else in the window may have had the focus before the user left it. */
    struct Field
    {
        const char* name;
        std::function<void (Editor&)> open;
        std::function<juce::TextEditor& (Editor&)> field;
        std::function<juce::Component& (Editor&)> lastHolder;
    };

    juce::TextEditor& exportField (Editor& e, size_t index)
    {
        return *panels::allOfType<juce::TextEditor> (e.exportIrPanel).at (index);
    }

    const Field fields[] = {
        { "EXPORT IR name", [] (Editor& e) { panels::click (e.exportIrButton); },
          [] (Editor& e) -> juce::TextEditor& { return exportField (e, 0); },
          [] (Editor& e) -> juce::Component& { return panels::buttonShowing (e.exportIrPanel, "BROWSE"); } },
        { "EXPORT IR folder", [] (Editor& e) { panels::click (e.exportIrButton); },
          [] (Editor& e) -> juce::TextEditor& { return exportField (e, 1); },
          [] (Editor& e) -> juce::Component& { return e.refineSlider; } },
        { "SAVE PRESET name", [] (Editor& e) { panels::click (e.savePresetButton); },
          [] (Editor& e) -> juce::TextEditor& { return *panels::allOfType<juce::TextEditor> (e.presetPanel).at (0); },
          [] (Editor& e) -> juce::Component& { return panels::buttonShowing (e.presetPanel, "SAVE"); } },
        { "exact value", [] (Editor& e) { e.openValueEntry (e.levelBSlider); },
          [] (Editor& e) -> juce::TextEditor& { return e.valueEntryPanel.valueEditor; },
          [] (Editor& e) -> juce::Component& { return e.levelASlider; } },
    };

    /** Counts how often JUCE announces the focus on another component than
        the one it announced last, while it lives. */
    struct FocusMoves : private juce::FocusChangeListener
    {
        FocusMoves() { juce::Desktop::getInstance().addFocusChangeListener (this); }
        ~FocusMoves() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

        int count = 0;

    private:
        void globalFocusChanged (juce::Component* focused) override
        {
            count += focused != last ? 1 : 0;
            last = focused;

        }

        juce::Component* last = juce::Component::getCurrentlyFocusedComponent();
    };

    class TextFields : public EditorTest
    {
    protected:
        void SetUp() override
        {
            if (! panels::windowManagerRunning())
                GTEST_SKIP() << "needs a display with a window manager";

            editor->setTopLeftPosition (40, 40);
            ASSERT_TRUE (panels::showFocusedOnScreen (*editor));
        }

        void TearDown() override
        {
            if (editor != nullptr && editor->isOnDesktop())
                editor->removeFromDesktop();
        }

        juce::ComponentPeer& peer() { return *editor->getPeer(); }

        /** The user leaves the window (after `holder` last had the focus),
            comes back with a click into the field (or the panel gives the
            field the focus), and the window system's FocusIn arrives. */
        void comeBackInto (juce::TextEditor& field, juce::Component& holder, bool byClick)
        {
            ASSERT_TRUE (peer().isFocused()) << "the window does not have the window system's focus";
            holder.grabKeyboardFocus();
            ASSERT_TRUE (holder.hasKeyboardFocus (false));

            peer().handleFocusLoss();

            if (byClick)
            {
                const auto centre = mouse.centreOf (field);
                mouse.down (centre);
                mouse.up (centre);
            }
            else
            {
                field.grabKeyboardFocus();
            }

            ASSERT_TRUE (field.hasKeyboardFocus (false)) << "the field did not take the focus";

            peer().handleFocusGain();
            panels::flushMessages();
        }

        /** A key typed on the window goes where the window sends it. */
        void typeOnWindow (juce::juce_wchar character)
        {
            peer().handleKeyPress (juce::KeyPress ((int) character, juce::ModifierKeys(), character));
        }

        FreshHome home;
        PeerMouse mouse { *editor };
    };
} // namespace

//==============================================================================
TEST_F (TextFields, KeysReachTheFieldClickedIntoWhenTheWindowComesBack)
{
    for (const auto& f : fields)
    {
        for (const bool byClick : { true, false })
        {
            SCOPED_TRACE (juce::String (f.name) + (byClick ? ", clicked" : ", focused by its panel"));

            f.open (*editor);
            auto& field = f.field (*editor);
            ASSERT_TRUE (field.isShowing());

            comeBackInto (field, f.lastHolder (*editor), byClick);

            EXPECT_TRUE (field.hasKeyboardFocus (false));

            field.setText ("cab", false);
            field.setCaretPosition (3);
            typeOnWindow ('7');
            EXPECT_EQ (field.getText(), "cab7");

            peer().handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
            peer().handleKeyPress (juce::KeyPress (juce::KeyPress::backspaceKey));
            EXPECT_EQ (field.getText(), "ca");

            for (auto* panel : std::initializer_list<juce::Component*> { &editor->exportIrPanel, &editor->presetPanel,
                                                                          &editor->valueEntryPanel })
                panel->setVisible (false);

            panels::flushMessages();
        }
    }
}

TEST_F (TextFields, TheTwoExportFieldsTakeTheFocusInTurnAndThenKeepIt)
{
    fields[0].open (*editor);
    auto& name = exportField (*editor, 0);
    auto& folder = exportField (*editor, 1);

    // Each time, the field the window remembers is the other one.
    comeBackInto (name, editor->refineSlider, true);
    ASSERT_TRUE (name.hasKeyboardFocus (false));

    for (auto* field : { &folder, &name, &folder })
    {
        auto& other = field == &name ? folder : name;
        comeBackInto (*field, other, true);

        EXPECT_TRUE (field->hasKeyboardFocus (false)) << (field == &name ? "name" : "folder");

        // Settled. Fields taking the focus from each other would move it on
        // every turn of the message loop, hundreds of times here; the window
        // system may hand the window the focus once more meanwhile, which
        // puts the remembered field back and the clicked one takes it back.
        const FocusMoves moves;
        pump (300);
        panels::flushMessages();
        EXPECT_LT (moves.count, 10) << "the fields take the focus from each other";
        EXPECT_TRUE (field->hasKeyboardFocus (false));
    }

    folder.setText ("/home/player/IRs", false);
    folder.setCaretPosition (folder.getTotalNumChars());
    typeOnWindow ('/');
    EXPECT_EQ (folder.getText(), "/home/player/IRs/");
    EXPECT_EQ (name.getText(), "Hollvane IR");
}

TEST_F (TextFields, AFieldLeavesTheFocusWithAWindowTheUserWentTo)
{
    juce::Component elsewhere;
    elsewhere.setBounds (1200, 40, 300, 200);
    elsewhere.addToDesktop (0);
    elsewhere.setVisible (true);
    pump (150);
    ASSERT_TRUE (panels::showFocusedOnScreen (*editor));

    fields[0].open (*editor);
    auto& name = exportField (*editor, 0);

    // The click's FocusIn has put the knob back, and before JUCE tells
    // anyone of it the user is already in the other window.
    editor->refineSlider.grabKeyboardFocus();
    peer().handleFocusLoss();
    name.grabKeyboardFocus();
    peer().handleFocusGain();

    elsewhere.toFront (true);
    ASSERT_TRUE (elsewhere.getPeer()->isFocused());

    panels::flushMessages();
    pump (200);

    EXPECT_TRUE (elsewhere.getPeer()->isFocused());
    EXPECT_FALSE (peer().isFocused());

    // Back in the plug-in's window, a click on the box (which takes the
    // focus itself) leaves the focus there: the field gave up its claim
    // when the user left.
    ASSERT_TRUE (panels::showFocusedOnScreen (*editor));
    panels::flushMessages();
    const auto box = editor->exportIrPanel.boxBounds();
    const juce::Point<float> title { box.getCentreX(), box.getY() + 20.0f };
    mouse.down (title);
    mouse.up (title);
    panels::flushMessages();
    pump (100);
    EXPECT_TRUE (editor->exportIrPanel.hasKeyboardFocus (false));
    EXPECT_FALSE (name.hasKeyboardFocus (false));

    elsewhere.removeFromDesktop();
}

//==============================================================================
TEST (TextFieldSkins, TextAlreadyInEveryFieldTakesTheNewSkinsColour)
{
    const FreshHome home;
    const panels::DarkSkinAfterwards darkSkin;
    TempFolder commonData;
    HollvaneAudioProcessor processor { commonData.get() };

    // The text colour of each skin; the other skin's is hardly readable on
    // this skin's field (near-white on pale grey, dark on dark).
    const juce::Colour darkText (0xffedf2f7), lightText (0xff172029);

    for (const auto& f : fields)
    {
        for (const bool toLight : { true, false })
        {
            SCOPED_TRACE (juce::String (f.name) + (toLight ? ", dark to light" : ", light to dark"));

            HollvaneAudioProcessorEditor editor (processor);
            panels::setSkin (editor, ! toLight);
            f.open (editor);

            auto& field = f.field (editor);
            field.setText ("Crunch 2", false);

            panels::setSkin (editor, toLight);
            field.setCaretPosition (0); // nothing selected: the text in its own colour

            // The text's core pixels: the darkest in the light skin, the
            // brightest in the dark one.
            const auto image = pixels::render (field);
            auto extreme = image.getPixelAt (0, 0);

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (const auto c = image.getPixelAt (x, y); toLight ? c.getBrightness() < extreme.getBrightness()
                                                                         : c.getBrightness() > extreme.getBrightness())
                        extreme = c;

            const auto want = toLight ? lightText : darkText;
            EXPECT_TRUE (pixels::near (extreme, want, 24)) << pixels::hex (extreme) << ", wanted " << pixels::hex (want);
        }
    }
}
