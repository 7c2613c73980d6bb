// TMainForm: the program's only top-level window. It owns the one vault of the run, the lock
// screen, the vault view, the timers and the settings.
#pragma once

#include "mainwindow/Settings.h"
#include "store/VaultStore.h"

#include <QWidget>

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Repaints everything in the current palette.
    void ApplyTheme();

    const TSettings& Settings() const { return settings; }
    TVault& Vault() { return vault; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CentreOnScreen();

    TVault vault;
    TSettings settings;
};
