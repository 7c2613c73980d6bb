// The confirmation box and the message box.
#include "dialogs/ThemedDialogs.h"

bool ShowConfirmDialog(QWidget* owner, const QString& title, const QString& message, const QString& confirmCaption,
                       bool danger)
{
    TThemedDialog dialog(owner, title, 420, 190);
    dialog.AddText(title, 24, 22, 372, 30, 13, true, prText, false);
    dialog.AddText(message, 24, 58, 372, 56, 10, false, prTextMuted, true);
    dialog.AddButtons(confirmCaption, danger ? bkDanger : bkPrimary, nullptr, true);
    return dialog.exec() == mrOk;
}

void ShowMessageDialog(QWidget* owner, const QString& title, const QString& message, bool isError)
{
    TThemedDialog dialog(owner, title, 440, 210);
    dialog.AddText(title, 24, 22, 392, 30, 13, true, isError ? prDanger : prText, false);
    dialog.AddText(message, 24, 58, 392, 80, 10, false, prTextMuted, true);
    dialog.AddButtons(QStringLiteral("OK"), bkPrimary, nullptr, false);
    dialog.exec();
}
