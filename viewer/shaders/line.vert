// Lines: grid, axis tripod, markers, nulls and bones.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inColor;

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec3 vColor;

void main() {
  gl_Position = (vec4(inPosition, 1.0) * gWorldMatrix) * gViewProjMatrix;
  vColor = inColor;
}
