#pragma once
// Every record the game publishes on the event bus. Records are plain data, made fresh for
// each publication and not kept by the publisher. References to scene objects and services
// (a visitor, a parent transform, the world map, a gacha result) are plain pointers: they
// are valid while the event is being delivered, and a listener that wants to keep one must
// take a handle or a copy of its own.
#include <span>
#include <string>

#include "engine/core/math.h"
#include "framework/event_bus.h"
#include "framework/shared_types.h"

namespace engine {
class Transform;
}  // namespace engine

namespace dusk {

class Visitor;
class IWorldMap;
struct MonsterGachaPurchaseResult;

// ---------------------------------------------------------------- house flow

// A wave has been set up (the first wave, after a wave clear, after a reset).
struct LevelStart : Event {
  int house = 0;
  int wave = 0;
};

struct WaveFail : Event {
  int house = 0;
  int wave = 0;  // the wave that was lost
};

struct WaveClear : Event {
  int house = 0;
  int wave = 0;
  int lifeLost = 0;  // lives lost during this wave
};

struct HouseClear : Event {
  int house = 0;
  int wave = 0;           // the last wave
  int lifeLost = 0;       // lives lost during the last wave
  int totalLifeLost = 0;  // 3 minus the lives left
};

// The player chose to retry the house on the house-clear screen.
struct HouseRestart : Event {
  int house = 0;
};

// The player left the house with the world-map button.
struct HouseCancel : Event {
  int house = 0;
  int wave = 0;
};

struct ClickStageReset : Event {};
struct HuntingPhaseStart : Event {};
struct HuntingPhaseEnd : Event {};
struct DeployUIStart : Event {};
struct NewMonsterIntroductionClosed : Event {};

// ---------------------------------------------------------------- cards, deck and deployment

struct MonsterCardPlayed : Event {
  int playableCountLeft = 0;  // cards that may still be played in this wave
};

// A monster (new or merged) has been placed on a slot.
struct MonsterDeployed : Event {};

struct MonsterMerged : Event {
  int monsterId = 0;        // of the merged result
  std::string monsterName;  // the scene-object name of the merged monster
};

struct MonsterSelected : Event {
  int selectedMonsterId = 0;
};

// A removed monster's card went back to the deck.
struct MonsterRemoved : Event {
  int monsterId = 0;
};

struct BeginDragMonsterCard : Event {
  LocatePlaceType locatePlaceType = LocatePlaceType::Floor;
  int monsterId = 0;
};

// A drag ended without a slot that accepts the monster.
struct CancelDragMonsterCard : Event {};

struct ShuffleHand : Event {};

// ---------------------------------------------------------------- visitors

struct VisitorKilled : Event {
  Visitor* visitor = nullptr;
};

// ---------------------------------------------------------------- progress, coins, gacha

struct CurrencyBalanceUpdated : Event {
  CurrencyType currencyType = CurrencyType::Coin;
  int balance = 0;   // after the change
  int variance = 0;  // signed change
  int actionId = 0;
  int itemId = 0;
};

struct MonsterLevelUp : Event {
  int monsterId = 0;
  int monsterLevel = 0;  // the new level
  int usedCard = 0;      // cards spent
  int leftCard = 0;      // cards left
};

struct MonsterCollectionOpen : Event {};
struct MonsterGachaOpen : Event {};
struct MonsterGachaClosed : Event {};

// A gacha run has been made and its results recorded.
struct RunMonsterGacha : Event {};

struct MonsterGachaComplete : Event {
  const MonsterGachaPurchaseResult* result = nullptr;
};

// ---------------------------------------------------------------- world map, advertisements

struct EnterWorldMap : Event {
  int frontierHouseId = 0;
};

// The world-map scene is composed; its map is ready to be initialised.
struct WorldMapReady : Event {
  IWorldMap* worldMap = nullptr;
};

struct InterstitialAdPlayed : Event {};

// ---------------------------------------------------------------- effects, sounds, haptics

struct PlayFX : Event {
  int effectId = 0;
  engine::Transform* parent = nullptr;  // none: the effect stands at the top level
  engine::Vec3 position{0, 0, 0};       // world space
  bool includeSFX = false;

  static void Play(int effectId, const engine::Vec3& position, engine::Transform* parent,
                   bool includeSFX);
};

struct PlaySFX : Event {
  int sfxId = 0;
  engine::Transform* parent = nullptr;
  engine::Vec3 position{0, 0, 0};  // world space

  static void Play(int sfxId, const engine::Vec3& position, engine::Transform* parent = nullptr);
  // Plays one of the ids, each as likely; an empty list plays nothing and says so.
  static void Play(std::span<const int> sfxIds, const engine::Vec3& position,
                   engine::Transform* parent = nullptr);
};

// A monster snapped onto a slot.
struct VibrationPeek : Event {};
// The house turned dark at the start of hunting.
struct VibrationPop : Event {};

}  // namespace dusk
