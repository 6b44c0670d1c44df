// dusk: the game. Parses its options, starts the engine on the saved progress, composes the
// persistent scene with the game flow and runs it frame by frame until asked to stop.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/dusk/house_screenshot.h"
#include "app/dusk/options.h"
#include "app/dusk/replay_session.h"
#include "app/dusk/run_stats.h"
#include "data/auto_saver.h"
#include "data/database_center.h"
#include "engine/anim/animator_system.h"
#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/process_stats.h"
#include "engine/input/input.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/template.h"
#include "engine/store/store_database.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_system.h"
#include "flow/autoplay/built_in_player.h"
#include "flow/autoplay/house_run_recorder.h"
#include "flow/autoplay/house_view.h"
#include "flow/flow_components.h"
#include "flow/game_root.h"
#include "flow/launch/first_house_frame_timer.h"
#include "stage/stage_components.h"

namespace {

// A house that has not ended after this much game time is stuck, not hard.
constexpr double kHouseTimeLimitSeconds = 3600;

// The version the remote configuration's review mode is compared with.
constexpr const char* kAppVersion = "0.1.0";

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

// A scene of one's own on top of the game (a file, or a resource path), for looking at content.
bool LoadExtraScene(engine::Engine& game, const std::string& path, std::string& error) {
  engine::Scene& scene = game.CreateScene("Extra");
  engine::ContentReport report;
  bool ok = false;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    std::ifstream in(path);
    nlohmann::json content = nlohmann::json::parse(in, nullptr, false);
    if (content.is_discarded()) {
      error = path + " is not valid JSON";
      return false;
    }
    ok = engine::LoadSceneContentJson(scene, content, path, &report);
  } else {
    ok = engine::LoadSceneContent(scene, path, &report);
  }
  if (!ok)
    error = "the scene " + path + " could not be loaded" +
            (report.errors.empty() ? std::string() : ": " + report.errors.front());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A headless run's own clock is virtual; its speed is measured against this one.
  const auto wallStart = std::chrono::steady_clock::now();
  const double mainEntered = engine::SecondsSinceProcessStart();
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
  // A replay is read whole before anything else happens, so a bad one touches nothing.
  dusk::app::ReplaySession tape;
  if (!tape.Prepare(options, error)) {
    std::cerr << "dusk: " << error << "\n";
    return dusk::app::ReplaySession::EXIT_CANNOT_START;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  // The saved data opens first and closes last, so it outlives every scene that writes to it.
  std::filesystem::path dataDir =
      options.dataDir.empty() ? engine::DefaultDataDir() : std::filesystem::path(options.dataDir);
  engine::StoreDatabase store(dataDir);
  if (!tape.Start(store, dataDir, kAppVersion, error)) {
    std::cerr << "dusk: " << error << "\n";
    return dusk::app::ReplaySession::EXIT_CANNOT_START;
  }

  // A screenshot is taken on the virtual clock, as fast as the machine allows.
  const bool shooting = !options.screenshot.empty();
  const bool headless = options.headless || shooting;
  engine::EngineConfig config;
  config.headless = headless;
  config.seed = options.seed;
  config.clock = tape.MakeClock(headless);
  engine::Engine game(std::move(config));
  tape.Attach(game);
  dusk::FlushableRef<engine::KeyValueStore> flush(store.KeyValues());
  dusk::AutoSaver::Instance().SetFlushTarget(&flush);
  dusk::DatabaseCenter::SetGameRunning(true);

  engine::GameObject& root = game.PersistentScene().CreateObject("Game");
  root.AddComponent<AutoSaveTicker>();

  // Scenes name their components; every type must be known before the first scene loads.
  dusk::RegisterStageComponents(engine::ComponentRegistry::Global());
  dusk::RegisterFlowComponents(engine::ComponentRegistry::Global());
  engine::render::RegisterRenderComponents(engine::ComponentRegistry::Global());
  engine::ui::RegisterUiComponents(engine::ComponentRegistry::Global());
  auto& gameRoot = game.PersistentScene().CreateObject("GameRoot").AddComponent<dusk::GameRoot>();
  dusk::GameRoot::Settings settings;
  settings.keyValues = &store.KeyValues();
  settings.saveFiles = &store.SaveFiles();
  if (!store.InMemory()) settings.dataDir = dataDir;
  settings.remoteConfigUrl = options.remoteConfigUrl;
  // A recording cannot hold a server's answers, so recorded and replayed runs ask none.
  if (const char* url = std::getenv("DUSK_REMOTE_CONFIG_URL");
      url && settings.remoteConfigUrl.empty()) {
    if (!tape.Active())
      settings.remoteConfigUrl = url;
    else
      engine::Log::Info(
          "[dusk] $DUSK_REMOTE_CONFIG_URL is not asked in a recorded or replayed run");
  }
  settings.appVersion = kAppVersion;
  settings.calendar = tape.Calendar(settings.calendar);
  settings.waitForRemoteConfig = headless;
  gameRoot.Build(settings);
  // The built-in player gets a fresh look at each house as it loads; the look finds the
  // house's parts by handle, so it sees nothing once that house has gone.
  engine::rx::CompositeDisposable playerViews;
  if (dusk::app::AutoplayOn(options)) {
    auto& player = root.AddComponent<dusk::BuiltInPlayer>();
    player.Setup({.houseClear = gameRoot.HouseClearScreen(), .fail = gameRoot.FailPanel()});
    dusk::SceneLoader* loader = gameRoot.SceneLoader();
    const dusk::MonsterInfoProvider* info = gameRoot.MonsterInfo();
    if (loader && info)
      engine::rx::AddTo(loader->OnHouseLoaded().Subscribe(
                            [loader, info, p = player.HandleAs<dusk::BuiltInPlayer>()](
                                const dusk::HouseSceneObjects&) {
                              dusk::BuiltInPlayer* livePlayer = p.Get();
                              engine::Scene* house = loader->CurrentScene();
                              if (livePlayer && house)
                                livePlayer->SetDeploymentView(dusk::SeeHouse(*house, *info));
                            }),
                        playerViews);
  }
  // The headless contract: one line per house that ends, printed as it ends. Recordings
  // keep the lines of every run.
  std::unique_ptr<dusk::HouseRunRecorder> houseLines;
  const bool printLines = options.houses > 0 || tape.Replaying();
  if ((options.houses > 0 || tape.Active()) && gameRoot.States() && gameRoot.Currency())
    houseLines = std::make_unique<dusk::HouseRunRecorder>(
        game, gameRoot.States()->playing.OnHouseEnded(), *gameRoot.Currency(),
        [&tape, printLines](const dusk::HouseRunLine& line) {
          if (printLines) std::cout << line.ToJson() << std::endl;
          tape.HouseEnded(line);
        });
  const bool countedRun = houseLines && options.houses > 0;
  const bool houseShot = shooting && options.shot.house > 0;
  dusk::app::HouseScreenshot houseScreenshot(options.shot);
  if (houseShot) houseScreenshot.Prepare(gameRoot);
  gameRoot.Initialize();
  // A start that fails from here on still closes the saved data the ordinary way.
  int exitCode = 0;
  if (!options.scene.empty() && !LoadExtraScene(game, options.scene, error)) {
    std::cerr << "dusk: " << error << "\n";
    exitCode = 1;
  }

  // A window draws every frame; a screenshot draws once, after the frames. Headless runs draw
  // nothing at all.
  engine::render::Renderer* renderer = nullptr;
  if (exitCode == 0 && (!headless || shooting)) {
    renderer = &game.Service<engine::render::Renderer>();
    engine::render::RendererConfig view;
    view.backend = shooting ? engine::render::Backend::Offscreen : engine::render::Backend::Window;
    view.width = options.width;
    view.height = options.height;
    if (!renderer->Start(view, &error)) {
      std::cerr << "dusk: " << (shooting ? "no screenshot can be taken: " : "no window: ") << error
                << "\n";
      exitCode = 1;
    }
    renderer->SetRenderEveryFrame(!shooting);
  }
  // Without a picture to draw, a headless run builds no draw lists; its null renderer only
  // tells the interface the screen's size.
  if (headless && !shooting) {
    engine::render::Renderer& quiet = game.Service<engine::render::Renderer>();
    quiet.Start({.backend = engine::render::Backend::Null,
                 .width = options.width,
                 .height = options.height});
    quiet.SetRenderEveryFrame(false);
    engine::ui::UiSystem::Of(game).SetDrawListWanted(false);
    game.Service<engine::AnimatorSystem>().SetPoseWritesWanted(false);
  }
  engine::input::Input& input = game.Service<engine::input::Input>();
  input.SetScreenSize(options.width, options.height);
  // Pointers count from the corner of the game's picture, which moves when the window is
  // resized or goes full screen.
  auto followScreenArea = [&] {
    if (!renderer) return;
    const engine::render::PixelRect area = renderer->ScreenArea();
    input.SetScreenArea(area.x, area.y, area.width, area.height);
  };
  followScreenArea();
  // How long a player waits for the first house, from tapping the icon.
  std::unique_ptr<dusk::FirstHouseFrameTimer> launchTimer;
  if (renderer && !shooting && gameRoot.SceneLoader() && gameRoot.StageData())
    launchTimer = std::make_unique<dusk::FirstHouseFrameTimer>(
        *renderer, gameRoot.SceneLoader()->OnHouseLoaded(),
        [&gameRoot] { return gameRoot.StageData()->GetCurrentStage().house; }, mainEntered,
        engine::SecondsSinceProcessStart);

  // A picture of a house runs until its moment comes, however many frames that takes.
  int64_t frames =
      options.frames >= 0 ? options.frames : (houseShot || countedRun ? -1 : (headless ? 600 : -1));
  const double houseLimitEnd = options.houses * kHouseTimeLimitSeconds;
  bool houseShotReady = false;
  while (exitCode == 0 && !g_stopRequested && !input.QuitRequested() &&
         (frames < 0 || game.Time().frameCount < frames)) {
    double frameStart = game.RealtimeSinceStartup();
    game.Frame();
    if (houseShot && renderer && houseScreenshot.AfterFrame(game, gameRoot, *renderer)) {
      houseShotReady = true;
      break;
    }
    followScreenArea();
    if (launchTimer) launchTimer->AfterFrame();
    PaceFrame(game, frameStart);
    if (countedRun && houseLines->HousesEnded() >= options.houses) break;
    if (tape.ShouldStop()) break;
    if (countedRun && game.Time().time > houseLimitEnd) {
      std::cerr << "dusk: " << options.houses << " houses did not end within "
                << kHouseTimeLimitSeconds << " game seconds each; " << houseLines->HousesEnded()
                << " ended\n";
      exitCode = 1;
      break;
    }
  }
  if (countedRun && !tape.Replaying() && exitCode == 0 &&
      houseLines->HousesEnded() < options.houses) {
    std::cerr << "dusk: the run stopped after " << houseLines->HousesEnded() << " of "
              << options.houses << " houses\n";
    exitCode = 1;
  }
  if (houseShot && exitCode == 0 && !houseShotReady) {
    std::cerr << "dusk: the frames ran out before the house reached its "
              << dusk::app::ToString(options.shot.phase) << " phase\n";
    exitCode = 1;
  }
  if (houseShot && exitCode == 0 && !houseScreenshot.Error().empty()) {
    std::cerr << "dusk: no screenshot: " << houseScreenshot.Error() << "\n";
    exitCode = 1;
  }

  if (shooting && exitCode == 0) {
    // A house picture was drawn at its moment; any other is drawn after the frames.
    if (!houseShot) renderer->Render();
    if (!renderer->LastFrame().hasCamera)
      engine::Log::Warning("No camera is enabled in the loaded scenes; the screenshot is black.");
    if (!engine::render::SaveScreenshot(game, options.screenshot, &error)) {
      std::cerr << "dusk: the screenshot could not be written: " << error << "\n";
      exitCode = 1;
    }
  }

  const dusk::GameState* finalState =
      gameRoot.Manager() ? gameRoot.Manager()->CurrentState() : nullptr;
  const dusk::StageData stage = gameRoot.StageData()->GetCurrentStage();

  dusk::AutoSaver::Instance().OnApplicationQuit();
  dusk::DatabaseCenter::SetGameRunning(false);
  dusk::AutoSaver::Instance().SetFlushTarget(nullptr);
  // A replay's verdict is the whole of its outcome.
  exitCode = tape.Finish(game, store, exitCode);
  if (tape.Replaying()) return exitCode;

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
  if (countedRun && exitCode == 0) {
    // How much faster than real time the houses played, startup and loads included.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    engine::Log::Info(engine::Format(
        "[dusk] {0} houses: {1} game seconds in {2} wall seconds, {3} times real time",
        options.houses, std::round(game.Time().time * 10) / 10, std::round(wall * 1000) / 1000,
        wall > 0 ? std::round(game.Time().time / wall) : 0.0));
  }
  houseLines.reset();
  if (options.stats)
    std::cerr << dusk::app::RunStats{.simSeconds = game.Time().time,
                                     .wallSeconds = engine::SecondsSinceProcessStart(),
                                     .frames = game.Time().frameCount,
                                     .physicsSteps = game.Time().fixedStepCount,
                                     .peakResidentBytes = engine::PeakResidentBytes()}
                     .ToJson()
              << std::endl;
  if (exitCode != 0) return exitCode;
  // The house lines are the whole of what a counted run prints.
  if (options.houses > 0) return 0;
  if (shooting) summary["screenshot"] = options.screenshot;
  if (houseShot) {
    summary["phase"] = dusk::app::ToString(options.shot.phase);
    summary["seconds_in_phase"] = std::round(houseScreenshot.SecondsInPhase() * 1000.0) / 1000.0;
  }
  std::cout << summary.dump() << std::endl;
  return 0;
}
