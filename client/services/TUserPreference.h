#pragma once
// Module UserPreferneceManager: the small key and value store of the preference file, one "key:value"
// line per key in the order the keys were first used, rewritten whole on every change. Main thread
// only.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "client/services/DataPaths.h"

namespace client {

// Keys in first-use order and their values.
struct PreferenceEntries {
    std::vector<std::string> keys;
    std::map<std::string, std::string> values;
};

// The entries of a preference file's bytes: text in code page 936 unless it starts with a byte-order
// mark, one "key:value" per line, both trimmed; a key given twice keeps its first place and its last
// value; lines without a key are skipped.
PreferenceEntries ReadPreferenceText(std::string_view fileBytes);
// The bytes of a preference file holding the entries: code page 936, or UTF-8 behind a byte-order mark
// when the text holds characters that code page cannot.
std::string WritePreferenceText(const PreferenceEntries& entries);

class TUserPreference {
public:
    // Most bytes of the file that are read; the rest of a larger file is ignored.
    static constexpr std::size_t kMaxPreferenceFile = std::size_t{1} << 20;

    // The store, made on first use from the file at path. Every call makes path the file the store
    // writes to.
    static TUserPreference* GetInstance(const std::string& path);
    // Frees the store (GetInstance reads the file again when asked).
    static void ReleaseInstance();

    // The stored value, or Default when the key is absent.
    std::string GetString(const std::string& key, const std::string& Default) const;
    // Adds or replaces the value (a new key goes last) and rewrites the file; true when the file was
    // written. A key that is empty, has blanks at its ends, or holds ":" or a line break cannot be read
    // back and is refused; line breaks in a value are written as blanks.
    bool putString(const std::string& key, const std::string& value);

    const std::vector<std::string>& Keys() const { return FPreferences.keys; }

private:
    TUserPreference();
    void LoadPreferences();
    // Writes every key in order to a new file that then replaces the old one, so a failed write never
    // costs the settings already on disk.
    bool SavePreferences() const;

    // The order list and the map.
    PreferenceEntries FPreferences;
};

}  // namespace client
