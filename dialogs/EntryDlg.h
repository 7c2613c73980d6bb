// EntryDlg: the dialog in which the user creates a new entry or edits an existing one.
#pragma once

#include "dialogs/ThemedDialogs.h"
#include "store/VaultStore.h"

#include <functional>
#include <vector>

class QDateTime;

// Shows the entry and, when the user saves, overwrites it: title, username, website and
// category without leading and trailing blanks, password and notes exactly as typed, icon id and
// colour as chosen (empty for the letter and the automatic colour), the one-time code as a link
// (NormaliseOtpInput of what was typed, pasted or read from a QR code; an invalid one keeps the
// dialog open with its message), Modified = now; a changed password goes to the front of the
// history, dated Modified (RecordPasswordChange). Returns true exactly when the user saved;
// otherwise the entry is untouched. categories are the existing category names in the order their
// chips are offered. isNew gives the caption "New entry" and a freshly generated password.
bool ShowEntryDialog(QWidget* owner, TVaultEntry& entry, const std::vector<TSecretString>& categories, bool isNew);

// The moment as days since 1899-12-30 in local time, the time of day as the fraction (the form
// of TVaultEntry::Modified).
double LocalDayCount(const QDateTime& moment);

// Makes a password of the length, with or without symbols. The dialog uses GeneratePassword;
// tests replace it (an empty function restores GeneratePassword).
using TPasswordGenerator = std::function<TSecretString(int length, bool withSymbols)>;
void SetPasswordGeneratorForTesting(TPasswordGenerator generator);
