#include "mainwindow/MainForm.h"

#include "theme/Theme.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace {

constexpr int FormWidth = 1120;
constexpr int FormHeight = 700;
constexpr int FormMinWidth = 900;
constexpr int FormMinHeight = 560;

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QWidget(parent)
{
    settings = LoadSettings();
    LoadPalette(settings.Dark);

    setWindowTitle("Keyhollow");
    setAutoFillBackground(true);
    setMinimumSize(Scale(FormMinWidth), Scale(FormMinHeight));
    resize(Scale(FormWidth), Scale(FormHeight));
    CentreOnScreen();
}

TMainForm::~TMainForm()
{
    vault.Close();
}

void TMainForm::CentreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TMainForm::ApplyTheme()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(Palette.Background));
    setPalette(colours);
    ApplyTitleBar(this);
    InvalidateTree(this);
}

void TMainForm::showEvent(QShowEvent* event)
{
    ApplyTheme();
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    vault.Close();
    QWidget::closeEvent(event);
}
