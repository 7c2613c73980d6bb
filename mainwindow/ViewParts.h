// Small builders shared by the parts of the vault view.
#pragma once

#include "controls/ModernButton.h"
#include "controls/Surface.h"

#include <QBoxLayout>

inline TSurface* NewSurface(QWidget* parent, int fillRole)
{
    auto* surface = new TSurface(parent);
    surface->FillRole = fillRole;
    return surface;
}

inline TModernButton* NewButton(QWidget* parent, TButtonKind kind, int glyph, const QString& caption)
{
    auto* button = new TModernButton(parent);
    button->SetKind(kind);
    button->SetGlyph(glyph);
    button->SetCaption(caption);
    return button;
}

// A box layout with no margins and no spacing.
inline QBoxLayout* NewBoxLayout(QBoxLayout::Direction direction, QWidget* owner)
{
    auto* layout = new QBoxLayout(direction, owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
