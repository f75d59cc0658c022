#include "engines/builtin/DocumentForms.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#include "engine/Keywords.h"
#include "engines/builtin/FlatOdf.h"
#include "engines/builtin/OdfPackage.h"
#include "engines/builtin/OoxmlPackage.h"
#include "engines/builtin/xml/MetaXml.h"
#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// A file's first bytes; empty when it cannot be read as a regular file
// (opening it as a package then says why).
QByteArray HeadOf(const QString& path) {
  // Not blocking: a named pipe in the list must not hang the run.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  QByteArray head;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    head.resize(256);
    head.truncate(
        std::max<qsizetype>(0, ::read(fd, head.data(), static_cast<size_t>(head.size()))));
  }
  ::close(fd);
  return head;
}

class PackageForm final : public DocumentForm {
 public:
  explicit PackageForm(std::unique_ptr<OdfPackage> package, const QString& path)
      : package_(std::move(package)) {
    const std::optional<QByteArray>& meta = package_->metaXml();
    try {
      meta_.emplace(meta ? MetaXml::Parse(*meta) : MetaXml::Empty(package_->odfVersion()));
    } catch (const Failure& failure) {
      throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2.")
                        .arg(QFileInfo(path).fileName(), Inner(failure.description())));
    }
  }
  QString value(engine::Property property) const override { return meta_->value(property); }
  QString history(HistoryItem item) const override { return meta_->history(item); }
  void set(engine::Property property, const QString& text) override { meta_->set(property, text); }
  QStringList keywords() const override { return meta_->keywords(); }
  void setKeywords(const QStringList& keywords) override { meta_->setKeywords(keywords); }
  engine::CustomProperties custom() const override { return meta_->custom(); }
  void setCustom(const QString& name, const std::optional<engine::CustomValue>& value) override {
    meta_->setCustom(name, value);
  }
  QString mediaType() const override { return package_->mediaType(); }
  bool isTemplate() const override { return package_->isTemplate(); }
  bool isSigned() const override { return package_->isSigned(); }
  void Save(const QString& target, bool keepTemplate, engine::SaveQueue& queue) const override {
    package_->SaveFile(target, meta_->changed() ? std::optional(meta_->Serialize()) : std::nullopt,
                       keepTemplate, queue);
  }

 private:
  std::unique_ptr<OdfPackage> package_;
  std::optional<MetaXml> meta_;
};

class FlatForm final : public DocumentForm {
 public:
  explicit FlatForm(const QString& path) : flat_(FlatOdf::OpenFile(path)) {}
  QString value(engine::Property property) const override { return flat_->meta().value(property); }
  QString history(HistoryItem item) const override { return flat_->meta().history(item); }
  void set(engine::Property property, const QString& text) override {
    flat_->meta().set(property, text);
  }
  QStringList keywords() const override { return flat_->meta().keywords(); }
  void setKeywords(const QStringList& keywords) override { flat_->meta().setKeywords(keywords); }
  engine::CustomProperties custom() const override { return flat_->meta().custom(); }
  void setCustom(const QString& name, const std::optional<engine::CustomValue>& value) override {
    flat_->meta().setCustom(name, value);
  }
  QString mediaType() const override { return flat_->mediaType(); }
  bool isTemplate() const override { return flat_->isTemplate(); }
  bool isSigned() const override { return false; }
  // A flat file stays flat, whatever kind of save was asked for.
  void Save(const QString& target, bool, engine::SaveQueue& queue) const override {
    flat_->SaveFile(target, queue);
  }

 private:
  std::unique_ptr<FlatOdf> flat_;
};

class OfficeOpenXmlForm final : public DocumentForm {
 public:
  explicit OfficeOpenXmlForm(std::unique_ptr<OoxmlPackage> package)
      : package_(std::move(package)) {}
  QString value(engine::Property property) const override {
    return package_->core().value(property);
  }
  QString history(HistoryItem item) const override { return package_->core().history(item); }
  void set(engine::Property property, const QString& text) override {
    package_->core().set(property, text);
  }
  engine::CustomProperties custom() const override { return package_->custom().properties(); }
  void setCustom(const QString& name, const std::optional<engine::CustomValue>& value) override {
    package_->custom().set(name, value);
  }
  QString mediaType() const override { return package_->mediaType(); }
  bool isTemplate() const override { return package_->isTemplate(); }
  bool isSigned() const override { return package_->isSigned(); }
  QStringList warnings() const override { return package_->warnings(); }
  void Save(const QString& target, bool, engine::SaveQueue& queue) const override {
    package_->SaveFile(target, queue);
  }

 private:
  std::unique_ptr<OoxmlPackage> package_;
};

// What a back end says of a file from its first bytes: it is one of its
// files, it is not, or it may be (opening it then tells).
enum class Claim { Mine, NotMine, Maybe };

// One back end: what it says of a file, and its opening, which gives null
// for a file it said Maybe of that is not its after all. Real failures
// throw vm::Failure.
struct BackEnd {
  Claim (*claims)(const QByteArray& head, engine::KindSet kinds);
  std::unique_ptr<DocumentForm> (*open)(const QString& path, engine::KindSet kinds);
};

bool IsZipWithoutMimetypeFirst(const QByteArray& head) {
  return head.startsWith("PK\x03\x04") && head.mid(30, 8) != "mimetype";
}

const BackEnd kBackEnds[] = {
    // A flat OpenDocument file.
    {[](const QByteArray& head, engine::KindSet kinds) {
       return kinds == engine::KindSet::All && LooksLikeXml(head) ? Claim::Mine : Claim::NotMine;
     },
     [](const QString& path, engine::KindSet) -> std::unique_ptr<DocumentForm> {
       return std::make_unique<FlatForm>(path);
     }},
    // A ZIP whose first entry is no mimetype is most likely Office Open XML:
    // asked first, it spares reading the package twice. One without content
    // types is left to the OpenDocument reader, which says what it is.
    {[](const QByteArray& head, engine::KindSet kinds) {
       return kinds == engine::KindSet::All && IsZipWithoutMimetypeFirst(head) ? Claim::Maybe
                                                                               : Claim::NotMine;
     },
     [](const QString& path, engine::KindSet) -> std::unique_ptr<DocumentForm> {
       std::unique_ptr<OoxmlPackage> package = OoxmlPackage::OpenFileIfOfficeOpenXml(path);
       if (!package) return nullptr;
       return std::make_unique<OfficeOpenXmlForm>(std::move(package));
     }},
    // An OpenDocument package, and whatever is left: its reader says what a
    // file is that no reader takes. Where only spreadsheets are taken, an
    // Office Open XML package is refused as one.
    {[](const QByteArray&, engine::KindSet kinds) {
       return kinds == engine::KindSet::All ? Claim::Maybe : Claim::Mine;
     },
     [](const QString& path, engine::KindSet kinds) -> std::unique_ptr<DocumentForm> {
       if (kinds != engine::KindSet::All)
         return std::make_unique<PackageForm>(OdfPackage::OpenFile(path, kinds), path);
       std::unique_ptr<OdfPackage> package = OdfPackage::OpenFileUnlessOfficeOpenXml(path, kinds);
       if (!package) return nullptr;
       return std::make_unique<PackageForm>(std::move(package), path);
     }},
    // What the OpenDocument reader found to be Office Open XML after all.
    {[](const QByteArray&, engine::KindSet kinds) {
       return kinds == engine::KindSet::All ? Claim::Mine : Claim::NotMine;
     },
     [](const QString& path, engine::KindSet) -> std::unique_ptr<DocumentForm> {
       return std::make_unique<OfficeOpenXmlForm>(OoxmlPackage::OpenFile(path));
     }},
};

}  // namespace

QStringList DocumentForm::keywords() const {
  return engine::SplitKeywords(value(engine::Property::Keywords));
}

void DocumentForm::setKeywords(const QStringList& keywords) {
  set(engine::Property::Keywords, engine::JoinKeywords(keywords));
}

std::unique_ptr<DocumentForm> OpenDocumentForm(const QString& path, engine::KindSet kinds) {
  // Where only spreadsheets are taken, the first bytes decide nothing.
  const QByteArray head = kinds == engine::KindSet::All ? HeadOf(path) : QByteArray();
  for (const BackEnd& backEnd : kBackEnds) {
    const Claim claim = backEnd.claims(head, kinds);
    if (claim == Claim::NotMine) continue;
    if (std::unique_ptr<DocumentForm> form = backEnd.open(path, kinds)) return form;
    if (claim == Claim::Mine) break;  // an opening that gives nothing for its own file
  }
  throw Failure(
      QStringLiteral("The file \"%1\" cannot be opened.").arg(QFileInfo(path).fileName()));
}

}  // namespace vm::engines::builtin
