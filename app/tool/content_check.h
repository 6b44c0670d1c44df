#pragma once
// The content check behind `dusk-tool check-content`: loads every table, template and scene
// of a resource folder through the game's own loaders and component registry and lists
// every broken reference with the file it is in. A designer runs it before committing a
// house; the tests run it on the shipped resources.
#include <string>
#include <vector>

namespace dusk::tool {

struct ContentProblem {
  std::string file;  // relative to the resource folder ("scenes/House_3.json")
  std::string message;
};

struct ContentCheckResult {
  std::vector<ContentProblem> problems;
  // Worth knowing but not broken.
  std::vector<ContentProblem> notes;
  int filesChecked = 0;
  bool Ok() const { return problems.empty(); }
};

// Checks the resources under `root`. The global resource root is switched to `root` for the
// check and restored afterwards; parsed templates are forgotten on both sides so that
// nothing of another root leaks in or out.
ContentCheckResult CheckContent(const std::string& root);

}  // namespace dusk::tool
