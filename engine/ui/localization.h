#pragma once
// Translated texts. Terms ("Stage/UI/bonusHouse") name texts; each language's terms live in
// resources/Localization/<code>.json:
//
//   {"language": "English", "terms": {"Stage/UI/bonusHouse": "BONUS HOUSE",
//                                     "Stage/UI": {"wave": "WAVE {wave_id}"}}}
//
// Nested objects join their keys with "/", so both spellings above name the same kind of
// term. English is always loaded and is the fallback: a term missing in the current language
// shows its English text, and a term missing in English too shows the term itself (logged
// once per term, so a screen that redraws it every frame does not flood the log).
//
// Parameters fill placeholders: "{house_id}" by name and "{0}" by position in the list. A
// placeholder without a parameter stays as it stands.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/resources/archive.h"

namespace engine::ui {

struct TextParameter {
  std::string name;
  std::string value;
  bool operator==(const TextParameter&) const = default;
  void Serialize(Archive& ar) {
    ar.Field("name", name);
    ar.Field("value", value);
  }
};

using TextParameters = std::vector<TextParameter>;

class Localization final : public EngineService {
 public:
  static constexpr const char* kFallbackLanguage = "en";
  static constexpr const char* kFolder = "Localization";

  // Loads English, then the system's language when it is another one and has terms.
  explicit Localization(Engine& engine);
  static Localization& Of(Engine& engine) { return engine.Service<Localization>(); }

  // The device's language as a two-letter code from the locale ("de_DE.UTF-8" -> "de"),
  // English when it cannot be told.
  static std::string SystemLanguage();
  // Makes `code` the current language, loading its terms. False (with a warning, keeping
  // the current language) when there are none for it or its file is malformed.
  bool SetLanguage(std::string_view code);
  const std::string& Language() const { return _language; }

  // Terms of a language from parsed JSON instead of a file (tools, tests). False with
  // `error` set when it has no "terms" object; entries that are not texts are skipped with
  // a warning.
  bool LoadTerms(std::string_view code, const nlohmann::json& content, std::string_view source,
                 std::string* error = nullptr);

  bool HasTerm(std::string_view term) const;
  // The text of `term` in the current language, else English, else the term itself.
  std::string Translate(std::string_view term) const;
  std::string Translate(std::string_view term, const TextParameters& parameters) const;
  static std::string ApplyParameters(std::string_view text, const TextParameters& parameters);

  // Changes whenever a language is switched or terms are loaded; texts translate again then.
  uint64_t Version() const { return _version; }

 private:
  using Table = std::unordered_map<std::string, std::string>;
  bool LoadLanguageFile(const std::string& code, std::string* error);
  const std::string* Find(std::string_view term) const;

  std::unordered_map<std::string, Table> _tables;
  std::string _language = kFallbackLanguage;
  uint64_t _version = 1;
  mutable std::unordered_set<std::string> _reportedMissing;
};

}  // namespace engine::ui
