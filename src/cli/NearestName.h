#pragma once
// What a person most likely meant by a name that is not one of ours: a slip
// of a letter or two ("--comment", "--titel"), or a word other programs use
// for one of our names ("--description").
#include <QString>
#include <QStringList>
#include <map>

namespace vm::cli {

// The letters, swapped pairs counting as one, that turn a into b.
int EditDistance(const QString& a, const QString& b);

// The name among names closest to given, when it is close enough to be a
// slip (one edit for names up to four letters, two for longer ones), or the
// name that synonyms give for it; empty otherwise. Compared without case.
QString NearestName(const QString& given, const QStringList& names,
                    const std::map<QString, QString>& synonyms = {});

}  // namespace vm::cli
