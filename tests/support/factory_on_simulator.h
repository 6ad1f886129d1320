#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/log_window.h"
#include "link/link_connection.h"
#include "model/app_state.h"
#include "support/factory_program.h"
#include "support/simulator.h"

namespace qvr::test {

// The factory edition with its settings folder a temporary one, its link pointed at the device
// simulator over TCP (not yet connected), as a user starts it. `program` is null when the
// simulator did not start. Files the test makes go in the same folder; `settings` may write
// the settings file there before the program starts; `simArgs` are the simulator's options.
struct FactoryOnSimulator {
  explicit FactoryOnSimulator(const std::function<void(const std::filesystem::path&)>& settings = {},
                              std::vector<std::string> simArgs = {}) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    sim = Simulator::StartTcp(std::move(simArgs));
    if (!sim || !dir.isValid()) return;
    if (settings) settings(dir.path().toStdString());
    program = StartFactoryProgram(state, dir.path().toStdString());
    ConnectionRecord& link = state.Link.Connection;
    sim->PointAt(link);
    link.NodeAddress = 10;
    link.TimeoutMs = 1000;
    SetStartUpDeviceType(state, 32);  // what the simulator reports
  }
  ~FactoryOnSimulator() {
    if (program) {
      state.StopFlag = true;
      DisconnectLink(program->link());
    }
  }
  FactoryOnSimulator(const FactoryOnSimulator&) = delete;
  FactoryOnSimulator& operator=(const FactoryOnSimulator&) = delete;

  std::string Path(const char* leaf) const { return QDir(dir.path()).filePath(leaf).toStdString(); }

  QTemporaryDir dir;
  std::unique_ptr<Simulator> sim;
  AppState state;
  std::unique_ptr<Application> program;  // goes before the state it works on
};

// The files of `folder` by name.
inline std::vector<std::string> FileNames(const QString& folder) {
  std::vector<std::string> names;
  for (const QString& n : QDir(folder).entryList(QDir::Files, QDir::Name)) names.push_back(n.toStdString());
  return names;
}

// The log window's lines, without their indent.
inline std::vector<std::string> LogLines(Application& program) {
  std::vector<std::string> lines;
  Log* log = program.frame().LogForm();
  for (int i = 0; i < log->LineCount(); ++i) lines.push_back(log->Line(i).trimmed().toStdString());
  return lines;
}

// The button of `window` with this caption; null, failing the test, when there is none.
inline QPushButton* ButtonCaptioned(QWidget& window, const char* caption) {
  for (QPushButton* b : window.findChildren<QPushButton*>()) {
    if (b->text() == caption) return b;
  }
  ADD_FAILURE() << "no button " << caption;
  return nullptr;
}

}  // namespace qvr::test
