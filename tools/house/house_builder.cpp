/*
 * Turns a house page, a JSON plan of rooms, links, walls, paths, waves and slots, into the scene
 * the game loads. The page is first read into plain structs, and the build ends there if anything
 * was wrong, because the later steps rely on paths having two points and standing on floors. After
 * that a copy of the shell is configured and the generated branches are added to it in a fixed
 * order, since some steps leave behind what later ones read. Mistakes are gathered as messages, so
 * one run can report several, while a JSON value of the wrong type ends the build with a single
 * message.
 */
#include "tools/house/house_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "engine/core/format.h"
#include "engine/core/math.h"

namespace dusk::tools {

namespace {

using json = nlohmann::json;
using ojson = nlohmann::ordered_json;
using engine::Format;

constexpr float kPi = 3.14159265358979f;
constexpr int kLayerRoad = 8;
constexpr int kLayerDragPoint = 10;
// Visitors climb at most 0.4 m in one step; stairs keep well under it.
constexpr float kStepRise = 0.25f;
// Shared by the drawn walls, the navigation blocks and the distance at which slots and pictures
// hang, so these move together when it changes.
constexpr float kWallThickness = 0.2f;
// Used when a wall gives no "height". A wall's height changes how it looks; the navigation block
// that stops visitors is 2.5 m tall whatever the page says.
constexpr float kWallHeight = 1.8f;
// Wall slots hang at about the height of a visitor's head.
constexpr float kWallSlotHeight = 1.4f;
// Slots take boxes 0.9 m across.
constexpr float kSlotSpacing = 0.9f;

// A point or a direction on the plan, in metres. Its axes are the world's x and z; heights come
// from the storeys and links instead.
struct P2 {
  float x = 0, z = 0;
};

P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.z - b.z}; }
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.z + b.z}; }
P2 operator*(P2 a, float k) { return {a.x * k, a.z * k}; }
float Length(P2 a) { return std::sqrt(a.x * a.x + a.z * a.z); }
// A direction with no length becomes +z, so two points on the same spot give a usable heading and
// not a division by zero.
P2 Normalised(P2 a) {
  float l = Length(a);
  return l > 1e-6f ? P2{a.x / l, a.z / l} : P2{0, 1};
}
// Degrees about the vertical axis that turn +z onto `d`.
float YawOf(P2 d) { return std::atan2(d.x, d.z) * 180.0f / kPi; }

// Thousandths, so 2.3336 becomes 2.334. Most of the noise of float arithmetic goes this way, which
// matters because built scenes are compared as text.
float Round(float v) { return std::round(v * 1000.0f) / 1000.0f; }
ojson V3(float x, float y, float z) { return ojson::array({Round(x), Round(y), Round(z)}); }
ojson V2(float x, float y) { return ojson::array({Round(x), Round(y)}); }

ojson Object(const std::string& name) { return ojson{{"name", name}}; }
// Without fields the key is left out altogether, so a component that takes its defaults is written
// as its type alone.
ojson Component(const std::string& type, ojson fields = nullptr) {
  ojson c{{"type", type}};
  if (!fields.is_null()) c["fields"] = std::move(fields);
  return c;
}
// Points at whatever carries this "id", an object such as a wave or a single component such as a
// slot's renderer. The id has to be written on the target separately.
ojson Ref(const std::string& id) { return ojson{{"ref", id}}; }
// Replaces the whole transform. A shell object placed with a position alone therefore loses any
// rotation or scale it had before.
void Place(ojson& obj, ojson position, ojson rotation = nullptr, ojson scale = nullptr) {
  ojson t{{"position", std::move(position)}};
  if (!rotation.is_null()) t["rotation"] = std::move(rotation);
  if (!scale.is_null()) t["scale"] = std::move(scale);
  obj["transform"] = std::move(t);
}
// Appending can move the array's elements, so a pointer to a sibling taken earlier must not be
// used after this call.
void AddChild(ojson& parent, ojson child) {
  if (!parent.contains("children")) parent["children"] = ojson::array();
  parent["children"].push_back(std::move(child));
}
void AddComponent(ojson& obj, ojson component) {
  if (!obj.contains("components")) obj["components"] = ojson::array();
  obj["components"].push_back(std::move(component));
}
// The shadow flag is written just when it turns shadows off; otherwise the renderer's own default
// holds.
ojson Look(const std::string& mesh, ojson material, bool shadows = true) {
  ojson renderer{{"material", std::move(material)}};
  if (!shadows) renderer["castShadows"] = false;
  return ojson::array({Component("MeshFilter", {{"mesh", mesh}}),
                       Component("MeshRenderer", std::move(renderer))});
}
ojson LookObject(const std::string& name, const std::string& mesh, ojson material,
                 ojson position, ojson rotation, ojson scale, bool shadows = true) {
  ojson o = Object(name);
  Place(o, std::move(position), std::move(rotation), std::move(scale));
  o["components"] = Look(mesh, std::move(material), shadows);
  return o;
}
ojson Material(const std::string& colour, const std::string& texture = {}) {
  ojson m{{"baseColor", colour}};
  if (!texture.empty()) m["texture"] = texture;
  return m;
}
ojson Glow(const std::string& colour) {
  return ojson{{"baseColor", colour}, {"transparent", true}, {"unlit", true}};
}

// A rectangle of floor on one storey. ReadRooms sorts the corners, so x0 is never above x1 nor z0
// above z1, and Contains relies on that.
struct Room {
  std::string name;
  int storey = 0;
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  // The edges count as inside, so a point on the border of two touching rooms belongs to both.
  bool Contains(P2 p, float margin = 0.0f) const {
    return p.x >= x0 - margin && p.x <= x1 + margin && p.z >= z0 - margin && p.z <= z1 + margin;
  }
};

// A stair or ramp between two plan points. y0 is the height at `from` and y1 the height at `to`,
// so a link drawn from the top down has y0 above y1.
struct Link {
  std::string name;
  bool ramp = false;
  P2 from, to;
  float width = 2;
  float y0 = 0, y1 = 0;
  // Where along the link `p` lies (0 at `from`, 1 at `to`), or nothing when off it.
  std::optional<float> Along(P2 p) const {
    P2 d = to - from;
    float len = Length(d);
    // A link without length has no direction to measure along, and dividing by its length would
    // give no number.
    if (len < 1e-4f) return std::nullopt;
    P2 u = d * (1.0f / len);
    P2 rel = p - from;
    // `s` is the distance walked along the link and `side` the distance from its middle line. For
    // stairs from (6, 0) to (9, 0), 2 m wide, the point (7.5, 0) gives s = 1.5 and side = 0, so
    // 0.5; the point (7.5, -2.5) is 2.5 m to the side and off the stairs.
    float s = rel.x * u.x + rel.z * u.z;
    float side = -rel.x * u.z + rel.z * u.x;
    // Five centimetres of slack on each edge let a point drawn right at the foot or head of a link
    // count as on it. The clamp below then keeps such a point from rising above or sinking below
    // the link's ends.
    if (s < -0.05f || s > len + 0.05f || std::fabs(side) > width / 2 + 0.05f) return std::nullopt;
    return std::clamp(s / len, 0.0f, 1.0f);
  }
};

// `hasSlot` is set while the slots are built and read afterwards by WallImages, so that no picture
// hangs behind a slot.
struct Wall {
  std::string name;
  P2 from, to;
  int storey = 0;
  float height = kWallHeight;
  bool hasSlot = false;
};

// Builds one house and is then spent, since Build moves the result out. It keeps references to the
// page and the shell, which must outlive it; the source name is copied.
class Builder {
 public:
  Builder(const json& page, const json& shell, std::string_view source)
      : _page(page), _shell(shell), _source(source) {}

  HouseBuild Build() {
    _out.sceneName = _page.value("scene", std::string());
    if (_out.sceneName.empty()) Error("the page names no \"scene\"");
    // Must be known before the links are read, because their end heights and the steepness check
    // are worked out from it.
    _storeyHeight = _page.value("storeyHeight", 1.5f);
    // A shipped house is played by the player alone: monsters on slots without cards or a box
    // that kills visitors would make its balance a lie.
    if (_page.contains("standIns"))
      Error("\"standIns\" are not built any more: a house is held by the player's own cards");
    ReadRooms();
    ReadLinks();
    ReadWalls();
    // Comes after rooms and links, because each path point is checked against the floors those two
    // give.
    ReadPaths();
    // The steps below take the first two points of a path without looking, so a page that failed
    // so far must not reach them. Errors found from here on no longer stop the build: the result
    // then holds both a scene and errors, and the caller has to ask Ok().
    if (!_out.Ok()) return std::move(_out);

    if (!_shell.is_object()) {
      Error("the shell is not a house root object");
      return std::move(_out);
    }
    // A copy, so the caller's shell stays as it was and can serve the next house.
    ojson root = _shell;
    if (!root.contains("children")) root["children"] = ojson::array();
    // Runs first because it also works out the centre and extent of the house, which the wall
    // sides and the ground need.
    Configure(root);
    AddChild(root, FloorPlan());
    AddChild(root, Roads());
    AddChild(root, PathsObject());
    if (_page.contains("walkway")) AddChild(root, WalkwayObject(_page["walkway"]));
    if (_page.contains("portal")) AddChild(root, PortalObject(_page["portal"]));
    if (_page.contains("gate")) AddChild(root, GateObject(_page["gate"]));
    AddChild(root, Waves());
    // Leaves the glow of the exit behind for AddLook, so it has to come before it.
    AddExit(root);
    // Marks the walls that carry slots, so it has to come before the pictures below are hung.
    AddChild(root, Slots());
    // The shell keeps a place for the pictures, which the lights fade in.
    for (ojson& child : root["children"])
      if (child.value("id", std::string()) == "walls") child["children"] = WallImages()["children"];
    AddLook(root);
    // A scene is an array of root objects; a house has just this one.
    _out.scene = ojson::array({std::move(root)});
    return std::move(_out);
  }

 private:
  void Error(std::string message) { _out.errors.push_back(Format("{0}: {1}", _source, message)); }

  // A missing key reaches this as null and is reported in the same words as a malformed one. [3,
  // "2"] and [1, 2, 3] are both refused.
  std::optional<P2> Point(const json& j, const std::string& what) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
      Error(Format("{0} is not a point [x, z]", what));
      return std::nullopt;
    }
    return P2{j[0].get<float>(), j[1].get<float>()};
  }

  float StoreyY(int storey) const { return storey * _storeyHeight; }

  // The floor height under a point: a stair or ramp first, else the highest room over it.
  std::optional<float> FloorY(P2 p) const {
    // Halfway up a link from 0 to 1.5 m this gives 0.75. Links go first because a stair may run
    // over a room's floor; where two links overlap, the one listed first wins.
    for (const Link& l : _links)
      if (auto t = l.Along(p)) return l.y0 + (l.y1 - l.y0) * *t;
    // Stays empty when no room is under the point, which is how callers learn that it hangs in the
    // void. The centimetre of margin forgives points drawn on an edge.
    std::optional<float> y;
    for (const Room& r : _rooms)
      if (r.Contains(p, 0.01f)) y = std::max(y.value_or(-1e9f), StoreyY(r.storey));
    return y;
  }
  float FloorYOrError(P2 p, const std::string& what) {
    auto y = FloorY(p);
    if (!y) {
      Error(Format("{0} at [{1}, {2}] stands on no room, stair or ramp", what, p.x, p.z));
      // Zero just lets the build go on; the recorded error already refuses the page.
      return 0;
    }
    return *y;
  }

  void ReadRooms() {
    if (!_page.contains("rooms") || !_page["rooms"].is_array() || _page["rooms"].empty()) {
      Error("the house has no \"rooms\"");
      return;
    }
    // Names must differ because the floors and roads in the scene are named after them.
    std::set<std::string> names;
    for (const json& r : _page["rooms"]) {
      Room room;
      room.name = r.value("name", Format("Room{0}", _rooms.size() + 1));
      room.storey = r.value("storey", 0);
      auto a = Point(r.value("from", json()), "room " + room.name + " \"from\"");
      auto b = Point(r.value("to", json()), "room " + room.name + " \"to\"");
      if (!a || !b) continue;
      // The page may give any two opposite corners; sorting them here is what Contains and the
      // floor boxes count on.
      room.x0 = std::min(a->x, b->x);
      room.x1 = std::max(a->x, b->x);
      room.z0 = std::min(a->z, b->z);
      room.z1 = std::max(a->z, b->z);
      // A room that breaks this rule or the next ones is still kept, so the paths on it don't add
      // errors about a missing floor. SpawnPoint needs the metre too: it keeps 0.4 m from both
      // sides, which must leave something between.
      if (room.x1 - room.x0 < 1 || room.z1 - room.z0 < 1)
        Error(Format("room {0} is smaller than a metre across", room.name));
      if (room.storey < 0 || room.storey > 2)
        Error(Format("room {0} is on storey {1}; a house has storeys 0 to 2", room.name,
                     room.storey));
      if (!names.insert(room.name).second) Error(Format("two rooms are named {0}", room.name));
      _rooms.push_back(room);
    }
  }

  void ReadLinks() {
    if (!_page.contains("links")) return;
    for (const json& j : _page["links"]) {
      Link l;
      l.name = j.value("name", Format("Link{0}", _links.size() + 1));
      std::string kind = j.value("kind", std::string("stairs"));
      if (kind != "stairs" && kind != "ramp") Error(Format("{0}: a link is \"stairs\" or \"ramp\", not \"{1}\"", l.name, kind));
      l.ramp = kind == "ramp";
      auto a = Point(j.value("from", json()), l.name + " \"from\"");
      auto b = Point(j.value("to", json()), l.name + " \"to\"");
      if (!a || !b) continue;
      l.from = *a;
      l.to = *b;
      l.width = j.value("width", 2.0f);
      // Without storeys given, a link climbs from the ground to the first storey.
      l.y0 = StoreyY(j.value("fromStorey", 0));
      l.y1 = StoreyY(j.value("toStorey", 1));
      // Measured on the plan, not along the slope. A climb of 1.5 m over 3 m is a slope of 0.5 and
      // passes; over 1 m it is 1.5 and is refused. The limit of 0.8 is about 39 degrees, and going
      // down counts like going up.
      float run = Length(l.to - l.from);
      // Steeper than 45 degrees cannot be walked; keep a margin.
      if (run < 0.5f || std::fabs(l.y1 - l.y0) > run * 0.8f)
        Error(Format("{0} is too steep: it climbs {1} m over {2} m", l.name, l.y1 - l.y0, run));
      _links.push_back(l);
    }
  }

  void ReadWalls() {
    if (!_page.contains("walls")) return;
    for (const json& j : _page["walls"]) {
      Wall w;
      w.name = j.value("name", Format("Wall{0}", _walls.size() + 1));
      auto a = Point(j.value("from", json()), "wall " + w.name + " \"from\"");
      auto b = Point(j.value("to", json()), "wall " + w.name + " \"to\"");
      if (!a || !b) continue;
      w.from = *a;
      w.to = *b;
      w.storey = j.value("storey", 0);
      w.height = j.value("height", kWallHeight);
      if (_wallIndex.contains(w.name)) Error(Format("two walls are named {0}", w.name));
      // The place in the list is kept, not a pointer, because the list moves its walls as it
      // grows.
      _wallIndex[w.name] = _walls.size();
      _walls.push_back(w);
    }
  }

  void ReadPaths() {
    if (!_page.contains("paths") || !_page["paths"].is_object() || _page["paths"].empty()) {
      Error("the house has no \"paths\"");
      return;
    }
    for (const auto& [name, points] : _page["paths"].items()) {
      std::vector<P2> path;
      // A malformed point is reported and left out, so a short path can then also be reported as
      // having too few points.
      if (points.is_array())
        for (const json& p : points)
          if (auto q = Point(p, "a point of path " + name)) path.push_back(*q);
      if (path.size() < 2) Error(Format("path {0} needs a start and at least one more point", name));
      // After this check the drawn points are known to stand on a floor; the fallback heights used
      // later matter for the points put in between.
      for (P2 p : path) FloorYOrError(p, "a point of path " + name);
      _paths[name] = path;
    }
  }

  // Where floor slots look by default: the nearest stretch of any path, where visitors run.
  float FacingTowardsPaths(P2 at) const {
    // Each stretch is searched for its point closest to the slot. For a slot at (3, -1) and a path
    // from (1, 0) to (3, 2), t is 2 / 8 = 0.25, the closest point (1.5, 0.5), and the slot looks
    // along (-1.5, 1.5), which is -45 degrees. Distances are taken on the plan, whatever the
    // storeys.
    float best = 1e9f;
    P2 target = at + P2{0, 1};
    for (const auto& [name, path] : _paths) {
      for (size_t i = 0; i + 1 < path.size(); ++i) {
        P2 a = path[i], b = path[i + 1], d = b - a;
        float len2 = d.x * d.x + d.z * d.z;
        // The clamp keeps the point on the stretch and off the endless line through it. Two equal
        // path points have no length, and then the first of them is used.
        float t = len2 > 0 ? std::clamp(((at - a).x * d.x + (at - a).z * d.z) / len2, 0.0f, 1.0f) : 0;
        P2 q = a + d * t;
        float dist = Length(q - at);
        if (dist < best) {
          best = dist;
          target = q;
        }
      }
    }
    // A slot practically on the path has no direction towards it, so it looks along +z.
    return best < 0.05f ? 0.0f : YawOf(target - at);
  }

  void Configure(ojson& root) {
    // The bounds start inside out, so the first room sets all four. There is at least one room
    // here, or the build would have ended earlier.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (const Room& r : _rooms) {
      minX = std::min(minX, r.x0);
      maxX = std::max(maxX, r.x1);
      minZ = std::min(minZ, r.z0);
      maxZ = std::max(maxZ, r.z1);
    }
    _centre = {(minX + maxX) / 2, (minZ + maxZ) / 2};
    _extent = {maxX - minX, maxZ - minZ};
    // The cameras look down the length of the house from its west end; a bigger house takes
    // them further back.
    const float k = std::max({1.0f, _extent.x / 16.0f, _extent.z / 8.0f});
    const bool bonus = _page.value("bonus", false);
    // Stays empty unless the page has a "light" object. Then the colours are returned apart from
    // the scene, and the light controller below is given their path, such as "lights/House_Small";
    // the caller has both in the result.
    std::string lightPath;
    if (_page.contains("light") && _page["light"].is_object()) {
      lightPath = "lights/" + _out.sceneName;
      _out.lightPath = lightPath;
      _out.light = ojson{{"dayColor", _page["light"].value("day", std::string("#FFF4E0"))},
                         {"nightColor", _page["light"].value("night", std::string("#2E3A6B"))}};
    }
    const float coinYaw = 180;
    // A page without an exit uses the origin for now; AddExit reports the lack later.
    P2 exitAt{0, 0};
    if (_page.contains("exit"))
      if (auto e = Point(_page["exit"].value("at", json()), "the exit")) exitAt = *e;
    // Beside the exit, unless the page places the box itself.
    P2 coinAt = exitAt + P2{1, 2.8f};
    if (_page.contains("coinBox"))
      if (auto c = Point(_page["coinBox"], "the coin box")) coinAt = *c;
    // A coin box over no floor is not an error; it stands at height 0.
    const float coinY = FloorY(coinAt).value_or(0);

    // The shell's objects are found by name. One that the shell lacks is passed over without an
    // error, and one with an unknown name stays untouched.
    for (ojson& child : root["children"]) {
      const std::string name = child.value("name", std::string());
      if (name == "HousePlayController") {
        for (ojson& c : child["components"])
          if (c["type"] == "HousePlayController") c["fields"]["isBonusStage"] = bonus;
      } else if (name == "LightController") {
        Place(child, V3(_centre.x, 2, _centre.z));
        if (!lightPath.empty())
          for (ojson& c : child["components"])
            if (c["type"] == "LightController") c["fields"]["lightColor"] = lightPath;
      } else if (name == "SceneLight") {
        Place(child, V3(_centre.x, 8, _centre.z - 4), V3(52, 62, 0));
      } else if (name == "Cameras") {
        for (ojson& cam : child["children"]) {
          if (cam["name"] == "DeployCamera")
            Place(cam, V3(_centre.x - 11.5f * k, 19 * k, _centre.z), V3(60, 90, 0));
          if (cam["name"] == "HuntingCamera")
            Place(cam, V3(_centre.x - 10.5f * k, 11 * k, _centre.z), V3(50, 90, 0));
        }
      } else if (name == "HouseLook") {
        // Given the same place and angle as the deploy camera above, so the two must be changed
        // together.
        for (ojson& look : child["children"])
          if (look["name"] == "MainCamera")
            Place(look, V3(_centre.x - 11.5f * k, 19 * k, _centre.z), V3(60, 90, 0));
      } else if (name == "CoinBox" || name == "CoinBoxBroken") {
        Place(child, V3(coinAt.x, coinY, coinAt.z), V3(0, coinYaw, 0));
      }
    }
  }

  // A solid block from below the ground up to the floor: its top is walked on, its sides
  // keep visitors on lower storeys out.
  static ojson FloorBox(const Room& r, float y) {
    // For a floor at 1.5 m the box is 1.7 m tall with its middle at 0.65, so it reaches from -0.2
    // up to 1.5. FloorSize has to use the same 0.2, or the top leaves the floor's height.
    return V3((r.x0 + r.x1) / 2, (y - 0.2f) / 2, (r.z0 + r.z1) / 2);
  }
  static ojson FloorSize(const Room& r, float y) { return V3(r.x1 - r.x0, y + 0.2f, r.z1 - r.z0); }

  // Gathers what the navigation mesh is made from: the floors and links to walk on and the walls
  // to keep out of. Nothing in it is drawn; AddLook makes the visible side from the same rooms,
  // links and walls.
  ojson FloorPlan() {
    ojson plan = Object("FloorPlan");
    for (const Room& r : _rooms) {
      float y = StoreyY(r.storey);
      ojson floor = Object(r.name + "Floor");
      Place(floor, FloorBox(r, y));
      AddComponent(floor, Component("NavMeshSource", {{"area", "Walkable"}, {"shape", "Box"},
                                                      {"size", FloorSize(r, y)}}));
      AddChild(plan, std::move(floor));
    }
    for (const Link& l : _links) {
      if (l.ramp) {
        AddChild(plan, RampSource(l));
      } else {
        for (ojson& step : StairSteps(l, true)) AddChild(plan, std::move(step));
      }
    }
    for (const Wall& w : _walls) {
      // The block lies along its own z axis, which the yaw turns onto the wall. Its middle is 1.25
      // m up, half its height, so it stands on the storey's floor, and the added thickness carries
      // it 0.1 m past each end to close the corners.
      P2 d = w.to - w.from;
      P2 mid = (w.from + w.to) * 0.5f;
      ojson block = Object(w.name + "Block");
      Place(block, V3(mid.x, StoreyY(w.storey) + 1.25f, mid.z), V3(0, YawOf(d), 0));
      AddComponent(block, Component("NavMeshSource",
                                    {{"area", "Not Walkable"}, {"shape", "Box"},
                                     {"size", V3(kWallThickness, 2.5f, Length(d) + kWallThickness)}}));
      AddChild(plan, std::move(block));
    }
    return plan;
  }

  // The four corners of a ramp's walking face, in world space.
  std::vector<engine::Vec3> RampCorners(const Link& l) const {
    // The corners go round the face, the first two at the lower-numbered end `from` and the other
    // two at `to`. RampSource cuts the face along the diagonal from corner 0 to corner 2 and
    // depends on this order.
    P2 u = Normalised(l.to - l.from);
    P2 side{-u.z * l.width / 2, u.x * l.width / 2};
    P2 a = l.from + side, b = l.from - side, c = l.to - side, d = l.to + side;
    return {{a.x, l.y0, a.z}, {b.x, l.y0, b.z}, {c.x, l.y1, c.z}, {d.x, l.y1, d.z}};
  }

  ojson RampSource(const Link& l) {
    std::vector<engine::Vec3> v = RampCorners(l);
    ojson vertices = ojson::array();
    for (const engine::Vec3& p : v) vertices.push_back(V3(p.x, p.y, p.z));
    // Both triangles must face up to be walked on.
    ojson triangles = ojson::array();
    for (std::array<int, 3> t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
      // The sign of the normal's height tells which way the triangle faces; swapping two of its
      // corners turns it over.
      engine::Vec3 n = glm::cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]);
      if (n.y < 0) std::swap(t[1], t[2]);
      for (int i : t) triangles.push_back(i);
    }
    // The corners are already in world space, so this object gets no transform.
    ojson ramp = Object(l.name + "Ramp");
    AddComponent(ramp, Component("NavMeshSource", {{"area", "Walkable"}, {"shape", "Mesh"},
                                                   {"vertices", vertices},
                                                   {"triangles", triangles}}));
    return ramp;
  }

  // Called twice for the same stairs, for the boxes to walk on and for those to be seen. Sharing
  // the arithmetic keeps the two in the same place.
  std::vector<ojson> StairSteps(const Link& l, bool navigation) const {
    std::vector<ojson> steps;
    const float rise = l.y1 - l.y0;
    // A climb of 1.5 m gives 6 steps of 0.25 m, and 1.6 m gives 7 of about 0.23 m, because
    // rounding up never makes a step higher than the limit. A level link still gets one.
    const int count = std::max(1, static_cast<int>(std::ceil(std::fabs(rise) / kStepRise)));
    const P2 d = l.to - l.from;
    const float run = Length(d);
    const float yaw = YawOf(d);
    for (int i = 0; i < count; ++i) {
      // Step i covers the i-th slice of the run and reaches the height of its far edge.
      float t0 = static_cast<float>(i) / count, t1 = static_cast<float>(i + 1) / count;
      // The top is at the higher edge of the slice. Going up from 0 to 1.5 m the tops run from
      // 0.25 to 1.5; going down from 1.5 m they run from 1.5 to 0.25.
      float top = l.y0 + rise * (rise > 0 ? t1 : t0);
      P2 mid = l.from + d * ((t0 + t1) / 2);
      ojson step = Object(Format("{0}Step{1}", l.name, i + 1));
      // Like the floors, a step is a block from 0.2 m below the ground up to its top. The
      // navigation box carries its size in the component and the drawn one in its scale, so only
      // the drawn one is scaled here.
      Place(step, V3(mid.x, (top - 0.2f) / 2, mid.z), V3(0, yaw, 0),
            navigation ? ojson(nullptr) : V3(l.width, top + 0.2f, run / count));
      if (navigation) {
        AddComponent(step, Component("NavMeshSource", {{"area", "Walkable"}, {"shape", "Box"},
                                                       {"size", V3(l.width, top + 0.2f, run / count)}}));
      } else {
        step["components"] = Look("Box", Material(i % 2 ? "#5E4636" : "#6A4E3C", "textures/floor_boards"));
      }
      steps.push_back(std::move(step));
    }
    return steps;
  }

  // The floors coins and pointers land on.
  ojson Roads() {
    // One collider for each room, the same size as its navigation floor, on the layer of the
    // roads.
    ojson roads = Object("Road");
    for (const Room& r : _rooms) {
      float y = StoreyY(r.storey);
      ojson road = Object("Road" + r.name);
      road["layer"] = kLayerRoad;
      Place(road, FloorBox(r, y));
      AddComponent(road, Component("BoxCollider", {{"size", FloorSize(r, y)}}));
      AddChild(roads, std::move(road));
    }
    return roads;
  }

  ojson PathsObject() {
    ojson paths = Object("Paths");
    for (const auto& [name, points] : _paths) {
      ojson drawer = Object(name);
      // Spawns and portals refer to a path by this id, which is why the name from the page is used
      // unchanged.
      drawer["id"] = name;
      Place(drawer, V3(points[0].x, FloorY(points[0]).value_or(0), points[0].z));
      // The game keeps only every third point of a drawn path (and its last), so two points
      // go between each pair the page gives: the turns the designer drew are the ones kept.
      ojson list = ojson::array();
      // The list begins with the second point; the start is where the drawer itself stands.
      // Nothing is put before that first entry, so the drawn points land at places 0, 3, 6 and so
      // on, which are the ones kept.
      for (size_t i = 1; i < points.size(); ++i) {
        if (i > 1)
          for (float t : {1.0f / 3.0f, 2.0f / 3.0f}) {
            // The height is looked up anew and not interpolated, so a point between two storeys
            // follows the stairs under it.
            P2 q = points[i - 1] + (points[i] - points[i - 1]) * t;
            list.push_back(V3(q.x, FloorY(q).value_or(0), q.z));
          }
        list.push_back(V3(points[i].x, FloorY(points[i]).value_or(0), points[i].z));
      }
      AddComponent(drawer, Component("PathDrawer", {{"path", list}}));
      AddChild(paths, std::move(drawer));
    }
    return paths;
  }

  bool HasPath(const std::string& name) const { return _paths.contains(name); }

  ojson WalkwayObject(const json& j) {
    ojson walk = Object("Walkway");
    auto a = Point(j.value("from", json()), "the walkway \"from\"");
    auto b = Point(j.value("to", json()), "the walkway \"to\"");
    // Point has already reported what was wrong, so an empty object is enough here.
    if (!a || !b) return walk;
    P2 d = *b - *a, mid = (*a + *b) * 0.5f;
    float width = j.value("width", 1.6f);
    float y = FloorYOrError(mid, "the walkway");
    // The scale carries the whole size, so the collider and the belt below are written in units of
    // it. With a height of 1 m and its middle at 0.5, the volume stands on the floor.
    Place(walk, V3(mid.x, y + 0.5f, mid.z), V3(0, YawOf(d), 0), V3(width, 1, Length(d)));
    AddComponent(walk, Component("BoxCollider", {{"isTrigger", true}, {"size", V3(1, 1, 1)}}));
    AddComponent(walk, Component("MovingWalk", {{"bonusSpeed", j.value("speed", 2.0f)},
                                                {"tiling", V2(1, 4)},
                                                {"meshRenderer", Ref("beltLook")}}));
    ojson belt = Object("Belt");
    // In the walkway's space the floor is at -0.5. A belt 0.02 thick with its middle at -0.49
    // therefore rests exactly on it.
    Place(belt, V3(0, -0.49f, 0), nullptr, V3(1, 0.02f, 1));
    // The renderer is written out by hand because it needs an id for the walkway to refer to, and
    // Component gives none.
    belt["components"] = ojson::array({Component("MeshFilter", {{"mesh", "Cube"}}),
                                       {{"type", "MeshRenderer"},
                                        {"id", "beltLook"},
                                        {"fields", {{"material", {{"baseColor", ojson::array({0.3, 0.3, 0.34, 1})}}},
                                                    {"castShadows", false}}}}});
    AddChild(walk, std::move(belt));
    return walk;
  }

  ojson PortalObject(const json& j) {
    ojson portal = Object("Portal");
    auto in = Point(j.value("entrance", json()), "the portal entrance");
    auto out = Point(j.value("exit", json()), "the portal exit");
    if (!in || !out) return portal;
    ojson drawers = ojson::array();
    if (j.contains("paths") && j["paths"].is_array())
      for (const json& p : j["paths"]) {
        // An entry that is not text becomes an empty name, which then is reported as a path the
        // page does not draw.
        std::string name = p.is_string() ? p.get<std::string>() : std::string();
        if (!HasPath(name)) Error(Format("the portal exit runs the path \"{0}\", which the page does not draw", name));
        drawers.push_back(Ref(name));
      }
    if (drawers.empty()) Error("the portal exit has no \"paths\"");
    float yIn = FloorYOrError(*in, "the portal entrance");
    float yOut = FloorYOrError(*out, "the portal exit");
    ojson entrance = Object("PortalEntrance");
    // The trigger is 1.8 m tall, so raising its middle by half of that sets it on the floor. The
    // exit below stands directly on its floor.
    Place(entrance, V3(in->x, yIn + 0.9f, in->z));
    AddComponent(entrance, Component("BoxCollider", {{"isTrigger", true}, {"size", V3(1.2f, 1.8f, 1.2f)}}));
    AddComponent(entrance, Component("PortalEntrance", {{"portalExit", Ref("portalExit")}}));
    ojson exit = Object("PortalExit");
    exit["id"] = "portalExit";
    Place(exit, V3(out->x, yOut, out->z));
    AddComponent(exit, Component("PortalExit", {{"pathDrawers", drawers}}));
    AddChild(portal, std::move(entrance));
    AddChild(portal, std::move(exit));
    AddChild(portal, LookObject("PortalRing", "Cylinder", Glow("#9040E090"),
                                V3(in->x, yIn + 0.02f, in->z), nullptr, V3(1.3f, 0.02f, 1.3f), false));
    AddChild(portal, LookObject("PortalExitRing", "Cylinder", Glow("#40B0E090"),
                                V3(out->x, yOut + 0.02f, out->z), nullptr, V3(1.3f, 0.02f, 1.3f), false));
    return portal;
  }

  ojson GateObject(const json& j) {
    ojson gate = Object("MultiplierGate");
    auto at = Point(j.value("at", json()), "the gate");
    if (!at) return gate;
    int multiplier = j.value("multiplier", 2);
    if (multiplier < 1 || multiplier > 6) Error(Format("a gate multiplies by 1 to 6, not {0}", multiplier));
    float length = j.value("length", 3.0f);
    float y = FloorYOrError(*at, "the gate");
    // The long side of the gate lies along its own x axis. At the default of 90 degrees that side
    // runs along the world's z, across a path that goes along x.
    Place(gate, V3(at->x, y + 0.9f, at->z), V3(0, j.value("facing", 90.0f), 0));
    AddComponent(gate, Component("BoxCollider", {{"isTrigger", true}, {"size", V3(length, 1.8f, 0.4f)}}));
    AddComponent(gate, Component("VisitorMultiplier", {{"multiplier", multiplier},
                                                       {"multiplyText", Ref("gateLabel")},
                                                       {"multiplyFXId", 401}}));
    ojson label = Object("Label");
    label["id"] = "gateLabel";
    Place(label, V3(0, 1.5f, 0));
    AddComponent(label, Component("TextMesh", {{"text", ""}, {"size", 0.8f}}));
    AddChild(gate, std::move(label));
    // Drawn as long and as high as the trigger but much thinner, so what is seen marks where the
    // gate spans.
    AddChild(gate, LookObject("GatePanel", "Box", Glow("#60C0FF50"), V3(0, 0, 0), nullptr,
                              V3(length, 1.8f, 0.06f), false));
    return gate;
  }

  // Visitors of one wave wait in a loose crowd behind the start of their path, facing it.
  P2 SpawnPoint(const std::vector<P2>& path, int index) {
    // Rows of three, 0.9 m apart. Index 0 stands to one side of the start, 1 on it and 2 to the
    // other side; index 4 is in the second row, 0.9 m straight behind the start. Needs a path of
    // two points, which ReadPaths makes sure of.
    P2 start = path[0];
    P2 ahead = Normalised(path[1] - path[0]);
    P2 back = ahead * -1.0f;
    P2 side{-ahead.z, ahead.x};
    int row = index / 3, col = index % 3;
    P2 p = start + back * (0.9f * row) + side * (0.9f * (col - 1));
    // Keep the crowd inside the room the path starts in.
    for (const Room& r : _rooms)
      if (r.Contains(start)) {
        // The room is at least a metre wide, so the lower bound stays below the upper one, as the
        // clamp requires. A start on a stair, in no room, leaves the crowd where it is.
        p.x = std::clamp(p.x, r.x0 + 0.4f, r.x1 - 0.4f);
        p.z = std::clamp(p.z, r.z0 + 0.4f, r.z1 - 0.4f);
        break;
      }
    return p;
  }

  ojson Waves() {
    ojson manager = Object("WaveManager");
    ojson waveData = ojson::array();
    const json waves = _page.value("waves", json::array());
    if (!waves.is_array() || waves.size() < 1) Error("the house has no \"waves\"");
    // Holds for the whole page; a group of visitors may set its own.
    const int tier = _page.value("tier", 1);
    int previousCards = 0;
    for (size_t w = 0; w < waves.size(); ++w) {
      const json& wave = waves[w];
      const int number = static_cast<int>(w) + 1;
      const std::string id = Format("wave{0}", number);
      int cards = wave.value("cards", 0);
      // The number is a running total and not what a wave adds. Since the count starts at 0, the
      // first wave must allow at least one card.
      if (cards <= previousCards)
        Error(Format("wave {0} allows {1} cards in all; each wave must allow more than the one "
                     "before ({2})",
                     number, cards, previousCards));
      previousCards = cards;
      waveData.push_back({{"wave", Ref(id)}, {"monsterCountMax", cards}});
      ojson waveObject = Object(Format("Wave{0}", number));
      waveObject["id"] = id;
      // Waves are written switched off, and the manager gets the references to them through its
      // wave data.
      waveObject["active"] = false;
      AddComponent(waveObject, Component("Wave"));
      std::map<std::string, int> crowd;  // visitors placed so far behind each path's start
      int n = 0;
      for (const json& group : wave.value("visitors", json::array())) {
        std::string kind = group.value("kind", std::string("basic"));
        std::string templ = VisitorTemplateFor(kind, group.value("tier", tier));
        if (templ.empty()) Error(Format("wave {0}: there is no visitor kind \"{1}\"", number, kind));
        std::string pathName = group.value("path", std::string());
        if (!HasPath(pathName)) {
          Error(Format("wave {0}: the {1} visitors run the path \"{2}\", which the page does not draw",
                       number, kind, pathName));
          // The group must be left out here: looking an unknown name up in the paths would add an
          // empty path, and SpawnPoint would read points it does not have.
          continue;
        }
        int count = group.value("count", 1);
        if (count < 1 || count > 30) Error(Format("wave {0}: {1} {2} visitors is out of range (1 to 30)", number, count, kind));
        for (int i = 0; i < count; ++i) {
          // The count goes on from group to group, so a second group on the same path waits behind
          // the first one instead of inside it.
          P2 p = SpawnPoint(_paths[pathName], crowd[pathName]++);
          // One number runs through all kinds of a wave: a boss listed after four basic visitors
          // in wave 1 is Boss1_5.
          ojson spawn = Object(Format("{0}{1}_{2}", kind == "boss" ? "Boss" : "Visitor", number, ++n));
          Place(spawn, V3(p.x, FloorY(p).value_or(0), p.z));
          AddComponent(spawn, Component("VisitorSpawn", {{"visitor", {{"template", templ}}},
                                                         {"pathDrawer", Ref(pathName)}}));
          AddChild(waveObject, std::move(spawn));
        }
      }
      if (n == 0) Error(Format("wave {0} has no visitors", number));
      AddChild(manager, std::move(waveObject));
    }
    if (waves.size() < 3 || waves.size() > 6)
      Error(Format("a house has three to six waves, this one {0}", waves.size()));
    // Added last, when the list holds an entry for each wave.
    AddComponent(manager, Component("WaveManager", {{"waveData", waveData}}));
    return manager;
  }

  void AddExit(ojson& root) {
    if (!_page.contains("exit")) {
      Error("the house has no \"exit\"");
      return;
    }
    const json& e = _page["exit"];
    auto at = Point(e.value("at", json()), "the exit");
    if (!at) return;
    auto size = Point(e.value("size", json::array({2, 7})), "the exit \"size\"");
    P2 s = size.value_or(P2{2, 7});
    float y = FloorYOrError(*at, "the exit");
    ojson exit = Object("Exit");
    // The object stands 1 m above the floor. With its centre lowered by 0.5 and a half height of
    // 1, the volume reaches from 0.5 m below the floor to 1.5 m above it, and the bottom point, 1
    // m down, lies on the floor.
    Place(exit, V3(at->x, y + 1, at->z));
    AddComponent(exit, Component("ExitTrigger", {{"bottom", Ref("exitBottom")},
                                                 {"center", V3(0, -0.5f, 0)},
                                                 {"halfExtents", V3(s.x / 2, 1, s.z / 2)}}));
    ojson bottom = Object("Bottom");
    bottom["id"] = "exitBottom";
    Place(bottom, V3(0, -1, 0));
    AddChild(exit, std::move(bottom));
    AddChild(root, std::move(exit));

    // The doors swing at either end of the exit's long side.
    ojson doors = Object("ExitDoors");
    Place(doors, V3(at->x, y, at->z));
    // An exit as deep as it is wide counts as long in z. The doors stand 1.5 m from the middle
    // whatever the size.
    const bool alongZ = s.z >= s.x;
    for (int side : {1, -1}) {
      ojson door = Object(side > 0 ? "ExitDoorLeft" : "ExitDoorRight");
      Place(door, alongZ ? V3(0, 0, 1.5f * side) : V3(1.5f * side, 0, 0));
      AddComponent(door, Component("ExitDoor"));
      AddChild(doors, std::move(door));
    }
    AddChild(root, std::move(doors));
    // Kept aside because the visible floors it belongs to are not built until AddLook.
    _exitLook = LookObject("ExitGlow", "Box", Glow("#40E08060"), V3(at->x, y + 0.015f, at->z),
                           nullptr, V3(s.x, 0.02f, std::min(s.z, 2.4f)), false);
  }

  // Builds a slot lying flat; a wall slot is the same object tipped up by the rotation passed in.
  // The ids of its parts all begin with the slot's name, which is unique in the house, so the
  // references of two slots cannot mix.
  ojson SlotObject(const std::string& name, bool wall, ojson position, ojson rotation) {
    ojson slot = Object(name);
    slot["id"] = name;
    slot["layer"] = kLayerDragPoint;
    // Remembered so that the tutorial slot named by the page can be checked once the slots are
    // built.
    _slotNames.insert(name);
    Place(slot, std::move(position), std::move(rotation));
    const ojson normal = Glow("#A4AEC4A0");
    AddComponent(slot, ojson{{"type", "BoxCollider"}, {"id", name + "Volume"},
                             {"fields", {{"size", V3(0.9f, 0.1f, 0.9f)}}}});
    AddComponent(slot, Component("DragPoint", {{"locatePlaceType", wall ? "Wall" : "Floor"},
                                               {"directionPointer", Ref(name + "Direction")},
                                               {"rendererObject", Ref(name + "Marker")},
                                               {"renderers", ojson::array({Ref(name + "Renderer")})},
                                               {"defaultMaterial", normal},
                                               {"emphasizedMaterial", Glow("#6CFF8AD0")},
                                               {"ignoredMaterial", Glow("#40404060")},
                                               {"pointingObject", Ref(name + "Pointing")},
                                               {"collider", Ref(name + "Volume")}}));
    ojson marker = Object("Marker");
    marker["id"] = name + "Marker";
    Place(marker, V3(0, 0.02f, 0), nullptr, V3(0.8f, 0.02f, 0.8f));
    marker["components"] = ojson::array({Component("MeshFilter", {{"mesh", "Cylinder"}}),
                                         {{"type", "MeshRenderer"},
                                          {"id", name + "Renderer"},
                                          {"fields", {{"material", normal}, {"castShadows", false}}}}});
    ojson pointer = Object("DirectionPointer");
    pointer["id"] = name + "Direction";
    pointer["components"] = ojson::array();
    AddChild(pointer, LookObject("Arrow", "Cube", Glow("#FFFFFFC0"), V3(0, 0.03f, 0), nullptr,
                                 V3(0.15f, 0.02f, 0.3f), false));
    ojson pointing = LookObject("Pointing", "Cube",
                                ojson{{"baseColor", "#6CFF8A"}, {"transparent", false}, {"unlit", true}},
                                V3(0, 0.8f, 0), nullptr, V3(0.2f, 0.3f, 0.2f), false);
    pointing["id"] = name + "Pointing";
    // Starts hidden; the drag point holds a reference to it.
    pointing["active"] = false;
    AddChild(slot, std::move(marker));
    AddChild(slot, std::move(pointer));
    AddChild(slot, std::move(pointing));
    return slot;
  }

  // The side of a wall that faces into the house: towards the middle of the rooms of its
  // storey, unless the slot says where it looks.
  P2 WallNormal(const Wall& w, std::optional<P2> towards) const {
    // `n` is one of the wall's two sides, and the sign at the end picks the right one. A wall from
    // (0, 3) to (6, 3) gives n = (0, 1); the room's middle at (3, 0) lies 3 m the other way, the
    // product is -3, and (0, -1) is returned.
    P2 d = Normalised(w.to - w.from);
    P2 n{-d.z, d.x};
    P2 mid = (w.from + w.to) * 0.5f;
    P2 target = _centre;
    if (towards) {
      target = *towards;
    } else {
      float sx = 0, sz = 0;
      int count = 0;
      for (const Room& r : _rooms)
        if (r.storey == w.storey) {
          sx += (r.x0 + r.x1) / 2;
          sz += (r.z0 + r.z1) / 2;
          ++count;
        }
      // Without a room on the wall's storey the middle of the whole house stays the target.
      if (count) target = {sx / count, sz / count};
    }
    P2 rel = target - mid;
    return rel.x * n.x + rel.z * n.z >= 0 ? n : n * -1.0f;
  }

  // Slots are boxes about 0.9 m across; two closer than that overlap, and a drop lands on
  // whichever the finger's ray meets first, so a card meant for the free one is refused.
  void CheckSlotRoom(const std::string& name, engine::Vec3 at) {
    // Measured in space, so slots one above the other on different storeys don't clash. Slots of
    // earlier groups are compared as well, since they are still there when a later group opens.
    for (const auto& [other, where] : _slotPlaces)
      if (glm::distance(at, where) < kSlotSpacing)
        Error(Format("slots {0} and {1} stand {2} m apart; slots need {3} m between them", other,
                     name, Round(glm::distance(at, where)), kSlotSpacing));
    _slotPlaces.emplace_back(name, at);
  }

  ojson Slots() {
    ojson manager = Object("DragPoints");
    AddComponent(manager, Component("DragPointManager"));
    const json groups = _page.value("slots", json::array());
    if (!groups.is_array() || groups.empty()) Error("the house has no \"slots\"");
    const size_t waveCount = _page.value("waves", json::array()).size();
    if (groups.size() > waveCount)
      Error(Format("the page has {0} slot groups but {1} waves; group {2} would never open",
                   groups.size(), waveCount, waveCount + 1));
    for (size_t g = 0; g < groups.size(); ++g) {
      ojson group = Object(Format("DragPointGroup{0}", g + 1));
      AddComponent(group, Component("DragPointGroup"));
      int floors = 0, walls = 0;
      for (const json& s : groups[g]) {
        if (s.contains("wall")) {
          // Anything but text becomes an empty name and is then reported as a wall that isn't
          // there, unless a wall has that name.
          std::string wallName = s["wall"].is_string() ? s["wall"].get<std::string>() : "";
          auto it = _wallIndex.find(wallName);
          if (it == _wallIndex.end()) {
            Error(Format("slot group {0} hangs a slot on the wall \"{1}\", which the page does not build", g + 1, wallName));
            continue;
          }
          // A reference into the list, so that the mark below stays on the wall itself.
          Wall& w = _walls[it->second];
          w.hasSlot = true;
          float along = std::clamp(s.value("along", 0.5f), 0.0f, 1.0f);
          std::optional<P2> towards;
          // For a wall slot "facing" is a point [x, z] to look towards; for a floor slot, further
          // down, the same key is an angle in degrees.
          if (s.contains("facing")) towards = Point(s["facing"], "a wall slot's \"facing\"");
          P2 n = WallNormal(w, towards);
          // Half the wall's thickness plus 2 cm, so the slot hangs 0.12 m in front of the wall's
          // middle line and not inside it.
          P2 p = w.from + (w.to - w.from) * along + n * (kWallThickness / 2 + 0.02f);
          // Taken from the opposite of the normal: a slot looking towards -z gets 0. The -90
          // degrees given below tip the flat slot up against the wall.
          float yaw = std::atan2(-n.x, -n.z) * 180.0f / kPi;
          // The counter goes up when the slot is built below, so the name checked here needs the +
          // 1 to match the one the slot gets.
          CheckSlotRoom(Format("WallSlot{0}_{1}", g + 1, walls + 1),
                        {p.x, StoreyY(w.storey) + s.value("height", kWallSlotHeight), p.z});
          AddChild(group, SlotObject(Format("WallSlot{0}_{1}", g + 1, ++walls), true,
                                     V3(p.x, StoreyY(w.storey) + s.value("height", kWallSlotHeight), p.z),
                                     V3(-90, yaw, 0)));
        } else {
          auto p = Point(s.value("at", json()), Format("a floor slot of group {0}", g + 1));
          if (!p) continue;
          float y = FloorYOrError(*p, Format("floor slot {0} of group {1}", floors + 1, g + 1));
          // An angle on the page wins; otherwise the slot turns to the nearest stretch of path.
          float yaw = s.contains("facing") ? s["facing"].get<float>() : FacingTowardsPaths(*p);
          CheckSlotRoom(Format("FloorSlot{0}_{1}", g + 1, floors + 1), {p->x, y, p->z});
          AddChild(group, SlotObject(Format("FloorSlot{0}_{1}", g + 1, ++floors), false,
                                     V3(p->x, y, p->z), V3(0, yaw, 0)));
        }
      }
      if (floors + walls == 0) Error(Format("slot group {0} holds no slots", g + 1));
      AddChild(manager, std::move(group));
    }
    // The slot the tutorials point at: the first one unless the page names another (the wall
    // tutorial needs a wall slot).
    if (_page.contains("tutorialSlot")) {
      std::string target = _page["tutorialSlot"].is_string() ? _page["tutorialSlot"].get<std::string>() : "";
      // Has to wait until the groups above are built, since the names are gathered while the slots
      // are made.
      if (!_slotNames.contains(target))
        Error(Format("the tutorial slot \"{0}\" is not one of the house's slots", target));
      // The manager component was added first, so it is at place 0.
      manager["components"][0]["fields"] = ojson{{"tutorialTargetDragPoint", Ref(target)}};
    }
    return manager;
  }

  // Pictures on a few bare walls, which the lights fade in when the house goes dark.
  ojson WallImages() {
    ojson images = Object("WallImages");
    images["children"] = ojson::array();
    static const char* const kPictures[] = {"textures/portrait", "textures/cobweb",
                                            "textures/ghost_window"};
    int placed = 0;
    for (const Wall& w : _walls) {
      // Walls with a slot or shorter than 2.5 m are passed over, and three pictures are the most.
      // That limit also keeps `placed` within the list of pictures.
      if (w.hasSlot || Length(w.to - w.from) < 2.5f || placed == 3) continue;
      P2 n = WallNormal(w, std::nullopt);
      P2 p = (w.from + w.to) * 0.5f + n * (kWallThickness / 2 + 0.02f);
      ojson image = Object(Format("WallImage{0}", placed + 1));
      Place(image, V3(p.x, StoreyY(w.storey) + 1.3f, p.z), V3(0, YawOf(n * -1.0f), 0));
      AddComponent(image, Component("SpriteRenderer", {{"texture", kPictures[placed]}, {"size", V2(1.2f, 1.2f)}}));
      AddChild(images, std::move(image));
      ++placed;
    }
    return images;
  }

  void AddLook(ojson& root) {
    // Looked up after the other branches were added to the root, because adding them could have
    // moved the object this points to. From here on, things are added beneath it and not beside
    // it.
    ojson* look = nullptr;
    for (ojson& child : root["children"])
      if (child.value("name", std::string()) == "HouseLook") look = &child;
    if (!look) {
      AddChild(root, Object("HouseLook"));
      look = &root["children"].back();
    }
    const std::string floorColour = _page.value("floorColour", std::string("#7A5A44"));
    const std::string wallColour = _page.value("wallColour", std::string("#6E5F78"));
    ojson floors = Object("Floors");
    for (const Room& r : _rooms) {
      float y = StoreyY(r.storey);
      // The same box as the navigation floor, given as a scale, so visitors are seen to walk on
      // the surface they really use.
      AddChild(floors, LookObject(r.name + "Floor", "Box", Material(floorColour, "textures/floor_boards"),
                                  FloorBox(r, y), nullptr, FloorSize(r, y)));
    }
    for (const Link& l : _links) {
      if (!l.ramp) {
        for (ojson& step : StairSteps(l, false)) AddChild(floors, std::move(step));
        continue;
      }
      P2 d = l.to - l.from, mid = (l.from + l.to) * 0.5f;
      float run = Length(d);
      // The slab is turned along the slope itself. For 3 m of run and 1.5 m of climb it is about
      // 3.35 m long, and its middle is lowered by half its thickness so that its top comes close
      // to the walked line.
      engine::Vec3 dir = glm::normalize(engine::Vec3(d.x, l.y1 - l.y0, d.z));
      engine::Vec3 euler = engine::EulerFromQuat(engine::QuatLookRotation(dir));
      AddChild(floors, LookObject(l.name + "Ramp", "Box", Material("#5E4636", "textures/floor_boards"),
                                  V3(mid.x, (l.y0 + l.y1) / 2 - 0.05f, mid.z), V3(euler.x, euler.y, euler.z),
                                  V3(l.width, 0.1f, std::sqrt(run * run + (l.y1 - l.y0) * (l.y1 - l.y0)))));
    }
    // The top of the ground is at -0.25 and the floor blocks end at -0.2, so the two surfaces
    // never share a height and cannot flicker.
    AddChild(floors, LookObject("Ground", "Box", Material("#15111B"), V3(_centre.x, -0.35f, _centre.z),
                                nullptr, V3(_extent.x + 14, 0.2f, _extent.z + 16), false));
    // Still null when the exit could not be read.
    if (!_exitLook.is_null()) AddChild(floors, _exitLook);
    AddChild(*look, std::move(floors));

    ojson walls = Object("Walls");
    for (const Wall& w : _walls) {
      P2 d = w.to - w.from, mid = (w.from + w.to) * 0.5f;
      float y = StoreyY(w.storey);
      ojson wall = LookObject(w.name, "Box", Material(wallColour, "textures/wallpaper"),
                              V3(mid.x, y + w.height / 2, mid.z), V3(0, YawOf(d), 0),
                              V3(kWallThickness, w.height, Length(d) + kWallThickness));
      // A child of the scaled wall, so its numbers are shares of it: 0.5 is the wall's top, 1.3
      // makes it 0.26 m wide, and 0.04 of a 1.8 m wall is about 7 cm.
      AddChild(wall, LookObject("Cap", "Box", Material("#2A2230"), V3(0, 0.5f, 0), nullptr,
                                V3(1.3f, 0.04f, 1.02f), false));
      AddChild(walls, std::move(wall));
    }
    AddChild(*look, std::move(walls));
  }

  const json& _page;
  const json& _shell;
  std::string _source;
  HouseBuild _out;
  float _storeyHeight = 1.5f;
  std::vector<Room> _rooms;
  std::vector<Link> _links;
  std::vector<Wall> _walls;
  std::map<std::string, size_t> _wallIndex;
  std::map<std::string, std::vector<P2>> _paths;
  P2 _centre, _extent;
  ojson _exitLook;
  std::set<std::string> _slotNames;
  std::vector<std::pair<std::string, engine::Vec3>> _slotPlaces;
};

}  // namespace

// "sturdy" at tier 3 gives "Visitors/Visitor_Sturdy_T3"; tier 1 and below give the plain name. An
// unknown kind gives an empty string. Whether the template exists is not checked here.
std::string VisitorTemplateFor(std::string_view kind, int tier) {
  static const std::map<std::string, std::string, std::less<>> kKinds = {
      {"basic", "Visitor_Basic"}, {"quick", "Visitor_Quick"},       {"sturdy", "Visitor_Sturdy"},
      {"boss", "Visitor_Boss"},   {"splitter", "Visitor_Splitter"},
  };
  auto it = kKinds.find(kind);
  if (it == kKinds.end()) return {};
  std::string path = "Visitors/" + it->second;
  if (tier > 1) path += Format("_T{0}", tier);
  return path;
}

namespace {
// Walks the whole tree and changes numbers in place wherever an object has a matching "type" and
// "fields", so the components of children are reached at any depth.
void ScaleTree(ojson& node, float hpScale, float rewardScale, float speedScale) {
  if (node.is_object()) {
    if (node.contains("type") && node["type"].is_string() && node.contains("fields") &&
        node["fields"].is_object()) {
      ojson& f = node["fields"];
      if (node["type"] == "VisitorHP" && f.contains("hpMax") && f["hpMax"].is_number())
        f["hpMax"] = static_cast<int>(std::ceil(f["hpMax"].get<float>() * hpScale - 1e-4f));
      if (node["type"] == "Visitor" && f.contains("coinReward") && f["coinReward"].is_number()) {
        // Rounded to the nearest whole, halves away from zero, so 1 at 1.5 becomes 2. The old
        // reward is the least it can be: a scale below 1 leaves it unchanged.
        int old = f["coinReward"].get<int>();
        f["coinReward"] = std::max(old, static_cast<int>(std::lround(old * rewardScale)));
      }
      if (node["type"] == "Visitor" && f.contains("panicSpeed") && f["panicSpeed"].is_number())
        f["panicSpeed"] = Round(f["panicSpeed"].get<float>() * speedScale);
    }
    // Goes into each value, whatever its key; plain numbers and text fall through without effect.
    for (auto& [key, value] : node.items()) ScaleTree(value, hpScale, rewardScale, speedScale);
  } else if (node.is_array()) {
    for (ojson& v : node) ScaleTree(v, hpScale, rewardScale, speedScale);
  }
}
}  // namespace

nlohmann::ordered_json BuildVisitorTier(const nlohmann::ordered_json& base, float hpScale,
                                        float rewardScale, std::string_view name,
                                        float speedScale) {
  // The base is copied, so several tiers can be made from the same template. Just the top object
  // is renamed; its children keep their names.
  ojson tier = base;
  ScaleTree(tier, hpScale, rewardScale, speedScale);
  if (tier.is_object()) tier["name"] = std::string(name);
  return tier;
}

HouseBuild BuildHouse(const nlohmann::json& description, const nlohmann::json& shell,
                      std::string_view source) {
  // Looking keys up with a default needs an object, so any other page is turned away with a clear
  // message first.
  if (!description.is_object()) {
    HouseBuild out;
    out.errors.push_back(Format("{0}: a house page is one JSON object", source));
    return out;
  }
  try {
    // When a value of the wrong type throws in here, the builder goes with the errors it had
    // gathered, and the caller gets the one message below.
    return Builder(description, shell, source).Build();
  } catch (const nlohmann::json::exception& e) {
    // A count written as text, a list where a number belongs: the page is refused whole.
    HouseBuild out;
    out.errors.push_back(Format("{0}: a value of the wrong type: {1}", source, e.what()));
    return out;
  }
}

}  // namespace dusk::tools
