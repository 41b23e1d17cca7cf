// Whether p lies on a near chunk that draws the ground there: the disc dx² + dz² ≤ r(r + 1) of
// resident chunks around the focus chunk (the avatar's feet, else the eye). The renderer gives r
// as r + 1 in far_map.y (0: no chunk resident). Far geometry there would cut through the blocks or
// fight with their water; beyond it, where chunks are still streaming in, the far terrain draws.
bool under_loaded_chunks(vec3 p) {
    float r = frame.far_map.y - 1.0;
    if (r < 0.0) return false;
    vec3 focus = frame.footprint[0].w > 0.5 ? frame.footprint[0].xyz : frame.eye_time.xyz;
    vec2 d = floor(p.xz / 24.0) - floor(focus.xz / 24.0);
    return dot(d, d) <= r * (r + 1.0);
}
