// The command line's test programs: settings and undo journals go to private
// folders, never the user's; no window system is needed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  QTemporaryDir configHome, stateHome;
  qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
  qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());  // the undo journal's runs
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
