// Runs over real and hostile spreadsheets of the shared corpus, the CSV round
// trip, and a run killed in the middle of replacing files.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include "CliProcess.h"
#include "CliTestFiles.h"
#include "files/OfficeConversion.h"

namespace vm::cli::test {
namespace {

// Sorted so the order of the records matches the order of the arguments. An unset corpus gives an
// empty list, which callers take as the signal to skip.
QStringList CorpusFiles(const QString& folder, const QStringList& patterns) {
  const QString corpus = CorpusDir();
  if (corpus.isEmpty()) return {};
  QStringList files;
  // The patterns match file names at any depth below the corpus folder.
  QDirIterator it(corpus + "/" + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

TEST(CliCorpus, HostileFilesFailWithAReasonAndLeaveNothing) {
  const QStringList hostile = CorpusFiles("hostile", {"*.ods", "*.ots", "*.odt"});
  if (hostile.isEmpty()) GTEST_SKIP() << "no corpus at " VELLUMARK_CORPUS_DIR;
  QTemporaryDir out;
  // A dry run over every hostile file must give one record per file, and exit 1 because some fail.
  // More than five failures must each carry a nonblank reason.
  const CliResult result = RunCli(QStringList{"set", "--engine", "builtin", "--json", "--title",
                                              "T", "--in-place", "--dry-run"} +
                                  hostile);
  EXPECT_EQ(result.exitCode, 1);
  const auto records = result.Records();
  ASSERT_EQ(records.size(), size_t(hostile.size()));
  int failed = 0;
  for (const QJsonObject& record : records) {
    if (record["status"] == "failed") {
      ++failed;
      EXPECT_FALSE(record["error"].toString().trimmed().isEmpty())
          << record["path"].toString().toStdString();
    }
  }
  EXPECT_GT(failed, 5);
  // For real: the files that open are saved, the others leave no trace.
  const CliResult written =
      RunCli(QStringList{"set", "--engine", "builtin", "--json", "--title", "T", "-o", out.path()} +
             hostile.filter(QRegularExpression("/hostile/[en][^/]*\\.ods$")));
  EXPECT_EQ(written.exitCode, 1);
  QStringList expected;
  for (const QJsonObject& record : written.Records())
    if (record["status"] != "failed") expected << QFileInfo(record["output"].toString()).fileName();
  expected.sort();
  // Hidden entries are listed too, so a leftover temporary file makes the lists differ. Both lists
  // are sorted by name.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

// What LibreOffice reads from a file, as it writes it back in a flat XML
// document: the four properties, the author and the creation date.
QJsonObject OfficeReading(const QString& fods) {
  QFile file(fods);
  // An unreadable file gives an empty object, which the caller asserts against.
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  QJsonObject reading;
  QStringList keywords;
  // Maps the office's element names to the keys show --json uses; description is compared as
  // comments.
  const std::pair<const char*, const char*> names[] = {{"title", "title"},
                                                       {"subject", "subject"},
                                                       {"description", "comments"},
                                                       {"initial-creator", "author"},
                                                       {"creation-date", "created"}};
  // readNextStartElement returns false at an end element, and the atEnd test keeps the loop going.
  // This visits every start element at any depth, and non-start tokens are skipped below.
  while (xml.readNextStartElement() || !xml.atEnd()) {
    if (!xml.isStartElement()) continue;
    const QString name = xml.name().toString();
    // Keywords are gathered from every keyword element, in document order, into one array.
    if (name == "keyword") {
      keywords << xml.readElementText();
      continue;
    }
    for (const auto& [element, key] : names)
      if (name == QLatin1String(element) &&
          (xml.namespaceUri().contains(u"purl.org/dc") || xml.namespaceUri().contains(u":meta:")))
        reading.insert(key, xml.readElementText());
  }
  reading.insert("keywords", QJsonArray::fromStringList(keywords));
  return reading;
}

TEST(CliCorpus, ShowAgreesWithWhatTheOfficeReads) {
  const QStringList real =
      CorpusFiles("real", {"*meta*.ods", "*title*.ods", "*desc*.ods"}).mid(0, 3) +
      CorpusFiles("real/odd-names", {"Arbeitszeit*.ods"});
  if (real.isEmpty()) GTEST_SKIP() << "no corpus at " VELLUMARK_CORPUS_DIR;
  const QString office = vm::test::OfficeProgram();
  if (office.isEmpty()) GTEST_SKIP() << "no LibreOffice installed";
  QTemporaryDir dir, profile;
// The office writes each file as flat XML into dir, using a private profile folder.
ASSERT_TRUE(vm::test::ConvertWithOffice(office, "fods", real, dir.path(), profile.path()).finished);
  const CliResult shown = RunCli(QStringList{"show", "--json", "--engine", "builtin"} + real);
  ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  const auto records = shown.Records();
  ASSERT_EQ(records.size(), size_t(real.size()));
  for (qsizetype i = 0; i < real.size(); ++i) {
    const QJsonObject office =
        OfficeReading(dir.filePath(QFileInfo(real[i]).completeBaseName() + ".fods"));
    ASSERT_FALSE(office.isEmpty()) << real[i].toStdString();
    const auto json = [](const QJsonValue& value) {
      // Each value is wrapped in a one-element array because QJsonDocument serializes only objects
      // and arrays; the compact text then compares values of any type.
      return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    };
    // Only keys found in the office's reading are compared; extra keys printed by show are not
    // checked.
    for (const QString& key : office.keys())
      EXPECT_EQ(json(records[size_t(i)][key]), json(office[key]))
          << real[i].toStdString() << " " << key.toStdString();
  }
}

TEST(CliCorpus, ShowPrintsEveryPropertyOfAFolder) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("b.ods"));
  MakeSpreadsheet(dir.filePath("a/c.ods"));
  MakeSpreadsheet(dir.filePath("t.ots"), "sales.ots");  // a folder scan takes .ods only
  const CliResult result = RunCli({"show", "--engine", "builtin", dir.path()});
  ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
  const QString text = QString::fromUtf8(result.out);
  EXPECT_TRUE(text.startsWith(dir.filePath("b.ods") + "\n  Title:       Quarterly sales\n"))
      << text.toStdString();
  // The top folder's b.ods must come before a/c.ods, even though a sorts before b.
  EXPECT_LT(text.indexOf(dir.filePath("b.ods")), text.indexOf(dir.filePath("a/c.ods")));
  EXPECT_FALSE(text.contains("t.ots"));
  // A value's second line is indented 15 spaces, to the column where values start.
  EXPECT_TRUE(
      text.contains("  Comments:    Units and revenue per region and quarter.\n               Made "
                    "for the tests.\n"));
  EXPECT_TRUE(text.contains("  Author:      Vellumark tests\n"));
  EXPECT_TRUE(text.contains("  Created:     2024-03-01T09:30:00\n"));
}

TEST(CliCorpus, CsvRoundTripWithQuotesNewlinesAndNonAscii) {
  QTemporaryDir dir;
  MakeSpreadsheet(dir.filePath("in/one.ods"));
  MakeSpreadsheet(dir.filePath("in/Zwei Über.ods"));
  CliResult exported = RunCli({"export", "--engine", "builtin", dir.filePath("in")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
  QList<QByteArray> lines = exported.out.split('\n');
  // The header ends in \r because records end in CRLF and the output is split on \n only.
  EXPECT_EQ(lines[0], "path,title,subject,keywords,comments\r");
  // Edited as a person would: a title with quotes and a comma, a comment over
  // two lines, non-ASCII, and a table with only some columns.
  const QString one = dir.filePath("in/one.ods"), two = dir.filePath("in/Zwei Über.ods");
  // The header differs in case (Title) and has no subject column. The first record has doubled
  // quotes, a comma and a quoted CRLF, and ends in a bare \n. The second has an empty comments
  // field and ends in CRLF.
  const QByteArray edited = "path,Title,comments\r\n\"" + one.toUtf8() +
                            "\",\"He said \"\"yes\"\", then no\",\"first\r\nsecond\"\n\"" +
                            two.toUtf8() + "\",Ärger → ∑,\r\n";
  WriteFile(dir.filePath("edit.csv"), edited);
  // The dry run must leave every byte, modification time and permission under dir as they were.
  const auto before = Snapshot(dir.path());
  const CliResult dry =
      RunCli({"import", "--engine", "builtin", "--dry-run", dir.filePath("edit.csv")});
  EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
  EXPECT_TRUE(dry.out.contains("title: \"Quarterly sales\" → \"Ärger → ∑\""))
      << dry.out.toStdString();
  // A newline inside a value is shown escaped as \n, and the cleared comments are shown as "".
  EXPECT_TRUE(dry.out.contains(
      "comments: \"Units and revenue per region and quarter.\\nMade for the tests.\" → \"\""));
  EXPECT_EQ(Snapshot(dir.path()), before);
  const CliResult imported =
      RunCli({"import", "--engine", "builtin", "--in-place", dir.filePath("edit.csv")});
  ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
  const QJsonObject first = ShowOne(one), second = ShowOne(two);
  EXPECT_EQ(first["title"].toString(), "He said \"yes\", then no");
  // The CRLF inside the quoted field is kept as written, not turned into \n.
  EXPECT_EQ(first["comments"].toString(), "first\r\nsecond");
  EXPECT_EQ(first["subject"].toString(), "Sales by region");  // no column, no change
  EXPECT_EQ(second["title"].toString(), QString::fromUtf8("Ärger → ∑"));
  EXPECT_EQ(second["comments"].toString(), "");  // an empty cell clears
  // And back out again, to the same text.
  exported = RunCli({"export", "--engine", "builtin", one});
  EXPECT_TRUE(exported.out.contains("\"He said \"\"yes\"\", then no\""));
}

// Each replaced file is either the old or the new one, and opens, wherever
// the run is killed.
TEST(CliCorpus, InPlaceKilledMidRunLeavesEveryFileWhole) {
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < 2000; ++i) {
    // Four-digit names f0000 to f1999 make the name order match the numeric order.
    files << dir.filePath(QStringLiteral("f%1.ods").arg(i, 4, 10, QLatin1Char('0')));
    MakeSpreadsheet(files.back());
  }
  const QByteArray original = ReadFile(files.front());
  QProcess process;
  process.start(VELLUMARK_CLI, {"set", "--engine", "builtin", "--in-place", "--jobs", "2",
                                "--title", "New", dir.path()});
  ASSERT_TRUE(process.waitForStarted());
  // Wait until the first file has been replaced, then kill at once: the
  // others are being worked on.
  QDeadlineTimer deadline(120'000);
  bool replaced = false;
  // Polls every 2 ms; waitForFinished also notices an early exit. The loop stops on the first
  // replacement, on exit, or after 120 seconds.
  while (!deadline.hasExpired() && !replaced && process.state() == QProcess::Running) {
    replaced = ReadFile(files.front()) != original;
    if (!replaced) process.waitForFinished(2);
  }
  ::kill(pid_t(process.processId()), SIGKILL);
  process.waitForFinished();
  ASSERT_TRUE(replaced);
  // A normal exit would mean every file may have been replaced, so the mid-run case would not have
  // been tested.
  ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the run ended before it was killed";
  // A torn file would make show fail or report a different title.
  const CliResult shown = RunCli(QStringList{"show", "--json", "--engine", "builtin"} + files);
  EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  int changed = 0;
  for (const QJsonObject& record : shown.Records()) {
    const QString title = record["title"].toString();
    EXPECT_TRUE(title == "New" || title == "Quarterly sales") << title.toStdString();
    changed += title == "New";
  }
  EXPECT_EQ(shown.Records().size(), size_t(files.size()));
  // At least one file is new and at least one is old, so the kill landed in the middle of the run.
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, files.size());
}

}  // namespace
}  // namespace vm::cli::test
