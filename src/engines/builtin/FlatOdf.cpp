/*
 * Reads a flat OpenDocument file whole, parses its properties through MetaXml, and records the
 * byte span of its office:meta element so that a save rewrites only that span. OpenFile reads the
 * bytes and keeps the source identity; OpenBytes parses and checks the media type, then Locate
 * finds the span. SaveBytes splices the serialized element into the untouched bytes around it. The
 * span comes from the parser's offsets checked against the raw bytes; when it cannot be found,
 * opening fails.
 */
#include "engines/builtin/FlatOdf.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/EngineFailures.h"
#include "save/SaveQueue.h"
#include "engines/builtin/FileKind.h"
#include "engines/builtin/zip/PlainZip.h"
#include "engines/builtin/zip/Limits.h"
#include "engines/builtin/zip/WholeFile.h"
#include "engines/builtin/xml/XmlTree.h"
#include "shell/Failure.h"

namespace vm::engines::builtin {
namespace {

// The '>' that ends the tag beginning at from, outside quoted attribute
// values; -1 when the bytes end first.
qsizetype TagEnd(const QByteArray& bytes, qsizetype from) {
  // Remembers which quote opened an attribute value, so a '>' in "a>b" or 'a>b' does not end the
  // tag and the other quote kind inside it is ignored.
  char quote = 0;
  for (qsizetype i = from; i < bytes.size(); ++i) {
    const char c = bytes.at(i);
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return -1;
}

// Where the element's start tag begins in bytes; -1 when the parser's offset
// does not point at "<name" (the bytes were converted on the way in).
qsizetype StartOf(const QByteArray& bytes, const pugi::xml_node& element) {
  // offset_debug gives where the name starts in the parsed buffer; the checks confirm that the raw
  // bytes hold '<' and the name there before the offset is used.
  const ptrdiff_t nameAt = element.offset_debug();
  const QByteArray name(element.name());
  if (nameAt <= 0 || nameAt + name.size() > bytes.size() || bytes.at(nameAt - 1) != '<' ||
      bytes.mid(nameAt, name.size()) != name)
    return -1;
  return nameAt - 1;
}

// The first place the element's end tag may stand: past the start of its
// last descendant (and past that one's raw text, which might spell an end
// tag in a comment or CDATA section).
qsizetype AfterLastDescendant(const pugi::xml_node& element, qsizetype from) {
  // Follows last children down to the deepest last node, the one nearest the element's end.
  pugi::xml_node last = element.last_child();
  while (last && last.last_child()) last = last.last_child();
  if (!last || last.offset_debug() < 0) return from;
  const auto at = static_cast<qsizetype>(last.offset_debug());
  // An element's value is empty, so only its offset counts; for text, a comment or CDATA its
  // length is added. The search never starts before from, the end of the start tag.
  return std::max(from, at + static_cast<qsizetype>(std::strlen(last.value())));
}

// [begin, end) of the element in bytes, none when it cannot be told.
std::optional<std::pair<qsizetype, qsizetype>> SpanOf(const QByteArray& bytes,
                                                      const pugi::xml_node& element) {
  const qsizetype begin = StartOf(bytes, element);
  if (begin < 0) return std::nullopt;
  const qsizetype startEnd = TagEnd(bytes, begin + 1);
  if (startEnd < 0) return std::nullopt;
  // A start tag ending in "/>" is the whole element.
  if (bytes.at(startEnd - 1) == '/') return std::pair(begin, startEnd + 1);
  const QByteArray endTag = "</" + QByteArray(element.name());
  // Candidates are tried in turn, so "</office:meta-x>" is passed over when looking for
  // office:meta: after the name, only blanks and then '>' may follow.
  for (qsizetype at = bytes.indexOf(endTag, AfterLastDescendant(element, startEnd + 1)); at >= 0;
       at = bytes.indexOf(endTag, at + 1)) {
    // The zero-byte test is there because strchr would match a zero byte against the terminator of
    // its blank list.
    qsizetype i = at + endTag.size();
    while (i < bytes.size() && std::strchr(" \t\r\n", bytes.at(i)) && bytes.at(i) != '\0') ++i;
    if (i < bytes.size() && bytes.at(i) == '>') return std::pair(begin, i + 1);
  }
  return std::nullopt;
}

}  // namespace

FlatOdf::FlatOdf(QByteArray bytes, MetaXml meta, QString name)
    : bytes_(std::move(bytes)), meta_(std::move(meta)), name_(std::move(name)) {}

std::unique_ptr<FlatOdf> FlatOdf::OpenFile(const QString& path) {
  WholeFile file = ReadWholeFile(
      path, kMaxFlatFile,
      QStringLiteral("is a flat XML file too large to read (over %1 MiB)")
          .arg(kMaxFlatFile / (1024 * 1024)));
  // The identity of the file as read is kept and later passed to the save queue's Replace with the
  // target.
  std::unique_ptr<FlatOdf> opened = OpenBytes(file.bytes, QFileInfo(path).fileName());
  opened->source_ = std::move(file.source);
  return opened;
}

std::unique_ptr<FlatOdf> FlatOdf::OpenBytes(const QByteArray& bytes, const QString& name) {
  MetaXml meta = [&] {
    try {
      return MetaXml::ParseFlat(bytes);
    } catch (const Failure& failure) {
      // Some other XML: another program (the office) may know it.
      throw engine::OtherFormatFailure(
          name, QStringLiteral("is an XML file but not a flat OpenDocument file (%1)")
                    .arg(Inner(failure.description())));
    }
  }();
  std::unique_ptr<FlatOdf> flat(new FlatOdf(bytes, std::move(meta), name));
  // The type is the root's office:mimetype attribute, trimmed. An empty or refused type ends
  // opening here, before Locate.
  const QString type =
      QString::fromUtf8(FindAttribute(flat->meta_.root(), kOfficeNs, "mimetype").value()).trimmed();
  if (!IsAccepted(type, engine::KindSet::All))
    throw engine::OtherFormatFailure(
        name,
        type.isEmpty() ? QStringLiteral("is a flat XML file that names no document kind")
                       : QStringLiteral("is a flat XML file of a kind the built-in engine "
                                        "does not take: %1")
                             .arg(DocumentKindName(type)),
        type.isEmpty());
  flat->mediaType_ = type;
  // Locate needs bytes_ and meta_ set and must run before any SaveBytes; it throws when no span
  // can be found.
  flat->Locate();
  return flat;
}

bool FlatOdf::isTemplate() const { return IsTemplateType(mediaType_); }

void FlatOdf::Locate() {
  const auto unreadable = [&] {
    throw Failure(QStringLiteral("The file \"%1\" cannot be opened: its XML is not UTF-8 as "
                                 "written, so its properties cannot be changed in place.")
                      .arg(name_));
  };
  if (const pugi::xml_node meta = meta_.metaElement()) {
    const auto span = SpanOf(bytes_, meta);
    if (!span) unreadable();
    std::tie(metaBegin_, metaEnd_) = *span;
    return;
  }
  const qsizetype rootStart = StartOf(bytes_, meta_.root());
  const qsizetype rootEnd = rootStart < 0 ? -1 : TagEnd(bytes_, rootStart + 1);
  // Without office:meta, the new element goes right after the root's start tag, and a self-closing
  // root offers no such place. If that tag's '>' is at byte 120, both bounds become 121 and
  // nothing is cut.
  if (rootEnd < 0 || bytes_.at(rootEnd - 1) == '/') unreadable();
  metaBegin_ = metaEnd_ = rootEnd + 1;
}

QByteArray FlatOdf::SaveBytes() const {
  // An unchanged file is saved byte for byte as read.
  if (!meta_.changed()) return bytes_;
  const pugi::xml_node meta = meta_.metaElement();
  const QByteArray element = meta ? SerializeElement(meta) : QByteArray();
  QByteArray out;
  out.reserve(bytes_.size() + element.size());
  // Bytes before metaBegin_, the new element, then the bytes from metaEnd_ on; with equal bounds
  // this only inserts.
  out.append(QByteArrayView(bytes_).first(metaBegin_));
  out.append(element);
  out.append(QByteArrayView(bytes_).sliced(metaEnd_));
  return out;
}

void FlatOdf::SaveFile(const QString& target, engine::SaveQueue& queue) const {
  const QByteArray bytes = SaveBytes();
  // The writer puts the whole buffer at offset 0 of the descriptor Replace gives it, with name_
  // passed along.
  queue.Replace(target, [&](int fd) { WriteAllAt(fd, bytes.constData(), bytes.size(), 0, name_); }, source_);
}

}  // namespace vm::engines::builtin
