/*
 * Builds the small folder trees the gather tests scan, inside a temporary folder that goes with
 * the object. It turns relative names into the absolute paths and trailing-separator entries that
 * the scan's results are compared with.
 */
#pragma once
// A small folder tree in a temporary folder, built by each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "support/TestEnvironment.h"

namespace vm::test {

class GatherTree {
 public:
  GatherTree() { EXPECT_TRUE(dir_.isValid()); }

  // The tree's own folder, without a trailing separator.
  QString Root() const { return QDir(dir_.path()).canonicalPath(); }
  // Root is made canonical on each call, so expected paths carry no links in their prefix; an
  // empty relative name gives Root itself.
  QString Path(const QString& relative) const {
    return relative.isEmpty() ? Root() : Root() + QLatin1Char('/') + relative;
  }
  // A folder set entry: the path with one trailing separator.
  QString Entry(const QString& relative) const { return Path(relative) + QLatin1Char('/'); }

  // mkpath also creates missing parents, and a folder that is already there counts as success.
  QString Folder(const QString& relative) const {
    EXPECT_TRUE(QDir().mkpath(Path(relative))) << qPrintable(relative);
    return Path(relative);
  }
  // Goes through WriteFile, so parent folders are made as needed.
  QString File(const QString& relative, const QByteArray& bytes = "x") const {
    WriteFile(Path(relative), bytes);
    return Path(relative);
  }
  void Files(std::initializer_list<const char*> relatives) const {
    for (const char* relative : relatives) File(QString::fromUtf8(relative));
  }
  // QFile::link makes a symbolic link here, and the target need not exist, which the dangling-link
  // cases use.
  QString Link(const QString& relative, const QString& target) const {
    EXPECT_TRUE(QFile::link(target, Path(relative))) << qPrintable(relative);
    return Path(relative);
  }
  QStringList Entries(const QStringList& relatives) const {
    QStringList entries;
    for (const QString& relative : relatives) entries << Entry(relative);
    return entries;
  }
  QStringList Paths(const QStringList& relatives) const {
    QStringList paths;
    for (const QString& relative : relatives) paths << Path(relative);
    return paths;
  }

 private:
  QTemporaryDir dir_;
};

// Checks the effective user, the one whose rights the file permissions are tested against.
inline bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace vm::test
