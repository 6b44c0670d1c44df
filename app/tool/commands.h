#pragma once
// Subcommands of dusk-tool. Each takes the words after its own name and writes its
// results to `out` and its complaints to `err`; the return value is the exit code.
#include <ostream>
#include <string>
#include <vector>

namespace dusk::tool {

using Args = std::vector<std::string>;

int RunCsv(const Args& args, std::ostream& out, std::ostream& err);
int RunStore(const Args& args, std::ostream& out, std::ostream& err);
int RunCheckContent(const Args& args, std::ostream& out, std::ostream& err);
int RunBuildHouse(const Args& args, std::ostream& out, std::ostream& err);
int RunBalance(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace dusk::tool
