/*
 * Tells whether a tag is in a list of names set at static initialisation; the linear search needs
 * an exact match, so case and digits count.
 */
#include "assets/VesionTag.h"

#include <algorithm>

namespace Velk {

std::vector<std::string> VesionTag::vesionTag = {
    "DynamicDiagnostics", "Record",        "LocalNotification2", "BehaviourTriggerParams", "TelvoUser",
    "RendererRemoveMat",  "NameBinderKCI", "ObjPoolImportantLoad", "EffectAttacher",       "Netobs",
    "AssetAuditMgr",      "SkinMeshRenderRootBone", "BottomRevision"};

bool VesionTag::HasTag(const std::string& tag) {
  return std::find(vesionTag.begin(), vesionTag.end(), tag) != vesionTag.end();
}

}  // namespace Velk
