#pragma once
// What the house results need from the persistent scores and the ranking, as small
// interfaces on the house's side: the house scene never depends on the persistent services
// themselves, which plug in through these.
#include "stage/result/result_records.h"

namespace dusk {

// The best stars and the visitors killed per house.
class IHouseScoreRecorder {
 public:
  virtual ~IHouseScoreRecorder() = default;
  virtual void RecordScore(int houseId, int starCount, int casualty) = 0;
  // Visitors killed over every house.
  virtual int GetTotalCasualty() const = 0;
};

// The ranking follows the total of visitors killed and prepares the rank-up shown on the
// house-clear screen.
class IHouseClearRanking {
 public:
  virtual ~IHouseClearRanking() = default;
  virtual void RecordScore(int totalCasualty) = 0;
  virtual RankingViewParameters GetRankingViewParameters() const = 0;
};

// Any score board with the two calls above serves, without this header naming it.
template <class Board>
class HouseScoreRecorderAdapter final : public IHouseScoreRecorder {
 public:
  // `board` must outlive the adapter.
  explicit HouseScoreRecorderAdapter(Board& board) : _board(board) {}
  void RecordScore(int houseId, int starCount, int casualty) override {
    _board.RecordScore(houseId, starCount, casualty);
  }
  int GetTotalCasualty() const override { return _board.GetTotalCasualty(); }

 private:
  Board& _board;
};

}  // namespace dusk
