#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"

using namespace engine;

namespace {

// Writes every lifecycle call into a shared journal as "name:Call".
struct Journal {
  std::vector<std::string> lines;
  bool Has(const std::string& l) const {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
  int Count(const std::string& l) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), l));
  }
};

class Probe : public Component {
 public:
  Probe(Journal& j, std::string n) : _j(j), _n(std::move(n)) {}
  void Awake() override { _j.lines.push_back(_n + ":Awake"); }
  void OnEnable() override { _j.lines.push_back(_n + ":OnEnable"); }
  void Start() override { _j.lines.push_back(_n + ":Start"); }
  void Update() override { _j.lines.push_back(_n + ":Update"); }
  void FixedUpdate() override { _j.lines.push_back(_n + ":FixedUpdate"); }
  void LateUpdate() override { _j.lines.push_back(_n + ":LateUpdate"); }
  void OnDisable() override { _j.lines.push_back(_n + ":OnDisable"); }
  void OnDestroy() override { _j.lines.push_back(_n + ":OnDestroy"); }

 private:
  Journal& _j;
  std::string _n;
};

class Plain : public Component {};

class Counter : public Component {
 public:
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++frames; }
  int fixed = 0;
  int frames = 0;
};

TEST(Lifecycle, CallsArriveInEngineOrder) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine e;
  GameObject& go = e.CreateObject("A");
  go.AddComponent<Probe>(j, "a");
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  e.Frame();  // 1/60 s: no physics step yet
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update",
                                               "a:LateUpdate"}));
  e.Frame();
  EXPECT_TRUE(j.Has("a:FixedUpdate"));  // 2/60 s passes one 0.02 s step
  Destroy(go);
  EXPECT_FALSE(j.Has("a:OnDestroy"));  // deferred to the end of the step
  e.Frame();
  EXPECT_EQ(j.lines[j.lines.size() - 2], "a:OnDisable");
  EXPECT_EQ(j.lines.back(), "a:OnDestroy");
}

TEST(Lifecycle, InactiveObjectWaitsForActivation) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine e;
  GameObject& go = e.CreateObject("A");
  go.SetActive(false);
  go.AddComponent<Probe>(j, "a");
  e.Frame();
  EXPECT_TRUE(j.lines.empty());
  go.SetActive(true);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  go.SetActive(false);
  EXPECT_EQ(j.lines.back(), "a:OnDisable");
  e.Frame();
  EXPECT_FALSE(j.Has("a:Start"));  // disabled before its first step
  go.SetActive(true);
  e.Frame();
  EXPECT_EQ(j.Count("a:Awake"), 1);
  EXPECT_EQ(j.Count("a:Start"), 1);
}

TEST(Lifecycle, DisabledComponentIsAwokenButNotStepped) {
  Engine e;
  GameObject& go = e.CreateObject("A");
  auto& c = go.AddComponent<Counter>();
  c.SetEnabled(false);
  e.RunFrames(10);
  EXPECT_EQ(c.frames, 0);
  EXPECT_EQ(c.fixed, 0);
  c.SetEnabled(true);
  e.RunFrames(3);
  EXPECT_EQ(c.frames, 3);
}

TEST(Lifecycle, ParentDeactivationReachesChildren) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine e;
  GameObject& parent = e.CreateObject("P");
  GameObject& child = e.CreateObject("C", &parent.transform());
  child.AddComponent<Probe>(j, "c");
  parent.SetActive(false);
  EXPECT_TRUE(child.ActiveSelf());
  EXPECT_FALSE(child.ActiveInHierarchy());
  EXPECT_EQ(j.lines.back(), "c:OnDisable");
  // A child switched off by itself stays off when its parent comes back.
  child.SetActive(false);
  parent.SetActive(true);
  EXPECT_EQ(j.Count("c:OnEnable"), 1);
  child.SetActive(true);
  EXPECT_EQ(j.Count("c:OnEnable"), 2);
}

TEST(Lifecycle, DestroyedSubtreeReportsGoneToHandles) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine e;
  GameObject& root = e.CreateObject("Root");
  GameObject& child = e.CreateObject("Child", &root.transform());
  auto& probe = child.AddComponent<Probe>(j, "c");
  Handle<GameObject> hRoot = root.GetHandle();
  Handle<GameObject> hChild = child.GetHandle();
  Handle<Probe> hProbe = probe.HandleAs<Probe>();
  Destroy(root);
  EXPECT_TRUE(hChild.IsAlive());  // still there until the step ends
  EXPECT_TRUE(child.IsDestroying());
  EXPECT_EQ(root.GetComponentInChildren<Probe>(), nullptr);
  e.Frame();
  EXPECT_FALSE(hRoot.IsAlive());
  EXPECT_FALSE(hChild.IsAlive());
  EXPECT_EQ(hProbe.Get(), nullptr);
  EXPECT_EQ(j.Count("c:OnDestroy"), 1);
  EXPECT_EQ(e.PersistentScene().ObjectCount(), 0u);
}

// A marked object deactivated before the step ends (a carried body hidden as its carrier
// goes) still gets its OnDisable, once, before OnDestroy: what it registered on enabling
// (a collider in the physics world) must not outlive it.
TEST(Lifecycle, AMarkedObjectDeactivatedBeforeTheEndIsStillDisabledOnce) {
  Journal j;
  Engine e;
  GameObject& root = e.CreateObject("Root");
  GameObject& child = e.CreateObject("Child", &root.transform());
  child.AddComponent<Probe>(j, "c");
  Destroy(root);
  child.SetActive(false);
  e.Frame();
  EXPECT_EQ(j.Count("c:OnDisable"), 1);
  ASSERT_TRUE(j.Has("c:OnDestroy"));
  EXPECT_LT(std::find(j.lines.begin(), j.lines.end(), "c:OnDisable"),
            std::find(j.lines.begin(), j.lines.end(), "c:OnDestroy"));
}

TEST(Lifecycle, DestroyingAComponentLeavesItsObject) {
  Engine e;
  GameObject& go = e.CreateObject("A");
  auto& c = go.AddComponent<Counter>();
  go.AddComponent<Plain>();
  Destroy(c);
  e.Frame();
  EXPECT_EQ(go.GetComponent<Counter>(), nullptr);
  EXPECT_NE(go.GetComponent<Plain>(), nullptr);
}

TEST(Lifecycle, DestroyCallbacksRunOnceAndCanBeRemoved) {
  Engine e;
  GameObject& go = e.CreateObject("A");
  int destroyed = 0, deactivated = 0, removed = 0;
  go.OnDestroyed([&] { ++destroyed; });
  go.OnDeactivated([&] { ++deactivated; });
  int id = go.OnDestroyed([&] { ++removed; });
  go.RemoveCallback(id);
  go.SetActive(false);
  go.SetActive(true);
  Destroy(go);
  e.Frame();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(deactivated, 2);  // once by hand, once on destruction
  EXPECT_EQ(removed, 0);
}

TEST(Lookup, FindsComponentsOnChildrenAndDescendants) {
  Engine e;
  GameObject& root = e.CreateObject("Root");
  GameObject& a = e.CreateObject("A", &root.transform());
  GameObject& b = e.CreateObject("B", &a.transform());
  auto& deep = b.AddComponent<Counter>();
  GameObject& hidden = e.CreateObject("Hidden", &root.transform());
  auto& hiddenCounter = hidden.AddComponent<Counter>();
  hidden.SetActive(false);

  EXPECT_EQ(root.GetComponent<Counter>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Counter>(), &deep);
  EXPECT_EQ(root.GetComponentsInChildren<Counter>().size(), 1u);
  EXPECT_EQ(root.GetComponentsInChildren<Counter>(true).size(), 2u);
  EXPECT_EQ(b.GetComponentInParent<Counter>(), &deep);
  EXPECT_EQ(e.FindObjectOfType<Counter>(), &deep);
  EXPECT_EQ(e.FindObjectsOfType<Counter>(true).back(), &hiddenCounter);
  EXPECT_EQ(root.transform().Find("A/B"), &b.transform());
  EXPECT_EQ(e.PersistentScene().Find("Root/A/B"), &b);
  EXPECT_EQ(root.transform().Find("A/Missing"), nullptr);
}

TEST(Stepping, PhysicsStepsFollowScaledTime) {
  struct Case {
    float timeScale;
    int frames;
    int expectedSteps;
  };
  // 60 frames of 1/60 s are one second: 50 steps of 0.02 s at scale 1, 82 at 1.65.
  const Case cases[] = {{1.0f, 60, 50}, {1.65f, 60, 82}, {0.0f, 60, 0}, {2.0f, 3, 5}};
  for (const Case& c : cases) {
    Engine e;
    e.SetTimeScale(c.timeScale);
    auto& counter = e.CreateObject("A").AddComponent<Counter>();
    e.RunFrames(c.frames);
    EXPECT_EQ(counter.fixed, c.expectedSteps) << "scale " << c.timeScale;
    EXPECT_EQ(counter.frames, c.frames);
    EXPECT_NEAR(e.Time().unscaledTime, c.frames / 60.0, 1e-6);
    EXPECT_NEAR(e.Time().time, c.frames / 60.0 * c.timeScale, 1e-4);
  }
}

TEST(Stepping, SlowFrameIsCappedSoTheWorldDoesNotRunAway) {
  auto clock = std::make_unique<VirtualClock>(false);
  VirtualClock* raw = clock.get();
  Engine e(EngineConfig{.clock = std::move(clock)});
  auto& counter = e.CreateObject("A").AddComponent<Counter>();
  raw->Advance(5.0);  // the machine stalled for five seconds
  e.Frame();
  EXPECT_NEAR(e.Time().deltaTime, 1.0f / 3.0f, 1e-6);
  EXPECT_EQ(counter.fixed, 16);
  EXPECT_NEAR(e.RealtimeSinceStartup(), 5.0, 1e-9);
}

TEST(Stepping, SystemsRunInTheirPhase) {
  Engine e;
  std::vector<std::string> order;
  e.AddSystem(Phase::EndOfFrame, [&] { order.push_back("end"); });
  e.AddSystem(Phase::Update, [&] { order.push_back("update"); });
  int id = e.AddSystem(Phase::PhysicsStep, [&] { order.push_back("physics"); });
  e.RunFrames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"update", "end", "physics", "update", "end"}));
  e.RemoveSystem(id);
  order.clear();
  e.RunFrames(3);
  EXPECT_EQ(std::count(order.begin(), order.end(), "physics"), 0);
}

TEST(Scenes, AdditiveSceneUnloadsItsObjectsOnly) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine e;
  e.CreateObject("Keeper").AddComponent<Probe>(j, "keep");
  Scene& house = e.CreateScene("House1");
  e.SetActiveScene(house);
  GameObject& visitor = e.CreateObject("Visitor");
  visitor.AddComponent<Probe>(j, "visitor");
  EXPECT_EQ(&visitor.GetScene(), &house);
  GameObject& saved = house.CreateObject("Saved");
  e.DontDestroyOnLoad(saved);
  EXPECT_EQ(&saved.GetScene(), &e.PersistentScene());

  e.UnloadScene(house);
  EXPECT_EQ(&e.ActiveScene(), &e.PersistentScene());
  EXPECT_EQ(e.FindScene("House1"), nullptr);
  e.Frame();
  EXPECT_EQ(j.Count("visitor:OnDestroy"), 1);
  EXPECT_EQ(j.Count("keep:OnDestroy"), 0);
  EXPECT_EQ(e.Scenes().size(), 1u);
  EXPECT_NE(e.PersistentScene().Find("Saved"), nullptr);
}

// A house's controller whose OnDisable still talks to a screen built after it, as a house
// phase hides the interface when the hunt ends.
class TalksToScreenOnDisable : public Component {
 public:
  TalksToScreenOnDisable(Journal& j, Probe& screen) : _j(j), _screen(screen) {}
  void OnDisable() override {
    // Reads the screen: a screen already destroyed would be a use after free (the sanitiser
    // build catches it); alive, it is at least disabled or still whole.
    _j.lines.push_back(std::string("controller:OnDisable sees screen ") +
                       (_screen.IsDestroying() ? "marked" : "whole"));
  }
  void OnDestroy() override { _j.lines.push_back("controller:OnDestroy"); }

 private:
  Journal& _j;
  Probe& _screen;
};

TEST(Scenes, EveryObjectIsDisabledBeforeAnyIsDestroyed) {
  for (const bool unload : {false, true}) {
    SCOPED_TRACE(unload ? "scene unloaded" : "engine torn down");
    Journal j;
    {
      Engine e;
      Scene& house = e.CreateScene("House");
      e.SetActiveScene(house);
      GameObject& root = e.CreateObject("HouseRoot");
      GameObject& screenObj = e.CreateObject("StageUI");  // newer: destroyed first
      Probe& screen = screenObj.AddComponent<Probe>(j, "screen");
      root.AddComponent<TalksToScreenOnDisable>(j, screen);
      j.lines.clear();
      if (unload) {
        e.UnloadScene(house);
        e.Frame();
      }
    }
    const auto at = [&](const std::string& l) {
      return std::find(j.lines.begin(), j.lines.end(), l) - j.lines.begin();
    };
    ASSERT_EQ(j.Count("screen:OnDestroy"), 1);
    ASSERT_EQ(j.Count("controller:OnDestroy"), 1);
    EXPECT_EQ(j.Count("screen:OnDisable"), 1);
    EXPECT_EQ(j.Count("controller:OnDisable sees screen marked") +
                  j.Count("controller:OnDisable sees screen whole"),
              1);
    for (const std::string& l : j.lines) {
      if (l.find("OnDisable") == std::string::npos) continue;
      EXPECT_LT(at(l), at("screen:OnDestroy")) << l;
      EXPECT_LT(at(l), at("controller:OnDestroy")) << l;
    }
  }
}

TEST(Scenes, ReparentingAcrossScenesMovesTheSubtree) {
  Engine e;
  Scene& house = e.CreateScene("House");
  GameObject& child = house.CreateObject("Child");
  GameObject& grandChild = house.CreateObject("Grand", &child.transform());
  GameObject& anchor = e.PersistentScene().CreateObject("Anchor");
  child.transform().SetParent(&anchor.transform());
  EXPECT_EQ(&child.GetScene(), &e.PersistentScene());
  EXPECT_EQ(&grandChild.GetScene(), &e.PersistentScene());
  EXPECT_EQ(house.ObjectCount(), 0u);
  e.UnloadScene(house);
  e.Frame();
  EXPECT_NE(e.PersistentScene().Find("Anchor/Child/Grand"), nullptr);
}

}  // namespace

namespace {

TEST(Stepping, SystemAddedDuringAPassNeitherSkipsNorRepeatsOthers) {
  engine::Engine e;
  std::vector<int> ran;
  e.AddSystem(engine::Phase::Update, [&] {
    ran.push_back(1);
    if (ran.size() == 1) e.AddSystem(engine::Phase::Update, [&] { ran.push_back(0); }, -5);
  }, 1);
  e.AddSystem(engine::Phase::Update, [&] { ran.push_back(2); }, 2);
  e.Frame();
  // The newcomer joins this pass at the end and takes its place by order from the next one.
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 0}));
  ran.clear();
  e.Frame();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

}  // namespace

namespace {

TEST(Lifecycle, ComponentDestroyCallbacksRunWhenTheComponentGoesAlone) {
  engine::Engine e;
  engine::GameObject& go = e.CreateObject("A");
  auto& first = go.AddComponent<Plain>();
  auto& second = go.AddComponent<Plain>();
  int firstGone = 0, secondGone = 0;
  first.OnDestroyed([&] { ++firstGone; });
  int id = second.OnDestroyed([&] { ++secondGone; });
  engine::Destroy(first);
  e.Frame();
  EXPECT_EQ(firstGone, 1);
  second.RemoveCallback(id);
  second.OnDestroyed([&] { secondGone += 10; });
  engine::Destroy(go);
  e.Frame();
  EXPECT_EQ(secondGone, 10);
}

}  // namespace

namespace {

// Notes its making and its end, and asks for another service as it ends.
struct Ledger final : EngineService {
  explicit Ledger(Engine&) { ++made; }
  ~Ledger() override { ++gone; }
  static inline int made = 0;
  static inline int gone = 0;
};
struct Clerk final : EngineService {
  explicit Clerk(Engine& e) : engine(e) { e.Service<Ledger>(); }
  // Services go newest first, so the ledger it asked for as it was made is still there.
  ~Clerk() override { engine.Service<Ledger>(); }
  Engine& engine;
};

TEST(Services, EachEngineMakesItsOwnOnceAndTearsThemDownNewestFirst) {
  Ledger::made = Ledger::gone = 0;
  {
    Engine first;
    Engine second;
    Ledger& a = first.Service<Ledger>();
    EXPECT_EQ(&first.Service<Ledger>(), &a);
    EXPECT_NE(&second.Service<Ledger>(), &a);
    EXPECT_EQ(Ledger::made, 2);
    Engine third;
    third.Service<Clerk>();
    EXPECT_EQ(Ledger::made, 3);
  }
  EXPECT_EQ(Ledger::made, 3) << "a clerk torn down before its ledger asks for the live one";
  EXPECT_EQ(Ledger::gone, 3);
}

}  // namespace
