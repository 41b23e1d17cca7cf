// A vehicle entry read from a one-row catalogue, through the catalogue's own reader and
// normalisation.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/records/catalogues/vehicle_catalogue.h"

namespace mf::game::testing {

inline VehicleEntry entry_of(const std::string& json) {
    auto read = load_vehicle_catalogue("[" + json + "]");
    EXPECT_EQ(read.size(), 1u) << json;
    return read.empty() ? VehicleEntry{} : read[0];
}

}  // namespace mf::game::testing
