#pragma once
// What the card tables share in reading their JSON: a problem is logged and, for the content
// check, collected; a table is a list, and a file that is not one (or is not JSON at all) is
// reported with where it went wrong and read as an empty table.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dusk::cardtables {

void Report(std::string line, std::vector<std::string>* problems);

// The table's entries, or nothing after a report. `tag` names the table in the log,
// `listOf` what its entries are ("houses", "house decks").
std::optional<nlohmann::json> ReadList(std::string_view text, std::string_view fileName,
                                       std::string_view tag, std::string_view listOf,
                                       std::vector<std::string>* problems);

}  // namespace dusk::cardtables
