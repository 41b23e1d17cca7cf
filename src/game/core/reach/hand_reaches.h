#pragma once
// What the hands' own steps reach of the others at once (TickContext::hand_reaches): the items'
// pack and records, the rides, the avatar's body, the beasts, the others' strikes of the held
// thing, where a kill is rewarded, and the effects' lists a strike throws into. Each owner answers
// on the spot, since the next link of the same press reads what the last one changed.
namespace mf::game {

struct ArmsReach;
struct BeastReach;
struct BodyReach;
struct EffectsState;
struct KillReach;
struct PackReach;
struct RideReach;

struct HandReaches {
    PackReach& items;
    RideReach& rides;
    BodyReach& body;
    BeastReach& beasts;
    ArmsReach& arms;
    KillReach& kills;
    EffectsState& effects;
};

}  // namespace mf::game
