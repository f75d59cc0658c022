/*
 * Holds the usage text as one string and builds a roff manual page from it. HelpText fills the
 * text's single placeholder with the extensions the table of kinds reports, wrapped by Wrapped so
 * they sit under the descriptions. ManPage splits the text into lines and sorts each by its shape
 * alone: the Usage line, blank lines, headings at the margin ending in ':', deeply indented
 * continuation lines and option lines indented two blanks. Every piece passes through Roff on the
 * way out. A change to the help text's layout therefore changes the manual page too, and a line
 * that fits none of these shapes is copied as plain text.
 */
#include "cli/HelpText.h"

#include <QRegularExpression>

#include "engine/DocumentKinds.h"

namespace vm::cli {

namespace {

// text as lines of at most width characters, each indented by indent blanks,
// broken at blanks.
QString Wrapped(const QString& text, int indent, int width) {
  // line collects the words of the output line being built; lines collects the finished ones, each
  // already indented and ending in a line feed.
  QString lines, line;
  // SkipEmptyParts drops runs of blanks, so repeated spaces never produce empty words.
  for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
    // A line is flushed only when it is not empty, so a word longer than width still gets a line
    // of its own. Example: with width 56, a 50-character line and a 6-character word give 50 + 1 +
    // 6 = 57 > 56, so the word starts a new line.
    if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
      lines += QString(indent, u' ') + line + u'\n';
      line.clear();
    }
    // One blank joins two words; no blank goes before the first word of a line.
    line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  // The last partial line is flushed here. Empty text gives an empty string, so the placeholder
  // then adds nothing.
  if (!line.isEmpty()) lines += QString(indent, u' ') + line + u'\n';
  return lines;
}

}  // namespace

// Headings stand at the margin and end in ':'; option lines are indented two
// blanks and their description starts after a run of blanks. ManPage relies
// on that shape.
QString HelpText() {
  // %1: the extensions --include knows, from the table of kinds.
  const QString text = QStringLiteral(
      "Usage: vellumark-cli COMMAND [OPTIONS] PATH...\n"
      "Reads and changes the title, subject, keywords, comments, author and custom\n"
      "properties of many documents at once: OpenDocument text documents, spreadsheets,\n"
      "presentations, drawings, formulas, charts and images, their templates and flat\n"
      "XML files (.odt .ods .odp .odg .ott .fodt .fods ...), and Office Open XML\n"
      "documents, workbooks and presentations (.docx .xlsx .pptx, macro-enabled and\n"
      "templates). A folder stands for every .ods file beneath it; --include takes\n"
      "other kinds too, and the summary says how many documents of other kinds a\n"
      "folder scan left out. An option's value follows it or is joined to it with '='\n"
      "(--title=TEXT); a value that is the name of an option must be joined so\n"
      "(--title=-o).\n"
      "\n"
      "Commands:\n"
      "  show [--json] PATH...       Print the four properties, the author, the creation\n"
      "                              date, who saved last, when, and the custom properties.\n"
      "  set OPTIONS PATH...         Change properties; a property not named stays as it is.\n"
      "  export [--csv|--json] PATH...  Write one row per file: path, title, subject,\n"
      "                              keywords, comments (CSV by default); JSON also gives\n"
      "                              the author and the custom properties.\n"
      "  export -o FILE PATH...      Write the table into FILE: an OpenDocument spreadsheet\n"
      "                              of text cells when FILE ends in .ods (edit it in a\n"
      "                              spreadsheet program), CSV otherwise; with an author\n"
      "                              column and a column custom:NAME per custom property,\n"
      "                              VALUE or VALUE:TYPE. A CSV cell that would run as a\n"
      "                              formula (=, +, -, @ first) or begins with ' gets a '\n"
      "                              in front; import takes one ' off.\n"
      "  import [OPTIONS] FILE       Apply edited rows of an export (.ods or CSV), keyed by\n"
      "                              path. Only the columns present change (an author\n"
      "                              column too); an empty cell\n"
      "                              clears (removes a custom property). A CSV cell a\n"
      "                              spreadsheet program cut (65,535\n"
      "                              characters, numbers past 15 digits) stops the import.\n"
      "                              A cell that differs from the file's value only in tabs\n"
      "                              and line ends is unedited; a custom value typed over\n"
      "                              keeps its type where it is a value of that type.\n"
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
      "  --author TEXT               Set the author (who made the document first); an\n"
      "                              empty TEXT clears it.\n"
      "  --set NAME=VALUE[:TYPE]     Set a custom property, adding it where it is missing.\n"
      "                              TYPE is text (the default), number, date (2024-05-01\n"
      "                              or 2024-05-01T09:30:00), boolean (true, false, yes, no,\n"
      "                              1, 0) or duration (PT1H30M). Letters after the last\n"
      "                              ':' name the TYPE, and other words there are refused:\n"
      "                              --set Note=see:below:text keeps \"see:below\" as text.\n"
      "                              Any other ending stays text: --set Time=10:30.\n"
      "  --unset NAME                Remove a custom property.\n"
      "  --from-settings             Take the choices saved by the property window; options\n"
      "                              given here win over them.\n"
      "\n"
      "Where results go (set, import; one is required unless --dry-run):\n"
      "  -o, --output DIR            Save each result as DIR/<base name>.ods (a spreadsheet\n"
      "                              package) or DIR/<name> (any other kind keeps its kind\n"
      "                              and extension); sources stay. A file found in a folder\n"
      "                              argument goes to DIR/<folder>/<sub-folders>/.\n"
      "  --no-clobber                With --output: skip a file whose result exists.\n"
      "  --in-place                  Replace each source atomically, keeping its kind and\n"
      "                              permissions. Files that need no change are not touched.\n"
      "  --keep-mtime                With --in-place: keep each file's modification time.\n"
      "\n"
      "Which files (show, set, export):\n"
      "  --files-from FILE           Also work on the files and folders listed in FILE, one\n"
      "                              a line (- reads the list from standard input).\n"
      "  --null                      The list is separated by NUL bytes (find -print0).\n"
      "  --include EXT[,EXT...]      Folder scans take these kinds besides .ods, named by\n"
      "                              extension, separated by commas or blanks\n"
      "                              (--include odt,docx), or all for every kind:\n"
      "%1"
      "  --include-templates         Folder scans take .ots templates too.\n"
      "\n"
      "Running (set, import):\n"
      "  -n, --dry-run               Print each change as old → new and write nothing.\n"
      "  -j, --jobs N                Work on N files at once (default: one per core; the\n"
      "                              office engine works on one at a time).\n"
      "  --refuse-signed             Skip signed documents: a change removes the signature.\n"
      "  --no-undo                   Keep no undo journal for this run.\n"
      "  --json                      Print one JSON record per file. Keywords come as a\n"
      "                              list, each custom property as {\"type\", \"value\"}\n"
      "                              (a number or boolean as JSON's own).\n"
      "  -q, --quiet                 Print no summary, only failures.\n"
      "  --engine auto|builtin|office  Which engine opens the files (default: the Engine\n"
      "                              setting or VELLUMARK_ENGINE, else auto).\n"
      "\n"
      "Output:\n"
      "  standard output             What the command gives: show's text, export's table,\n"
      "                              the JSON records, the dry run's changes, and the\n"
      "                              summary of set and import (skipped files, removed\n"
      "                              signatures, other documents left out, the counts\n"
      "                              last; with --json it goes to standard error).\n"
      "  standard error              Failures, warnings, files left out for their names,\n"
      "                              notes and the progress line.\n"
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
      "  vellumark-cli export -o props.ods ~/Reports; vellumark-cli import --in-place props.ods\n"
      "  find ~/Docs -name '*.odt' -print0 | vellumark-cli set --files-from - --null --in-place\n"
      "      --add-keywords 2024\n"
      "\n"
      "Other:\n"
      "  -h, --help                  Print this text.\n"
      "  -V, --version               Print the version.\n");
  // Indent 30 puts the extensions in the column where the option lines' descriptions start (two
  // blanks plus a 28-character option field). Width 56 keeps each line within 86 characters unless
  // a single extension is longer. With 30 leading blanks, ManPage takes these lines as
  // continuations.
  return text.arg(Wrapped(engine::DocumentExtensions().join(u' '), 30, 56));
}

namespace {

// Escapes a piece of text so roff prints it as written.
QString Roff(QString text) {
  // Backslashes are escaped first. Doing it after the '-' step would turn each inserted \- into
  // \e-.
  text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
  // In roff, \- is the minus sign, so option names such as --title print as characters that can be
  // typed as shown.
  text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
  // A line starting with '.' or '\'' would be read as a roff request; the zero-width \& in front
  // keeps it as text. Only the start of the whole string is checked.
  if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
    text.prepend(QStringLiteral("\\&"));
  return text;
}

}  // namespace

QString ManPage(const QString& version) {
  // Matches an option line: two blanks, then the option, matched lazily up to the first run of two
  // or more blanks, and after that run its description, if any. Example: "  -q, --quiet
  // Print no summary, only failures." captures "-q, --quiet" and "Print no summary, only
  // failures.".
  static const QRegularExpression item(QStringLiteral("^  (\\S.*?)(?:\\s{2,}(.*))?$"));
  // Matches a continuation line: twenty or more leading blanks, as the wrapped descriptions and
  // the extension list have. Such a line cannot match item, whose third character must not be a
  // blank.
  static const QRegularExpression continuation(QStringLiteral("^\\s{20,}(\\S.*)$"));
  // The .TH fields are the page name, section 1, an empty date and the version as the source.
  QString out = QStringLiteral(".TH VELLUMARK-CLI 1 \"\" \"vellumark-cli %1\" \"User Commands\"\n")
                    .arg(version);
  out += QStringLiteral(
      ".SH NAME\nvellumark\\-cli \\- read and change the properties of many OpenDocument and "
      "Office Open XML documents\n");
  // The text ends in a line feed, so splitting leaves a final empty line, which becomes one more
  // .PP.
  const QStringList lines = HelpText().split(QLatin1Char('\n'));
  // Only the first Usage line becomes the synopsis. DESCRIPTION opens after it, and the paragraph
  // lines below it fall through to the plain-text branch, since none starts with a blank or ends
  // in ':'.
  bool synopsis = true;
  for (const QString& line : lines) {
    if (synopsis && line.startsWith(QStringLiteral("Usage: "))) {
      // mid(7) drops "Usage: ", the seven characters that startsWith matched.
      out += QStringLiteral(".SH SYNOPSIS\n") + Roff(line.mid(7)) +
             QStringLiteral("\n.SH DESCRIPTION\n");
      synopsis = false;
    } else if (line.isEmpty()) {
      // Blank lines separate paragraphs and sections in the help text, so each one becomes a
      // paragraph break.
      out += QStringLiteral(".PP\n");
    } else if (!line.startsWith(QLatin1Char(' ')) && line.endsWith(QLatin1Char(':'))) {
      // A heading such as "Exit status:" loses its colon and becomes the section name "EXIT
      // STATUS".
      out += QStringLiteral(".SH ") + Roff(line.chopped(1).toUpper()) + QLatin1Char('\n');
    } else if (const auto more = continuation.match(line); more.hasMatch()) {
      // The leading blanks are dropped, and the words follow as further lines of the preceding .TP
      // item's body.
      out += Roff(more.captured(1)) + QLatin1Char('\n');
    } else if (const auto option = item.match(line); option.hasMatch()) {
      // .TP makes the next line the tag, here the option set in bold between \fB and \fR, and the
      // lines after it the indented body.
      out += QStringLiteral(".TP\n\\fB") + Roff(option.captured(1)) + QStringLiteral("\\fR\n");
      // When no run of two blanks follows the option, only the tag is written, and continuation
      // lines supply the body.
      if (!option.captured(2).isEmpty()) out += Roff(option.captured(2)) + QLatin1Char('\n');
    } else {
      // Anything else, such as the description paragraph or the examples' six-blank second line,
      // is copied as escaped text.
      out += Roff(line) + QLatin1Char('\n');
    }
  }
  return out;
}

}  // namespace vm::cli
