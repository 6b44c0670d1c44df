// Looking components up by an interface they implement: the remembered casts must give
// exactly what dynamic_cast gives, however the types are laid out.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"

using namespace engine;

namespace {

class IHurtable {
 public:
  virtual ~IHurtable() = default;
  virtual int Hurt() const = 0;
};

class ICounted {
 public:
  virtual ~ICounted() = default;
  int counted = 7;
};

// The interface after the component: the cast must move the pointer.
class HurtableAfter final : public Component, public IHurtable {
 public:
  int Hurt() const override { return 1; }
};
// The interface first: the component part is the one that moves.
class HurtableBefore final : public IHurtable, public Component {
 public:
  int Hurt() const override { return 2; }
};
// Two interfaces and a chain of component types.
class Middle : public Component, public ICounted {};
class HurtableDeep final : public Middle, public IHurtable {
 public:
  int Hurt() const override { return 3; }
};
class NotHurtable final : public Component {};

template <class T>
T* Dynamic(Component* c) {
  return dynamic_cast<T*>(c);
}

TEST(ComponentCast, InterfacesAndBasesAreFoundAsDynamicCastFindsThem) {
  Engine e;
  GameObject& obj = e.CreateObject("Mixed");
  std::vector<Component*> parts = {&obj.AddComponent<NotHurtable>(),
                                   &obj.AddComponent<HurtableAfter>(),
                                   &obj.AddComponent<HurtableBefore>(),
                                   &obj.AddComponent<HurtableDeep>()};
  // Twice: the first answer is worked out, the second remembered.
  for (int pass = 0; pass < 2; ++pass) {
    for (Component* c : parts) {
      EXPECT_EQ(c->As<IHurtable>(), Dynamic<IHurtable>(c)) << "pass " << pass;
      EXPECT_EQ(c->As<ICounted>(), Dynamic<ICounted>(c)) << "pass " << pass;
      EXPECT_EQ(c->As<Middle>(), Dynamic<Middle>(c)) << "pass " << pass;
      EXPECT_EQ(c->As<HurtableBefore>(), Dynamic<HurtableBefore>(c)) << "pass " << pass;
    }
  }
  std::vector<IHurtable*> found = obj.GetComponents<IHurtable>();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0]->Hurt(), 1);
  EXPECT_EQ(found[1]->Hurt(), 2);
  EXPECT_EQ(found[2]->Hurt(), 3);
  EXPECT_EQ(obj.GetComponent<ICounted>()->counted, 7);
}

TEST(ComponentCast, ARememberedAnswerHoldsForEveryObjectOfTheType) {
  // Many objects of each type, looked up through the scene: every answer points into its own
  // object, none into the one that was asked first.
  Engine e;
  GameObject& root = e.CreateObject("Root");
  std::vector<HurtableDeep*> deep;
  std::vector<HurtableBefore*> before;
  for (int i = 0; i < 20; ++i) {
    GameObject& child = e.CreateObject("Child", &root.transform());
    child.AddComponent<NotHurtable>();
    deep.push_back(&child.AddComponent<HurtableDeep>());
    if (i % 2 == 0) before.push_back(&child.AddComponent<HurtableBefore>());
  }
  std::vector<IHurtable*> hurtables = root.GetComponentsInChildren<IHurtable>();
  ASSERT_EQ(hurtables.size(), deep.size() + before.size());
  size_t d = 0;
  size_t b = 0;
  for (size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(hurtables[d + b], static_cast<IHurtable*>(deep[d]));
    ++d;
    if (i % 2 == 0) {
      EXPECT_EQ(hurtables[d + b], static_cast<IHurtable*>(before[b]));
      ++b;
    }
  }
  std::vector<ICounted*> counted = e.FindObjectsOfType<ICounted>();
  ASSERT_EQ(counted.size(), deep.size());
  for (size_t i = 0; i < deep.size(); ++i) EXPECT_EQ(counted[i], static_cast<ICounted*>(deep[i]));
}

TEST(ComponentCast, AComponentNotYetOnAnObjectIsStillCastCorrectly) {
  auto loose = std::make_unique<HurtableBefore>();
  EXPECT_FALSE(loose->IsAttached());
  EXPECT_EQ(loose->As<IHurtable>(), static_cast<IHurtable*>(loose.get()));
  EXPECT_EQ(loose->As<ICounted>(), nullptr);
}

TEST(ComponentCast, SearchesBelowAnInactiveObjectFindNothingUnlessAskedTo) {
  Engine e;
  GameObject& root = e.CreateObject("Root");
  GameObject& off = e.CreateObject("Off", &root.transform());
  GameObject& below = e.CreateObject("Below", &off.transform());
  auto& hidden = below.AddComponent<HurtableAfter>();
  off.SetActive(false);
  EXPECT_TRUE(root.GetComponentsInChildren<IHurtable>().empty());
  EXPECT_EQ(root.GetComponentInChildren<IHurtable>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<IHurtable>(true), &hidden);
  off.SetActive(true);
  EXPECT_EQ(root.GetComponentInChildren<IHurtable>(), &hidden);
  // Asked from below the switched-off part, the answer is the same as from above it.
  off.SetActive(false);
  EXPECT_TRUE(below.GetComponentsInChildren<IHurtable>().empty());
}

}  // namespace
