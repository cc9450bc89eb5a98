#include "platform/navigation/NavMeshGeometry.h"

namespace {
// Twelve triangles of a box in the corner order of BoxCorners.
constexpr int kBoxTriangles[36] = {
    0, 1, 3, 0, 3, 2,  // -z
    4, 6, 7, 4, 7, 5,  // +z
    0, 4, 5, 0, 5, 1,  // -y
    2, 3, 7, 2, 7, 6,  // +y
    0, 2, 6, 0, 6, 4,  // -x
    1, 5, 7, 1, 7, 3,  // +x
};

void AppendBox(const BoxCorners& corners, std::vector<Vector3>& vertices, std::vector<int>& indices) {
  int base = static_cast<int>(vertices.size());
  vertices.insert(vertices.end(), corners.begin(), corners.end());
  for (int i : kBoxTriangles) indices.push_back(base + i);
}

void AppendTriangles(const std::vector<Vector3>& srcVertices, const std::vector<int>& srcIndices,
                     std::vector<Vector3>& vertices, std::vector<int>& indices) {
  int base = static_cast<int>(vertices.size());
  int count = static_cast<int>(srcVertices.size());
  vertices.insert(vertices.end(), srcVertices.begin(), srcVertices.end());
  size_t whole = srcIndices.size() / 3 * 3;
  for (size_t i = 0; i < whole; ++i) {
    int index = srcIndices[i];
    // Keep a bad index bad after the offset so the build can reject it.
    indices.push_back(index >= 0 && index < count ? base + index : -1);
  }
}
}  // namespace

BoxCorners NavMeshGeometry::AxisAlignedBox(Vector3 center, Vector3 size) {
  Vector3 h = size * 0.5f;
  BoxCorners corners;
  for (int i = 0; i < 8; ++i) {
    corners[static_cast<size_t>(i)] = {center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                                       center.z + ((i & 4) ? h.z : -h.z)};
  }
  return corners;
}

void NavMeshGeometry::AddWalkableTriangles(const std::vector<Vector3>& vertices,
                                           const std::vector<int>& indices) {
  AppendTriangles(vertices, indices, walkableVertices, walkableIndices);
  walkableUnderside.resize(walkableIndices.size() / 3, 0);
}

void NavMeshGeometry::AddWalkableBox(const BoxCorners& corners) {
  walkableUnderside.resize(walkableIndices.size() / 3, 0);
  AppendBox(corners, walkableVertices, walkableIndices);
  // A face looks down when its outward normal does. The box may be turned, scaled or mirrored, so
  // the winding alone does not say which side is out: the side away from the opposite face is. A
  // flat box (both faces in one place) has no underside.
  auto middle = [&](int face) {
    Vector3 sum = Vector3::Zero();
    for (int k : {0, 1, 2, 5}) sum += corners[static_cast<size_t>(kBoxTriangles[face * 6 + k])];
    return sum * 0.25f;
  };
  for (int face = 0; face < 6; ++face) {
    const int* tri = &kBoxTriangles[face * 6];
    const Vector3 a = corners[static_cast<size_t>(tri[0])];
    const Vector3 normal =
        Vector3::Cross(corners[static_cast<size_t>(tri[1])] - a, corners[static_cast<size_t>(tri[2])] - a);
    const float side = Vector3::Dot(normal, middle(face) - middle(face ^ 1));
    const unsigned char under = (side > 0.0f && normal.y < 0.0f) || (side < 0.0f && normal.y > 0.0f) ? 1 : 0;
    walkableUnderside.push_back(under);
    walkableUnderside.push_back(under);
  }
}

void NavMeshGeometry::AddObstacleBox(const BoxCorners& corners) {
  AppendBox(corners, obstacleVertices, obstacleIndices);
  obstacleBoxes.push_back(corners);
}

void NavMeshGeometry::AddObstacleTriangles(const std::vector<Vector3>& vertices,
                                           const std::vector<int>& indices) {
  AppendTriangles(vertices, indices, obstacleVertices, obstacleIndices);
}

void NavMeshGeometry::Clear() {
  walkableVertices.clear();
  walkableIndices.clear();
  walkableUnderside.clear();
  obstacleVertices.clear();
  obstacleIndices.clear();
  obstacleBoxes.clear();
}
