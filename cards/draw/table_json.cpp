/*
 * Shared first step of reading the card tables: it parses the text, insists on a list and reports
 * failures to the log and the optional collection.
 */
#include "cards/draw/table_json.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace dusk::cardtables {

void Report(std::string line, std::vector<std::string>* problems) {
  engine::Log::Error(line);
  // Moves the line away, so logging has to come first.
  if (problems) problems->push_back(std::move(line));
}

std::optional<nlohmann::json> ReadList(std::string_view text, std::string_view fileName,
                                       std::string_view tag, std::string_view listOf,
                                       std::vector<std::string>* problems) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1 and PositionOf takes an offset from 0: byte 1 becomes 0, and
    // 0 stays 0 instead of wrapping round.
    const engine::TextPosition pos = engine::PositionOf(text, e.byte > 0 ? e.byte - 1 : 0);
    Report(engine::Format("{0} Malformed JSON in {1} at line {2}, column {3}: {4}", tag, fileName,
                          pos.line, pos.column, e.what()),
           problems);
    return std::nullopt;
  }
  // An empty list passes and gives a table without entries.
  if (!root.is_array()) {
    Report(engine::Format("{0} {1} must hold a list of {2}, not {3}.", tag, fileName, listOf,
                          root.type_name()),
           problems);
    return std::nullopt;
  }
  return root;
}

}  // namespace dusk::cardtables
