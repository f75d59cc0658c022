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

// Files beside the program, relative to its folder; all optional. Users and
// packagers drop in their own under these names.
inline const QString kHandPointerFile = QStringLiteral("HAND-M.CUR");  // over the buttons
inline const QString kDragPointerFile = QStringLiteral("drag.ico");    // while reordering
inline const QString kSkinFile = QStringLiteral("x/o.cjs");            // the main window's look
inline const QString kSampleFolder = QStringLiteral("Samples");

}  // namespace vm
