#pragma once
// What the house results tell the persistent progress about a cleared house.
namespace dusk {

// Moves the frontier on when the frontier house is cleared.
class IProgressRecorder {
 public:
  virtual ~IProgressRecorder() = default;
  virtual void RecordHouseClear(int houseId) = 0;
};

// The ranking follows the total of visitors killed over every house.
class IRankingScoreRecorder {
 public:
  virtual ~IRankingScoreRecorder() = default;
  virtual void RecordScore(int totalCasualty) = 0;
};

}  // namespace dusk
