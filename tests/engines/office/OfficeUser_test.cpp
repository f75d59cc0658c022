// "Modified by" on the office route: the office's private profile carries the
// user's own name.
#include "engines/office/OfficeUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

namespace vm::engines::office {
namespace {

// The user's own profile as the tests write it: a FirstRun setting that has nothing to do with the
// name, then a given name and a surname. The non-ASCII surname shows that the file is read as
// UTF-8. FirstRun lets the stamping test see that settings other than the name survive.
const QByteArray kUserRegistry =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">"
    "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"FirstRun\" "
    "oor:op=\"fuse\"><value>false</value></prop></item>"
    "<item oor:path=\"/org.openoffice.UserProfile/Data\"><prop oor:name=\"givenname\" "
    "oor:op=\"fuse\"><value>Grace</value></prop></item>"
    "<item oor:path=\"/org.openoffice.UserProfile/Data\"><prop oor:name=\"sn\" "
    "oor:op=\"fuse\"><value>Exämple</value></prop></item>"
    "</oor:items>";

// Each UserProfile Data entry in the registry becomes one key/value pair of the name. A file that
// is absent, XML that cannot be parsed, or a given name whose value is empty all yield an empty
// name instead of a failure.
TEST(OfficeUser, TheUsersOfficeDataComeFirst) {
  QTemporaryDir dir;
  const QString registry = dir.filePath("registrymodifications.xcu");
  test::WriteFile(registry, kUserRegistry);
  EXPECT_EQ(UserNameFromRegistry(registry),
            (OfficeUserName{{"givenname", "Grace"}, {"sn", QString::fromUtf8("Exämple")}}));
  const struct {
    const char* label;
    QByteArray bytes;
  } nobody[] = {{"absent", {}},
                {"broken", "<oor:items><item"},
                {"empty name",
                 "<oor:items><item oor:path=\"/org.openoffice.UserProfile/Data\"><prop "
                 "oor:name=\"givenname\"><value></value></prop></item></oor:items>"}};
  for (const auto& c : nobody) {
    SCOPED_TRACE(c.label);
    const QString path = dir.filePath(QString::fromLatin1(c.label));
    // The "absent" case has no bytes, so nothing is written and its path does not exist when it is
    // read.
    if (!c.bytes.isEmpty()) test::WriteFile(path, c.bytes);
    EXPECT_TRUE(UserNameFromRegistry(path).empty());
  }
}

// With no name in the registry, the account's full-name field is used. Only the part before its
// first comma is kept: "Ada Example,Room 1,555," gives "Ada Example". When that part is empty or
// blank, as in "" or " ,,,", the login name "ada" is used instead. "Zoë" checks that non-ASCII
// text passes through unchanged.
TEST(OfficeUser, TheAccountsFullNameOtherwise) {
  const struct {
    const char* gecos;
    const char* expected;
  } cases[] = {
      {"Ada Example,Room 1,555,", "Ada Example"}, {"", "ada"}, {" ,,,", "ada"}, {"Zoë", "Zoë"}};
  for (const auto& c : cases)
    EXPECT_EQ(UserNameFromAccount(QString::fromUtf8(c.gecos), "ada"),
              (OfficeUserName{{"givenname", QString::fromUtf8(c.expected)}}))
        << c.gecos;
}

// The first stamp goes into a profile that has no registry yet, and it creates
// user/registrymodifications.xcu. The second stamp is written over the full registry. It replaces
// the whole name, so the surname disappears and only givenname remains, while FirstRun is kept.
TEST(OfficeUser, StampingKeepsTheProfilesOtherSettingsAndReplacesTheName) {
  QTemporaryDir profile;
  const QString registry = profile.filePath("user/registrymodifications.xcu");
  StampUserName(profile.path(), {{"givenname", "First"}});
  EXPECT_EQ(UserNameFromRegistry(registry), (OfficeUserName{{"givenname", "First"}}));
  test::WriteFile(registry, kUserRegistry);
  StampUserName(profile.path(), {{"givenname", "Second"}});
  EXPECT_EQ(UserNameFromRegistry(registry), (OfficeUserName{{"givenname", "Second"}}));
  QFile file(registry);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains("FirstRun"));
}

// This is the whole route end to end. The name comes from the user's registry under
// XDG_CONFIG_HOME, not from the engine's private "user-name" profile. The saved modifier is the
// given name and surname joined by one space.
TEST(OfficeUser, TheOfficeStampsTheUsersNameAsModifiedBy) {
  // The user's own LibreOffice data, under the test's private config folder.
  const QString userRegistry = qEnvironmentVariable("XDG_CONFIG_HOME") +
                               QStringLiteral("/libreoffice/4/user/registrymodifications.xcu");
  test::WriteFile(userRegistry, kUserRegistry);
  QTemporaryDir dir;
  const QString source = dir.filePath("made.ods");
  test::MakeSpreadsheet(source, test::kMadeMeta);
  UnoEngine engine(test::TestOfficeOptions(QStringLiteral("user-name")));
  std::unique_ptr<engine::Document> document = engine.Open(source);
  engine::Changes changes;
  changes.title = QStringLiteral("Stamped");
  document->Apply(changes);
  document->SaveAs(dir.filePath("out.ods"));
  document->Close();
  engine.Shutdown();
  // The registry is removed only after the office has shut down, so the file is present for the
  // whole run and does not carry into later tests.
  QFile::remove(userRegistry);
  const auto saved = test::ReadOdf(dir.filePath("out.ods"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->modifiedBy, QString::fromUtf8("Grace Exämple"));
}

}  // namespace
}  // namespace vm::engines::office
