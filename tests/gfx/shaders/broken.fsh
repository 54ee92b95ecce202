#version 120
varying vec4 v_vColour;
void main() {
    gl_FragColor = v_vColour * undeclared_value;
}
