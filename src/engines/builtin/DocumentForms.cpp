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
#include "engines/builtin/XmlTree.h"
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
  PackageForm(const QString& path, DocumentKinds kinds)
      : package_(OdfPackage::OpenFile(path, kinds)) {
    const std::optional<QByteArray>& meta = package_->metaXml();
    try {
      meta_.emplace(meta ? MetaXml::Parse(*meta) : MetaXml::Empty(package_->odfVersion()));
    } catch (const Failure& failure) {
      throw Failure(QStringLiteral("The file \"%1\" cannot be opened: %2.")
                        .arg(QFileInfo(path).fileName(), Inner(failure.description())));
    }
  }
  QString value(MetaProperty property) const override { return meta_->value(property); }
  QString history(HistoryItem item) const override { return meta_->history(item); }
  void set(MetaProperty property, const QString& text) override { meta_->set(property, text); }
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
  QString value(MetaProperty property) const override { return flat_->meta().value(property); }
  QString history(HistoryItem item) const override { return flat_->meta().history(item); }
  void set(MetaProperty property, const QString& text) override {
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
  explicit OfficeOpenXmlForm(const QString& path) : package_(OoxmlPackage::OpenFile(path)) {}
  QString value(MetaProperty property) const override { return package_->core().value(property); }
  QString history(HistoryItem item) const override { return package_->core().history(item); }
  void set(MetaProperty property, const QString& text) override {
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

}  // namespace

QStringList DocumentForm::keywords() const {
  return engine::SplitKeywords(value(MetaProperty::Keywords));
}

void DocumentForm::setKeywords(const QStringList& keywords) {
  set(MetaProperty::Keywords, engine::JoinKeywords(keywords));
}

std::unique_ptr<DocumentForm> OpenDocumentForm(const QString& path, DocumentKinds kinds) {
  if (kinds == DocumentKinds::Spreadsheets) return std::make_unique<PackageForm>(path, kinds);
  const QByteArray head = HeadOf(path);
  if (LooksLikeXml(head)) return std::make_unique<FlatForm>(path);
  // A ZIP whose first entry is no mimetype is most likely Office Open XML:
  // asked first, it spares reading the package twice.
  if (head.startsWith("PK\x03\x04") && head.mid(30, 8) != "mimetype") {
    try {
      return std::make_unique<OfficeOpenXmlForm>(path);
    } catch (const engine::OtherFormatFailure&) {
      // No content types: the OpenDocument reader says what it is.
    }
  }
  try {
    return std::make_unique<PackageForm>(path, kinds);
  } catch (const OfficeOpenXmlFound&) {
    return std::make_unique<OfficeOpenXmlForm>(path);
  }
}

}  // namespace vm::engines::builtin
