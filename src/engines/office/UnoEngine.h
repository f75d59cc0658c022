#pragma once
// The office engine: drives a real office process (LibreOffice, or
// OpenOffice) over UNO, started headless by this program on first need.
// No UNO header is included here; everything UNO stays inside office/uno.
#include <QString>
#include <chrono>
#include <memory>

#include "engine/Engine.h"

namespace vm::engines::office {

struct UnoOptions {
  // The office installation (the folder that holds program/, or program/
  // itself). Empty: the environment variable VELLUMARK_OFFICE, then soffice on
  // the PATH, then the office this program was built against.
  QString officeFolder;
  // The office's private profile. Empty: a folder of its own under the user's
  // cache folder, never shared with another running copy of this program.
  QString profileFolder;
  double pauseAfterSaveSeconds = 2;
  // How long one call may take before the office counts as hung and is ended.
  std::chrono::milliseconds callTimeout = std::chrono::seconds(60);
  // How long the office may take to start and accept the connection.
  std::chrono::milliseconds startTimeout = std::chrono::seconds(60);
};

class UnoEngine final : public engine::Engine {
 public:
  explicit UnoEngine(UnoOptions options = {});
  ~UnoEngine() override;
  UnoEngine(const UnoEngine&) = delete;
  UnoEngine& operator=(const UnoEngine&) = delete;

  // Loads the file hidden in the running office, starting one when none runs
  // or the last one has ended.
  std::unique_ptr<engine::Document> Open(const QString& path) override;
  // Starts the office now; OfficeMissing when none can be found.
  void Start() override;
  // Closes every document, ends the office (killing it when it does not end in
  // time) and removes the lock files it left.
  void Shutdown() override;

  // The running office's process id; 0 when none runs.
  long long OfficeProcessId() const;
  // The office's own work for one file: hidden load, store as calc8, close.
  // What a file costs at least.
  void DirectLoadAndStore(const QString& sourcePath, const QString& targetPath);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<engine::Engine> MakeUnoEngine();

}  // namespace vm::engines::office
