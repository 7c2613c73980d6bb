/*
 * Turns a key press into a command by searching a small fixed table from top to bottom. No
 * combination occurs twice, so the order of the rows does not matter.
 */
#include "mainwindow/Shortcuts.h"

#include <QKeyEvent>

namespace {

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

}  // namespace

TShortcut ShortcutOf(const QKeyEvent& key)
{
    for (const TShortcutKey& entry : ShortcutTable) {
        // An extra modifier spoils the match: Ctrl+Shift+N finds Key_N, but Control with Shift is
        // not equal to Control, so the result is scNone.
        if (entry.Key == key.key() && entry.Modifiers == key.modifiers()) {
            return entry.Command;
        }
    }
    return TShortcut::scNone;
}
