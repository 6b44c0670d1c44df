// dusk-tool check-content [--resources DIR]: every broken reference of the content, one line
// each as "file: problem", then a count. Exit 1 when anything is broken, so CI and a
// designer's pre-commit run stop on it.
#include <filesystem>

#include "app/tool/commands.h"
#include "app/tool/content_check.h"
#include "engine/resources/resources.h"

namespace dusk::tool {

int RunCheckContent(const Args& args, std::ostream& out, std::ostream& err) {
  std::string root = engine::Resources::Root();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--resources" && i + 1 < args.size()) {
      root = args[++i];
    } else {
      err << "usage: dusk-tool check-content [--resources DIR]\n";
      return 2;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) {
    err << "check-content: " << root << " is not a folder\n";
    return 2;
  }
  const ContentCheckResult result = CheckContent(root);
  for (const ContentProblem& p : result.problems) out << p.file << ": " << p.message << "\n";
  for (const ContentProblem& n : result.notes) out << n.file << ": note: " << n.message << "\n";
  out << "check-content: " << result.problems.size()
      << (result.problems.size() == 1 ? " problem" : " problems") << " in "
      << result.filesChecked << " files\n";
  return result.Ok() ? 0 : 1;
}

}  // namespace dusk::tool
