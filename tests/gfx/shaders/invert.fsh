#version 120
// Inverts premultiplied colour; with u_Show set, shows one of the uploaded values instead.
uniform sampler2D tk_BaseTexture;
uniform vec2 tk_pSurfaceDimensions;
uniform vec2 tk_pSurfaceTexelSize;
uniform vec2 tk_pCamOffset;
uniform float tk_pPreMultiplyAlpha;
uniform float tk_pTime;
uniform int u_Show;
uniform float g_Level;
uniform float g_Levels[2];
uniform int g_Counts[2];
uniform bool g_On;
uniform sampler2D g_Tex;
uniform vec2 g_TexDimensions;
uniform vec2 g_TexTexelSize;
varying vec2 v_vTexcoord;
void main() {
    vec4 c = texture2D(tk_BaseTexture, v_vTexcoord);
    vec4 o = vec4(c.a - c.rgb, c.a);
    if (u_Show == 1) o = vec4(tk_pSurfaceDimensions / 255.0, tk_pPreMultiplyAlpha, 1.0);
    else if (u_Show == 2) o = vec4(1.0 / tk_pSurfaceTexelSize / 255.0, 0.0, 1.0);
    else if (u_Show == 3) o = vec4(tk_pCamOffset / 255.0, tk_pTime, 1.0);
    else if (u_Show == 4) o = vec4(g_Level, g_Levels[1], float(g_Counts[1]) / 255.0, g_On ? 1.0 : 0.0);
    else if (u_Show == 5) o = vec4(texture2D(g_Tex, vec2(0.5)).rgb, 1.0);
    else if (u_Show == 6) o = vec4(g_TexDimensions / 255.0, 1.0 / g_TexTexelSize.x / 255.0, 1.0);
    gl_FragColor = o;
}
