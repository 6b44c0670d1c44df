#pragma once
// Components and helpers shared by the content tests.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/resources/archive.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/resources/template.h"

namespace contenttest {

class TestSpiderBrain;

class TestSpiderHead : public engine::Component {
 public:
  int bites = 0;
  engine::Handle<TestSpiderBrain> brain;
  int awakeCount = 0;

  void Serialize(engine::Archive& ar) {
    ar.Field("bites", bites);
    ar.Field("brain", brain);
  }
  void Awake() override { ++awakeCount; }
};

// Records what it saw when it woke, to show that fields and references are in place by then.
class TestSpiderBrain : public engine::Component {
 public:
  float speed = 1;
  engine::Handle<TestSpiderHead> head;
  std::vector<engine::Handle<engine::GameObject>> legs;
  engine::Handle<engine::GameObject> body;
  engine::TemplateRef shell;

  struct Seen {
    bool awake = false;
    bool enabled = false;
    float speed = 0;
    int headBites = -1;
    size_t liveLegs = 0;
    engine::Vec3 position{0};
  } seen;
  int updates = 0;

  void Serialize(engine::Archive& ar) {
    ar.Field("speed", speed);
    ar.Field("head", head);
    ar.Field("legs", legs);
    ar.Field("body", body);
    ar.Field("shell", shell);
  }
  void Awake() override {
    seen.awake = true;
    seen.speed = speed;
    seen.headBites = head ? head->bites : -1;
    for (const auto& leg : legs) seen.liveLegs += leg ? 1 : 0;
    seen.position = transform().Position();
  }
  void OnEnable() override { seen.enabled = true; }
  void Update() override { ++updates; }
};

// Sets the resource root for one test and puts the old one back; parsed templates are
// forgotten both ways so no test sees another's files.
class ResourceRoot {
 public:
  explicit ResourceRoot(std::string root) : _previous(engine::Resources::Root()) {
    engine::Resources::SetRoot(std::move(root));
    engine::Templates::ClearCache();
  }
  ~ResourceRoot() {
    engine::Resources::SetRoot(_previous);
    engine::Templates::ClearCache();
  }
  ResourceRoot(const ResourceRoot&) = delete;
  ResourceRoot& operator=(const ResourceRoot&) = delete;

 private:
  std::string _previous;
};

inline std::string FixturesRoot() {
  return std::string(DUSK_SOURCE_DIR) + "/tests/engine/resources/fixtures";
}

// A fresh folder of resources written by the test itself.
class TempResources {
 public:
  TempResources() {
    static int counter = 0;
    _dir = std::filesystem::temp_directory_path() /
           ("dusk_content_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(_dir);
    std::filesystem::create_directories(_dir);
    _root.emplace(_dir.string());
  }
  ~TempResources() {
    _root.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
  // Writes `text` to `relative` (with folders) and returns the full path.
  std::string Write(const std::string& relative, const std::string& text) {
    std::filesystem::path p = _dir / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

 private:
  std::filesystem::path _dir;
  std::optional<ResourceRoot> _root;
};

}  // namespace contenttest
