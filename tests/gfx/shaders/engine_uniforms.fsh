#version 120
// Shows one of the uniforms the engine feeds as the pixel colour, chosen by u_Show.
uniform vec4 tk_AmbientColour;
uniform vec4 tk_Lights_Direction[8];
uniform vec4 tk_Lights_Colour[8];
uniform vec4 tk_Lights_PosRange[8];
uniform bool tk_LightingEnabled;
uniform mat4 tk_Matrices[5];
uniform int u_Show;
uniform vec4 u_Vector;
uniform ivec4 u_Ints;
uniform float u_Floats[6];
uniform int u_IntArray[3];
uniform mat4 u_Matrix[2];
varying vec4 v_vColour;
void main() {
    vec4 c = v_vColour;
    if (u_Show == 1) c = tk_AmbientColour;
    else if (u_Show == 2) c = tk_Lights_Colour[0];
    else if (u_Show == 3) c = tk_Lights_Colour[1];
    else if (u_Show == 4) c = vec4(tk_Lights_Direction[0].xyz * 0.5 + 0.5, 1.0);
    else if (u_Show == 5) c = tk_Lights_PosRange[2] / 255.0;
    else if (u_Show == 6) c = vec4(tk_LightingEnabled ? 1.0 : 0.0, 0.0, 0.0, 1.0);
    else if (u_Show == 7) c = vec4(tk_Matrices[2][3].xyz / 255.0, 1.0);
    else if (u_Show == 8) c = vec4(tk_Lights_Colour[7].rgb, 1.0);
    else if (u_Show == 10) c = tk_Matrices[4][0] + tk_Matrices[0][0];
    else if (u_Show == 9)
        c = u_Vector + vec4(u_Ints) + vec4(u_Floats[0] + u_Floats[5]) + vec4(float(u_IntArray[2])) +
            u_Matrix[0][0] + u_Matrix[1][0];
    gl_FragColor = c;
}
