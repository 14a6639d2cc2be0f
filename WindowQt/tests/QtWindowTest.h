// Fixture of the Qt display tests: the Qt backend installed once for the program (offscreen in
// CI), the window tests' resources served, windows left destroyed after each test.
#pragma once

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "Window/Window.h"
#include "WindowQt/Backend.h"
#include "WindowQt/QtBackend.h"

#include <gtest/gtest.h>

#include <string>

inline std::string TestData(const std::string& name)
{
    return std::string(TRELLAN_SOURCE_DIR) + "/Window/tests/data/" + name;
}

// Where a test leaves pictures for a person to look at.
std::string ScreenshotPath(const std::string& name);

class QtWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the Qt loop until the core and the mirrors are idle.
    void Settle();
    QWidget* WidgetOf(HWND hwnd) const { return backend->WidgetOf(hwnd); }
    QWidget* ItemWidget(CWnd* dialog, int id) const;

    window::qt::QtBackend* backend = nullptr;
};
