// The Windows attribute tests of the scan, carried over to Linux file facts.
#include "gather/FolderAttributes.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "gather/FolderListing.h"
#include "shell/Failure.h"
#include "shell/Texts.h"

namespace vm {
namespace {

bool InGroup(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(got, 0), group) !=
         groups.begin() + std::max(got, 0);
}

// Judged by the permission bits, like the Windows read-only flag, so that root
// (who may write anything) still sees a file marked read-only as read-only.
bool UserMayWrite(const struct stat& info) {
  if (info.st_uid == geteuid()) return info.st_mode & S_IWUSR;
  if (InGroup(info.st_gid)) return info.st_mode & S_IWGRP;
  return info.st_mode & S_IWOTH;
}

QByteArray WithoutTrailingSeparators(QByteArray path) {
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  return path;
}

}  // namespace

int AttributeValueOf(const PathFacts& facts) {
  int value = 0;
  if (!facts.writable) value |= kReadOnly;
  if (facts.hiddenName) value |= kHidden;
  if (facts.isFolder) value |= kDirectory;
  if (facts.isRegularFile) value |= kArchive;
  if (facts.isLink) value |= kReparsePoint;
  return value;
}

int AttributeValue(const QString& path) {
  const QByteArray native = WithoutTrailingSeparators(detail::NativePath(path));
  struct stat self {};
  if (native.isEmpty() || lstat(native.constData(), &self) != 0) throw Failure(Text::kPathNotFound);
  PathFacts facts;
  const qsizetype slash = native.lastIndexOf('/');
  facts.hiddenName = native.size() > slash + 1 && native.at(slash + 1) == '.';
  facts.isLink = S_ISLNK(self.st_mode);
  struct stat target = self;
  if (facts.isLink && stat(native.constData(), &target) != 0) target = self;  // dangling
  facts.isFolder = S_ISDIR(target.st_mode);
  facts.isRegularFile = S_ISREG(target.st_mode);
  facts.writable = UserMayWrite(target);
  return AttributeValueOf(facts);
}

bool IsRootFolder(const QString& path, QChar separator) {
  qsizetype start = 0;
  if (separator == QLatin1Char('\\')) {
    // A drive: "D:" followed by its separator (the scan's set doubles it).
    if (path.size() < 3 || !path[0].isLetter() || path[1] != QLatin1Char(':')) return false;
    start = 2;
  }
  if (path.size() <= start) return false;
  for (qsizetype i = start; i < path.size(); ++i)
    if (path[i] != separator) return false;
  return true;
}

bool IsRootFolder(const QString& path) { return IsRootFolder(path, QDir::separator()); }

bool HasUnsafeChars(const QString& name) {
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i].unicode();
    if (unit < 32 || (unit >= 127 && unit <= 159) || unit == u'?') return true;
    // A lone surrogate has no UTF-8 form.
    if (QChar::isHighSurrogate(unit)) {
      if (i + 1 >= name.size() || !name[i + 1].isLowSurrogate()) return true;
      ++i;
    } else if (QChar::isLowSurrogate(unit)) {
      return true;
    }
  }
  return false;
}

bool HasUnsafeChars(QByteArrayView nativeName) {
  if (nativeName.isEmpty()) return false;
  const QString name = detail::DecodeName(nativeName.toByteArray());
  return name.isEmpty() || HasUnsafeChars(name);
}

namespace detail {

NameMatcher::NameMatcher(const QString& pattern)
    // "*.*" is every name on Windows, also one without a dot.
    : everything_(pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
  const QString rest = pattern.mid(1);
  if (pattern.startsWith(QLatin1Char('*')) && !rest.contains(QLatin1Char('*')) &&
      !rest.contains(QLatin1Char('?')) && !rest.contains(QLatin1Char('[')))
    suffix_ = rest;  // "*.ods", the usual case, is a plain ending
  else if (!everything_)
    wildcard_ = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
}

bool NameMatcher::Matches(const QString& name) const {
  if (everything_) return true;
  if (!suffix_.isNull()) return name.endsWith(suffix_, Qt::CaseInsensitive);
  return wildcard_.match(name).hasMatch();
}

}  // namespace detail

bool MatchesPattern(const QString& name, const QString& pattern) {
  return detail::NameMatcher(pattern).Matches(name);
}

}  // namespace vm
