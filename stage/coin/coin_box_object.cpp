/*
 * Shows one chest look for the lives left and takes in coins. SetLife blows up the look being
 * lost, then switches icons and looks and remembers the animator that OpenChest and CloseChest
 * drive. AbsorbCoinDrop flies a coin along an arc; its landing emits on _onCoinArrived, which
 * Awake has subscribed to OnArrival for the bounce and sound, and the coin goes back to its pool a
 * little later.
 */
#include "stage/coin/coin_box_object.h"

#include "engine/core/engine.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "framework/game_events.h"
#include "stage/coin/coin_drop.h"

namespace dusk {

void CoinBoxObject::Awake() {
  engine::rx::AddTo(_onCoinArrived.Subscribe([this] { OnArrival(); }), gameObject());
  // No look until the house life says how many lives there are: an authored look left
  // showing would stand for lives the house may not have.
  for (const engine::Handle<engine::GameObject>& look : chestObjects)
    if (engine::GameObject* l = look.Get()) l->SetActive(false);
}

// Looks are stored from one life upwards, so 3 lives use index 2, while 0 lives and the initial -1
// both give null.
engine::GameObject* CoinBoxObject::CurrentLook() const {
  const int k = _currentLife - 1;
  if (k < 0 || k >= static_cast<int>(chestObjects.size())) return nullptr;
  return chestObjects[static_cast<size_t>(k)].Get();
}

void CoinBoxObject::SetLife(int life) {
  if (life < 0) life = 0;
  // The initial -1 keeps the first call from exploding anything, and gaining lives doesn't either.
  // A drop from 3 to 1 blows up only the look for 3.
  if (_currentLife >= 0 && life < _currentLife) Explode(_currentLife);
  _currentLife = life;
  for (size_t i = 0; i < lifeImages.size(); ++i)
    if (engine::GameObject* icon = lifeImages[i].Get()) icon->SetActive(static_cast<int>(i) < life);
  // Cleared first, so at 0 lives, or with a look that has no animator, opening the chest doesn't
  // drive the look just hidden.
  _currentAnimator = {};
  for (size_t k = 0; k < chestObjects.size(); ++k) {
    engine::GameObject* look = chestObjects[k].Get();
    if (!look) continue;
    const bool shown = static_cast<int>(k) == life - 1;
    look->SetActive(shown);
    if (shown)
      if (engine::Animator* a = look->GetComponentInChildren<engine::Animator>(true))
        _currentAnimator = a->HandleAs<engine::Animator>();
  }
  if (life > static_cast<int>(chestObjects.size()))
    engine::Log::Warning(engine::Format("[CoinBoxObject] {0} has no look for {1} lives.",
                                        gameObject().Name(), life));
}

void CoinBoxObject::Explode(int lostLife) {
  if (engine::render::CameraImpulseSource* shake = cameraShake.Get()) shake->GenerateImpulse();
  const int k = lostLife - 1;
  BrokenChest* broken = k >= 0 && k < static_cast<int>(brokenChestObjects.size())
                            ? brokenChestObjects[static_cast<size_t>(k)].Get()
                            : nullptr;
  if (broken) {
    broken->Boom();
  } else {
    engine::Log::Warning(
        engine::Format("[CoinBoxObject] {0} has no broken chest for the look of {1} lives.",
                       gameObject().Name(), lostLife));
  }
  PlaySFX::Play(boxBreakSfxId, transform().Position());
}

void CoinBoxObject::OpenChest() {
  if (engine::Animator* a = _currentAnimator.Get()) a->SetBool(kParamIsOpen, true);
  PlaySFX::Play(boxOpenSfxId, transform().Position());
}

void CoinBoxObject::CloseChest() {
  if (engine::Animator* a = _currentAnimator.Get()) a->SetBool(kParamIsOpen, false);
}

void CoinBoxObject::AbsorbCoinDrop(CoinDrop& coin, float duration,
                                   std::function<void(CoinDrop&)> returnToPool) {
  coin.StopFlight();
  coin.EmphasizeRenderer();
  const engine::Vec3 from = coin.transform().Position();
  const engine::Vec3 to = transform().Position();
  // The middle of the path is raised by 5: from (4, 0, 0) to a chest at the origin it passes
  // through (2, 5, 0).
  const engine::Vec3 middle = (from + to) * 0.5f + engine::Vec3(0, ABSORB_ARC_HEIGHT, 0);
  // Handles rather than references, since the coin or the chest may be gone by the time the
  // callbacks run.
  engine::Handle<CoinDrop> coinHandle = coin.HandleAs<CoinDrop>();
  engine::Handle<CoinBoxObject> self = HandleAs<CoinBoxObject>();
  engine::Tween flight =
      engine::Tweens::MovePath(coin.transform(), engine::CatmullRomPath({from, middle, to}),
                               duration)
          .SetEase(engine::Ease::InOutSine)
          .SetLink(coin.gameObject())
          .OnComplete([coinHandle, self, returnToPool = std::move(returnToPool)] {
            CoinDrop* landed = coinHandle.Get();
            CoinBoxObject* chest = self.Get();
            if (!landed || !chest) return;
            landed->HideRenderer();
            chest->_onCoinArrived.OnNext();
            // The wait of 0.5 s outlasts the 0.35 s shrink begun by HideRenderer, so the coin is
            // out of sight before the pool can hand it out again.
            engine::Tweens::DelayedCall(RETURN_TO_POOL_DELAY, [coinHandle, returnToPool] {
              if (CoinDrop* c = coinHandle.Get())
                if (returnToPool) returnToPool(*c);
            }).SetLink(chest->gameObject());
          });
  // Kept by the coin, so a new scatter or ResetForPool ends this flight too.
  coin.SetFlight(flight);
}

void CoinBoxObject::OnArrival() {
  const double now = gameObject().GetEngine().Time().time;
  // Ignored arrivals don't extend the window: with landings at 0, 0.015 and 0.025 s, the first and
  // third bounce. _reactedOnce lets the very first through whatever the clock says.
  if (_reactedOnce && now - _arrivalWindowStart < ARRIVAL_WINDOW) return;
  _reactedOnce = true;
  _arrivalWindowStart = now;
  // Completing the old punch brings the scale back to rest before it is read below; a punch cut
  // off midway would make the chest's size drift.
  _punchTween.Kill(/*complete=*/true);
  _punchTween = engine::Tweens::PunchScale(transform(), transform().LocalScale() * PUNCH_SCALE,
                                           PUNCH_TIME, PUNCH_VIBRATO, PUNCH_ELASTICITY)
                    .SetLink(gameObject());
  ++_bounces;
  PlaySFX::Play(coinGetSfxId, transform().Position());
}

}  // namespace dusk
