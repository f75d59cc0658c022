/*
 * Turns journal records into tab-separated text lines and parses a journal's text back into
 * RunRecords. Each line starts with a kind word (run, before, after, finished or undone), texts
 * are percent-encoded and numbers are decimal. Parsing skips unknown kinds and lines with too few
 * fields, so a line can carry extra trailing fields.
 */
#include "undo/JournalRecords.h"

#include <sys/stat.h>

#include <QFile>
#include <QUrl>
#include <algorithm>

namespace vm::undo {
namespace {

// Fields are separated by tabs; texts are percent-encoded, so no field holds
// a tab or a line end.
QByteArray Encoded(const QString& text) { return QUrl::toPercentEncoding(text); }
// Reverses Encoded; a field that was never encoded comes back with any percent escapes decoded.
QString Decoded(const QByteArray& field) { return QUrl::fromPercentEncoding(field); }

QByteArray Line(const QList<QByteArray>& fields) { return fields.join('\t') + '\n'; }
QByteArray Number(qint64 n) { return QByteArray::number(n); }

// The return after the switch covers Nothing and any value outside the enum.
const char* BeforeWord(Before before) {
  switch (before) {
    case Before::File:
      return "file";
    case Before::Link:
      return "link";
    case Before::Nothing:
      break;
  }
  return "nothing";
}

// An unknown word gives nullopt, and the before line that holds it is then skipped.
std::optional<Before> BeforeOf(const QByteArray& word) {
  if (word == "file") return Before::File;
  if (word == "link") return Before::Link;
  if (word == "nothing") return Before::Nothing;
  return std::nullopt;
}

}  // namespace

QByteArray HeaderLine(const QString& command, const QString& started) {
  return Line({"run", Encoded(command), Encoded(started)});
}

// Field order: kind, number, before word, mode, target, link text, then, when an identity exists,
// device, inode, size and modification time in nanoseconds.
QByteArray BeforeLine(const TargetRecord& r) {
  QList<QByteArray> fields{"before",          Number(r.number),   BeforeWord(r.before),
                           Number(r.mode),    Encoded(r.target),  Encoded(r.linkText)};
  // Added after the first six fields, which older versions read alone.
  if (const auto& s = r.beforeState)
    fields << Number(qint64(s->device)) << Number(qint64(s->inode)) << Number(s->size)
           << Number(s->modifiedNs);
  return Line(fields);
}

// Example: a target numbered 3 that is left absent gives "after\t3\tabsent\n".
QByteArray AfterLine(int number, const std::optional<engine::FileIdentity>& s) {
  if (!s) return Line({"after", Number(number), "absent"});
  return Line({"after", Number(number), "file", Number(qint64(s->device)), Number(qint64(s->inode)),
               Number(s->size), Number(s->modifiedNs)});
}

QByteArray FinishedLine() { return Line({"finished"}); }
QByteArray UndoneLine() { return Line({"undone"}); }

RunRecords ParseRecords(const QByteArray& text) {
  RunRecords run;
  // Text after the last LF is a line cut short and is dropped; text with no LF at all gives an
  // empty RunRecords.
  const qsizetype end = text.lastIndexOf('\n');
  if (end < 0) return run;
  for (const QByteArray& line : text.left(end).split('\n')) {
    // split gives at least one field even for an empty line, so f.at(0) exists; an empty line
    // matches no kind.
    const QList<QByteArray> f = line.split('\t');
    const QByteArray& kind = f.at(0);
    if (kind == "run" && f.size() >= 3) {
      run.command = Decoded(f.at(1));
      run.started = Decoded(f.at(2));
    } else if (kind == "before" && f.size() >= 6) {
      const auto before = BeforeOf(f.at(2));
      if (!before) continue;
      TargetRecord& record = run.targets.emplace_back();
      // toInt gives 0 for a field that is not a number.
      record.number = f.at(1).toInt();
      record.target = Decoded(f.at(4));
      record.before = *before;
      record.mode = mode_t(f.at(3).toUInt());
      record.linkText = Decoded(f.at(5));
      // The identity is read only when all four of its fields are there, as BeforeLine writes
      // them.
      if (f.size() >= 10)
        record.beforeState = engine::FileIdentity{dev_t(f.at(6).toULongLong()), ino_t(f.at(7).toULongLong()),
                                       f.at(8).toLongLong(), f.at(9).toLongLong()};
    } else if (kind == "after" && f.size() >= 3) {
      // Every line about a target counts: a run that saved a file twice may
      // have been stopped after either. Records are numbered from 1 in the
      // order written, so a number finds its record directly.
      const int number = f.at(1).toInt();
      // Number 3 is first looked for at index 2. Any other position falls back to a linear search.
      qsizetype at = number - 1;
      if (at < 0 || at >= run.targets.size() || run.targets.at(at).number != number)
        at = std::find_if(run.targets.cbegin(), run.targets.cend(),
                          [&](const TargetRecord& r) { return r.number == number; }) -
             run.targets.cbegin();
      // When no record has the number, find_if returns the end, and the after line is ignored.
      if (at >= run.targets.size()) continue;
      TargetRecord& record = run.targets[at];
      // A "file" line with too few fields is treated like "absent".
      if (f.at(2) == "file" && f.size() >= 7)
        record.afters.append(engine::FileIdentity{dev_t(f.at(3).toULongLong()), ino_t(f.at(4).toULongLong()),
                                       f.at(5).toLongLong(), f.at(6).toLongLong()});
      else
        record.afters.append(engine::FileIdentity{});  // absent after the run: no device, no inode
    } else if (kind == "finished") {
      // Setting the flag does not stop parsing; later lines such as undone still count.
      run.finished = true;
    } else if (kind == "undone") {
      run.undone = true;
    }
  }
  return run;
}

}  // namespace vm::undo
