#version 120
// Red from the base texture, green from the second stage.
uniform sampler2D tk_BaseTexture;
uniform sampler2D u_Second;
varying vec2 v_vTexcoord;
void main() {
    gl_FragColor = vec4(texture2D(tk_BaseTexture, v_vTexcoord).r, texture2D(u_Second, v_vTexcoord).g, 0.0, 1.0);
}
