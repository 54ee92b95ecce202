#version 120
// The filter quad arrives in clip space: the engine sets every matrix to identity around it.
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 tk_Matrices[5];
varying vec2 v_vTexcoord;
void main() {
    gl_Position = tk_Matrices[4] * vec4(in_Position, 1.0);
    v_vTexcoord = in_TextureCoord;
}
