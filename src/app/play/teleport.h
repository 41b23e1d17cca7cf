#pragma once
// Teleports asked by the chat: to block coordinates, or to a repro code's place, view, time of day
// and weather, the code's world opened first when it is not the one played.
#include "diag/repro.h"
#include "sky/sky_record.h"

namespace mf::app {

struct App;

// The sky's clock as a repro code carries it: the day clock in minutes, the weather and the pause.
diag::SkyClock repro_clock(const sky::Stored& sky);
// The code's time of day, pause and (when the world has weather) its weather, set on the sky; the
// weather is held as a weather command holds it and shows at once.
void set_sky_from_repro(sky::Stored& sky, const diag::ReproState& code, bool weather);

// Moves the player of the open world to the code's place and view and sets the code's sky.
void arrive_at_repro(App& app, const diag::ReproState& code);

}  // namespace mf::app
