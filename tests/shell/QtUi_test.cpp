// The desktop Ui's pieces, checked without showing anything.
#include "gui/QtUi.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <tuple>

#include "support/TestEnvironment.h"

namespace vm {
namespace {

TEST(QtUiMessageBox, ShowsTextAsItIsNeverAsMarkup) {
  const char* texts[] = {"Cannot open /data/<h1>x<img src=x>.ods", "<b>bold</b> & <i>not</i>",
                         "Done.", "a\r\rb"};
  for (const char* text : texts) {
    const QString given = QString::fromUtf8(text);
    const auto box =
        BuildMessageBox(nullptr, given, QStringLiteral("Vellumark"), Buttons::Ok, Icon::Warning);
    EXPECT_EQ(box->textFormat(), Qt::PlainText) << text;
    EXPECT_EQ(box->text(), given);
    // The label that draws it shows the characters, not what they would mark up.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << text;
  }
}

// Where going on is the risky answer, Enter must answer No: the box opens on
// No. An ordinary question leaves the choice to the box (Yes, its first).
TEST(QtUiMessageBox, AQuestionWhoseSafeAnswerIsNoStartsOnNo) {
  const std::tuple<Buttons, QMessageBox::StandardButtons, bool> cases[] = {
      {Buttons::Ok, QMessageBox::Ok, false},
      {Buttons::YesNo, QMessageBox::Yes | QMessageBox::No, false},
      {Buttons::YesNoDefaultNo, QMessageBox::Yes | QMessageBox::No, true},
  };
  for (const auto& [buttons, shown, onNo] : cases) {
    const auto box = BuildMessageBox(nullptr, QStringLiteral("Go on?"), QStringLiteral("Vellumark"),
                                     buttons, Icon::None);
    EXPECT_EQ(box->standardButtons(), shown);
    const QAbstractButton* no = box->button(QMessageBox::No);
    const QAbstractButton* byDefault = box->defaultButton();
    EXPECT_EQ(no != nullptr && byDefault == no, onNo) << static_cast<int>(buttons);
  }
}

// A rewrite by Qt (as the file dialog does when it closes) must leave the
// file readable by the user only.
void WriteLikeTheFileDialog() {
  QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
  qt.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///home/me/secret"));
  qt.sync();
}

TEST(QtUiSettingsFile, StaysReadableByTheUserOnly) {
  const QString path = QtSettingsFilePath();
  EXPECT_TRUE(path.endsWith(QStringLiteral("/QtProject.conf"))) << path.toStdString();
  const std::pair<const char*, QFileDevice::Permissions> before[] = {
      {"absent", {}},
      {"0644", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::ReadOther},
      {"0666", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                   QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther}};
  for (const auto& [name, permissions] : before) {
    QFile::remove(path);
    if (permissions) {
      test::WriteFile(path, "[FileDialog]\n");
      QFile::setPermissions(path, permissions);
    }
    KeepQtSettingsPrivate();
    WriteLikeTheFileDialog();
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << name;
  }
  QFile::remove(path);
}

}  // namespace
}  // namespace vm
