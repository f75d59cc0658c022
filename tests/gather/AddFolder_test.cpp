/*
 * Tests the folder gathering code. ListSearchableFolders turns a chosen folder into a
 * breadth-first list of folder entries, and AddFolderFiles collects matching files from them. The
 * helpers they rest on are tested too: attribute values, root detection, path joining, unsafe
 * names, wildcards and the box naming left-out folders. Each test builds its own tree in a
 * temporary folder and may inject listing errors, yield hooks or real permission changes, and the
 * scans report what they find through callbacks.
 */
#include "gather/AddFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <optional>

#include "gather/GatherTree.h"
#include "gather/NormalizePath.h"
#include "shell/ErrorBox.h"
#include "shell/ErrorTags.h"
#include "shell/Failure.h"
#include "shell/Texts.h"
#include "shell/Yield.h"
#include "support/Scopes.h"
#include "support/ScriptedUi.h"

namespace vm {
namespace {

using test::GatherTree;

// Members are built in order, the tree before the optional fault scope, and that scope stays empty
// until a test installs one.
class AddFolderTest : public ::testing::Test {
 protected:
  // The scan starts from a one-entry list holding the folder with a trailing separator and grows
  // the list in place, so the result begins with that entry.
  QStringList Scan(const QString& relative) {
    QStringList folders{tree.Entry(relative)};
    ListSearchableFolders(folders, true);
    return folders;
  }
  // Gathers the files AddFolderFiles hands to its callback, in the order it finds them; the folder
  // is passed without a trailing separator.
  QStringList Added(const QString& relative, const QString& pattern = QStringLiteral("*.ods")) {
    QStringList added;
    AddFolderFiles(tree.Path(relative), pattern, [&](const QString& path) { added << path; });
    return added;
  }
  // Lets the listing of the named folders fail with an errno.
  void RefuseListing(const QStringList& folders, int error) {
    // emplace replaces any scope already installed, so a test may call this again with another
    // error. One trailing separator is dropped before comparing, so the entry R/B/ matches the
    // path R/B; a folder not named lists normally (0).
    listingFault.emplace([folders, error](const QString& folder) {
      const QString bare = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
      return folders.contains(bare) ? error : 0;
    });
  }

  test::ScriptedUiScope ui;
  GatherTree tree;
  std::optional<test::ListingFaultScope> listingFault;
};

TEST_F(AddFolderTest, WalksTheTreeBreadthFirst) {
  tree.Folder(QStringLiteral("R/A/A1"));
  tree.Folder(QStringLiteral("R/B/B1"));
  // Both of R's children, A and B, come before either grandchild.
  EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R", "R/A", "R/B", "R/A/A1", "R/B/B1"}));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddFolderTest, AFolderWithoutSubfoldersGivesItselfOnly) {
  tree.File(QStringLiteral("R/only.ods"));
  EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R"}));
}

TEST_F(AddFolderTest, EachLevelIsSortedByNameWithoutRegardToCase) {
  for (const char* name : {"R/b", "R/C", "R/a", "R/a/z", "R/a/Y", "R/C/x"})
    tree.Folder(QString::fromUtf8(name));
  // Sorting holds within each level: a, b, C at depth one, then a's Y and z before C's x, in the
  // order their parents came.
  EXPECT_EQ(Scan(QStringLiteral("R")),
            tree.Entries({"R", "R/a", "R/b", "R/C", "R/a/Y", "R/a/z", "R/C/x"}));
}

TEST_F(AddFolderTest, YieldsOncePerFolderSearchedSubfolderSeenAndFolderCollected) {
  tree.Folder(QStringLiteral("R/A/A1"));
  tree.Folder(QStringLiteral("R/B/B1"));
  int yields = 0;
  test::YieldHookScope hook([&] { ++yields; });
  Scan(QStringLiteral("R"));
  // Searched: R, A, B, A1, B1; seen: A, B, A1, B1; collected: A, B, A1, B1.
  EXPECT_EQ(yields, 5 + 4 + 4);
}

TEST_F(AddFolderTest, AttributeValuesFollowTheLinuxMapping) {
  struct Case {
    const char* what;
    PathFacts facts;
    int value;
  };
  // Each value follows from the plain folder's 16: hidden adds 2 (18), read-only adds 1 (17), and
  // the linked hidden folder is 18 plus 1024. Files start from 32, and a dangling link, neither
  // file nor folder, is 1024 alone.
  const Case cases[] = {
      {"folder", {false, false, true, false, true}, 16},
      {"hidden folder", {true, false, true, false, true}, 18},
      {"read-only folder", {false, false, true, false, false}, 17},
      {"linked hidden folder", {true, true, true, false, true}, 1042},
      {"file", {false, false, false, true, true}, 32},
      {"hidden file", {true, false, false, true, true}, 34},
      {"hidden read-only file", {true, false, false, true, false}, 35},
      {"hidden link to a file", {true, true, false, true, true}, 1058},
      {"dangling link", {false, true, false, false, true}, 1024},
  };
  for (const Case& c : cases) EXPECT_EQ(AttributeValueOf(c.facts), c.value) << c.what;
}

TEST_F(AddFolderTest, AttributeValuesOfRealPaths) {
  tree.Folder(QStringLiteral("R/.hidden"));
  tree.Folder(QStringLiteral("R/plain"));
  tree.File(QStringLiteral("R/.h.ods"));
  const QString readOnly = tree.File(QStringLiteral("R/.ro.ods"));
  // Without any write bit, the hidden file's 34 becomes 35, as in the mapped cases.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  tree.Link(QStringLiteral("R/.link"), tree.Path(QStringLiteral("R/plain")));
  tree.Link(QStringLiteral("R/gone"), tree.Path(QStringLiteral("R/nothing")));
  // A trailing separator leaves a folder's value unchanged, and R/.link/ still counts as a link,
  // giving the linked hidden folder's 1042.
  const std::pair<const char*, int> cases[] = {
      {"R/plain", 16},   {"R/plain/", 16},   {"R/.hidden", 18}, {"R/.h.ods", 34},
      {"R/.ro.ods", 35}, {"R/.link/", 1042}, {"R/gone", 1024},
  };
  for (const auto& [relative, value] : cases)
    EXPECT_EQ(AttributeValue(tree.Path(QString::fromUtf8(relative))), value) << relative;
  // A path that does not exist at all, unlike a dangling link, throws.
  EXPECT_THROW(AttributeValue(tree.Path(QStringLiteral("R/nothing"))), Failure);
}

TEST_F(AddFolderTest, OnlyHiddenSystemFoldersAreShieldedAndARootNeverIs) {
  struct Case {
    bool root;
    int value;
    bool searched;
  };
  // Only the rows below a root with 22 and 1046 (22 plus the link's 1024) are refused. At a root
  // the same values are searched, and so are 54 and 23, although both contain all of 22's bits.
  const Case cases[] = {
      {false, 22, false}, {false, 1046, false}, {true, 22, true},  {true, 1046, true},
      {false, 18, true},  {false, 54, true},    {false, 16, true}, {false, 23, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaySearchFolder(c.root, c.value), c.searched) << c.root << ' ' << c.value;
  // 34, the hidden writable file of the mapping, is skipped, while its read-only (35) and linked
  // (1058) forms are kept.
  EXPECT_TRUE(IsSkippedFileValue(34));
  for (const int value : {32, 35, 1058, 2, 0}) EXPECT_FALSE(IsSkippedFileValue(value)) << value;
}

TEST_F(AddFolderTest, HiddenFoldersAreSearchedAndCollected) {
  tree.File(QStringLiteral("R/.hidden/inner/x.ods"));
  // Hidden folders are both searched and listed, unlike hidden writable files.
  EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R", "R/.hidden", "R/.hidden/inner"}));
}

TEST_F(AddFolderTest, ARootIsRecognisedInBothDialects) {
  // By these rows, separators alone, or separators after a drive letter and colon, make a root; D:
  // without a separator, a server prefix and the empty path do not.
  const std::tuple<const char*, char, bool> cases[] = {
      {"/", '/', true},
      {"//", '/', true},
      {"///", '/', true},
      {"/home", '/', false},
      {"/home/", '/', false},
      {"", '/', false},
      {"D:\\", '\\', true},
      {"D:\\\\", '\\', true},
      {"D:", '\\', false},
      {"D:\\Data\\", '\\', false},
      {"\\\\server\\", '\\', false},
  };
  for (const auto& [path, separator, root] : cases)
    EXPECT_EQ(IsRootFolder(QString::fromUtf8(path), QLatin1Char(separator)), root) << path;
}

TEST_F(AddFolderTest, FilesUnderARootReachTheListWithSingleSeparators) {
  // Pure path case: the real '/' is never scanned here.
  const std::tuple<const char*, const char*, char, const char*> cases[] = {
      {"/", "report.ods", '/', "/report.ods"},
      {"D:\\", "report.ods", '\\', "D:\\report.ods"},
      {"/home/u", "x.ods", '/', "/home/u/x.ods"},
      {"C:\\Data", "x.ods", '\\', "C:\\Data\\x.ods"},
  };
  // FolderSetEntry gives each folder one trailing separator, which a root already has, so
  // FilePathIn appends the name directly: / and report.ods give /report.ods after normalising.
  for (const auto& [root, name, separator, listed] : cases) {
    const QChar sep = QLatin1Char(separator);
    const QString entry = FolderSetEntry(QString::fromUtf8(root), sep);
    EXPECT_TRUE(entry.endsWith(sep));
    EXPECT_EQ(NormalizePath(FilePathIn(entry, QString::fromUtf8(name), sep), sep),
              QString::fromUtf8(listed))
        << root;
  }
  // A root's entry is the root itself; it still counts as the root.
  EXPECT_EQ(FolderSetEntry(QStringLiteral("/"), QLatin1Char('/')), QStringLiteral("/"));
  EXPECT_EQ(FolderSetEntry(QStringLiteral("D:\\"), QLatin1Char('\\')), QStringLiteral("D:\\"));
  EXPECT_EQ(FolderSetEntry(QStringLiteral("/home/u"), QLatin1Char('/')),
            QStringLiteral("/home/u/"));
  EXPECT_EQ(FilePathIn(QStringLiteral("/"), QStringLiteral("x.ods"), QLatin1Char('/')),
            QStringLiteral("/x.ods"));
  EXPECT_TRUE(IsRootFolder(FolderSetEntry(QStringLiteral("/"), QLatin1Char('/'))));
}

TEST_F(AddFolderTest, UnsafeNamesAreRecognised) {
  // Text rows: tab, 0x1F, 0x7F, the C1 values 0x85 and 0x9F, a question mark and a lone surrogate
  // make a name unsafe; ordinary Unicode, a no-break space included, does not.
  const std::pair<QString, bool> texts[] = {
      {QString(), false},
      {QStringLiteral("Data 2021"), false},
      {QStringLiteral("Übersicht – Lieferanten"), false},  // en dash is fine in Unicode
      {QStringLiteral("日本語"), false},
      {QString(QChar(0xA0)), false},
      {QStringLiteral("tab\there"), true},
      {QStringLiteral("what?"), true},
      {QString(QChar(0x1F)), true},
      {QString(QChar(0x7F)), true},
      {QString(QChar(0x85)), true},
      {QString(QChar(0x9F)), true},
      {QString(QChar(0xD800)), true},  // a lone surrogate has no UTF-8 form
  };
  for (const auto& [name, unsafe] : texts)
    EXPECT_EQ(HasUnsafeChars(name), unsafe) << qPrintable(name);
  // Byte rows: a name that is not valid UTF-8 (a stray Latin-1 byte, a cut sequence, an overlong
  // form) is unsafe, and so are an encoded C1 character and a line break; a leading BOM is
  // accepted.
  const std::pair<QByteArray, bool> bytes[] = {
      {QByteArray(), false},
      {QByteArray("plain"), false},
      {QByteArray("caf\xc3\xa9"), false},
      {QByteArray("\xef\xbb\xbf"
                  "bom"),
       false},
      {QByteArray("latin1 caf\xe9"), true},
      {QByteArray("cut \xc3"), true},
      {QByteArray("overlong \xc0\xaf"), true},
      {QByteArray("c1 \xc2\x85"), true},
      {QByteArray("line\nbreak"), true},
  };
  for (const auto& [name, unsafe] : bytes)
    EXPECT_EQ(HasUnsafeChars(QByteArrayView(name)), unsafe) << name.toHex().constData();
}

TEST_F(AddFolderTest, UnsafeFoldersAreLeftOutWithEverythingBeneathThem) {
  tree.File(QStringLiteral("R/fine/a.ods"));
  std::vector<QByteArray> made;
  // Made with raw mkdir and open because a name that is not UTF-8 cannot pass through QString;
  // each folder holds a file that must not be added.
  for (const QByteArray& name : {QByteArray("ques?tion"), QByteArray("c1 \xc2\x85"),
                                 QByteArray("latin1 \xe9"), QByteArray("tab\t")}) {
    const QByteArray path = QFile::encodeName(tree.Path(QStringLiteral("R/"))) + name;
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << name.constData();
    made.push_back(path);
    const int fd = ::open((path + "/hidden away.ods").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  // None of the four folders is listed, and nothing beneath them is collected.
  EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R", "R/fine"}));
  EXPECT_EQ(Added(QStringLiteral("R")), tree.Paths({"R/fine/a.ods"}));
  // Names that are not UTF-8 are beyond QDir's clean-up.
  for (const QByteArray& path : made) {
    ::unlink((path + "/hidden away.ods").constData());
    ::rmdir(path.constData());
  }
}

// Unsafe folders are left out as before, but one whose name is not UTF-8 at
// all cannot even be named in the list's text: the scan says which it was,
// by its bytes, at whatever depth, so the files under it do not vanish unseen.
TEST_F(AddFolderTest, AFolderWhoseNameIsNotUtf8IsToldByItsBytes) {
  // R/tab\t is valid text but unsafe, so it is left out without being reported by its bytes.
  tree.Files({"R/a.ods", "R/Sub/b.ods", "R/tab\t/c.ods"});
  const QByteArray root = QFile::encodeName(tree.Path(QStringLiteral("R")));
  // Each bad folder is written as the scan reports it, a full byte path with a trailing separator:
  // one at depth one, one under Sub at depth two.
  const QList<QByteArray> bad = {root + "/latin1 \xe9/", root + "/Sub/\xff\xfe/"};
  for (const QByteArray& folder : bad) {
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0) << folder.constData();
    const int fd = ::open((folder + "lost.ods").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  QList<QByteArray> toldFolders, toldFiles;
  QStringList added;
  // This form takes a list of patterns, the callback for files added, one for files whose names
  // are not text, and one for such folders.
  AddFolderFiles(
      tree.Path(QStringLiteral("R")), QStringList{QStringLiteral("*.ods")},
      [&](const QString& path) { added << path; },
      [&](const QByteArray& path) { toldFiles << path; },
      [&](const QByteArray& path) { toldFolders << path; });
  EXPECT_EQ(added, tree.Paths({"R/a.ods", "R/Sub/b.ods"}));
  EXPECT_EQ(toldFolders, bad);  // breadth-first, as the scan met them; "tab\t" is text
  EXPECT_TRUE(toldFiles.isEmpty());
  // ShownBytes writes each byte that is not UTF-8 as a backslash, x and two hex digits, so that
  // the path can appear in text.
  EXPECT_EQ(ShownBytes(bad[1]), tree.Path(QStringLiteral("R/Sub/\\xff\\xfe/")));
  EXPECT_TRUE(ui->messages.empty());
  // The scan alone tells the same.
  toldFolders.clear();
  QStringList folders{tree.Entry(QStringLiteral("R"))};
  // Given the same callback, the scan alone reports the same folders in the same order.
  ListSearchableFolders(folders, true, [&](const QByteArray& path) { toldFolders << path; });
  EXPECT_EQ(toldFolders, bad);
  for (const QByteArray& folder : bad) {
    ::unlink((folder + "lost.ods").constData());
    ::rmdir(folder.constData());
  }
}

// The box names files first, then folders, each list cut after twenty.
TEST_F(AddFolderTest, TheLeftOutBoxNamesFilesAndFolders) {
  QStringList many;
  // 22 folder names, two more than the cut, so the box shows twenty and then a line counting the 2
  // left over.
  for (int i = 0; i < 22; ++i) many << QStringLiteral("/d/%1\\xff/").arg(i);
  const struct {
    QStringList files, folders;
    QStringList expectedLines;
  } cases[] = {
      {{"/a\\xff.ods"}, {}, {Text::kNamesNotText.arg(1), "/a\\xff.ods"}},
      {{}, {"/b\\xff/"}, {Text::kFolderNamesNotText.arg(1), "/b\\xff/"}},
      {{"/a\\xff.ods"},
       {"/b\\xff/"},
       {Text::kNamesNotText.arg(1), "/a\\xff.ods", "", Text::kFolderNamesNotText.arg(1),
        "/b\\xff/"}},
      {{},
       many,
       QStringList{Text::kFolderNamesNotText.arg(22)} + many.mid(0, 20) +
           QStringList{Text::kNamesNotTextMore.arg(2)}},
  };
  // Lines are joined with newlines, and a blank line separates the files' part from the folders'
  // part when both are present.
  for (const auto& row : cases)
    EXPECT_EQ(LeftOutNamesText(row.files, row.folders), row.expectedLines.join(QLatin1Char('\n')));
}

// Scanning '/' itself: the entries and paths formed from the root carry one
// separator, never "//". Only the first level is searched (deeper listings
// are refused), which keeps the scan short.
TEST_F(AddFolderTest, TheRootFolderJoinsWithOneSeparator) {
  // Refuses any folder below the first level, which keeps the scan of the real root file system
  // short.
  listingFault.emplace([](const QString& folder) {
    const QString bare = folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    return bare.count(QLatin1Char('/')) > 1 ? EACCES : 0;  // "/usr" is searched, "/usr/x" not
  });
  QStringList folders{FolderSetEntry(QStringLiteral("/"), QLatin1Char('/'))};
  ListSearchableFolders(folders, true);
  ASSERT_FALSE(folders.isEmpty());
  EXPECT_EQ(folders.front(), QStringLiteral("/"));
  // Expects /tmp to exist on the machine; it shows that first-level folders get a single leading
  // separator.
  EXPECT_TRUE(folders.contains(QStringLiteral("/tmp/"))) << folders.join(u' ').toStdString();
  for (const QString& folder : folders)
    EXPECT_FALSE(folder.startsWith(u"//")) << folder.toStdString();
  QStringList added;
  QList<QByteArray> told;
  // The pattern * takes every file directly under /; both report callbacks feed one list since
  // only the separators are checked.
  AddFolderFiles(
      QStringLiteral("/"), QStringList{QStringLiteral("*")},
      [&](const QString& path) { added << path; }, [&](const QByteArray& path) { told << path; },
      [&](const QByteArray& path) { told << path; });
  for (const QString& path : added) EXPECT_FALSE(path.startsWith(u"//")) << path.toStdString();
  for (const QByteArray& path : told) EXPECT_FALSE(path.startsWith("//")) << path.constData();
}

TEST_F(AddFolderTest, ARefusedSubfolderLeavesTheSetAndItsSiblingsAreStillSearched) {
  tree.Files({"R/A/a.ods", "R/A/deep/d.ods", "R/B/b.ods", "R/C/c.ods"});
  // EACCES and ENOENT both just drop the folder; the second pass installs a fresh fault scope over
  // the first.
  for (const int error : {EACCES, ENOENT}) {
    RefuseListing({tree.Path(QStringLiteral("R/B"))}, error);
    EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R", "R/A", "R/C", "R/A/deep"})) << error;
    // With B gone, A's deeper folder still comes after C, keeping breadth-first order.
    EXPECT_EQ(Added(QStringLiteral("R")), tree.Paths({"R/A/a.ods", "R/C/c.ods", "R/A/deep/d.ods"}));
  }
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddFolderTest, ARefusedRootGivesNothingAndNoMessage) {
  tree.File(QStringLiteral("R/a.ods"));
  RefuseListing({tree.Path(QStringLiteral("R"))}, EACCES);
  // Even the starting entry is dropped when its own listing is refused.
  EXPECT_TRUE(Scan(QStringLiteral("R")).isEmpty());
  EXPECT_TRUE(Added(QStringLiteral("R")).isEmpty());
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddFolderTest, AFolderWithoutPermissionsIsLeftOut) {
  if (test::RunningAsRoot())
    GTEST_SKIP() << "root enters any folder; scripts/test runs this as an ordinary user";
  tree.File(QStringLiteral("R/A/a.ods"));
  tree.File(QStringLiteral("R/B/b.ods"));
  const QString refused = tree.Path(QStringLiteral("R/A"));
  ASSERT_EQ(::chmod(QFile::encodeName(refused).constData(), 0), 0);
  // Permissions are restored right after the scan, before any check, so the temporary tree can
  // still be removed when a check fails.
  const QStringList added = Added(QStringLiteral("R"));
  ::chmod(QFile::encodeName(refused).constData(), 0755);
  EXPECT_EQ(added, tree.Paths({"R/B/b.ods"}));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddFolderTest, ALinkLoopBelowTheChosenFolderIsFollowedOnce) {
  tree.File(QStringLiteral("R/A/a.ods"));
  tree.File(QStringLiteral("R/A/B/b.ods"));
  tree.Link(QStringLiteral("R/A/B/up"), tree.Path(QStringLiteral("R/A")));
  // The link up leads back to A; the scan goes through it one level (up and up/B) and stops before
  // up/B/up.
  EXPECT_EQ(Scan(QStringLiteral("R")),
            tree.Entries({"R", "R/A", "R/A/B", "R/A/B/up", "R/A/B/up/B"}));
  // Files reached through the link are added under the link's path as well as under the real one.
  EXPECT_EQ(Added(QStringLiteral("R")),
            tree.Paths({"R/A/a.ods", "R/A/B/b.ods", "R/A/B/up/a.ods", "R/A/B/up/B/b.ods"}));
}

TEST_F(AddFolderTest, LinksToFoldersAreFollowedAndOtherLinksAreNot) {
  tree.File(QStringLiteral("R/Real/x.ods"));
  tree.Link(QStringLiteral("R/Alias"), tree.Path(QStringLiteral("R/Real")));
  tree.Link(QStringLiteral("R/Gone"), tree.Path(QStringLiteral("R/missing")));
  tree.Link(QStringLiteral("R/file.ods"), tree.Path(QStringLiteral("R/Real/x.ods")));
  // Alias, a link to a folder, is listed and sorted among the real folders, while Gone points
  // nowhere and file.ods points to a file, so neither is scanned.
  EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R", "R/Alias", "R/Real"}));
  // file.ods, a link to a file, is added like a file, ahead of the files found one level down.
  EXPECT_EQ(Added(QStringLiteral("R")),
            tree.Paths({"R/file.ods", "R/Alias/x.ods", "R/Real/x.ods"}));
}

TEST_F(AddFolderTest, LockFilesAndHiddenWritableFilesAreNotAdded) {
  tree.Files({"R/a.ods", "R/B.ODS", "R/~lock.ods", "R/.hidden.ods"});
  const QString readOnly = tree.File(QStringLiteral("R/.readonly.ods"));
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner);
  tree.Link(QStringLiteral("R/.linked.ods"), tree.Path(QStringLiteral("R/a.ods")));
  tree.Files({"R/template.ots", "R/notes.txt", "R/Sub/~$other.ods"});
  // Left out: the ~ names and .hidden.ods (hidden and writable). Kept: the hidden read-only file
  // and the hidden link. B.ODS matches *.ods whatever its case, and the order ignores case, with
  // the dotted names first.
  EXPECT_EQ(Added(QStringLiteral("R")),
            tree.Paths({"R/.linked.ods", "R/.readonly.ods", "R/a.ods", "R/B.ODS"}));
  // *.* adds the other extensions but still leaves out the lock and hidden writable files.
  EXPECT_EQ(Added(QStringLiteral("R"), QStringLiteral("*.*")),
            tree.Paths({"R/.linked.ods", "R/.readonly.ods", "R/a.ods", "R/B.ODS", "R/notes.txt",
                        "R/template.ots"}));
}

TEST_F(AddFolderTest, ARealTreeGivesExactlyTheExpectedList) {
  tree.Files({"R/a.ods", "R/.h.ods", "R/~a.ods", "R/t.ots", "R/.config/c.ods", "R/Denied/x.ods",
              "R/Sub/s.ods", "R/Sub/Deep/d.ods"});
  tree.Link(QStringLiteral("R/Link"), tree.Path(QStringLiteral("R/Sub")));
  RefuseListing({tree.Path(QStringLiteral("R/Denied"))}, EACCES);
  // Level by level: R's own a.ods first, then .config (hidden yet searched), Link and Sub, and
  // then their Deep folders. Denied is refused, and .h.ods, ~a.ods and t.ots are not taken; Link
  // and Sub each give the same files under their own paths.
  EXPECT_EQ(Added(QStringLiteral("R")),
            tree.Paths({"R/a.ods", "R/.config/c.ods", "R/Link/s.ods", "R/Sub/s.ods",
                        "R/Link/Deep/d.ods", "R/Sub/Deep/d.ods"}));
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddFolderTest, TheSameFolderTwiceAddsItsFilesTwice) {
  tree.File(QStringLiteral("R/a.ods"));
  QStringList added;
  for (int i = 0; i < 2; ++i)
    AddFolderFiles(tree.Path(QStringLiteral("R")), QStringLiteral("*.ods"),
                   [&](const QString& path) { added << path; });
  // Nothing is remembered between calls, so the file is given twice.
  EXPECT_EQ(added, tree.Paths({"R/a.ods", "R/a.ods"}));
}

TEST_F(AddFolderTest, AFolderThatVanishesMidScanIsReportedUnderTheScanTag) {
  tree.Folder(QStringLiteral("R/A/A1"));
  tree.Folder(QStringLiteral("R/B/B1"));
  // The fourth yield comes just before A's attributes are read (after R was
  // searched and A and B were seen).
  int yields = 0;
  // Counting yields: R searched (1), A seen (2), B seen (3), then the fourth, where A is removed.
  test::YieldHookScope hook([&] {
    if (++yields == 4) QDir(tree.Path(QStringLiteral("R/A"))).removeRecursively();
  });
  // A is gone from the list and A1 is never reached, while B and B1 are scanned as usual.
  EXPECT_EQ(Scan(QStringLiteral("R")), tree.Entries({"R", "R/B", "R/B/B1"}));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text,
            ErrorBoxText(ErrorTag::kFolderScan, QStringLiteral("Path not found"), 108));
}

TEST_F(AddFolderTest, AFolderPathBeyondThePlatformLimitIsNotSearched) {
  // Names of 250 bytes: the 17th level passes PATH_MAX. Built and removed
  // through folder handles, since the full path is too long to use.
  const QByteArray name(250, 'n');
  std::vector<int> fds{::open(QFile::encodeName(tree.Folder(QStringLiteral("R"))).constData(),
                              O_RDONLY | O_DIRECTORY)};
  qsizetype length = QFile::encodeName(tree.Path(QStringLiteral("R"))).size();
  int levels = 0;
  // With PATH_MAX 4096 and, say, a 40-byte R, each level adds 251 bytes: 16 levels make 4056, the
  // 17th makes 4307, and the loop stops only after the 18th at 4558, since it runs until PATH_MAX
  // plus 300 is passed.
  while (length + 1 < PATH_MAX + 300) {
    ASSERT_EQ(::mkdirat(fds.back(), name.constData(), 0755), 0);
    // Each level is reached through a handle on its parent, so no path beyond the limit is ever
    // used to create it.
    fds.push_back(::openat(fds.back(), name.constData(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(fds.back(), 0);
    // Every new level, but not R itself, holds a deep.ods.
    const int file = ::openat(fds.back(), "deep.ods", O_CREAT | O_WRONLY, 0644);
    ::close(file);
    length += 1 + name.size();
    ++levels;
  }
  const QStringList folders = Scan(QStringLiteral("R"));
  const QStringList added = Added(QStringLiteral("R"));
  // Removed deepest first: each file, then its now empty folder, through the parent's handle.
  for (int level = levels; level > 0; --level) {
    ::unlinkat(fds[level], "deep.ods", 0);
    ::close(fds[level]);
    ::unlinkat(fds[level - 1], name.constData(), AT_REMOVEDIR);
  }
  ::close(fds[0]);
  ASSERT_FALSE(folders.isEmpty());
  EXPECT_LT(QFile::encodeName(folders.back()).size(), PATH_MAX);
  EXPECT_LT(folders.size(), levels + 1);        // the deepest levels were not reached
  // Each level reached holds one deep.ods, but R holds none, so there is one file fewer than
  // folders.
  EXPECT_EQ(added.size(), folders.size() - 1);  // one deep.ods per level reached
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(AddFolderTest, FilesInAFolderMatchThePatternAndComeSorted) {
  for (const char* name : {"b.ods", "A.ODS", "c.ots", "noext", "x.ods.bak", "~l.ods", ".h.ods"})
    tree.File(QStringLiteral("F/") + QString::fromUtf8(name));
  tree.Folder(QStringLiteral("F/folder.ods"));
  tree.Link(QStringLiteral("F/link.ods"), tree.Path(QStringLiteral("F/b.ods")));
  tree.Link(QStringLiteral("F/dangling.ods"), tree.Path(QStringLiteral("F/none")));
  const QString folder = tree.Path(QStringLiteral("F"));
  // Bare names of every matching entry that is not a folder, hidden, ~ and link names included, in
  // an order that ignores case; the dangling link and the folder named folder.ods are not listed.
  EXPECT_EQ(GetFilesInFolder(folder, QStringLiteral("*.ods")),
            QStringList({".h.ods", "A.ODS", "b.ods", "link.ods", "~l.ods"}));
  // A trailing separator on the folder is accepted; *.* matches names without a dot, and *.ods
  // does not match x.ods.bak.
  EXPECT_EQ(GetFilesInFolder(folder + QLatin1Char('/'), QStringLiteral("*.*")),
            QStringList(
                {".h.ods", "A.ODS", "b.ods", "c.ots", "link.ods", "noext", "x.ods.bak", "~l.ods"}));
  // A missing folder gives an empty list, whereas a folder whose listing fails throws.
  EXPECT_TRUE(
      GetFilesInFolder(tree.Path(QStringLiteral("missing")), QStringLiteral("*.*")).isEmpty());
}

TEST_F(AddFolderTest, WildcardsFollowTheListingRules) {
  // Matching ignores case and covers the whole name; ? stands for exactly one character, and *.*
  // also takes names without a dot.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"a.ods", "*.ods", true},   {"A.ODS", "*.ods", true},     {"a.ots", "*.ods", false},
      {"a.odsx", "*.ods", false}, {"noext", "*.*", true},       {"a.b", "*.*", true},
      {"ab.ods", "?b.ods", true}, {"abc.ods", "?b.ods", false}, {"x", "*", true},
  };
  for (const auto& [name, pattern, match] : cases)
    EXPECT_EQ(MatchesPattern(QString::fromUtf8(name), QString::fromUtf8(pattern)), match)
        << name << ' ' << pattern;
}

TEST_F(AddFolderTest, ANameThatIsNotUtf8IsNeverListed) {
  tree.File(QStringLiteral("F/good.ods"));
  const QByteArray bad = QFile::encodeName(tree.Path(QStringLiteral("F/"))) + "bad\xe9.ods";
  const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The file with a Latin-1 byte in its name is skipped without an error.
  EXPECT_EQ(GetFilesInFolder(tree.Path(QStringLiteral("F")), QStringLiteral("*.*")),
            QStringList({"good.ods"}));
  ::unlink(bad.constData());  // beyond QDir's clean-up
}

TEST_F(AddFolderTest, AFolderThatCannotBeListedFailsTheFileListing) {
  tree.File(QStringLiteral("F/a.ods"));
  RefuseListing({tree.Path(QStringLiteral("F"))}, EACCES);
  // Here an injected listing error throws Failure, where the scan only drops the folder.
  EXPECT_THROW(GetFilesInFolder(tree.Path(QStringLiteral("F")), QStringLiteral("*.*")), Failure);
}

}  // namespace
}  // namespace vm
