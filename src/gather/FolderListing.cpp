#include "gather/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <functional>

#include "gather/AddFolder.h"

namespace vm {
namespace {

std::function<int(const QString&)>& Fault() {
  static std::function<int(const QString&)> fault;
  return fault;
}

// Resolves what an entry is; d_type spares a stat for most entries.
void Classify(int folderFd, const dirent* entry, detail::FolderEntry& out) {
  struct stat target {};
  auto classifyTarget = [&](bool isLink) {
    if (fstatat(folderFd, entry->d_name, &target, 0) != 0) return;  // dangling or refused
    if (S_ISDIR(target.st_mode)) {
      out.kind = isLink ? detail::EntryKind::LinkedFolder : detail::EntryKind::Folder;
      out.device = target.st_dev;
      out.inode = target.st_ino;
    } else if (S_ISREG(target.st_mode)) {
      out.kind = detail::EntryKind::File;
    }
  };
  switch (entry->d_type) {
    case DT_DIR:
      out.kind = detail::EntryKind::Folder;
      return;
    case DT_REG:
      out.kind = detail::EntryKind::File;
      return;
    case DT_LNK:
      classifyTarget(true);
      return;
    case DT_UNKNOWN: {
      struct stat self {};
      if (fstatat(folderFd, entry->d_name, &self, AT_SYMLINK_NOFOLLOW) != 0) return;
      classifyTarget(S_ISLNK(self.st_mode));
      return;
    }
    default:
      return;  // devices, pipes and sockets are neither files nor folders here
  }
}

}  // namespace

void SetListingFaultForTest(std::function<int(const QString& folder)> fault) {
  Fault() = std::move(fault);
}

namespace detail {

QByteArray NativePath(const QString& path) { return QFile::encodeName(path); }

QString DecodeName(const QByteArray& nativeName) {
  const bool ascii = std::all_of(nativeName.begin(), nativeName.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return QString::fromLatin1(nativeName);  // most names, and quick
  // Strict and stateless, keeping a leading U+FEFF, so that a name that decodes
  // encodes back to the very same bytes.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString name = decoder.decode(nativeName);
  return decoder.hasError() ? QString() : name;
}

int ListingFault(const QString& folder) { return Fault() ? Fault()(folder) : 0; }

FolderListing ReadFolder(const QString& folder, Wanted wanted) {
  FolderListing listing;
  if (const int fault = ListingFault(folder)) {
    listing.error = fault;
    return listing;
  }
  DIR* dir = opendir(NativePath(folder).constData());
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  const int fd = dirfd(dir);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (!entry) {
      listing.error = errno;
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    // What d_type rules out needs no further look.
    if (wanted == Wanted::Folders && entry->d_type != DT_DIR && entry->d_type != DT_LNK &&
        entry->d_type != DT_UNKNOWN)
      continue;
    if (wanted == Wanted::Files && entry->d_type == DT_DIR) continue;
    FolderEntry item;
    Classify(fd, entry, item);
    const bool isFolder = item.kind == EntryKind::Folder || item.kind == EntryKind::LinkedFolder;
    if (wanted == Wanted::Folders ? !isFolder : item.kind != EntryKind::File) continue;
    item.nativeName = QByteArray(name);
    item.name = DecodeName(item.nativeName);
    listing.entries.push_back(std::move(item));
  }
  closedir(dir);
  // Linux lists in no useful order; sorted, a scan is repeatable.
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) {
              const int byName = QString::compare(a.name, b.name, Qt::CaseInsensitive);
              return byName != 0 ? byName < 0 : a.nativeName < b.nativeName;
            });
  return listing;
}

}  // namespace detail
}  // namespace vm
