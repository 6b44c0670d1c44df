/*
 * Checks which trigger enters and exits are reported, to which object, at which physics step and
 * in what order. The tests build objects through the fixture, move or change them, advance with
 * Steps and compare the lines a TriggerLog has gathered. Those lines pile up until a test clears
 * them, so an expected list usually holds the whole history. Moves and changed settings are
 * reported by the next step, while destruction can report as the object goes. The last part places
 * pairs of shapes just outside and just inside their touching distance, to pin down the geometry
 * behind the reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using Lines = std::vector<std::string>;

// Supplies the usual witness: a box reaching from -1 to 1 on each axis, with the log on the same
// object as the collider.
class Triggers : public PhysicsFixture {
 protected:
  // A 2 x 2 x 2 volume at the origin with a log on it.
  TriggerLog& Gate(bool trigger = true) {
    GameObject& g = Object("Gate");
    Box(g, {2, 2, 2}, trigger);
    return g.AddComponent<TriggerLog>();
  }
};

// How the thing crossing the volume is moved. Whatever moves it, its trigger reports must
// be the same: visitors are moved by setting their transforms, never by the solver.
enum class Mover { MovedStaticCollider, Kinematic, Dynamic, TriggerOnKinematicMover };

// The name becomes the test's suffix, so it must be unique and made of characters allowed in a
// test name.
struct CrossingCase {
  const char* name;
  Mover mover;
};

// The fixture already brings in the test base class, so the parameter is added through
// WithParamInterface, not TestWithParam.
class Crossing : public Triggers, public ::testing::WithParamInterface<CrossingCase> {};

// Sends a sphere through the gate half a unit per step and notes the step at which the gate's log
// grows to one line and then to two.
TEST_P(Crossing, BothObjectsHearOneEnterAndOneExitAtTheRightSteps) {
  const Mover kind = GetParam().mover;
  // Exactly one of the two colliders is a trigger: the gate is solid in the case where the mover
  // carries the volume.
  TriggerLog& gate = Gate(kind != Mover::TriggerOnKinematicMover);
  GameObject& m = Object("Mover", {-5.25f, 0, 0});
  Sphere(m, 0.5f, kind == Mover::TriggerOnKinematicMover);
  Rigidbody* rb = nullptr;
  // The moved static collider gets no rigidbody, so `rb` stays null there and is used for the
  // dynamic case alone.
  if (kind != Mover::MovedStaticCollider) rb = &Body(m, kind != Mover::Dynamic, false);
  if (kind == Mover::Dynamic) rb->SetVelocity({25, 0, 0});  // half a unit per step
  TriggerLog& mover = m.AddComponent<TriggerLog>();

  int enteredAt = -1;
  int exitedAt = -1;
  // Positions run from -4.75 to 5.25. The surfaces meet at a distance of 1.5, and the quarter
  // offset keeps the sphere from landing on it: steps 7 and 8 are at -1.75 and -1.25, so rounding
  // cannot shift the expected step.
  for (int k = 1; k <= 21; ++k) {
    if (kind != Mover::Dynamic) m.transform().SetPosition({-5.25f + 0.5f * k, 0, 0});
    Steps(1);
    // The check for a negative value keeps the first step at which the count was seen.
    if (gate.lines.size() == 1 && enteredAt < 0) enteredAt = k;
    if (gate.lines.size() == 2 && exitedAt < 0) exitedAt = k;
  }
  // For the dynamic sphere this also shows that the volume did not slow it down: 21 steps of 0.5
  // from -5.25 end at 5.25.
  EXPECT_NEAR(m.transform().Position().x, 5.25f, 1e-3f);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover"}));
  EXPECT_EQ(mover.lines, (Lines{"Enter:Gate", "Exit:Gate"}));
  // The sphere first touches at x = -1.25 (step 8) and is clear again at x = 1.75 (step 14).
  EXPECT_EQ(enteredAt, 8);
  EXPECT_EQ(exitedAt, 14);
}

INSTANTIATE_TEST_SUITE_P(
    Movers, Crossing,
    ::testing::Values(CrossingCase{"MovedStaticCollider", Mover::MovedStaticCollider},
                      CrossingCase{"Kinematic", Mover::Kinematic},
                      CrossingCase{"Dynamic", Mover::Dynamic},
                      CrossingCase{"TriggerOnKinematicMover", Mover::TriggerOnKinematicMover}),
    [](const auto& p) { return std::string(p.param.name); });

// The visitor has a rigidbody and no collider of its own. What its log hears comes from the
// colliders on its two children.
TEST_F(Triggers, CollidersBelowABodyAlsoReportToTheBodysObject) {
  TriggerLog& gate = Gate();
  GameObject& visitor = Object("Visitor", {0, 5, 0});
  Body(visitor, true, false);
  TriggerLog& root = visitor.AddComponent<TriggerLog>();
  GameObject& body = Object("Body", {0, 0, 0}, &visitor.transform());
  // Set relative to the visitor, so the body starts at height 5 with it, well above the gate.
  body.transform().SetLocalPosition({0, 0, 0});
  body.AddComponent<CapsuleCollider>();
  TriggerLog& bodyLog = body.AddComponent<TriggerLog>();
  GameObject& head = Object("Head", {0, 0, 0}, &visitor.transform());
  // With a radius of 0.3 the head reaches down to 0.9 once the visitor stands at the origin, just
  // inside the gate's top at 1.
  head.transform().SetLocalPosition({0, 1.2f, 0});
  Sphere(head, 0.3f);
  TriggerLog& headLog = head.AddComponent<TriggerLog>();

  Steps(1);
  EXPECT_TRUE(gate.lines.empty());
  // Moving the root alone must carry both child colliders into the gate.
  visitor.transform().SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Body", "Enter:Head"}));
  EXPECT_EQ(bodyLog.lines, (Lines{"Enter:Gate"}));
  EXPECT_EQ(headLog.lines, (Lines{"Enter:Gate"}));
  EXPECT_EQ(root.lines, (Lines{"Enter:Gate", "Enter:Gate"}));  // one per collider pair
  ASSERT_NE(head.GetComponent<SphereCollider>(), nullptr);
  EXPECT_EQ(head.GetComponent<SphereCollider>()->AttachedRigidbody(),
            visitor.GetComponent<Rigidbody>());
}

// The reach sphere encloses the monster's box from the start. Both belong to the same rigidbody,
// so the pair must stay silent however many steps pass.
TEST_F(Triggers, ABodysOwnCollidersNeverTriggerEachOther) {
  GameObject& monster = Object("Monster");
  Body(monster, true, false);
  Box(monster, {1, 1, 1});
  TriggerLog& log = monster.AddComponent<TriggerLog>();
  GameObject& reach = Object("Reach", {0, 0, 0}, &monster.transform());
  Sphere(reach, 2.0f, true);
  TriggerLog& reachLog = reach.AddComponent<TriggerLog>();
  Steps(3);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_TRUE(reachLog.lines.empty());
}

// Most trigger volumes have nobody listening (a visitor's body volume); a listener that
// arrives while they overlap something still hears the enter, and then the exit.
TEST_F(Triggers, AListenerAddedDuringAnOverlapHearsItsEnterAndExit) {
  // The two passes share one world, so each ends by destroying its objects and stepping once
  // before the names are used again.
  for (const bool onTrigger : {true, false}) {
    SCOPED_TRACE(onTrigger ? "on the trigger" : "on the solid collider");
    GameObject& volume = Object("Volume");
    Box(volume, {2, 2, 2}, true);
    GameObject& post = Object("Post", {0.5f, 0, 0});
    Box(post, {0.5f, 0.5f, 0.5f});
    // The overlap is already several steps old when the listener arrives: the post spans 0.25 to
    // 0.75 along x, inside the volume.
    Steps(3);
    TriggerLog& log = (onTrigger ? volume : post).AddComponent<TriggerLog>();
    // Two steps, so that a late enter given again on the second would show as an extra line.
    Steps(2);
    EXPECT_EQ(log.lines, Lines{onTrigger ? "Enter:Post" : "Enter:Volume"});
    post.transform().SetPosition({5, 0, 0});
    Steps(1);
    EXPECT_EQ(log.lines, (Lines{onTrigger ? "Enter:Post" : "Enter:Volume",
                                onTrigger ? "Exit:Post" : "Exit:Volume"}));
    Destroy(volume);
    Destroy(post);
    Steps(1);
  }
}

// Either volume could find the other, so a pair handled from both sides would give two lines. The
// second step checks that a lasting overlap is not reported again.
TEST_F(Triggers, TwoTriggersMeetingReportOnceToEachSide) {
  TriggerLog& gate = Gate();
  GameObject& m = Object("Aura", {0.5f, 0, 0});
  Sphere(m, 1.0f, true);
  TriggerLog& aura = m.AddComponent<TriggerLog>();
  Steps(2);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Aura"}));
  EXPECT_EQ(aura.lines, (Lines{"Enter:Gate"}));
}

TEST_F(Triggers, ReportsOfOneStepComeInTheOrderCollidersWereCreated) {
  TriggerLog& gate = Gate();
  // Created far away in an order unrelated to where they end up.
  for (const char* name : {"C", "A", "B"}) Sphere(Object(name, {50, 0, 0}), 0.25f);
  // Steps once with the spheres still far away, so that all three arrive together in the next
  // step.
  Steps(1);
  engine.ActiveScene().Find("A")->transform().SetPosition({-0.5f, 0, 0});
  engine.ActiveScene().Find("B")->transform().SetPosition({0.5f, 0, 0});
  engine.ActiveScene().Find("C")->transform().SetPosition({0, 0.5f, 0});
  Steps(1);
  // The spheres were moved in the order A, B, C, which is also the order of their names. C, A, B
  // can come from the order of creation alone.
  EXPECT_EQ(gate.lines, (Lines{"Enter:C", "Enter:A", "Enter:B"}));
}

TEST_F(Triggers, EndedOverlapsComeBeforeNewOnesEachInTheOrderCollidersWereCreated) {
  TriggerLog& gate = Gate();
  for (const char* name : {"D", "B", "C", "A"}) Sphere(Object(name, {50, 0, 0}), 0.25f);
  // Looks the object up by name in the active scene; the name must exist, as the result is used
  // without a check.
  auto place = [&](const char* name, Vec3 at) {
    engine.ActiveScene().Find(name)->transform().SetPosition(at);
  };
  place("A", {-0.5f, 0, 0});
  place("B", {0.5f, 0, 0});
  place("C", {0, 0.5f, 0});
  Steps(1);
  // Drops the enters of the first step, leaving the list to the step that mixes arrivals and
  // departures.
  gate.lines.clear();
  // In one step: A and C leave, D arrives, B stays.
  place("C", {50, 0, 0});
  place("A", {-50, 0, 0});
  place("D", {0, -0.5f, 0});
  Steps(1);
  // D was created first and still comes last, because exits go before enters. Among the exits C
  // precedes A, as it was created earlier.
  EXPECT_EQ(gate.lines, (Lines{"Exit:C", "Exit:A", "Enter:D"}));
  // B is still inside: staying must add no line.
  Steps(2);
  EXPECT_EQ(gate.lines.size(), 3u);
}

// Three spheres sit in the gate when it is destroyed. Their own logs show that each heard the
// exit, and a shared list shows who heard it first.
TEST_F(Triggers, DestroyingAVolumeEndsItsOverlapsInTheOrderTheOthersWereCreated) {
  GameObject& g = Object("Gate");
  Box(g, {2, 2, 2}, true);
  g.AddComponent<TriggerLog>();
  std::vector<TriggerLog*> logs;
  for (const char* name : {"C", "A", "B"}) {
    GameObject& o = Object(name, {50, 0, 0});
    Sphere(o, 0.25f);
    logs.push_back(&o.AddComponent<TriggerLog>());
  }
  // Placed in yet another order, so the order they were found in is neither.
  for (const char* name : {"B", "C", "A"})
    engine.ActiveScene().Find(name)->transform().SetPosition({0, 0, 0});
  Steps(1);

  // Its instances write to one list, which reveals the order between objects that separate logs
  // cannot show. It records its own object's name, since the other side is the gate for all of
  // them. The list is passed as a pointer because a local struct cannot capture variables.
  struct ExitOrder final : Component, ITriggerListener {
    void OnTriggerEnter(Collider&) override {}
    void OnTriggerExit(Collider&) override { order->push_back(gameObject().Name()); }
    Lines* order = nullptr;
  };
  Lines order;
  for (TriggerLog* log : logs) {
    // Added after the enters were delivered, and pointed at the list before the gate goes, since
    // the exit handler uses the pointer unchecked.
    log->gameObject().AddComponent<ExitOrder>().order = &order;
    log->lines.clear();
  }
  // The reference `g` must not be used after this.
  engine.DestroyImmediate(g);
  Steps(1);
  for (TriggerLog* log : logs) EXPECT_EQ(log->lines, (Lines{"Exit:Gate"}));
  EXPECT_EQ(order, (Lines{"C", "A", "B"}));
}

// A crowd through a row of gates: each overlap begins once and ends once, whether the two
// that meet are a gate and a runner or two gates that both look for overlaps.
TEST_F(Triggers, ACrowdThroughManyGatesHearsEachOverlapBeginAndEndOnce) {
  // Gates stand 3 apart and are 3.5 wide, so neighbours overlap by 0.5 while the next but one is
  // 2.5 away. The last gate ends at x = 34.75.
  constexpr int kGates = 12;
  constexpr int kRunners = 60;
  std::vector<TriggerLog*> gates;
  for (int g = 0; g < kGates; ++g) {
    GameObject& o = Object("Gate" + std::to_string(g), {g * 3.0f, 0, 0});
    Box(o, {3.5f, 2, 2}, true);  // each overlaps its neighbours
    gates.push_back(&o.AddComponent<TriggerLog>());
  }
  std::vector<GameObject*> runners;
  for (int r = 0; r < kRunners; ++r) {
    // Runners start between -3 and -14.8, clear of the first gate's edge at -1.75. A radius of 0.2
    // brings the nearest one to -2.8.
    GameObject& o = Object("Runner" + std::to_string(r), {-3.0f - r * 0.2f, 0, 0});
    Sphere(o, 0.2f, r % 3 == 0);  // some carry trigger volumes, as visitors do
    runners.push_back(&o);
  }
  // 260 steps of 0.25 make 65 units, so the last runner goes from -14.8 to 50.2, past the last
  // gate. A longer row of gates or more runners needs more steps.
  for (int step = 0; step < 260; ++step) {
    for (GameObject* o : runners) {
      Vec3 p = o->transform().Position();
      // A step is far shorter than a gate is wide, so no runner can jump over one.
      o->transform().SetPosition({p.x + 0.25f, 0, 0});
    }
    Steps(1);
  }
  for (int g = 0; g < kGates; ++g) {
    SCOPED_TRACE(g);
    const Lines& lines = gates[g]->lines;
    int enters = 0;
    int exits = 0;
    for (const std::string& l : lines)
      if (l.find("Runner") != std::string::npos) (l.rfind("Enter:", 0) == 0 ? enters : exits)++;
    // The totals rule out extra lines, and the counts by name below rule out one runner heard
    // twice making up for another not heard.
    EXPECT_EQ(enters, kRunners);
    EXPECT_EQ(exits, kRunners);
    // The neighbours met once, at the start, and never parted.
    Lines met;
    for (const std::string& l : lines)
      if (l.find("Gate") != std::string::npos) met.push_back(l);
    // The neighbour created earlier comes first: gate 5 expects gates 4 and 6, gate 0 only gate 1
    // and gate 11 only gate 10. An exit between gates would also land in `met` and fail the
    // comparison.
    Lines expected;
    if (g > 0) expected.push_back("Enter:Gate" + std::to_string(g - 1));
    if (g + 1 < kGates) expected.push_back("Enter:Gate" + std::to_string(g + 1));
    EXPECT_EQ(met, expected);
    for (int r = 0; r < kRunners; ++r) {
      const std::string name = "Runner" + std::to_string(r);
      // Whole lines are compared, so Runner1 is not mistaken for Runner10.
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "Enter:" + name), 1) << name;
      EXPECT_EQ(std::count(lines.begin(), lines.end(), "Exit:" + name), 1) << name;
    }
  }
}

TEST_F(Triggers, LayersThatDoNotCollideNeverReport) {
  TriggerLog& gate = Gate();
  GameObject& m = Object("Mover", {0, 0, 0});
  m.SetLayer(kLayerVisitor);
  Sphere(m, 0.5f);
  // Switched off before the first step, so the overlap at the origin never gets the chance to be
  // reported.
  world.SetLayersCollide(kLayerVisitor, kLayerDefault, false);
  Steps(2);
  EXPECT_TRUE(gate.lines.empty());
  // Turned back on, the overlap that was there all along is reported.
  world.SetLayersCollide(kLayerVisitor, kLayerDefault, true);
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover"}));
  // The layers are named the other way round than above: the setting must hold for the pair in
  // either order. Switching it off during an overlap ends it like a departure.
  world.SetLayersCollide(kLayerDefault, kLayerVisitor, false);
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover"}));
}

TEST_F(Triggers, DisablingAColliderInsideReportsExitAndEnablingItEntersAgain) {
  TriggerLog& gate = Gate();
  GameObject& m = Object("Mover");
  SphereCollider& c = Sphere(m, 0.5f);
  TriggerLog& mover = m.AddComponent<TriggerLog>();
  Steps(1);
  ASSERT_EQ(gate.lines, (Lines{"Enter:Mover"}));

  // The collider goes while its object stays, so the listener on the mover is still there to hear
  // the exit.
  c.SetEnabled(false);
  EXPECT_EQ(gate.lines.size(), 1u) << "reports wait for the physics step";
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover"}));
  EXPECT_EQ(mover.lines, (Lines{"Enter:Gate", "Exit:Gate"}));  // the object is still active
  Steps(2);
  EXPECT_EQ(gate.lines.size(), 2u);

  // Nothing has moved, yet the overlap counts as new, because the old one was ended.
  c.SetEnabled(true);
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover", "Enter:Mover"}));
}

TEST_F(Triggers, DeactivatingAnObjectInsideReportsExitToTheOtherSide) {
  TriggerLog& gate = Gate();
  GameObject& m = Object("Mover");
  Sphere(m, 0.5f);
  TriggerLog& mover = m.AddComponent<TriggerLog>();
  Steps(1);
  // The whole object goes quiet this time, not just its collider, so the two sides hear different
  // things.
  m.SetActive(false);
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover"}));
  // Its own listeners are inactive with it and hear nothing.
  EXPECT_EQ(mover.lines, (Lines{"Enter:Gate"}));
}

TEST_F(Triggers, ChangingIsTriggerEndsTheOverlap) {
  GameObject& g = Object("Gate");
  BoxCollider& box = Box(g, {2, 2, 2}, true);
  TriggerLog& gate = g.AddComponent<TriggerLog>();
  Sphere(Object("Mover"), 0.5f);
  Steps(1);
  // With the gate solid neither collider is a trigger, so the pair ends although the two still
  // overlap.
  box.SetIsTrigger(false);
  Steps(1);
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover"}));
}

// Kills the first visitor it touches, as a monster's weapon would.
class DestroyOnEnter final : public Component, public ITriggerListener {
 public:
  // The name is logged before anything is destroyed. In immediate mode the exit handler runs
  // inside this call, and `other` must not be touched once DestroyImmediate returns.
  void OnTriggerEnter(Collider& other) override {
    log.push_back("Enter:" + other.gameObject().Name());
    if (immediate)
      other.gameObject().GetEngine().DestroyImmediate(other.gameObject());
    else
      Destroy(other.gameObject());
  }
  void OnTriggerExit(Collider& other) override {
    log.push_back("Exit:" + other.gameObject().Name());
  }
  // Chosen by the test after the component is added and before the first step delivers an enter.
  bool immediate = false;
  std::vector<std::string> log;
};

TEST_F(Triggers, DestroyingAnObjectInsideReportsExitWhileItStillExists) {
  TriggerLog& gate = Gate();
  GameObject& m = Object("Mover");
  Sphere(m, 0.5f);
  Steps(1);
  ASSERT_EQ(gate.lines, (Lines{"Enter:Mover"}));

  Destroy(m);
  Steps(1);
  // Reported as the object went, at the end of the frame it was destroyed in.
  EXPECT_EQ(gate.lines, (Lines{"Enter:Mover", "Exit:Mover"}));
  // Later steps must not report the same exit again.
  Steps(3);
  EXPECT_EQ(gate.lines.size(), 2u);
  // The gate's collider is the one left, so the destroyed object's was taken out of the world.
  EXPECT_EQ(world.ColliderCount(), 1);
}

// Destroys objects from inside the delivery of reports, in the deferred and the immediate way. Two
// victims matter: the second enter still has to arrive after the first has destroyed its object.
TEST_F(Triggers, ListenersMayDestroyWhatTheyTouch) {
  for (bool immediate : {false, true}) {
    SCOPED_TRACE(immediate ? "DestroyImmediate" : "Destroy");
    GameObject& w = Object("Weapon");
    Box(w, {2, 2, 2}, true);
    auto& weapon = w.AddComponent<DestroyOnEnter>();
    weapon.immediate = immediate;
    for (const char* name : {"First", "Second"}) {
      GameObject& v = Object(name);
      Sphere(v, 0.5f);
      v.AddComponent<TriggerLog>();
    }
    Steps(2);
    // A deferred destroy reports the exits as the objects go at the end of the step; an
    // immediate one at once, inside the listener's own call.
    const Lines expected = immediate
                               ? Lines{"Enter:First", "Exit:First", "Enter:Second", "Exit:Second"}
                               : Lines{"Enter:First", "Enter:Second", "Exit:First", "Exit:Second"};
    EXPECT_EQ(weapon.log, expected);
    EXPECT_EQ(engine.ActiveScene().Find("First"), nullptr);
    EXPECT_EQ(engine.ActiveScene().Find("Second"), nullptr);
    // Removes the weapon so that the next pass does not start with two of them at the origin.
    engine.DestroyImmediate(w);
  }
}

TEST_F(Triggers, UnloadingASceneMidContactIsSafe) {
  TriggerLog& gate = Gate();
  Scene& wave = engine.CreateScene("Wave");
  for (int i = 0; i < 5; ++i) {
    GameObject& v = wave.CreateObject("Visitor" + std::to_string(i));
    // Puts the five at -0.4 to 0.4 along x. With a radius of 0.3 they reach no further than 0.7,
    // so each is inside the gate after one step.
    v.transform().SetPosition({0.2f * static_cast<float>(i) - 0.4f, 0, 0});
    Sphere(v, 0.3f);
    Body(v, true, false);
    v.AddComponent<TriggerLog>();
  }
  Steps(1);
  ASSERT_EQ(gate.lines.size(), 5u);
  // The gate lives outside this scene and survives to hear the exits. The visitors are gone after
  // this call.
  engine.UnloadScene(wave);
  Steps(2);
  ASSERT_EQ(gate.lines.size(), 10u);
  // Tests how the line begins. The order in which the scene's objects go is left open.
  for (size_t i = 5; i < 10; ++i) EXPECT_EQ(gate.lines[i].rfind("Exit:Visitor", 0), 0u);
  EXPECT_EQ(world.ColliderCount(), 1);
  // The five rigidbodies belonged to the visitors, so unloading must leave none behind.
  EXPECT_EQ(world.BodyCount(), 0);
}

}  // namespace
}  // namespace physics_test

namespace physics_test {
namespace {

// Which volume meets which decides what a monster's reach notices: each pair must touch
// from the distance at which the surfaces meet, and not a little before.
enum class Shape { Sphere, Box, Box45, CapsuleY, CapsuleX, CapsuleZ, Floor };

// `direction` need not be of unit length, as the test normalises it. `touching` is measured
// between the two origins.
struct TouchCase {
  const char* name;
  Shape trigger;
  Shape other;
  Vec3 direction;  // the other is placed along this from the trigger
  float touching;  // the distance at which the surfaces meet
};

class ShapePairs : public PhysicsFixture, public ::testing::WithParamInterface<TouchCase> {
 protected:
  // The sizes here are what the distances in the case list are worked out from: half extents of 1
  // for boxes, a radius of 0.5 for spheres and capsules. Changing one means changing those
  // distances.
  void Make(GameObject& o, Shape s, bool trigger) {
    switch (s) {
      case Shape::Sphere:
        Sphere(o, 0.5f, trigger);
        break;
      case Shape::Box:
        Box(o, {2, 2, 2}, trigger);
        break;
      case Shape::Box45:
        // Turned about the vertical, the box points an edge along x, which lies sqrt(2) from the
        // centre where a face would lie 1 away.
        o.transform().SetRotation(QuatAngleAxis(45, kUp));
        Box(o, {2, 2, 2}, trigger);
        break;
      case Shape::CapsuleY:
      case Shape::CapsuleX:
      case Shape::CapsuleZ: {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.SetRadius(0.5f);
        // The height includes the round ends, so a tip is 1.5 from the centre. An upright capsule
        // and a sphere above it therefore meet at 1.5 + 0.5 = 2.
        c.SetHeight(3);
        c.SetDirection(s == Shape::CapsuleX ? 0 : s == Shape::CapsuleY ? 1 : 2);
        c.SetIsTrigger(trigger);
        break;
      }
      case Shape::Floor: {
        auto& m = o.AddComponent<MeshCollider>();
        // Two triangles make a flat 10 by 10 square through the origin. It has no thickness, so a
        // sphere above touches it at exactly its radius.
        m.SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3});
        m.SetIsTrigger(trigger);
        break;
      }
    }
  }
};

// Tries the pair 0.02 outside and then 0.02 inside the touching distance. A box and a sphere face
// to face meet at 1.5, so they must be silent at 1.52 and report at 1.48.
TEST_P(ShapePairs, TouchExactlyWhereTheirSurfacesMeet) {
  const TouchCase& c = GetParam();
  GameObject& t = Object("Trigger");
  Make(t, c.trigger, true);
  auto& log = t.AddComponent<TriggerLog>();
  GameObject& o = Object("Other", glm::normalize(c.direction) * (c.touching + 0.02f));
  Make(o, c.other, false);
  Body(o, true, false);
  Steps(1);
  EXPECT_TRUE(log.lines.empty()) << "apart by 0.02";
  o.transform().SetPosition(glm::normalize(c.direction) * (c.touching - 0.02f));
  Steps(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Enter:Other"})) << "overlapping by 0.02";
  // The same pair seen by a query from the other side.
  Collider* found[2];
  const LayerMask all = LayerMask::Everything();
  int n = 0;
  // Repeats the overlap as a query of the same shape, size and place as the other object. Capsules
  // and the turned box end here without a query.
  if (c.other == Shape::Sphere)
    n = world.OverlapSphere(o.transform().Position(), 0.5f, found, 2, all, true);
  else if (c.other == Shape::Box)
    n = world.OverlapBox(o.transform().Position(), {1, 1, 1}, QuatIdentity(), found, 2, all, true);
  else
    return;
  EXPECT_EQ(n, 2) << "itself and the trigger";
}

// The distance from the centre of a box of half extent 1 to the middle of an edge, and below it
// the distance to a corner.
const float kRoot2 = std::sqrt(2.0f);
const float kRoot3 = std::sqrt(3.0f);

// Distances add up the reach of both shapes along the direction. Two boxes on the diagonal meet at
// an offset of (2, 2, 0), a length of 2 * sqrt(2). A capsule lying along z beside a box edge meets
// it at sqrt(2) plus its radius of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapePairs,
    ::testing::Values(
        TouchCase{"SphereSphere", Shape::Sphere, Shape::Sphere, kRight, 1.0f},
        TouchCase{"BoxSphereFace", Shape::Box, Shape::Sphere, kRight, 1.5f},
        TouchCase{"BoxSphereCorner", Shape::Box, Shape::Sphere, {1, 1, 1}, kRoot3 + 0.5f},
        TouchCase{"CapsuleSphereSide", Shape::CapsuleY, Shape::Sphere, kForward, 1.0f},
        TouchCase{"CapsuleSphereEnd", Shape::CapsuleY, Shape::Sphere, kUp, 2.0f},
        TouchCase{"BoxCapsuleEnd", Shape::Box, Shape::CapsuleX, kRight, 2.5f},
        TouchCase{"BoxCapsuleAcross", Shape::Box, Shape::CapsuleZ, {1, 1, 0}, kRoot2 + 0.5f},
        TouchCase{"Box45CapsuleSide", Shape::Box45, Shape::CapsuleY, kRight, kRoot2 + 0.5f},
        TouchCase{"CapsulesSideBySide", Shape::CapsuleY, Shape::CapsuleY, kRight, 1.0f},
        TouchCase{"CapsulesCrossing", Shape::CapsuleX, Shape::CapsuleZ, kUp, 1.0f},
        TouchCase{"CapsulesEndToEnd", Shape::CapsuleX, Shape::CapsuleX, kRight, 3.0f},
        TouchCase{"BoxBox", Shape::Box, Shape::Box, kRight, 2.0f},
        TouchCase{"BoxBoxEdge", Shape::Box45, Shape::Box, kRight, 1.0f + kRoot2},
        TouchCase{"BoxBoxDiagonal", Shape::Box, Shape::Box, {1, 1, 0}, 2.0f * kRoot2},
        TouchCase{"FloorSphere", Shape::Floor, Shape::Sphere, kUp, 0.5f},
        TouchCase{"FloorBox", Shape::Floor, Shape::Box, kUp, 1.0f}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace physics_test
