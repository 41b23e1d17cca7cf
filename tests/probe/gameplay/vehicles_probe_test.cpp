#include "probe/gameplay/vehicles_probe.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/records/catalogues/vehicle_catalogue.h"

namespace mf::probe {
namespace {

using base::json::Value;

TEST(VehiclesProbe, TheDriveInputFollowsTheTimetableOfEachKind) {
    struct Case {
        const char* drive;
        float t;
        float forward, sideways;
        bool jump;
    };
    const Case cases[] = {
        {"wheels", 0.0f, 1.0f, 0.0f, false},  {"wheels", 6.2f, 1.0f, 0.5f, false},
        {"wheels", 6.7f, 1.0f, -0.5f, false}, {"wheels", 7.0f, 1.0f, 0.0f, false},
        {"rotor", 3.9f, 0.0f, 0.0f, true},    {"rotor", 4.0f, 1.0f, 0.0f, true},
        {"rotor", 3.0f, 0.0f, 0.0f, false},   {"balloon", 8.0f, 1.0f, 0.0f, false},
        {"balloon", 6.9f, 1.0f, -0.5f, true}, {"wing", 5.0f, 1.0f, 0.0f, false},
        {"wing", 5.1f, 1.0f, 0.0f, true},     {"wing", 11.9f, 1.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " at " + std::to_string(c.t));
        const VehicleProbeInput in = vehicle_probe_input(c.drive, c.t);
        EXPECT_EQ(in.forward, c.forward);
        EXPECT_EQ(in.sideways, c.sideways);
        EXPECT_EQ(in.jump, c.jump);
    }
}

// Every drive kind of the catalogue is driven on its slab and comes through: it moves more than
// 3 m, stays finite, in view of the camera and whole, with the player still aboard.
TEST(VehiclesProbe, EveryDriveKindDrivesTwelveSecondsOnItsSlab) {
    const Value report = run_vehicles_probe();
    const Value* failures = report.find("failures");
    ASSERT_TRUE(failures && failures->as_array());
    for (const Value& f : *failures->as_array())
        ADD_FAILURE() << *f.as_string();
    ASSERT_EQ(report.find("catalogue_entries")->as_number(), double(game::vehicle_catalogue().size()));
    const Value::Array& runs = *report.find("vehicles")->as_array();
    ASSERT_EQ(runs.size(), 10u) << "our catalogue has every drive kind";
    std::set<std::string> drives;
    for (const Value& r : runs) {
        SCOPED_TRACE(*r.find("id")->as_string());
        drives.insert(*r.find("drive")->as_string());
        EXPECT_TRUE(*r.find("ok")->as_bool());
        EXPECT_GT(*r.find("travelled_m")->as_number(), 3.0);
        EXPECT_GT(*r.find("lowest_m")->as_number(), -3.0);
        EXPECT_LE(*r.find("top_kmh")->as_number(), *r.find("catalogue_top_kmh")->as_number() * 1.5);
        const double fuel = *r.find("fuel_left")->as_number();
        EXPECT_GT(fuel, 0.0);
        EXPECT_LE(fuel, 1.0);
    }
    EXPECT_EQ(drives.size(), 10u);
    const std::string wing = *runs[6].find("drive")->as_string();
    EXPECT_EQ(wing, "wing") << "records come in drive order";
    EXPECT_GT(*runs[5].find("height_gain_m")->as_number(), 1.0) << "the rotor climbs while jump is held";
}

}  // namespace
}  // namespace mf::probe
