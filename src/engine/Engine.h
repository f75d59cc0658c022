#pragma once
// The document engine: what every front end asks of one spreadsheet file.
// Open it, read and change Title, Subject, Keywords and Comments, set the
// author, save it as a spreadsheet package, close it. Every failure throws
// vm::Failure with a description a user can act on. No engine's own names
// appear here.
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "engine/CustomProperties.h"
#include "engine/EngineFailures.h"

namespace vm::engine {

// Author is set like the four texts but read back as History::author.
enum class Property { Title, Subject, Keywords, Comments, Author };
inline constexpr std::array<Property, 4> kProperties = {Property::Title, Property::Subject,
                                                        Property::Keywords, Property::Comments};
// Every property a Changes may hold.
inline constexpr std::array<Property, 5> kSettableProperties = {
    Property::Title, Property::Subject, Property::Keywords, Property::Comments, Property::Author};

// The four texts as a document holds them; Keywords joined by the keyword rule.
// The author is no part of it (see History): only the const index answers
// Author, with an empty text.
struct Properties {
  QString title, subject, keywords, comments;
  bool operator==(const Properties&) const = default;
  QString& operator[](Property property);
  const QString& operator[](Property property) const;
};

// A group of changes, applied all or nothing. A property without a value stays
// as it is; an empty text clears it. author is who made the document first.
struct Changes {
  std::optional<QString> title, subject, keywords, comments, author;
  // The keywords one by one, for an engine that stores them so: a keyword
  // may then hold a comma. Given together with keywords (the same list
  // joined), which an engine that keeps one text stores instead.
  std::optional<QStringList> keywordList = {};
  std::optional<QString>& operator[](Property property);
  const std::optional<QString>& operator[](Property property) const;
  bool empty() const;
};

// What a file says of its history, as stored (empty texts where it says
// nothing). Dates are the stored ISO 8601 texts.
struct History {
  QString author;  // who made it first
  QString created;
  QString modifiedBy;  // who saved it last
  QString modified;
  bool operator==(const History&) const = default;
};

// How a save names the package's kind.
enum class SaveKind {
  Spreadsheet,  // a spreadsheet (.ods), also for a template source; a document
                // of another kind, which only an engine opening every kind
                // opens, keeps its kind
  SameKind,     // a template stays a template (replacing a file in place)
};

class Document {
 public:
  virtual ~Document() = default;

  virtual Properties Read() const = 0;
  virtual History ReadHistory() const { return {}; }
  // The custom (user-defined) properties, in the document's order.
  virtual CustomProperties ReadCustom() const { return {}; }
  // The keywords one by one as the document stores them, where its format
  // keeps each apart (OpenDocument): one may hold a comma. Elsewhere the
  // Keywords text split by the keyword rule.
  virtual QStringList ReadKeywords() const;
  virtual bool IsTemplate() const { return false; }
  // What kind of document this is, as a media type
  // ("application/vnd.oasis.opendocument.text"); empty where the engine does
  // not say. A caller that works on spreadsheets only decides by it.
  virtual QString MediaType() const { return {}; }
  // A signed package loses its signatures when it is saved with changes.
  virtual bool IsSigned() const { return false; }
  // What the reader of a result should know of how the file was read (one
  // sentence each, without the file's name).
  virtual QStringList Warnings() const { return {}; }

  // Throws and changes nothing when any of the texts cannot be stored.
  virtual void Apply(const Changes& changes) = 0;
  // The same for custom properties: all or nothing. An engine that cannot
  // store them throws for any change.
  virtual void ApplyCustom(const CustomChanges& changes);
  // Writes the document to target, all or nothing, replacing a link at target
  // rather than writing through it. target may be the source itself. When it
  // returns the new content is complete; the engine may still be making it
  // durable (flush and rename) until Engine::FinishSaves.
  virtual void SaveAs(const QString& targetPath, SaveKind kind = SaveKind::Spreadsheet) = 0;
  // Releases the file. Reading or saving after this fails.
  virtual void Close() = 0;

  // How long the windows' run waits after saving this document before it
  // closes it: an office may still be busy with the file.
  virtual double PauseAfterSaveSeconds() const { return 0; }
};

// A save that failed after SaveAs had returned (a late flush or rename).
struct LateFailure {
  QString targetPath;
  QString description;
  // The folder, when the failure was the folder's (engine::FolderFailure):
  // every later save into it fails too.
  QByteArray folder = {};
  // Every later save fails too, wherever it goes (engine::RunFailure).
  bool stopsRun = false;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // Opens a local file. Fails with a description of what the file is when it
  // cannot be worked on.
  virtual std::unique_ptr<Document> Open(const QString& path) = 0;
  // Makes sure the engine can work now: starts an office where every file
  // needs one, and throws (OfficeMissing when there is none) when it cannot.
  // Engines that start their office on first need do nothing here.
  virtual void Start() {}
  // True when Open and the documents it returns may be used from several
  // threads at once (one document per thread).
  virtual bool ThreadSafe() const { return false; }
  // Blocks until every save made so far is on disk, and tells which of them
  // failed on the way. A run is done only after this.
  virtual std::vector<LateFailure> FinishSaves() { return {}; }
  // Ends whatever the engine started (an office process). Called at exit.
  virtual void Shutdown() {}
};

}  // namespace vm::engine
