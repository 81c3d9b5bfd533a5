#pragma once
// Base of the strategies that rewrite object names for older files and foreign formats: the
// name-space separator they share and a table of names, each with a replacement text the
// strategy owns. What renaming a scene or one object means is the derived strategy's.

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_name_map.h"

class ZnxScene;
class ZnxObject;

class ZnxRenamingStrategyInterface {
 public:
  ZnxRenamingStrategyInterface() : ZnxRenamingStrategyInterface(':') {}
  explicit ZnxRenamingStrategyInterface(char nameSpaceSeparator);
  virtual ~ZnxRenamingStrategyInterface();
  ZnxRenamingStrategyInterface(const ZnxRenamingStrategyInterface&) = delete;
  ZnxRenamingStrategyInterface& operator=(const ZnxRenamingStrategyInterface&) = delete;

  virtual bool EncodeScene(ZnxScene* scene) = 0;
  virtual bool DecodeScene(ZnxScene* scene) = 0;
  virtual bool EncodeObject(ZnxObject* object) = 0;
  virtual bool DecodeObject(ZnxObject* object) = 0;
  // Frees every replacement text and empties the table, which can then be filled again.
  virtual void Clear();

  char GetNameSpaceSeparator() const { return mNameSpaceSeparator; }
  ZnxNameMap& GetNames() { return mNames; }
  // Records a replacement for the name (a copy, owned by the strategy); a name recorded again
  // keeps only the newest.
  bool AddName(const char* name, const char* replacement);
  // The replacement recorded for the name, or null.
  const ZnxString* FindName(const char* name);

 protected:
  char mNameSpaceSeparator;
  ZnxNameMap mNames{20};
};
