/*
 * Defines the function pointers from the shared list, null at first, and fills them by name
 * through the loader, carrying on past failures to report all absent names.
 */
#include "engine/render/gl/gl_api.h"

namespace engine::render::gl {

#define DUSK_GL_DEFINE(type, name) type name = nullptr;
DUSK_GL_FUNCTIONS(DUSK_GL_DEFINE)
#undef DUSK_GL_DEFINE

bool LoadFunctions(ProcLoader loader, void* user, std::string* missing) {
  std::string absent;
#define DUSK_GL_LOAD(type, name)                      \
  name = reinterpret_cast<type>(loader(#name, user)); \
  if (!name) absent += absent.empty() ? #name : ", " #name;
  DUSK_GL_FUNCTIONS(DUSK_GL_LOAD)
#undef DUSK_GL_LOAD
  if (missing) *missing = absent;
  return absent.empty();
}

}  // namespace engine::render::gl
