#pragma once
// A package's entries, read one way or the other: by the engine's own reader
// where the package is a plain ZIP (PlainZip.h), by libzip otherwise. A
// format's reader asks for names and contents and never knows which.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "engines/builtin/zip/PlainZip.h"

namespace vm::engines::builtin {

class PackageEntries {
 public:
  virtual ~PackageEntries() = default;
  virtual qint64 count() const = 0;
  virtual QByteArray name(qint64 index) const = 0;
  virtual bool encrypted(qint64 index) const = 0;
  // The entry's contents; none when it is larger than limit or cannot be
  // read.
  virtual std::optional<QByteArray> read(qint64 index, qint64 limit) const = 0;
  // The entry the package names wanted, whatever its case (part names are
  // the same in any case); -1 where there is none.
  qint64 locate(const QByteArray& wanted) const;
};

// Reads the package in bytes through check: over the engine's own reader
// where it is a plain ZIP, and where that reader gives up on an entry (which
// check then never sees read), over libzip from the start, which reads
// anything and says what is wrong. Returns the plain ZIP where the first
// reading held. What check throws goes to the caller. Throws vm::Failure
// ("The file "name" ...") where libzip cannot open the package or its names
// are ambiguous (see RefuseNameClash).
std::optional<PlainZip> ReadEitherWay(const QByteArray& bytes, const QString& name,
                                      const std::function<void(const PackageEntries&)>& check);

}  // namespace vm::engines::builtin
