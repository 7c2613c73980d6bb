// The window-wide keyboard shortcuts. The main window sees every key before the focused control;
// a key of this table is consumed, every other key passes on unchanged. The modifiers must be
// exactly those of the table (Ctrl+Alt+N does nothing, and Ctrl+C without Shift is left to the
// focused control).
#pragma once

class QKeyEvent;

enum class TShortcut { scNone, scNew, scEdit, scCopyUsername, scCopyPassword, scOpen, scSearch, scLock, scClose };

// The command of the key, or scNone.
TShortcut ShortcutOf(const QKeyEvent& key);
