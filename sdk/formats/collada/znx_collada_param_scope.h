#pragma once
// The effect parameters in view while a material and its effect are read: the "newparam" and
// "setparam" elements of every scope pushed so far, an inner scope's parameters hiding outer
// ones of the same name.

#include <cstdint>
#include <vector>

struct _xmlNode;

class ZnxColladaParamScope {
 public:
  // Makes the element's "newparam" and "setparam" children visible, in document order. A null
  // element pushes an empty scope, so every push is matched by a pop.
  void Push(_xmlNode* element);
  // Hides what the last push added.
  void Pop();
  // The most recently added visible "newparam" whose "sid" is the text, or null.
  _xmlNode* FindNewParam(const char* sid) const;
  // The most recently added visible "setparam" whose "ref" is the text, or null.
  _xmlNode* FindSetParam(const char* ref) const;
  int32_t GetSetParamCount() const { return int32_t(mSetParams.size()); }
  // Null outside 0 ... count - 1.
  _xmlNode* GetSetParam(int32_t index) const;

 private:
  std::vector<_xmlNode*> mNewParams;
  std::vector<int32_t> mNewCounts;
  std::vector<_xmlNode*> mSetParams;
  std::vector<int32_t> mSetCounts;
};
