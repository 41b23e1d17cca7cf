// The display conversion: exposure, AgX tone mapping with contrast and tint steps in OkLab, sRGB.
vec3 cp_oklab(vec3 c) {
    vec3 lms = mat3(0.4122214708, 0.2119034982, 0.0883024619,
                    0.5363325363, 0.6806995451, 0.2817188376,
                    0.0514459929, 0.1073969566, 0.6299787005) * c;
    lms = sign(lms) * pow(abs(lms), vec3(1.0 / 3.0));
    return mat3(0.2104542553, 1.9779984951, 0.0259040371,
                0.7936177850, -2.4285922050, 0.7827717662,
                -0.0040720468, 0.4505937099, -0.8086757660) * lms;
}

vec3 cp_oklab_inverse(vec3 lab) {
    vec3 lms = mat3(1.0, 1.0, 1.0,
                    0.3963377774, -0.1055613458, -0.0894841775,
                    0.2158037573, -0.0638541728, -1.2914855480) * lab;
    lms = lms * lms * lms;
    return mat3(4.0767416621, -1.2684380046, -0.0041960863,
                -3.3077115913, 2.6097574011, -0.7034186147,
                0.2309699292, -0.3413193965, 1.7076147010) * lms;
}

vec3 cp_agx_contraste(vec3 x) {
    // Polynomial fit of the AgX base curve on log-encoded input.
    vec3 x2 = x * x;
    vec3 x4 = x2 * x2;
    return 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 +
           0.1191 * x - 0.00232;
}

vec3 cp_agx_teinte_k(vec3 c, float saturation) {
    vec3 lab = cp_oklab(max(c, vec3(0.0)));
    lab.yz *= saturation;
    return cp_oklab_inverse(lab);
}

// Set for targets whose format encodes sRGB on write (the preferred swapchain formats); the
// conversion then stops at linear values so the colour is not encoded twice.
layout(constant_id = 0) const bool target_encodes_srgb = false;

vec3 cp_vers_srgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    if (target_encodes_srgb) return c;
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

// Triangular noise of up to one 8-bit step around the encoded value, fixed per pixel: smooth
// gradients (the sky) would otherwise show bands where the value crosses a step.
vec3 display_dither(vec3 encoded) {
    vec2 p = gl_FragCoord.xy;
    float a = fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
    float b = fract(52.9829189 * fract(dot(p + vec2(17.0, 41.0), vec2(0.00583715, 0.06711056))));
    return clamp(encoded + vec3(a + b - 1.0) / 255.0, 0.0, 1.0);
}

vec3 srgb_decode(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

// Dithered before the target quantises it; an sRGB target encodes on write, so the noise is
// added in encoded space and taken back to linear.
vec3 cp_dithered(vec3 c) {
    if (!target_encodes_srgb) return display_dither(c);
    c = clamp(c, 0.0, 1.0);
    vec3 encoded = mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
    return srgb_decode(display_dither(encoded));
}

// Linear scene colour times the measured exposure to display sRGB.
vec3 display_exposed(vec3 hdr, float exposure) {
    vec3 c = max(hdr * exposure, vec3(1e-10));
    const mat3 agx_in = mat3(0.842479, 0.0423282, 0.0423756,
                             0.0784336, 0.878468, 0.0784336,
                             0.0792237, 0.0791661, 0.879142);
    const mat3 agx_out = mat3(1.19688, -0.0528969, -0.0529716,
                              -0.0980209, 1.15190, -0.0980435,
                              -0.0990297, -0.0989612, 1.15107);
    c = agx_in * c;
    c = clamp((log2(c) + 12.47393) / 16.5, 0.0, 1.0);
    c = cp_agx_contraste(c);
    c = agx_out * c;
    c = pow(max(c, vec3(0.0)), vec3(2.2));
    c = cp_agx_teinte_k(c, 1.05);
    return cp_dithered(cp_vers_srgb(c));
}
