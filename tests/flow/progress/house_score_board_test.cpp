// Best stars and visitors killed per house, and the total that the ranking follows.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/store_database.h"
#include "flow/progress/house_score_board.h"
#include "tests/engine/store/store_test_support.h"

namespace dusk {

// Plays short runs of clears into a HouseScoreBoard and checks the score it keeps per house, what
// it writes to the store and what it tells the ranking. An accepted clear goes through
// RecordScore, which merges it into the house's score and saves the result under "house_scores",
// so a second board on the same store can read it back. Initialize is the step that hands the
// total to the ranking; later clears do not.
inline void PrintTo(const HouseScore& s, std::ostream* os) {
  *os << "{house " << s.houseId << ", " << s.starCount << " star(s), " << s.casualty
      << " casualties}";
}

namespace {

// Keeps every total in the order received, so a test sees both the values and how often the
// ranking was told.
class RankingRecorder final : public IRankingScoreRecorder {
 public:
  void RecordScore(int totalCasualty) override { scores.push_back(totalCasualty); }
  std::vector<int> scores;
};

std::string Stored(engine::StoreDatabase& db) {
  const nlohmann::json* json = db.SaveFiles().FindJson("house_scores");
  return json ? json->dump() : "absent";
}

TEST(HouseScoreBoardTest, KeepsTheBestStarsAndAddsUpTheCasualtiesOfEveryClear) {
  struct Clear {
    int house, stars, casualty;
  };
  struct Case {
    const char* name;
    std::vector<Clear> clears;
    std::vector<HouseScore> scores;
  };
  // Stars take the maximum and casualties the sum: 3 then 2 stars with 30 and 12 casualties give 3
  // stars and 42. The list is ordered by house id, not by first clear, so 2 comes before 7. In the
  // last case the sum would overflow an int and is held at the largest one instead.
  const Case cases[] = {
      {"FirstClear", {{4, 2, 30}}, {{4, 2, 30}}},
      {"WorseAfterBetter", {{4, 3, 30}, {4, 2, 12}}, {{4, 3, 42}}},
      {"BetterAfterWorse", {{4, 1, 30}, {4, 3, 12}}, {{4, 3, 42}}},
      {"SeveralHouses", {{7, 1, 5}, {2, 2, 8}, {7, 2, 0}}, {{2, 2, 8}, {7, 2, 5}}},
      {"CasualtiesStopAtTheLargestInt",
       {{1, 1, std::numeric_limits<int>::max() - 1}, {1, 1, 10}},
       {{1, 1, std::numeric_limits<int>::max()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::StoreDatabase db;
    HouseScoreBoard board(db.SaveFiles(), nullptr);
    board.Initialize();
    for (const Clear& clear : c.clears) board.RecordScore(clear.house, clear.stars, clear.casualty);
    EXPECT_EQ(board.GetEveryHouseScore(), c.scores);
    for (const HouseScore& score : c.scores) {
      EXPECT_TRUE(board.HaveScore(score.houseId));
      EXPECT_EQ(board.GetHouseScore(score.houseId), score);
    }
    // Saved whole after every clear: a fresh board on the same store sees the same scores.
    HouseScoreBoard reread(db.SaveFiles(), nullptr);
    // Initialize was not called on this board: asking for the scores is enough to load them.
    EXPECT_EQ(reread.GetEveryHouseScore(), c.scores);
  }
}

TEST(HouseScoreBoardTest, AHouseNeverClearedHasNoScore) {
  engine::StoreDatabase db;
  HouseScoreBoard board(db.SaveFiles(), nullptr);
  board.Initialize();
  EXPECT_FALSE(board.HaveScore(3));
  EXPECT_EQ(board.GetHouseScore(3), (HouseScore{3, 0, 0}));
  EXPECT_TRUE(board.GetEveryHouseScore().empty());
  EXPECT_EQ(board.GetTotalCasualty(), 0);
  EXPECT_EQ(Stored(db), "absent");  // reading writes nothing
}

TEST(HouseScoreBoardTest, ScoresThatNoClearCanGiveAreRefused) {
  struct Case {
    int house, stars, casualty;
  };
  // Together with the clears accepted in the other tests, these mark the limits: 1 to 3 stars,
  // casualties from 0, houses from 1.
  const Case cases[] = {{3, 0, 10}, {3, 4, 10}, {3, -1, 10}, {3, 2, -5}, {0, 2, 10}};
  engine::StoreDatabase db;
  HouseScoreBoard board(db.SaveFiles(), nullptr);
  // A score already there shows that a refusal changes nothing: merging {3, 2, -5} would have
  // given 2 stars and 2 casualties.
  board.RecordScore(3, 1, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.house << "/" << c.stars << "/" << c.casualty);
    engine::LogCapture log;
    board.RecordScore(c.house, c.stars, c.casualty);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "refused"));
    EXPECT_EQ(board.GetEveryHouseScore(), (std::vector<HouseScore>{{3, 1, 7}}));
  }
}

TEST(HouseScoreBoardTest, TheRankingHearsTheTotalOnceTheScoresAreLoadedAndTheyLastARestart) {
  engine::testing::TempDir dir;
  {
    engine::StoreDatabase db(dir.Path());
    RankingRecorder ranking;
    HouseScoreBoard board(db.SaveFiles(), &ranking);
    board.Initialize();
    EXPECT_EQ(ranking.scores, std::vector<int>{0});
    board.RecordScore(1, 3, 40);
    board.RecordScore(2, 2, 25);
    board.RecordScore(1, 1, 5);
    // 40 + 25 + 5: the casualties of the worse replay of house 1 count, though its single star
    // does not.
    EXPECT_EQ(board.GetTotalCasualty(), 70);
    // The house results hand new totals to the ranking themselves.
    EXPECT_EQ(ranking.scores, std::vector<int>{0});
  }
  engine::StoreDatabase reopened(dir.Path());
  RankingRecorder ranking;
  HouseScoreBoard board(reopened.SaveFiles(), &ranking);
  board.Initialize();
  EXPECT_EQ(ranking.scores, std::vector<int>{70});
  EXPECT_EQ(board.GetEveryHouseScore(), (std::vector<HouseScore>{{1, 3, 45}, {2, 2, 25}}));
}

TEST(HouseScoreBoardTest, ScoresThatCannotBeReadAreReportedAndKeptAsideWhenSavedOver) {
  engine::StoreDatabase db;
  // Well-formed JSON, so the store takes it; it is the board that cannot read scores from it.
  db.SaveFiles().SaveJson("house_scores", nlohmann::json::parse(R"([[1, {"stars": 3}]])"));
  engine::LogCapture log;
  HouseScoreBoard board(db.SaveFiles(), nullptr);
  board.Initialize();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "house_scores"));
  EXPECT_TRUE(board.GetEveryHouseScore().empty());
  // This save replaces the unreadable value under the same key, and the store keeps the old text
  // in setAside.
  board.RecordScore(2, 3, 1);
  EXPECT_EQ(board.GetEveryHouseScore(), (std::vector<HouseScore>{{2, 3, 1}}));
  const engine::StoreContents contents = db.Contents();
  ASSERT_EQ(contents.setAside.size(), 1u);
  EXPECT_EQ(contents.setAside[0].key, "house_scores");
  EXPECT_NE(contents.setAside[0].json.find("stars"), std::string::npos);
}

}  // namespace
}  // namespace dusk
