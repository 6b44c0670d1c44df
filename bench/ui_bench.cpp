// The interface's cost per frame on a busy screen of about 200 elements (a top bar, a hand of
// cards in rows, a paged strip, buttons with labels): resolving every layout and rectangle,
// finding what is under a few fingers, and collecting the draw list. The resolve is compared
// with the bare walk that merely finds every RectTransform of the screen through the
// engine's own lookups, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/snap_scroller.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace {

using namespace engine;
using namespace engine::ui;

RectTransform& Element(Transform& parent, const std::string& name, const Vec2& anchorMin,
                       const Vec2& anchorMax, const Vec2& position, const Vec2& size) {
  GameObject& obj = parent.gameObject().GetEngine().CreateObject(name, &parent);
  RectTransform& rt = obj.AddComponent<RectTransform>();
  rt.anchorMin = anchorMin;
  rt.anchorMax = anchorMax;
  rt.anchoredPosition = position;
  rt.sizeDelta = size;
  return rt;
}

// A button with its picture and its label.
void AddButton(Transform& parent, const std::string& name, const Vec2& position,
               const std::string& label) {
  RectTransform& b = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {160, 70});
  b.gameObject().AddComponent<Image>().cornerRadius = 16;
  b.gameObject().AddComponent<Button>();
  RectTransform& t = Element(b.transform(), "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  Text& text = t.gameObject().AddComponent<Text>();
  text.fontSize = 32;
  text.SetText(label);
}

void BuildScreen(Engine& e) {
  UiSystem::Of(e).SetScreenSize({540, 960});
  GameObject& root = e.CreateObject("Screen");
  Canvas& canvas = root.AddComponent<Canvas>();
  canvas.scaleMode = ScaleMode::ScaleWithScreenSize;
  Transform& c = canvas.transform();

  // Top bar: house name, wave slots in a row, kill counter, two buttons.
  RectTransform& bar = Element(c, "TopBar", {0, 1}, {1, 1}, {0, -100}, {0, 200});
  bar.gameObject().AddComponent<Image>();
  Text& house = Element(bar.transform(), "HouseName", {0, 0.5f}, {0, 0.5f}, {200, 0}, {300, 80})
                    .gameObject()
                    .AddComponent<Text>();
  house.SetText("HOUSE 12");
  RectTransform& waves =
      Element(bar.transform(), "Waves", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -60}, {800, 60});
  HorizontalLayoutGroup& wl = waves.gameObject().AddComponent<HorizontalLayoutGroup>();
  wl.spacing = 8;
  wl.childAlignment = Alignment::MiddleCenter;
  for (int i = 0; i < 15; ++i)
    Element(waves.transform(), "Wave" + std::to_string(i), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
            {40, 40})
        .gameObject()
        .AddComponent<Image>();
  AddButton(bar.transform(), "Reset", {380, 20}, "RESET");
  AddButton(bar.transform(), "Map", {-380, 20}, "MAP");

  // A hand of cards in five rows of six: face, portrait, name and count badge.
  RectTransform& hand = Element(c, "Hand", {0, 0}, {1, 0}, {0, 760}, {0, 1250});
  for (int row = 0; row < 5; ++row) {
    RectTransform& r = Element(hand.transform(), "Row" + std::to_string(row), {0, 1}, {1, 1},
                               {0, -125.0f - 250.0f * static_cast<float>(row)}, {0, 240});
    HorizontalLayoutGroup& l = r.gameObject().AddComponent<HorizontalLayoutGroup>();
    l.spacing = 12;
    l.padding.left = l.padding.right = 20;
    l.childControlWidth = true;
    l.childForceExpandWidth = true;
    l.childAlignment = Alignment::MiddleCenter;
    for (int i = 0; i < 6; ++i) {
      RectTransform& card =
          Element(r.transform(), "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {150, 220});
      card.gameObject().AddComponent<Image>().cornerRadius = 12;
      card.gameObject().AddComponent<CanvasGroup>();
      Element(card.transform(), "Portrait", {0.1f, 0.3f}, {0.9f, 0.9f}, {0, 0}, {0, 0})
          .gameObject()
          .AddComponent<Image>()
          .sprite = "portraits/monster_1101";
      Text& name = Element(card.transform(), "Name", {0, 0}, {1, 0.3f}, {0, 0}, {0, 0})
                       .gameObject()
                       .AddComponent<Text>();
      name.fontSize = 24;
      name.SetText("Hungry Bed");
      Element(card.transform(), "Badge", {1, 1}, {1, 1}, {-10, -10}, {40, 40})
          .gameObject()
          .AddComponent<Image>();
    }
  }

  // A paged strip of three pages of twelve pictures, behind a window.
  RectTransform& window = Element(c, "Pages", {0.5f, 0}, {0.5f, 0}, {0, 250}, {1000, 300});
  window.gameObject().AddComponent<Image>();
  window.gameObject().AddComponent<RectMask>();
  window.gameObject().AddComponent<SnapScroller>();
  RectTransform& strip =
      Element(window.transform(), "Strip", {0, 0.5f}, {0, 0.5f}, {1500, 0}, {3000, 300});
  strip.gameObject().AddComponent<HorizontalLayoutGroup>();
  for (int p = 0; p < 3; ++p) {
    RectTransform& page =
        Element(strip.transform(), "Page", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1000, 300});
    HorizontalLayoutGroup& l = page.gameObject().AddComponent<HorizontalLayoutGroup>();
    l.spacing = 10;
    l.childAlignment = Alignment::MiddleCenter;
    for (int i = 0; i < 12; ++i)
      Element(page.transform(), "Item", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {70, 70})
          .gameObject()
          .AddComponent<Image>();
  }

  // The bottom bar's buttons.
  RectTransform& bottom = Element(c, "BottomBar", {0, 0}, {1, 0}, {0, 50}, {0, 100});
  bottom.gameObject().AddComponent<Image>();
  for (int i = 0; i < 5; ++i)
    AddButton(bottom.transform(), "Tab" + std::to_string(i),
              {-400.0f + 200.0f * static_cast<float>(i), 0}, "TAB");
}

// Fingers at spread-out points, the same ones every run.
Vec2 Probe(int i) {
  const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
  return {static_cast<float>(h % 540u), static_cast<float>((h >> 12) % 960u)};
}

using Clock = std::chrono::steady_clock;

// Merely finding every element through GetComponentsInChildren: what a UI without its own
// walk would spend before placing anything.
double ScanNs(Engine& e) {
  GameObject* root = e.ActiveScene().Find("Screen");
  const int runs = 500;
  size_t found = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < runs; ++i) found += root->GetComponentsInChildren<RectTransform>().size();
  benchmark::DoNotOptimize(found);
  return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / runs;
}

void BM_Ui_Resolve200(benchmark::State& state) {
  Engine e;
  BuildScreen(e);
  UiSystem& ui = UiSystem::Of(e);
  e.RunFrames(2);  // fonts loaded, texts laid out
  const double scanNs = ScanNs(e);
  auto start = Clock::now();
  for (auto _ : state) ui.Resolve();
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                    static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["elements"] = static_cast<double>(ui.ElementCount());
  state.counters["scan_us"] = scanNs / 1000.0;
  // Placing every element (layouts included) against only finding them.
  state.counters["resolve_per_scan"] = ns / scanNs;
}
BENCHMARK(BM_Ui_Resolve200)->Unit(benchmark::kMicrosecond);

// One frame's interface work with ten fingers' worth of hit tests: the resolve, then the
// raycasts against it.
void BM_Ui_ResolveAndHitTest200(benchmark::State& state) {
  Engine e;
  BuildScreen(e);
  UiSystem& ui = UiSystem::Of(e);
  e.RunFrames(2);
  int hits = 0;
  int probe = 0;
  for (auto _ : state) {
    ui.Resolve();
    for (int i = 0; i < 10; ++i) hits += ui.Raycast(Probe(probe++)) != nullptr;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["elements"] = static_cast<double>(ui.ElementCount());
  state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(probe);
}
BENCHMARK(BM_Ui_ResolveAndHitTest200)->Unit(benchmark::kMicrosecond);

// The whole of a frame's interface: a finger dragging the paged strip, routed, then the
// draw list (which resolves again after everything moved).
void BM_Ui_Frame200(benchmark::State& state) {
  Engine e;
  BuildScreen(e);
  UiSystem& ui = UiSystem::Of(e);
  e.RunFrames(2);
  ui.RoutePointerEvent({input::PointerKind::Down, 0, {270, 125}});
  float x = 270;
  for (auto _ : state) {
    x = x > 400 ? 150 : x + 3;
    ui.RoutePointerEvent({input::PointerKind::Move, 0, {x, 125}});
    ui.BuildDrawList();
    benchmark::DoNotOptimize(ui.DrawList().items.data());
  }
  ui.RoutePointerEvent({input::PointerKind::Up, 0, {x, 125}});
  state.counters["elements"] = static_cast<double>(ui.ElementCount());
  state.counters["drawn"] = static_cast<double>(ui.DrawList().Size());
}
BENCHMARK(BM_Ui_Frame200)->Unit(benchmark::kMicrosecond);

}  // namespace
