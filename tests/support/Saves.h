#pragma once
// Saves as the tests make them, through the one save path.
#include <QByteArray>
#include <QString>
#include <functional>

namespace vm::test {

// What a save writes into its new file: these bytes, every one of them; a
// write that fails throws vm::Failure, as an engine's would.
std::function<void(int fd)> Writes(QByteArray bytes);

// A save as every engine makes one: a new file renamed over the target.
void Save(const QString& target, const QByteArray& bytes);

}  // namespace vm::test
