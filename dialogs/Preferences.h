// TPreferences: how the program behaves around the vault. When it locks by itself (screen lock and
// sleep, minimising, minutes without input), how long a copied secret stays on the clipboard, and
// whether an icon in the system tray keeps the program running when its window is closed. Each
// defaults to the behaviour the program had before it could be chosen.
#pragma once

struct TPreferences {
    bool LockOnScreenLock = true;  // also before the machine sleeps
    bool LockOnMinimise = true;
    int IdleMinutes = 5;
    int ClipboardSeconds = 20;
    bool TrayIcon = false;

    bool operator==(const TPreferences&) const = default;
};

inline constexpr int MinIdleMinutes = 1;
inline constexpr int MaxIdleMinutes = 60;
inline constexpr int MinClipboardSeconds = 10;
inline constexpr int MaxClipboardSeconds = 120;

// The values brought into their ranges (a hand-edited settings.ini may hold anything).
TPreferences Clamped(TPreferences preferences);
