#include "gather/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <utility>

#include "gather/AddFolder.h"

namespace vm {
namespace {

std::function<int(const QString&)>& Fault() {
  static std::function<int(const QString&)> fault;
  return fault;
}

std::function<std::uint32_t(const QString&)>& TypeOverride() {
  static std::function<std::uint32_t(const QString&)> type;
  return type;
}

// Types that <linux/magic.h> does not name.
constexpr std::uint32_t kConfigFsMagic = 0x62656570;
constexpr std::uint32_t kFuseControlMagic = 0x65735543;
constexpr std::uint32_t kMessageQueueMagic = 0x19800202;

constexpr std::uint32_t kPseudoFileSystems[] = {
    PROC_SUPER_MAGIC,     SYSFS_MAGIC,           CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    DEVPTS_SUPER_MAGIC,   SECURITYFS_MAGIC,      DEBUGFS_MAGIC,      TRACEFS_MAGIC,
    PSTOREFS_MAGIC,       BPF_FS_MAGIC,          kConfigFsMagic,     kMessageQueueMagic,
    HUGETLBFS_MAGIC,      AUTOFS_SUPER_MAGIC,    kFuseControlMagic,  BINFMTFS_MAGIC,
    EFIVARFS_MAGIC,       SELINUX_MAGIC,         SMACK_MAGIC,        NSFS_MAGIC,
    RDTGROUP_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC, XENFS_SUPER_MAGIC,
};

// Opens a folder for listing: it must be a folder, this user must be able to
// enter it, and it must not be a pseudo file system.
int OpenFolder(const QString& folder, detail::FolderListing& listing) {
  const int fd = open(detail::NativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    listing.error = errno;
    return -1;
  }
  if (IsPseudoFileSystem(detail::FileSystemTypeOf(fd, folder))) {
    listing.pseudoFileSystem = true;
  } else if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
    // Readable but not enterable: names could be listed, yet nothing named
    // could be opened.
    listing.error = errno;
  } else {
    return fd;
  }
  close(fd);
  return -1;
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

std::function<int(const QString& folder)> SetListingFaultForTest(
    std::function<int(const QString& folder)> fault) {
  return std::exchange(Fault(), std::move(fault));
}

std::function<std::uint32_t(const QString& folder)> SetFileSystemTypeForTest(
    std::function<std::uint32_t(const QString& folder)> type) {
  return std::exchange(TypeOverride(), std::move(type));
}

bool IsPseudoFileSystem(std::uint32_t statfsType) {
  return std::find(std::begin(kPseudoFileSystems), std::end(kPseudoFileSystems), statfsType) !=
         std::end(kPseudoFileSystems);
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

std::uint32_t FileSystemTypeOf(int folderFd, const QString& folder) {
  if (TypeOverride())
    if (const std::uint32_t type = TypeOverride()(folder)) return type;
  struct statfs info {};
  if (fstatfs(folderFd, &info) != 0) return 0;
  return static_cast<std::uint32_t>(info.f_type);
}

FolderListing ReadFolder(const QString& folder, Wanted wanted) {
  FolderListing listing;
  if (const int fault = ListingFault(folder)) {
    listing.error = fault;
    return listing;
  }
  const int fd = OpenFolder(folder, listing);
  if (fd < 0) return listing;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    listing.error = errno;
    close(fd);
    return listing;
  }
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
