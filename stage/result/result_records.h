#pragma once
// What the wave and house results hand to their screens.
#include <string>
#include <vector>

namespace dusk {

// The coin box before and after a wave's coins were added.
struct CoinBoxData {
  int previousCoinInBox = 0;
  int currentCoinInBox = 0;
  bool operator==(const CoinBoxData&) const = default;
};

struct WaveClearData {
  CoinBoxData coinBoxData;
  bool operator==(const WaveClearData&) const = default;
};

// Coins paid for the house so far (boost included) and the balance after the payment.
struct CoinEarnData {
  int amount = 0;
  int balance = 0;
  bool operator==(const CoinEarnData&) const = default;
};

// The ranking's rank-up, prepared by the ranking.
struct RankingViewParameters {
  int myRank_src = 0;
  int myRank_dst = 0;
  int score_src = 0;
  int score_dst = 0;
  float sequenceDuration = 0.0f;
  std::vector<std::string> competitors;
  bool operator==(const RankingViewParameters&) const = default;
};

struct HouseClearData {
  WaveClearData lastWaveClearData;
  RankingViewParameters rankingViewParameters;
  int coinEarnThisStage = 0;
  int currentCoinBalance = 0;
  bool rewardedAdEnabled = false;
  int star = 1;  // 1 to 3

  // Fewer than three stars may be played again.
  bool IsRetryable() const { return star < 3; }

  HouseClearData& SetWaveClearData(const WaveClearData& d) {
    lastWaveClearData = d;
    return *this;
  }
  HouseClearData& SetCoinEarn(int amount) {
    coinEarnThisStage = amount;
    return *this;
  }
  HouseClearData& SetCoinBalance(int balance) {
    currentCoinBalance = balance;
    return *this;
  }
  HouseClearData& SetRewardedAdEnabled(bool enabled) {
    rewardedAdEnabled = enabled;
    return *this;
  }
  HouseClearData& SetStar(int stars) {
    star = stars;
    return *this;
  }
  HouseClearData& SetRankingView(const RankingViewParameters& p) {
    rankingViewParameters = p;
    return *this;
  }
  bool operator==(const HouseClearData&) const = default;
};

}  // namespace dusk
