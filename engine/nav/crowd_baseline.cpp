/*
 * Runs agents of one shared radius and height through Detour's crowd simulation on a NavMesh.
 * AddAgent gives an index that SetTarget and AgentPosition take, and Update moves the agents on.
 * The mesh generation is noted at construction, and Stale() tells when the mesh has moved on from
 * it.
 */
#include "engine/nav/crowd_baseline.h"

#include <cstring>

#include "DetourCrowd.h"
#include "DetourNavMeshQuery.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/nav/nav_mesh.h"

namespace engine::nav {

CrowdBaseline::CrowdBaseline(const NavMesh& mesh, int maxAgents, float agentRadius,
                             float agentHeight, int areaMask)
    : _mesh(mesh), _generation(mesh.Generation()), _radius(agentRadius), _height(agentHeight) {
  // The negated comparisons also refuse NaN, which a test for <= 0 would let through.
  if (!mesh.HasMesh() || maxAgents < 1 || !(agentRadius > 0) || !(agentHeight > 0)) return;
  _crowd = dtAllocCrowd();
  if (!_crowd || !_crowd->init(maxAgents, agentRadius, mesh.DetourMesh())) {
    Log::Error(Format("[CrowdBaseline] Could not set up a crowd of {0} agents", maxAgents));
    // dtFreeCrowd accepts null, so this covers both failures; clearing the pointer keeps the
    // destructor from freeing it twice.
    dtFreeCrowd(_crowd);
    _crowd = nullptr;
    return;
  }
  // Detour's polygon flags are 16 bits wide, so a mask of -1 becomes 0xffff. Filter 0 is the one
  // agents pick through queryFilterType.
  _crowd->getEditableFilter(0)->setIncludeFlags(
      static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xffffu));
}

CrowdBaseline::~CrowdBaseline() { dtFreeCrowd(_crowd); }

bool CrowdBaseline::Stale() const { return _mesh.Generation() != _generation; }

int CrowdBaseline::AddAgent(const Vec3& position, float maxSpeed) {
  if (!Ready()) return -1;
  dtCrowdAgentParams params;
  std::memset(&params, 0, sizeof(params));
  params.radius = _radius;
  params.height = _height;
  params.maxAcceleration = 8.0f;
  params.maxSpeed = maxSpeed;
  // Both ranges grow with the agent: a radius of 0.5 gives 6 and 15.
  params.collisionQueryRange = _radius * 12.0f;
  params.pathOptimizationRange = _radius * 30.0f;
  params.separationWeight = 0;
  params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  params.obstacleAvoidanceType = 0;
  params.queryFilterType = 0;
  // The crowd places agents on the mesh itself and takes any point, so check it here.
  dtPolyRef ref = 0;
  float nearest[3];
  _crowd->getNavMeshQuery()->findNearestPoly(&position.x, _crowd->getQueryHalfExtents(),
                                             _crowd->getFilter(0), &ref, nearest);
  if (!ref) return -1;
  const int index = _crowd->addAgent(&position.x, &params);
  if (index >= 0) ++_agentCount;
  return index;
}

bool CrowdBaseline::SetTarget(int agent, const Vec3& target) {
  // getAgentCount() is the size of the agent pool, not the number in use, so the active flag must
  // be checked as well.
  if (!Ready() || agent < 0 || agent >= _crowd->getAgentCount()) return false;
  const dtCrowdAgent* a = _crowd->getAgent(agent);
  if (!a || !a->active) return false;
  dtPolyRef ref = 0;
  float nearest[3];
  _crowd->getNavMeshQuery()->findNearestPoly(&target.x, _crowd->getQueryHalfExtents(),
                                             _crowd->getFilter(0), &ref, nearest);
  // The target is the nearest point on the mesh, not the point asked for; with no polygon in the
  // search box, ref stays 0 and the call fails.
  return ref && _crowd->requestMoveTarget(agent, ref, nearest);
}

bool CrowdBaseline::Update(float deltaTime) {
  if (!Ready()) return false;
  _crowd->update(deltaTime, nullptr);
  return true;
}

Vec3 CrowdBaseline::AgentPosition(int agent) const {
  // A zero vector stands for no answer, so it looks the same as an agent at the origin.
  if (!_crowd || Stale() || agent < 0 || agent >= _crowd->getAgentCount()) return Vec3(0);
  const dtCrowdAgent* a = _crowd->getAgent(agent);
  if (!a || !a->active) return Vec3(0);
  return Vec3(a->npos[0], a->npos[1], a->npos[2]);
}

}  // namespace engine::nav
