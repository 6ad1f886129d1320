#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "app/application.h"
#include "app/principale.h"
#include "app/startup.h"

namespace qvr {

// A bare frame on the start-up state, shown; nothing wired to its menus or toolbar.
struct ShownFrameFixture : ::testing::Test {
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    state = std::make_unique<AppState>();
    StartUpState(*state, BuildSwitches{}, {});
    frame = std::make_unique<Principale>(*state);
    frame->show();
  }

  std::unique_ptr<AppState> state;
  std::unique_ptr<Principale> frame;
};

// The whole program as it runs, its frame shown, on the start values; no settings folder.
struct ShownProgramFixture : ::testing::Test {
  void SetUp() override {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    state = std::make_unique<AppState>();
    SetStartValues(*state, BuildSwitches{});
    program = std::make_unique<Application>(*state, Application::SettingsFolder{});
    program->frame().show();
  }

  std::unique_ptr<AppState> state;
  std::unique_ptr<Application> program;
};

}  // namespace qvr
