// Shared set-up of the toolbox tests: a fresh model, the program's interface
// file, temporary files and icon family files; tests/support/RecordingView.h
// has the view that records.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/toolbox/View.h"
#include "tests/support/RecordingView.h"
#include "tests/support/TempFolder.h"

// Every test starts from an empty model in a temporary folder of its own.
class ToolboxTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // An interface file holding the given <dict> body.
    IBNibRef LoadNib(const std::string& body);
    // The program's own interface file, its menu bar installed and both
    // windows created (hidden).
    void LoadMainNib();

    TempFolder dir_;
    WindowRef mainWindow_ = nullptr;
    WindowRef aboutWindow_ = nullptr;
};

FSRef MakeFSRef(const std::string& path);
ControlRef ControlOf(WindowRef window, OSType signature, SInt32 id);

// A valid icon family file with one 16x16 image.
void WriteIconFamily(const std::string& path);
