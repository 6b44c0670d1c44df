#pragma once
// The panel that presents the monster a house has just unlocked: its card, and either one
// button to close it or (from house 6 on) an advertisement button beside an OK button. The
// monster is already the player's; watching the advertisement only closes the panel.
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/resources/archive.h"
#include "engine/routine/routine_runner.h"
#include "engine/rx/rx.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "services/rewarded_ad_adapter.h"
#include "stage/ui/monster_card_ui_data.h"
#include "stage/ui/ui_animation.h"

namespace dusk {

// The card shown on the panel.
class NewMonsterCardView final : public engine::Component {
 public:
  void Fill(int monsterId, const MonsterCardUIData& data, int cardLevel, int power);

  int MonsterId() const { return _monsterId; }
  int CardLevel() const { return _cardLevel; }

  void Serialize(engine::Archive& ar) {
    ar.Field("nameText", _nameText);
    ar.Field("portrait", _portrait);
    ar.Field("cardImage", _cardImage);
    ar.Field("wallMarker", _wallMarker);
    ar.Field("floorMarker", _floorMarker);
    ar.Field("lockedObject", _lockedObject);
    ar.Field("powerText", _powerText);
    ar.Field("levelText", _levelText);
  }

 private:
  engine::Handle<engine::ui::Text> _nameText;
  engine::Handle<engine::ui::Image> _portrait;
  engine::Handle<engine::ui::Image> _cardImage;
  engine::Handle<engine::GameObject> _wallMarker;
  engine::Handle<engine::GameObject> _floorMarker;
  engine::Handle<engine::GameObject> _lockedObject;
  engine::Handle<engine::ui::Text> _powerText;
  engine::Handle<engine::ui::Text> _levelText;
  int _monsterId = 0;
  int _cardLevel = 1;
};

class NewMonsterIntroduction final : public engine::Component {
 public:
  static constexpr int RV_PLACEMENT_ID = 3003;
  static constexpr const char* RV_PLACEMENT = "rv_new_monster";
  static constexpr const char* kIntroState = "Intro";
  static constexpr int CARD_LEVEL = 1;

  struct Collaborators {
    const IMonsterCardUIDataProvider* cardData = nullptr;
    IRewardedAdAdapter* rewardedAds = nullptr;
    // The card system's power of a kind at the player's level.
    std::function<int(int monsterId)> monsterPower;
  };

  // By the house scene's composition root, before the first Play.
  void Setup(const Collaborators& collaborators);

  engine::rx::Observable<engine::rx::Unit> OnComplete() const { return _onComplete.AsObservable(); }

  void Play(int monsterId, bool useFakeRV);

  bool IsOpen() const { return _open; }
  bool IsWaitingForAd() const { return _waitingForAd; }
  bool ShowsAdVariant() const;
  engine::ui::Button* AdButton() const { return _adButton.Get(); }
  engine::ui::Button* OkButton() const { return _okButton.Get(); }
  engine::ui::Button* PlainButton() const { return _plainButton.Get(); }
  NewMonsterCardView* CardView() const { return _cardView.Get(); }

  void Awake() override;
  void OnDestroy() override;
  void Serialize(engine::Archive& ar) {
    ar.Field("panel", _panel);
    ar.Field("adGroup", _adGroup);
    ar.Field("plainGroup", _plainGroup);
    ar.Field("adButton", _adButton);
    ar.Field("okButton", _okButton);
    ar.Field("plainButton", _plainButton);
    ar.Field("cardView", _cardView);
    ar.Field("introAnimator", _introAnimator);
  }

 private:
  engine::Routine WatchAdvertisement();
  void SetButtonsInteractable(bool interactable);
  void Complete();

  engine::Handle<engine::GameObject> _panel;
  engine::Handle<engine::GameObject> _adGroup;
  engine::Handle<engine::GameObject> _plainGroup;
  engine::Handle<engine::ui::Button> _adButton;
  engine::Handle<engine::ui::Button> _okButton;
  engine::Handle<engine::ui::Button> _plainButton;
  engine::Handle<NewMonsterCardView> _cardView;
  engine::Handle<engine::Animator> _introAnimator;

  Collaborators _c;
  engine::rx::Subject<engine::rx::Unit> _onComplete;
  bool _open = false;
  bool _waitingForAd = false;
  engine::RoutineHandle _adRoutine;
};

}  // namespace dusk
