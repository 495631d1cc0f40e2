#include "assets/AssetID.h"

namespace Kestra {

const AssetID AssetID::Empty{"", ""};

}  // namespace Kestra
