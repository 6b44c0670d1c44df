#pragma once
// Interstitials are only ever asked for through this interface, so the pacing (a session timer
// in front of the advertisement manager's own) lives in one place.

namespace dusk {

class IInterstitialAdsPlayer {
 public:
  virtual ~IInterstitialAdsPlayer() = default;
  // Shows an interstitial if the player's own pacing allows; otherwise does nothing.
  virtual void Play() = 0;
};

}  // namespace dusk
