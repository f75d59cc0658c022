#include "engines/office/UnoDocument.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/util/DateTime.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "engine/FailureTexts.h"
#include "engine/Keywords.h"
#include "engine/LocalPath.h"
#include "save/SourceIdentity.h"
#include "engines/office/LockFiles.h"
#include "engines/office/SafeStore.h"
#include "engines/office/UnoConvert.h"

namespace vm::engines::office {
namespace {

namespace uno = css::uno;
using css::document::XDocumentProperties;
using uno::Reference;
using uno::UNO_QUERY_THROW;

// The stored ISO 8601 text of an office date; empty when the date is unset.
QString IsoText(const css::util::DateTime& date) {
  if (date.Year == 0 && date.Month == 0 && date.Day == 0) return {};
  QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                     .arg(date.Year, 4, 10, QLatin1Char('0'))
                     .arg(date.Month, 2, 10, QLatin1Char('0'))
                     .arg(date.Day, 2, 10, QLatin1Char('0'))
                     .arg(date.Hours, 2, 10, QLatin1Char('0'))
                     .arg(date.Minutes, 2, 10, QLatin1Char('0'))
                     .arg(date.Seconds, 2, 10, QLatin1Char('0'));
  if (date.NanoSeconds != 0)
    text += QStringLiteral(".%1").arg(date.NanoSeconds, 9, 10, QLatin1Char('0'));
  return text;
}

class UnoDocument final : public engine::Document {
 public:
  UnoDocument(std::shared_ptr<OfficeSession> session, Reference<css::lang::XComponent> component,
              int id, double pause, engine::SourceIdentity source)
      : session_(std::move(session)),
        component_(std::move(component)),
        id_(id),
        pause_(pause),
        source_(std::move(source)) {}

  ~UnoDocument() override {
    try {
      if (component_.is()) Close();
    } catch (const std::exception&) {
    }
  }

  engine::Properties Read() const override {
    return session_->Call({}, [&] { return ReadFrom(Properties()); });
  }

  // The office keeps keywords one by one, as the documents do.
  QStringList ReadKeywords() const override {
    return session_->Call({}, [&] { return KeywordsOf(Properties()); });
  }

  engine::History ReadHistory() const override {
    return session_->Call({}, [&] {
      const Reference<XDocumentProperties> p = Properties();
      return engine::History{FromOffice(p->getAuthor()), IsoText(p->getCreationDate()),
                             FromOffice(p->getModifiedBy()), IsoText(p->getModificationDate())};
    });
  }

  bool IsTemplate() const override {
    return LoadedFilter().endsWith(QLatin1String("_template"), Qt::CaseInsensitive);
  }

  // Through the document's properties object, not the office's dispatch: the
  // dispatch also wipes the author, the creation date and the editing time,
  // and it brings a headless office down on large files. On any refusal the
  // old texts are put back.
  void Apply(const engine::Changes& changes) override {
    session_->Call(QStringLiteral("The document properties could not be set"), [&] {
      const Reference<XDocumentProperties> p = Properties();
      const engine::Properties before = ReadFrom(p);
      const QStringList keywordsBefore = KeywordsOf(p);
      const QString authorBefore = FromOffice(p->getAuthor());
      try {
        SetAll(p, changes);
      } catch (...) {
        engine::Changes restore;
        for (engine::Property property : engine::kProperties) restore[property] = before[property];
        restore.keywordList = keywordsBefore;
        restore.author = authorBefore;
        SetAll(p, restore);
        throw;
      }
    });
  }

  void SaveAs(const QString& targetPath, engine::SaveKind kind) override {
    const QString path = engine::LocalPath(targetPath);
    const css::beans::PropertyValue filter =
        Record(rtl::OUString("FilterName"), uno::Any(ToOffice(FilterFor(path, kind))));
    // Stored as, like the office's own Save As, into a private file: the
    // document and its lock file then name that file until it is closed,
    // never the output nor anything in the output's folder.
    StoreThroughTemporary(path, source_, [&](const QString& staged) {
      session_->Touched(staged);
      session_->Call(QStringLiteral("The document could not be saved to ") + path, [&] {
        ApplyUserData();
        Reference<css::frame::XStorable>(Model(), UNO_QUERY_THROW)
            ->storeAsURL(ToOffice(engine::UrlOfLocalPath(staged)),
                         uno::Sequence<css::beans::PropertyValue>(&filter, 1));
      });
    });
  }

  void Close() override {
    if (!component_.is()) throw Failure(engine::AlreadyClosedText());
    const Reference<css::lang::XComponent> component = std::exchange(component_, {});
    // A document that would not close stays listed: the session's end closes it.
    session_->Call(QStringLiteral("The document could not be closed"), [&] {
      Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    });
    session_->Closed(id_);
  }

  double PauseAfterSaveSeconds() const override { return pause_; }

 private:
  // The filter the office read the document with ("calc8" for a package).
  QString LoadedFilter() const {
    return session_->Call({}, [&] {
      for (const css::beans::PropertyValue& argument : Model()->getArgs())
        if (argument.Name == "FilterName") {
          rtl::OUString filter;
          argument.Value >>= filter;
          return FromOffice(filter);
        }
      return QString();
    });
  }

  // A spreadsheet package, or in place the format the file came in. A file
  // whose content is another format than its name says is left alone: saved
  // in place it would change its kind under the same name.
  QString FilterFor(const QString& target, engine::SaveKind kind) const {
    if (kind != engine::SaveKind::SameKind) return QStringLiteral("calc8");
    const QString loaded = LoadedFilter();
    const QString suffix = QFileInfo(target).suffix().toLower();
    static const std::pair<const char*, const char*> kKept[] = {
        {"calc8", "ods"},
        {"calc8_template", "ots"},
        {"OpenDocument Spreadsheet Flat XML", "fods"},
        {"Calc MS Excel 2007 XML", "xlsx"},
        {"MS Excel 97", "xls"},
    };
    for (const auto& [filter, extension] : kKept)
      if (loaded == QLatin1String(filter) && suffix == QLatin1String(extension)) return loaded;
    throw Failure(QStringLiteral("The file \"%1\" holds another format than its name says (the "
                                 "office reads it as %2); saved in place it would change its "
                                 "kind, so it is left as it is.")
                      .arg(QFileInfo(target).fileName(),
                           loaded.isEmpty() ? QStringLiteral("an unknown format") : loaded));
  }

  Reference<css::frame::XModel> Model() const {
    if (!component_.is()) throw Failure(engine::DocumentClosedText());
    return Reference<css::frame::XModel>(component_, UNO_QUERY_THROW);
  }
  Reference<XDocumentProperties> Properties() const {
    return Reference<css::document::XDocumentPropertiesSupplier>(Model(), UNO_QUERY_THROW)
        ->getDocumentProperties();
  }
  // The save stamps "modified by" with the profile's user only where the
  // document applies user data; a document that has it off would have the
  // name emptied. The run asks for user data to be applied.
  void ApplyUserData() const {
    const Reference<css::lang::XMultiServiceFactory> factory(Model(), uno::UNO_QUERY);
    if (!factory.is()) return;
    const Reference<css::beans::XPropertySet> settings(
        factory->createInstance(rtl::OUString("com.sun.star.document.Settings")), uno::UNO_QUERY);
    const rtl::OUString name("ApplyUserData");
    if (settings.is() && settings->getPropertySetInfo()->hasPropertyByName(name))
      settings->setPropertyValue(name, uno::Any(true));
  }
  static QStringList KeywordsOf(const Reference<XDocumentProperties>& p) {
    QStringList keywords;
    for (const rtl::OUString& keyword : p->getKeywords()) keywords << FromOffice(keyword);
    return keywords;
  }
  static engine::Properties ReadFrom(const Reference<XDocumentProperties>& p) {
    return {FromOffice(p->getTitle()), FromOffice(p->getSubject()),
            engine::JoinKeywords(KeywordsOf(p)), FromOffice(p->getDescription())};
  }
  static void SetAll(const Reference<XDocumentProperties>& p, const engine::Changes& changes) {
    if (changes.title) p->setTitle(ToOffice(*changes.title));
    if (changes.subject) p->setSubject(ToOffice(*changes.subject));
    // A list keeps a keyword that holds a comma whole.
    if (changes.keywords || changes.keywordList) {
      std::vector<rtl::OUString> keywords;
      for (const QString& keyword : changes.keywordList.value_or(
               engine::SplitKeywords(changes.keywords.value_or(QString()))))
        keywords.push_back(ToOffice(keyword));
      p->setKeywords(ToSequence(keywords));
    }
    if (changes.comments) p->setDescription(ToOffice(*changes.comments));
    if (changes.author) p->setAuthor(ToOffice(*changes.author));
  }

  std::shared_ptr<OfficeSession> session_;
  Reference<css::lang::XComponent> component_;
  int id_;
  double pause_;
  engine::SourceIdentity source_;
};

}  // namespace

std::unique_ptr<engine::Document> LoadDocument(std::shared_ptr<OfficeSession> session,
                                               const QString& localPath, double pauseAfterSave) {
  // The office opens an empty file as a new, empty document of the kind its
  // name suggests; saved, that would pass for the file's content.
  const QFileInfo file(localPath);
  if (file.isFile() && file.size() == 0)
    throw Failure(QStringLiteral("The file \"%1\" is empty (0 bytes), not a spreadsheet package.")
                      .arg(file.fileName()));
  // What the file is before the office reads it: a save in place checks that
  // no other program has changed it since. Without a lease, which would hold
  // up the office's own opening of the file for writing.
  struct stat before {};
  engine::SourceIdentity source;
  if (::stat(QFile::encodeName(localPath).constData(), &before) == 0)
    source = engine::SourceIdentity(QFile::encodeName(localPath), before);
  session->Touched(localPath);
  const uno::Sequence<css::beans::PropertyValue> arguments = LoadArguments();
  Reference<css::lang::XComponent> component;
  try {
    component = session->Call({}, [&] {
      return css::frame::Desktop::create(session->Context())
          ->loadComponentFromURL(ToOffice(engine::UrlOfLocalPath(localPath)),
                                 rtl::OUString("_blank"), 0, arguments);
    });
  } catch (const Failure&) {
    // A missing file comes back as "type detection failed".
    if (!QFileInfo::exists(localPath)) throw Failure(WhyNotOpened(localPath));
    throw;
  }
  if (!component.is()) throw Failure(WhyNotOpened(localPath));
  const int id = session->Opened(Reference<css::util::XCloseable>(component, uno::UNO_QUERY));
  auto document =
      std::make_unique<UnoDocument>(session, component, id, pauseAfterSave, std::move(source));
  // An office with more than its spreadsheet part opens text, drawings and
  // plain bytes too; only a spreadsheet may become one.
  const bool spreadsheet = session->Call({}, [&] {
    const Reference<css::lang::XServiceInfo> kind(component, uno::UNO_QUERY);
    return kind.is() &&
           kind->supportsService(rtl::OUString("com.sun.star.sheet.SpreadsheetDocument"));
  });
  if (!spreadsheet) {
    document->Close();
    throw Failure(WhyNotOpened(localPath));
  }
  return document;
}

uno::Sequence<css::beans::PropertyValue> LoadArguments() {
  const css::beans::PropertyValue arguments[] = {
      Record(rtl::OUString("Hidden"), uno::Any(true)),
      Record(rtl::OUString("AsTemplate"), uno::Any(false)),
      Record(rtl::OUString("MacroExecutionMode"),
             uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
      Record(rtl::OUString("UpdateDocMode"), uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
  };
  return uno::Sequence<css::beans::PropertyValue>(arguments, 4);
}

QString WhyNotOpened(const QString& localPath) {
  if (!QFileInfo::exists(localPath)) return QStringLiteral("The file does not exist: ") + localPath;
  // Documents of ours are closed before the next one opens: a lock is foreign.
  if (const auto owner = LockOwnerOf(localPath)) {
    return QStringLiteral("The file is open in another office (locked by %1 on %2): %3")
        .arg(owner->user, owner->host, localPath);
  }
  return QStringLiteral(
             "The office could not open the file as a spreadsheet (it may be damaged, "
             "password-protected or of another kind): ") +
         localPath;
}

}  // namespace vm::engines::office
