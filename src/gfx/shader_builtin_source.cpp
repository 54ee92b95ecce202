/*
 * Builds the GLSL text of a built-in program by joining string pieces.
 * Graphics_BuiltinShaderSource starts with a prelude, adds the variant's #defines, then the helper
 * functions of the stage, then a body holding main(). The order matters: the helpers test the
 * defines above them, and the bodies call the helpers. Vertex and fragment bodies meet through
 * varyings such as v_vColour and v_fFog, so a change to one of these has to be made on both sides.
 */
#include "gfx/shader_builtin_source.h"

namespace {

constexpr const char* kVertexPrelude = "#version 120\n#define LOWPREC \n";
// HIGHPREC and LOWPREC expand to nothing, so the bodies can carry precision marks without breaking
// the GLSL 1.20 syntax. HIGHPREC is defined on the fragment side alone; a vertex body using it
// would not compile.
constexpr const char* kFragmentPrelude = "#version 120\n#define HIGHPREC \n#define LOWPREC \n";

// DoLighting negates the world normal because the light vectors run from the light towards the
// surface, which makes the dot product positive on a lit face. With MIRROR_WIN32_LIGHTING_EQUATION
// defined, a point light has full strength inside its range and none outside, with no fall-off.
// Ambient is added after the vertex colour multiplies the sum, so it is not tinted, and alpha is
// restored from the vertex last.
constexpr const char* kCommonVertex = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5

uniform mat4 tk_Matrices[MATRICES_MAX];
uniform bool tk_LightingEnabled;
uniform bool tk_VS_FogEnabled;
uniform float tk_FogStart;
uniform float tk_RcpFogRange;

#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION

struct LightEnv {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;

float CalcFogFactor(vec4 pos) {
#ifdef USE_FOG
    vec4 viewpos = tk_Matrices[MATRIX_WORLD_VIEW] * pos;
    return (viewpos.z - tk_FogStart) * tk_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 ws_normal, vec4 dir, vec4 diffusecol) {
    return max(0.0, dot(ws_normal, dir.xyz)) * diffusecol;
}

vec4 DoPointLight(vec3 ws_pos, vec3 ws_normal, vec4 posrange, vec4 diffusecol) {
    vec3 diffvec = ws_pos - posrange.xyz;
    float veclen = length(diffvec);
    diffvec /= veclen;
#ifdef MIRROR_WIN32_LIGHTING_EQUATION
    float atten = veclen < posrange.w ? 1.0 : 0.0;
#else
    float atten = clamp(1.0 - veclen / posrange.w, 0.0, 1.0);
#endif
    return max(0.0, dot(ws_normal, diffvec)) * atten * diffusecol;
}

vec4 DoLighting(vec4 vertexcolour, vec4 objectspacepos, vec3 objectspacenormal) {
    vec3 wsnormal = -normalize((tk_Matrices[MATRIX_WORLD] * vec4(objectspacenormal, 0.0)).xyz);
    vec3 wspos = (tk_Matrices[MATRIX_WORLD] * objectspacepos).xyz;
    vec4 accumcol = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        accumcol += DoDirLight(wsnormal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        accumcol += DoPointLight(wspos, wsnormal, u_LightEnv.m_pointLights_posrange[i],
                                 u_LightEnv.m_pointLights_diffusecol[i]);
    accumcol *= vertexcolour;
    accumcol += u_LightEnv.ambientcol;
    accumcol = min(vec4(1.0), accumcol);
    accumcol.a = vertexcolour.a;
    return accumcol;
}
)";

// The fog factor arrives unclamped and is limited here, after interpolation: with start 100 and
// tk_RcpFogRange 0.0025, depth 300 gives 0.5 and depth 600 gives 1.25, which is used as 1. The
// alpha test also drops a pixel whose alpha equals the reference value.
constexpr const char* kCommonFragment = R"(uniform sampler2D tk_BaseTexture;
uniform bool tk_PS_FogEnabled;
uniform LOWPREC vec4 tk_FogColour;
uniform bool tk_AlphaTestEnabled;
uniform LOWPREC float tk_AlphaRefValue;

void DoAlphaTest(vec4 SrcColour) {
#ifdef USE_ALPHATEST
    if (SrcColour.a <= tk_AlphaRefValue) discard;
#endif
}

vec4 DoFog(vec4 SrcColour, float fogval) {
#ifdef USE_FOG
    SrcColour.rgb = mix(SrcColour.rgb, tk_FogColour.rgb, clamp(fogval, 0.0, 1.0));
#endif
    return SrcColour;
}
)";

constexpr const char* kTexturedVertex = R"(attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;

varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main() {
    vec4 pos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(pos);
    gl_Position = tk_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
}
)";

constexpr const char* kTexturedFragment = R"(varying HIGHPREC vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main() {
    vec4 colour = v_vColour * texture2D(tk_BaseTexture, v_vTexcoord);
    DoAlphaTest(colour);
    colour = DoFog(colour, v_fFog);
    gl_FragColor = colour;
}
)";

constexpr const char* kLitVertex = R"(attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute LOWPREC vec4 in_Colour;

varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;

void main() {
    vec4 pos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(pos);
    gl_Position = tk_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, pos, in_Normal);
    v_vTexcoord = in_TextureCoord;
}
)";

constexpr const char* kColourVertex = R"(attribute vec3 in_Position;
attribute LOWPREC vec4 in_Colour;

varying vec4 v_vColour;
varying float v_fFog;

void main() {
    vec4 pos = vec4(in_Position, 1.0);
    v_fFog = CalcFogFactor(pos);
    gl_Position = tk_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
}
)";

constexpr const char* kColourFragment = R"(varying vec4 v_vColour;
varying float v_fFog;

void main() {
    vec4 colour = v_vColour;
    DoAlphaTest(colour);
    colour = DoFog(colour, v_fFog);
    gl_FragColor = colour;
}
)";

}  // namespace

std::string Graphics_BuiltinShaderSource(BuiltinShaderFamily family, int variant, bool fragment) {
    // GLSL wants #version ahead of everything else, so no text may be put before the prelude.
    std::string text = fragment ? kFragmentPrelude : kVertexPrelude;
    if (variant & 1) text += "#define USE_FOG\n";
    if (variant & 2) text += "#define USE_ALPHATEST\n";
    // Has to precede kCommonVertex, whose #ifndef would otherwise settle on 8. Variant 9 is binary
    // 1001: fog on, alpha test off, class 2, hence 4 lights.
    if (family == kBuiltinLit)
        text += "#define MAX_VS_LIGHTS " + std::to_string(1 << ((variant >> 2) & 3)) + "\n";
    text += fragment ? kCommonFragment : kCommonVertex;
    // A family outside these cases gets no body, and so no main().
    switch (family) {
        case kBuiltinTextured:
        case kBuiltinUnlitNormal:
            text += fragment ? kTexturedFragment : kTexturedVertex;
            break;
        case kBuiltinLit:
            // Lighting is already folded into v_vColour by the vertex stage, so the textured
            // fragment body serves here too.
            text += fragment ? kTexturedFragment : kLitVertex;
            break;
        case kBuiltinColour:
            text += fragment ? kColourFragment : kColourVertex;
            break;
    }
    return text;
}
