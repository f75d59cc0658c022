/*
 * Turns the result of each file into output: JSON records written one compact object per line, the
 * dry run's readable old-to-new report, the closing summary split into stderr problems and a
 * stdout report, and the exit code. Custom values pass through CustomJson, which gives numbers and
 * booleans their JSON types. Texts in readable output pass through Quoted, so line breaks and
 * blanks at either end can be seen. Summary counts statuses in an array indexed by the Status
 * enum's values, so that array's size must follow the enum.
 */
#include "cli/Results.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "engine/Keywords.h"

namespace vm::cli {
namespace {

// Failed breaks out of the switch to the shared return, so any value not listed here also reads
// "failed".
QString StatusName(Status status) {
  switch (status) {
    case Status::Changed:
      return QStringLiteral("changed");
    case Status::Unchanged:
      return QStringLiteral("unchanged");
    case Status::Skipped:
      return QStringLiteral("skipped");
    case Status::NotDone:
      return QStringLiteral("not done");
    case Status::Failed:
      break;
  }
  return QStringLiteral("failed");
}

// A text on one line of the report: line breaks shown as the escapes a reader
// expects, the whole in quotes so blanks at either end can be seen.
QString Quoted(QString text) {
  // Backslashes are doubled first; if this ran after the other replacements, the backslash of each
  // new "\n" or "\r" escape would be doubled too.
  text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

QString CustomText(const std::optional<engine::CustomValue>& value) {
  if (!value) return QStringLiteral("(none)");
  return Quoted(value->text) + QStringLiteral(" (%1)").arg(engine::CustomTypeName(value->type));
}

}  // namespace

QString NotDoneText(int count) {
  return count == 1 ? QStringLiteral("1 file was not done.")
                    : QStringLiteral("%1 files were not done.").arg(count);
}

QJsonValue CustomJson(const std::optional<engine::CustomValue>& value) {
  if (!value) return QJsonValue::Null;
  QJsonValue typed = value->text;
  if (value->type == engine::CustomType::Number) {
    bool ok = false;
    // The C locale is used, so "3.5" reads as 3.5 whatever the user's locale; a text that does not
    // parse stays a JSON string.
    const double number = QLocale::c().toDouble(value->text, &ok);
    if (ok) typed = number;
  } else if (value->type == engine::CustomType::Boolean) {
    // Only the exact text "true" gives true; any other text, "TRUE" included, gives false.
    typed = value->text == QLatin1String("true");
  }
  return QJsonObject{{"type", engine::CustomTypeName(value->type)}, {"value", typed}};
}

QJsonObject CustomJson(const engine::CustomProperties& custom) {
  QJsonObject object;
  for (const auto& [name, value] : custom) object.insert(name, CustomJson(value));
  return object;
}

QJsonArray KeywordsJson(const QStringList& keywords) {
  return QJsonArray::fromStringList(keywords);
}


QJsonObject ResultRecord(const FileResult& result, bool dryRun) {
  // Optional fields are added only when they carry something: output, error and warnings when not
  // empty, dryRun when true. changes is always present, even as an empty object.
  QJsonObject record{{"path", result.source}, {"status", StatusName(result.status)}};
  if (!result.output.isEmpty()) record.insert("output", result.output);
  QJsonObject changes;
  for (const PropertyChange& change : result.changes)
    changes.insert(PropertyKey(change.property),
                   QJsonObject{{"old", change.before}, {"new", change.after}});
  if (!result.customChanges.empty()) {
    QJsonObject custom;
    for (const CustomChange& change : result.customChanges)
      custom.insert(change.name, QJsonObject{{"old", CustomJson(change.before)},
                                             {"new", CustomJson(change.after)}});
    changes.insert("custom", custom);
  }
  record.insert("changes", changes);
  record.insert("signed", result.isSigned);
  // A signature goes only when the file is rewritten with changes.
  record.insert("signatureRemoved", result.isSigned && result.status == Status::Changed);
  if (dryRun) record.insert("dryRun", true);
  if (!result.error.isEmpty()) record.insert("error", result.error);
  if (!result.warnings.isEmpty())
    record.insert("warnings", QJsonArray::fromStringList(result.warnings));
  return record;
}

QJsonObject ShowRecord(const QString& path, const engine::Properties& properties,
                       const QStringList& keywords, const engine::History& history,
                       const engine::CustomProperties& custom, bool isTemplate, bool isSigned) {
  return QJsonObject{{"path", path},
                     {"title", properties.title},
                     {"subject", properties.subject},
                     {"keywords", KeywordsJson(keywords)},
                     {"custom", CustomJson(custom)},
                     {"comments", properties.comments},
                     {"author", history.author},
                     {"created", history.created},
                     {"modifiedBy", history.modifiedBy},
                     {"modified", history.modified},
                     {"template", isTemplate},
                     {"signed", isSigned}};
}

QJsonObject FailureRecord(const QString& path, const QString& error) {
  return QJsonObject{{"path", path}, {"status", "failed"}, {"error", error}};
}

QByteArray JsonLine(const QJsonObject& record) {
  // Compact JSON holds no line breaks, so each record takes exactly one line of the stream.
  return QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
}

QString DryRunText(const FileResult& result) {
  QString text = result.source;
  // Failed and skipped results give only their reason, without the output path or any changes.
  if (result.status == Status::Failed)
    return text + QStringLiteral(": failed: ") + result.error + u'\n';
  if (result.status == Status::Skipped)
    return text + QStringLiteral(": skipped: ") + result.error + u'\n';
  // The output is named only when it differs from the source, so an in-place result shows only its
  // path.
  if (!result.output.isEmpty() && result.output != result.source)
    text += QStringLiteral(" -> ") + result.output;
  if (!result.Changes()) return text + QStringLiteral(": no change\n");
  text += u'\n';
  for (const PropertyChange& change : result.changes)
    text += QStringLiteral("  %1: %2 → %3\n")
                .arg(PropertyKey(change.property), Quoted(change.before), Quoted(change.after));
  for (const CustomChange& change : result.customChanges)
    text += QStringLiteral("  custom %1: %2 → %3\n")
                .arg(change.name, CustomText(change.before), CustomText(change.after));
  if (result.isSigned) text += QStringLiteral("  signed: the signature would be removed\n");
  return text;
}

SummaryText Summary(const std::vector<FileResult>& results, bool dryRun) {
  // One counter per Status value, in declaration order: Changed 0, Unchanged 1, Failed 2, Skipped
  // 3, NotDone 4.
  int counts[5] = {0, 0, 0, 0, 0};
  SummaryText text;
  QString stoppedBy;
  for (const FileResult& result : results) {
    ++counts[int(result.status)];
    for (const QString& warning : result.warnings)
      text.problems += QStringLiteral("warning: %1: %2\n").arg(result.source, warning);
    // Only the first not-done file's reason is kept; the later ones count but add no line.
    if (result.status == Status::NotDone && stoppedBy.isEmpty())
      stoppedBy = result.error;
    else if (result.status == Status::Failed)
      text.problems += QStringLiteral("failed: %1: %2\n").arg(result.source, result.error);
    else if (result.status == Status::Skipped)
      text.report += QStringLiteral("skipped: %1: %2\n").arg(result.source, result.error);
    else if (result.status == Status::Changed && result.isSigned)
      text.report += QStringLiteral("signature %1: %2\n")
                         .arg(dryRun ? "would be removed" : "removed", result.source);
  }
  // For example, 3 changed, 1 unchanged, 0 failed and 2 skipped give "changed 3, 1 unchanged, 0
  // failed, 2 skipped (6 files)".
  QString line = QStringLiteral("%1 %2, %3 unchanged, %4 failed")
                     .arg(dryRun ? "would change" : "changed")
                     .arg(counts[int(Status::Changed)])
                     .arg(counts[int(Status::Unchanged)])
                     .arg(counts[int(Status::Failed)]);
  if (counts[int(Status::Skipped)])
    line += QStringLiteral(", %1 skipped").arg(counts[int(Status::Skipped)]);
  const int notDone = counts[int(Status::NotDone)];
  if (notDone) {
    line += QStringLiteral(", %1 not done").arg(notDone);
    // Said once: the same reason would stand on every line.
    text.problems += QStringLiteral("stopped: %1 %2\n").arg(stoppedBy, NotDoneText(notDone));
  }
  text.report += line + QStringLiteral(" (%1 files)\n").arg(results.size());
  return text;
}

// The map iterates in key order, so extensions are listed sorted. For example, {docx: 2, xlsx: 1}
// gives "left out 3 other documents (2 .docx, 1 .xlsx); add --include docx,xlsx to take them too".
QString OtherKindsText(const QMap<QString, int>& otherKinds) {
  int total = 0;
  QStringList counts, extensions;
  for (auto kind = otherKinds.cbegin(); kind != otherKinds.cend(); ++kind) {
    total += kind.value();
    counts << QStringLiteral("%1 .%2").arg(kind.value()).arg(kind.key());
    extensions << kind.key();
  }
  // An empty map, or one whose counts add up to zero, gives an empty string.
  if (total == 0) return {};
  return QStringLiteral(
             "note: the folder scan left out %1 (%2); add --include %3 to take %4 too, or "
             "--include all for every kind this program reads\n")
      .arg(total == 1 ? QStringLiteral("1 other document")
                      : QStringLiteral("%1 other documents").arg(total),
           counts.join(QStringLiteral(", ")), extensions.join(u','),
           total == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

int ExitCodeOf(const std::vector<FileResult>& results) {
  for (const FileResult& result : results)
    if (result.status == Status::Failed || result.status == Status::NotDone) return 1;
  return 0;
}

}  // namespace vm::cli
