#pragma once
// The name the office stamps as "modified by" when it saves. Its private
// profile starts without one, so it is given the user's own: the name in the
// user's LibreOffice user data where present, else the account's full name.
#include <QString>
#include <utility>
#include <vector>

namespace vm::engines::office {

// The user data fields as the office keeps them ("givenname", "sn", ...).
using OfficeUserName = std::vector<std::pair<QString, QString>>;

// From the user data of registryFile (a registrymodifications.xcu); empty when
// the file is absent, unreadable or names nobody.
OfficeUserName UserNameFromRegistry(const QString& registryFile);
// The full name of a passwd entry's comment field (its first part), or the
// login name when that is empty.
OfficeUserName UserNameFromAccount(const QString& gecos, const QString& login);
// The user's LibreOffice user data, else this account's name.
OfficeUserName UserNameForOffice();

// Writes the name into the profile's registrymodifications.xcu, keeping every
// other setting there. Failures are ignored: the office then stamps no name,
// as it did before.
void StampUserName(const QString& profileFolder, const OfficeUserName& name);

}  // namespace vm::engines::office
