#pragma once
// The little bounce a counter gives when its number changes: its parent's scale is punched,
// so the frame around the number bounces with it. A bounce still running is completed first,
// so quick changes never leave the counter scaled up.
#include "engine/core/object.h"
#include "engine/tween/tweens.h"

namespace dusk {

inline constexpr float COUNTER_BOUNCE_PUNCH = 0.3f;
inline constexpr float COUNTER_BOUNCE_DURATION = 0.2f;
inline constexpr int COUNTER_BOUNCE_VIBRATO = 10;
inline constexpr float COUNTER_BOUNCE_ELASTICITY = 1.0f;

inline void BounceCounter(engine::Tween& running, engine::Transform& text) {
  running.Kill(true);
  engine::Transform& target = text.Parent() ? *text.Parent() : text;
  running = engine::Tweens::PunchScale(target, engine::Vec3(COUNTER_BOUNCE_PUNCH),
                                       COUNTER_BOUNCE_DURATION, COUNTER_BOUNCE_VIBRATO,
                                       COUNTER_BOUNCE_ELASTICITY)
                .SetLink(target.gameObject());
}

}  // namespace dusk
