#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/ui.h"

namespace qvr::test {

// Records what domain code tells the user; waits advance a fake clock at once.
class RecordingUi : public Ui {
 public:
  void LogStart() override { log.push_back("-- start --"); }
  void LogWrite(const std::string& text) override { log.push_back(text); }
  void ShowMessage(const std::string& text, MessageIcon icon, const std::string& title) override {
    messages.push_back(text);
    lastIcon = icon;
    lastTitle = title;
  }
  // Answers come from `answers` in order; when it runs out, `defaultAnswer`.
  Answer Ask(const std::string& text, Buttons, const std::string& title = {}) override {
    questions.push_back(text);
    lastQuestionTitle = title;
    if (answers.empty()) return defaultAnswer;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  void SetStatusPanel(int panel, const std::string& text) override { panels[panel] = text; }
  void AggiornaStato() override { ++stateRefreshes; }
  void AbilitaPulsanti(const std::string& group, bool enabled) override { groups[group] = enabled; }

  // The busy pointer's changes in order; `onBusy` hears each one as it happens.
  void SetBusy(bool on) override {
    busy = on;
    busyChanges.push_back(on);
    if (onBusy) onBusy(on);
  }

  SteadyClock::time_point Now() const override { return now; }
  void WaitUntil(SteadyClock::time_point deadline, const std::function<bool()>& stop) override {
    ++waits;
    if (onWait) onWait();
    if (stop && stop()) return;
    now = deadline;
  }

  std::vector<std::string> log;
  std::vector<std::string> messages;
  MessageIcon lastIcon = MessageIcon::None;
  std::string lastTitle;
  std::vector<std::string> questions;
  std::string lastQuestionTitle;
  std::deque<Answer> answers;
  Answer defaultAnswer = Answer::Cancel;
  std::map<int, std::string> panels;
  std::map<std::string, bool> groups;
  int stateRefreshes = 0;
  bool busy = false;
  std::vector<bool> busyChanges;
  std::function<void(bool)> onBusy;
  SteadyClock::time_point now{};
  int waits = 0;
  std::function<void()> onWait;
};

}  // namespace qvr::test
