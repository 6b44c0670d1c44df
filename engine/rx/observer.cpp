/*
 * Logs stream errors that no handler took, with the exception's own message where it has one.
 */
#include "engine/rx/observer.h"

#include <exception>
#include <string>

#include "engine/core/log.h"

namespace engine::rx::detail {

void ReportUnhandledError(const std::exception_ptr& error) {
  std::string what = "unknown error";
  // Rethrowing a null exception_ptr is undefined, so null keeps the default text.
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
  }
  Log::Error("rx: a stream ended with an error nobody handles: " + what);
}

}  // namespace engine::rx::detail
