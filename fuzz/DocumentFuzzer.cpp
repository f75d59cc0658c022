// libFuzzer target: any bytes, under a name of each kind the command line
// takes (Office Open XML packages, flat OpenDocument files, OpenDocument
// packages of every kind), go through the built-in engine as a run takes a
// file: open, read everything, change the texts and a custom property, save
// beside it, and open the result again. The result must read back exactly
// what was set. Refusals (vm::Failure) are fine; anything else is a find.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "engine/Engine.h"
#include "engine/Keywords.h"
#include "engines/builtin/BuiltinEngine.h"
#include "shell/Failure.h"

namespace {

using vm::engine::Changes;
using vm::engine::CustomChanges;
using vm::engine::CustomValue;
using vm::engine::Document;
using vm::engine::Engine;

// The first byte of an input chooses the name it is opened under, so that
// every reader sees every input.
constexpr const char* kExtensions[] = {"docx", "xlsx", "pptx", "docm", "xlsm",
                                       "fods", "fodt", "odt",  "odp",  "ods"};

void Check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "DocumentFuzzer.cpp:%d: check failed\n", line);
  std::abort();
}

// Each fuzzing process works in a folder of its own, in memory where there
// is such a file system.
const QString& Folder() {
  static const QString folder = [] {
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString path = QStringLiteral("%1/document-fuzzer-%2").arg(base).arg(::getpid());
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

Engine& TheEngine() {
  static const std::unique_ptr<Engine> engine =
      vm::engines::builtin::MakeBuiltinEngine(vm::engine::KindSet::All);
  return *engine;
}

bool WriteInput(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Everything a run or `show` reads of a document.
void ReadAll(const Document& document) {
  (void)document.Read();
  (void)document.ReadHistory();
  (void)document.ReadCustom();
  (void)document.IsTemplate();
  (void)document.MediaType();
  (void)document.IsSigned();
  (void)document.Warnings();
}

Changes TheChanges(const QString& fromInput) {
  Changes changes;
  changes.title = fromInput;
  changes.subject = QStringLiteral(" a ,b,,\tc\r\n");
  changes.keywords = QStringLiteral("x, y;z ,, w");
  changes.comments = QStringLiteral("<&>\"'\r\n\ttab ]]>");
  return changes;
}

// Opens, changes and saves the input; then the result must read back what
// was set.
void ChangeAndReadBack(const QString& input, const QString& output, const QString& fromInput) {
  const Changes changes = TheChanges(fromInput);
  CustomChanges custom;
  const CustomValue fuzzed{vm::engine::CustomType::Text, QStringLiteral("yes")};
  custom[QStringLiteral("Fuzzed")] = fuzzed;
  {
    std::unique_ptr<Document> document = TheEngine().Open(input);
    ReadAll(*document);
    document->Apply(changes);
    try {
      document->ApplyCustom(custom);
    } catch (const vm::Failure&) {
      custom.clear();  // a kind without custom properties refuses them
    }
    document->SaveAs(output, vm::engine::SaveKind::SameKind);
    document->Close();
  }
  if (!TheEngine().FinishSaves().empty()) return;  // a late failure is a refusal too
  std::unique_ptr<Document> again = TheEngine().Open(output);
  ReadAll(*again);
  const vm::engine::Properties read = again->Read();
  Check(read.title == *changes.title);
  Check(read.subject == *changes.subject);
  Check(read.keywords == vm::engine::JoinKeywords(vm::engine::SplitKeywords(*changes.keywords)));
  Check(read.comments == *changes.comments);
  if (!custom.empty()) {
    Check(vm::engine::FindCustom(again->ReadCustom(), QStringLiteral("Fuzzed")) == fuzzed);
  }
  again->Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit([] { QDir(Folder()).removeRecursively(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QString extension = QString::fromLatin1(kExtensions[data[0] % std::size(kExtensions)]);
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  const QString input = Folder() + QStringLiteral("/in.") + extension;
  const QString output = Folder() + QStringLiteral("/out.") + extension;
  Check(WriteInput(input, bytes));
  QString fromInput = QString::fromUtf8(bytes.right(40));
  // Texts a document cannot hold are refused by Apply; keep the run going
  // with a plain one then.
  try {
    ChangeAndReadBack(input, output, fromInput);
  } catch (const vm::Failure&) {
    try {
      ChangeAndReadBack(input, output, QStringLiteral("plain"));
    } catch (const vm::Failure&) {
    }
  }
  QFile::remove(output);
  return 0;
}
