#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Log.h"
#include "platform/storage/PreferenceStore.h"
#include "storage/TestDirectory.h"

/// One run of the game as far as the store sees it: opens the preference store of a directory,
/// attaches it and runs the start-up hook. Restart() is quitting and starting the game again.
class StoreSession {
 public:
  explicit StoreSession(const TestDirectory& directory) : dir(directory) {}
  ~StoreSession() { Stop(); }

  void Start(FileSystem& fs = FileSystem::Real()) {
    std::string error;
    store = PreferenceStore::Open(dir.Path(), error, fs);
    ASSERT_TRUE(store) << error;
    Data_LoaderController::Attach(store.get());
    Data_LoaderController::Init();
  }
  void Stop() {
    Data_LoaderController::Attach(nullptr);
    store.reset();
  }
  void Restart(FileSystem& fs = FileSystem::Real()) {
    Stop();
    Start(fs);
  }

  /// The "SaveData" entry as the open store holds it.
  std::string Entry() const { return store->GetString(Data_LoaderController::kEntryName); }
  PreferenceStore& Store() { return *store; }

 private:
  const TestDirectory& dir;
  std::unique_ptr<PreferenceStore> store;
};

/// Lines of `log` at `level`.
inline int CountLines(const LogCapture& log, LogLevel level) {
  int n = 0;
  for (const LogLine& line : log.Lines()) n += line.level == level ? 1 : 0;
  return n;
}
