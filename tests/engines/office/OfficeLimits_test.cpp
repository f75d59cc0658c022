// What the office may reach and take: its pipe and profile are the user's
// alone, it runs under a memory limit, and a file that fails the safety checks
// is refused before the office sees it. Against the real office.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <iostream>

#include "OdfFiles.h"
#include "TestOffice.h"
#include "engines/SafeOpen.h"
#include "engines/office/OfficeProcess.h"
#include "files/TestFiles.h"
#include "shell/Failure.h"
#include "support/Scopes.h"
#include "support/TestEnvironment.h"

namespace vm {
namespace {

using test::FailureOf;

// One line of /proc/<pid>/<file> that starts with key, without the key.
QString ProcLine(long long pid, const char* file, const QString& key) {
  // Reads the whole pseudo-file at once. A pid whose file cannot be opened, or a key that starts
  // no line, gives an empty string.
  QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
  if (!proc.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : proc.readAll().split('\n'))
    if (line.startsWith(key.toUtf8())) return QString::fromUtf8(line.mid(key.size())).simplified();
  return {};
}

long long KiB(long long pid, const char* key) {
  // Status values are in kB, so "VmData:   123456 kB" becomes 123456; a missing line gives 0.
  return ProcLine(pid, "status", QLatin1String(key)).section(QLatin1Char(' '), 0, 0).toLongLong();
}

struct Entry {
  const char* name;
  QByteArray bytes;
};

// A spreadsheet package with these entries besides its mimetype, deflated.
void MakePackage(const QString& path, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  // The mimetype goes in first, so it gets index 0, which the next line switches to store. Later
  // entries keep libzip's default deflate, which packs long runs of one byte very small.
  const QByteArray type = test::kSpreadsheetType.toUtf8();
  zip_file_add(archive, "mimetype", zip_source_buffer(archive, type.constData(), type.size(), 0),
               0);
  zip_set_file_compression(archive, 0, ZIP_CM_STORE, 0);
  // The buffers are borrowed from the caller's entries, which outlive zip_close below.
  for (const Entry& entry : entries)
    zip_file_add(archive, entry.name,
                 zip_source_buffer(archive, entry.bytes.constData(), entry.bytes.size(), 0), 0);
  ASSERT_EQ(zip_close(archive), 0);
}

// Sizes in bytes, in the words the refusals use.
constexpr qint64 kMiB = 1024 * 1024;

TEST(OfficeProcessLimits, PipeAndProfileAreTheUsersAloneAndMemoryIsCapped) {
  QTemporaryDir profiles;
  ASSERT_TRUE(profiles.isValid());
  // With a test umask of 0, any private mode found below must come from how the office is started,
  // not from an inherited umask.
  test::UmaskScope wideOpen(0);
  engines::office::UnoOptions options = test::TestOfficeOptions(QStringLiteral("unused"));
  options.profileFolder = profiles.path() + QStringLiteral("/profile");
  engines::office::UnoEngine office(options);
  office.Start();
  // The pid lets the test read the office's own status and limits from /proc.
  const long long pid = office.OfficeProcessId();
  ASSERT_GT(pid, 0);

  EXPECT_EQ(ProcLine(pid, "status", QStringLiteral("Umask:")), QStringLiteral("0077"));
  // The limits row reads soft limit, hard limit, then unit, so both limits must equal
  // kOfficeMemoryLimit.
  EXPECT_TRUE(ProcLine(pid, "limits", QStringLiteral("Max data size"))
                  .startsWith(QStringLiteral("%1 %1 bytes").arg(engines::office::kOfficeMemoryLimit)));

  // Office pipes sit in /tmp under a name holding the user id and this test process's pid.
  // QDir::System is needed to list sockets and pipes at all.
  const QFileInfoList pipes =
      QDir(QStringLiteral("/tmp"))
          .entryInfoList(
              {QStringLiteral("OSL_PIPE_%1_vellumark-%2-*").arg(::getuid()).arg(::getpid())},
              QDir::System | QDir::Files | QDir::Hidden);
  // With no match, the mode check below would pass on nothing.
  ASSERT_FALSE(pipes.isEmpty());
  for (const QFileInfo& pipe : pipes) {
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe.filePath()).constData(), &info), 0);
    // No group or other permission bit may be set.
    EXPECT_EQ(info.st_mode & 077, 0u) << qPrintable(pipe.filePath());
  }
  int checked = 0;
  QDirIterator profile(options.profileFolder,
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
  while (profile.hasNext()) {
    const QString path = profile.next();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    // A link's own lstat mode says nothing about access to its target, so links are skipped.
    if (S_ISLNK(info.st_mode)) continue;
    EXPECT_EQ(info.st_mode & 077, 0u) << qPrintable(path);
    ++checked;
  }
  // At least one profile entry must have been checked, so a missing or empty profile cannot pass.
  EXPECT_GT(checked, 0);
  office.Shutdown();
}

// The test program's office, lent to an engine that checks files first.
class Borrowed final : public engine::Engine {
 public:
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    // Forwards each Open to the test program's shared office, so the gate is tried in front of the
    // real office without starting another.
    return test::TestOffice().Open(path);
  }
};

class SafeOpenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString Path(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
  QTemporaryDir folder;
};

TEST_F(SafeOpenTest, TheOfficeNeverSeesAFileThatFailsTheChecks) {
  const QString fifo = Path(QStringLiteral("pipe.ods"));
  // A named pipe with a .ods name: reading it would block, so the gate has to refuse it by its
  // file type.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString metaBomb = Path(QStringLiteral("meta-bomb.ods"));
  // 17 MiB of spaces in meta.xml: past the 16 MiB the refusal names, yet tiny once deflated.
  MakePackage(metaBomb, {{"meta.xml", QByteArray(17 * kMiB, ' ')}});
  const QString contentBomb = Path(QStringLiteral("content-bomb.ods"));
  // 64 MiB of spaces deflate to far less than a 200th of that, which the refusal's ratio words
  // describe.
  MakePackage(contentBomb, {{"content.xml", QByteArray(64 * kMiB, ' ')}});
  // Nested and repeated past any document's shape, though small when packed.
  QByteArray deep;
  // 100000 nested elements, far past the 64 levels the refusal names.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  const QString deepMeta = Path(QStringLiteral("deep-nesting-meta.ods"));
  MakePackage(deepMeta, {{"meta.xml", "<office:document-meta>" + deep + "</office:document-meta>"}});
  QByteArray many = "<manifest:manifest>";
  // 250000 empty elements, past the 200000 manifest limit, while still packing small.
  for (int i = 0; i < 250000; ++i) many += "<e/>";
  many += "</manifest:manifest>";
  const QString manyEntries = Path(QStringLiteral("many-manifest.ods"));
  MakePackage(manyEntries, {{"META-INF/manifest.xml", many}});
  const QString huge = Path(QStringLiteral("sparse.ods"));
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 1 GiB plus one byte is one byte over the 1024 MiB limit. The resize leaves the file sparse,
    // with no data written.
    ASSERT_TRUE(file.resize((1LL << 30) + 1));  // sparse: costs no disk
  }
  // Each refusal names only the file's base name, as /dev/zero shows as "zero".
  const std::pair<QString, QString> cases[] = {
      {fifo,
       QStringLiteral("The file \"pipe.ods\" is not a regular file (a named pipe or a device).")},
      {QStringLiteral("/dev/zero"),
       QStringLiteral("The file \"zero\" is not a regular file (a named pipe or a device).")},
      {metaBomb,
       QStringLiteral("The file \"meta-bomb.ods\" inflates to more than 16 MiB, which no document "
                      "needs: the package looks like a ZIP bomb.")},
      {contentBomb,
       QStringLiteral("The file \"content-bomb.ods\" inflates to 64 MiB, over 200 times its "
                      "packed size, which no document does: the package looks like a ZIP bomb.")},
      {huge, QStringLiteral(
                 "The file \"sparse.ods\" is larger than 1024 MiB, which no spreadsheet needs.")},
      {deepMeta, QStringLiteral("The file \"deep-nesting-meta.ods\" is a damaged package: the "
                                "elements in its properties (meta.xml) nest more than 64 levels "
                                "deep, which no document does.")},
      {manyEntries, QStringLiteral("The file \"many-manifest.ods\" is a damaged package: there are "
                                   "more than 200000 elements in its manifest, which no document "
                                   "needs.")},
  };
  auto gate = engines::CheckFilesBeforeOpening(std::make_unique<Borrowed>());
  for (const auto& [path, refusal] : cases) {
    SCOPED_TRACE(qPrintable(path));
    // FailureOf gives back the description of what the call failed with, so each case compares the
    // exact words.
    EXPECT_EQ(FailureOf([&] { gate->Open(path); }), refusal);
  }
  // A sound file goes through to the office.
  const QString sound = Path(QStringLiteral("sound.ods"));
  // The same gate passes a well-formed spreadsheet, and the title read through the office matches
  // what MakeSpreadsheet wrote.
  test::MakeSpreadsheet(sound, test::kMadeMeta);
  std::unique_ptr<engine::Document> document = gate->Open(sound);
  EXPECT_EQ(document->Read().title, test::kMadeMeta.title);
  document->Close();
}

// Records what reaches it, to show that a refused file never does.
class RecordingEngine final : public engine::Engine {
 public:
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    // Records the path and then fails, so a file that passed the checks ends the call with
    // "recorded" as its description.
    opened << path;
    throw Failure(QStringLiteral("recorded"));
  }
  QStringList opened;
};

TEST_F(SafeOpenTest, TheEngineIsAskedOnlyForFilesThatPassTheChecks) {
  const QString fifo = Path(QStringLiteral("pipe.ods"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString sound = Path(QStringLiteral("sound.ods"));
  test::MakeSpreadsheet(sound, test::kMadeMeta);
  auto recording = std::make_unique<RecordingEngine>();
  // The reference stays valid after the move, because moving the unique_ptr does not move the
  // engine it owns.
  RecordingEngine& inner = *recording;
  auto engine = engines::CheckFilesBeforeOpening(std::move(recording));
  EXPECT_TRUE(
      FailureOf([&] { engine->Open(fifo); }).contains(QStringLiteral("not a regular file")));
  EXPECT_EQ(FailureOf([&] { engine->Open(sound); }), QStringLiteral("recorded"));
  // Only the sound file reached the engine, since the gate stopped the pipe.
  EXPECT_EQ(inner.opened, QStringList{sound});
}

// The office does not say whether a package is signed, and stores a changed
// one without its signature: the gate says so beforehand, so that a run can
// skip the file or say that the signature went.
TEST_F(SafeOpenTest, ASignedPackageIsToldAsSignedAndTheOfficeDropsTheSignature) {
  const QString plain = Path(QStringLiteral("plain.ods"));
  const QString signedFile = Path(QStringLiteral("signed.ods"));
  test::MakeSpreadsheet(plain, test::kMadeMeta);
  test::MakeSpreadsheet(signedFile, test::kMadeMeta);
  // The second copy gets a signature; the assertion stops the test if adding it fails.
  ASSERT_TRUE(test::AddDocumentSignature(signedFile));

  auto gate = engines::CheckFilesBeforeOpening(std::make_unique<Borrowed>());
  // Both files are saved to the same saved.ods in turn, so the second pass overwrites the first's
  // output.
  for (const auto& [path, isSigned] : {std::pair{plain, false}, std::pair{signedFile, true}}) {
    SCOPED_TRACE(qPrintable(path));
    std::unique_ptr<engine::Document> document = gate->Open(path);
    // The gate reports the signature before any change; the plain copy must say false.
    EXPECT_EQ(document->IsSigned(), isSigned);
    engine::Changes changes;
    changes.title = QStringLiteral("Changed");
    document->Apply(changes);
    const QString saved = Path(QStringLiteral("saved.ods"));
    document->SaveAs(saved);
    document->Close();
    std::unique_ptr<engine::Document> result = gate->Open(saved);
    // After a change and save, neither result is signed, and the changed title shows that the save
    // did happen.
    EXPECT_FALSE(result->IsSigned());
    EXPECT_EQ(result->Read().title, QStringLiteral("Changed"));
    result->Close();
  }
}

// Every file of the corpus that the office reads without a limit still opens
// and saves under it; the office's peaks are printed for the record.
TEST_F(SafeOpenTest, TheWholeCorpusStillPassesUnderTheMemoryLimit) {
  const QString corpus = test::CorpusDir();
  if (corpus.isEmpty()) GTEST_SKIP() << "no corpus folder: skipping the real files";
  QFile sources(corpus + QStringLiteral("/SOURCES.tsv"));
  ASSERT_TRUE(sources.open(QIODevice::ReadOnly));
  auto gate = engines::CheckFilesBeforeOpening(std::make_unique<Borrowed>());
  long long maxData = 0;
  int files = 0;
  // Each line holds tab-separated fields: the first is the path under the corpus folder, and the
  // tenth must say "csv: OK". Shorter lines, such as an empty last line, are skipped.
  for (const QByteArray& line : sources.readAll().split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < 10 || !fields[9].contains("csv: OK")) continue;
    const QString path = corpus + QLatin1Char('/') + QString::fromUtf8(fields[0]);
    // An empty file would come back as an empty spreadsheet: it is refused.
    if (QFileInfo(path).size() == 0) continue;
    SCOPED_TRACE(qPrintable(path));
    const QString description = FailureOf([&] {
      std::unique_ptr<engine::Document> document = gate->Open(path);
      document->SaveAs(Path(QStringLiteral("out.ods")));
      // The data size is sampled while the document is still open after saving, and the highest
      // value across all files is kept.
      maxData = std::max(maxData, KiB(test::TestOffice().OfficeProcessId(), "VmData:"));
      document->Close();
    });
    // An empty description means the open, save and close all succeeded.
    EXPECT_EQ(description, QString());
    ++files;
  }
  const long long pid = test::TestOffice().OfficeProcessId();
  // Status values are in kB, so dividing by 1024 gives MiB; the limit is in bytes, so it is
  // divided by kMiB.
  std::cout << "corpus files: " << files << ", office peak data " << maxData / 1024
            << " MiB, peak RSS " << KiB(pid, "VmHWM:") / 1024 << " MiB, peak virtual "
            << KiB(pid, "VmPeak:") / 1024 << " MiB, limit " << engines::office::kOfficeMemoryLimit / kMiB
            << " MiB\n";
  // More than 100 files must have been tried, so a nearly empty list cannot pass.
  EXPECT_GT(files, 100);
  // maxData is in kB, so times 1024 gives bytes to compare with the limit.
  EXPECT_LT(maxData * 1024, static_cast<long long>(engines::office::kOfficeMemoryLimit));
}

}  // namespace
}  // namespace vm
