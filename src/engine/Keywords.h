#pragma once
// The keyword rule every engine keeps, so that one Keywords text gives the
// same keywords whichever engine stores it.
#include <QString>
#include <QStringList>

namespace vm::engine {

// A Keywords text is split at commas; each keyword loses the blanks around it
// (control characters, spaces, and Unicode spaces such as the no-break space,
// which a typed list easily carries after a comma); empty ones are dropped.
QStringList SplitKeywords(const QString& text);
// How a document's keywords read as one text.
QString JoinKeywords(const QStringList& keywords);

}  // namespace vm::engine
