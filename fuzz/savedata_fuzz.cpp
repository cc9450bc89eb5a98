// The store's entry "SaveData": whatever text the preference file hands over, loading must not
// crash, and what the store then writes must read back cleanly and unchanged.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/persistence/Data_LoaderController.h"
#include "platform/core/Log.h"
#include "platform/storage/JsonRecord.h"
#include "platform/storage/PreferenceStore.h"

namespace {
const std::string kDir = "/data";

// Loads `entry`, saves it back through a setter, and checks that the saved text reloads without a
// complaint and saves as the same text again.
void LoadAndRoundTrip(const std::string& entry) {
  MemoryFileSystem files;
  std::string error;
  auto store = PreferenceStore::Open(kDir, error, files);
  FUZZ_CHECK(store);
  if (!store->SetString(Data_LoaderController::kEntryName, entry)) return;  // not UTF-8: never stored
  Data_LoaderController::Attach(store.get());
  Data_LoaderController::Init();
  // The getters answer for any key the text may have held.
  (void)Data_LoaderController::GetInt("level");
  (void)Data_LoaderController::GetFloat("level");
  (void)Data_LoaderController::GetString("level");
  (void)Data_LoaderController::HasKey("indexBuild");
  Data_LoaderController::SetInt("levelCount", Data_LoaderController::GetInt("levelCount"));
  const std::string saved = store->GetString(Data_LoaderController::kEntryName);
  {
    LogCapture log;
    Data_LoaderController::Init();
    for (const LogLine& line : log.Lines()) {
      if (line.level != LogLevel::Debug) std::fprintf(stderr, "reload complained: %s\n", line.text.c_str());
      FUZZ_CHECK(line.level == LogLevel::Debug);
    }
  }
  Data_LoaderController::SetInt("levelCount", Data_LoaderController::GetInt("levelCount"));
  FUZZ_CHECK(store->GetString(Data_LoaderController::kEntryName) == saved);
  Data_LoaderController::Attach(nullptr);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The whole entry as it is stored...
  LoadAndRoundTrip(text);
  // ...and the same text as each flattened map, so the map parser is reached without JSON syntax.
  Data_LoaderController::PrefsStoreData record{text, text, text};
  LoadAndRoundTrip(JsonRecord::Write(record));
  return 0;
}
