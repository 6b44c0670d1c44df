// dusk-tool: developer tools over the game's tables and saved data.
#include <iostream>
#include <string>
#include <vector>

#include "app/tool/commands.h"
#include "engine/core/log.h"

namespace {

// Chooses a command by the first argument and passes the remaining ones to its Run function
// together with stdout and stderr. Whatever that function returns becomes the exit code of the
// process. A new command needs both a branch in main and an entry in this text.
const char* const kUsage =
    "usage: dusk-tool <command> [args]\n"
    "  csv FILE                      print each row of a CSV table as one JSON line\n"
    "  store dump --data-dir DIR     print every stored key and record as JSON\n"
    "  check-content [--resources DIR]\n"
    "                                load every table, template and scene and list each\n"
    "                                broken reference with its file; exit 1 if any\n"
    "  build-house [FILE...] [--resources DIR] [--check]\n"
    "                                turn house pages (all of resources/houses without\n"
    "                                FILE) into house scenes; --check then checks content\n"
    "  balance --houses A-B [--seeds N] [--jobs N] [--json]\n"
    "                                the built-in player plays each house once per seed\n"
    "                                and a table shows its clears, stars and escapes\n"
    "  help                          this text\n";

}  // namespace

int main(int argc, char** argv) {
  // Tool output is data: log lines go to stderr, never between JSON lines.
  std::vector<std::string> args(argv + 1, argv + argc);
  // The empty test has to come first, because args[0] does not exist without arguments.
  if (args.empty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    // Both cases print the same text to stdout, but only help that was asked for counts as
    // success.
    return args.empty() ? 2 : 0;
  }
  std::string command = args[0];
  // The command name is dropped: `store dump --data-dir d` hands RunStore {"dump", "--data-dir",
  // "d"}.
  dusk::tool::Args rest(args.begin() + 1, args.end());
  if (command == "csv") return dusk::tool::RunCsv(rest, std::cout, std::cerr);
  if (command == "store") return dusk::tool::RunStore(rest, std::cout, std::cerr);
  if (command == "check-content") return dusk::tool::RunCheckContent(rest, std::cout, std::cerr);
  if (command == "build-house") return dusk::tool::RunBuildHouse(rest, std::cout, std::cerr);
  if (command == "balance") return dusk::tool::RunBalance(rest, std::cout, std::cerr);
  std::cerr << "dusk-tool: unknown command '" << command << "'\n" << kUsage;
  return 2;
}
