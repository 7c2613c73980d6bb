// Shared helpers of the theme tests: one QApplication for the whole program, colour printing.
#pragma once

#include "theme/Theme.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

// The application object the widgets and fonts need; created on first use and kept until exit.
inline void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "theme_tests";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
}

inline std::string RgbText(TColor colour)
{
    return std::to_string(RedOf(colour)) + "," + std::to_string(GreenOf(colour)) + "," + std::to_string(BlueOf(colour));
}

// A pixel's red, green, blue as the same text, for comparisons with layer pixels.
inline std::string RgbText(TPixel pixel, bool /*isPixel*/)
{
    return std::to_string((pixel >> 16) & 0xFF) + "," + std::to_string((pixel >> 8) & 0xFF) + "," +
           std::to_string(pixel & 0xFF);
}

// Restores the dark palette after a test that switches themes.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
    void TearDown() override
    {
        LoadPalette(true);
        SetScaleDpiForTesting(0);
    }
};
