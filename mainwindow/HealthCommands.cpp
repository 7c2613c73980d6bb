/*
 * Tries out a chosen breached-password list before anything is changed, then passes its path to
 * the settings, to the health view and last to the refreshed navigation and list. A cancelled
 * dialog or a refused file leaves the earlier path in place.
 */
#include "mainwindow/HealthCommands.h"

#include "controls/ToastBar.h"
#include "dialogs/ThemedDialogs.h"
#include "health/PasswordHealth.h"
#include "mainwindow/AppSettings.h"
#include "mainwindow/HealthView.h"
#include "mainwindow/StatusLine.h"
#include "mainwindow/VaultSession.h"
#include "mainwindow/VaultView.h"
#include "platform/FileChoice.h"
#include "theme/BusyCursor.h"
#include "theme/SecretText.h"

#include <QFileInfo>

#include <optional>

void ChooseBreachList(const TCommandContext& context)
{
    if (!context.Session.IsOpen()) {
        return;
    }
    const QString previous = context.Settings.Values().BreachListPath;
    TFileRequest request;
    request.Title = "Choose a breached-password list";
    request.Filter = "Hash lists (*.txt);;All files (*)";
    request.StartFolder = previous.isEmpty() ? QString() : QFileInfo(previous).absolutePath();
    request.MustExist = true;
    const std::optional<QString> chosen = ChooseFile(context.Window, request);
    // The vault may have been closed while the file dialog was open, so the session is asked
    // again.
    if (!chosen || !context.Session.IsOpen()) {
        return;
    }

    // Opening reads a few blocks spread over the file: a file in another format or another order
    // is refused here, before it is remembered. The lookups themselves run in the background.
    try {
        // Ends with the try block, so the busy cursor is released before the message dialog opens.
        TBusyCursor busy;
        TBreachList probe(chosen->toStdString());
    } catch (const std::exception& error) {
        ShowMessageDialog(context.Window, "Cannot use this list", QString::fromUtf8(error.what()), true);
        return;
    }

    context.Settings.Values().BreachListPath = *chosen;
    // A failed save only changes the message at the end: the path already stands in the settings
    // in memory, and the view still gets it.
    const bool saved = context.Settings.Save();
    // This only stores the path, so it comes before the refreshes.
    context.View.Health().SetBreachListPath(*chosen);
    context.View.FillNavigation();
    context.View.RefreshList(nullptr);
    if (saved) {
        context.Status.ShowMessage("Checking passwords against " + QFileInfo(*chosen).fileName(), tkNeutral);
    } else {
        context.Status.ShowMessage("Settings could not be saved: " + context.Settings.Error(), tkError);
    }
}
