/*
 * Routes the editor's file-chooser and alert requests through two replaceable handlers, which
 * default to JUCE's own dialogs. Each openChooser call first closes the previous chooser, then
 * makes a fresh shared token. The answer handed to the handler holds only a weak reference to that
 * token, so closing, replacing or destroying the seam silences every older answer. The real
 * chooser lives in fileChooser, and resetting it discards its pending callback.
 */
#include "ui/DialogSeam.h"

namespace hollvane
{

DialogSeam::DialogSeam()
{
    // An empty handler selects the real dialog, so a new seam starts with both JUCE dialogs
    // installed.
    setChooserHandler ({});
    setAlertHandler ({});
}

DialogSeam::~DialogSeam()
{
    // Expires the token, so an answer a test handler still holds cannot reach a seam that is gone.
    closeChooser();
}

void DialogSeam::openChooser (const ChooserRequest& request, ChooserAnswer answer)
{
    // The old token must expire before the new one exists, or the replaced chooser's answer could
    // still get through.
    closeChooser();

    auto token = std::make_shared<int> (0);
    openToken = token;

    // A handler may answer at once, later, or several times, and may hold on
    // to the answer after this chooser was replaced: only the answer of the
    // chooser that is still the open one gets through.
    chooserHandler (request, [weakToken = std::weak_ptr<int> (token), answer = std::move (answer)] (const juce::File& chosen)
    {
        // An empty answer is skipped rather than called.
        if (! weakToken.expired() && answer)
            answer (chosen);
    });
}

void DialogSeam::closeChooser()
{
    openToken.reset();
    // Destroying the JUCE chooser discards its launchAsync callback, so a real dialog never
    // answers once closed.
    fileChooser.reset();
}

void DialogSeam::showAlert (const AlertRequest& request)
{
    alertHandler (request);
}

void DialogSeam::setChooserHandler (ChooserHandler handler)
{
    if (handler)
        chooserHandler = std::move (handler);
    else
        chooserHandler = [this] (const ChooserRequest& request, ChooserAnswer answer) { launchRealChooser (request, std::move (answer)); };
}

void DialogSeam::setAlertHandler (AlertHandler handler)
{
    // showRealAlert is static, so it fits AlertHandler without capturing the seam.
    alertHandler = handler ? std::move (handler) : AlertHandler (showRealAlert);
}

std::unique_ptr<juce::FileChooser> DialogSeam::makeFileChooser (const ChooserRequest& request)
{
    return std::make_unique<juce::FileChooser> (request.title, request.initialFileOrFolder, request.filters,
                                                request.useNativeDialog, false, nullptr);
}

void DialogSeam::launchRealChooser (const ChooserRequest& request, ChooserAnswer answer)
{
    // The chooser is kept in fileChooser because launchAsync returns at once and the dialog lives
    // only as long as this object.
    fileChooser = makeFileChooser (request);
    fileChooser->launchAsync (request.flags, [answer = std::move (answer)] (const juce::FileChooser& chooser)
    {
        answer (chooser.getResult());
    });
}

void DialogSeam::showRealAlert (const AlertRequest& request)
{
    juce::AlertWindow::showMessageBoxAsync (request.icon, request.title, request.message, {}, nullptr, nullptr);
}

} // namespace hollvane
