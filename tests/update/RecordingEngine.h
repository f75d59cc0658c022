#pragma once
// A recording engine for the windows' run: documents are property maps keyed
// by path, each call is logged, and saves, late failures and refusals are
// set up by the test.
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "engine/Engine.h"
#include "engine/EngineFailures.h"
#include "shell/Failure.h"
#include "support/EngineScope.h"

namespace vm::test {

// "Title", "Subject", "KeyWords", "Description" and "Author".
using Properties = std::map<QString, QString>;

struct RecordedFiles {
  // What each file holds before the run, by path; a path missing here opens
  // as a document with empty properties unless it is unopenable.
  std::map<QString, Properties> files;
  std::map<QString, engine::CustomProperties> custom;
  std::set<QString> unopenable;
  double pause = 0;
  // What FinishSaves gives back (and then forgets).
  std::vector<engine::LateFailure> lateFailures;
  // From this save on (counted from 0) the output folder refuses every file.
  int folderFailsFromSave = -1;
  // From this save on the undo journal cannot be written.
  int journalFailsFromSave = -1;
  int finishes = 0;

  // What happened.
  QStringList calls;                               // "open p", "apply p", "save p -> t", "close p"
  std::vector<engine::Changes> applied;            // in order
  std::map<QString, Properties> saved;             // by target
  std::map<QString, engine::CustomProperties> savedCustom;  // by target
  int saves = 0;
  int openDocuments = 0;
};

namespace recording {

inline const std::pair<engine::Property, const char*> kNames[] = {
    {engine::Property::Title, "Title"},
    {engine::Property::Subject, "Subject"},
    {engine::Property::Keywords, "KeyWords"},
    {engine::Property::Comments, "Description"},
    {engine::Property::Author, "Author"}};

class Document final : public engine::Document {
 public:
  Document(RecordedFiles& files, QString path)
      : files_(files),
        path_(std::move(path)),
        properties_(files.files[path_]),
        custom_(files.custom[path_]) {
    ++files_.openDocuments;
  }
  engine::Properties Read() const override {
    engine::Properties read;
    for (const auto& [property, name] : kNames)
      if (property != engine::Property::Author) read[property] = Value(name);
    return read;
  }
  engine::History ReadHistory() const override { return {Value("Author"), {}, {}, {}}; }
  engine::CustomProperties ReadCustom() const override { return custom_; }
  void Apply(const engine::Changes& changes) override {
    files_.calls << QStringLiteral("apply ") + path_;
    files_.applied.push_back(changes);
    for (const auto& [property, name] : kNames)
      if (changes[property]) properties_[QLatin1String(name)] = *changes[property];
  }
  void ApplyCustom(const engine::CustomChanges& changes) override {
    files_.calls << QStringLiteral("apply custom ") + path_;
    for (const auto& [name, value] : changes) {
      std::erase_if(custom_, [&](const auto& p) { return p.first == name; });
      if (value) custom_.emplace_back(name, *value);
    }
  }
  void SaveAs(const QString& target, engine::SaveKind) override {
    files_.calls << QStringLiteral("save %1 -> %2").arg(path_, target);
    const int save = files_.saves;
    if (files_.folderFailsFromSave >= 0 && save >= files_.folderFailsFromSave)
      throw engine::FolderFailure(QStringLiteral("The folder \"/out\" does not exist."), "/out");
    if (files_.journalFailsFromSave >= 0 && save >= files_.journalFailsFromSave)
      throw engine::RunFailure(QStringLiteral("The undo journal cannot be written (x: No space)."));
    ++files_.saves;
    // As an office shows a saved document: every text there, empty or not.
    Properties saved = properties_;
    for (const auto& [property, name] : kNames)
      if (property != engine::Property::Author) saved.try_emplace(QLatin1String(name));
    files_.saved[target] = saved;
    files_.savedCustom[target] = custom_;
  }
  void Close() override {
    files_.calls << QStringLiteral("close ") + path_;
    --files_.openDocuments;
  }
  double PauseAfterSaveSeconds() const override { return files_.pause; }

 private:
  QString Value(const char* name) const {
    const auto found = properties_.find(QLatin1String(name));
    return found == properties_.end() ? QString() : found->second;
  }

  RecordedFiles& files_;
  QString path_;
  Properties properties_;
  engine::CustomProperties custom_;
};

class Engine final : public engine::Engine {
 public:
  explicit Engine(RecordedFiles& files) : files_(files) {}
  std::unique_ptr<engine::Document> Open(const QString& path) override {
    files_.calls << QStringLiteral("open ") + path;
    if (path.isEmpty() || files_.unopenable.count(path))
      throw Failure(QStringLiteral("Cannot open ") + path);
    return std::make_unique<Document>(files_, path);
  }
  std::vector<engine::LateFailure> FinishSaves() override {
    ++files_.finishes;
    return std::exchange(files_.lateFailures, {});
  }

 private:
  RecordedFiles& files_;
};

}  // namespace recording

// Installs a recording engine over `files` as the windows' engine for the
// scope's lifetime.
class RecordingEngineScope {
 public:
  RecordingEngineScope() : scope_(std::make_unique<recording::Engine>(files)) {}
  RecordedFiles files;

 private:
  EngineScope scope_;
};

}  // namespace vm::test
