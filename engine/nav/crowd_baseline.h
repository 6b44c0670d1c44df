#pragma once
// Agents steered by the navigation library's own crowd, with obstacle avoidance and
// separation switched off (only its overlap resolution stays). The game moves its visitors
// itself; this is the yardstick that our running system is measured against.
#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/nav/nav_areas.h"

class dtCrowd;

namespace engine {
class NavMesh;
}

namespace engine::nav {

class CrowdBaseline {
 public:
  // `mesh` must outlive the crowd. A crowd over an empty mesh takes no agents.
  CrowdBaseline(const NavMesh& mesh, int maxAgents, float agentRadius = 0.3f,
                float agentHeight = 1.8f, int areaMask = NavAreas::kAllAreas);
  ~CrowdBaseline();
  CrowdBaseline(const CrowdBaseline&) = delete;
  CrowdBaseline& operator=(const CrowdBaseline&) = delete;

  bool Ready() const { return _crowd != nullptr && !Stale(); }
  int AgentCount() const { return _agentCount; }

  // The agent's index, or -1 when the crowd is full or the point is off the mesh.
  int AddAgent(const Vec3& position, float maxSpeed);
  bool SetTarget(int agent, const Vec3& target);
  // One step of `deltaTime` seconds for every agent. False, doing nothing, once the mesh was
  // rebuilt or cleared under the crowd.
  bool Update(float deltaTime);
  Vec3 AgentPosition(int agent) const;

 private:
  bool Stale() const;

  const NavMesh& _mesh;
  uint64_t _generation;
  dtCrowd* _crowd = nullptr;
  float _radius;
  float _height;
  int _agentCount = 0;
};

}  // namespace engine::nav
