#pragma once
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/navigation/NavMesh.h"

/// Scene data: how the scene's navigation mesh is built. One per scene; without it the scene
/// settings' "navigation" entry applies (same keys), and without that the defaults.
class NavMeshSettings : public Component {
  BY_COMPONENT("NavMeshSettings")

 public:
  float agentRadius = 0.5f;  ///< [units]
  float agentHeight = 2.0f;  ///< [units]
  float maxClimb = 0.4f;     ///< [units]
  float maxSlope = 45.0f;    ///< [degrees]
  float cellSize = 0.2f;     ///< [units]
  float cellHeight = 0.1f;   ///< [units]

  NavMeshBuildSettings ToBuildSettings() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(TypeBuilder<NavMeshSettings>& t) {
    t.Field("agentRadius", &NavMeshSettings::agentRadius)
        .Field("agentHeight", &NavMeshSettings::agentHeight)
        .Field("maxClimb", &NavMeshSettings::maxClimb)
        .Field("maxSlope", &NavMeshSettings::maxSlope)
        .Field("cellSize", &NavMeshSettings::cellSize)
        .Field("cellHeight", &NavMeshSettings::cellHeight);
  }
};
