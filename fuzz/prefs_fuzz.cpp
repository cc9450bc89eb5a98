// prefs.json as found in the data directory: opening the store must not crash or refuse, and the
// file it writes next must open again without being reported unreadable.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/storage/PreferenceStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (Log::SetMuted(true), true);
  (void)muted;
  const std::string kDir = "/data";
  const std::string kUnreadable = std::string(PreferenceStore::kFileName) + ".unreadable";
  MemoryFileSystem files;
  files.files[kDir + "/" + PreferenceStore::kFileName] =
      std::string(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::string saved;
  {
    auto store = PreferenceStore::Open(kDir, error, files);
    FUZZ_CHECK(store);
    (void)store->GetString("SaveData");
    FUZZ_CHECK(store->SetString("probe", "1"));
    saved = files.files[store->FilePath()];
  }
  const int copiesBefore = files.CountFiles(kDir, kUnreadable);
  auto again = PreferenceStore::Open(kDir, error, files);
  FUZZ_CHECK(again);
  FUZZ_CHECK(files.CountFiles(kDir, kUnreadable) == copiesBefore);
  FUZZ_CHECK(again->GetString("probe") == "1");
  FUZZ_CHECK(again->SetString("probe", "1"));
  FUZZ_CHECK(files.files[again->FilePath()] == saved);
  return 0;
}
