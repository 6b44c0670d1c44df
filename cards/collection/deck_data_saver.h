#pragma once
// Where the card collection is kept between runs.
#include "cards/collection/deck_data.h"

namespace engine {
class SaveFileStore;
}

namespace dusk {

class IDeckDataSaver {
 public:
  virtual ~IDeckDataSaver() = default;
  virtual void Save(const DeckData& data) = 0;
  // The saved collection, or on a first start one holding only the first monster kind. Owning
  // a card of a kind means owning the kind, so every kind in the deck list comes back unlocked.
  virtual DeckData Load() = 0;
  // Forgets the saved collection.
  virtual void Reset() = 0;
};

// Keeps the collection in the save-file store under "deck_data", one write per change. A
// saved record that cannot be read loads as a first start; the store keeps the unreadable one
// and sets it aside when the next change is saved over it.
class DeckDataSaver final : public IDeckDataSaver {
 public:
  explicit DeckDataSaver(engine::SaveFileStore& store) : _store(store) {}

  void Save(const DeckData& data) override;
  DeckData Load() override;
  void Reset() override;

  // What a first start begins with.
  static DeckData FreshDeckData();

 private:
  engine::SaveFileStore& _store;
};

}  // namespace dusk
