// Folders the scan cannot or must not use are left out, with everything under
// them, and the scan goes on with the rest without a message. Each row adds one
// such folder, holding a document, to the same small tree.
#include <linux/magic.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <optional>

#include "gather/AddFolder.h"
#include "gather/GatherTree.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

using test::GatherTree;

// What a row installs for the length of its test.
struct RowOverrides {
  std::optional<test::ListingFaultScope> listingFault;
  std::optional<test::FileSystemTypeScope> fileSystemType;
};

struct LeftOutCase {
  const char* name;
  // Makes the row's folder under R; returns an empty text when it can be made.
  std::function<QString(GatherTree&, RowOverrides&)> make;
  bool needsOrdinaryUser = false;
};

// The tree every row starts from: R with a document, and one ordinary subfolder.
void MakeCommonTree(GatherTree& tree) { tree.Files({"R/a.ods", "R/Ok/ok.ods"}); }

const LeftOutCase kCases[] = {
    {"FolderThatCannotBeEntered",
     [](GatherTree& tree, RowOverrides&) {
       const QString shut = tree.Folder(QStringLiteral("R/Shut"));
       tree.File(QStringLiteral("R/Shut/x.ods"));
       // Its names can be read, but no file in it can be opened.
       ::chmod(QFile::encodeName(shut).constData(), 0644);
       return QString();
     },
     true},
    {"FolderWhoseListingFails",
     [](GatherTree& tree, RowOverrides& overrides) {
       tree.File(QStringLiteral("R/Odd/x.ods"));
       tree.File(QStringLiteral("R/Odd/Deeper/y.ods"));
       const QString odd = tree.Path(QStringLiteral("R/Odd"));
       // What a kernel view like /proc/<pid>/net gives another user.
       overrides.listingFault.emplace(
           [odd](const QString& folder) { return folder == odd + QLatin1Char('/') ? EINVAL : 0; });
       return QString();
     }},
    {"LinkBackToTheChosenFolder",
     [](GatherTree& tree, RowOverrides&) {
       tree.Link(QStringLiteral("R/self"), QStringLiteral("."));
       tree.Link(QStringLiteral("R/Ok/root"), tree.Path(QStringLiteral("R")));
       return QString();
     }},
    {"PseudoFileSystemBySystemType",
     [](GatherTree& tree, RowOverrides& overrides) {
       tree.File(QStringLiteral("R/Kernel/x.ods"));
       const QString kernel = tree.Path(QStringLiteral("R/Kernel"));
       overrides.fileSystemType.emplace([kernel](const QString& folder) -> std::uint32_t {
         return folder.startsWith(kernel) ? SYSFS_MAGIC : 0;
       });
       return QString();
     }},
    {"LinkIntoTheRealProc",
     [](GatherTree& tree, RowOverrides&) {
       if (!QFileInfo(QStringLiteral("/proc/self")).exists())
         return QStringLiteral("no /proc here");
       tree.Link(QStringLiteral("R/proc"), QStringLiteral("/proc"));
       return QString();
     }},
};

class LeftOutFolders : public ::testing::TestWithParam<LeftOutCase> {
 protected:
  void TearDown() override {
    // Let the temporary folder be removed again.
    ::chmod(QFile::encodeName(tree.Path(QStringLiteral("R/Shut"))).constData(), 0755);
  }

  test::ScriptedUiScope ui;
  GatherTree tree;
  RowOverrides overrides;
};

TEST_P(LeftOutFolders, TheRestIsStillGatheredOnceAndNothingIsShown) {
  const LeftOutCase& row = GetParam();
  if (row.needsOrdinaryUser && test::RunningAsRoot())
    GTEST_SKIP() << "root enters any folder; scripts/test runs this as an ordinary user";
  MakeCommonTree(tree);
  if (const QString missing = row.make(tree, overrides); !missing.isEmpty())
    GTEST_SKIP() << qPrintable(missing);

  QStringList folders{tree.Entry(QStringLiteral("R"))};
  ListSearchableFolders(folders, true);
  EXPECT_EQ(folders, tree.Entries({"R", "R/Ok"}));

  QStringList added;
  AddFolderFiles(tree.Path(QStringLiteral("R")), QStringLiteral("*.ods"),
                 [&](const QString& path) { added << path; });
  EXPECT_EQ(added, tree.Paths({"R/a.ods", "R/Ok/ok.ods"}));
  EXPECT_TRUE(ui->messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Gathering, LeftOutFolders, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LeftOutCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PseudoFileSystems, AreKnownByTheirSystemType) {
  const std::pair<std::uint32_t, bool> cases[] = {
      {PROC_SUPER_MAGIC, true},          {SYSFS_MAGIC, true},       {CGROUP2_SUPER_MAGIC, true},
      {DEVPTS_SUPER_MAGIC, true},        {TRACEFS_MAGIC, true},     {0x19800202 /* mqueue */, true},
      {0xEF53 /* ext2-4 */, false},      {TMPFS_MAGIC, false},      {0x9123683E /* btrfs */, false},
      {0x794c7630 /* overlay */, false}, {0x6969 /* nfs */, false}, {0, false},
  };
  for (const auto& [type, pseudo] : cases) EXPECT_EQ(IsPseudoFileSystem(type), pseudo) << type;
}

TEST(PseudoFileSystems, AChosenPseudoFolderGivesNothing) {
  test::ScriptedUiScope ui;
  if (!QFileInfo(QStringLiteral("/proc/self")).exists()) GTEST_SKIP() << "no /proc here";
  QStringList folders{QStringLiteral("/proc/")};
  ListSearchableFolders(folders, true);
  EXPECT_TRUE(folders.isEmpty());
  EXPECT_TRUE(GetFilesInFolder(QStringLiteral("/proc"), QStringLiteral("*.*")).isEmpty());
  EXPECT_TRUE(ui->messages.empty());
}

}  // namespace
}  // namespace vm
