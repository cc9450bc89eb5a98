#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/persistence/InsertionOrderedMap.h"

class Engine;
class PreferenceStore;

/// The game's persistent store: named integers, floats and strings that survive restarts. Three
/// in-memory maps, loaded once at start-up and written back whole after every change, kept in the
/// preference entry "SaveData" as {"s":"<strings>","i":"<integers>","f":"<floats>"}, each map
/// flattened to "key&value|key&value" in the order its keys first entered it.
///
/// Every operation is static; there is no instance. The app attaches the PreferenceStore of its
/// data directory and calls Init before the first scene. With no store attached the maps live in
/// memory only (the game's own tests use it that way).
class Data_LoaderController {
 public:
  /// The stored record: each member is one map, flattened.
  struct PrefsStoreData {
    std::string s;  ///< stringsDict
    std::string i;  ///< integersDict
    std::string f;  ///< floatsDict

    /// Members in stored order, for JsonRecord.
    template <class Visitor>
    static void Members(Visitor&& visit) {
      visit("s", &PrefsStoreData::s);
      visit("i", &PrefsStoreData::i);
      visit("f", &PrefsStoreData::f);
    }
  };

  /// Name of the preference entry that holds the store.
  static constexpr const char* kEntryName = "SaveData";

  /// Uses `store` for loading and saving from now on (null: memory only) and empties the maps; Init
  /// then loads them from it.
  static void Attach(PreferenceStore* store);
  /// The attached preference store (null: memory only), for entries of its own beside "SaveData".
  static PreferenceStore* Store() { return preferences; }

  /// Start-up hook, before the first scene: loads the maps from the entry (LoadData). May be called
  /// again to reload them.
  static void Init();

  /// Holds the saves of one game event that changes several values (a win stores the template
  /// index and the level number), so the entry goes from the state before the event to the state
  /// after it in one durable save, with the very text the single saves would have left last.
  /// Batches nest; the outermost one saves, once, if anything changed.
  class Batch {
   public:
    Batch() { BeginBatch(); }
    ~Batch() { EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
  };
  static void BeginBatch();
  static void EndBatch();
  /// Makes every creation batch of `engine` (a scene load, a template instance) one batch of saves:
  /// the level controller's counter and the screens' first level number are written together.
  static void GroupSavesBy(Engine& engine);

  /// A short line for the player's screen while progress is not being saved (the last save failed,
  /// or saving is off because unreadable data could not be kept aside; the log has the details);
  /// empty while saving works.
  static std::string SaveProblem();
  /// Changes whenever SaveProblem may have changed, so the screens look again only then.
  static std::uint64_t SaveProblemVersion() { return saveProblemVersion; }

  /// True if `key` is in the string, integer or float map.
  static bool HasKey(const std::string& key);

  /// Adds or overwrites the entry, then saves the whole store before returning. A key (or string
  /// value) containing '|' or '&', or not UTF-8, would corrupt the stored text: such a write is
  /// refused with an error line and changes nothing.
  static void SetInt(const std::string& key, std::int32_t value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  /// A null value is stored as the empty text.
  static void SetString(const std::string& key, const char* value);
  /// 1 for true, 0 for false, in the integer map.
  static void SetBool(const std::string& key, bool value);

  /// The value in the getter's own map, or 0 / 0.0 / "" when absent there.
  static std::int32_t GetInt(const std::string& key);
  static float GetFloat(const std::string& key);
  static std::string GetString(const std::string& key);
  /// True exactly when GetInt(key) is 1.
  static bool GetBool(const std::string& key);

 private:
  static void LoadData();
  static void SaveData();
  template <class V>
  static std::string SerializeDictionary(const InsertionOrderedMap<std::string, V>& map);
  /// Reads a flattened map. Pieces that cannot be read are left out and described in `problems`
  /// (prefixed with the member name); a key seen twice keeps the later value. Text after a second
  /// '&' of a piece is not part of its value (the format says so; it is no fault).
  template <class V>
  static InsertionOrderedMap<std::string, V> DeserializeDictionary(std::string_view text, const char* member,
                                                                   std::vector<std::string>& problems);
  /// False (and one error line) if the key or value cannot be stored without corrupting the entry.
  static bool CanStore(const std::string& key, const std::string* stringValue);
  /// Keeps a copy of an entry that did not read in full and logs one warning about it.
  static void ReportUnreadable(const std::string& text, const std::vector<std::string>& problems);

  static inline InsertionOrderedMap<std::string, std::string> stringsDict;
  static inline InsertionOrderedMap<std::string, std::int32_t> integersDict;
  static inline InsertionOrderedMap<std::string, float> floatsDict;
  static inline PreferenceStore* preferences = nullptr;
  static inline int batchDepth = 0;
  static inline bool savePending = false;  ///< a save was held back by a batch
  static inline bool lastSaveFailed = false;
  static inline std::uint64_t saveProblemVersion = 0;
};
