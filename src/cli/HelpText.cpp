#include "cli/HelpText.h"

#include <QRegularExpression>

namespace vm::cli {

// Headings stand at the margin and end in ':'; option lines are indented two
// blanks and their description starts after a run of blanks. ManPage relies
// on that shape.
QString HelpText() {
  return QStringLiteral(
      "Usage: vellumark-cli COMMAND [OPTIONS] PATH...\n"
      "Reads and changes Title, Subject, Keywords and Comments of OpenDocument spreadsheets\n"
      "(.ods, .ots). A folder stands for every .ods file beneath it.\n"
      "\n"
      "Commands:\n"
      "  show [--json] PATH...       Print the four properties, the author, the creation\n"
      "                              date and who saved last, when.\n"
      "  set OPTIONS PATH...         Change properties; a property not named stays as it is.\n"
      "  export [--csv|--json] PATH...  Write one row per file: path, title, subject,\n"
      "                              keywords, comments (CSV by default).\n"
      "  import [OPTIONS] FILE.csv   Apply edited rows of an export, keyed by path. Only the\n"
      "                              columns present change; an empty cell clears.\n"
      "  undo [--list] [RUN]         Take back the last run of set or import (or RUN): each\n"
      "                              file it replaced gets its former bytes, each file it\n"
      "                              made is removed; a file changed since is left alone.\n"
      "                              --list prints the kept runs.\n"
      "\n"
      "Properties (set):\n"
      "  --title TEXT                Set the title; an empty TEXT clears it.\n"
      "  --title-from-filename       Set the title to the file name (with its extension).\n"
      "  --title-format FORMAT       Build the title from fields (see Fields).\n"
      "  --subject TEXT              Set the subject.\n"
      "  --subject-format FORMAT     Build the subject from fields.\n"
      "  --keywords TEXT             Replace the keywords (a comma-separated list).\n"
      "  --add-keywords TEXT         Add the listed keywords that are not there yet.\n"
      "  --remove-keywords TEXT      Remove the listed keywords; the others stay.\n"
      "  --comments TEXT             Set the comments.\n"
      "  --comments-format FORMAT    Build the comments from fields.\n"
      "  --from-settings             Take the choices saved by the property window; options\n"
      "                              given here win over them.\n"
      "\n"
      "Where results go (set, import; one is required unless --dry-run):\n"
      "  -o, --output DIR            Save each result as DIR/<base name>.ods; sources stay.\n"
      "  --in-place                  Replace each source atomically, keeping its kind and\n"
      "                              permissions. Files that need no change are not touched.\n"
      "  --keep-mtime                With --in-place: keep each file's modification time.\n"
      "\n"
      "Running (set, import):\n"
      "  -n, --dry-run               Print each change as old → new and write nothing.\n"
      "  -j, --jobs N                Work on N files at once (default: one per core; the\n"
      "                              office engine works on one at a time).\n"
      "  --refuse-signed             Skip signed documents: a change removes the signature.\n"
      "  --no-undo                   Keep no undo journal for this run.\n"
      "  --json                      Print one JSON record per file.\n"
      "  -q, --quiet                 Print no summary, only failures.\n"
      "  --engine auto|builtin|office  Which engine opens the files (default: the Engine\n"
      "                              setting or VELLUMARK_ENGINE, else auto).\n"
      "\n"
      "Fields:\n"
      "  {stem}                      The file name without its extension.\n"
      "  {name}                      The file name.\n"
      "  {folder}                    The name of the folder that holds the file.\n"
      "  {title} {subject} {comments}  The current value.\n"
      "  {{ }}                       A literal brace.\n"
      "\n"
      "Exit status:\n"
      "  0                           Every file done.\n"
      "  1                           Some files failed; the summary names each with its reason.\n"
      "  2                           Usage error: nothing was read or written.\n"
      "  3                           The undo journal cannot be written: nothing was written\n"
      "                              (run again with --no-undo to go on without it).\n"
      "\n"
      "Examples:\n"
      "  vellumark-cli show ~/Reports\n"
      "  vellumark-cli set --title-format '{folder} {stem}' --add-keywords 2024 -o out ~/Reports\n"
      "  vellumark-cli export ~/Reports > props.csv; vellumark-cli import --in-place props.csv\n"
      "\n"
      "Other:\n"
      "  -h, --help                  Print this text.\n"
      "  -V, --version               Print the version.\n");
}

namespace {

QString Roff(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
  text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
  if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
    text.prepend(QStringLiteral("\\&"));
  return text;
}

}  // namespace

QString ManPage(const QString& version) {
  static const QRegularExpression item(QStringLiteral("^  (\\S.*?)(?:\\s{2,}(.*))?$"));
  static const QRegularExpression continuation(QStringLiteral("^\\s{20,}(\\S.*)$"));
  QString out = QStringLiteral(".TH VELLUMARK-CLI 1 \"\" \"vellumark-cli %1\" \"User Commands\"\n")
                    .arg(version);
  out += QStringLiteral(
      ".SH NAME\nvellumark\\-cli \\- read and change document properties of many spreadsheets\n");
  const QStringList lines = HelpText().split(QLatin1Char('\n'));
  bool synopsis = true;
  for (const QString& line : lines) {
    if (synopsis && line.startsWith(QStringLiteral("Usage: "))) {
      out += QStringLiteral(".SH SYNOPSIS\n") + Roff(line.mid(7)) +
             QStringLiteral("\n.SH DESCRIPTION\n");
      synopsis = false;
    } else if (line.isEmpty()) {
      out += QStringLiteral(".PP\n");
    } else if (!line.startsWith(QLatin1Char(' ')) && line.endsWith(QLatin1Char(':'))) {
      out += QStringLiteral(".SH ") + Roff(line.chopped(1).toUpper()) + QLatin1Char('\n');
    } else if (const auto more = continuation.match(line); more.hasMatch()) {
      out += Roff(more.captured(1)) + QLatin1Char('\n');
    } else if (const auto option = item.match(line); option.hasMatch()) {
      out += QStringLiteral(".TP\n\\fB") + Roff(option.captured(1)) + QStringLiteral("\\fR\n");
      if (!option.captured(2).isEmpty()) out += Roff(option.captured(2)) + QLatin1Char('\n');
    } else {
      out += Roff(line) + QLatin1Char('\n');
    }
  }
  return out;
}

}  // namespace vm::cli
