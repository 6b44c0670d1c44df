#pragma once
// Coin pictures flying across the interface into the coin display, which counts up as they
// land. A payout is split into pictures of 5 coins, or into 60 pictures for a big one; the
// last picture always carries the exact final balance.
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/resources/archive.h"
#include "engine/resources/template_ref.h"
#include "engine/rx/rx.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "stage/coin/coin_interfaces.h"

namespace dusk {

class CoinUI;

struct CoinFlightPlan {
  int pictures = 0;
  int step = 0;  // coins each picture adds
  bool operator==(const CoinFlightPlan&) const = default;
};

class CoinConveyor final : public engine::Component {
 public:
  static constexpr int POOL_SIZE = 30;
  static constexpr int COINS_PER_PICTURE = 5;
  // Up to this many coins fly in pictures of 5; more fly as 60 pictures.
  static constexpr int SMALL_PAYOUT_MAX = 304;
  static constexpr int BIG_PAYOUT_PICTURES = 60;
  static constexpr float FLIGHT_DURATION = 0.6f;
  static constexpr float FLIGHT_DURATION_STEP = 0.01f;  // each later picture a little slower
  static constexpr float SIDEWAYS_MAX = 250;            // canvas units
  static constexpr int PATH_RESOLUTION = 10;
  static constexpr float SFX_MIN_INTERVAL = 0.02f;  // seconds between two landing sounds

  static CoinFlightPlan PlanFlight(int coinFrom, int coinTo);

  // By the persistent scene's composition root: fills the pool. The display defaults to the
  // authored one.
  void Initialize(ICoinUI* coinUI = nullptr);

  // From a place of the interface. Returns how many pictures fly.
  int Play(const engine::ui::RectTransform& coinSource, int coinFrom, int coinTo);
  // One picture from a scene object's place on the screen, landing with `coinResult`.
  void Play(const engine::Transform& worldCoinSource, int coinResult, float duration);

  engine::rx::Observable<engine::rx::Unit> OnArrival() const { return _onArrival.AsObservable(); }
  int FlyingCount() const { return _flying; }
  int PooledCount() const { return static_cast<int>(_pool.size()); }
  // Pictures made so far, pooled or flying.
  int PictureCount() const { return _made; }
  int LandingSoundsPlayed() const { return _soundsPlayed; }

  void Serialize(engine::Archive& ar) {
    ar.Field("coinTemplate", _coinTemplate);
    ar.Field("canvas", _canvas);
    ar.Field("camera", _camera);
    ar.Field("coinUI", _coinUIComponent);
    ar.Field("getCoinSfxId", _getCoinSfxId);
  }

 private:
  engine::ui::RectTransform* TakePicture();
  void ReturnPicture(engine::ui::RectTransform& picture);
  engine::ui::RectTransform* MakePicture();
  // Screen pixels to this conveyor's own units around its pivot; false when it cannot tell.
  bool ToLocal(const engine::Vec2& screen, engine::Vec2& local) const;
  bool TargetPoint(engine::Vec2& local) const;
  void Fly(const engine::Vec2& start, const engine::Vec2& target, int value, float duration);
  void Land(engine::ui::RectTransform& picture, int value);

  engine::TemplateRef _coinTemplate;
  engine::Handle<engine::ui::Canvas> _canvas;
  engine::Handle<engine::render::Camera> _camera;
  engine::Handle<CoinUI> _coinUIComponent;
  int _getCoinSfxId = 0;

  ICoinUI* _coinUI = nullptr;
  bool _initialized = false;
  std::vector<engine::Handle<engine::GameObject>> _pool;
  int _made = 0;
  int _flying = 0;
  double _lastSoundTime = -1;
  int _soundsPlayed = 0;
  engine::rx::Subject<engine::rx::Unit> _onArrival;
};

}  // namespace dusk
