// The tessellated vertex: interpolated across the patch and displaced along the normal.
layout(triangles, fractional_odd_spacing, ccw) in;

in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec4 tWorldPosition[];
layout(location = 1) in vec3 tNormal[];
layout(location = 2) in vec3 tTangent[];
layout(location = 3) in vec3 tBinormal[];
layout(location = 4) in vec2 tTexCoord0[];
layout(location = 5) in vec2 tTexCoord1[];
layout(location = 6) in vec2 tTexCoord2[];
layout(location = 7) patch in vec3 tCenter;
layout(location = 0) out vec4 vWorldPosition;
layout(location = 1) out vec3 vNormal;
layout(location = 2) out vec3 vTangent;
layout(location = 3) out vec3 vBinormal;
layout(location = 4) out vec2 vTexCoord0;
layout(location = 5) out vec2 vTexCoord1;
layout(location = 6) out vec2 vTexCoord2;

layout(binding = 15) uniform sampler2D gDisplacementTexture;

void main() {
  vec3 b = gl_TessCoord;
  vec3 world = b.x * tWorldPosition[0].xyz + b.y * tWorldPosition[1].xyz + b.z * tWorldPosition[2].xyz;
  vec3 normal = normalize(b.x * tNormal[0] + b.y * tNormal[1] + b.z * tNormal[2]);
  if (gTessellationFlat < 1.0) {
    // Phong tessellation: pull the point towards the vertices' tangent planes.
    vec3 projected = vec3(0.0);
    for (int i = 0; i < 3; ++i) {
      vec3 n = normalize(tNormal[i]);
      projected += b[i] * (world - dot(world - tWorldPosition[i].xyz, n) * n);
    }
    world = mix(projected, world, clamp(gTessellationFlat, 0.0, 1.0));
  }
  vTexCoord0 = b.x * tTexCoord0[0] + b.y * tTexCoord0[1] + b.z * tTexCoord0[2];
  vTexCoord1 = b.x * tTexCoord1[0] + b.y * tTexCoord1[1] + b.z * tTexCoord1[2];
  vTexCoord2 = b.x * tTexCoord2[0] + b.y * tTexCoord2[1] + b.z * tTexCoord2[2];
  if (gHasDisplacementTexture) {
    vec2 uv = gDisplacementTextureCoord == 1 ? vTexCoord1 : gDisplacementTextureCoord == 2 ? vTexCoord2 : vTexCoord0;
    float height = textureLod(gDisplacementTexture, uv, 0.0).r;
    world += normal * (height * gDisplacementHeight + gDisplacementOffset);
  }
  vNormal = normal;
  vTangent = b.x * tTangent[0] + b.y * tTangent[1] + b.z * tTangent[2];
  vBinormal = b.x * tBinormal[0] + b.y * tBinormal[1] + b.z * tBinormal[2];
  vWorldPosition = vec4(world, 0.0);
  gl_Position = vec4(world, 1.0) * gViewProjMatrix;
}
