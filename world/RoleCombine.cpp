/*
 * Fills a role's keyed slots with parts in two ways: Attach hangs a part under the slot's root,
 * while CombineSkinnedMesh points the part's skinned renderer at the role's bones of the same
 * names. Both return the part the slot held before, or the given object when it was refused.
 * Transfer, Clear and OnEnable pick the way by the slot's type. A skinned part's own bones are
 * kept in its slot, and Unbind puts them back before the slot lets the part go.
 */
#include "world/RoleCombine.h"

#include "assets/GameObjectPool.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/RecordFields.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Renderer.h"

namespace {

engine::GameObject* Alive(const engine::Ref<engine::GameObject>& r) { return r.Get(); }

// A part nobody holds any more goes back to its pool, or is destroyed when it came from none.
void ReleasePart(engine::GameObject* obj) {
  if (!obj || !obj->IsAlive()) return;
  if (Velk::GameObjectPool* pool = Velk::GameObjectPool::Singleton()) {
    pool->Release(obj);
  } else {
    engine::Object::Destroy(obj);
  }
}

// Gives a bound part's renderer its own bones and root bone back.
void Unbind(RoleCombine::CombineData& slot) {
  engine::GameObject* part = Alive(slot.combineObj);
  // A part destroyed meanwhile has no renderer to restore, so only the flag is cleared. The flag
  // also makes a second call harmless.
  if (slot.bound && part) {
    if (auto* smr = part->GetComponentInChildren<engine::SkinnedMeshRenderer>()) {
      smr->rootBone = slot.rootBoneBac;
      smr->bones = slot.bonesBac;
    }
  }
  slot.bound = false;
}

}  // namespace

RoleCombine::CombineData* RoleCombine::Find(const std::string& key) {
  // The first slot with the key wins. Put passes on the key and not the slot, so keys have to be
  // unique within a role.
  for (CombineData& d : combineObjs)
    if (d.key == key) return &d;
  return nullptr;
}

RoleCombine::CombineData* RoleCombine::SlotWithRoot(const char* op, const std::string& key) {
  CombineData* slot = Find(key);
  if (!slot) {
    engine::Debug::LogError(std::string("RoleCombine::") + op + " error!attach data not exist!!key=" + key);
  } else if (!Alive(slot->root)) {
    engine::Debug::LogError(std::string("RoleCombine::") + op + " error!there are no attach root!!key=" + key);
    return nullptr;
  }
  return slot;
}

engine::GameObject* RoleCombine::Put(CombineData& slot, engine::GameObject* obj) {
  return slot.type == CombeineType::Skinned ? CombineSkinnedMesh(slot.key, obj) : Attach(slot.key, obj);
}

engine::GameObject* RoleCombine::Attach(const std::string& key, engine::GameObject* obj) {
  CombineData* slot = SlotWithRoot("Attach", key);
  // Getting the same object back tells the caller that it was not taken.
  if (!slot) return obj;
  engine::GameObject* root = Alive(slot->root);
  engine::GameObject* prev = Alive(slot->combineObj);
  // Emptied before the new part is looked at, so a null part simply clears the slot.
  slot->combineObj.Reset();
  if (!obj || !obj->IsAlive()) return prev;
  engine::Transform* t = obj->transform();
  t->SetParent(root->transform(), false);
  t->set_localPosition({0, 0, 0});
  t->set_localRotation(engine::math::Identity());
  t->set_localScale({1, 1, 1});
  slot->combineObj = obj;
  return prev;
}

engine::GameObject* RoleCombine::CombineSkinnedMesh(const std::string& key, engine::GameObject* obj) {
  CombineData* slot = SlotWithRoot("CombineSkinnedMesh", key);
  if (!slot) return obj;
  engine::GameObject* root = Alive(slot->root);
  if (obj && !obj->IsAlive()) obj = nullptr;
  engine::SkinnedMeshRenderer* smr = nullptr;
  if (obj) {
    smr = obj->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    // Checked before the slot is touched: a refused object leaves the old part in place and bound.
    if (!smr) {
      engine::Debug::LogError("RoleCombine::CombineSkinnedMesh error!combine obj has not skinnedmeshrenderer!!key=" + key);
      return obj;
    }
  }
  // Collected on the first call that gets here and then kept, so bones added under the root later
  // are not matched.
  if (slot->skinedBones.empty()) {
    for (engine::Transform* t : root->GetComponentsInChildren<engine::Transform>()) slot->skinedBones.emplace_back(t);
  }
  // Has to come before the resets below: it finds the part through combineObj and restores from
  // the two backups. When the same part is put in again, this also makes its renderer show its own
  // bones, not the skeleton's, when they are backed up.
  Unbind(*slot);
  engine::GameObject* prev = Alive(slot->combineObj);
  slot->combineObj.Reset();
  slot->bonesBac.clear();
  slot->rootBoneBac.Reset();
  if (!obj) return prev;
  obj->transform()->SetParent(transform(), true);
  slot->rootBoneBac = smr->rootBone;
  smr->rootBone = root->transform();
  // Each bone takes the skeleton's bone of the same name; a bone without one stays, so the mesh's bone
  // indices keep pointing at the same places.
  std::vector<engine::Ref<engine::Transform>> bones;
  bones.reserve(smr->bones.size());
  for (const auto& bone : smr->bones) {
    engine::Transform* match = nullptr;
    if (engine::Transform* b = bone.Get()) {
      for (const auto& s : slot->skinedBones) {
        // With several bones of one name, the first one collected is taken.
        if (s && s->gameObject()->name() == b->gameObject()->name()) {
          match = s.Get();
          break;
        }
      }
    }
    bones.push_back(match ? engine::Ref<engine::Transform>(match) : bone);
  }
  // The backup has to be taken before the next line replaces the renderer's list.
  slot->bonesBac = smr->bones;
  smr->bones = std::move(bones);
  slot->combineObj = obj;
  slot->bound = true;
  return prev;
}

void RoleCombine::Transfer(RoleCombine* source) {
  if (!source || source == this) return;
  for (CombineData& from : source->combineObjs) {
    engine::GameObject* part = Alive(from.combineObj);
    if (!part) continue;
    engine::GameObject* prev = nullptr;
    if (from.type == CombeineType::Skinned) {
      // The source lets go first, which gives the part its own bones back; otherwise the new slot
      // would back up the bones of the source's skeleton.
      source->CombineSkinnedMesh(from.key, nullptr);
      prev = CombineSkinnedMesh(from.key, part);
    } else {
      prev = Attach(from.key, part);
      // The part now belongs to this role only.
      if (prev != part) from.combineObj.Reset();
    }
    // What the slot held before is let go here, but never the part just moved.
    if (prev && prev != part) ReleasePart(prev);
  }
}

void RoleCombine::Clear() {
  for (CombineData& d : combineObjs) {
    // Putting null empties the slot, and a skinned part gets its own bones back on the way.
    if (Alive(d.combineObj)) Put(d, nullptr);
  }
}

engine::GameObject* RoleCombine::GetRider() {
  // Looks only at the s_KeyRide slot; a rider set through ChangeRider1 is not found here.
  CombineData* d = Find(DorvFramework::RoleCombineFunction::s_KeyRide);
  return d ? Alive(d->combineObj) : nullptr;
}

// Binds parts that are already in their slots, such as those that came in through the registered
// field, and binds them afresh each time the component is enabled.
void RoleCombine::OnEnable() {
  for (CombineData& d : combineObjs) {
    engine::GameObject* part = Alive(d.combineObj);
    if (!part) continue;
    // A part bound before gets its own bones back first, so they stay its backup.
    Unbind(d);
    d.combineObj.Reset();
    Put(d, part);
  }
}

KESTRA_REGISTER_TYPE(RoleCombine, "RoleCombine", "ScriptBehaviour") {
  type.Field("combineObjs", &RoleCombine::combineObjs);
}

namespace Velk {
KESTRA_REGISTER_TYPE(RoleCreateHolder, "Velk.RoleCreateHolder", "ScriptBehaviour") {}
}  // namespace Velk

namespace DorvFramework {

void RoleCombineFunction::ChangeBody(RoleCombine* source, RoleCombine* target) {
  // The parts move from source to target. In the functions below, source is instead the role that
  // is changed.
  if (source && target) target->Transfer(source);
}
void RoleCombineFunction::ChangeWing(RoleCombine* source, engine::GameObject* wing) {
  if (source) source->Attach(s_KeyWing, wing);
}
void RoleCombineFunction::ChangeWeapon(RoleCombine* source, engine::GameObject* weapon) {
  // Takes the skinned way whatever the slot's type says, while Transfer, Clear and OnEnable go by
  // the type, so this slot's type should be Skinned.
  if (source) source->CombineSkinnedMesh(s_KeyWeapon, weapon);
}
void RoleCombineFunction::ChangeRider(RoleCombine* source, engine::GameObject* rider) {
  if (source) source->Attach(s_KeyRide, rider);
}
void RoleCombineFunction::ChangeRider1(RoleCombine* source, engine::GameObject* rider) {
  if (source) source->Attach(s_KeyRide1, rider);
}
void RoleCombineFunction::Attach(RoleCombine* source, const std::string& key, engine::GameObject* riderObj) {
  if (source) source->Attach(key, riderObj);
}
void RoleCombineFunction::CombineSkinnedMesh(RoleCombine* source, const std::string& key,
                                             engine::GameObject* combineSkinObj) {
  if (source) source->CombineSkinnedMesh(key, combineSkinObj);
}
void RoleCombineFunction::Clear(RoleCombine* source) {
  if (source) source->Clear();
}

engine::GameObject* RoleCreateHolderFunction::GetSceneObject(const std::string& scenename) {
  return engine::GameObject::Find(scenename);
}

}  // namespace DorvFramework

namespace engine {
// The bone list, the backups and the bound flag are not part of the record, so a slot read from
// one starts unbound until OnEnable binds its part.
KESTRA_RECORD_IO(RoleCombine::CombineData, Key("key", v.key), Key("root", v.root), Key("root2", v.root2),
                 Key("type", v.type), Key("combineObj", v.combineObj))
}  // namespace engine
