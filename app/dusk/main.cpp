// dusk: the game. Parses its options, starts the engine on the saved progress, composes the
// persistent scene with the game flow and runs it frame by frame until asked to stop.
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/dusk/options.h"
#include "data/auto_saver.h"
#include "data/database_center.h"
#include "engine/core/engine.h"
#include "engine/resources/component_registry.h"
#include "engine/store/store_database.h"
#include "flow/flow_components.h"
#include "flow/game_root.h"
#include "stage/stage_components.h"

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int) { g_stopRequested = 1; }

// Gives the auto-saver its per-frame countdown from the persistent scene.
class AutoSaveTicker final : public engine::Component {
 public:
  void Update() override {
    dusk::AutoSaver::Instance().Tick(gameObject().GetEngine().Time().deltaTime);
  }
};

// A windowed run paces itself to the target frame rate; a headless one runs flat out on its
// virtual clock.
void PaceFrame(engine::Engine& e, double frameStart) {
  if (e.Headless()) return;
  double frameLength = 1.0 / e.TargetFrameRate();
  double left = frameStart + frameLength - e.RealtimeSinceStartup();
  if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace

int main(int argc, char** argv) {
  dusk::app::Options options;
  std::string error;
  if (!dusk::app::ParseOptions(argc, argv, options, error)) {
    std::cerr << "dusk: " << error << "\n\n" << dusk::app::kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << dusk::app::kUsage;
    return 0;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  // The saved data opens first and closes last, so it outlives every scene that writes to it.
  std::filesystem::path dataDir =
      options.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(options.dataDir);
  engine::StoreDatabase store(dataDir);

  engine::EngineConfig config;
  config.headless = options.headless;
  config.seed = options.seed;
  engine::Engine game(std::move(config));
  dusk::FlushableRef<engine::KeyValueStore> flush(store.KeyValues());
  dusk::AutoSaver::Instance().SetFlushTarget(&flush);
  dusk::DatabaseCenter::SetGameRunning(true);

  engine::GameObject& root = game.PersistentScene().CreateObject("Game");
  root.AddComponent<AutoSaveTicker>();
  if (!options.headless)
    engine::Log::Info("No window is available in this build yet; running the frames unseen.");

  // Scenes name their components; every type must be known before the first scene loads.
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  dusk::RegisterFlowComponents(engine::ComponentRegistry::Global());
  auto& gameRoot = game.PersistentScene().CreateObject("GameRoot").AddComponent<dusk::GameRoot>();
  gameRoot.Build(store.SaveFiles());
  gameRoot.Initialize();

  int64_t frames = options.frames >= 0 ? options.frames : (options.headless ? 600 : -1);
  while (!g_stopRequested && (frames < 0 || game.Time().frameCount < frames)) {
    double frameStart = game.RealtimeSinceStartup();
    game.Frame();
    PaceFrame(game, frameStart);
  }

  const dusk::GameState* finalState =
      gameRoot.Manager() ? gameRoot.Manager()->CurrentState() : nullptr;
  const dusk::StageData stage = gameRoot.StageData()->GetCurrentStage();

  dusk::AutoSaver::Instance().OnApplicationQuit();
  dusk::DatabaseCenter::SetGameRunning(false);
  dusk::AutoSaver::Instance().SetFlushTarget(nullptr);

  nlohmann::json summary = {
      {"frames", game.Time().frameCount},
      {"physics_steps", game.Time().fixedStepCount},
      {"sim_seconds", std::round(game.Time().time * 1000.0) / 1000.0},
      {"seed", options.seed},
      {"store", store.InMemory() ? "memory" : "disk"},
      {"game_state", finalState ? finalState->Name() : "none"},
      {"house", stage.house},
      {"wave", stage.wave},
  };
  std::cout << summary.dump() << std::endl;
  return 0;
}
