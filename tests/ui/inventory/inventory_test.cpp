// The inventory screen headless: item groups and the four sort orders, the tab and search filter,
// zone clicks and pointer gestures turned into actions, the stored pages and library rows, the
// recipe counts and the recipe book's list and layout, the tooltips and the Dreamer catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "game/items/pack.h"
#include "game/items/recipe_catalogue.h"
#include "game/records/items/item_names.h"
#include "gpu/screen/ui_painter.h"
#include "ui/painted.h"
#include "ui/toolkit/fonts.h"
#include "ui/hud/hud_paint.h"
#include "ui/inventory/inventory_lists.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/inventory/inventory_tooltips.h"
#include "ui/toolkit/painter.h"
#include "ui/inventory/recipe_book.h"
#include "ui/toolkit/text.h"

namespace mf::ui {
namespace {

namespace item = game::item;
using T = InventoryEvent::Type;
constexpr float kW = 1280, kH = 720;

// Texts show as "key" or "key(name=value,…)", so a test sees which arguments went in.
void key_texts() {
    set_text_source({[](std::string_view k) { return std::string(k); },
                     [](std::string_view k, std::span<const TextArg> args) {
                         std::string out(k);
                         out += "(";
                         for (size_t i = 0; i < args.size(); ++i)
                             out += (i ? "," : "") + std::string(args[i].first) + "=" +
                                    std::string(args[i].second);
                         return out + ")";
                     },
                     nullptr});
}

std::vector<game::Slot> sorted(std::vector<game::Slot> items, SortOrder order, const InventoryView& v) {
    sort_library_items(items, order, v.pack_totals, v.gain_stamps);
    return items;
}

TEST(ItemGroups, GroupsTabsAndLabels) {
    key_texts();
    struct Case {
        game::Slot item;
        ItemGroup group;
    };
    for (const Case c :
         {Case{item::Stone, ItemGroup::Blocks}, Case{item::Planks, ItemGroup::Building},
          Case{item::Sword, ItemGroup::Gear}, Case{item::Bread, ItemGroup::Food},
          Case{item::IronIngot, ItemGroup::Materials}, Case{item::Rowboat, ItemGroup::Vehicles},
          Case{item::Torch, ItemGroup::Building}, Case{item::Bucket, ItemGroup::Gear}}) {
        EXPECT_EQ(item_group(c.item), c.group) << game::item_display_name(c.item);
    }
    EXPECT_EQ(item_group_label(ItemGroup::Materials), "inventory.group.materials");
    EXPECT_EQ(sort_order_label(SortOrder::Recent), "inventory.sort.recent");
    SortOrder o = SortOrder::Quantity;
    for (int i = 0; i < 4; ++i)
        o = next_sort_order(o);
    EXPECT_EQ(o, SortOrder::Quantity);
    EXPECT_EQ(next_sort_order(SortOrder::Category), SortOrder::Name);
    EXPECT_EQ(next_sort_order(SortOrder::Recent), SortOrder::Category);
}

TEST(LibrarySort, FourOrdersWithTheirTieBreaks) {
    InventoryView v;
    const std::vector<game::Slot> list{item::Rowboat, item::Bread,     item::Stone, item::Planks,
                                       item::Sword,   item::IronIngot, item::Log};
    const auto category = sorted(list, SortOrder::Category, v);
    // Blocks, Building, Gear, Food, Materials, Vehicles; by id inside a group.
    EXPECT_EQ(category, (std::vector<game::Slot>{item::Stone, item::Log, item::Planks, item::Sword,
                                                 item::Bread, item::IronIngot, item::Rowboat}));
    // Nothing held and nothing new: Quantity and Recent fall back to Category.
    EXPECT_EQ(sorted(list, SortOrder::Quantity, v), category);
    EXPECT_EQ(sorted(list, SortOrder::Recent, v), category);
    // Larger totals first; equal totals by group, then id.
    v.pack_totals[item::Bread] = 5;
    v.pack_totals[item::Rowboat] = 9;
    v.pack_totals[item::Sword] = 5;
    EXPECT_EQ(sorted(list, SortOrder::Quantity, v),
              (std::vector<game::Slot>{item::Rowboat, item::Sword, item::Bread, item::Stone, item::Log,
                                       item::Planks, item::IronIngot}));
    v.gain_stamps[item::Planks] = 3;
    v.gain_stamps[item::Stone] = 7;
    EXPECT_EQ(sorted(list, SortOrder::Recent, v)[0], item::Stone);
    EXPECT_EQ(sorted(list, SortOrder::Recent, v)[1], item::Planks);
    // Names lower-cased, byte by byte, a prefix first; one kind stays as it is.
    const auto by_name = sorted(list, SortOrder::Name, v);
    for (size_t i = 1; i < by_name.size(); ++i)
        EXPECT_LE(lower_text(game::item_display_name(by_name[i - 1])),
                  lower_text(game::item_display_name(by_name[i])));
    EXPECT_EQ(sorted({item::Sword}, SortOrder::Name, v), std::vector<game::Slot>{item::Sword});
}

TEST(ItemFilter, TabsSearchWordsAndTranslatedNames) {
    key_texts();
    InventoryState st;
    st.tab = 3;  // Gear
    const auto gear = library_items(st);
    ASSERT_FALSE(gear.empty());
    EXPECT_TRUE(
        std::all_of(gear.begin(), gear.end(), [](game::Slot i) { return item_group(i) == ItemGroup::Gear; }));
    EXPECT_TRUE(std::is_sorted(gear.begin(), gear.end()));
    st.tab = 0;
    st.query = "   ";
    EXPECT_EQ(library_items(st).size(), 500u) << "a blank search is no search";
    struct Case {
        const char* query;
        game::Slot item;
        bool passes;
    };
    for (const Case c : {Case{"BREAD", item::Bread, true}, Case{"food", item::Bread, true},
                         Case{"cooking bread", item::Bread, true}, Case{"bread stone", item::Bread, false},
                         Case{"rawmutton", item::RawMutton, true}, Case{"tool", item::Sword, true},
                         Case{"tool", item::Bread, false}}) {
        st.query = c.query;
        EXPECT_EQ(item_matches_filter(st, c.item), c.passes) << c.query;
    }
    // The Gear tab refuses bread whatever the search.
    st.tab = 3;
    st.query = "bread";
    EXPECT_FALSE(item_matches_filter(st, item::Bread));
    // Stored supplies: only kinds with a reserve, none in Dreamer mode.
    st = {};
    std::array<uint16_t, 500> reserve{};
    reserve[item::Stone] = 80;
    reserve[item::Bread] = 2;
    EXPECT_EQ(stored_items(false, reserve, st), (std::vector<game::Slot>{item::Stone, item::Bread}));
    EXPECT_TRUE(stored_items(true, reserve, st).empty());
}

game::InventoryAction inv_of(const UiAction& a) {
    return std::get<action::Inventory>(a).action;
}

TEST(ZoneClicks, EachZoneKindGivesItsActions) {
    using game::SlotClick;
    namespace inv = game::inv;
    struct Case {
        ZoneRef zone;
        ClickKind click;
        uint64_t extra;
        std::vector<UiAction> want;
    };
    const std::vector<Case> cases{
        {{ZoneKind::PackSlot, 0, 0, 0, 12},
         ClickKind::Primary,
         0,
         {action::Inventory{inv::ClickSlot{12, SlotClick::Left, 0}}}},
        {{ZoneKind::PackSlot, 0, 0, 0, 37},
         ClickKind::Double,
         0,
         {action::Inventory{inv::ClickSlot{37, SlotClick::Gather, 0}}}},
        {{ZoneKind::PackSlot, 0, 0, 0, 20},
         ClickKind::Hotbar,
         4,
         {action::Inventory{inv::ClickSlot{20, SlotClick::Hotbar, 4}}}},
        {{ZoneKind::LibraryItem, 0, item::Stone},
         ClickKind::Secondary,
         0,
         {action::Inventory{inv::TakeFromLibrary{item::Stone, 1, 0}}}},
        {{ZoneKind::ReserveItem, 0, item::Log},
         ClickKind::Shift,
         0,
         {action::Inventory{inv::TakeFromReserve{item::Log, 2, 0}}}},
        {{ZoneKind::CraftResult}, ClickKind::Shift, 0, {action::Inventory{inv::TakeResult{true}}}},
        {{ZoneKind::CraftResult}, ClickKind::Secondary, 0, {action::Inventory{inv::TakeResult{false}}}},
        {{ZoneKind::FurnaceSlot, 1},
         ClickKind::Secondary,
         0,
         {action::Inventory{inv::ClickFurnaceSlot{1, SlotClick::Right, 0}}}},
        {{ZoneKind::Close}, ClickKind::Primary, 0, {action::CloseInventory{}}},
        {{ZoneKind::CatalogueEntry, 0, 1, 7},
         ClickKind::Primary,
         0,
         {action::Click{}, action::SpawnCraft{7}, action::CloseInventory{}}},
        {{ZoneKind::CatalogueEntry, 0, 0, 3},
         ClickKind::Primary,
         0,
         {action::Click{}, action::SpawnVehicle{3}, action::CloseInventory{}}},
        {{ZoneKind::Tab, 0, 0, 0, 2}, ClickKind::Primary, 0, {action::Click{}}},
        {{ZoneKind::Tab, 0, 0, 0, 0}, ClickKind::Primary, 0, {}},
        {{ZoneKind::PageButton, 0, 0, 0, 1}, ClickKind::Primary, 0, {action::Click{}}},
        {{ZoneKind::Pager, 0, 0, -1}, ClickKind::Primary, 0, {}},
        {{ZoneKind::Trash}, ClickKind::Primary, 0, {}},
        {{ZoneKind::BookTab, 3}, ClickKind::Primary, 0, {action::Click{}}},
        {{ZoneKind::BookCraftableOnly}, ClickKind::Primary, 0, {action::Click{}}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        InventoryState st;
        std::vector<UiAction> got;
        apply_zone_click(st, cases[i].zone, cases[i].click, cases[i].extra, got);
        EXPECT_EQ(got, cases[i].want);
    }
    // State changes of the view's own zones.
    InventoryState st;
    std::vector<UiAction> sink;
    st.scroll = 3;
    apply_zone_click(st, {ZoneKind::Tab, 0, 0, 0, 5}, ClickKind::Primary, 0, sink);
    EXPECT_EQ(st.tab, 5u);
    EXPECT_EQ(st.scroll, 0u);
    apply_zone_click(st, {ZoneKind::Pager, 0, 0, -1}, ClickKind::Primary, 0, sink);
    EXPECT_EQ(st.scroll, 0u) << "the pager saturates at the top";
    apply_zone_click(st, {ZoneKind::Pager, 0, 0, 1}, ClickKind::Primary, 0, sink);
    EXPECT_EQ(st.scroll, 1u);
    st.recipe_book.scroll = 40;
    apply_zone_click(st, {ZoneKind::BookCraftableOnly}, ClickKind::Primary, 0, sink);
    EXPECT_TRUE(st.recipe_book.craftable_only);
    EXPECT_EQ(st.recipe_book.scroll, 0.0f);
}

TEST(ZoneClicks, RecipeRowsFillTheGridOrTakeInDreamer) {
    const auto cat = game::recipe_catalogue();
    const auto find = [&](auto pred) {
        return uint16_t(std::find_if(cat.begin(), cat.end(), pred) - cat.begin());
    };
    const uint16_t planks =
        find([](const auto& r) { return r.output == item::Planks && r.kind == game::RecipeKind::Craft; });
    const uint16_t repair = find([](const auto& r) { return r.kind == game::RecipeKind::Repair; });
    const uint16_t glass =
        find([](const auto& r) { return r.kind == game::RecipeKind::Smelt && r.output == item::Glass; });
    ASSERT_LT(glass, cat.size());
    std::vector<UiAction> got;
    InventoryState st;
    apply_zone_click(st, {ZoneKind::BookRecipe, 0, planks, 200}, ClickKind::Shift, 0, got);
    ASSERT_EQ(got.size(), 128u) << "at most 64 fill-and-take pairs";
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::FillGrid{item::Planks}}));
    EXPECT_EQ(inv_of(got[1]), (game::InventoryAction{game::inv::TakeResult{true}}));
    got.clear();
    apply_zone_click(st, {ZoneKind::BookRecipe, 0, planks, 0}, ClickKind::Shift, 0, got);
    EXPECT_EQ(got, (std::vector<UiAction>{action::Inventory{game::inv::FillGrid{item::Planks}}}));
    for (const uint16_t other : {repair, glass}) {
        got.clear();
        apply_zone_click(st, {ZoneKind::BookRecipe, 0, other, 5}, ClickKind::Shift, 0, got);
        EXPECT_EQ(got, std::vector<UiAction>{action::Click{}}) << "repairs and smelting only click";
    }
    st.dreamer = true;
    got.clear();
    apply_zone_click(st, {ZoneKind::BookRecipe, 0, planks, 0}, ClickKind::Shift, 0, got);
    EXPECT_EQ(got,
              (std::vector<UiAction>{action::Inventory{game::inv::TakeFromLibrary{item::Planks, 2, 0}}}));
}

TEST(ZoneClicks, SortCyclesTheOrderAndTidiesOnTheBackpack) {
    pack_sort_order() = SortOrder::Category;
    InventoryState st;
    std::vector<UiAction> got;
    apply_zone_click(st, {ZoneKind::Sort}, ClickKind::Primary, 0, got);
    EXPECT_EQ(pack_sort_order(), SortOrder::Name);
    EXPECT_EQ(got, (std::vector<UiAction>{action::Click{},
                                          action::Inventory{game::inv::SortBag{SortOrder::Name}}}));
    got.clear();
    st.page = 2;
    apply_zone_click(st, {ZoneKind::Sort}, ClickKind::Primary, 0, got);
    EXPECT_EQ(got, std::vector<UiAction>{action::Click{}}) << "a stored page is not tidied";
    pack_sort_order() = SortOrder::Category;
}

// A toolkit context with fonts and a frame of the screen driven by explicit events.
struct Screen {
    UiContext ctx;
    InventoryState st;
    InventoryView view;
    ItemIconAtlas atlas{{1, 576, 11904}, {2, 576, 5952}};
    double time = 10.0;
    std::vector<Zone> zones;
    std::vector<gpu::UiVertex> vertices;  // the last frame's

    Screen() {
        ctx.textures.upload = [n = 10u](std::string_view, uint32_t, uint32_t,
                                        std::span<const uint8_t>) mutable { return ++n; };
        EXPECT_TRUE(build_font_atlas(ctx, font_definitions()));
        key_texts();
    }
    std::vector<UiAction> frame(std::vector<InventoryEvent> events = {}, std::optional<ImVec2> pointer = {}) {
        begin_ui_frame(ctx, kW, kH, time);
        std::vector<UiAction> actions;
        InventoryInput in{time, pointer, std::move(events)};
        inventory_frame(st, ctx, {0, 0, kW, kH}, view, atlas, in, actions, &zones);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        vertices = std::move(list.vertices);
        time += 0.01;
        return actions;
    }
    const Zone& zone(ZoneKind kind, uint64_t index = 0) const {
        for (const Zone& z : zones)
            if (z.ref.kind == kind && z.ref.index == index) return z;
        ADD_FAILURE() << "no zone " << int(kind) << " " << index;
        return zones.front();
    }
    static InventoryEvent press(ImVec2 at, uint8_t button = 0, bool shift = false) {
        InventoryEvent e{T::Press};
        e.pos = at;
        e.button = button;
        e.shift = shift;
        return e;
    }
    static InventoryEvent release(ImVec2 at, uint8_t button = 0) {
        InventoryEvent e{T::Release};
        e.pos = at;
        e.button = button;
        return e;
    }
    static InventoryEvent moved(ImVec2 at) {
        InventoryEvent e{T::Moved};
        e.pos = at;
        return e;
    }
    static InventoryEvent typed(std::string text) {
        InventoryEvent e{T::Text};
        e.text = std::move(text);
        return e;
    }
};

TEST(InventoryScreen, ScaleAndLayout) {
    EXPECT_NEAR(inventory_scale(1280, 720), 1.2522f, 1e-3);
    EXPECT_FLOAT_EQ(inventory_scale(100, 80), 0.3f);
    Screen sc;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    // Wide layout: the pack column starts 342 units right of the 908-unit panel's left edge.
    const float pack_x = kW / 2 - 454 * s + 342 * s, top = kH / 2 - 263 * s;
    const Rect slot9 = sc.zone(ZoneKind::PackSlot, 9).rect;
    EXPECT_NEAR(slot9.x0, pack_x + 21 * s, 0.01);
    EXPECT_NEAR(slot9.y0, top + 264 * s, 0.01);
    EXPECT_NEAR(slot9.width(), 54 * s, 0.01);
    const Rect slot35 = sc.zone(ZoneKind::PackSlot, 35).rect;
    EXPECT_NEAR(slot35.x0, pack_x + (21 + 8 * 58) * s, 0.01);
    EXPECT_NEAR(slot35.y0, top + (264 + 2 * 52) * s, 0.01);
    const Rect bar0 = sc.zone(ZoneKind::PackSlot, 0).rect;
    EXPECT_NEAR(bar0.y0, top + 447 * s, 0.01);
    EXPECT_NEAR(bar0.height(), 46 * s, 0.01);
    // Crafting cells: 39 units in survival, 27 in Dreamer mode.
    EXPECT_NEAR(sc.zone(ZoneKind::PackSlot, 36).rect.width(), 39 * s, 0.01);
    EXPECT_NEAR(sc.zone(ZoneKind::PackSlot, 39).rect.x0, pack_x + (21 + 42) * s, 0.01);
    sc.view.dreamer = true;
    sc.st.tab = 7;
    sc.frame();
    EXPECT_NEAR(sc.zone(ZoneKind::PackSlot, 36).rect.width(), 27 * s, 0.01);
    // Seven tabs in survival, eight in Dreamer; tab 7 falls back to 0 when the mode changes.
    EXPECT_EQ(std::count_if(sc.zones.begin(), sc.zones.end(),
                            [](const Zone& z) { return z.ref.kind == ZoneKind::Tab; }),
              8);
    sc.view.dreamer = false;
    sc.frame();
    EXPECT_EQ(sc.st.tab, 0u);
    EXPECT_EQ(std::count_if(sc.zones.begin(), sc.zones.end(),
                            [](const Zone& z) { return z.ref.kind == ZoneKind::Tab; }),
              7);
}

TEST(InventoryScreen, DragSpreadPressReleaseAndThrowing) {
    Screen sc;
    sc.view.pack.cursor = {item::Planks, 10};
    sc.frame();
    const ImVec2 a = sc.zone(ZoneKind::PackSlot, 9).rect.center();
    // Press on an empty bag slot, cross three more, release: one Spread with four bits.
    auto got = sc.frame({Screen::press(a)}, a);
    EXPECT_TRUE(got.empty());
    for (uint64_t slot : {10, 11, 12}) {
        const ImVec2 at = sc.zone(ZoneKind::PackSlot, slot).rect.center();
        EXPECT_TRUE(sc.frame({Screen::moved(at)}, at).empty());
    }
    const ImVec2 end = sc.zone(ZoneKind::PackSlot, 12).rect.center();
    got = sc.frame({Screen::release(end)}, end);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::Spread{false, 0b1111ull << 9}}));
    // A release on the next slot counts it even when no move said so.
    const ImVec2 b = sc.zone(ZoneKind::PackSlot, 10).rect.center();
    sc.time += 1.0;  // not a double click
    sc.frame({Screen::press(a)}, a);
    got = sc.frame({Screen::release(b)}, b);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::Spread{false, 0b11ull << 9}}));
    // Press and release on the same slot: one click.
    sc.time += 1.0;
    got = sc.frame({Screen::press(a, 1), Screen::release(a, 1)}, a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::ClickSlot{9, game::SlotClick::Right, 0}}));
    // A stack taken from a slot and let go over the world is thrown whole.
    sc.view.pack.cursor = {};
    sc.view.pack.bag[0] = {item::Stone, 5};
    sc.time += 1.0;  // not a double click
    sc.frame();
    got = sc.frame({Screen::press(a)}, a);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::ClickSlot{9, game::SlotClick::Left, 0}}));
    sc.view.pack.cursor = {item::Stone, 5};
    sc.view.pack.bag[0] = {};
    const ImVec2 outside{5, 5};
    got = sc.frame({Screen::moved(outside), Screen::release(outside)}, outside);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::DropCursor{true}}));
    // A secondary press outside the columns throws one.
    got = sc.frame({Screen::press(outside, 1)}, outside);
    EXPECT_EQ(inv_of(got.at(0)), (game::InventoryAction{game::inv::DropCursor{false}}));
    // A taken stack let go over another slot is put there; over the bin it is destroyed.
    sc.view.pack.cursor = {};
    sc.view.pack.bag[0] = {item::Stone, 5};
    sc.time += 1.0;
    sc.frame();
    got = sc.frame({Screen::press(a)}, a);
    ASSERT_EQ(got.size(), 1u);
    sc.view.pack.cursor = {item::Stone, 5};
    sc.view.pack.bag[0] = {};
    const ImVec2 c = sc.zone(ZoneKind::PackSlot, 11).rect.center();
    got = sc.frame({Screen::moved(c), Screen::release(c)}, c);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::ClickSlot{11, game::SlotClick::Left, 0}}));
    sc.view.pack.cursor = {};
    sc.view.pack.bag[0] = {item::Stone, 5};
    sc.time += 1.0;
    sc.frame();
    got = sc.frame({Screen::press(a)}, a);
    sc.view.pack.cursor = {item::Stone, 5};
    sc.view.pack.bag[0] = {};
    const ImVec2 bin = sc.zone(ZoneKind::Trash).rect.center();
    got = sc.frame({Screen::moved(bin), Screen::release(bin)}, bin);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::TrashCursor{}}));
    sc.view.pack.cursor = {};
    // Inside the pack column off the zones nothing happens.
    const ImVec2 inside{a.x, a.y - 45};
    EXPECT_TRUE(sc.frame({Screen::press(inside)}, inside).empty());
}

TEST(InventoryScreen, TrashDoubleClickEmptiesAndFlashes) {
    Screen sc;
    sc.frame();
    const ImVec2 t = sc.zone(ZoneKind::Trash).rect.center();
    EXPECT_TRUE(sc.frame({Screen::press(t)}, t).empty());
    auto got = sc.frame({Screen::release(t), Screen::press(t)}, t);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::TrashAll{}}));
    EXPECT_TRUE(sc.st.flash_at.has_value());
    // Too slow a second click only arms it again.
    sc.time += 1.0;
    EXPECT_TRUE(sc.frame({Screen::press(t)}, t).empty());
    sc.time += 0.5;
    EXPECT_TRUE(sc.frame({Screen::press(t)}, t).empty());
    // With a stack held every click destroys just the held stack.
    sc.view.pack.cursor = {item::Log, 3};
    got = sc.frame({Screen::press(t)}, t);
    EXPECT_EQ(inv_of(got.at(0)), (game::InventoryAction{game::inv::TrashCursor{}}));
    got = sc.frame({Screen::press(t)}, t);
    EXPECT_EQ(inv_of(got.at(0)), (game::InventoryAction{game::inv::TrashCursor{}}));
}

TEST(InventoryScreen, TypingOpensTheSearchAndKeysMoveTheCursor) {
    Screen sc;
    sc.frame();
    sc.frame({Screen::typed("1")});
    EXPECT_FALSE(sc.st.search_active) << "a digit is a hotbar key";
    sc.frame({Screen::typed("é")});
    EXPECT_TRUE(sc.st.search_active);
    EXPECT_EQ(sc.st.query, "é");
    sc.frame({Screen::typed(std::string(40, 'a'))});
    EXPECT_EQ(sc.st.query, "é" + std::string(31, 'a')) << "32 characters at most";
    InventoryEvent back{T::Key};
    back.key = InventoryKey::Backspace;
    back.ctrl = true;
    sc.frame({back});
    EXPECT_TRUE(sc.st.query.empty());
    InventoryEvent enter{T::Key};
    enter.key = InventoryKey::Enter;
    sc.frame({enter});
    EXPECT_FALSE(sc.st.search_active);
    // Arrows move the keyboard cursor over the slot cells; a digit sends a hotbar click.
    InventoryEvent down{T::Key};
    down.key = InventoryKey::Down;
    sc.frame({down});
    EXPECT_EQ(sc.st.cursor, 9u);
    EXPECT_TRUE(sc.st.cursor_shown);
    InventoryEvent three{T::Key};
    three.key = InventoryKey::Digit;
    three.digit = 3;
    const auto got = sc.frame({three});
    ASSERT_EQ(got.size(), 1u);
    // Slot zones run: crafting grid (4), result, the 27 bag cells, then the hotbar.
    EXPECT_EQ(inv_of(got[0]),
              (game::InventoryAction{game::inv::ClickSlot{9 + 4, game::SlotClick::Hotbar, 2}}));
}

TEST(InventoryScreen, TheToolkitsKeysAndButtonsBecomeEvents) {
    Screen sc;
    ImGui::SetCurrentContext(sc.ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    const auto frame = [&](ImVec2 mouse, bool left, int key) {
        io.MousePos = mouse;
        io.MouseDown[0] = left;
        for (int k : {81, 40, 32})  // Down arrow, Return, 3 (scancodes)
            io.KeysDown[k] = k == key;
        begin_ui_frame(sc.ctx, kW, kH, sc.time);
        std::vector<UiAction> actions;
        inventory_screen(sc.st, sc.ctx, {0, 0, kW, kH}, sc.view, sc.atlas, actions);
        gpu::UiDrawList list;
        end_ui_frame(sc.ctx, list);
        sc.time += 0.01;
        return actions;
    };
    const ImVec2 away{5, 5};
    frame(away, false, 0);
    frame(away, false, 81);
    EXPECT_EQ(sc.st.cursor, 9u);
    frame(away, false, 81);
    EXPECT_EQ(sc.st.cursor, 9u) << "a held key does not repeat";
    frame(away, false, 0);
    const auto got = frame(away, false, 32);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]), (game::InventoryAction{game::inv::ClickSlot{13, game::SlotClick::Hotbar, 2}}));
    // A press of the primary button on the close button.
    sc.frame();
    const ImVec2 close = sc.zone(ZoneKind::Close).rect.center();
    frame(close, false, 0);
    EXPECT_EQ(frame(close, true, 0), std::vector<UiAction>{action::CloseInventory{}});
}

// Each digit key of the top row, by its scancode, clicks its own hotbar cell.
TEST(InventoryScreen, EveryDigitKeyClicksItsHotbarCell) {
    Screen sc;
    ImGui::SetCurrentContext(sc.ctx.imgui);
    ImGuiIO& io = ImGui::GetIO();
    const auto frame = [&](int key) {
        for (int d = 1; d <= 9; ++d)
            io.KeysDown[29 + d] = 29 + d == key;  // SDL scancodes 30..38 are 1..9
        begin_ui_frame(sc.ctx, kW, kH, sc.time);
        std::vector<UiAction> actions;
        inventory_screen(sc.st, sc.ctx, {0, 0, kW, kH}, sc.view, sc.atlas, actions);
        gpu::UiDrawList list;
        end_ui_frame(sc.ctx, list);
        sc.time += 0.01;
        return actions;
    };
    frame(0);
    for (int d = 1; d <= 9; ++d) {
        frame(0);
        const auto got = frame(29 + d);
        ASSERT_EQ(got.size(), 1u) << d;
        const game::InventoryAction action = inv_of(got[0]);
        const auto* click = std::get_if<game::inv::ClickSlot>(&action);
        ASSERT_NE(click, nullptr) << d;
        EXPECT_EQ(click->click, game::SlotClick::Hotbar) << d;
        EXPECT_EQ(click->bar, uint64_t(d - 1)) << d;
    }
}

// The close button sits at (518, 15) of the panel, 28 units square.
TEST(InventoryScreen, CloseButtonPlace) {
    Screen sc;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    const float left = kW / 2 - 454 * s + 342 * s, top = kH / 2 - 263 * s;
    const Rect close = sc.zone(ZoneKind::Close).rect;
    EXPECT_NEAR(close.x0, left + 518 * s, 0.01);
    EXPECT_NEAR(close.y0, top + 15 * s, 0.01);
    EXPECT_NEAR(close.width(), 28 * s, 0.01);
    EXPECT_NEAR(close.height(), 28 * s, 0.01);
}

TEST(InventoryGrids, StoredPagesAndLibraryRows) {
    Screen sc;
    for (game::Slot i = 0; i < 28; ++i)
        sc.view.reserve_totals[i] = 5;
    sc.frame();
    for (int i = 0; i < 3; ++i) {
        const ImVec2 b = sc.zone(ZoneKind::PageButton, (sc.st.page + 1) % 3).rect.center();
        sc.frame({Screen::press(b)}, b);
        sc.frame();
    }
    EXPECT_EQ(sc.st.page, 0u) << "two pages and back to the backpack";
    sc.st.page = 3;
    sc.frame();
    EXPECT_EQ(sc.st.page, 2u) << "past the last page falls back to it";
    sc.view.reserve_totals = {};
    sc.frame();
    EXPECT_EQ(sc.st.page, 0u);
    EXPECT_EQ(std::count_if(sc.zones.begin(), sc.zones.end(),
                            [](const Zone& z) { return z.ref.kind == ZoneKind::PageButton; }),
              0);
    // Library: a query keeping 40 items gives five rows, a pager, and at most one row of scroll.
    sc.view.dreamer = true;
    sc.st.query = "";
    sc.st.tab = 3;
    sc.frame();
    sc.st.scroll = 99;
    sc.frame();
    const size_t gear = library_items(sc.st).size();
    EXPECT_EQ(sc.st.scroll, (gear + 8) / 9 - 4);
    const auto libs = std::count_if(sc.zones.begin(), sc.zones.end(),
                                    [](const Zone& z) { return z.ref.kind == ZoneKind::LibraryItem; });
    EXPECT_GT(libs, 0);
    EXPECT_LE(libs, 36);
    EXPECT_EQ(std::count_if(sc.zones.begin(), sc.zones.end(),
                            [](const Zone& z) { return z.ref.kind == ZoneKind::Pager; }),
              2);
    sc.st.query = "zzzz nothing";
    sc.frame();
    EXPECT_EQ(std::count_if(sc.zones.begin(), sc.zones.end(),
                            [](const Zone& z) { return z.ref.kind == ZoneKind::LibraryItem; }),
              0);
}

TEST(RecipeCounts, PackGridAndCursorCountAndStationsGate) {
    const auto cat = game::recipe_catalogue();
    const auto index_of = [&](game::Slot out, game::RecipeKind kind) {
        return size_t(std::find_if(cat.begin(), cat.end(),
                                   [&](const auto& r) { return r.output == out && r.kind == kind; }) -
                      cat.begin());
    };
    const game::CatalogueRecipe& hatchet = cat[index_of(item::Hatchet, game::RecipeKind::Craft)];
    ASSERT_EQ(hatchet.ingredients.size(), 2u);  // 2 stone, 2 planks
    InventoryView v;
    v.pack.bar[0] = {item::Stone, 3};
    v.pack.crafting[1] = {item::Stone, 2};
    v.pack.cursor = {item::Planks, 4};
    v.pack.bag[5] = {item::Planks, 1};
    RecipeStatus st = recipe_status(hatchet, v);
    EXPECT_EQ(st.have, (std::vector<uint16_t>{5, 5}));
    EXPECT_EQ(st.craftable, 2u);
    EXPECT_TRUE(st.station_ready);
    // Logs of every kind count for planks' log; the workbench gates its recipes.
    const game::CatalogueRecipe& planks = cat[index_of(item::Planks, game::RecipeKind::Craft)];
    v.pack.bag[6] = {item::Timber, 2};
    v.pack.bag[7] = {item::Birch, 1};
    EXPECT_EQ(recipe_status(planks, v).craftable, 3u);
    const game::CatalogueRecipe& rowboat = cat[index_of(item::Rowboat, game::RecipeKind::Craft)];
    ASSERT_EQ(rowboat.station, 1);
    v.pack.bag[8] = {item::Planks, 20};
    EXPECT_EQ(recipe_status(rowboat, v).craftable, 0u);
    EXPECT_FALSE(recipe_status(rowboat, v).station_ready);
    v.stations_near = 1;
    EXPECT_EQ(recipe_status(rowboat, v).craftable, 6u);
    // A furnace counts as open even with no station bit.
    const game::CatalogueRecipe& glass = cat[index_of(item::Glass, game::RecipeKind::Smelt)];
    EXPECT_FALSE(recipe_status(glass, v).station_ready);
    v.furnace = game::FurnaceView{};
    EXPECT_TRUE(recipe_status(glass, v).station_ready);
}

TEST(RecipeBook, ListOrderSearchAndToggle) {
    key_texts();
    InventoryView v;
    v.pack.bar[0] = {item::Log, 2};
    v.pack.bar[1] = {item::Planks, 20};
    const auto statuses = recipe_statuses(v);
    RecipeBookState book;
    RecipeList list = recipe_list(book, v, statuses);
    EXPECT_EQ(list.total, game::recipe_catalogue().size());
    ASSERT_GT(list.ready, 0u);
    // Makeable first, then those whose station is at hand, else catalogue order.
    for (size_t j = 1; j < list.visible.size(); ++j) {
        const RecipeStatus& a = statuses[list.visible[j - 1]];
        const RecipeStatus& b = statuses[list.visible[j]];
        EXPECT_GE(a.craftable > 0, b.craftable > 0);
        if ((a.craftable > 0) == (b.craftable > 0)) {
            EXPECT_GE(a.station_ready, b.station_ready);
        }
    }
    book.craftable_only = true;
    list = recipe_list(book, v, statuses);
    EXPECT_EQ(list.visible.size(), list.ready);
    book.craftable_only = false;
    book.search = "  PLANK ";
    list = recipe_list(book, v, statuses);
    ASSERT_FALSE(list.visible.empty());
    for (uint16_t i : list.visible)
        EXPECT_NE(lower_text(game::item_display_name(game::recipe_catalogue()[i].output)).find("plank"),
                  std::string::npos);
    // Category tabs keep their own recipes; the counts ignore the search.
    book.search.clear();
    book.tab = 6;
    list = recipe_list(book, v, statuses);
    for (uint16_t i : list.visible)
        EXPECT_EQ(game::recipe_catalogue()[i].category, 6);
    book.tab = 99;  // reads as 7
    EXPECT_EQ(recipe_list(book, v, statuses).total,
              size_t(std::count_if(game::recipe_catalogue().begin(), game::recipe_catalogue().end(),
                                   [](const auto& r) { return r.category == 7; })));
}

TEST(RecipeBook, LayoutZonesRowsAndScrolling) {
    Screen sc;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    const float x0 = kW / 2 - 454 * s, y0 = kH / 2 - 263 * s;
    std::vector<const Zone*> tabs, rows;
    for (const Zone& z : sc.zones) {
        if (z.ref.kind == ZoneKind::BookTab) tabs.push_back(&z);
        if (z.ref.kind == ZoneKind::BookRecipe) rows.push_back(&z);
    }
    ASSERT_EQ(tabs.size(), 8u);
    EXPECT_NEAR(tabs[3]->rect.x0, x0 + (12 + 3 * 38.625f) * s, 0.01);
    EXPECT_NEAR(tabs[3]->rect.width(), 35.625f * s, 0.01);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_NEAR(rows[0]->rect.y0, y0 + 128 * s, 0.01);
    EXPECT_NEAR(rows[1]->rect.y0, y0 + 188 * s, 0.01);
    // The list scrolls: rows end at 312 and the last visible row is clipped at the list's foot.
    EXPECT_NEAR(rows[0]->rect.x1, x0 + 312 * s, 0.01);
    EXPECT_LE(rows.back()->rect.y1, y0 + 490 * s + 0.01);
    // Wheel over the list: three lines are 135 units; the book clamps to its end.
    InventoryEvent wheel{T::Wheel};
    wheel.wheel = -3;
    const ImVec2 over = rows[0]->rect.center();
    sc.frame({wheel}, over);
    EXPECT_FLOAT_EQ(sc.st.recipe_book.scroll, 135.0f);
    wheel.wheel = -1000;
    sc.frame({wheel}, over);
    const size_t n = game::recipe_catalogue().size();
    EXPECT_FLOAT_EQ(sc.st.recipe_book.scroll, 60.0f * float(n) - 364.0f);
    // A row half out of the top keeps a zone for its visible part.
    sc.st.recipe_book.scroll = 30;
    sc.frame();
    for (const Zone& z : sc.zones)
        if (z.ref.kind == ZoneKind::BookRecipe) {
            EXPECT_NEAR(z.rect.y0, y0 + 126 * s, 0.01);
            EXPECT_NEAR(z.rect.height(), 26 * s, 0.01);
            break;
        }
    // A recipe row click fills the grid.
    const Zone* first = nullptr;
    for (const Zone& z : sc.zones)
        if (z.ref.kind == ZoneKind::BookRecipe && z.rect.height() > 50) {
            first = &z;
            break;
        }
    ASSERT_TRUE(first);
    const ZoneRef ref = first->ref;
    const ImVec2 at = first->rect.center();
    const auto got = sc.frame({Screen::press(at)}, at);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(inv_of(got[0]),
              (game::InventoryAction{game::inv::FillGrid{game::recipe_catalogue()[ref.item].output}}));
}

// Where the straight top edge of a rounded fill begins: the smallest x of the fill's vertices on the
// line half a pixel inside its top (the smoothed fill lies that far in), that is left + radius.
float top_edge_start(const std::vector<gpu::UiVertex>& v, uint32_t colour, float top, float left,
                     float right) {
    float lo = 1e9f;
    for (const gpu::UiVertex& x : v)
        if (x.rgba == colour && std::fabs(x.y - (top + 0.5f)) < 0.05f && x.x >= left - 1 && x.x <= right + 1)
            lo = std::min(lo, x.x);
    return lo;
}

// The craftable toggle spans (210, 93)–(318, 119) of the book, radius round(6 s), filled
// (58, 96, 40) when on; a hovered category tab is filled (52, 72, 74).
TEST(RecipeBook, ToggleAndTabHoverPaint) {
    Screen sc;
    sc.st.recipe_book.craftable_only = true;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    const float x0 = kW / 2 - 454 * s, y0 = kH / 2 - 263 * s;
    const uint32_t on = IM_COL32(58, 96, 40, 255);
    const Rect toggle{x0 + 210 * s, y0 + 93 * s, x0 + 318 * s, y0 + 119 * s};
    float lo = 1e9f, hi = -1e9f;
    for (const gpu::UiVertex& v : sc.vertices)
        if (v.rgba == on) lo = std::min(lo, v.x), hi = std::max(hi, v.x);
    EXPECT_NEAR(lo, toggle.x0 + 0.5f, 0.05f);
    EXPECT_NEAR(hi, toggle.x1 - 0.5f, 0.05f);
    EXPECT_NEAR(top_edge_start(sc.vertices, on, toggle.y0, toggle.x0, toggle.x1),
                toggle.x0 + std::round(6 * s), 0.25f);

    // The pointer over tab 3, which is not the chosen one.
    sc.st.recipe_book.craftable_only = false;
    sc.frame();
    const Rect tab{x0 + (12 + 3 * 38.625f) * s, y0 + 50 * s, x0 + (12 + 3 * 38.625f + 35.625f) * s,
                   y0 + 84 * s};
    sc.frame({}, tab.center());
    bool hovered = false;
    for (const gpu::UiVertex& v : sc.vertices)
        hovered |= v.rgba == IM_COL32(52, 72, 74, 255) && tab.contains({v.x, v.y});
    EXPECT_TRUE(hovered);
}

// The book alone over (0, 0)–(330, 526) at scale 1, one frame; its tooltip.
struct BookFrame {
    UiContext ctx;
    ItemIconAtlas atlas{{1, 576, 11904}, {2, 576, 5952}};
    double time = 10.0;

    BookFrame() {
        ctx.textures.upload = [n = 10u](std::string_view, uint32_t, uint32_t,
                                        std::span<const uint8_t>) mutable { return ++n; };
        EXPECT_TRUE(build_font_atlas(ctx, font_definitions()));
        key_texts();
    }
    std::optional<std::vector<TooltipLine>> frame(RecipeBookState& book, const InventoryView& view,
                                                  std::optional<ImVec2> pointer,
                                                  std::vector<InventoryEvent> events = {}) {
        begin_ui_frame(ctx, kW, kH, time);
        std::vector<Zone> zones;
        std::optional<std::vector<TooltipLine>> tooltip;
        recipe_book(book, ctx, {0, 0, 330, 526}, 1.0f, view, atlas, {time, pointer, std::move(events)}, zones,
                    tooltip);
        gpu::UiDrawList list;
        end_ui_frame(ctx, list);
        time += 0.01;
        return tooltip;
    }
};

// With two logs the planks recipe, the only one that can be made, heads the list (row top 128):
// over its output box the row's tooltip says it can be made twice; over its first ingredient chip
// (from x = 66, 28 to 48 below the row's top) the chip's own tooltip lists every item that serves,
// the first one first. With one log the usage line is the single-craft one.
TEST(RecipeBook, RowAndChipTooltips) {
    BookFrame b;
    const auto cat = game::recipe_catalogue();
    const auto planks = std::find_if(cat.begin(), cat.end(), [](const auto& r) {
        return r.output == item::Planks && r.kind == game::RecipeKind::Craft;
    });
    ASSERT_NE(planks, cat.end());
    const game::Ingredient& log = planks->ingredients.at(0);
    ASSERT_GE(log.items.size(), 2u);
    struct Case {
        uint16_t logs;
        std::string usage;
    };
    for (const Case& c : {Case{2, "recipes.tip.craft_many(n=2)"}, Case{1, "recipes.tip.craft"}}) {
        SCOPED_TRACE(c.logs);
        RecipeBookState book;
        InventoryView v;
        v.pack.bar[0] = {item::Log, c.logs};
        b.frame(book, v, std::nullopt);
        const auto row = b.frame(book, v, ImVec2{36, 128 + 27});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->front().text.rfind(game::translated_item_name(item::Planks), 0), 0u)
            << row->front().text;
        EXPECT_EQ(row->back().text, c.usage);
        const auto chip = b.frame(book, v, ImVec2{72, 128 + 38});
        ASSERT_TRUE(chip);
        std::string head = std::to_string(log.amount) + " × " + game::translated_item_name(log.items[0]);
        EXPECT_EQ(chip->front().text.rfind(head, 0), 0u) << chip->front().text;
    }
}

// With the search box holding the keyboard, Down and Up move the keyboard selection one row,
// within the list.
TEST(RecipeBook, ArrowKeysMoveTheSelection) {
    BookFrame b;
    RecipeBookState book;
    InventoryView v;
    const auto key = [](InventoryKey k) {
        InventoryEvent e{T::Key};
        e.key = k;
        return e;
    };
    book.focus_request = true;
    b.frame(book, v, std::nullopt);
    b.frame(book, v, std::nullopt);
    ASSERT_TRUE(book.search_focused);
    b.frame(book, v, std::nullopt, {key(InventoryKey::Down), key(InventoryKey::Down)});
    EXPECT_EQ(book.selected, 2u);
    b.frame(book, v, std::nullopt, {key(InventoryKey::Up)});
    EXPECT_EQ(book.selected, 1u);
    b.frame(book, v, std::nullopt, {key(InventoryKey::Up), key(InventoryKey::Up)});
    EXPECT_EQ(book.selected, 0u);
}

TEST(InventoryTooltips, ItemLinesControlsAndPlacement) {
    key_texts();
    const Rgba accent = opaque(240, 185, 112);
    auto lines = item_tooltip(item::Log, 1, false, accent);
    EXPECT_EQ(lines[0].text, game::item_display_name(item::Log));
    EXPECT_TRUE(lines[0].heading);
    EXPECT_EQ(lines[1].text, "inventory.group.blocks  ·  inventory.tip.stacks_to(n=64)");
    lines = item_tooltip(item::Log, 30, false, accent);
    EXPECT_EQ(lines[1].text, "inventory.group.blocks  ·  ×30  ·  inventory.tip.stacks_to(n=64)");
    EXPECT_EQ(item_tooltip(item::Log, 30, true, accent)[1].text,
              "inventory.group.blocks  ·  inventory.tip.stacks_to(n=64)");
    lines = item_tooltip(item::Planks, 1, false, accent);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        TooltipLine{"inventory.tip.fuel(time=15 s,heat=800,smelts=1.5)", accent, false}),
              lines.end());
    lines = item_tooltip(item::Sword, 1, false, accent);
    EXPECT_NE(lines[1].text.find("inventory.tip.no_stack"), std::string::npos);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const TooltipLine& l) { return l.text == "inventory.tip.no_burn"; }),
              1);
    lines = item_tooltip(item::RawMutton, 1, false, accent);
    EXPECT_NE(std::find(lines.begin(), lines.end(), TooltipLine{"inventory.tip.food(pct=10)", accent, false}),
              lines.end());
    EXPECT_EQ(lines.back().text, "inventory.tip.pack_keys");
    EXPECT_EQ(item_tooltip(item::Stone, 1, true, accent).back().text, "inventory.tip.library_keys");
    // The sort button's second line depends on the layout.
    Zone sort{{ZoneKind::Sort}};
    EXPECT_EQ(zone_tooltip(sort, {}, true, accent)[1].text.substr(0, 21), "inventory.sort_next(o");
    EXPECT_EQ(zone_tooltip(sort, {}, false, accent)[1].text.substr(0, 25), "inventory.sort_next_tidy(");
    Zone empty_slot{{ZoneKind::PackSlot, 0, 0, 0, 3}, {}, true};
    EXPECT_TRUE(zone_tooltip(empty_slot, {}, false, accent).empty());
    // Near the bottom-right corner the box turns back inside; it never leaves the top edge.
    const Rect screen{0, 0, 800, 600};
    const Rect box = tooltip_box({790, 595}, {200, 80}, 1.0f, screen);
    EXPECT_FLOAT_EQ(box.x1, 797);
    EXPECT_FLOAT_EQ(box.y1, 597);
    EXPECT_FLOAT_EQ(tooltip_box({100, 2}, {50, 700}, 1.0f, screen).y0, 0.0f);
    EXPECT_FLOAT_EQ(tooltip_box({100, 100}, {50, 20}, 1.0f, screen).x0, 116.0f);
}

TEST(InventoryTooltips, FurnaceStatusParagraphs) {
    key_texts();
    const Rgba accent = opaque(240, 185, 112);
    game::FurnaceView f;
    EXPECT_EQ(furnace_status(f, accent)[0].text, "inventory.furnace.empty");
    f.input = {item::Sand, 4};
    EXPECT_EQ(furnace_status(f, accent)[0].text, "inventory.furnace.fuel_needed");
    f.fuel = {item::Planks, 1};
    EXPECT_EQ(furnace_status(f, accent)[0].text, std::string(game::item_display_name(item::Sand)) + " → " +
                                                     std::string(game::item_display_name(item::Glass)));
    f.input = {item::Stone, 1};
    EXPECT_NE(furnace_status(f, accent)[0].text.find("inventory.furnace.cannot("), std::string::npos);
    f.heat = 80;
    EXPECT_EQ(furnace_status(f, accent)[1].text, "inventory.furnace.cold");
    f.heat = 81;
    EXPECT_EQ(furnace_status(f, accent)[1].text, "inventory.furnace.out");
    f.input = {};
    f.burning = item::Planks;
    f.fuel_left = 0.5f;
    f.speed = 1.0f;
    const auto lines = furnace_status(f, accent);
    EXPECT_EQ(lines[0].text, "inventory.furnace.empty");
    EXPECT_EQ(lines[1].text, "inventory.furnace.burning(item=" +
                                 std::string(game::item_display_name(item::Planks)) + ",left=50,speed=1.00)");
    EXPECT_EQ(lines[2].text, "inventory.furnace.help");
}

TEST(DreamerCatalogue, SearchNamesAndIcons) {
    key_texts();
    DreamerCatalogues cats;
    cats.vehicles = {{"city_hatch", "vehicles.city_hatch", "car", true},
                     {"hover_tank", "", "hover", false},
                     {"fishing_launch", "", "boat", true}};
    cats.crafts = {{"wasp", "Wasp Fighter", 0}, {"barge-queen", "Barge Queen", 6}};
    EXPECT_EQ(dreamer_catalog(cats), (std::vector<DreamerEntry>{{0, 0}, {0, 2}, {1, 0}, {1, 1}}));
    struct Case {
        const char* query;
        std::vector<DreamerEntry> want;
    };
    for (const Case& c : std::vector<Case>{
             {"  ", {{0, 0}, {0, 2}, {1, 0}, {1, 1}}},
             // Both kind words are in every entry's text.
             {"inventory.dreamer.vehicle", {{0, 0}, {0, 2}, {1, 0}, {1, 1}}},
             {"spaceships", {{1, 0}, {1, 1}}},
             {"city_hatch", {}},
             {"city hatch", {{0, 0}}},
             {"queen barge", {{1, 1}}},
             {"FIGHTER", {{1, 0}}},
         }) {
        EXPECT_EQ(search_dreamer_catalog(cats, c.query), c.want) << c.query;
    }
    EXPECT_EQ(dreamer_entry_name(cats, {0, 2}), "fishing launch") << "no translation: the id with spaces";
    EXPECT_EQ(dreamer_entry_name(cats, {0, 99}), "fishing launch") << "clamped to the last vehicle";
    EXPECT_EQ(dreamer_entry_name(cats, {1, 0}), "Wasp Fighter");
    EXPECT_EQ(dreamer_icon_name(cats, {1, 1}), "craft:barge-queen");
    EXPECT_EQ(model_icon(dreamer_icon_name(cats, {1, 1})), uint16_t(504 + 123 + 50));
}

// A craft whose name ends in its class word reads as the class's named form, the other words
// filling {name}; the class word matches whatever its letter case, and a proper name wins.
TEST(DreamerCatalogue, CraftNamesTakeTheirClassForm) {
    static const std::map<std::string, std::string, std::less<>> texts = {
        {"hud.craft.named.fighter", "fighter {name}"}, {"hud.craft.proper.ark_of_dawn", "Ark of Dawn"}};
    set_text_source({[](std::string_view k) {
                         const auto it = texts.find(k);
                         return it == texts.end() ? std::string(k) : it->second;
                     },
                     nullptr, nullptr});
    DreamerCatalogues cats;
    cats.vehicles = {{"city_hatch", "", "car", true}};
    cats.crafts = {{"wasp", "Wasp fighter", 0}, {"red-wasp", "Red Wasp FIGHTER", 0},
                   {"lone", "Fighter", 0},      {"racer", "Wasp Racer", 0},
                   {"odd", "Odd Bomber", 1},    {"ark-of-dawn", "Ark Fighter", 0}};
    const std::vector<std::string> want = {"fighter Wasp", "fighter Red Wasp", "Fighter",
                                           "Wasp Racer",   "Odd Bomber",       "Ark of Dawn"};
    for (uint16_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(dreamer_entry_name(cats, {1, i}), want[i]) << cats.crafts[i].name;
    key_texts();
}

// The lower-casing of names and searches: ASCII and the Latin capitals, the multiplication sign
// left alone, and a lead byte cut off at the end of the text kept as it is.
TEST(ItemFilter, LowerCasingOfLatinLetters) {
    struct Case {
        const char* in;
        const char* want;
    };
    for (const Case c :
         {Case{"AbZ@[", "abz@["}, Case{"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
          Case{"\xC3\x97\xC3\x9E", "\xC3\x97\xC3\xBE"}, Case{"\xC4\x80\xC4\xB6", "\xC4\x81\xC4\xB7"},
          Case{"\xC4\xB9\xC5\x87", "\xC4\xBA\xC5\x88"}, Case{"\xC5\x8A\xC5\xB6", "\xC5\x8B\xC5\xB7"},
          Case{"\xC5\xB9\xC5\xBD", "\xC5\xBA\xC5\xBE"}, Case{"A\xC3", "a\xC3"}}) {
        // Compared as bytes: a cut-off text is no text to print.
        const std::string got = lower_text(c.in), want = c.want;
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()),
                  std::vector<uint8_t>(want.begin(), want.end()));
    }
}

// Tabs 1 to 6 each list exactly the items of group tab − 1; tabs 0 and 7 take every group.
TEST(ItemFilter, EachGroupTabListsItsOwnGroup) {
    InventoryState st;
    for (int tab = 1; tab <= 6; ++tab) {
        st.tab = tab;
        const auto items = library_items(st);
        EXPECT_FALSE(items.empty()) << tab;
        for (const game::Slot i : items)
            EXPECT_EQ(int(item_group(i)), tab - 1) << tab;
    }
    for (const int tab : {0, 7}) {
        st.tab = tab;
        EXPECT_EQ(library_items(st).size(), 500u) << tab;
    }
}

// Every slot cell of the backpack shows the pack cell of its own index: the hotbar 0 to 8 and the
// bag 9 to 35.
TEST(InventoryScreen, EachSlotCellShowsItsOwnPackCell) {
    Screen sc;
    for (uint16_t i = 0; i < 36; ++i)
        sc.view.pack.at(i) = {uint16_t(item::Stone + i), uint16_t(i + 1)};
    sc.frame();
    int seen = 0;
    for (const Zone& z : sc.zones) {
        if (z.ref.kind != ZoneKind::PackSlot || z.ref.index >= 36) continue;
        ++seen;
        EXPECT_EQ(z.stack.item, item::Stone + z.ref.index) << z.ref.index;
        EXPECT_EQ(z.stack.amount, z.ref.index + 1) << z.ref.index;
    }
    EXPECT_EQ(seen, 36);
}

// Only the digits 1 to 9 are hotbar keys: an event with 0 or 10 clicks nothing.
TEST(InventoryScreen, OnlyDigitsOneToNineClickTheHotbar) {
    struct Case {
        uint8_t digit;
        bool clicks;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{9, true}, Case{10, false}}) {
        SCOPED_TRACE(int(c.digit));
        Screen sc;
        sc.frame();
        InventoryEvent down{T::Key};
        down.key = InventoryKey::Down;
        sc.frame({down});
        InventoryEvent digit{T::Key};
        digit.key = InventoryKey::Digit;
        digit.digit = c.digit;
        EXPECT_EQ(sc.frame({digit}).size(), c.clicks ? 1u : 0u);
    }
}

// The crafting heading at (21, 132) of the pack column is in the body font at 14 s: its letters
// span the width that font lays the text out in. The furnace's flames are spread evenly across
// its fire box: the first starts at the box's left edge, the last ends at its right.
TEST(InventoryScreen, TheCraftingHeadingsSizeAndTheFlamesSpread) {
    Screen sc;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    const float x = kW / 2 - 454 * s + 342 * s + 21 * s, y = kH / 2 - 263 * s + 132 * s;
    float lo = 1e9f, hi = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const gpu::UiVertex& v : sc.vertices)
        if (v.rgba == IM_COL32(242, 246, 244, 255) && v.x >= x - 2 && v.x < x + 180 * s && v.y >= y - 2 &&
            v.y < y + 19 * s)
            lo = std::min(lo, v.x), hi = std::max(hi, v.x), top = std::min(top, v.y),
            bottom = std::max(bottom, v.y);
    EXPECT_NEAR(lo, x, 1.0f);
    EXPECT_NEAR(hi - lo, text_size(sc.ctx, {Family::MorrowfenBody, 14 * s}, "inventory.crafting").x, 1.5f);
    EXPECT_LT(bottom - top, 16 * s);

    Screen fire;
    fire.view.furnace = game::FurnaceView{};
    fire.view.furnace->fuel_left = 1.0f;
    fire.view.furnace->heat = 500.0f;
    fire.frame();
    // The flames' outer triangles: each smoothed corner is a pair of vertices, opaque and clear,
    // half a pixel either side of the corner itself.
    const uint32_t opaque = IM_COL32(236, 110, 40, 255), clear = opaque & ~IM_COL32_A_MASK;
    float left = 1e9f, right = -1e9f;
    for (size_t i = 0; i + 1 < fire.vertices.size(); ++i)
        if (fire.vertices[i].rgba == opaque && fire.vertices[i + 1].rgba == clear) {
            const float corner = (fire.vertices[i].x + fire.vertices[i + 1].x) / 2;
            left = std::min(left, corner), right = std::max(right, corner);
        }
    // The fire box runs from 146 to 194 across, 4 either side of the 40-wide input slot at 150.
    const Rect input = fire.zone(ZoneKind::FurnaceSlot, 0).rect;
    ASSERT_NEAR(input.width(), 40 * s, 0.01f);
    EXPECT_NEAR(left, input.x0 - 4 * s, 0.05f);
    EXPECT_NEAR(right, input.x1 + 4 * s, 0.05f);
}

// The furnace's heat bar at (200, 238) of the pack column, 90 × 5: its empty track is the bar track
// colour (30, 34, 40) along the whole bar, under the filled part.
TEST(InventoryScreen, TheHeatBarsTrack) {
    Screen fire;
    fire.view.furnace = game::FurnaceView{};
    fire.view.furnace->heat = 650.0f;
    fire.frame();
    const float s = inventory_scale(kW, kH);
    const Rect input = fire.zone(ZoneKind::FurnaceSlot, 0).rect;
    const ImVec2 o{input.x0 - 150 * s, input.y0 - 134 * s};
    const Rect bar = Rect::from_size(o.x + 200 * s, o.y + 238 * s, 90 * s, 5 * s);
    Rect seen{1e9f, 1e9f, -1e9f, -1e9f};
    for (const gpu::UiVertex& v : fire.vertices)
        if (v.rgba == IM_COL32(30, 34, 40, 255) && bar.shrunk(-2).contains({v.x, v.y}))
            seen = {std::min(seen.x0, v.x), std::min(seen.y0, v.y), std::max(seen.x1, v.x), std::max(seen.y1, v.y)};
    EXPECT_NEAR(seen.x0, bar.x0, 0.6f);
    EXPECT_NEAR(seen.x1, bar.x1, 0.6f);
    EXPECT_NEAR(seen.y0, bar.y0, 0.6f);
    EXPECT_NEAR(seen.y1, bar.y1, 0.6f);
}

// The pack column's backdrop in the wide layout: a shadow 5 s lower with corners round(8 s) in
// (3, 8, 9, 174), then the column chamfered by 8 s in (36, 50, 51, 253) with a 1.5 s border in
// (144, 160, 152, 244). The crafting grid's first cell sits at (21, 153) of the column.
TEST(InventoryScreen, ThePackColumnsBackdropAndTheCraftingGrid) {
    Screen sc;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    const Rect pack = Rect::from_size(kW / 2 - 454 * s + 342 * s, kH / 2 - 263 * s, 566 * s, 526 * s);
    begin_ui_frame(sc.ctx, kW, kH, sc.time);
    const Painter p = Painter::root(sc.ctx);
    p.fill_rect(pack.moved(0, 5 * s), Radii::all(std::round(8 * s)), {3, 8, 9, 174});
    paint_chamfered_rect(p, pack, 8 * s, {36, 50, 51, 253}, {1.5f * s, {144, 160, 152, 244}});
    gpu::UiDrawList backdrop;
    end_ui_frame(sc.ctx, backdrop);
    EXPECT_TRUE(painted_within(backdrop.vertices, sc.vertices));
    const Rect cell = sc.zone(ZoneKind::PackSlot, 36).rect;
    EXPECT_NEAR(cell.x0, pack.x0 + 21 * s, 0.01f);
    EXPECT_NEAR(cell.y0, pack.y0 + 153 * s, 0.01f);
    EXPECT_NEAR(sc.zone(ZoneKind::PackSlot, 38).rect.y0, pack.y0 + (153 + 39 + 3) * s, 0.01f);
}

// The red flash of an emptied pack lasts half a second: a quarter second in it is drawn at
// t = 1 − 2 × 0.25 (fill alpha 60, border alpha 127); 0.52 s in nothing of it is left.
TEST(InventoryScreen, TheEmptiedPacksFlashLastsHalfASecond) {
    Screen plain;
    plain.frame();
    const size_t without = plain.vertices.size();
    Screen late;
    late.st.flash_at = late.time - 0.52;
    late.frame();
    EXPECT_EQ(late.vertices.size(), without);

    Screen sc;
    sc.st.flash_at = sc.time - 0.25;
    sc.frame();
    const float s = inventory_scale(kW, kH);
    const Rect pack = Rect::from_size(kW / 2 - 454 * s + 342 * s, kH / 2 - 263 * s, 566 * s, 526 * s);
    begin_ui_frame(sc.ctx, kW, kH, sc.time);
    paint_chamfered_rect(Painter::root(sc.ctx), pack, 8 * s, at_alpha(214, 64, 44, 60),
                         {2.5f * s, at_alpha(246, 127, 106, 127)});
    gpu::UiDrawList flash;
    end_ui_frame(sc.ctx, flash);
    EXPECT_TRUE(painted_within(flash.vertices, sc.vertices));
}

// While the search is active the caret "|" follows the query while frac(2 × time) < 0.6.
TEST(InventoryScreen, TheSearchCaretBlinksTwiceASecond) {
    const auto glyphs = [](double time) {
        Screen sc;
        sc.st.search_active = true;
        sc.st.query = "ab";
        sc.time = time;
        sc.frame();
        const Rect field = sc.zone(ZoneKind::Search).rect;
        return std::count_if(sc.vertices.begin(), sc.vertices.end(), [&](const gpu::UiVertex& v) {
            return v.rgba == IM_COL32(236, 240, 238, 255) && field.contains({v.x, v.y});
        });
    };
    const auto shown = glyphs(10.275), hidden = glyphs(10.325), again = glyphs(10.525);
    EXPECT_GT(hidden, 0);
    EXPECT_EQ(shown, hidden + 4);  // one more glyph quad
    EXPECT_EQ(again, shown);
}

// A pointer move along one axis only is a move too: it puts the cursor on the slot under it.
TEST(InventoryScreen, AMoveAlongOneAxisMovesTheCursor) {
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        Screen ref;
        ref.frame();
        const ImVec2 from = ref.zone(ZoneKind::PackSlot, 10).rect.center();
        const ImVec2 to = ref.zone(ZoneKind::PackSlot, vertical ? 19 : 11).rect.center();
        const auto frame = [](Screen& sc, ImVec2 mouse) {
            ImGui::SetCurrentContext(sc.ctx.imgui);
            ImGui::GetIO().MousePos = mouse;
            begin_ui_frame(sc.ctx, kW, kH, sc.time);
            std::vector<UiAction> actions;
            inventory_screen(sc.st, sc.ctx, {0, 0, kW, kH}, sc.view, sc.atlas, actions);
            gpu::UiDrawList list;
            end_ui_frame(sc.ctx, list);
            sc.time += 0.01;
        };
        frame(ref, {to.x - 7, to.y - 7});
        frame(ref, to);
        Screen sc;
        frame(sc, from);
        frame(sc, from);
        const uint64_t before = sc.st.cursor;
        frame(sc, to);
        EXPECT_NE(sc.st.cursor, before);
        EXPECT_EQ(sc.st.cursor, ref.st.cursor);
    }
}

}  // namespace
}  // namespace mf::ui
