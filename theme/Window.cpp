// The title-bar colour and repainting a whole widget tree after a theme switch.
#include "theme/Theme.h"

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
