/*
 * Chooses the author name for the office's private profile and writes it there. UserNameForOffice
 * takes the name fields from the user's own office registry file, or else builds one from the
 * account's full name or login. StampUserName replaces any name items in the profile's
 * registrymodifications.xcu with those fields and saves the file for the owner alone. NameItems
 * decides which registry items count as name items, both when reading and when stripping.
 */
#include "engines/office/OfficeUser.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <pugixml.hpp>

namespace vm::engines::office {
namespace {

constexpr char kUserData[] = "/org.openoffice.UserProfile/Data";
constexpr char kOorNs[] = "http://openoffice.org/2001/registry";
const char* const kNameFields[] = {"givenname", "sn", "initials"};

bool IsNameField(const char* name) {
  for (const char* field : kNameFields)
    if (qstrcmp(name, field) == 0) return true;
  return false;
}

// The user-data items of a registry file that carry a name field.
std::vector<pugi::xml_node> NameItems(const pugi::xml_document& registry) {
  std::vector<pugi::xml_node> items;
  // Only item children of the root element count; a missing attribute gives an empty value, which
  // matches neither constant.
  for (pugi::xml_node item : registry.document_element().children("item")) {
    const pugi::xml_node prop = item.child("prop");
    if (qstrcmp(item.attribute("oor:path").value(), kUserData) == 0 &&
        IsNameField(prop.attribute("oor:name").value()))
      items.push_back(item);
  }
  return items;
}

QString UserRegistryFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/libreoffice/4/user/registrymodifications.xcu");
}

}  // namespace

OfficeUserName UserNameFromRegistry(const QString& registryFile) {
  QFile file(registryFile);
  // Unreadable or unparsable files give an empty name, so the caller falls back to the account.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  pugi::xml_document registry;
  if (!registry.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return {};
  OfficeUserName name;
  bool anyText = false;
  for (const pugi::xml_node& item : NameItems(registry)) {
    const pugi::xml_node prop = item.child("prop");
    const QString value = QString::fromUtf8(prop.child("value").text().get());
    // Fields with empty values are kept as long as one field has text; if all are blank the result
    // is empty and the account is used.
    anyText = anyText || !value.trimmed().isEmpty();
    name.emplace_back(QString::fromUtf8(prop.attribute("oor:name").value()), value);
  }
  return anyText ? name : OfficeUserName{};
}

OfficeUserName UserNameFromAccount(const QString& gecos, const QString& login) {
  // Only the first comma field of GECOS is the full name, e.g. "A. B,room,phone" gives "A. B"; an
  // empty one falls back to the login.
  const QString full = gecos.section(QLatin1Char(','), 0, 0).trimmed();
  return {{QStringLiteral("givenname"), full.isEmpty() ? login : full}};
}

OfficeUserName UserNameForOffice() {
  OfficeUserName name = UserNameFromRegistry(UserRegistryFile());
  if (!name.empty()) return name;
  const passwd* account = ::getpwuid(::getuid());
  // With no account entry the name is empty, and StampUserName then leaves the profile alone.
  if (!account) return {};
  return UserNameFromAccount(QString::fromLocal8Bit(account->pw_gecos),
                             QString::fromLocal8Bit(account->pw_name));
}

void StampUserName(const QString& profileFolder, const OfficeUserName& name) {
  if (name.empty()) return;
  const QString path = profileFolder + QStringLiteral("/user/registrymodifications.xcu");
  pugi::xml_document registry;
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = existing.readAll();
    // A parse failure leaves no root element, which the check below treats like a missing file.
    registry.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  // A missing or unparsable file is replaced by a fresh root declaring the registry namespaces;
  // anything it held is dropped.
  if (!registry.document_element()) {
    registry.reset();
    pugi::xml_node declaration = registry.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node items = registry.append_child("oor:items");
    items.append_attribute("xmlns:oor") = kOorNs;
    items.append_attribute("xmlns:xs") = "http://www.w3.org/2001/XMLSchema";
    items.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
  }
  // Old name items are removed first, so stamping twice does not duplicate fields; the removal
  // walks the collected vector, not the live child list.
  for (const pugi::xml_node& item : NameItems(registry))
    registry.document_element().remove_child(item);
  for (const auto& [field, value] : name) {
    pugi::xml_node item = registry.document_element().append_child("item");
    item.append_attribute("oor:path") = kUserData;
    pugi::xml_node prop = item.append_child("prop");
    prop.append_attribute("oor:name") = field.toUtf8().constData();
    prop.append_attribute("oor:op") = "fuse";
    prop.append_child("value").text() = value.toUtf8().constData();
  }
  // The profile is the user's alone, like everything the office makes in it.
  const QString folder = QFileInfo(path).absolutePath();
  QDir().mkpath(folder);
  constexpr auto kOwnerOnly =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  // The first call sets the profile folder itself (the user folder's parent), the second the user
  // folder, both to owner-only.
  QFile::setPermissions(QFileInfo(folder).absolutePath(), kOwnerOnly);
  QFile::setPermissions(folder, kOwnerOnly);
  struct Writer : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
      bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
  } writer;
  registry.save(writer, "", pugi::format_raw);
  QSaveFile file(path);
  // QSaveFile replaces the old file only on commit, so a failed write keeps the previous one; if
  // it cannot be opened the profile keeps its old name.
  if (file.open(QIODevice::WriteOnly)) {
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(writer.bytes);
    file.commit();
  }
}

}  // namespace vm::engines::office
