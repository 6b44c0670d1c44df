/*
 * Keeps one flat table of terms per language and looks texts up in the current one, then in
 * English. LoadLanguageFile checks the code, reads the JSON and hands it to LoadTerms, which
 * flattens it through Collect and replaces that language's table. Translate goes through Find and
 * falls back to the term itself; the overload with parameters then fills the placeholders. Loading
 * terms and switching language both raise _version, by which users of the texts can tell that
 * theirs are stale.
 */
#include "engine/ui/localization.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"

namespace engine::ui {

namespace {

// Flattens nested groups into "Group/Sub/term" keys.
void Collect(const nlohmann::json& node, const std::string& prefix, std::string_view source,
             std::unordered_map<std::string, std::string>& out) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string key = prefix.empty() ? it.key() : prefix + "/" + it.key();
    if (it->is_string()) {
      // Nested and joined spellings can give the same key; the entry visited later then replaces
      // the earlier one.
      out[key] = it->get<std::string>();
    } else if (it->is_object()) {
      Collect(*it, key, source, out);
    } else {
      Log::Warning(Format("[Localization] {0}: term \"{1}\" is not a text ({2}); skipped", source,
                          key, it->type_name()));
    }
  }
}

// The code becomes the last part of a resource path, so separators and dots are refused: "pt-BR"
// passes, "a/b" does not. The cast to unsigned char matters because std::isalnum is undefined for
// negative values.
bool IsLanguageCode(std::string_view code) {
  if (code.size() < 2 || code.size() > 8) return false;
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

Localization::Localization(Engine& /*engine*/) {
  std::string error;
  if (!LoadLanguageFile(kFallbackLanguage, &error)) {
    // Without English every text shows its term, which is still readable; say so once.
    Log::Warning(Format("[Localization] no English terms: {0}; texts show their terms", error));
    // Creates an empty table, so a later SetLanguage back to English finds one and does not try
    // the file again.
    _tables[kFallbackLanguage];
  }
  const std::string system = SystemLanguage();
  if (system != kFallbackLanguage) {
    if (LoadLanguageFile(system, &error)) {
      // No step of _version is needed here, as LoadTerms has just raised it.
      _language = system;
    } else {
      Log::Info(
          Format("[Localization] no terms for the system language \"{0}\" ({1}); using "
                 "English",
                 system, error));
    }
  }
}

// Takes the first variable that yields a usable code, in the order listed; unset and empty ones
// are passed over.
std::string Localization::SystemLanguage() {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string_view v(value);
    // LANGUAGE may list several ("de:en"); the first one counts.
    v = v.substr(0, v.find(':'));
    const size_t end = v.find_first_of("_.@-");
    std::string code(v.substr(0, end));
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "C.UTF-8" is cut to "c", which names no language, so the next variable gets its turn.
    if (code == "c" || code == "posix" || code.empty()) continue;
    if (code.size() >= 2 && code.size() <= 3) return code;
  }
  return kFallbackLanguage;
}

// Checks the code before building a path from it. A missing file and a malformed one give
// different errors, and neither touches the tables.
bool Localization::LoadLanguageFile(const std::string& code, std::string* error) {
  if (!IsLanguageCode(code)) {
    if (error) *error = Format("\"{0}\" is not a language code", code);
    return false;
  }
  const std::string path = std::string(kFolder) + "/" + code;
  if (Resources::Resolve(path).empty()) {
    if (error) *error = Format("there is no {0}.json in the resources", path);
    return false;
  }
  std::string parseError;
  std::optional<nlohmann::json> json = Resources::LoadJson(path, &parseError);
  if (!json) {
    if (error) *error = parseError;
    return false;
  }
  return LoadTerms(code, *json, path, error);
}

bool Localization::LoadTerms(std::string_view code, const nlohmann::json& content,
                             std::string_view source, std::string* error) {
  if (!content.is_object() || !content.contains("terms") || !content["terms"].is_object()) {
    if (error) *error = Format("{0}: no \"terms\" object", source);
    return false;
  }
  Table table;
  // Collected aside and then moved in, so loading a language again replaces its terms as a whole
  // rather than merging them.
  Collect(content["terms"], "", source, table);
  _tables[std::string(code)] = std::move(table);
  ++_version;
  return true;
}

bool Localization::SetLanguage(std::string_view code) {
  const std::string c(code);
  // Choosing the current language again leaves _version alone, so nobody translates anew for
  // nothing.
  if (c == _language) return true;
  // A table already present, from a file or from LoadTerms, is used as it is. On failure _language
  // is still untouched.
  if (!_tables.count(c)) {
    std::string error;
    if (!LoadLanguageFile(c, &error)) {
      Log::Warning(Format("[Localization] cannot switch to \"{0}\": {1}; staying with \"{2}\"", c,
                          error, _language));
      return false;
    }
  }
  _language = c;
  ++_version;
  return true;
}

// The pointer leads into a table and holds only until that language is loaded again; Translate
// copies the text at once.
const std::string* Localization::Find(std::string_view term) const {
  const std::string key(term);
  auto lookIn = [&](const std::string& code) -> const std::string* {
    auto table = _tables.find(code);
    if (table == _tables.end()) return nullptr;
    auto it = table->second.find(key);
    return it == table->second.end() ? nullptr : &it->second;
  };
  if (const std::string* text = lookIn(_language)) return text;
  // When English is current it has just been searched, so a second look would find nothing new.
  return _language == kFallbackLanguage ? nullptr : lookIn(kFallbackLanguage);
}

bool Localization::HasTerm(std::string_view term) const { return Find(term) != nullptr; }

std::string Localization::Translate(std::string_view term) const {
  if (const std::string* text = Find(term)) return *text;
  // The insertion succeeds only the first time, which limits the warning to one per term, even
  // across language switches. An empty term returns empty without a warning.
  if (!term.empty() && _reportedMissing.insert(std::string(term)).second) {
    Log::Warning(
        Format("[Localization] no text for the term \"{0}\" in \"{1}\" or English; "
               "showing the term",
               term, _language));
  }
  return std::string(term);
}

std::string Localization::Translate(std::string_view term, const TextParameters& parameters) const {
  return ApplyParameters(Translate(term), parameters);
}

// Copies the text in one pass, replacing placeholders as it meets them. With wave_id = 3, "WAVE
// {wave_id}" copies "WAVE ", appends "3" and goes on after the closing brace. Inserted values are
// not scanned again, so braces inside them stay as they are.
std::string Localization::ApplyParameters(std::string_view text, const TextParameters& parameters) {
  if (parameters.empty() || text.find('{') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open + 1);
    // A brace that is never closed ends the search; the append after the loop copies the rest
    // unchanged.
    if (close == std::string_view::npos) break;
    out.append(text, i, open - i);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const std::string* value = nullptr;
    // At most five digits count as a position, which keeps std::stoul within range. Longer digit
    // strings are looked up as names.
    bool number = !name.empty() && name.size() < 6;
    for (char c : name) number = number && std::isdigit(static_cast<unsigned char>(c));
    if (number) {
      const size_t index = static_cast<size_t>(std::stoul(std::string(name)));
      // A position past the end leaves the value null, so "{2}" with two parameters stays in the
      // text.
      if (index < parameters.size()) value = &parameters[index].value;
    } else {
      // With duplicate names the first parameter wins.
      for (const TextParameter& p : parameters) {
        if (p.name == name) {
          value = &p.value;
          break;
        }
      }
    }
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // Not ours: keep the brace and read on after it, so "{{house_id}" still fills.
      out += '{';
      i = open + 1;
    }
  }
  out.append(text, i, std::string_view::npos);
  return out;
}

}  // namespace engine::ui
