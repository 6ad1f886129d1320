#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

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

}  // namespace qvr
