// The title-bar colour, the palette of Qt's own widgets and repainting a whole widget tree after
// a theme switch.
#include "theme/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void ApplyTitleBar(QWidget* window)
{
#ifdef Q_OS_WIN
    // Without a native window yet there is nothing to colour; winId() would create one.
    if (window == nullptr || window->internalWinId() == 0) {
        return;
    }
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (dwm == nullptr) {
        return;
    }
    using TSetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    auto setAttribute = reinterpret_cast<TSetAttribute>(GetProcAddress(dwm, "DwmSetWindowAttribute"));
    if (setAttribute != nullptr) {
        const auto handle = reinterpret_cast<HWND>(window->internalWinId());
        const BOOL value = DarkTheme ? 1 : 0;
        // Attribute 20 is the dark-mode flag; older Windows 10 releases used 19 for it.
        if (setAttribute(handle, 20, &value, sizeof(value)) != 0) {
            setAttribute(handle, 19, &value, sizeof(value));
        }
    }
    FreeLibrary(dwm);
#else
    // Linux window managers choose the title bar themselves.
    (void)window;
#endif
}

void InvalidateTree(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    widget->update();
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child)) {
            InvalidateTree(childWidget);
        }
    }
}

namespace {

void SetRole(QPalette& colours, QPalette::ColorRole role, TColor colour)
{
    colours.setColor(QPalette::All, role, ToQColor(colour));
}

// The roles Qt's styles draw with, taken from the active palette.
QPalette WidgetPalette()
{
    QPalette colours;
    SetRole(colours, QPalette::Window, Palette.Background);
    SetRole(colours, QPalette::WindowText, Palette.Text);
    SetRole(colours, QPalette::Base, Palette.InputFill);
    SetRole(colours, QPalette::AlternateBase, Palette.SurfaceAlt);
    SetRole(colours, QPalette::Text, Palette.Text);
    SetRole(colours, QPalette::PlaceholderText, Palette.TextFaint);
    SetRole(colours, QPalette::Button, Palette.Surface);
    SetRole(colours, QPalette::ButtonText, Palette.Text);
    SetRole(colours, QPalette::BrightText, Palette.OnAccent);
    // The bevels and outlines of scroll bars, frames and menus.
    SetRole(colours, QPalette::Light, Palette.SurfaceAlt);
    SetRole(colours, QPalette::Midlight, Palette.SurfaceAlt);
    SetRole(colours, QPalette::Mid, Palette.Border);
    SetRole(colours, QPalette::Dark, Palette.Border);
    SetRole(colours, QPalette::Shadow, MixColor(Palette.Border, Black, 0.5f));
    SetRole(colours, QPalette::Highlight, Palette.Accent);
    SetRole(colours, QPalette::HighlightedText, Palette.OnAccent);
    SetRole(colours, QPalette::Link, Palette.Accent);
    SetRole(colours, QPalette::LinkVisited, Palette.AccentHover);
    SetRole(colours, QPalette::ToolTipBase, Palette.Surface);
    SetRole(colours, QPalette::ToolTipText, Palette.Text);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        colours.setColor(QPalette::Disabled, role, ToQColor(Palette.TextFaint));
    }
    return colours;
}

}  // namespace

void ApplyApplicationPalette()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    const QPalette colours = WidgetPalette();
    QApplication::setPalette(colours);
    QToolTip::setPalette(colours);
}
