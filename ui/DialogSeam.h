#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hollvane
{

/** What the editor asks of a file chooser: everything JUCE's FileChooser is
    made and launched with, so that a test can compare a request as a whole. */
struct ChooserRequest
{
    juce::String title;
    juce::File initialFileOrFolder;   // an empty File lets the dialog open where it likes
    juce::String filters;             // JUCE's pattern list, e.g. "*.wav;*.WAV"
    int flags = 0;                    // juce::FileBrowserComponent::FileChooserFlags
    bool useNativeDialog = true;

    bool operator== (const ChooserRequest&) const = default;
};

/** A warning the editor shows in an alert window. */
struct AlertRequest
{
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::WarningIcon;
    juce::String title;
    juce::String message;

    bool operator== (const AlertRequest&) const = default;
};

/** The editor's dialogs: its one file chooser and its alert windows. Every
    request goes through two replaceable handlers, which show JUCE's own
    dialogs unless a test puts its own there, so that tests see the exact
    requests and answer them, and no test run ever opens a dialog.

    At most one chooser is open: opening another one closes the previous one,
    whose answer then never arrives, and so does destroying the seam. The
    answer comes on the message thread with the chosen file or folder, or an
    empty File when the user cancelled. */
class DialogSeam
{
public:
    using ChooserAnswer = std::function<void (const juce::File& chosen)>;
    using ChooserHandler = std::function<void (const ChooserRequest&, ChooserAnswer)>;
    using AlertHandler = std::function<void (const AlertRequest&)>;

    /** Starts with the real dialogs in both handlers. */
    DialogSeam();
    ~DialogSeam();

    /** Opens a chooser through the chooser handler; the previous one closes. */
    void openChooser (const ChooserRequest& request, ChooserAnswer answer);

    /** Closes the open chooser, if any; its answer never arrives. */
    void closeChooser();

    /** Shows an alert through the alert handler. The caller goes on at once. */
    void showAlert (const AlertRequest& request);

    /** Replace what the dialogs do: tests record the requests here and answer
        them. An empty handler puts the real dialog back. */
    void setChooserHandler (ChooserHandler handler);
    void setAlertHandler (AlertHandler handler);

    /** The asynchronous JUCE chooser a request describes, with no parent
        component. */
    static std::unique_ptr<juce::FileChooser> makeFileChooser (const ChooserRequest& request);

private:
    void launchRealChooser (const ChooserRequest& request, ChooserAnswer answer);
    static void showRealAlert (const AlertRequest& request);

    ChooserHandler chooserHandler;
    AlertHandler alertHandler;

    // The real chooser while it is open. Destroying it discards its callback.
    std::unique_ptr<juce::FileChooser> fileChooser;

    // Owned by the newest chooser's request; an answer holding an expired
    // one belongs to a chooser that was closed (or to a seam that is gone).
    std::shared_ptr<int> openToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogSeam)
};

} // namespace hollvane
