#include <gtest/gtest.h>

#include <QApplication>

// Every test program runs with a (headless) Qt application, so tests of waits,
// icons and settings folders see the same environment as the program.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("QvrTest");
  QCoreApplication::setApplicationName("qvr-tests");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
