#pragma once
#include <string>

#include "platform/scene/MeshData.h"

/// The built-in meshes, all centred on the origin unless noted:
/// - Cube: 1 x 1 x 1, sharp edges.
/// - Brick: fills the same unit cube with chamfered edges (scale it to the brick's size).
/// - Sphere: diameter 1.
/// - Capsule: radius 0.5, height 2 along y.
/// - Cylinder: radius 0.5, height 2 along y.
/// - Cone: base radius 0.5 at y = -0.5, tip at y = 0.5.
/// - Plane: 10 x 10 on the xz plane, facing +y.
/// - Quad: 1 x 1 on the xy plane, facing -z.
enum class MeshKind { Cube, Brick, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Count };

/// Builds the built-in meshes in code (no mesh files).
class MeshFactory {
 public:
  static MeshData Build(MeshKind kind);
  /// A coarser stand-in with nearly the same outline, for the shadow pass.
  static MeshData BuildShadowProxy(MeshKind kind);
  /// Radius of a sphere around the origin that holds the mesh [mesh units].
  static float BoundingRadius(MeshKind kind);
  /// Name used by scene files ("cube", "brick", ...). Names a game draws itself (see ScenePresenter)
  /// are not meshes.
  static const char* Name(MeshKind kind);
  /// Looks a mesh up by its scene name; false for an unknown name.
  static bool FromName(const std::string& name, MeshKind& kind);

  static MeshData Box(const glm::vec3& size);
  static MeshData ChamferedBox(const glm::vec3& size, float chamfer);
  static MeshData Sphere(float radius, int segments, int rings);
  static MeshData Capsule(float radius, float height, int segments, int rings);
  static MeshData Cylinder(float radius, float height, int segments);
  static MeshData Cone(float radius, float height, int segments);
  static MeshData Plane(float size);
};
