// Serialised fields of every kind: written out and read back, and what a bad value does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "test_components.h"

using namespace engine;
using contenttest::FixturesRoot;
using contenttest::ResourceRoot;
using contenttest::TestSpiderHead;
using nlohmann::json;

namespace {

// Kind uses the default underlying type, while Mood has a 16-bit one and a gap between its values,
// so enums are tried in both forms.
enum class Kind { Floor = 0, Wall = 1 };
enum class Mood : int16_t { Calm = 0, Angry = 5 };
// The names a file may use for Kind. Errors list them in this order, as in "known: Floor, Wall".
constexpr EnumName<Kind> kKindNames[] = {{"Floor", Kind::Floor}, {"Wall", Kind::Wall}};

// A plain struct nested in other fields. Its defaults are not zero, so a test can tell a kept
// default from a value that was merely cleared.
struct Stats {
  int damage = 1;
  float cooldown = 0.5f;
  std::vector<Vec2> offsets;
  // The same function serves reading and writing, so a name given here is both the key written and
  // the key looked for.
  void Serialize(Archive& ar) {
    ar.Field("damage", damage);
    ar.Field("cooldown", cooldown);
    ar.Field("offsets", offsets);
  }
  // Compares all members, so a member added without a line in Serialize shows up as a difference
  // once a test gives it a value.
  bool operator==(const Stats&) const = default;
};

// Holds Stats both directly and in a list, which gives the nested paths seen in errors, such as
// waves[0].stats.cooldown.
struct Wave {
  std::string name;
  Stats stats;
  std::vector<Stats> extra;
  void Serialize(Archive& ar) {
    ar.Field("name", name);
    ar.Field("stats", stats);
    ar.Field("extra", extra);
  }
  bool operator==(const Wave&) const = default;
};

// A type with a JSON shape of its own, as authored curves will have: "min..max".
struct Range {
  int min = 0;
  int max = 0;
  bool operator==(const Range&) const = default;
};

}  // namespace

// A specialisation cannot live in the unnamed namespace, so that one is closed above and opened
// again below. It must also come before AllKinds, whose Serialize uses it.
template <>
struct engine::FieldCodec<Range> {
  // Reads into locals and assigns out only at the end, so a refused value leaves the field as it
  // was. "2..5" gives {2, 5}; "5..1" has two numbers but fails because the first is larger.
  static bool Read(const json& v, Range& out, std::string& error) {
    int a = 0, b = 0;
    // The type is checked first because get<std::string>() throws on any other JSON value.
    if (!v.is_string() || std::sscanf(v.get<std::string>().c_str(), "%d..%d", &a, &b) != 2 ||
        a > b) {
      error = "expected a range \"min..max\"";
      return false;
    }
    out = {a, b};
    return true;
  }
  // The inverse of Read: {2, 5} becomes "2..5".
  static json Write(const Range& r) { return std::to_string(r.min) + ".." + std::to_string(r.max); }
};

namespace {

// One component with a field of each kind the tests cover. A new field needs its line in
// Serialize, a value in Fill and a check in ExpectSameValues, or in ExpectReferencesInto if it is
// a reference.
class AllKinds : public Component {
 public:
  bool flag = false;
  int count = 0;
  int64_t big = 0;
  uint32_t mask = 0;
  float speed = 0;
  double precise = 0;
  float far = 0;
  std::string label;
  // This field and the next share a type but not a form: this one is saved as a number, the other
  // by name.
  Kind kindAsNumber = Kind::Floor;
  Kind kindByName = Kind::Floor;
  Mood mood = Mood::Calm;
  Vec2 v2{0};
  Vec3 v3{0};
  Vec4 v4{0};
  Quat rotation = QuatIdentity();
  Color tint;
  std::vector<int> counts;
  std::vector<bool> flags;
  std::vector<std::string> names;
  std::vector<Vec3> points;
  std::vector<Kind> kinds;
  Stats stats;
  std::vector<Wave> waves;
  Range range;
  Handle<GameObject> target;
  Handle<TestSpiderHead> head;
  // A handle to the base class, which must accept a component of any type.
  Handle<Component> anyComponent;
  std::vector<Handle<GameObject>> targets;
  std::vector<Handle<TestSpiderHead>> heads;
  TemplateRef shell;

  void Serialize(Archive& ar) {
    ar.Field("flag", flag);
    ar.Field("count", count);
    ar.Field("big", big);
    ar.Field("mask", mask);
    ar.Field("speed", speed);
    ar.Field("precise", precise);
    ar.Field("far", far);
    ar.Field("label", label);
    ar.Field("kindAsNumber", kindAsNumber);
    // The table makes this field save as "Wall", where the field above, without one, saves as 1.
    ar.Field("kindByName", kindByName, std::span<const EnumName<Kind>>(kKindNames));
    ar.Field("mood", mood, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}});
    ar.Field("v2", v2);
    ar.Field("v3", v3);
    ar.Field("v4", v4);
    ar.Field("rotation", rotation);
    ar.Field("tint", tint);
    ar.Field("counts", counts);
    ar.Field("flags", flags);
    ar.Field("names", names);
    ar.Field("points", points);
    ar.Field("kinds", kinds);
    ar.Field("stats", stats);
    ar.Field("waves", waves);
    ar.Field("range", range);
    ar.Field("target", target);
    ar.Field("head", head);
    ar.Field("anyComponent", anyComponent);
    ar.Field("targets", targets);
    ar.Field("heads", heads);
    ar.Field("shell", shell);
  }
};
// Makes the type known under the name "AllKinds", which the templates below use.
REGISTER_COMPONENT(AllKinds);

// Every field with an initialiser above gets a different value here, so one that is lost on the
// way shows up as a mismatch.
void Fill(AllKinds& a, GameObject& child, TestSpiderHead& head) {
  a.flag = true;
  a.count = -42;
  // Two to the power of 40 does not fit in 32 bits, so a narrowing on the way would show.
  a.big = int64_t{1} << 40;
  // The largest 32-bit value, which would not fit a signed int of that size.
  a.mask = 0xFFFFFFFFu;
  // 0.1 has no exact binary form; widened to double it would print as 0.10000000149011612, and the
  // saved text must stay "0.1".
  a.speed = 0.1f;
  a.precise = 1.0 / 3.0;
  // JSON has no number for infinity, so this one travels as the string "Infinity".
  a.far = std::numeric_limits<float>::infinity();
  a.label = "grim \"reaper\"";
  a.kindAsNumber = Kind::Wall;
  a.kindByName = Kind::Wall;
  a.mood = Mood::Angry;
  a.v2 = {1.5f, -2};
  a.v3 = {1, 2, 3};
  a.v4 = {4, 5, 6, 7};
  a.rotation = QuatFromEuler({10, 20, 30});
  a.tint = Color(0.25f, 0.5f, 0.75f, 0.125f);
  a.counts = {3, 1, 4};
  a.flags = {true, false, true};
  a.names = {"a", "", "c"};
  a.points = {{1, 0, 0}, {0, 1, 0}};
  a.kinds = {Kind::Wall, Kind::Floor};
  a.stats = {7, 1.25f, {{1, 2}, {3, 4}}};
  a.waves = {{"first", {2, 0.75f, {}}, {{9, 9.5f, {{0, 1}}}}}, {"second", {}, {}}};
  a.range = {2, 5};
  a.target = child.GetHandle();
  a.head = head.HandleAs<TestSpiderHead>();
  a.anyComponent = head.GetHandle();
  // A child, an empty handle in the middle and the holder itself: the gap must keep its place and
  // the self reference must follow the copy.
  a.targets = {child.GetHandle(), Handle<GameObject>(), a.gameObject().GetHandle()};
  a.heads = {head.HandleAs<TestSpiderHead>()};
  a.shell = TemplateRef("FX/Shell");
}

// Leaves out the handles, which must differ between original and copy; ExpectReferencesInto checks
// those.
void ExpectSameValues(const AllKinds& a, const AllKinds& b, float rotationTolerance) {
  EXPECT_EQ(a.flag, b.flag);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.big, b.big);
  EXPECT_EQ(a.mask, b.mask);
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_EQ(a.precise, b.precise);
  EXPECT_EQ(a.far, b.far);
  EXPECT_EQ(a.label, b.label);
  EXPECT_EQ(a.kindAsNumber, b.kindAsNumber);
  EXPECT_EQ(a.kindByName, b.kindByName);
  EXPECT_EQ(a.mood, b.mood);
  EXPECT_EQ(a.v2, b.v2);
  EXPECT_EQ(a.v3, b.v3);
  EXPECT_EQ(a.v4, b.v4);
  // q and -q are the same rotation, so the size of the dot product is compared, not the
  // components. The tolerance is for the rounding of a trip through Euler degrees.
  EXPECT_NEAR(std::fabs(glm::dot(a.rotation, b.rotation)), 1.0f, rotationTolerance);
  EXPECT_EQ(a.tint, b.tint);
  EXPECT_EQ(a.counts, b.counts);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.names, b.names);
  EXPECT_EQ(a.points, b.points);
  EXPECT_EQ(a.kinds, b.kinds);
  EXPECT_EQ(a.stats, b.stats);
  EXPECT_EQ(a.waves, b.waves);
  EXPECT_EQ(a.range, b.range);
  EXPECT_EQ(a.shell, b.shell);
}

// The copy's references must name the copy's own child, not the original's.
void ExpectReferencesInto(const AllKinds& copy, GameObject& copyChild) {
  auto* head = copyChild.GetComponent<TestSpiderHead>();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(copy.target.Get(), &copyChild);
  EXPECT_EQ(copy.head.Get(), head);
  EXPECT_EQ(copy.anyComponent.Get(), head);
  ASSERT_EQ(copy.targets.size(), 3u);
  EXPECT_EQ(copy.targets[0].Get(), &copyChild);
  // The empty handle stays empty and keeps its place between the other two.
  EXPECT_FALSE(copy.targets[1]);
  EXPECT_EQ(copy.targets[2].Get(), &copy.gameObject());
  ASSERT_EQ(copy.heads.size(), 1u);
  EXPECT_EQ(copy.heads[0].Get(), head);
}

class SerialisedFields : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the resource root is in place before the
  // engine starts and goes away after it.
  SerialisedFields() : _root(FixturesRoot()) {}
  ResourceRoot _root;  // FX/Shell must exist for the template reference
  Engine _engine;
};

TEST_F(SerialisedFields, EveryKindRoundTripsThroughSavedText) {
  GameObject& original = _engine.CreateObject("Holder");
  // The child hangs under the holder, so a save or a clone takes it along and every reference
  // stays inside the copied tree.
  GameObject& child = _engine.CreateObject("Child", &original.transform());
  auto& head = child.AddComponent<TestSpiderHead>();
  auto& a = original.AddComponent<AllKinds>();
  Fill(a, child, head);

  ContentReport saveReport;
  json saved = SaveTemplateJson(original, &saveReport);
  EXPECT_TRUE(saveReport.Ok()) << saveReport.errors.front();
  // AllKinds is the only component added to the holder, hence index 0.
  const json& fields = saved["components"][0]["fields"];
  // What a content author reads: short floats, names for named enums, Euler degrees.
  EXPECT_EQ(fields["speed"].dump(), "0.1");
  EXPECT_EQ(fields["far"], "Infinity");
  EXPECT_EQ(fields["kindByName"], "Wall");
  EXPECT_EQ(fields["kindAsNumber"], 1);
  // Three numbers mean Euler degrees; a raw quaternion would have four.
  EXPECT_EQ(fields["rotation"].size(), 3u);
  EXPECT_EQ(fields["shell"], json({{"template", "FX/Shell"}}));

  // Printing and parsing again sends the values through real text, so lost digits or bad escapes
  // would show, which handing over the JSON tree would hide.
  Template t(json::parse(saved.dump(2)), "saved.json");
  ContentReport report;
  GameObject* copy = Instantiate(t, nullptr, &report);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(report.Ok()) << report.errors.front();
  EXPECT_TRUE(report.warnings.empty());
  auto* b = copy->GetComponent<AllKinds>();
  ASSERT_NE(b, nullptr);
  ExpectSameValues(a, *b, 1e-5f);
  ASSERT_EQ(copy->transform().ChildCount(), 1u);
  ExpectReferencesInto(*b, copy->transform().GetChild(0)->gameObject());
}

TEST_F(SerialisedFields, CloneCopiesEveryKindExactly) {
  GameObject& original = _engine.CreateObject("Holder");
  GameObject& child = _engine.CreateObject("Child", &original.transform());
  auto& head = child.AddComponent<TestSpiderHead>();
  auto& a = original.AddComponent<AllKinds>();
  Fill(a, child, head);

  ContentReport report;
  // This overload copies a live object, with no saved text in between, so the values must match
  // with no tolerance.
  GameObject* copy = Instantiate(original, nullptr, &report);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(report.Ok());
  auto* b = copy->GetComponent<AllKinds>();
  ASSERT_NE(b, nullptr);
  ExpectSameValues(a, *b, 0.0f);
  EXPECT_EQ(a.rotation, b->rotation);  // raw quaternions, no Euler round trip
  ExpectReferencesInto(*b, copy->transform().GetChild(0)->gameObject());
}

TEST_F(SerialisedFields, MissingFieldsKeepTheirDefaults) {
  Template t(json::parse(R"({"name": "Holder", "components": [
                {"type": "AllKinds", "fields": {"count": 5}}]})"),
             "partial.json");
  ContentReport report;
  GameObject* obj = Instantiate(t, nullptr, &report);
  ASSERT_NE(obj, nullptr);
  EXPECT_TRUE(report.Ok());
  auto* a = obj->GetComponent<AllKinds>();
  // A component built on its own, attached to no object, gives the values to expect.
  AllKinds defaults;
  EXPECT_EQ(a->count, 5);
  // The one field that was set is put back to its default, so the shared comparison can check all
  // the others.
  a->count = 0;
  ExpectSameValues(defaults, *a, 0.0f);
  EXPECT_FALSE(a->target);
  EXPECT_TRUE(a->targets.empty());
}

// One bad value for one field of AllKinds, the start of the message it must give, and a test that
// the field was left as it should be.
struct BadValueCase {
  const char* field;
  const char* value;  // JSON text
  const char* message;
  std::function<bool(const AllKinds&)> keptDefault;
};

TEST_F(SerialisedFields, ValueOfTheWrongKindNamesTheFieldAndKeepsTheDefault) {
  const std::vector<BadValueCase> cases = {
      {"count", R"("three")", R"(AllKinds.count: expected a whole number, got the string "three")",
       [](const AllKinds& a) { return a.count == 0; }},
      {"count", "2.5", "AllKinds.count: expected a whole number",
       [](const AllKinds& a) { return a.count == 0; }},
      {"mask", "-1", "AllKinds.mask: the number -1 is out of range",
       [](const AllKinds& a) { return a.mask == 0; }},
      {"flag", "1", "AllKinds.flag: expected true or false, got the number 1",
       [](const AllKinds& a) { return !a.flag; }},
      {"label", "5", "AllKinds.label: expected a string",
       [](const AllKinds& a) { return a.label.empty(); }},
      {"v3", "[1, 2]", "AllKinds.v3: expected a list of 3 numbers",
       [](const AllKinds& a) { return a.v3 == Vec3(0); }},
      {"v2", R"([1, "x"])", "AllKinds.v2[1]: expected a number",
       [](const AllKinds& a) { return a.v2 == Vec2(0); }},
      {"rotation", R"("up")", "AllKinds.rotation: expected Euler degrees",
       [](const AllKinds& a) { return a.rotation == QuatIdentity(); }},
      {"tint", R"("#12345")", "AllKinds.tint: expected a colour",
       [](const AllKinds& a) { return a.tint == Color(); }},
      {"kindByName", R"("Ceiling")",
       R"(AllKinds.kindByName: unknown value "Ceiling" (known: Floor, Wall))",
       [](const AllKinds& a) { return a.kindByName == Kind::Floor; }},
      {"counts", R"([1, "x", 3])", "AllKinds.counts[1]: expected a whole number",
       [](const AllKinds& a) {
         // Only the bad element falls back, to 0; its neighbours and the length of the list are
         // kept.
         return a.counts == std::vector<int>{1, 0, 3};
       }},
      {"counts", "{}", "AllKinds.counts: expected a list, got an object",
       [](const AllKinds& a) { return a.counts.empty(); }},
      {"stats", R"({"damage": "lots"})", "AllKinds.stats.damage: expected a whole number",
       [](const AllKinds& a) { return a.stats.damage == 1; }},
      {"waves", R"([{"stats": {"cooldown": true}}])",
       "AllKinds.waves[0].stats.cooldown: expected a number",
       [](const AllKinds& a) { return a.waves.size() == 1 && a.waves[0].stats.cooldown == 0.5f; }},
      {"range", R"("5..1")", R"(AllKinds.range: expected a range "min..max")",
       [](const AllKinds& a) { return a.range == Range{}; }},
      {"target", "5", "AllKinds.target: expected a reference",
       [](const AllKinds& a) { return !a.target; }},
      {"target", R"({"template": "FX/Shell"})",
       "AllKinds.target: a template reference needs a TemplateRef field",
       [](const AllKinds& a) { return !a.target; }},
      {"head", R"({"ref": "plain"})", R"(AllKinds.head: {"ref":"plain"} has no TestSpiderHead)",
       [](const AllKinds& a) { return !a.head; }},
      {"shell", R"({"template": "FX/Nope"})", R"(AllKinds.shell: template "FX/Nope" not found)",
       [](const AllKinds& a) { return !a.shell.IsSet(); }},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    // The child with id "plain" exists for the case where a reference finds an object that lacks
    // the component asked for. The speed beside the bad value shows that reading goes on.
    json content = json::parse(R"({"name": "Holder", "children": [{"name": "Plain", "id": "plain"}],
                                   "components": [{"type": "AllKinds", "fields": {"speed": 4}}]})");
    // Adds the bad value under the field's name; the text is parsed, so a string needs its own
    // quotes.
    content["components"][0]["fields"][c.field] = json::parse(c.value);
    Template t(content, "bad_values.json");
    // New for each case, so a message logged by an earlier one cannot satisfy the check below.
    LogCapture log;
    ContentReport report;
    GameObject* obj = Instantiate(t, nullptr, &report);
    ASSERT_NE(obj, nullptr);
    auto* a = obj->GetComponent<AllKinds>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 4.0f);  // the rest of the component is still read
    EXPECT_TRUE(c.keptDefault(*a));
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_NE(report.errors[0].find(std::string("bad_values.json: Holder: ") + c.message),
              std::string::npos)
        << report.errors[0];
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.message));
  }
}

// Each value has an unusual but valid form. 3.0 is accepted as a whole number, though 2.5 is not;
// a named enum also takes its number; the last two hex digits are alpha, 0x80 = 128 of 255. Four
// numbers are a raw quaternion, and [0, 0, 0, 2] divided by its length 2 is the identity.
TEST_F(SerialisedFields, AlternativeSpellingsAreAccepted) {
  Template t(json::parse(R"({"name": "Holder", "components": [{"type": "AllKinds", "fields": {
                "count": 3.0, "kindByName": 1, "mood": "Angry", "tint": "#FF000080",
                "rotation": [0, 0, 0, 2], "precise": "-Infinity"}}]})"),
             "spellings.json");
  ContentReport report;
  auto* a = Instantiate(t, nullptr, &report)->GetComponent<AllKinds>();
  EXPECT_TRUE(report.Ok()) << report.errors.front();
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(a->kindByName, Kind::Wall);
  EXPECT_EQ(a->mood, Mood::Angry);
  EXPECT_EQ(a->tint, Color(1, 0, 0, 128.0f / 255.0f));
  EXPECT_EQ(a->rotation, QuatIdentity());  // raw quaternions are normalised
  EXPECT_EQ(a->precise, -std::numeric_limits<double>::infinity());
}

TEST_F(SerialisedFields, UnknownFieldWarnsWithFileObjectAndField) {
  Template t(json::parse(R"({"name": "Holder", "children": [{"name": "Arm", "components": [
                {"type": "AllKinds", "fields": {"sped": 3, "stats": {"dmg": 1}}}]}]})"),
             "typo.json");
  LogCapture log;
  ContentReport report;
  Instantiate(t, nullptr, &report);
  // Unknown fields are warnings, so the report still counts as fine.
  EXPECT_TRUE(report.Ok());
  // One for "sped" and one for "dmg" inside stats: nested structs are checked for unknown keys
  // too.
  ASSERT_EQ(report.warnings.size(), 2u);
  EXPECT_TRUE(
      log.Contains(LogLevel::Warning, "typo.json: Holder/Arm: AllKinds.sped: unknown field"));
  EXPECT_TRUE(
      log.Contains(LogLevel::Warning, "typo.json: Holder/Arm: AllKinds.stats.dmg: unknown field"));
}

// Wave holds no references, so it can be converted without an engine, an object or a registered
// type.
TEST(PlainFields, StructsRoundTripOutsideAScene) {
  Wave wave{"boss", {3, 2.0f, {{1, 1}}}, {{4, 0.25f, {}}}};
  json j = FieldsToJson(wave);
  Wave back;
  EXPECT_TRUE(FieldsFromJson(j, back));
  EXPECT_EQ(back, wave);

  std::vector<std::string> errors;
  Wave broken;
  EXPECT_FALSE(FieldsFromJson(json::parse(R"({"name": 1})"), broken, "waves.json", &errors));
  ASSERT_EQ(errors.size(), 1u);
  // With no object or component around it, the message holds only the given source name, the field
  // and the problem.
  EXPECT_EQ(errors[0], "waves.json: name: expected a string, got the number 1");
}

}  // namespace
