/*
 * Exercises a table registry kept in static state: tables go in as shared pointers, are keyed by
 * their run-time type and are listed in the order they were registered. The small tables declared
 * first give the rules something to act on: one names a dependency, one counts its loads and
 * saves, and the nested, local and template ones supply type names to shorten. Since the registry
 * and its game-running flag outlive a single test, the fixture clears them before and after each
 * one. The last test needs no registry and checks only how type names are shortened.
 */
#include "data/database_center.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/log.h"

namespace dusk {

// Table types as the game declares them: in the game's namespace, so messages show them
// without it.
class StageTable : public Database {};

class HouseTable : public Database {
 public:
  explicit HouseTable(int tag = 0) : tag(tag) {}
  std::span<const std::type_index> Dependencies() const override {
    return DatabaseDependency<StageTable>::Types();
  }
  // Tells two instances of the same type apart, so a test can see which one the registry kept.
  int tag;
};

// Counts calls instead of doing work. No test calls Load or Save itself, so a count above 0 can
// only come from the registry.
class DeckTable : public WritableDatabase {
 public:
  void Load() override { ++loads; }
  void Save() override { ++saves; }
  int loads = 0;
  int saves = 0;
};

namespace outer::inner {
class NestedTable : public Database {};
}  // namespace outer::inner

template <class A, class B>
class PairTable : public Database {};

}  // namespace dusk

namespace {

// Sits in the unnamed namespace, so its full type name has a qualifier that is no ordinary
// identifier and must be dropped too.
class LocalTable : public dusk::Database {};

using dusk::DatabaseCenter;
using engine::LogCapture;
using engine::LogLevel;

class DatabaseCenterTest : public ::testing::Test {
 protected:
  // The errors these tests provoke are checked through LogCapture, not shown.
  void SetUp() override {
    DatabaseCenter::Clear();
    engine::Log::SetStderrEnabled(false);
  }
  void TearDown() override {
    // The switch is static as well; left off, it would hide the errors of later tests in the same
    // process.
    engine::Log::SetStderrEnabled(true);
    DatabaseCenter::Clear();
  }
};

TEST_F(DatabaseCenterTest, TablesAreFoundByTheirRunTimeType) {
  auto stage = std::make_shared<dusk::StageTable>();
  std::shared_ptr<dusk::Database> house = std::make_shared<dusk::HouseTable>();
  EXPECT_TRUE(DatabaseCenter::Register(stage));
  EXPECT_TRUE(DatabaseCenter::Register(house));

  EXPECT_EQ(DatabaseCenter::Get<dusk::StageTable>(), stage.get());
  EXPECT_EQ(DatabaseCenter::Get<dusk::HouseTable>(), house.get());
  EXPECT_TRUE(DatabaseCenter::IsRegistered(typeid(dusk::HouseTable)));
  EXPECT_TRUE(DatabaseCenter::IsRegistered<dusk::StageTable>());
  // Registered as a Database pointer, but stored as what it is.
  EXPECT_FALSE(DatabaseCenter::IsRegistered<dusk::Database>());

  const auto& all = DatabaseCenter::GetAll();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], stage);
  EXPECT_EQ(all[1], house);
}

TEST_F(DatabaseCenterTest, SecondTableOfATypeIsRefusedAndTheFirstStays) {
  // Registered first so that HouseTable finds its dependency; it also accounts for one of the two
  // tables counted at the end.
  DatabaseCenter::Register(std::make_shared<dusk::StageTable>());
  auto first = std::make_shared<dusk::HouseTable>(1);
  auto second = std::make_shared<dusk::HouseTable>(2);
  ASSERT_TRUE(DatabaseCenter::Register(first));

  LogCapture log;
  EXPECT_FALSE(DatabaseCenter::Register(second));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].text, "DB of type HouseTable was already registered!");
  EXPECT_EQ(DatabaseCenter::Get<dusk::HouseTable>()->tag, 1);
  EXPECT_EQ(DatabaseCenter::GetAll().size(), 2u);
}

TEST_F(DatabaseCenterTest, WritableTableLoadsWhenRegisteredAndOnlyThen) {
  auto deck = std::make_shared<dusk::DeckTable>();
  DatabaseCenter::Register(deck);
  EXPECT_EQ(deck->loads, 1);
  EXPECT_EQ(deck->saves, 0);

  // The duplicate has to be turned away before its Load runs, or a refused table would have done
  // its loading for nothing.
  auto refused = std::make_shared<dusk::DeckTable>();
  LogCapture log;
  DatabaseCenter::Register(refused);
  EXPECT_EQ(refused->loads, 0);
  EXPECT_EQ(deck->loads, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "DB of type DeckTable was already registered!"));
}

TEST_F(DatabaseCenterTest, MissingTableIsAnErrorOnlyWhileTheGameRuns) {
  {
    // The inner scope ends this capture before the second one starts, so each sees only its own
    // half of the test.
    LogCapture log;
    EXPECT_EQ(DatabaseCenter::Get<dusk::DeckTable>(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
  }
  DatabaseCenter::SetGameRunning(true);
  LogCapture log;
  EXPECT_EQ(DatabaseCenter::Get<dusk::DeckTable>(), nullptr);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].text, "No DB of type DeckTable exists!");

  // Drops the error of the failed lookup, so the final check covers only the registration and the
  // lookup that succeeds.
  log.Clear();
  DatabaseCenter::Register(std::make_shared<dusk::DeckTable>());
  EXPECT_NE(DatabaseCenter::Get<dusk::DeckTable>(), nullptr);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DatabaseCenterTest, MissingDependenciesAreReportedWhenRegistering) {
  LogCapture log;
  auto house = std::make_shared<dusk::HouseTable>();
  // A missing dependency does not block registration: the call returns true and leaves only a
  // warning.
  EXPECT_TRUE(DatabaseCenter::Register(house));
  EXPECT_EQ(DatabaseCenter::MissingDependencies(*house),
            std::vector<std::type_index>{typeid(dusk::StageTable)});
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "HouseTable depends on StageTable"));

  // The missing list is worked out against what is registered at the time of the call, so a
  // dependency that arrives late empties it.
  DatabaseCenter::Register(std::make_shared<dusk::StageTable>());
  EXPECT_TRUE(DatabaseCenter::MissingDependencies(*house).empty());
}

TEST_F(DatabaseCenterTest, NothingIsReportedWhenDependenciesCameFirst) {
  DatabaseCenter::Register(std::make_shared<dusk::StageTable>());
  LogCapture log;
  DatabaseCenter::Register(std::make_shared<dusk::HouseTable>());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DatabaseCenterTest, NullTableIsRefused) {
  LogCapture log;
  EXPECT_FALSE(DatabaseCenter::Register(nullptr));
  EXPECT_EQ(log.Count(LogLevel::Error), 1);
  EXPECT_TRUE(DatabaseCenter::GetAll().empty());
}

TEST_F(DatabaseCenterTest, ClearForgetsEverything) {
  DatabaseCenter::Register(std::make_shared<dusk::StageTable>());
  DatabaseCenter::SetGameRunning(true);
  DatabaseCenter::Clear();
  EXPECT_TRUE(DatabaseCenter::GetAll().empty());
  EXPECT_FALSE(DatabaseCenter::IsRegistered<dusk::StageTable>());
  EXPECT_FALSE(DatabaseCenter::IsGameRunning());
}

TEST(ReadableTypeNameTest, NamesLoseTheirNamespaces) {
  struct Case {
    std::type_index type;
    std::string name;
  };
  // Namespaces must go inside template arguments too, not just at the front. The map case also
  // shows that default arguments stay, and that "int const" and "> >" keep the spelling the type
  // name arrives in.
  const std::vector<Case> cases = {
      {typeid(dusk::DeckTable), "DeckTable"},
      {typeid(dusk::outer::inner::NestedTable), "NestedTable"},
      {typeid(LocalTable), "LocalTable"},
      {typeid(dusk::PairTable<dusk::StageTable, int>), "PairTable<StageTable, int>"},
      {typeid(std::map<int, dusk::DeckTable*>),
       "map<int, DeckTable*, less<int>, allocator<pair<int const, DeckTable*> > >"},
      {typeid(int), "int"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dusk::ReadableTypeName(c.type), c.name);
  }
}

}  // namespace
