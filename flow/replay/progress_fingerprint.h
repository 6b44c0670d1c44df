#pragma once
// A short fingerprint of everything a run starts from in the data folder: every stored key
// with its type and value, every save record, the set-aside texts, and the last good remote
// configuration. Two folders with the same fingerprint start a run the same way.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/store/store_database.h"

namespace dusk::replay {

// 16 lowercase hexadecimal digits. The order keys were written in does not matter.
std::string ProgressFingerprint(const engine::StoreContents& contents,
                                const std::optional<std::string>& remoteConfigCache);

// The fingerprint of an open database and the cache beside it in `dataDir` (empty: the data
// is in memory and has no cache).
std::string ProgressFingerprint(const engine::StoreDatabase& store,
                                const std::filesystem::path& dataDir);

}  // namespace dusk::replay
