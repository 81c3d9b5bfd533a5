// Shading mode 0 and the wireframe overlay: one fixed colour.
layout(location = 0) out vec4 outColor;

void main() { outColor = vec4(0.0, 0.0, 0.0, 1.0); }
