/*
 * Turns a gain in coins into pictures that fly to the coin display and make it count up. Both Play
 * overloads convert source and display into points in the conveyor's own space and pass them to
 * Fly, which tweens a pooled picture along a curve. When the tween completes, Land returns the
 * picture, updates the display and emits the arrival. Initialize must run first, because it
 * chooses the display.
 */
#include "stage/ui/coin_conveyor.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/tween/tweens.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "framework/game_events.h"
#include "stage/ui/coin_ui.h"

namespace dusk {

// Whole-number division drops a remainder, which Play makes good by landing the last picture with
// the final balance. A gain of 12 gives 2 pictures of 5, and the leftover 2 arrive with the
// second. Both 304 and 305 give 60 pictures of 5, so the two rules meet without a jump; 1000 gives
// 60 of 16.
CoinFlightPlan CoinConveyor::PlanFlight(int coinFrom, int coinTo) {
  const int diff = coinTo - coinFrom;
  if (diff <= 0) return {};
  if (diff < COINS_PER_PICTURE) return {};
  if (diff <= SMALL_PAYOUT_MAX) return {diff / COINS_PER_PICTURE, COINS_PER_PICTURE};
  return {BIG_PAYOUT_PICTURES, diff / BIG_PAYOUT_PICTURES};
}

void CoinConveyor::Initialize(ICoinUI* coinUI) {
  // A display passed in wins over the authored one. A later call can change the display, but the
  // pool is filled only once.
  _coinUI = coinUI ? coinUI : static_cast<ICoinUI*>(_coinUIComponent.Get());
  if (!_coinUI) engine::Log::Warning("[CoinConveyor] No coin display: coins fly to nowhere.");
  if (_initialized) return;
  _initialized = true;
  if (!_coinTemplate)
    engine::Log::Warning(
        "[CoinConveyor] No coin picture template; plain round pictures stand in for it.");
  for (int i = 0; i < POOL_SIZE; ++i)
    if (engine::ui::RectTransform* picture = MakePicture()) ReturnPicture(*picture);
}

engine::ui::RectTransform* CoinConveyor::MakePicture() {
  engine::GameObject* obj = nullptr;
  if (_coinTemplate) obj = _coinTemplate.Instantiate(&transform());
  if (!obj) {
    obj = &gameObject().GetEngine().CreateObject("CoinPicture", &transform());
    engine::ui::Image& image = obj->AddComponent<engine::ui::Image>();
    image.color = engine::Color(1.0f, 0.8f, 0.2f, 1.0f);
    image.cornerRadius = 20;
    // Coins in flight must not swallow clicks meant for the controls beneath them.
    image.raycastTarget = false;
    obj->GetComponent<engine::ui::RectTransform>()->sizeDelta = {40, 40};
  }
  engine::ui::RectTransform* rect = engine::ui::FindRectTransform(*obj);
  if (!rect) rect = &obj->AddComponent<engine::ui::RectTransform>();
  ++_made;
  return rect;
}

engine::ui::RectTransform* CoinConveyor::TakePicture() {
  // A pooled picture may have been destroyed in the meantime, so dead handles are discarded until
  // a live one turns up.
  while (!_pool.empty()) {
    engine::Handle<engine::GameObject> handle = _pool.back();
    _pool.pop_back();
    if (engine::GameObject* obj = handle.Get())
      if (engine::ui::RectTransform* rect = engine::ui::FindRectTransform(*obj)) return rect;
  }
  // A big payout flies more pictures at once than the pool holds: the pool grows for good.
  return MakePicture();
}

void CoinConveyor::ReturnPicture(engine::ui::RectTransform& picture) {
  picture.gameObject().SetActive(false);
  _pool.push_back(picture.gameObject().GetHandle());
}

bool CoinConveyor::ToLocal(const engine::Vec2& screen, engine::Vec2& local) const {
  const engine::ui::RectTransform* self = engine::ui::FindRectTransform(gameObject());
  // Without a finished layout there is no rectangle to convert against.
  if (!self || !self->IsResolved()) return false;
  return self->ScreenToLocal(screen, local);
}

// Goes through screen space, so the display need not share a parent with the conveyor.
bool CoinConveyor::TargetPoint(engine::Vec2& local) const {
  if (!_coinUI) return false;
  const engine::ui::RectTransform* target =
      engine::ui::FindRectTransform(_coinUI->CoinTransform().gameObject());
  if (!target || !target->IsResolved()) return false;
  return ToLocal(target->ScreenRect().Center(), local);
}

int CoinConveyor::Play(const engine::ui::RectTransform& coinSource, int coinFrom, int coinTo) {
  const CoinFlightPlan plan = PlanFlight(coinFrom, coinTo);
  if (plan.pictures == 0) return 0;
  // Places are read from this frame's layout, which a screen just shown has not had yet.
  engine::ui::Canvas::ForceUpdateCanvases(gameObject().GetEngine());
  engine::Vec2 start{0, 0};
  engine::Vec2 target{0, 0};
  // If either end has no place, the display takes the final balance directly. No picture lands, so
  // OnArrival does not emit.
  if (!coinSource.IsResolved() || !ToLocal(coinSource.ScreenRect().Center(), start) ||
      !TargetPoint(target)) {
    engine::Log::Warning(engine::Format(
        "[CoinConveyor] {0} or the coin display is not on screen; the display jumps to {1}.",
        coinSource.gameObject().Name(), coinTo));
    if (_coinUI) _coinUI->UpdateCoinText(coinTo);
    return 0;
  }
  int value = coinFrom;
  for (int i = 1; i <= plan.pictures; ++i) {
    // All pictures set off together and the growing duration spreads their landings: 0.6 s for the
    // first, 1.19 s for the sixtieth. The picture with the exact balance must be the slowest,
    // since the display keeps the value that lands last.
    const float duration = FLIGHT_DURATION + FLIGHT_DURATION_STEP * static_cast<float>(i - 1);
    Fly(start, target, i == plan.pictures ? coinTo : value, duration);
    value += plan.step;
  }
  return plan.pictures;
}

void CoinConveyor::Play(const engine::Transform& worldCoinSource, int coinResult, float duration) {
  engine::render::Camera* camera = _camera.Get();
  if (!camera) camera = engine::render::Camera::Main(gameObject().GetEngine());
  engine::ui::Canvas::ForceUpdateCanvases(gameObject().GetEngine());
  engine::Vec2 start{0, 0};
  engine::Vec2 target{0, 0};
  bool placed = camera != nullptr && TargetPoint(target);
  if (placed) {
    const engine::Vec3 screen = engine::ui::WorldToScreenPoint(*camera, worldCoinSource.Position());
    // A point behind the camera also projects to screen coordinates, so only a positive depth
    // counts as visible.
    placed = screen.z > 0 && ToLocal(engine::Vec2(screen.x, screen.y), start);
  }
  if (!placed) {
    if (_coinUI) _coinUI->UpdateCoinText(coinResult);
    return;
  }
  Fly(start, target, coinResult, duration);
}

void CoinConveyor::Fly(const engine::Vec2& start, const engine::Vec2& target, int value,
                       float duration) {
  engine::ui::RectTransform* picture = TakePicture();
  if (!picture) return;
  const engine::ui::RectTransform* self = engine::ui::FindRectTransform(gameObject());
  const engine::Vec2 pivot = self ? self->pivot : engine::Vec2(0.5f, 0.5f);
  // Anchored on this conveyor's pivot, a picture's anchored position is in the same local
  // units as the start and the target.
  picture->SetAnchors(pivot, pivot);
  picture->anchoredPosition = start;
  picture->transform().SetLocalScale(engine::Vec3(1));
  // Drawn over its siblings, and still inactive until its place and scale are reset, so a reused
  // picture never shows where it last landed.
  picture->transform().SetAsLastSibling();
  picture->gameObject().SetActive(true);

  const engine::Vec2 line = target - start;
  const float length = std::sqrt(line.x * line.x + line.y * line.y);
  // The curve bows through a middle point shifted along the line's normal. From (0, 0) to (300,
  // 400) the normal is (-0.8, 0.6), so a shift of 250 moves the middle from (150, 200) to (-50,
  // 350). If the two ends coincide the normal is zero, which avoids dividing by zero.
  const engine::Vec2 side =
      length > 1e-4f ? engine::Vec2(-line.y, line.x) / length : engine::Vec2(0);
  const engine::Vec2 middle =
      (start + target) * 0.5f + side * engine::Random::Range(-SIDEWAYS_MAX, SIDEWAYS_MAX);
  engine::CatmullRomPath path(
      {engine::Vec3(start, 0), engine::Vec3(middle, 0), engine::Vec3(target, 0)}, PATH_RESOLUTION);
  ++_flying;
  // The callbacks hold handles, not pointers, because the picture or the conveyor may be destroyed
  // before the tween ends.
  engine::Handle<engine::ui::RectTransform> handle = picture->HandleAs<engine::ui::RectTransform>();
  engine::Tweens::Path(
      [handle](engine::Vec3 p) {
        if (engine::ui::RectTransform* rect = handle.Get()) rect->anchoredPosition = {p.x, p.y};
      },
      std::move(path), duration)
      .SetEase(engine::Ease::InQuad)
      .SetLink(picture->gameObject())
      .OnComplete([self = HandleAs<CoinConveyor>(), handle, value] {
        CoinConveyor* conveyor = self.Get();
        engine::ui::RectTransform* rect = handle.Get();
        if (conveyor && rect) conveyor->Land(*rect, value);
      })
      .OnKill([self = HandleAs<CoinConveyor>()] {
        // Killed with its picture or completed: either way it no longer flies.
        if (CoinConveyor* conveyor = self.Get(); conveyor && conveyor->_flying > 0)
          --conveyor->_flying;
      });
}

void CoinConveyor::Land(engine::ui::RectTransform& picture, int value) {
  ReturnPicture(picture);
  if (_coinUI) _coinUI->UpdateCoinText(value);
  _onArrival.OnNext(engine::rx::Unit{});
  const double now = gameObject().GetEngine().Time().unscaledTime;
  // Landings of one payout are timed 0.01 s apart, closer than the 0.02 s allowed between sounds,
  // so some are silent. A negative last time means no sound has played yet.
  if (_getCoinSfxId != 0 && (_lastSoundTime < 0 || now - _lastSoundTime >= SFX_MIN_INTERVAL)) {
    _lastSoundTime = now;
    ++_soundsPlayed;
    PlaySFX::Play(_getCoinSfxId, picture.transform().Position());
  }
}

}  // namespace dusk
