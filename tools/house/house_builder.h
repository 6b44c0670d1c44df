#pragma once
// Turns the page a designer writes about a house (its rooms and storeys, the stairs and ramps
// between them, walls, slots per wave, the paths the visitors run, the exit, the waves and the
// optional walkway, portal and gate) into the house scene the game loads. The parts every
// house shares (play controller, phases, cameras, lights, coin box) come from a shell scene
// object, so a description stays a page long.
//
// A description, all lengths in metres, points as [x, z] on the floor below them:
//   {"scene": "House_3", "storeyHeight": 1.5, "light": {"day": "#FFF4E0", "night": "#2E3A6B"},
//    "rooms": [{"name": "Hall", "storey": 0, "from": [-2, -4], "to": [4, 4]}, ...],
//    "links": [{"kind": "stairs" | "ramp", "from": [4, 0], "to": [7, 0], "width": 2,
//               "fromStorey": 0, "toStorey": 1}],
//    "walls": [{"name": "HallNorth", "from": [-2, 4], "to": [4, 4], "storey": 0}],
//    "paths": {"Main": [[-1, 0], [3, 2], [9, 0]]},
//    "exit": {"at": [12, 0], "size": [2, 7]},
//    "slots": [[{"at": [3, -1.6]}, {"wall": "HallNorth", "along": 0.5}], ...],  // group per wave
//    "tutorialSlot": "WallSlot1_1",  // where the tutorials point; the first slot by default
//    "waves": [{"cards": 2, "visitors": [{"kind": "basic", "count": 3, "path": "Main"}]}, ...],
//    "walkway": {"from": [5, 0], "to": [7, 0], "width": 1.6, "speed": 2},
//    "portal": {"entrance": [-1, 2.5], "exit": [10, 3], "paths": ["PortalA", "PortalB"]},
//    "gate": {"at": [9.5, -2.5], "multiplier": 2, "length": 3, "facing": 90}}
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dusk::tools {

struct HouseBuild {
  nlohmann::ordered_json scene;  // a list of root objects
  nlohmann::ordered_json light;  // the light colours the scene names, when the page gives them
  std::string sceneName;
  std::string lightPath;  // resource path of `light`, empty when the page names none
  std::vector<std::string> errors;
  bool Ok() const { return errors.empty(); }
};

// The visitor template a kind of the page names ("basic" -> "Visitors/Visitor_Basic"), or
// empty for a kind the game does not have.
std::string VisitorTemplateFor(std::string_view kind, int tier);

// `shell` is the shared house root object; `source` names the page in messages.
HouseBuild BuildHouse(const nlohmann::json& description, const nlohmann::json& shell,
                      std::string_view source);

// A harder tier of a visitor template: every hit-point maximum of the tree (the visitor's own
// and those of the children it splits into) times `hpScale`, rounded up, every coin reward
// times `rewardScale`, rounded to the nearest coin (at least the old value), and every running
// speed times `speedScale`. Later houses take their visitors from higher tiers, so they cost
// more to hold and pay more. A visitors page ({"kinds": ["Basic", ...], "tiers": [{"tier": 2,
// "hp": 1.5, "reward": 1.5, "speed": 1.1}]}) says which tiers exist.
nlohmann::ordered_json BuildVisitorTier(const nlohmann::ordered_json& base, float hpScale,
                                        float rewardScale, std::string_view name,
                                        float speedScale = 1.0f);

}  // namespace dusk::tools
