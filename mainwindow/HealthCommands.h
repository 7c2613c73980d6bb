// The password health commands of the vault settings menu.
#pragma once

#include "mainwindow/CommandContext.h"

// "Check against a breached-password list…": the user chooses a local file; a file that cannot
// be read or is not a sorted list of SHA-1 hashes is refused with its reason, any other is
// remembered in settings.ini and the vault is checked against it (in the background). Does
// nothing while no vault is open.
void ChooseBreachList(const TCommandContext& context);
