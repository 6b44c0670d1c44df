// Dragging a hand card over a small house with a finger: placing, snapping, the merge hint,
// merging, and every drop that must give the card back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/deployment_test_scene.h"

namespace deploytest {
namespace {

using Strings = std::vector<std::string>;

class Drag : public DeploymentScene {};

TEST_F(Drag, ACardDroppedOnAFreeSlotPlaysItAndPlacesItsMonsterThere) {
  DragCardTo(ScreenOf(*floorB));

  auto* placed = dynamic_cast<dusk::Monster*>(floorB->Deployed());
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->Id(), kBed);
  EXPECT_EQ(placed->Level(), 1);
  EXPECT_TRUE(placed->IsPlaced());
  EXPECT_EQ(placed->gameObject().transform().Position(), floorB->transform().Position());
  ASSERT_EQ(monsterManager->GetDeployedMonsters(kBed).size(), 1u);
  EXPECT_EQ(deck.calls, Strings{"UseCard 7"});
  EXPECT_EQ(card->looks, (Strings{"Hold", "Release"}));
  EXPECT_EQ(trail.names,
            (Strings{"BeginDragMonsterCard 1101", "VibrationPeek", "MonsterDeployed"}));
  EXPECT_FALSE(handler->IsDragging());
  EXPECT_EQ(scene.Find("Canvas/DragItem"), nullptr);
  EXPECT_EQ(MonstersInScene(), 1);
  // The slots return to their default look once the monster stands.
  EXPECT_EQ(floorA->GetEmphasizeType(), dusk::DragPoint::EmphasizeType::None);
}

TEST_F(Drag, WhileCarriedTheMonsterFollowsTheFingerAndSnapsOntoSlotsThatTakeIt) {
  const Vec3 ground{-1.2f, 0, -1.5f};
  PickUpAndCarry({ScreenOf(ground)});
  ASSERT_TRUE(handler->IsDragging());
  dusk::IPlaceableMonster* monster = handler->DraggingMonster();
  ASSERT_NE(monster, nullptr);
  EXPECT_EQ(card->looks, Strings{"Hold"});
  // Slots of the card's place type light up, the others dim.
  EXPECT_EQ(floorA->GetEmphasizeType(), dusk::DragPoint::EmphasizeType::Emphasized);
  EXPECT_EQ(wall->GetEmphasizeType(), dusk::DragPoint::EmphasizeType::Ignored);
  const Vec3 at = monster->MonsterObject().transform().Position();
  const Vec3 offset = monster->DragPositionOffset();
  EXPECT_NEAR(at.x, ground.x + offset.x, 1e-3f);
  EXPECT_NEAR(at.y, ground.y + offset.y, 1e-3f);
  EXPECT_NEAR(at.z, ground.z + offset.z, 1e-3f);
  EXPECT_EQ(handler->SnappedDragPoint(), nullptr);

  Send(engine::input::PointerKind::Move, ScreenOf(*floorC));
  EXPECT_EQ(handler->SnappedDragPoint(), floorC);
  EXPECT_EQ(monster->MonsterObject().transform().Position(), floorC->transform().Position());
  EXPECT_FALSE(handler->IsMergeHintShown());

  // Over the wall slot a floor monster does not snap: it follows the finger again.
  Send(engine::input::PointerKind::Move, ScreenOf(*wall));
  EXPECT_EQ(handler->SnappedDragPoint(), nullptr);
  EXPECT_NE(monster->MonsterObject().transform().Position(), wall->transform().Position());
  LetGo(ScreenOf(*floorC));
  EXPECT_EQ(floorC->Deployed(), monster);
}

// Every drop that has no slot able to take the monster: the monster goes, no card is played,
// whatever stood on the slot stays, and the slots return to their default look.
struct CancelCase {
  const char* name;
  int cardKind;
  int placedKind;   // 0: the slot is left free
  int placedLevel;
  bool onWall;      // drop on the wall slot instead of the middle floor slot
  bool offSlots;    // drop on bare floor
};

class DropThatCancels : public DeploymentScene, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DropThatCancels, GivesTheCardBackAndLeavesTheHouseAsItWas) {
  const CancelCase& c = GetParam();
  card->monsterId = c.cardKind;
  dusk::Monster* before = c.placedKind ? &PlaceOn(*floorB, c.placedKind, c.placedLevel) : nullptr;
  const int monstersBefore = MonstersInScene();
  const Vec2 drop = c.offSlots ? ScreenOf(Vec3{-1.2f, 0, -1.5f})
                               : ScreenOf(c.onWall ? *wall : *floorB);
  DragCardTo(drop);
  e.Frame();

  EXPECT_TRUE(deck.calls.empty());
  EXPECT_EQ(trail.names.back(), "CancelDragMonsterCard");
  EXPECT_FALSE(trail.Has("MonsterDeployed"));
  EXPECT_EQ(MonstersInScene(), monstersBefore);
  EXPECT_EQ(floorB->Deployed(), before);
  EXPECT_TRUE(wall->IsFree());
  for (dusk::DragPoint* slot : {floorA, floorB, floorC, wall})
    EXPECT_EQ(slot->GetEmphasizeType(), dusk::DragPoint::EmphasizeType::None);
  EXPECT_EQ(card->looks, (Strings{"Hold", "Release"}));
  EXPECT_FALSE(handler->IsDragging());
  EXPECT_FALSE(handler->IsMergeHintShown());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropThatCancels,
    ::testing::Values(CancelCase{"FloorCardOnAWallSlot", kBed, 0, 1, true, false},
                      CancelCase{"WallCardOnAFloorSlot", kRing, 0, 1, false, false},
                      CancelCase{"OnAMonsterOfAnotherKind", kBed, kCarpet, 1, false, false},
                      CancelCase{"OnAMonsterOfTheTopMergeLevel", kBed, kBed, 3, false, false},
                      CancelCase{"OnBareFloor", kBed, 0, 1, false, true}),
    [](const ::testing::TestParamInfo<CancelCase>& p) { return p.param.name; });

TEST_F(Drag, ACardOfTheSameKindMergesIntoThePlacedMonsterAndPlaysOneCard) {
  PlaceOn(*floorB, kBed, 1);
  PickUpAndCarry({ScreenOf(*floorB)});
  dusk::IPlaceableMonster* dragged = handler->DraggingMonster();
  ASSERT_NE(dragged, nullptr);
  // Where it would merge, the dragged monster hides and the slot shows the hint.
  EXPECT_TRUE(handler->IsMergeHintShown());
  EXPECT_FALSE(dragged->MonsterObject().transform().Find("Visual")->gameObject().ActiveSelf());
  LetGo(ScreenOf(*floorB));

  auto* merged = dynamic_cast<dusk::Monster*>(floorB->Deployed());
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->Id(), kBed);
  EXPECT_EQ(merged->Level(), 2);
  EXPECT_EQ(deck.calls, Strings{"UseCard 7"});
  EXPECT_EQ(trail.names, (Strings{"BeginDragMonsterCard 1101", "MonsterMerged 1101",
                                  "VibrationPeek", "MonsterDeployed"}));
  EXPECT_FALSE(handler->IsMergeHintShown());
  e.Frame();
  EXPECT_EQ(MonstersInScene(), 1);
  ASSERT_EQ(monsterManager->GetDeployedMonsters(kBed).size(), 1u);
  EXPECT_EQ(monsterManager->GetDeployedMonsters(kBed)[0], merged);
}

TEST_F(Drag, LeavingAMergeSlotEndsTheHintAndShowsTheMonsterAgain) {
  PlaceOn(*floorB, kBed, 1);
  PickUpAndCarry({ScreenOf(*floorB)});
  dusk::IPlaceableMonster* dragged = handler->DraggingMonster();
  ASSERT_TRUE(handler->IsMergeHintShown());
  engine::GameObject& visual = dragged->MonsterObject().transform().Find("Visual")->gameObject();

  // On to a free slot: it stands there, plainly seen.
  Send(engine::input::PointerKind::Move, ScreenOf(*floorC));
  EXPECT_FALSE(handler->IsMergeHintShown());
  EXPECT_TRUE(visual.ActiveSelf());
  EXPECT_EQ(handler->SnappedDragPoint(), floorC);
  // Back to the merge slot, then over the wall slot, which cannot take it: no hint of a merge
  // that a drop there would not make, and the monster is seen again.
  Send(engine::input::PointerKind::Move, ScreenOf(*floorB));
  EXPECT_TRUE(handler->IsMergeHintShown());
  Send(engine::input::PointerKind::Move, ScreenOf(*wall));
  EXPECT_FALSE(handler->IsMergeHintShown());
  EXPECT_TRUE(visual.ActiveSelf());
  LetGo(ScreenOf(*wall));
  EXPECT_EQ(trail.names.back(), "CancelDragMonsterCard");
}

TEST_F(Drag, AWallMonsterFacesOutOfTheWallItIsPlacedOn) {
  card->monsterId = kRing;
  DragCardTo(ScreenOf(*wall));
  auto* placed = dynamic_cast<dusk::Monster*>(wall->Deployed());
  ASSERT_NE(placed, nullptr);
  const Vec3 forward = placed->gameObject().transform().Forward();
  const Vec3 out = wall->transform().Up();
  EXPECT_NEAR(forward.x, out.x, 1e-4f);
  EXPECT_NEAR(forward.y, out.y, 1e-4f);
  EXPECT_NEAR(forward.z, out.z, 1e-4f);
}

TEST_F(Drag, ACardThatGoesAwayUnderTheFingerCancelsItsDrag) {
  PickUpAndCarry({ScreenOf(*floorA)});
  ASSERT_TRUE(handler->IsDragging());
  card->gameObject().SetActive(false);
  e.Frame();
  EXPECT_EQ(MonstersInScene(), 0);
  EXPECT_EQ(trail.names.back(), "CancelDragMonsterCard");
  EXPECT_TRUE(deck.calls.empty());
  EXPECT_TRUE(floorA->IsFree());
}

TEST_F(Drag, ASecondFingerCannotPickUpAnotherCardWhileOneIsCarried) {
  // A second card beside the first.
  engine::GameObject& other = scene.CreateObject("Card2", &scene.Find("Canvas")->transform());
  auto& rect = other.AddComponent<engine::ui::RectTransform>();
  rect.anchorMin = rect.anchorMax = {0.5f, 0};
  rect.pivot = {0.5f, 0};
  rect.anchoredPosition = {180, 20};
  rect.sizeDelta = {140, 190};
  other.AddComponent<engine::ui::Image>();
  TestCard& second = other.AddComponent<TestCard>();
  second.cardId = 8;
  other.AddComponent<dusk::DragHandler_Monster>().Bind(services);
  e.Frame();
  const engine::ui::UiRect& r = rect.ScreenRect();
  const Vec2 secondAt = (r.min + r.max) * 0.5f;

  PickUpAndCarry({ScreenOf(*floorA)});
  auto& input = e.Service<engine::input::Input>();
  input.InjectPointer({engine::input::PointerKind::Down, 1, secondAt});
  e.Frame();
  input.InjectPointer({engine::input::PointerKind::Move, 1, ScreenOf(*floorC)});
  e.Frame();
  input.InjectPointer({engine::input::PointerKind::Up, 1, ScreenOf(*floorC)});
  e.Frame();
  LetGo(ScreenOf(*floorA));

  EXPECT_TRUE(second.looks.empty());
  EXPECT_TRUE(floorC->IsFree());
  EXPECT_NE(floorA->Deployed(), nullptr);
  EXPECT_EQ(deck.calls, Strings{"UseCard 7"});
  // Once the first card is down, the second can be carried.
  input.InjectPointer({engine::input::PointerKind::Down, 1, secondAt});
  e.Frame();
  input.InjectPointer({engine::input::PointerKind::Move, 1, ScreenOf(*floorC)});
  e.Frame();
  input.InjectPointer({engine::input::PointerKind::Up, 1, ScreenOf(*floorC)});
  e.Frame();
  EXPECT_NE(floorC->Deployed(), nullptr);
  EXPECT_EQ(deck.calls, (Strings{"UseCard 7", "UseCard 8"}));
}

TEST_F(Drag, ACardOfAKindWithoutTemplatesStaysInTheHand) {
  card->monsterId = 4242;
  DragCardTo(ScreenOf(*floorA));
  EXPECT_FALSE(trail.Has("BeginDragMonsterCard 4242"));
  EXPECT_TRUE(deck.calls.empty());
  EXPECT_TRUE(floorA->IsFree());
  EXPECT_TRUE(card->looks.empty());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
}

TEST_F(Drag, MergePointersMarkThePlacedMonstersTheCardCouldMergeInto) {
  dusk::Monster& low = PlaceOn(*floorA, kBed, 1);
  PlaceOn(*floorB, kBed, 3);    // the top level: nothing to merge into
  PlaceOn(*floorC, kCarpet, 1);  // another kind
  PickUpAndCarry({ScreenOf(Vec3{-1.2f, 0, -1.5f})});
  ASSERT_EQ(pointers->PointerCount(), 1);
  const engine::GameObject* pointer = pointers->Pointers()[0].Get();
  EXPECT_EQ(pointer->Name(), "Effect 6");
  EXPECT_EQ(pointer->transform().Position(), low.HeadPoint().Position());

  LetGo(ScreenOf(Vec3{-1.2f, 0, -1.5f}));  // cancelled
  EXPECT_EQ(pointers->PointerCount(), 0);
  PickUpAndCarry({ScreenOf(*floorA)});
  EXPECT_EQ(pointers->PointerCount(), 1);
  LetGo(ScreenOf(*floorA));  // merged and placed
  EXPECT_EQ(pointers->PointerCount(), 0);
}

}  // namespace
}  // namespace deploytest
