// The two palettes and the process-wide active palette.
#include "theme/Theme.h"

#include <cassert>

namespace {

// The base roles of one theme; the derived roles are computed by LoadPalette.
struct TBaseRoles {
    // DarkRoles and LightRoles fill these fields by position, and the fields share one type. A
    // field added, removed or moved here without the same change in both tables still compiles but
    // shifts colours onto the wrong roles.
    TColor Background, Sidebar, Surface, SurfaceAlt, Border, InputFill, Text, TextMuted, TextFaint, Accent, AccentHover,
        OnAccent, Danger, Success, Warning;
};

// clang-format off
constexpr TBaseRoles DarkRoles{
    RgbColor(17, 19, 24),    RgbColor(12, 14, 18),    RgbColor(26, 29, 36),    RgbColor(35, 39, 48),
    RgbColor(46, 51, 63),    RgbColor(21, 24, 30),    RgbColor(237, 239, 244), RgbColor(152, 159, 175),
    RgbColor(98, 105, 121),  RgbColor(108, 99, 255),  RgbColor(131, 124, 255), RgbColor(255, 255, 255),
    RgbColor(248, 96, 96),   RgbColor(52, 211, 153),  RgbColor(251, 191, 36),
};

constexpr TBaseRoles LightRoles{
    RgbColor(246, 247, 251), RgbColor(238, 240, 246), RgbColor(255, 255, 255), RgbColor(236, 238, 245),
    RgbColor(222, 226, 235), RgbColor(255, 255, 255), RgbColor(17, 24, 39),    RgbColor(96, 104, 122),
    RgbColor(152, 159, 174), RgbColor(91, 80, 240),   RgbColor(110, 100, 255), RgbColor(255, 255, 255),
    RgbColor(220, 38, 38),   RgbColor(5, 150, 105),   RgbColor(217, 119, 6),
};
// clang-format on

// How far the soft fills lean towards the page background in each theme.
constexpr float DarkAccentSoftMix = 0.78f;
constexpr float LightAccentSoftMix = 0.86f;
constexpr float DarkDangerSoftMix = 0.82f;
constexpr float LightDangerSoftMix = 0.90f;

// Role index -> field, in the index order of TPaletteRole.
constexpr std::array<TColor TPalette::*, PaletteRoleCount> RoleFields{
    &TPalette::Background,  &TPalette::Sidebar,    &TPalette::Surface,   &TPalette::SurfaceAlt, &TPalette::Border,
    &TPalette::InputFill,   &TPalette::Text,       &TPalette::TextMuted, &TPalette::TextFaint,  &TPalette::Accent,
    &TPalette::AccentHover, &TPalette::AccentSoft, &TPalette::OnAccent,  &TPalette::Danger,     &TPalette::DangerSoft,
    &TPalette::Success,     &TPalette::Warning,
};

// Indexed like RoleFields, so a new role needs its entry at the same position in both arrays and
// in TPaletteRole. An entry left out at the end compiles and leaves a null pointer there.
constexpr std::array<const char*, PaletteRoleCount> RoleNames{
    "Background", "Sidebar",   "Surface",    "SurfaceAlt", "Border",      "InputFill",
    "Text",       "TextMuted", "TextFaint",  "Accent",     "AccentHover", "AccentSoft",
    "OnAccent",   "Danger",    "DangerSoft", "Success",    "Warning",
};

bool IsRole(int role)
{
    return role >= 0 && role < PaletteRoleCount;
}

// Builds the palette from constants alone and touches no global, which is why it can also
// initialise Palette before main runs.
TPalette MakePalette(bool dark)
{
    const TBaseRoles& base = dark ? DarkRoles : LightRoles;
    TPalette p;
    p.Background = base.Background;
    p.Sidebar = base.Sidebar;
    p.Surface = base.Surface;
    p.SurfaceAlt = base.SurfaceAlt;
    p.Border = base.Border;
    p.InputFill = base.InputFill;
    p.Text = base.Text;
    p.TextMuted = base.TextMuted;
    p.TextFaint = base.TextFaint;
    p.Accent = base.Accent;
    p.AccentHover = base.AccentHover;
    p.OnAccent = base.OnAccent;
    p.Danger = base.Danger;
    p.Success = base.Success;
    p.Warning = base.Warning;
    // Reads Accent and Background from p, so it must follow their assignments. Dark example: 108,
    // 99, 255 moved 0.78 of the way to 17, 19, 24 gives 37, 37, 75.
    p.AccentSoft = MixColor(p.Accent, p.Background, dark ? DarkAccentSoftMix : LightAccentSoftMix);
    p.DangerSoft = MixColor(p.Danger, p.Background, dark ? DarkDangerSoftMix : LightDangerSoftMix);
    return p;
}

}  // namespace

// The argument must agree with the initial value of DarkTheme below, since other code reads the
// two as one state.
TPalette Palette = MakePalette(true);
bool DarkTheme = true;

TColor& TPalette::operator[](int role)
{
    assert(IsRole(role));
    // With assert compiled out, a bad index reaches Background here, so writing through the
    // returned reference would change the page background.
    return this->*RoleFields[std::size_t(IsRole(role) ? role : prBackground)];
}

const TColor& TPalette::operator[](int role) const
{
    assert(IsRole(role));
    return this->*RoleFields[std::size_t(IsRole(role) ? role : prBackground)];
}

const char* PaletteRoleName(int role)
{
    // A bad index is an ordinary answer here, without an assert, and the result is never null.
    return IsRole(role) ? RoleNames[std::size_t(role)] : "";
}

void LoadPalette(bool dark)
{
    // Both globals are set before ApplyApplicationPalette, which reads Palette. The assignment
    // replaces the values in place, so references to Palette stay valid.
    DarkTheme = dark;
    Palette = MakePalette(dark);
    ApplyApplicationPalette();
}
