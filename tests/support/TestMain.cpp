// Every test program starts here: settings and undo journals go to private
// folders, never the user's, and windows are drawn offscreen unless a display is
// asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  QTemporaryDir configHome, stateHome;
  qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());  // the undo journal's runs
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
