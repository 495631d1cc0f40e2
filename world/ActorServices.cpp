/*
 * Builds the one shared service table, empty, on first use.
 */
#include "world/ActorServices.h"

namespace Kestra {

ActorServices& ActorServices::Get() {
  static ActorServices services;
  return services;
}

}  // namespace Kestra
