#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "model/project.h"

// The project's notice: each window that subscribed hears a change once, a window gone hears
// nothing more, and the subscriptions stay with the tables' place whatever is assigned there.
namespace qvr {
namespace {

using Heard = std::vector<ProjectChange>;

TEST(ProjectNotice, EachSubscriberHearsEachChangeUntilItsHandleEnds) {
  ProjectNotice notice;
  Heard first, second;
  auto a = notice.Subscribe([&first](ProjectChange c) { first.push_back(c); });
  std::optional<ProjectNotice::Subscription> b =
      notice.Subscribe([&second](ProjectChange c) { second.push_back(c); });
  notice.Tell(ProjectChange::DeviceType);
  b.reset();
  notice.Tell(ProjectChange::Replaced);
  // A handle moved on keeps the subscription; the one moved from ends nothing.
  ProjectNotice::Subscription moved = std::move(a);
  a.Reset();
  notice.Tell(ProjectChange::Closed);
  EXPECT_EQ(first, (Heard{ProjectChange::DeviceType, ProjectChange::Replaced, ProjectChange::Closed}));
  EXPECT_EQ(second, (Heard{ProjectChange::DeviceType}));
  moved.Reset();
  notice.Tell(ProjectChange::Closed);
  EXPECT_EQ(first.size(), 3u);
}

// A window closed by the notice itself (the Program view at Close) may take another one with
// it: the one gone is not called, the one that ended itself finishes its own call, and one
// subscribed meanwhile waits for the next change.
TEST(ProjectNotice, SubscribersComingAndGoingDuringANotice) {
  ProjectNotice notice;
  int laterCalls = 0, victimCalls = 0, selfCalls = 0;
  std::optional<ProjectNotice::Subscription> self, victim, later;
  self = notice.Subscribe([&](ProjectChange) {
    ++selfCalls;
    self.reset();
    victim.reset();
    later = notice.Subscribe([&laterCalls](ProjectChange) { ++laterCalls; });
  });
  victim = notice.Subscribe([&victimCalls](ProjectChange) { ++victimCalls; });
  notice.Tell(ProjectChange::Replaced);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(victimCalls, 0);
  EXPECT_EQ(laterCalls, 0);
  notice.Tell(ProjectChange::Replaced);
  EXPECT_EQ(selfCalls, 1);
  EXPECT_EQ(laterCalls, 1);
}

// Tables assigned over keep the windows that show them; a copy of the tables is a value and
// tells none of them. A window outliving the tables ends its subscription quietly.
TEST(ProjectNotice, TheSubscriptionsStayWithTheTablesPlace) {
  auto project = std::make_unique<ProjectTables>();
  int heard = 0;
  ProjectNotice::Subscription window = project->Changes.Subscribe([&heard](ProjectChange) { ++heard; });
  *project = *std::make_unique<ProjectTables>();
  project->Changes.Tell(ProjectChange::Replaced);
  EXPECT_EQ(heard, 1);
  {
    const auto copy = std::make_unique<ProjectTables>(*project);
    copy->Changes.Tell(ProjectChange::Replaced);
  }
  EXPECT_EQ(heard, 1);
  project.reset();
  window.Reset();
  EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace qvr
