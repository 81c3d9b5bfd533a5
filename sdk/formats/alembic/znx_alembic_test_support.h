#pragma once
// What the Alembic tests share: the fixture archives that testdata/ogawa_writer.py writes at
// build time, and the expected values it writes beside each (numpy's and scipy's), read through
// Python into "key|key|index" paths. A test without the fixtures (no Debian python3 with numpy
// and scipy at configure time) is skipped and says why.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sdk/foundation/znx_number_text.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"

#ifdef VISTREL_ALEMBIC_FIXTURES
#define ALEMBIC_NEED_FIXTURES() (void)0
inline std::string AlembicFixture(const std::string& name) { return std::string(VISTREL_ALEMBIC_FIXTURES) + "/" + name; }
#else
#define ALEMBIC_NEED_FIXTURES() GTEST_SKIP() << "the Alembic fixtures need Debian's python3 with numpy and scipy"
inline std::string AlembicFixture(const std::string& name) { return name; }
#endif

// The expected values of one fixture: every scalar of its JSON file by path, objects' keys and
// list indices joined by '|'; texts without their quotes, numbers as written.
class AlembicExpected {
 public:
  explicit AlembicExpected(const std::string& archive) {
#ifdef VISTREL_PYTHON3
    const std::string json = AlembicFixture(archive.substr(0, archive.rfind('.')) + ".json");
    const std::string command = std::string(VISTREL_PYTHON3) +
                                " -c \"import json,sys\n"
                                "def walk(v, p):\n"
                                "  if isinstance(v, dict):\n"
                                "    [walk(w, p + [k]) for k, w in v.items()]\n"
                                "  elif isinstance(v, list):\n"
                                "    print('|'.join(p) + '\\t#' + str(len(v)))\n"
                                "    [walk(w, p + [str(i)]) for i, w in enumerate(v)]\n"
                                "  else:\n"
                                "    print('|'.join(p) + '\\t' + (v if isinstance(v, str) else json.dumps(v)))\n"
                                "walk(json.load(open(sys.argv[1], encoding='utf-8')), [])\" '" +
                                json + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return;
    std::string all;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) all.append(chunk, got);
    pclose(pipe);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      const size_t tab = line.find('\t');
      if (tab != std::string::npos) mValues[line.substr(0, tab)] = line.substr(tab + 1);
      start = end + 1;
    }
#else
    (void)archive;
#endif
  }

  bool Loaded() const { return !mValues.empty(); }
  bool Has(const std::string& key) const { return mValues.count(key) != 0; }
  std::string Text(const std::string& key) const {
    const auto found = mValues.find(key);
    EXPECT_NE(found, mValues.end()) << "no expected value " << key;
    return found == mValues.end() ? std::string() : found->second;
  }
  double Number(const std::string& key) const {
    double value = 0.0;
    const std::string text = Text(key);
    const char* cursor = text.c_str();
    EXPECT_TRUE(ZnxScanDouble(cursor, value)) << key << " = " << text;
    return value;
  }
  // The length of a list.
  int Count(const std::string& key) const {
    const std::string text = Text(key);
    return text.size() > 1 && text[0] == '#' ? std::stoi(text.substr(1)) : -1;
  }
  std::vector<double> Numbers(const std::string& key) const {
    std::vector<double> values;
    for (int i = 0; i < Count(key); ++i) values.push_back(Number(key + "|" + std::to_string(i)));
    return values;
  }

 private:
  std::map<std::string, std::string> mValues;
};

// A manager and a scene per test, and imports through the registry as the viewer makes them.
template <class Base = ::testing::Test>
class AlembicSceneTest : public Base {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  bool Import(const std::string& path) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    const bool ok = importer->Initialize(path.c_str()) && importer->Import(mScene);
    mStatus = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  std::string mStatus;
};
