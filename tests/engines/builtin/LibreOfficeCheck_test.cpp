// Outputs of the built-in engine opened by the real office: LibreOffice loads
// every one and finds the new properties in it. Part of the normal build only
// (the office does not run under the sanitizers).
#ifdef VELLUMARK_LIBREOFFICE_CHECKS
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include "engines/builtin/BuiltinEngine.h"
#include "engines/builtin/EngineCalls.h"
#include "engines/builtin/Packages.h"
#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"
#include "files/OfficeConversion.h"
#include "support/TestEnvironment.h"

namespace vm::engines {
namespace {

using namespace builtin;
using test::FourValues;

// What LibreOffice read, from the flat file it wrote for the output.
FourValues ReadFlat(const QString& path) {
  // Returns the four values as the office wrote them in a flat spreadsheet. Each meta:keyword is
  // one keyword, and they are joined with ", " in document order so the result compares against
  // one string.
  XmlFile file;
  file.Parse(test::ReadAll(path), path);
  const pugi::xml_node meta = FindChild(file.root(), kOfficeNs, "meta");
  QStringList keywords;
  for (pugi::xml_node child = meta.first_child(); child; child = child.next_sibling())
    if (IsElement(child, kMetaNs, "keyword")) keywords << ElementText(child);
  return {ElementText(FindChild(meta, kDcNs, "title")),
          ElementText(FindChild(meta, kDcNs, "subject")), keywords.join(QStringLiteral(", ")),
          ElementText(FindChild(meta, kDcNs, "description"))};
}

// Files of the corpus that LibreOffice itself cannot load (or hangs on), as
// its notes say; their outputs are not handed to it.
QStringList RefusedByTheOffice() {
  QStringList refused;
  // SOURCES.tsv is split on tabs; the tenth column holds the office's notes. A line with ": FAIL"
  // or ": TIMEOUT" there marks its file, kept by file name only. Lines with fewer than ten columns
  // are skipped.
  const QString sources = test::ReadAll(test::CorpusDir() + QStringLiteral("/SOURCES.tsv"));
  for (const QString& line : sources.split(QLatin1Char('\n'))) {
    const QStringList columns = line.split(QLatin1Char('\t'));
    if (columns.size() > 9 && (columns[9].contains(QLatin1String(": FAIL")) ||
                               columns[9].contains(QLatin1String(": TIMEOUT"))))
      refused << QFileInfo(columns[0]).fileName();
  }
  return refused;
}

TEST(LibreOfficeCheck, OpensEveryOutputWithTheNewProperties) {
  if (test::CorpusDir().isEmpty()) GTEST_SKIP() << "no corpus beside this clone";
  const QString office = test::OfficeProgram();
  if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";

  // The subject and description carry line ends, the description also a CRLF, a tab and characters
  // XML must escape; the keywords are spaced unevenly.
  const test::EngineChoices choices{
      QStringLiteral("Checked – Überschrift"), QStringLiteral("Line one\nLine two"),
      QStringLiteral("alpha, beta ,γ"),
      QStringLiteral("Tab\there & <there>\r\nand a Windows line end")};
  // "alpha, beta ,γ" must come back as three separate keywords, which ReadFlat joins as "alpha,
  // beta, γ". The other three values must come back exactly as given.
  const FourValues expected{*choices.title, *choices.subject, QStringLiteral("alpha, beta, γ"),
                            *choices.description};
  QTemporaryDir work;
  QDir(work.path()).mkpath(QStringLiteral("out"));
  QDir(work.path()).mkpath(QStringLiteral("flat"));
  // The engine built without a KindSet, so each output is a spreadsheet saved under an .ods name.
  auto bridge = vm::engines::builtin::MakeBuiltinEngine();
  const QStringList refused = RefusedByTheOffice();
  QStringList outputs;
  for (const QString& folder : {QStringLiteral("real"), QStringLiteral("real/odd-names"),
                                QStringLiteral("templates"), QStringLiteral("hostile")}) {
    for (const QString& source : test::CorpusFiles(folder)) {
      // The folder goes into the name, with '/' replaced by '-', so the same base name in two
      // folders gives two outputs: for example real/odd-names/x becomes out/real-odd-names-x.ods.
      const QString output = work.filePath(
          QStringLiteral("out/") + QString(folder).replace('/', '-') + QLatin1Char('-') +
          QFileInfo(source).completeBaseName() + QStringLiteral(".ods"));
      try {
        test::ChangeProperties(*bridge, source, output, choices);
      } catch (const Failure&) {
        // A source the engine refuses has no output to hand on.
        continue;  // refusals are checked elsewhere
      }
      // A file the office cannot load is still changed, but its output is not converted.
      if (!refused.contains(QFileInfo(source).fileName())) outputs << output;
    }
  }
  // Fewer than 81 outputs means the corpus did not load as expected, so the check would say
  // little.
  ASSERT_GT(outputs.size(), 80);

// All outputs go through one office run to flat spreadsheets, with a limit of 15 * 60 * 1000 =
// 900000 ms.
const test::Conversion conversion = test::ConvertWithOffice(
      office, QStringLiteral("fods"), outputs, work.filePath(QStringLiteral("flat")),
      work.filePath(QStringLiteral("profile")), 15 * 60 * 1000);
  ASSERT_TRUE(conversion.finished) << "LibreOffice did not finish";
  const QString& log = conversion.log;

  int checked = 0;
  for (const QString& output : outputs) {
    SCOPED_TRACE(output.toStdString());
    const QString flat = work.filePath(
        QStringLiteral("flat/") + QFileInfo(output).completeBaseName() + QStringLiteral(".fods"));
    // A missing flat file means the office could not load that output. It is recorded as a failure
    // with the office's log, and the loop moves on to the next output.
    if (!QFileInfo::exists(flat)) {
      ADD_FAILURE() << "LibreOffice could not load it:\n" << log.toStdString();
      continue;
    }
    EXPECT_EQ(ReadFlat(flat), expected);
    ++checked;
  }
  // At least 81 outputs must actually have been compared, not only handed to the office.
  EXPECT_GT(checked, 80);
}

}  // namespace
}  // namespace vm::engines
#endif
