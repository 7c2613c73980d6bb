// The window-wide keyboard shortcuts. The main window sees every key before the focused control;
// a key of this table is consumed, every other key passes on unchanged. The modifiers must be
// exactly those of the table (Ctrl+Alt+N does nothing, and Ctrl+C without Shift is left to the
// focused control), and nothing works while the lock screen shows.
#include "mainwindow/MainForm.h"

#include <QKeyEvent>

namespace {

enum class TShortcut { scNone, scNew, scEdit, scCopyUsername, scCopyPassword, scOpen, scSearch, scLock, scClose };

struct TShortcutKey {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    TShortcut Command;
};

// clang-format off
const TShortcutKey ShortcutTable[] = {
    {Qt::Key_N, Qt::ControlModifier,                    TShortcut::scNew},
    {Qt::Key_E, Qt::ControlModifier,                    TShortcut::scEdit},
    {Qt::Key_B, Qt::ControlModifier,                    TShortcut::scCopyUsername},
    {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, TShortcut::scCopyPassword},
    {Qt::Key_U, Qt::ControlModifier,                    TShortcut::scOpen},
    {Qt::Key_F, Qt::ControlModifier,                    TShortcut::scSearch},
    {Qt::Key_L, Qt::ControlModifier,                    TShortcut::scLock},
    {Qt::Key_Q, Qt::ControlModifier,                    TShortcut::scClose},
};
// clang-format on

TShortcut ShortcutOf(const QKeyEvent& key)
{
    for (const TShortcutKey& entry : ShortcutTable) {
        if (entry.Key == key.key() && entry.Modifiers == key.modifiers()) {
            return entry.Command;
        }
    }
    return TShortcut::scNone;
}

}  // namespace

bool TMainForm::HandleShortcut(const QKeyEvent& key)
{
    if (!vault.IsOpen()) {
        return false;
    }
    switch (ShortcutOf(key)) {
    case TShortcut::scNone:
        return false;
    case TShortcut::scNew:
        NewEntry();
        break;
    case TShortcut::scEdit:
        EditEntry();
        break;
    case TShortcut::scCopyUsername:
        CopyUsername();
        break;
    case TShortcut::scCopyPassword:
        CopyPassword();
        break;
    case TShortcut::scOpen:
        OpenInBrowser();
        break;
    case TShortcut::scSearch:
        FocusSearch();
        break;
    case TShortcut::scLock:
        Lock();
        break;
    case TShortcut::scClose:
        close();
        break;
    }
    return true;
}
