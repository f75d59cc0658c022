#pragma once
// The program's own names and addresses, kept in one place.
#include <QString>

namespace vm {

inline const QString kProductName = QStringLiteral("Vellumark");
inline const QString kSettingsApplication = QStringLiteral("Kelvarin");
inline const QString kSettingsSection = QStringLiteral("Vellumark");

inline const QString kSupportEmail = QStringLiteral("support@kelvarin.example");
inline const QString kHomePage = QStringLiteral("https://www.kelvarin.example/");
inline const QString kContactPage = QStringLiteral("https://www.kelvarin.example/contact");
inline const QString kOfficeDownloadPage = QStringLiteral("https://www.libreoffice.org/download/");

}  // namespace vm
