#pragma once
// The built-in creature kinds 0–76 as plain constant rows: the game's species records and the
// model generator's creature models are both made from them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mf::models {

inline constexpr size_t builtin_species_count = 77;

struct BuiltinSpeciesRow {
    std::string_view name, key;
    float half, height, walk, run, reach, damage, sight, pitch;
    uint16_t health;
    uint8_t
        sound_class;  // 0 undead, 1 humanoid, 2 beast, 3 crawler, 4 grazer, 5 spirit, 6 slime, 7 bird, 8 fish
    uint8_t family;   // 0 biped, 1 quadruped, 2 arthropod, 3 blob, 4 specter, 5 bird, 6 fish, 7 serpent
    uint8_t temper;   // 0 hostile, 1 neutral, 2 passive
    bool undead;
};

// name, key, half, height, walk, run, reach, damage, sight, pitch, health, sound class, family,
// temper, undead
inline constexpr std::array<BuiltinSpeciesRow, builtin_species_count> builtin_species_rows{{
    {"Zombie", "zombie", 0.3f, 1.8f, 0.85f, 2.3f, 1.35f, 0.16f, 14.0f, 1.0f, 40, 0, 0, 0, true},     // 0
    {"Husk", "husk", 0.3f, 1.8f, 0.95f, 2.5f, 1.35f, 0.17f, 15.0f, 0.9f, 44, 0, 0, 0, true},         // 1
    {"Drowned", "drowned", 0.3f, 1.8f, 0.85f, 2.2f, 1.35f, 0.17f, 13.0f, 0.82f, 40, 0, 0, 0, true},  // 2
    {"Ghoul", "ghoul", 0.3f, 1.75f, 1.1f, 3.1f, 1.4f, 0.18f, 16.0f, 1.18f, 46, 0, 0, 0, true},       // 3
    {"Skeleton Archer", "skeleton_archer", 0.28f, 1.85f, 1.1f, 2.6f, 1.3f, 0.1f, 24.0f, 1.3f, 34, 1, 0, 0,
     true},                                                                                           // 4
    {"Skeleton", "skeleton", 0.28f, 1.9f, 1.2f, 2.9f, 1.75f, 0.2f, 15.0f, 1.12f, 52, 1, 0, 0, true},  // 5
    {"Goblin", "goblin", 0.27f, 1.25f, 1.8f, 5.0f, 1.4f, 0.06f, 18.0f, 1.45f, 18, 1, 0, 0, false},    // 6
    {"Spider", "spider", 0.5f, 0.85f, 1.6f, 4.3f, 1.55f, 0.13f, 14.0f, 1.55f, 32, 3, 2, 0, false},    // 7
    {"Cave Spider", "cave_spider", 0.36f, 0.58f, 1.8f, 4.6f, 1.25f, 0.09f, 12.0f, 1.9f, 20, 3, 2, 0,
     false},                                                                                         // 8
    {"Grey Wolf", "wolf", 0.32f, 0.97f, 1.4f, 5.2f, 1.55f, 0.12f, 17.0f, 1.0f, 32, 2, 1, 0, false},  // 9
    {"Ghost", "ghost", 0.32f, 1.9f, 1.0f, 2.7f, 1.5f, 0.15f, 17.0f, 0.62f, 36, 5, 4, 0, true},       // 10
    {"Slime", "slime", 0.42f, 0.9f, 1.1f, 2.4f, 1.25f, 0.1f, 11.0f, 1.0f, 26, 6, 3, 0, false},       // 11
    {"Moss Slime", "moss_slime", 0.42f, 1.0f, 1.0f, 2.2f, 1.3f, 0.11f, 10.0f, 0.8f, 30, 6, 3, 0,
     false},                                                                                             // 12
    {"Wild Boar", "boar", 0.36f, 1.0f, 1.2f, 4.6f, 1.45f, 0.14f, 3.5f, 0.78f, 36, 2, 1, 1, false},       // 13
    {"Brown Bear", "bear", 0.52f, 1.55f, 1.2f, 4.8f, 1.8f, 0.24f, 5.5f, 0.6f, 76, 2, 1, 1, false},       // 14
    {"Mountain Goat", "goat", 0.34f, 1.3f, 1.2f, 4.2f, 1.4f, 0.1f, 0.0f, 1.2f, 28, 4, 1, 1, false},      // 15
    {"Red Deer", "deer", 0.4f, 1.9f, 1.3f, 7.0f, 1.4f, 0.12f, 13.0f, 1.35f, 30, 4, 1, 2, false},         // 16
    {"Wild Rabbit", "rabbit", 0.18f, 0.45f, 1.0f, 6.0f, 1.4f, 0.12f, 7.0f, 2.0f, 6, 4, 1, 2, false},     // 17
    {"Red Fox", "fox", 0.22f, 0.6f, 1.3f, 5.6f, 1.4f, 0.12f, 9.0f, 1.32f, 14, 2, 1, 2, false},           // 18
    {"Sheep", "sheep", 0.36f, 1.15f, 0.9f, 3.4f, 1.4f, 0.12f, 4.5f, 1.1f, 18, 4, 1, 2, false},           // 19
    {"Marsh Frog", "frog", 0.15f, 0.3f, 0.7f, 2.6f, 1.4f, 0.12f, 3.0f, 2.3f, 4, 4, 1, 2, false},         // 20
    {"Crow", "crow", 0.15f, 0.35f, 0.6f, 6.0f, 1.4f, 0.12f, 6.5f, 0.9f, 4, 7, 5, 2, false},              // 21
    {"Seagull", "seagull", 0.16f, 0.4f, 0.6f, 6.5f, 1.4f, 0.12f, 6.0f, 1.0f, 5, 7, 5, 2, false},         // 22
    {"Sparrow", "sparrow", 0.1f, 0.2f, 0.5f, 5.5f, 1.4f, 0.12f, 5.0f, 1.6f, 2, 7, 5, 2, false},          // 23
    {"Robin", "robin", 0.1f, 0.2f, 0.5f, 5.5f, 1.4f, 0.12f, 5.0f, 1.5f, 2, 7, 5, 2, false},              // 24
    {"Golden Eagle", "eagle", 0.27f, 0.8f, 0.6f, 9.0f, 1.4f, 0.12f, 12.0f, 0.75f, 12, 7, 5, 2, false},   // 25
    {"Atlantic cod", "cod", 0.16f, 0.36f, 0.8f, 3.2f, 1.4f, 0.12f, 3.0f, 1.0f, 5, 8, 6, 2, false},       // 26
    {"Salmon", "salmon", 0.16f, 0.36f, 1.0f, 3.8f, 1.4f, 0.12f, 3.0f, 1.0f, 5, 8, 6, 2, false},          // 27
    {"Brown trout", "trout", 0.12f, 0.26f, 0.9f, 3.6f, 1.4f, 0.12f, 3.0f, 1.0f, 3, 8, 6, 2, false},      // 28
    {"Herring", "herring", 0.07f, 0.15f, 1.1f, 4.0f, 1.4f, 0.12f, 2.6f, 1.0f, 2, 8, 6, 2, false},        // 29
    {"Common octopus", "octopus", 0.3f, 0.6f, 0.5f, 2.2f, 1.4f, 0.12f, 3.5f, 1.0f, 14, 8, 6, 2, false},  // 30
    {"Dromedary", "camel", 0.55f, 2.2f, 1.1f, 4.5f, 1.7f, 0.12f, 2.5f, 0.7f, 48, 4, 1, 1, false},        // 31
    {"Giant Scorpion", "scorpion", 0.5f, 0.6f, 1.3f, 3.8f, 1.6f, 0.15f, 13.0f, 1.2f, 34, 3, 2, 0,
     false},  // 32
    {"Rattlesnake", "rattlesnake", 0.28f, 0.3f, 0.7f, 2.6f, 1.3f, 0.12f, 3.5f, 1.4f, 10, 3, 7, 1,
     false},                                                                                        // 33
    {"Vulture", "vulture", 0.22f, 0.75f, 0.6f, 8.0f, 1.4f, 0.12f, 9.0f, 0.6f, 12, 7, 5, 2, false},  // 34
    {"Mummy", "mummy", 0.3f, 1.85f, 0.9f, 2.4f, 1.45f, 0.17f, 15.0f, 0.75f, 46, 0, 0, 0, true},     // 35
    {"Frilled Lizard", "lizard", 0.25f, 0.45f, 1.0f, 5.5f, 1.4f, 0.12f, 6.0f, 1.7f, 10, 4, 1, 2,
     false},                                                                                           // 36
    {"Lion", "lion", 0.5f, 1.25f, 1.2f, 6.5f, 1.9f, 0.22f, 8.0f, 0.55f, 64, 2, 1, 1, false},           // 37
    {"Zebra", "zebra", 0.45f, 1.8f, 1.3f, 7.5f, 1.4f, 0.12f, 12.0f, 1.1f, 34, 4, 1, 2, false},         // 38
    {"Giraffe", "giraffe", 0.6f, 4.6f, 1.2f, 6.0f, 1.4f, 0.12f, 14.0f, 0.8f, 60, 4, 1, 2, false},      // 39
    {"Elephant", "elephant", 0.95f, 3.1f, 1.1f, 4.2f, 2.6f, 0.32f, 6.0f, 0.45f, 140, 4, 1, 1, false},  // 40
    {"Hyena", "hyena", 0.32f, 0.95f, 1.4f, 5.4f, 1.55f, 0.12f, 17.0f, 1.15f, 30, 2, 1, 0, false},      // 41
    {"Rhinoceros", "rhino", 0.7f, 1.75f, 1.0f, 5.5f, 2.1f, 0.28f, 7.0f, 0.5f, 110, 4, 1, 1, false},    // 42
    {"Ostrich", "ostrich", 0.4f, 2.5f, 1.2f, 8.5f, 1.4f, 0.12f, 13.0f, 0.55f, 30, 7, 1, 2, false},     // 43
    {"Jaguar", "jaguar", 0.4f, 0.85f, 1.2f, 6.4f, 1.7f, 0.18f, 15.0f, 0.8f, 44, 2, 1, 0, false},       // 44
    {"Tiger", "tiger", 0.5f, 1.1f, 1.2f, 6.6f, 1.9f, 0.24f, 16.0f, 0.6f, 66, 2, 1, 0, false},          // 45
    {"Gorilla", "gorilla", 0.5f, 1.75f, 1.0f, 4.2f, 1.8f, 0.22f, 4.0f, 0.6f, 80, 1, 0, 1, false},      // 46
    {"Chimpanzee", "chimpanzee", 0.3f, 1.3f, 1.1f, 4.8f, 1.4f, 0.1f, 0.0f, 1.5f, 30, 1, 0, 1, false},  // 47
    {"Scarlet Macaw", "macaw", 0.16f, 0.6f, 0.6f, 7.0f, 1.4f, 0.12f, 6.0f, 1.2f, 5, 7, 5, 2, false},   // 48
    {"Cobra", "cobra", 0.3f, 0.35f, 0.8f, 3.0f, 1.6f, 0.15f, 4.0f, 1.1f, 14, 3, 7, 1, false},          // 49
    {"Jungle Spider", "jungle_spider", 0.48f, 0.8f, 1.6f, 4.6f, 1.55f, 0.13f, 14.0f, 1.4f, 32, 3, 2, 0,
     false},  // 50
    {"Jungle Spirit", "jungle_spirit", 0.32f, 2.0f, 1.0f, 2.8f, 1.5f, 0.15f, 16.0f, 0.9f, 40, 5, 4, 0,
     true},                                                                                              // 51
    {"Crocodile", "crocodile", 0.6f, 0.7f, 0.8f, 4.0f, 2.0f, 0.24f, 9.0f, 0.5f, 70, 2, 1, 0, false},     // 52
    {"Cane Toad", "toad", 0.2f, 0.25f, 0.6f, 2.4f, 1.4f, 0.12f, 3.0f, 2.0f, 4, 4, 1, 2, false},          // 53
    {"Swamp Hag", "swamp_hag", 0.3f, 1.8f, 1.0f, 2.6f, 1.45f, 0.15f, 16.0f, 1.25f, 40, 1, 0, 0, false},  // 54
    {"Flamingo", "flamingo", 0.2f, 1.4f, 0.7f, 6.5f, 1.4f, 0.12f, 9.0f, 0.9f, 8, 7, 5, 2, false},        // 55
    {"Polar Bear", "polar_bear", 0.55f, 1.55f, 1.2f, 5.2f, 1.9f, 0.26f, 14.0f, 0.55f, 84, 2, 1, 0,
     false},  // 56
    {"Emperor Penguin", "penguin", 0.28f, 1.1f, 0.5f, 1.6f, 1.4f, 0.12f, 4.0f, 0.8f, 14, 7, 1, 2,
     false},                                                                                           // 57
    {"Ice Wolf", "ice_wolf", 0.32f, 1.0f, 1.4f, 5.4f, 1.6f, 0.13f, 18.0f, 0.92f, 34, 2, 1, 0, false},  // 58
    {"Yeti", "yeti", 0.6f, 2.7f, 1.1f, 3.6f, 2.2f, 0.28f, 16.0f, 0.5f, 110, 1, 0, 0, false},           // 59
    {"Woolly Mammoth", "mammoth", 1.0f, 3.6f, 1.0f, 4.0f, 2.7f, 0.34f, 5.0f, 0.4f, 160, 4, 1, 1,
     false},                                                                                            // 60
    {"Reindeer", "reindeer", 0.42f, 1.9f, 1.3f, 7.0f, 1.4f, 0.12f, 12.0f, 1.2f, 30, 4, 1, 2, false},    // 61
    {"Snowy Owl", "snowy_owl", 0.2f, 0.65f, 0.6f, 7.5f, 1.4f, 0.12f, 8.0f, 0.8f, 8, 7, 5, 2, false},    // 62
    {"Ice Golem", "ice_golem", 0.7f, 2.9f, 0.9f, 2.4f, 2.3f, 0.3f, 14.0f, 0.42f, 130, 1, 0, 0, false},  // 63
    {"Walrus", "walrus", 0.6f, 1.2f, 0.5f, 2.4f, 1.4f, 0.12f, 4.0f, 1.0f, 50, 8, 6, 2, false},          // 64
    {"Magma Cube", "magma_cube", 0.5f, 1.05f, 1.1f, 2.6f, 1.35f, 0.14f, 11.0f, 0.6f, 36, 6, 3, 0,
     false},                                                                                             // 65
    {"Lava Golem", "lava_golem", 0.7f, 2.9f, 0.9f, 2.4f, 2.3f, 0.3f, 14.0f, 0.4f, 130, 1, 0, 0, false},  // 66
    {"Fire Spirit", "fire_spirit", 0.32f, 1.9f, 1.1f, 3.0f, 1.5f, 0.16f, 17.0f, 1.1f, 38, 5, 4, 0,
     false},  // 67
    {"Lava Hound", "lava_hound", 0.38f, 1.15f, 1.4f, 5.6f, 1.7f, 0.17f, 17.0f, 0.7f, 42, 2, 1, 0,
     false},                                                                                         // 68
    {"Dolphin", "dolphin", 0.5f, 1.0f, 1.6f, 6.0f, 1.4f, 0.12f, 5.0f, 1.0f, 30, 8, 6, 2, false},     // 69
    {"Bison", "bison", 0.7f, 1.85f, 1.1f, 6.0f, 2.0f, 0.26f, 4.5f, 0.5f, 100, 4, 1, 1, false},       // 70
    {"Wild Horse", "horse", 0.45f, 2.1f, 1.4f, 8.5f, 1.4f, 0.12f, 11.0f, 0.9f, 40, 4, 1, 2, false},  // 71
    {"Moose", "moose", 0.65f, 2.5f, 1.2f, 6.0f, 2.1f, 0.25f, 5.0f, 0.55f, 90, 4, 1, 1, false},       // 72
    {"Demon Knight", "demon_knight", 0.4f, 2.3f, 1.0f, 3.4f, 2.1f, 0.28f, 18.0f, 0.55f, 120, 1, 0, 0,
     false},                                                                                             // 73
    {"Hellhound", "hellhound", 0.4f, 1.25f, 1.5f, 6.2f, 1.7f, 0.18f, 19.0f, 0.62f, 48, 2, 1, 0, false},  // 74
    {"Blaze", "blaze", 0.35f, 2.0f, 1.2f, 3.2f, 1.6f, 0.17f, 20.0f, 1.25f, 40, 5, 4, 0, false},          // 75
    {"Tovalin", "tovalin", 0.24f, 0.66f, 1.1f, 5.2f, 1.4f, 0.12f, 2.2f, 1.6f, 16, 4, 1, 2, false},       // 76
}};

// The attack clip names of each kind, preferred first (empty names end a list).
inline constexpr std::array<std::array<std::string_view, 4>, builtin_species_count> builtin_species_attacks{{
    {"zombie_grab", "attack", "zombie_lunge_bite"},          // 0
    {"zombie_grab", "attack", "zombie_lunge_bite"},          // 1
    {"attack", "zombie_grab", "zombie_lunge_bite"},          // 2
    {"zombie_lunge_bite", "slash_right", "attack"},          // 3
    {"attack"},                                              // 4
    {"attack", "slash_overhead", "thrust", "attack_combo"},  // 5
    {"attack", "thrust"},                                    // 6
    {"attack", "attack_claws", "leap_attack"},               // 7
    {"attack", "attack_claws", "leap_attack"},               // 8
    {"attack", "bite_combo", "leap_bite"},                   // 9
    {"attack"},                                              // 10
    {"attack", "slam"},                                      // 11
    {"slam", "attack"},                                      // 12
    {"charge", "attack", "headbutt"},                        // 13
    {"maul", "attack", "bite_combo"},                        // 14
    {"headbutt", "charge"},                                  // 15
    {"attack"},                                              // 16
    {"attack"},                                              // 17
    {"attack"},                                              // 18
    {"attack"},                                              // 19
    {"attack"},                                              // 20
    {"attack"},                                              // 21
    {"attack"},                                              // 22
    {"attack"},                                              // 23
    {"attack"},                                              // 24
    {"attack"},                                              // 25
    {"attack"},                                              // 26
    {"attack"},                                              // 27
    {"attack"},                                              // 28
    {"attack"},                                              // 29
    {"attack"},                                              // 30
    {"kick_back", "headbutt", "attack"},                     // 31
    {"sting", "attack_claws", "pincer_combo"},               // 32
    {"attack", "coil_strike"},                               // 33
    {"attack"},                                              // 34
    {"attack", "slash_overhead", "attack_combo"},            // 35
    {"attack"},                                              // 36
    {"pounce", "maul", "bite_combo"},                        // 37
    {"attack"},                                              // 38
    {"attack"},                                              // 39
    {"charge", "stomp", "attack"},                           // 40
    {"attack", "bite_combo", "leap_bite"},                   // 41
    {"charge", "headbutt", "attack"},                        // 42
    {"attack"},                                              // 43
    {"pounce", "attack", "bite_combo", "leap_bite"},         // 44
    {"pounce", "attack_claw", "maul", "bite_combo"},         // 45
    {"punch_combo", "ground_slam", "attack"},                // 46
    {"attack", "punch_combo"},                               // 47
    {"attack"},                                              // 48
    {"attack", "coil_strike"},                               // 49
    {"attack", "sting", "leap_attack"},                      // 50
    {"attack", "drain"},                                     // 51
    {"attack", "bite_combo", "leap_bite"},                   // 52
    {"attack"},                                              // 53
    {"attack", "attack_combo"},                              // 54
    {"attack"},                                              // 55
    {"maul", "attack_claw", "attack"},                       // 56
    {"attack"},                                              // 57
    {"attack", "bite_combo", "leap_bite"},                   // 58
    {"attack", "ground_slam", "punch_combo"},                // 59
    {"charge", "stomp", "headbutt"},                         // 60
    {"attack"},                                              // 61
    {"attack"},                                              // 62
    {"troll_club_smash", "troll_ground_pound", "attack"},    // 63
    {"attack"},                                              // 64
    {"slam", "attack"},                                      // 65
    {"troll_club_smash", "troll_ground_pound", "attack"},    // 66
    {"attack"},                                              // 67
    {"attack", "bite_combo", "leap_bite"},                   // 68
    {"attack"},                                              // 69
    {"charge", "headbutt", "attack"},                        // 70
    {"attack"},                                              // 71
    {"charge", "stomp", "headbutt"},                         // 72
    {"attack", "attack_combo"},                              // 73
    {"attack", "bite_combo", "maul", "leap_bite"},           // 74
    {"attack"},                                              // 75
    {},                                                      // 76
}};

inline constexpr std::array<std::string_view, builtin_species_count> builtin_species_death_lines{{
    "Dragged down by a Zombie.",        // 0
    "Dragged down by a Husk.",          // 1
    "Pulled under by a Drowned.",       // 2
    "Torn apart by a Ghoul.",           // 3
    "Shot down by a Skeleton Archer.",  // 4
    "Cut down by a Skeleton.",          // 5
    "Stabbed by a Goblin.",             // 6
    "Bitten by a Spider.",              // 7
    "Bitten by a Cave Spider.",         // 8
    "Brought down by a Wolf.",          // 9
    "Taken by a Ghost.",                // 10
    "Smothered by a Slime.",            // 11
    "Smothered by a Moss Slime.",       // 12
    "Gored by a Wild Boar.",            // 13
    "Mauled by a Brown Bear.",          // 14
    "Butted off by a Mountain Goat.",   // 15
    "Killed in the wilds.",             // 16
    "Killed in the wilds.",             // 17
    "Killed in the wilds.",             // 18
    "Killed in the wilds.",             // 19
    "Killed in the wilds.",             // 20
    "Killed in the wilds.",             // 21
    "Killed in the wilds.",             // 22
    "Killed in the wilds.",             // 23
    "Killed in the wilds.",             // 24
    "Killed in the wilds.",             // 25
    "Killed in the wilds.",             // 26
    "Killed in the wilds.",             // 27
    "Killed in the wilds.",             // 28
    "Killed in the wilds.",             // 29
    "Killed in the wilds.",             // 30
    "Kicked down by a Camel.",          // 31
    "Stung by a Giant Scorpion.",       // 32
    "Bitten by a Rattlesnake.",         // 33
    "Killed in the wilds.",             // 34
    "Wrapped up by a Mummy.",           // 35
    "Killed in the wilds.",             // 36
    "Mauled by a Lion.",                // 37
    "Killed in the wilds.",             // 38
    "Killed in the wilds.",             // 39
    "Trampled by an Elephant.",         // 40
    "Torn apart by Hyenas.",            // 41
    "Gored by a Rhinoceros.",           // 42
    "Killed in the wilds.",             // 43
    "Ambushed by a Jaguar.",            // 44
    "Taken by a Tiger.",                // 45
    "Flattened by a Gorilla.",          // 46
    "Beaten by a Chimpanzee.",          // 47
    "Killed in the wilds.",             // 48
    "Bitten by a Cobra.",               // 49
    "Bitten by a Jungle Spider.",       // 50
    "Taken by a Jungle Spirit.",        // 51
    "Dragged under by a Crocodile.",    // 52
    "Killed in the wilds.",             // 53
    "Cursed by a Swamp Hag.",           // 54
    "Killed in the wilds.",             // 55
    "Mauled by a Polar Bear.",          // 56
    "Killed in the wilds.",             // 57
    "Brought down by an Ice Wolf.",     // 58
    "Crushed by a Yeti.",               // 59
    "Trampled by a Mammoth.",           // 60
    "Killed in the wilds.",             // 61
    "Killed in the wilds.",             // 62
    "Shattered by an Ice Golem.",       // 63
    "Killed in the wilds.",             // 64
    "Burned by a Magma Cube.",          // 65
    "Smashed by a Lava Golem.",         // 66
    "Burned by a Fire Spirit.",         // 67
    "Burned by a Lava Hound.",          // 68
    "Killed in the wilds.",             // 69
    "Gored by a Bison.",                // 70
    "Killed in the wilds.",             // 71
    "Trampled by a Moose.",             // 72
    "Cut down by a Demon Knight.",      // 73
    "Torn apart by a Hellhound.",       // 74
    "Scorched by a Blaze.",             // 75
    "Killed in the wilds.",             // 76
}};

}  // namespace mf::models
