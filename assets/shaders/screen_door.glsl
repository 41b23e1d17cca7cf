// The screen pattern of a dissolve: a threshold in [0, 1) fixed per pixel and spread evenly over
// the screen. What fades in keeps the pixels whose threshold lies under its share, what fades out
// the others, so two things changing places are never doubled nor holed.
float screen_door_threshold() {
    return fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
}
