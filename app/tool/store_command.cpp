// dusk-tool store: looks into the saved data of a data folder without changing it.
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/tool/commands.h"
#include "engine/store/store_database.h"

namespace dusk::tool {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Turns a `store` command line into an exit code and, for `dump`, one JSON document. RunStore
// picks the subcommand and Dump does the work in stages: options choose a folder, the folder and
// its database file must exist, ReadStoreFile loads the contents, and the small helpers convert
// each value or record. The document is printed only once it is complete, so a dump that fails on
// the way explains itself on `err` and leaves `out` empty.
constexpr const char* kUsage =
    "usage: dusk-tool store dump [--data-dir DIR]\n"
    "\n"
    "Prints everything saved in DIR (default: $XDG_DATA_HOME/dusk, else\n"
    "$HOME/.local/share/dusk) as one pretty-printed JSON document:\n"
    "  {\n"
    "    \"keys\":    {NAME: {\"type\": \"int\" | \"float\" | \"text\", \"value\": VALUE}, ...},\n"
    "    \"records\": {NAME: RECORD, ...}\n"
    "  }\n"
    "with names in sorted order. Records are the JSON they are stored as (maps with\n"
    "number keys appear as lists of [key, value] pairs). A record that is not valid\n"
    "JSON is shown as a string, with a warning on stderr. When a record that could not\n"
    "be read was later saved over, its old data follows under \"set_aside\": a list of\n"
    "{\"key\", \"setAsideAt\", \"data\"}.\n"
    "\n"
    "The data is only read: a missing folder or database is reported, never created,\n"
    "and a damaged database is left as it is. Exit codes: 0 done, 1 nothing readable\n"
    "there, 2 wrong usage.\n";

// The shortest text that reads back as the same float: 0.1f prints as 0.1, not as the
// 0.10000000149011612 its widening to double would give.
Json FloatJson(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return static_cast<double>(value);
  double shortest = 0;
  // Reading the digits back as a double drops the widening noise: "0.1" becomes the double nearest
  // 0.1, which prints as 0.1. Infinities and NaN survive the round trip but are written as null,
  // since JSON has no number for them.
  std::from_chars(buffer, end, shortest);
  return shortest;
}

Json ValueJson(const engine::KeyValueData& value) {
  if (const int* i = std::get_if<int>(&value)) return *i;
  if (const float* f = std::get_if<float>(&value)) return FloatJson(*f);
  // Reached only when the value is neither int nor float. std::get throws on anything but a
  // string, so a further alternative needs its own test above.
  return std::get<std::string>(value);
}

Json RecordJson(const std::string& key, const std::string& text, std::ostream& err) {
  // With exceptions off, a syntax error comes back as a discarded value. Empty text counts as an
  // error too, so it ends up as "" with a warning.
  Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded()) return parsed;
  err << "store: warning: record '" << key << "' is not valid JSON; shown as text\n";
  return text;
}

int Dump(const Args& args, std::ostream& out, std::ostream& err) {
  std::optional<fs::path> dataDir;
  // Starts at 1 because args[0] is the "dump" that RunStore matched. Options act in order: a
  // repeated folder option replaces the earlier one, and a bad option ahead of --help still ends
  // in usage error 2.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    }
    if (arg == "--data-dir" && i + 1 < args.size()) {
      // Consumes the next argument whatever it looks like, so `--data-dir --help` names a folder
      // called "--help".
      dataDir = args[++i];
    } else if (arg.rfind("--data-dir=", 0) == 0 && arg.size() > 11) {
      // 11 is the length of "--data-dir=". With nothing after the equals sign the argument falls
      // through to the error branch.
      dataDir = arg.substr(11);
    } else {
      err << "store: "
          << (arg == "--data-dir" ? "--data-dir needs a folder" : "unknown option '" + arg + "'")
          << "\n"
          << kUsage;
      return 2;
    }
  }
  fs::path dir = dataDir ? *dataDir : engine::DefaultDataDir();

  std::error_code ec;
  fs::file_status status = fs::status(dir, ec);
  // Any failure to query the path is reported as a missing folder. Links are followed, so a link
  // to a folder is accepted.
  if (ec || status.type() == fs::file_type::not_found) {
    err << "store: there is no data folder at '" << dir.string() << "'\n";
    return 1;
  }
  if (status.type() != fs::file_type::directory) {
    err << "store: '" << dir.string() << "' is not a folder\n";
    return 1;
  }
  fs::path file = dir / engine::kStoreFileName;
  // Looks at the entry itself without following a link, so a dangling link passes here and is left
  // to ReadStoreFile to report.
  if (!fs::exists(fs::symlink_status(file, ec))) {
    err << "store: there is no saved data in '" << dir.string() << "' (no "
        << engine::kStoreFileName << ")\n";
    return 1;
  }

  std::string error;
  std::optional<engine::StoreContents> contents = engine::ReadStoreFile(file, error);
  if (!contents) {
    err << "store: " << error << "\n";
    return 1;
  }

  // Both objects exist from the start, so an empty store still prints them as {}. Json keeps
  // insertion order, so names appear in the order ReadStoreFile delivers them.
  Json document = {{"keys", Json::object()}, {"records", Json::object()}};
  for (const engine::KeyValueEntry& entry : contents->keys)
    document["keys"][entry.key] = {{"type", engine::ToString(entry.Type())},
                                   {"value", ValueJson(entry.value)}};
  for (const engine::SaveFileRecord& record : contents->records)
    document["records"][record.key] = RecordJson(record.key, record.json, err);
  if (!contents->setAside.empty()) {
    // This reference points into `document`, whose members sit in a vector: adding another
    // top-level key while it is in use would leave it dangling.
    Json& setAside = document["set_aside"] = Json::array();
    for (const engine::SetAsideRecord& record : contents->setAside)
      setAside.push_back({{"key", record.key},
                          {"setAsideAt", record.setAsideAt},
                          {"data", RecordJson(record.key, record.json, err)}});
  }
  // Texts are whatever the game stored: bytes that are not UTF-8 are shown replaced
  // rather than stopping the dump.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

}  // namespace

int RunStore(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return 0;
  }
  if (command == "dump") return Dump(args, out, err);
  err << "store: unknown subcommand '" << command << "'\n" << kUsage;
  return 2;
}

}  // namespace dusk::tool
