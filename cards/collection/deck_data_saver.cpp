/*
 * Passes the card collection to and from the save-file store under a single record name, which
 * Save, Load and Reset share.
 */
#include "cards/collection/deck_data_saver.h"

#include "data/stored_keys.h"
#include "engine/store/save_file_store.h"

namespace dusk {

DeckData DeckDataSaver::FreshDeckData() {
  DeckData data;
  data.cardOpenPoint = savefile::DECK_DATA_DEFAULT_CARD_OPEN_POINT;
  data.unlockedIds.insert(savefile::DECK_DATA_DEFAULT_UNLOCKED_IDS.begin(),
                          savefile::DECK_DATA_DEFAULT_UNLOCKED_IDS.end());
  return data;
}

void DeckDataSaver::Save(const DeckData& data) { _store.Save(savefile::DECK_DATA.name, data); }

DeckData DeckDataSaver::Load() {
  // The fresh collection is the fallback the store is given along with the record name.
  DeckData data = _store.Load(savefile::DECK_DATA.name, FreshDeckData());
  // The set drops duplicates, so several cards of one kind unlock it once.
  data.unlockedIds.insert(data.deckList.begin(), data.deckList.end());
  return data;
}

void DeckDataSaver::Reset() { _store.Delete(savefile::DECK_DATA.name); }

}  // namespace dusk
