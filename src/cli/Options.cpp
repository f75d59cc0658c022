/*
 * Parses the command line into Options. KnownOptions maps each long option to whether it takes a
 * value, a mask of the commands it applies to and a function that writes it into Options.
 * ParseOptions takes the first plain word as the command, resolves each option through short names
 * and '=' values, checks it against that mask and applies it. Validate then checks how the options
 * combine. Every mistake ends in a UsageError, and a misspelt option gets a suggestion from
 * NearestName and Synonyms.
 */
#include "cli/Options.h"

#include <QRegularExpression>
#include <functional>
#include <map>

#include "plan/FormatFields.h"
#include "cli/NearestName.h"
#include "engine/DocumentKinds.h"

namespace vm::cli {
namespace {

// There is one bit per command, so an option's mask can name several commands at once; Bit turns
// the parsed command into its bit.
enum Allowed : unsigned { kShow = 1, kSet = 2, kExport = 4, kImport = 8, kUndo = 16 };

struct OptionRule {
  bool takesValue;
  unsigned commands;
  // apply gets the option's value, or an empty string for an option that takes none.
  std::function<void(Options&, const QString&)> apply;
};

[[noreturn]] void Usage(const QString& message) { throw UsageError(message); }

int ParseJobs(const QString& text) {
  bool ok = false;
  const int jobs = text.toInt(&ok);
  // toInt fails on anything but a whole number, so "4x" is refused here, as are "0" and "-2".
  if (!ok || jobs < 1)
    Usage(QStringLiteral("--jobs needs a whole number of at least 1, not \"%1\"").arg(text));
  return jobs;
}

engine::EngineKind ParseEngine(const QString& text) {
  if (text == u"auto") return engine::EngineKind::Auto;
  if (text == u"builtin") return engine::EngineKind::Builtin;
  if (text == u"office") return engine::EngineKind::Office;
  Usage(QStringLiteral("--engine takes auto, builtin or office, not \"%1\"").arg(text));
}

void SetFormat(PropertyRule& rule, const QString& option, const QString& format) {
  try {
    plan::CheckFormat(format);
  } catch (const plan::FormatError& e) {
    // A bad format is reported as a usage error that names the option it came with.
    Usage(QStringLiteral("%1: %2").arg(option, QString::fromStdString(e.what())));
  }
  rule.format = format;
}

// A suffix of letters only after the last ':' is meant as a type: a
// misspelt or unknown one ("3:integer") is refused rather than stored as part
// of the text. "10:30", "http://x" and "a:" stay texts; a text that does end
// in ":word" is kept whole by adding ":text".
bool LooksLikeType(const QString& suffix) {
  // An empty suffix, as in "a:", names no type.
  if (suffix.isEmpty()) return false;
  for (const QChar c : suffix)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
  return true;
}

// --set NAME=VALUE[:TYPE]: a TYPE only where the text after the last ':'
// names one, so "10:30" stays a text.
void SetCustom(Options& o, const QString& setting) {
  const qsizetype eq = setting.indexOf(u'=');
  // eq <= 0 refuses both a missing '=' and an empty name, as in "=5".
  if (eq <= 0)
    Usage(QStringLiteral("--set needs NAME=VALUE or NAME=VALUE:TYPE, not \"%1\"").arg(setting));
  const QString name = setting.left(eq);
  const QString given = setting.mid(eq + 1);
  const QString types = engine::CustomTypeNames().join(u", ");
  // Example: "3:integer" has the suffix "integer", all letters but no type, so it is refused.
  // "10:30" has the suffix "30", which is not letters, so the check passes and ParseTypedText
  // decides.
  if (const qsizetype colon = given.lastIndexOf(u':'); colon >= 0) {
    const QString suffix = given.mid(colon + 1);
    if (LooksLikeType(suffix) && !engine::CustomTypeNamed(suffix))
      Usage(QStringLiteral("--set %1: \"%2\" is no type (types: %3); to keep \"%4\" as text, "
                           "write %1=%4:text")
                .arg(name, suffix, types, given));
  }
  const std::optional<engine::CustomValue> value = engine::ParseTypedText(given);
  if (!value)
    Usage(QStringLiteral("--set %1: \"%2\" is no value of its type (%3)").arg(name, given, types));
  // A name may appear once across --set and --unset, since both write the same map entry.
  if (o.custom.count(name))
    Usage(QStringLiteral("the custom property %1 is named twice").arg(name));
  o.custom[name] = *value;
}

void UnsetCustom(Options& o, const QString& name) {
  if (name.isEmpty()) Usage(QStringLiteral("--unset needs the name of a custom property"));
  if (o.custom.count(name))
    Usage(QStringLiteral("the custom property %1 is named twice").arg(name));
  // nullopt in the map marks a property to remove rather than a value to set.
  o.custom[name] = std::nullopt;
}

// --include odt,docx: extensions without their dots, in lower case, each one
// a kind the engine reads, or "all" for every such kind. Blanks separate them
// as commas do: no extension holds a blank, so --include "docx xlsx" can mean
// nothing else.
void Include(Options& o, const QString& list) {
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  const QStringList known = engine::DocumentExtensions();
  // The first --include seeds ods, so naming other kinds adds to the default rather than replacing
  // it. --include-templates comes through here too, with "ots".
  if (o.extensions.isEmpty()) o.extensions << QStringLiteral("ods");
  for (QString extension : list.split(separators, Qt::SkipEmptyParts)) {
    extension = extension.toLower();
    if (extension == u"all") {
      for (const QString& each : known)
        if (!o.extensions.contains(each)) o.extensions << each;
      continue;
    }
    // A leading dot is allowed, so ".docx" and "docx" mean the same.
    if (extension.startsWith(u'.')) extension.remove(0, 1);
    // A slash or wildcard marks a path or a pattern, not an extension; the message quotes the
    // whole list as given.
    if (extension.isEmpty() || extension.contains(u'/') || extension.contains(u'*') ||
        extension.contains(u'?'))
      Usage(QStringLiteral("--include takes extensions such as odt,docx or the word all, not "
                           "\"%1\"")
                .arg(list));
    if (!engine::DocumentKindOf(extension))
      Usage(QStringLiteral("--include: .%1 is no kind of document this program reads; it reads "
                           "%2 (--include all takes every one)")
                .arg(extension, known.join(u' ')));
    if (!o.extensions.contains(extension)) o.extensions << extension;
  }
}

const std::map<QString, OptionRule>& KnownOptions() {
  // kWrite covers the commands that write documents: set and import.
  constexpr unsigned kWrite = kSet | kImport;
  static const std::map<QString, OptionRule> rules = {
      {"--title", {true, kSet, [](Options& o, const QString& v) { o.title.text = v; }}},
      {"--title-from-filename",
       {false, kSet, [](Options& o, const QString&) { o.title.fromFileName = true; }}},
      {"--title-format",
       {true, kSet, [](Options& o, const QString& v) { SetFormat(o.title, "--title-format", v); }}},
      {"--subject", {true, kSet, [](Options& o, const QString& v) { o.subject.text = v; }}},
      {"--subject-format",
       {true, kSet,
        [](Options& o, const QString& v) { SetFormat(o.subject, "--subject-format", v); }}},
      {"--keywords", {true, kSet, [](Options& o, const QString& v) { o.keywords.text = v; }}},
      {"--add-keywords", {true, kSet, [](Options& o, const QString& v) { o.addKeywords = v; }}},
      {"--remove-keywords",
       {true, kSet, [](Options& o, const QString& v) { o.removeKeywords = v; }}},
      {"--comments", {true, kSet, [](Options& o, const QString& v) { o.comments.text = v; }}},
      {"--comments-format",
       {true, kSet,
        [](Options& o, const QString& v) { SetFormat(o.comments, "--comments-format", v); }}},
      {"--author", {true, kSet, [](Options& o, const QString& v) { o.author.text = v; }}},
      {"--set", {true, kSet, [](Options& o, const QString& v) { SetCustom(o, v); }}},
      {"--unset", {true, kSet, [](Options& o, const QString& v) { UnsetCustom(o, v); }}},
      {"--from-settings", {false, kSet, [](Options& o, const QString&) { o.fromSettings = true; }}},
      {"--output",
       {true, kWrite | kExport,
        [](Options& o, const QString& v) {
          // The same option names a file for export and a folder for set and import. o.command is
          // already known here, because ParseOptions refuses any option that comes before the
          // command.
          if (v.isEmpty())
            Usage(o.command == Command::Export ? QStringLiteral("--output needs a file")
                                               : QStringLiteral("--output needs a folder"));
          (o.command == Command::Export ? o.exportTo : o.outputFolder) = v;
        }}},
      {"--in-place", {false, kWrite, [](Options& o, const QString&) { o.inPlace = true; }}},
      {"--engine",
       {true, kShow | kSet | kExport | kImport,
        [](Options& o, const QString& v) { o.engine = ParseEngine(v); }}},
      {"--dry-run", {false, kWrite, [](Options& o, const QString&) { o.dryRun = true; }}},
      {"--jobs", {true, kWrite, [](Options& o, const QString& v) { o.jobs = ParseJobs(v); }}},
      {"--json",
       {false, kShow | kSet | kExport | kImport,
        [](Options& o, const QString&) {
          o.json = true;
          // --json sets both the record output of show, set and import and export's format, so for
          // export's format the later of --json and --csv wins.
          o.exportFormat = ExportFormat::Json;
        }}},
      {"--csv",
       {false, kExport, [](Options& o, const QString&) { o.exportFormat = ExportFormat::Csv; }}},
      {"--quiet", {false, kWrite, [](Options& o, const QString&) { o.quiet = true; }}},
      {"--keep-mtime", {false, kWrite, [](Options& o, const QString&) { o.keepMtime = true; }}},
      {"--files-from",
       {true, kShow | kSet | kExport,
        [](Options& o, const QString& v) {
          if (v.isEmpty()) Usage(QStringLiteral("--files-from needs a file, or - for stdin"));
          o.filesFrom = v;
        }}},
      {"--null",
       {false, kShow | kSet | kExport, [](Options& o, const QString&) { o.nullSeparated = true; }}},
      {"--include",
       {true, kShow | kSet | kExport, [](Options& o, const QString& v) { Include(o, v); }}},
      {"--include-templates",
       {false, kShow | kSet | kExport, [](Options& o, const QString&) { Include(o, "ots"); }}},
      {"--no-clobber", {false, kWrite, [](Options& o, const QString&) { o.noClobber = true; }}},
      {"--no-undo", {false, kWrite, [](Options& o, const QString&) { o.noUndo = true; }}},
      {"--list", {false, kUndo, [](Options& o, const QString&) { o.listRuns = true; }}},
      {"--refuse-signed",
       {false, kWrite, [](Options& o, const QString&) { o.refuseSigned = true; }}},
  };
  return rules;
}

const std::map<QString, QString>& ShortNames() {
  static const std::map<QString, QString> names = {
      {"-o", "--output"}, {"-j", "--jobs"}, {"-n", "--dry-run"}, {"-q", "--quiet"}};
  return names;
}

// Words other programs use for our options, and the plain singulars.
const std::map<QString, QString>& Synonyms() {
  // Keys are bare and in lower case, to match NearestName's lowered input; the values carry their
  // dashes, which UnknownOption keeps.
  static const std::map<QString, QString> synonyms = {
      {"description", "--comments"}, {"keyword", "--keywords"}, {"tags", "--keywords"},
      {"tag", "--keywords"},         {"creator", "--author"},
  };
  return synonyms;
}

// "unknown option --comment; did you mean --comments?"
[[noreturn]] void UnknownOption(const QString& word) {
  // Stripping the dashes lets "-comment" and "--comment" be compared alike with the known names,
  // which lose their "--" just below.
  QString bare = word;
  while (bare.startsWith(u'-')) bare.remove(0, 1);
  QStringList names;
  for (const auto& [name, rule] : KnownOptions()) names << name.mid(2);
  const QString nearest = NearestName(bare, names, Synonyms());
  if (nearest.isEmpty()) Usage(QStringLiteral("unknown option %1").arg(word));
  // A synonym arrives with its dashes; a match by edit distance is bare and gets "--" added.
  const QString meant = nearest.startsWith(u'-') ? nearest : QStringLiteral("--") + nearest;
  Usage(QStringLiteral("unknown option %1; did you mean %2?").arg(word, meant));
}

// True when word, standing where a value is expected, is one of our options:
// then the person more likely left out the value than meant the option as it.
bool NamesAnOption(const QString& word) {
  // A lone "-" is standard input, a path, not an option.
  if (!word.startsWith(u'-') || word == u"-") return false;
  // For a long option only the part before '=' is tested, so a value such as "--title=x" is caught
  // too.
  const QString name = word.startsWith(u"--") ? word.section(u'=', 0, 0) : word;
  return KnownOptions().count(name) || ShortNames().count(name) || name == u"--help" ||
         name == u"-h" || name == u"--version" || name == u"-V";
}

Command ParseCommand(const QString& word) {
  if (word == u"show") return Command::Show;
  if (word == u"set") return Command::Set;
  if (word == u"export") return Command::Export;
  if (word == u"import") return Command::Import;
  if (word == u"undo") return Command::Undo;
  Usage(QStringLiteral("unknown command \"%1\" (commands: show, set, export, import, undo)")
            .arg(word));
}

unsigned Bit(Command command) {
  switch (command) {
    case Command::Show:
      return kShow;
    case Command::Set:
      return kSet;
    case Command::Export:
      return kExport;
    case Command::Import:
      return kImport;
    case Command::Undo:
      return kUndo;
    // Help and Version get 0, which no option's mask includes; ParseCommand never yields them.
    default:
      return 0;
  }
}

QString Name(Command command) {
  switch (command) {
    case Command::Show:
      return QStringLiteral("show");
    case Command::Set:
      return QStringLiteral("set");
    case Command::Export:
      return QStringLiteral("export");
    case Command::Import:
      return QStringLiteral("import");
    case Command::Undo:
      return QStringLiteral("undo");
    default:
      return {};
  }
}

void CheckOneWay(const PropertyRule& rule, const QString& property) {
  // Counts the ways the property was given. Example: --title together with --title-from-filename
  // gives 1 + 0 + 1 = 2 and is refused.
  if (int(bool(rule.text)) + int(bool(rule.format)) + int(rule.fromFileName) > 1)
    Usage(QStringLiteral("give the %1 only one way").arg(property));
}

void Validate(Options& o) {
  const QString name = Name(o.command);
  if (o.command == Command::Undo) {
    // The run to undo, or none for the last one.
    if (o.paths.size() > 1) Usage(QStringLiteral("undo takes one run, not %1").arg(o.paths.size()));
    if (o.listRuns && !o.paths.isEmpty()) Usage(QStringLiteral("undo --list takes no run"));
    return;
  }
  // The checks run from the general ones to those for set and import alone; each early return
  // skips the checks that do not concern its command.
  if (o.nullSeparated && o.filesFrom.isEmpty())
    Usage(
        QStringLiteral("--null says how --files-from's list is separated: it needs --files-from"));
  if (o.paths.isEmpty() && o.filesFrom.isEmpty())
    Usage(o.command == Command::Import
              ? QStringLiteral("import needs the CSV file to read")
              : QStringLiteral("%1 needs at least one file or folder").arg(name));
  if (o.command == Command::Import && o.paths.size() > 1)
    Usage(QStringLiteral("import reads one CSV file, not %1").arg(o.paths.size()));
  // Export's --json writes to standard output, so it cannot go along with a file given to
  // --output.
  if (!o.exportTo.isEmpty() && o.json)
    Usage(
        QStringLiteral("--output writes the table as .ods or CSV; --json goes to standard output"));
  if (o.command != Command::Set && o.command != Command::Import) return;
  if (o.inPlace && !o.outputFolder.isEmpty())
    Usage(QStringLiteral("--output and --in-place exclude each other"));
  // A dry run writes nothing, so it needs no destination.
  if (!o.inPlace && o.outputFolder.isEmpty() && !o.dryRun)
    Usage(QStringLiteral("say where the results go: --output DIR or --in-place"));
  if (o.noClobber && o.outputFolder.isEmpty())
    Usage(QStringLiteral("--no-clobber keeps outputs that exist: it needs --output"));
  if (o.keepMtime && !o.inPlace)
    Usage(QStringLiteral("--keep-mtime keeps a replaced file's time: it needs --in-place"));
  // Import's changes come from the table, so the property checks below apply to set alone.
  if (o.command == Command::Import) return;
  CheckOneWay(o.title, QStringLiteral("title"));
  CheckOneWay(o.subject, QStringLiteral("subject"));
  CheckOneWay(o.comments, QStringLiteral("comments"));
  if (o.keywords.text && (!o.addKeywords.isEmpty() || !o.removeKeywords.isEmpty()))
    Usage(QStringLiteral(
        "--keywords replaces them all: use it without --add-keywords and --remove-keywords"));
  // --from-settings alone is enough, since the saved choices supply the changes.
  if (!o.fromSettings && !o.title.Changes() && !o.subject.Changes() && !o.ChangesKeywords() &&
      !o.comments.Changes() && !o.author.Changes() && o.custom.empty())
    Usage(
        QStringLiteral("nothing to change: give --title, --subject, --keywords, --comments, "
                       "--author, --set, --unset or one of their variants"));
}

// Help and version need nothing else from the command line, so nothing else is parsed or
// validated.
Options OnlyCommand(Command command) {
  Options options;
  options.command = command;
  return options;
}

}  // namespace

Options ParseOptions(const QStringList& arguments) {
  // Asking for help is never a mistake, wherever it stands among mistakes.
  for (qsizetype i = 1; i < arguments.size() && arguments.at(i) != u"--"; ++i) {
    // The scan stops at "--", so an "-h" after it is a path.
    const QString& word = arguments.at(i);
    if (word == u"--help" || word == u"-h") return OnlyCommand(Command::Help);
    if (word == u"--version" || word == u"-V") return OnlyCommand(Command::Version);
  }
  Options o;
  bool haveCommand = false, optionsEnded = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString word = arguments.at(i);
    if (!optionsEnded && word == u"--") {
      optionsEnded = true;
      continue;
    }
    // The first plain word is the command and every later one is a path. After "--", words that
    // start with '-' are paths too, and a lone "-" is always a word, never an option.
    if (optionsEnded || !word.startsWith(u'-') || word == u"-") {
      if (!haveCommand) {
        o.command = ParseCommand(word);
        haveCommand = true;
      } else {
        o.paths << word;
      }
      continue;
    }
    std::optional<QString> value;
    // Only a long option splits at '=', and only when the name before it is not empty. indexOf
    // finds the first '=', so "--title=a=b" has the value "a=b".
    if (const qsizetype eq = word.indexOf(u'='); word.startsWith(u"--") && eq > 0) {
      value = word.mid(eq + 1);
      word = word.left(eq);
    }
    if (const auto shortName = ShortNames().find(word); shortName != ShortNames().end())
      word = shortName->second;
    const auto known = KnownOptions().find(word);
    // An unknown name is reported before a missing command, so a misspelling gets its suggestion
    // even when it comes first.
    if (known == KnownOptions().end()) UnknownOption(word);
    if (!haveCommand)
      Usage(
          QStringLiteral("give the command (show, set, export, import, undo) before %1").arg(word));
    // Example: --in-place with show fails here, since its mask is kSet | kImport.
    if (!(known->second.commands & Bit(o.command)))
      Usage(QStringLiteral("%1 does not apply to %2").arg(word, Name(o.command)));
    if (known->second.takesValue && !value) {
      if (++i >= arguments.size()) Usage(QStringLiteral("%1 needs a value").arg(word));
      value = arguments.at(i);
      // Example: "--title -o out" is refused here rather than setting the title to "-o";
      // "--title=-o" sets it.
      if (NamesAnOption(*value))
        Usage(QStringLiteral("%1 would take the option %2 as its value; write %1=%2 if that is "
                             "meant")
                  .arg(word, *value));
    } else if (!known->second.takesValue && value) {
      Usage(QStringLiteral("%1 takes no value").arg(word));
    }
    known->second.apply(o, value.value_or(QString()));
  }
  if (!haveCommand) Usage(QStringLiteral("no command given"));
  // Validation runs only once every option has been applied, so each combination check sees the
  // final values, whatever order the options came in.
  Validate(o);
  return o;
}

}  // namespace vm::cli
