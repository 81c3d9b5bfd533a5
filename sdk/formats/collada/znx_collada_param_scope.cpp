/*
 * Keeps two flat stacks of parameter elements, one for newparam and one for setparam, each with a
 * stack of per-push counts so that Pop removes exactly what its Push added. Lookups scan from the
 * newest end, so a parameter from an inner scope, or one declared later in the same scope, hides
 * an older one with the same sid or ref.
 */
#include "sdk/formats/collada/znx_collada_param_scope.h"

#include "sdk/formats/collada/znx_collada_utils.h"

namespace {

void PushChildren(_xmlNode* element, const char* name, std::vector<_xmlNode*>& params,
                  std::vector<int32_t>& counts) {
  const size_t before = params.size();
  ZnxColladaUtils::CollectChildElements(element, name, params);
  // The count is pushed even when it is zero, which keeps pushes and pops paired.
  counts.push_back(int32_t(params.size() - before));
}

void PopChildren(std::vector<_xmlNode*>& params, std::vector<int32_t>& counts) {
  if (counts.empty()) return;
  const size_t added = size_t(counts.back());
  counts.pop_back();
  // Never removes more entries than the vector holds.
  params.resize(params.size() - (added < params.size() ? added : params.size()));
}

_xmlNode* FindLast(const std::vector<_xmlNode*>& params, const char* attribute, const char* value) {
  if (!value) return nullptr;
  for (auto it = params.rbegin(); it != params.rend(); ++it) {
    if (ZnxColladaUtils::GetAttribute(*it, attribute) == value) return *it;
  }
  return nullptr;
}

}  // namespace

void ZnxColladaParamScope::Push(_xmlNode* element) {
  PushChildren(element, "newparam", mNewParams, mNewCounts);
  PushChildren(element, "setparam", mSetParams, mSetCounts);
}

void ZnxColladaParamScope::Pop() {
  PopChildren(mNewParams, mNewCounts);
  PopChildren(mSetParams, mSetCounts);
}

_xmlNode* ZnxColladaParamScope::FindNewParam(const char* sid) const {
  return FindLast(mNewParams, "sid", sid);
}

_xmlNode* ZnxColladaParamScope::FindSetParam(const char* ref) const {
  return FindLast(mSetParams, "ref", ref);
}

_xmlNode* ZnxColladaParamScope::GetSetParam(int32_t index) const {
  return index >= 0 && index < GetSetParamCount() ? mSetParams[size_t(index)] : nullptr;
}
