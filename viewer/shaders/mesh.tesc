// Triangle patches of 9 control points: the triangle, then for each edge the neighbour's
// pair, so that edges shared across seams get the same factors.
layout(vertices = 3) out;

in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; } gl_out[];
layout(location = 0) in vec4 vWorldPosition[];
layout(location = 1) in vec3 vNormal[];
layout(location = 2) in vec3 vTangent[];
layout(location = 3) in vec3 vBinormal[];
layout(location = 4) in vec2 vTexCoord0[];
layout(location = 5) in vec2 vTexCoord1[];
layout(location = 6) in vec2 vTexCoord2[];
layout(location = 0) out vec4 tWorldPosition[];
layout(location = 1) out vec3 tNormal[];
layout(location = 2) out vec3 tTangent[];
layout(location = 3) out vec3 tBinormal[];
layout(location = 4) out vec2 tTexCoord0[];
layout(location = 5) out vec2 tTexCoord1[];
layout(location = 6) out vec2 tTexCoord2[];
layout(location = 7) patch out vec3 tCenter;

float SceneEdgeFactor(vec3 a, vec3 b) {
  if (gTessellationMode == 0) return max(gTessellationFactor, 1.0);
  // By distance: full factor near the camera, 1 at the tessellation range.
  float distance = length((a + b) * 0.5 - gCameraPosition.xyz);
  float t = clamp(1.0 - distance / max(gTessellationRange, 1.0), 0.0, 1.0);
  return max(gTessellationFactor * t, 1.0);
}

void main() {
  int i = gl_InvocationID;
  gl_out[gl_InvocationID].gl_Position = gl_in[i].gl_Position;
  tWorldPosition[gl_InvocationID] = vWorldPosition[i];
  tNormal[gl_InvocationID] = vNormal[i];
  tTangent[gl_InvocationID] = vTangent[i];
  tBinormal[gl_InvocationID] = vBinormal[i];
  tTexCoord0[gl_InvocationID] = vTexCoord0[i];
  tTexCoord1[gl_InvocationID] = vTexCoord1[i];
  tTexCoord2[gl_InvocationID] = vTexCoord2[i];
  if (i == 0) {
    // A patch wholly outside the view (beyond the clipping bias) is dropped.
    float bias = gDisplacementClippingBias;
    bool outside = vWorldPosition[0].w > bias && vWorldPosition[1].w > bias && vWorldPosition[2].w > bias;
    // Each edge takes the smaller of the two sides' points, so neighbours agree.
    vec3 p[9];
    for (int k = 0; k < 9; ++k) p[k] = vWorldPosition[k].xyz;
    float e0 = SceneEdgeFactor(min(p[1], p[5]), max(p[2], p[6]));
    float e1 = SceneEdgeFactor(min(p[2], p[7]), max(p[0], p[8]));
    float e2 = SceneEdgeFactor(min(p[0], p[3]), max(p[1], p[4]));
    gl_TessLevelOuter[0] = outside ? 0.0 : e0;
    gl_TessLevelOuter[1] = outside ? 0.0 : e1;
    gl_TessLevelOuter[2] = outside ? 0.0 : e2;
    gl_TessLevelInner[0] = outside ? 0.0 : max(max(e0, e1), e2);
    tCenter = (p[0] + p[1] + p[2]) / 3.0;
  }
}
