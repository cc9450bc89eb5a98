/*
 * Supplies the GLSL text for the lit scene, the depth-only shadow pass, the sky gradient, the
 * trails and the UI quads. The scene and shadow vertex shaders build the same model matrix from
 * attributes 2..5, so one instance layout can feed both, and the scene fragment shader compares
 * against the resulting depth through uShadowMap. Colours leave the shaders premultiplied by
 * alpha, which calls for GL_ONE, GL_ONE_MINUS_SRC_ALPHA when blending. Attribute locations,
 * uniform names and the numbers behind uMode and uShape are a contract with the C++ side and must
 * change together with it.
 */
#include "platform/render/ShaderSources.h"

// Instance attributes shared by the scene and shadow programs: a model matrix in 2..5, the lit
// colour in 6, the dim colour in 7 and flags in 8 (x: unlit).
const char* const ShaderSources::kSceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aDim;
layout(location = 8) in vec4 aFlags;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vDim;
out vec4 vLightPos;
flat out float vUnlit;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  mat3 m = mat3(model);
  // Inverse-transpose for rotation * scale without the matrix inverse.
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vec3 n = normalize(m * (aNormal / max(s2, vec3(1e-8))));
  vWorld = world.xyz;
  vNormal = n;
  vColor = aColor;
  vDim = aDim;
  vUnlit = aFlags.x;
  vLightPos = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
  gl_Position = uViewProj * world;
}
)";

// Shadow() maps light space from -1..1 to 0..1 and returns 1.0 (lit) outside the map, so distant
// ground does not go dark. The 0.0015 subtracted from the depth keeps a surface from shadowing
// itself. A shadow only pulls `lit` towards the dim tone: ndl = 0.05 gives lit = 0.5, halfway
// between vDim and vColor, before the shadow is applied. Fog covers unlit surfaces too and needs
// uFog.x < uFog.y, as smoothstep is undefined otherwise. Alpha is multiplied in last, so that the
// fog colour is premultiplied as well.
const char* const ShaderSources::kSceneFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vDim;
in vec4 vLightPos;
flat in float vUnlit;
uniform vec3 uToLight;
uniform vec3 uCameraPos;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform bool uShadowSoft;
uniform float uShadowStrength;
uniform float uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;

float Shadow() {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
  // Four bilinear comparisons, each already a 2 x 2 filter: a soft edge for little work.
  float z = p.z - 0.0015;
  if (!uShadowSoft) return texture(uShadowMap, vec3(p.xy, z));  // one 2 x 2 filter: cheaper, harder edge
  float sum = 0.0;
  vec2 o = vec2(uShadowTexel * 0.75);
  sum += texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), z));
  sum += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), z));
  sum += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), z));
  sum += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), z));
  return sum * 0.25;
}

void main() {
  vec3 color;
  float dist = length(vWorld - uCameraPos);
  if (vUnlit > 0.5) {
    color = vColor.rgb;
  } else {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toEye = normalize(uCameraPos - vWorld);
    float ndl = dot(n, uToLight);
    // Two tones with a narrow soft band between them.
    float lit = smoothstep(0.0, 0.1, ndl);
    lit *= mix(1.0, Shadow(), uShadowStrength);
    color = mix(vDim.rgb, vColor.rgb, lit);
    // Soft ambient from the sky, a little more on surfaces facing up.
    float sky = 0.5 + 0.5 * n.y;
    color += uAmbient * sky * (vec3(1.0) - color) * 0.6;
    // Thin rim light keeps silhouettes readable against the ground.
    float rim = pow(1.0 - clamp(dot(n, toEye), 0.0, 1.0), 4.0);
    color += rim * 0.18 * (0.4 + 0.6 * lit);
  }
  float fog = smoothstep(uFog.x, uFog.y, dist);
  color = mix(color, uFogColor, fog);
  // Dither away the banding of soft gradients in 8-bit colour.
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  color += (noise - 0.5) / 255.0;
  fragColor = vec4(color * vColor.a, vColor.a);
}
)";

// The matrix must be built exactly as in the scene program, or shadows would drift from their
// objects. Location 1 is skipped because depth needs no normal.
const char* const ShaderSources::kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  gl_Position = uLightViewProj * model * vec4(aPosition, 1.0);
}
)";

// The empty body is enough: the rasteriser writes depth by itself, and the shadow framebuffer has
// no colour attachment to fill.
const char* const ShaderSources::kShadowFragment = R"(#version 330 core
void main() {}
)";

// Builds one oversized triangle from gl_VertexID, without vertex attributes. Ids 0, 1, 2 give p =
// (0,0), (2,0), (0,2) and so clip corners (-1,-1), (3,-1), (-1,3), which cover the screen while
// vUv runs 0..1 across the visible part. Depth is 1.0, the far plane, so a GL_LESS test against a
// cleared buffer would reject it.
const char* const ShaderSources::kSkyVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The gradient follows screen height, not the view direction: uHorizon sits at the bottom edge and
// uZenith at the top. The noise shifts a colour by at most half an 8-bit step.
const char* const ShaderSources::kSkyFragment = R"(#version 330 core
in vec2 vUv;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
  float t = smoothstep(0.0, 1.0, vUv.y);
  float noise = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
  fragColor = vec4(mix(uHorizon, uZenith, t) + (noise - 0.5) / 255.0, 1.0);
}
)";

// Positions arrive in world space, so there is no model matrix. Location 1 is a colour here but a
// normal in the scene program, so the two cannot share a vertex layout.
const char* const ShaderSources::kTrailVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Premultiplies per fragment, after interpolation: red at alpha 0.5 becomes (0.5, 0, 0, 0.5).
const char* const ShaderSources::kTrailFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb * vColor.a, vColor.a); }
)";

// UI quads in pixels. Modes: 0 rounded panel (signed distance, anti-aliased edge, optional border),
// 1 texture tinted (premultiplied), 2 texture silhouette in the tint colour (text shadows),
// 3 soft drop shadow of a rounded panel.
const char* const ShaderSources::kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
uniform vec2 uViewport;
out vec2 vLocal;
void main() {
  vLocal = aLocal;
  vec2 ndc = aPosition / uViewport * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Everything hangs on `d`, the signed distance to the outline in pixels, negative inside. The
// radius is capped at half the shorter side, so a 200 x 40 box with radius 100 gets 20 and becomes
// a pill. A border lies inside the outline, where d is between -uBorder and 0. In mode 3 the box
// is shrunk back from the enlarged quad, and alpha is one half right at its edge. Star gets a
// negated y because local y points down. Texture modes are masked by the shape only when uRadius
// is above 0.
const char* const ShaderSources::kUiFragment = R"(#version 330 core
in vec2 vLocal;
uniform int uMode;
uniform vec2 uSize;
uniform float uRadius;
uniform float uBorder;
uniform float uSoftness;
uniform vec4 uColor;
uniform vec4 uBorderColor;
uniform sampler2D uTexture;
out vec4 fragColor;

uniform int uShape;

float RoundedBox(vec2 p, vec2 halfSize, float r) {
  vec2 q = abs(p) - halfSize + vec2(r);
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Five-pointed star of outer radius r, inner ratio rf (y up).
float Star(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

// Diagonal cross with arms of half length w and thickness 2r.
float Cross(vec2 p, float w, float r) {
  p = abs(p);
  return length(p - min(p.x + p.y, w) * 0.5) - r;
}

float Shape(vec2 p, vec2 box, float r) {
  float m = 0.5 * min(box.x, box.y);
  if (uShape == 1) return Star(vec2(p.x, -p.y + 0.08 * m), m, 0.45);
  if (uShape == 2) return Cross(p, m * 1.6, m * 0.17);
  return RoundedBox(p, 0.5 * box, r);
}

void main() {
  vec2 p = (vLocal - 0.5) * uSize;
  // A soft shadow's quad is larger than its box by the softness, passed in uBorder.
  vec2 box = uMode == 3 ? uSize - vec2(2.0 * uBorder) : uSize;
  float r = min(uRadius, 0.5 * min(box.x, box.y));
  float d = Shape(p, box, r);
  if (uMode == 0) {
    float aa = max(fwidth(d), 1e-3);
    float inside = 1.0 - smoothstep(-aa * 0.5, aa * 0.5, d);
    vec4 c = uColor;
    if (uBorder > 0.0) {
      float inner = 1.0 - smoothstep(-aa * 0.5, aa * 0.5, d + uBorder);
      c = mix(uBorderColor, uColor, inner);
    }
    fragColor = vec4(c.rgb * c.a, c.a) * inside;
  } else if (uMode == 3) {
    float a = 1.0 - smoothstep(-uSoftness, uSoftness, d);
    fragColor = vec4(uColor.rgb * uColor.a, uColor.a) * a;
  } else {
    vec4 t = texture(uTexture, vLocal);
    float aa = max(fwidth(d), 1e-3);
    float mask = uRadius > 0.0 ? 1.0 - smoothstep(-aa * 0.5, aa * 0.5, d) : 1.0;
    if (uMode == 1) fragColor = vec4(t.rgb * uColor.rgb, t.a) * uColor.a * mask;
    else fragColor = vec4(uColor.rgb * uColor.a, uColor.a) * t.a * mask;
  }
}
)";
