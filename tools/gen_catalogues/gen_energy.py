#!/usr/bin/env python3
"""Writes energy.json, the catalogue of the 100 energy weapons and the 11 gadgets.

The gadgets are given whole. The weapons follow their rule: ten to a family in family order, the
five size classes twice (tier 1, then tier 2 "Mk II"), each row the family's base row scaled by its
class's factors and, for tier 2, the tier factors. Where a factor is given as "about", each row
takes it within 2 % by a hash of its name; the pistol rows and the telling heavy beam row take it
exactly. Every number is stored to three significant digits. Deterministic.

    gen_energy.py <output file>
"""
import hashlib
import json
import sys

import safe_write

NAMES = [('Lumen Beam Pistol', 'crimson'), ('Sunthread Beam Emitter', 'emerald'), ('Halcyon Beam Carbine', 'azure'), ('Searer Beam Rifle', 'gold'), ('Prism Lance', 'violet'), ('Daybreak Beam Pistol Mk II', 'cyan'), ('Helios Beam Emitter Mk II', 'magenta'), ('Solace Beam Carbine Mk II', 'white'), ('Starfire Beam Rifle Mk II', 'lime'), ('Aurora Lance Mk II', 'scarlet'), ('Sparrow Pulse Pistol', 'scarlet'), ('Vexer Pulse SMG', 'lime'), ('Kestrel Pulse Carbine', 'cyan'), ('Ripper Pulse Rifle', 'amber'), ('Strobe Pulse Repeater', 'magenta'), ('Picket Pulse Pistol Mk II', 'azure'), ('Wasp Pulse SMG Mk II', 'emerald'), ('Rattler Pulse Carbine Mk II', 'rose'), ('Hornet Pulse Rifle Mk II', 'gold'), ('Volley Pulse Repeater Mk II', 'indigo'), ('Ember Plasma Pistol', 'amber'), ('Solar Plasma Thrower', 'lime'), ('Magma Plasma Carbine', 'magenta'), ('Nova Plasma Rifle', 'azure'), ('Corona Plasma Cannon', 'gold'), ('Pyre Plasma Pistol Mk II', 'emerald'), ('Blight Plasma Thrower Mk II', 'scarlet'), ('Kiln Plasma Carbine Mk II', 'violet'), ('Furnace Plasma Rifle Mk II', 'cyan'), ('Flare Plasma Cannon Mk II', 'rose'), ('Needle Rail Pistol', 'cyan'), ('Longshot Coil Gun', 'white'), ('Verdict Rail Carbine', 'azure'), ('Spindle Railgun', 'violet'), ('Arrowline Mass Driver', 'teal'), ('Talon Rail Pistol Mk II', 'gold'), ('Gauss Coil Gun Mk II', 'crimson'), ('Lancet Rail Carbine Mk II', 'emerald'), ('Meridian Railgun Mk II', 'ice'), ('Zenith Mass Driver Mk II', 'magenta'), ('Tempest Arc Pistol', 'azure'), ('Stormcaller Arc Caster', 'violet'), ('Thunderhead Arc Carbine', 'cyan'), ('Galvan Lightning Rifle', 'white'), ('Tesla Storm Projector', 'gold'), ('Squall Arc Pistol Mk II', 'teal'), ('Sprite Arc Caster Mk II', 'magenta'), ('Fulgur Arc Carbine Mk II', 'indigo'), ('Static Lightning Rifle Mk II', 'lime'), ('Levin Storm Projector Mk II', 'ice'), ('Bastion Charge Pistol', 'gold'), ('Comet Charge Blaster', 'azure'), ('Juggernaut Charge Carbine', 'crimson'), ('Gravemind Charge Rifle', 'emerald'), ('Siege Charge Cannon', 'white'), ('Breaker Charge Pistol Mk II', 'violet'), ('Titan Charge Blaster Mk II', 'amber'), ('Oblivion Charge Carbine Mk II', 'cyan'), ('Rampart Charge Rifle Mk II', 'magenta'), ('Hammerfall Charge Cannon Mk II', 'lime'), ('Eraser Disintegrator Pistol', 'lime'), ('Nullifier Matter Eraser', 'void'), ('Unmaker Disintegrator', 'emerald'), ('Annul Disintegration Rifle', 'magenta'), ('Vanisher Atomizer Cannon', 'teal'), ('Atomizer Disintegrator Pistol Mk II', 'violet'), ('Dissolver Matter Eraser Mk II', 'white'), ('Erasure Disintegrator Mk II', 'rose'), ('Oblit Disintegration Rifle Mk II', 'cyan'), ('Ghostline Atomizer Cannon Mk II', 'gold'), ('Frostbite Cryo Pistol', 'ice'), ('Glacier Freeze Sprayer', 'cyan'), ('Rime Cryo Carbine', 'white'), ('Hoarfrost Freeze Ray', 'azure'), ('Permafrost Cryo Cannon', 'teal'), ('Blizzard Cryo Pistol Mk II', 'ice'), ('Snowfall Freeze Sprayer Mk II', 'cyan'), ('Icicle Cryo Carbine Mk II', 'white'), ('Polar Freeze Ray Mk II', 'azure'), ('Boreal Cryo Cannon Mk II', 'indigo'), ('Singularity Graviton Pistol', 'void'), ('Tether Gravity Gun', 'indigo'), ('Orbit Graviton Carbine', 'violet'), ('Horizon Gravity Rifle', 'magenta'), ('Lodestar Singularity Cannon', 'azure'), ('Pull Graviton Pistol Mk II', 'void'), ('Undertow Gravity Gun Mk II', 'indigo'), ('Vortex Graviton Carbine Mk II', 'violet'), ('Apogee Gravity Rifle Mk II', 'teal'), ('Event Singularity Cannon Mk II', 'white'), ('Hailstorm Scatter Pistol', 'crimson'), ('Shrapnel Ion Shotgun', 'amber'), ('Buckshot Scatter Carbine', 'emerald'), ('Sleet Ion Scattergun', 'cyan'), ('Spray Flak Cannon', 'rose'), ('Brimstone Scatter Pistol Mk II', 'gold'), ('Flak Ion Shotgun Mk II', 'azure'), ('Swarm Scatter Carbine Mk II', 'lime'), ('Cinder Ion Scattergun Mk II', 'violet'), ('Torrent Flak Cannon Mk II', 'scarlet')]

FAMILIES = ["beam", "pulse", "plasma", "rail", "arc", "charge", "disintegrator", "cryo", "graviton", "scatter"]
# damage, rate, heat, cool, range, speed, charge, splash, width, glow, zoom
BASE = {
    "beam": (10.5, 0, 0.34, 0.42, 36, 0, 0, 0, 0.04, 1.0, 0.8),
    "pulse": (3.8, 8.05, 0.035, 0.55, 60, 70, 0, 0, 0.056, 1.0, 0.85),
    "plasma": (12.0, 2.53, 0.12, 0.4, 45, 26, 0, 2.2, 0.176, 1.4, 0.86),
    "rail": (34.5, 0.92, 0.3, 0.32, 120, 0, 0, 0, 0.028, 1.6, 0.45),
    "arc": (8.2, 4.6, 0.07, 0.5, 13.5, 0, 0, 0, 0.032, 1.5, 0.9),
    "charge": (41.2, 1.03, 0.28, 0.4, 67.5, 46, 1.2, 2.6, 0.144, 1.8, 0.75),
    "disintegrator": (15.0, 0, 0.45, 0.36, 18, 0, 0, 0, 0.072, 1.3, 0.85),
    "cryo": (5.2, 0, 0.3, 0.45, 16.5, 0, 0, 0, 0.128, 1.0, 0.88),
    "graviton": (6.8, 1.61, 0.14, 0.42, 37.5, 22, 0, 5.0, 0.208, 1.2, 0.85),
    "scatter": (3.8, 1.49, 0.16, 0.5, 19.5, 60, 0, 0, 0.048, 1.0, 0.92),
}
CLASSES = ["pistol", "smg", "carbine", "rifle", "heavy"]
RANGE = [1, 1.0667, 1.3333, 1.8, 1.6]
WIDTH = [1, 1, 1.25, 1.38, 2]
SPEED = [1, 1, 1, 1.15, 1.15]
CHARGE = [1, 1, 1, 1, 1.25]
SPLASH = [1, 1, 1, 1, 1.3]
DAMAGE = [1, 0.89, 1.41, 1.89, 2.69]
RATE = [1, 1.48, 0.87, 0.70, 0.52]
HEAT = [1, 0.75, 1.0, 1.05, 1.25]
UNITS = [6, 8, 11, 14, 17]
PITCH = [1.133, 1.28, 1.04, 0.882, 0.755]
COLOURS = {
    "amber": (1.0, 0.3515, 0.007), "azure": (0.0319, 0.2232, 1.0), "crimson": (1.0, 0.0212, 0.0212),
    "cyan": (0.0212, 0.7157, 1.0), "emerald": (0.013, 1.0, 0.1878), "gold": (1.0, 0.6795, 0.0452),
    "ice": (0.3515, 0.7913, 1.0), "indigo": (0.1022, 0.0612, 1.0), "lime": (0.305, 1.0, 0.0212),
    "magenta": (1.0, 0.0319, 0.7157), "rose": (1.0, 0.1022, 0.305), "scarlet": (1.0, 0.0612, 0.013),
    "teal": (0.007, 0.8714, 0.6445), "violet": (0.402, 0.0452, 1.0), "void": (0.1878, 0.0212, 0.5776),
    "white": (0.8308, 0.9131, 1.0),
}
GRAVITON_EFFECTS = ["pull", "pull", "lift", "push", "pull", "lift", "push", "pull", "lift", "push"]
GADGETS = [
    ("GrappleHook", "gadget-grapple", "Grappling hook launcher",
     "Right click: shoot the hook (blocks or creatures). Hold right: reel in. Right click again or jump: let go."),
    ("Teleporter", "gadget-teleporter", "Blink teleporter",
     "Hold left: aim the arrival marker. Right click: teleport (40 m, 3 s recharge)."),
    ("TeleportPad", "gadget-teleport-pad", "Teleport pad",
     "Right click a floor: place a pad. Pads pair in order; step on one to arrive at its twin."),
    ("Jetpack", "gadget-jetpack", "Thruster jetpack",
     "Hold right: thrust along the view (works in space). Fuel recharges on the ground."),
    ("Glider", "gadget-glider", "Wing glider",
     "In hand while falling: glide forward along the view. Right click: fold or open."),
    ("GravityBoots", "gadget-gravity-boots", "Gravity boots",
     "Right click: switch the boots on (light gravity, long jumps, no fall damage)."),
    ("ShieldGenerator", "gadget-shield", "Shield generator",
     "Right click: raise or drop the energy bubble. It soaks up blows while its charge lasts."),
    ("Scanner", "gadget-scanner", "Scanner binoculars",
     "Hold left: zoom x4. Right click: scan pulse (creatures and ores around)."),
    ("MagnetGun", "gadget-magnet", "Magnet gun",
     "Hold right: pull creatures and loose items toward you. Left click while pulling: push them away."),
    ("PortalGun", "gadget-portal", "Portal gun",
     "Right click: open the blue portal, then the orange one on the aimed wall. Walk in one, out the other."),
    ("Drone", "gadget-drone", "Companion drone",
     "Right click: launch or recall the drone. It lights the way and zaps nearby hostiles."),
]


def sig3(v):
    return float(f"{v:.3g}") if v else 0


def about(factor, name, field, exact):
    if exact:
        return factor
    h = int.from_bytes(hashlib.sha256((name + field).encode()).digest()[:8], "big") / 2.0**64
    return factor * (0.98 + 0.04 * h)


def effect(family, c, tier, k):
    if family in ("pulse", "scatter"):
        return "scorch"
    if family == "beam":
        return "melt" if c == 4 else "scorch"
    if family == "plasma":
        return "acid" if (tier == 1 and c == 1) or (tier == 2 and c == 0) else "melt"
    return {"rail": "pierce", "arc": "chain", "charge": "blast", "disintegrator": "erase",
            "cryo": "freeze"}.get(family) or GRAVITON_EFFECTS[k]


def weapon(i):
    f, k = divmod(i, 10)
    family = FAMILIES[f]
    c, tier = k % 5, 1 if k < 5 else 2
    name, colour = NAMES[i]
    dmg, rate, heat, cool, rng, speed, charge, splash, width, glow, zoom = BASE[family]
    exact = c == 0 or i == 4
    dmg *= about(DAMAGE[c], name, "damage", exact)
    rate *= about(RATE[c], name, "rate", exact)
    heat *= about(HEAT[c], name, "heat", exact)
    rng *= RANGE[c]
    width *= WIDTH[c]
    speed *= SPEED[c]
    charge *= CHARGE[c]
    splash *= SPLASH[c]
    if tier == 2:
        dmg *= about(1.4, name, "damage2", False)
        width *= about(1.1, name, "width2", False)
        glow *= 1.15
        heat *= about(0.89, name, "heat2", False)
        cool *= 1.15
    arc = family == "arc"
    return {
        "index": i, "slot": f"Energy{i + 1:03d}", "id": f"ew-{i + 1:03d}-{name.split()[0].lower()}-{family}",
        "name": name, "colour": colour, "family": family, "class": CLASSES[c], "tier": tier,
        "rgb": list(COLOURS[colour]), "width": sig3(width), "glow": sig3(glow), "damage": sig3(dmg),
        "rate": sig3(rate), "heat": sig3(heat), "cool": sig3(cool), "range": sig3(rng), "speed": sig3(speed),
        "spread": 0.09 if family == "scatter" else (0.012 if c in (1, 4) else 0.004),
        "pellets": (8 if tier == 1 else 10) if family == "scatter" else 1, "charge": sig3(charge),
        "splash": sig3(splash), "chain": ([3, 3, 3, 3, 4, 4, 4, 4, 4, 5] if arc else [0, 0, 0, 0, 1, 1, 1, 1, 1, 2])[k],
        "effect": effect(family, c, tier, k), "sound": "energy_" + family, "pitch": PITCH[c], "reticle": f,
        "zoom": round(zoom * 0.85, 3) if c == 3 else zoom, "units": UNITS[c],
    }


def build():
    weapons = [weapon(i) for i in range(100)]
    gadgets = [{"index": i, "slot": s, "id": gid, "name": n, "help": h} for i, (s, gid, n, h) in enumerate(GADGETS)]
    return {"weapons": weapons, "gadgets": gadgets}


def check(doc):
    w = doc["weapons"]
    assert len(w) == 100 and len(doc["gadgets"]) == 11
    assert w[0]["id"] == "ew-001-lumen-beam" and w[0]["damage"] == 10.5 and w[0]["zoom"] == 0.8
    assert w[4]["width"] == 0.08 and w[4]["damage"] == 28.2 and w[4]["range"] == 57.6 and w[4]["effect"] == "melt"
    assert w[59]["charge"] == 1.5 and w[59]["chain"] == 2 and w[59]["effect"] == "blast"
    assert w[99]["pellets"] == 10 and w[99]["spread"] == 0.09 and w[99]["chain"] == 2
    assert w[3]["zoom"] == 0.68 and w[33]["zoom"] == 0.383 and w[93]["zoom"] == 0.782
    assert all(x["name"].endswith(" Mk II") == (x["tier"] == 2) for x in w)


def main():
    doc = build()
    check(doc)
    safe_write.write_text(sys.argv[1], json.dumps(doc, indent=1) + "\n")


if __name__ == "__main__":
    main()
