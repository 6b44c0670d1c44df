// dusk-tool csv FILE: prints a table the way the game reads it, one JSON object per row,
// so an author can see which cells became numbers and which stayed text.
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "app/tool/commands.h"
#include "data/csv_reader.h"

namespace dusk::tool {

namespace {

// The shortest text that reads back as the same float, as a JSON number: 1.1f prints as
// 1.1, not as the 1.100000023841858 its widening to double would give.
nlohmann::ordered_json FloatJson(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return static_cast<double>(value);
  double shortest = 0;
  std::from_chars(buffer, end, shortest);
  return shortest;
}

nlohmann::ordered_json CellJson(const CSVValue& value) {
  nlohmann::ordered_json cell = nlohmann::ordered_json::array();
  cell.push_back(std::string(CSVTypeName(value)));
  std::visit(
      [&cell](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) {
          cell.push_back(FloatJson(v));
        } else {
          cell.push_back(v);
        }
      },
      value);
  return cell;
}

bool ReadFile(const std::string& path, std::string& text, std::ostream& err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    err << "csv: cannot read " << path << ": no such file\n";
    return false;
  }
  if (fs::is_directory(status)) {
    err << "csv: cannot read " << path << ": is a directory\n";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "csv: cannot read " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    err << "csv: cannot read " << path << ": read failed\n";
    return false;
  }
  text = buffer.str();
  return true;
}

}  // namespace

int RunCsv(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "usage: dusk-tool csv FILE\n";
    return 2;
  }
  std::string text;
  if (!ReadFile(args[0], text, err)) return 1;

  for (const CSVRow& row : CSVReader::Read(text)) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, value] : row) object[name] = CellJson(value);
    // Tables are authored by hand and may hold bytes that are not UTF-8; show them replaced
    // rather than abort the whole dump.
    out << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  }
  return out.good() ? 0 : 1;
}

}  // namespace dusk::tool
