// ModernControls: the owner-drawn controls every screen is made of.
//
// Every control derives from TThemedControl and paints in four steps: a layer the size of the
// control filled with the colour behind it, the shapes on that layer, the layer copied onto the
// canvas, then the text on the canvas. Colours are read from the theme's palette at paint time,
// so a theme switch needs only a repaint.
#pragma once

#include "controls/ThemedControl.h"

#include "controls/Brand.h"
#include "controls/EmptyState.h"
#include "controls/EntryHeader.h"
#include "controls/EntryList.h"
#include "controls/FieldCard.h"
#include "controls/IconPicker.h"
#include "controls/InputFrame.h"
#include "controls/LogoView.h"
#include "controls/ModernButton.h"
#include "controls/NavList.h"
#include "controls/Slider.h"
#include "controls/StrengthBar.h"
#include "controls/Surface.h"
#include "controls/SwatchPicker.h"
#include "controls/TextLabel.h"
#include "controls/ToastBar.h"
#include "controls/ToggleSwitch.h"
