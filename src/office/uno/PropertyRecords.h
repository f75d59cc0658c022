#pragma once
// How the bridge reads the records of the two commands the batch run sends.
#include <QString>
#include <QStringList>

#include "update/OfficeBridge.h"

namespace vm::office {

// Keywords as one text: split at commas, each trimmed, empty ones dropped.
QStringList SplitKeywords(const QString& text);
// The document's keywords as one text, as "Do not change" reads them back.
QString JoinKeywords(const QStringList& keywords);

// A record's value as text, the way a text property takes it.
QString RecordText(const Any& value);
bool RecordFlag(const Any& value);

// A record name without its "Properties." prefix, in lower case: names are
// matched without regard to case.
QString RecordKey(const QString& name);

}  // namespace vm::office
