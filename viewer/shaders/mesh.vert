// Meshes; SCENE_SKINNED adds bone indices and weights, SCENE_TANGENTS tangents and binormals.
// SCENE_LEAN_OUTPUTS leaves out the tangent frame and texture coordinates, for draws whose
// pixel program reads neither (and no tessellation): the vertex pass of a software rasteriser
// then computes and stores less per vertex.
#ifndef SCENE_LEAN_OUTPUTS
#define SCENE_LEAN_OUTPUTS 0
#endif
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inTexCoord0;
layout(location = 3) in vec2 inTexCoord1;
layout(location = 4) in vec2 inTexCoord2;
#if SCENE_TANGENTS
layout(location = 5) in vec3 inTangent;
layout(location = 6) in vec3 inBinormal;
#endif
#if SCENE_SKINNED
layout(location = 7) in uvec4 inBlendIndices;
layout(location = 8) in vec4 inBlendWeights;
#endif

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vWorldPosition;  // w: the clipping value
layout(location = 1) out vec3 vNormal;
#if !SCENE_LEAN_OUTPUTS
layout(location = 2) out vec3 vTangent;
layout(location = 3) out vec3 vBinormal;
layout(location = 4) out vec2 vTexCoord0;
layout(location = 5) out vec2 vTexCoord1;
layout(location = 6) out vec2 vTexCoord2;
#endif

void main() {
  vec4 position = vec4(inPosition, 1.0);
  vec3 normal = inNormal;
#if SCENE_TANGENTS
  vec3 tangent = inTangent;
  vec3 binormal = inBinormal;
#else
  // No tangent frame in the data: nothing samples a normal map with these formats.
  vec3 tangent = vec3(0.0);
  vec3 binormal = vec3(0.0);
#endif
#if SCENE_SKINNED
  if (gDeformationsEnabled) {
    vec4 blendedPosition = vec4(0.0);
    vec3 blendedNormal = vec3(0.0), blendedTangent = vec3(0.0), blendedBinormal = vec3(0.0);
    float sum = 0.0;
    for (int i = 0; i < 4; ++i) {
      // 255 marks an empty slot: such an index never addresses a matrix.
      if (inBlendIndices[i] >= 255u) break;
      float w = inBlendWeights[i];
      if (w <= 0.0) continue;
      mat4 m = gClusterMatrices[inBlendIndices[i]];
      blendedPosition += w * (position * m);
      mat3 r = mat3(m);
      blendedNormal += w * (normal * r);
      blendedTangent += w * (tangent * r);
      blendedBinormal += w * (binormal * r);
      sum += w;
    }
    if (sum > 0.0) {
      position = vec4(blendedPosition.xyz / sum, 1.0);
      normal = blendedNormal / sum;
      tangent = blendedTangent / sum;
      binormal = blendedBinormal / sum;
    }
  }
#endif
  vec4 world = position * gWorldMatrix;
  mat3 rotation = mat3(gWorldMatrix);
  vNormal = normalize(normal * rotation);
#if !SCENE_LEAN_OUTPUTS
  vTangent = tangent * rotation;
  vBinormal = binormal * rotation;
  vTexCoord0 = inTexCoord0;
  vTexCoord1 = inTexCoord1;
  vTexCoord2 = inTexCoord2;
#endif
  vec4 clip = world * gViewProjMatrix;
  // Clipping value: how far outside the view the vertex lies, for the hull program's culling.
  float clipped = max(abs(clip.x) - clip.w, abs(clip.y) - clip.w);
  vWorldPosition = vec4(world.xyz, clipped);
  gl_Position = clip;
}
