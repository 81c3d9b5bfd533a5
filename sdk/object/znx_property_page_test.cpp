#include "sdk/object/znx_property_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"

namespace {

constexpr uint32_t kHidden = ZnxPropertyFlags::eHidden;
constexpr uint32_t kAnimatable = ZnxPropertyFlags::eAnimatable;

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mDouble = ZnxDataType::Create("Number", 12);
    mInt = ZnxDataType::Create("Integer", 10);
    mEnum = ZnxDataType::Create("Enum", 17);
    mStringList = ZnxDataType::Create("stringlist", -17);
    mCompound = ZnxDataType::Create("Compound", 0);
  }
  void TearDown() override {
    for (ZnxDataType* type : {&mDouble, &mInt, &mEnum, &mStringList, &mCompound}) type->Destroy();
    mManager->Destroy();
  }

  static bool SetD(ZnxPropertyHandle p, double v) { return p.Set(&v, 12, true); }
  static double GetD(const ZnxPropertyHandle& p) {
    double v = -1;
    p.Get(&v, 12);
    return v;
  }

  // A class-template-like page with a root named "Class" and two values.
  ZnxPropertyHandle MakeTemplate() {
    ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage("Class", 0);
    ZnxPropertyHandle a = root.Add("A", mDouble);
    ZnxPropertyHandle b = root.Add("B", mInt);
    double one = 1.0;
    a.Set(&one, 12, false);
    int32_t seven = 7;
    b.Set(&seven, 10, false);
    return root;
  }

  ZnxManager* mManager = nullptr;
  ZnxDataType mDouble, mInt, mEnum, mStringList, mCompound;
};

TEST_F(PageTest, DefaultHandleAnswersDefaults) {
  ZnxPropertyHandle none;
  EXPECT_FALSE(none.IsValid());
  EXPECT_STREQ(none.GetName(), "");
  EXPECT_EQ(none.GetType(), 0);
  EXPECT_EQ(none.GetFlagOrigin(kHidden, true), 1);
  EXPECT_FALSE(none.Add("x", mDouble).IsValid());
  EXPECT_FALSE(none.Destroy());
}

TEST_F(PageTest, InheritedValueIsCopiedOnWriteAndDroppedWhenSetBack) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyPage* page = root.GetPage();
  ZnxPropertyHandle a = root.Find("A", true);
  ASSERT_TRUE(a.IsValid());
  EXPECT_EQ(page->GetLocalCount(), 0);
  EXPECT_DOUBLE_EQ(GetD(a), 1.0);

  // The value it already sees through its template: nothing stored, and the answer is false.
  EXPECT_FALSE(SetD(a, 1.0));
  EXPECT_EQ(page->GetLocalCount(), 0);

  EXPECT_TRUE(SetD(a, 2.5));
  EXPECT_EQ(page->GetLocalCount(), 1);
  EXPECT_EQ(a.GetValueOrigin(false), 0);
  EXPECT_DOUBLE_EQ(GetD(a), 2.5);
  EXPECT_DOUBLE_EQ(GetD(tmpl.Find("A", true)), 1.0);
  double def = 0;
  EXPECT_TRUE(a.GetDefaultValue(&def, 12));
  EXPECT_DOUBLE_EQ(def, 1.0);

  EXPECT_TRUE(SetD(a, 1.0));
  EXPECT_EQ(page->GetLocalCount(), 0);
  EXPECT_EQ(a.GetValueOrigin(false), 1);

  // Without the inherit check a copy is made even for the same value.
  double same = 1.0;
  EXPECT_TRUE(a.Set(&same, 12, false));
  EXPECT_EQ(page->GetLocalCount(), 1);

  root.Destroy();
  tmpl.Destroy();
}

TEST_F(PageTest, ValueOriginAcrossThreePages) {
  ZnxPropertyHandle tmpl = MakeTemplate();  // A = 1.0 defined here
  ZnxPropertyHandle mid = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle low = ZnxPropertyHandle::CreatePage(mid);
  ZnxPropertyHandle a = low.Find("A", true);
  // Straight from the defining page.
  EXPECT_EQ(a.GetValueOrigin(false), 1);
  EXPECT_EQ(a.GetValueOrigin(true), 1);
  SetD(mid.Find("A", true), 2.0);
  // From a page that overrides the defining one.
  EXPECT_EQ(a.GetValueOrigin(false), 1);
  EXPECT_EQ(a.GetValueOrigin(true), 0);
  double def = 0;
  EXPECT_TRUE(a.GetDefaultValue(&def, 12));
  EXPECT_DOUBLE_EQ(def, 1.0);
  EXPECT_DOUBLE_EQ(GetD(a), 2.0);
  EXPECT_TRUE(a.SetValueOrigin(0));
  EXPECT_EQ(a.GetValueOrigin(false), 0);
  EXPECT_DOUBLE_EQ(GetD(a), 2.0);
  EXPECT_TRUE(a.SetValueOrigin(1));
  EXPECT_EQ(low.GetPage()->GetLocalCount(), 0);
  EXPECT_FALSE(a.SetValueOrigin(2));
  low.Destroy();
  mid.Destroy();
  tmpl.Destroy();
}

TEST_F(PageTest, IdsAreUniqueAcrossTheFamily) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle first = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle second = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle onFirst = first.Add("Own", mDouble);
  ZnxPropertyHandle onSecond = second.Add("Own", mDouble);
  ZnxPropertyHandle onTemplate = tmpl.Add("Late", mDouble);
  EXPECT_NE(onFirst.GetId(), onSecond.GetId());
  EXPECT_NE(onFirst.GetId(), onTemplate.GetId());
  EXPECT_NE(onSecond.GetId(), onTemplate.GetId());
  // A property of one heir is not seen through the other; the template's late one is.
  EXPECT_EQ(second.Find("Own", true).GetId(), onSecond.GetId());
  EXPECT_EQ(first.Find("Own", true).GetId(), onFirst.GetId());
  EXPECT_TRUE(first.Find("Late", true).IsValid());
  first.Destroy();
  second.Destroy();
  tmpl.Destroy();
}

TEST_F(PageTest, HeirsLeaveTheirTemplateInAnyOrder) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  std::vector<ZnxPropertyHandle> heirs;
  for (int i = 0; i < 6; ++i) heirs.push_back(ZnxPropertyHandle::CreatePage(tmpl));
  EXPECT_EQ(tmpl.CountPageHeirs(), 6);
  int left = 6;
  for (int i : {1, 4, 0, 5, 3, 2}) {
    heirs[i].Destroy();
    EXPECT_EQ(tmpl.CountPageHeirs(), --left);
    for (int j = 0; j < 6; ++j) {
      if (heirs[j].GetPage()) {
        EXPECT_DOUBLE_EQ(GetD(heirs[j].Find("A", true)), 1.0);
      }
    }
  }
  tmpl.Destroy();
}

TEST_F(PageTest, FlagOverridesAreLocalAndRevertible) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle tA = tmpl.Find("A", true);
  tA.SetFlag(kAnimatable, true);
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyPage* page = root.GetPage();
  ZnxPropertyHandle a = root.Find("A", true);

  EXPECT_TRUE(a.SetFlag(kHidden, true));
  EXPECT_EQ(page->GetLocalCount(), 1);
  EXPECT_EQ(page->GetLocalEntry(a.GetId())->mFlags.GetMask(), kHidden);
  EXPECT_EQ(a.GetFlags(), kHidden | kAnimatable);
  EXPECT_EQ(a.GetFlagOrigin(kHidden, false), 0);
  EXPECT_EQ(a.GetFlagOrigin(kAnimatable, false), 1);
  EXPECT_FALSE(tA.GetFlags() & kHidden);

  EXPECT_TRUE(a.SetFlag(kHidden, false));
  EXPECT_EQ(page->GetLocalCount(), 0);

  EXPECT_TRUE(a.SetFlag(kAnimatable, false));
  EXPECT_FALSE(a.GetFlags() & kAnimatable);
  EXPECT_TRUE(tA.GetFlags() & kAnimatable);
  root.Destroy();
  tmpl.Destroy();
}

// Adding several texts at once ends as adding them one by one, whatever the list held before,
// and leaves a template alone (no change counted) when its list already starts with them.
TEST_F(PageTest, EnumerationTextsAddedTogetherEndAsAddedOneByOne) {
  const std::vector<const char*> texts = {"a", "b", "c"};
  struct Case {
    const char* name;
    std::vector<const char*> before;
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"empty", {}, texts},
      {"in place", {"a", "b", "c"}, texts},
      {"in place, more after", {"a", "b", "c", "d"}, texts},
      {"other order", {"c", "a", "b"}, texts},
      {"first two only", {"a", "b"}, texts},
      {"one differs", {"a", "x", "c"}, texts},
      {"texts repeat", {}, {"a", "b", "a", nullptr, ""}},
      {"no texts", {"a"}, {}},
  };
  auto listOf = [](const ZnxPropertyHandle& p) {
    std::vector<std::string> list;
    for (int32_t i = 0; i < p.GetEnumCount(); ++i) list.emplace_back(p.GetEnumValue(i));
    return list;
  };
  for (ZnxDataType* type : {&mEnum, &mStringList}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (type == &mEnum ? " (enumeration)" : " (string list)"));
      ZnxPropertyHandle tmpl = ZnxPropertyHandle::CreatePage("Root", 0);
      ZnxPropertyHandle one = ZnxPropertyHandle::CreatePage("Root", 0);
      ZnxPropertyHandle tE = tmpl.Add("E", *type);
      ZnxPropertyHandle oE = one.Add("E", *type);
      for (const char* text : c.before) {
        tE.AddEnumValue(text);
        oE.AddEnumValue(text);
      }
      ZnxPropertyHandle instance = ZnxPropertyHandle::CreatePage(tmpl);
      const uint64_t changes = tmpl.GetPage()->GetChangeCount();
      instance.Find("E", true).AddEnumValues(c.texts.data(), int32_t(c.texts.size()));
      for (const char* text : c.texts) oE.AddEnumValue(text);
      EXPECT_EQ(listOf(instance.Find("E", true)), listOf(oE));
      EXPECT_EQ(listOf(tE), listOf(oE));  // the definition is the template's
      if (listOf(oE) == listOf(tE) && c.before.size() == listOf(oE).size() && type == &mEnum) {
        EXPECT_EQ(tmpl.GetPage()->GetChangeCount(), changes);
      }
      instance.Destroy();
      one.Destroy();
      tmpl.Destroy();
    }
  }
}

// A page in the middle of a chain may hold an entry for a value only; its flag record then
// decides nothing, and what the chain shows must still win.
TEST_F(PageTest, FlagDecisionsLookThroughRecordsThatDecideNothing) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  tmpl.Find("A", true).SetFlag(kHidden, true);
  ZnxPropertyHandle mid = ZnxPropertyHandle::CreatePage(tmpl);
  SetD(mid.Find("A", true), 3.0);
  ZnxPropertyHandle low = ZnxPropertyHandle::CreatePage(mid);
  ZnxPropertyHandle a = low.Find("A", true);
  ASSERT_TRUE(a.GetFlags() & kHidden);

  EXPECT_TRUE(a.SetFlag(kHidden, false));
  EXPECT_FALSE(a.GetFlags() & kHidden);
  EXPECT_TRUE(mid.Find("A", true).GetFlags() & kHidden);
  EXPECT_EQ(a.GetFlagOrigin(kHidden, true), 0);
  EXPECT_EQ(mid.Find("A", true).GetFlagOrigin(kHidden, true), 1);

  low.Destroy();
  mid.Destroy();
  tmpl.Destroy();
}

TEST_F(PageTest, EnumerationTexts) {
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage("Root", 0);
  ZnxPropertyHandle e = root.Add("E", mEnum);
  ZnxPropertyHandle s = root.Add("S", mStringList);
  ZnxPropertyHandle d = root.Add("D", mDouble);
  EXPECT_EQ(e.AddEnumValue("one"), 0);
  EXPECT_EQ(e.AddEnumValue("one"), -1);
  EXPECT_EQ(e.AddEnumValue("two"), 1);
  EXPECT_EQ(s.AddEnumValue("one"), 0);
  EXPECT_EQ(s.AddEnumValue("one"), 1);
  EXPECT_EQ(d.AddEnumValue("one"), -1);
  EXPECT_EQ(e.GetEnumCount(), 2);
  EXPECT_STREQ(e.GetEnumValue(1), "two");
  EXPECT_EQ(e.GetEnumValue(-1), nullptr);
  EXPECT_EQ(e.GetEnumValue(2), nullptr);
  e.SetEnumValue(0, "two");  // already in the list: refused
  EXPECT_STREQ(e.GetEnumValue(0), "one");
  e.InsertEnumValue(0, "zero");
  EXPECT_STREQ(e.GetEnumValue(0), "zero");
  e.RemoveEnumValue(1);
  EXPECT_STREQ(e.GetEnumValue(1), "two");
  root.Destroy();
}

// The name index a new object's construction turns on must answer every lookup as the walk
// over the children does: names inherited from a template and the page's own, equal names
// under one parent (the first created), equal names under different parents, and properties
// added or removed while the index is on.
TEST_F(PageTest, NameIndexAnswersAsTheWalk) {
  ZnxPropertyHandle templ = ZnxPropertyHandle::CreatePage("Class", 0);
  templ.Add("b", mDouble);
  templ.Add("a", mDouble);
  ZnxPropertyHandle group = templ.Add("g", mCompound);
  group.Add("a", mInt);
  templ.Add("a", mInt);  // the same name under the same parent, created later
  templ.Add("", mDouble);
  ZnxPropertyHandle page = ZnxPropertyHandle::CreatePage(templ);
  ZnxPropertyHandle own = page.Add("own", mDouble);
  ZnxPropertyHandle pageGroup = page.Find("g", true);
  ASSERT_TRUE(pageGroup.IsValid());

  struct Lookup {
    bool inGroup;
    const char* name;
    bool typed;  // asks for the integer type
  };
  const Lookup lookups[] = {{false, "a", false}, {false, "a", true},  {false, "b", false},
                            {false, "g", false}, {false, "", false},  {false, "own", false},
                            {false, "A", false}, {false, "c", false}, {true, "a", false},
                            {true, "a", true},   {true, "b", false},  {true, "own", false}};
  auto answers = [&]() {
    std::vector<int32_t> ids;
    for (const Lookup& l : lookups) {
      const ZnxPropertyHandle parent = l.inGroup ? pageGroup : page;
      ids.push_back(l.typed ? parent.Find(l.name, mInt, true).GetId()
                            : parent.Find(l.name, true).GetId());
    }
    return ids;
  };
  const std::vector<int32_t> walked = answers();
  EXPECT_EQ(walked[0], templ.Find("b", true).GetId() + 1);  // the first "a" follows "b"
  EXPECT_EQ(walked[5], own.GetId());
  EXPECT_EQ(walked[8], walked[9]);  // the group's "a" is an integer

  page.BeginNameIndex();
  EXPECT_EQ(answers(), walked);
  ZnxPropertyHandle late = page.Add("late", mDouble);
  ZnxPropertyHandle lateInGroup = pageGroup.Add("late", mDouble);
  EXPECT_EQ(page.Find("late", true), late);
  EXPECT_EQ(pageGroup.Find("late", true), lateInGroup);
  EXPECT_TRUE(own.Destroy());
  EXPECT_FALSE(page.Find("own", true).IsValid());
  EXPECT_EQ(page.Find("a", true).GetId(), walked[0]);
  page.EndNameIndex();
  EXPECT_EQ(page.Find("late", true), late);
  EXPECT_FALSE(page.Find("own", true).IsValid());
  page.Destroy();
  templ.Destroy();
}

// Instances that define nothing themselves answer lookups from their template's index. Every
// answer must stay what the walk over the children gives, whatever changes on either page.
TEST_F(PageTest, InstancesLookUpNamesThroughTheTemplatesIndex) {
  ZnxPropertyHandle templ = MakeTemplate();
  ZnxPropertyHandle first = ZnxPropertyHandle::CreatePage(templ);
  ZnxPropertyHandle second = ZnxPropertyHandle::CreatePage(templ);
  ZnxPropertyPage* const templPage = templ.GetPage();
  const char* const names[] = {"A", "B", "Bee", "C", "D", "a"};
  // What the walk answers: the same page with no index in use.
  auto walked = [&](ZnxPropertyHandle page) {
    std::vector<int32_t> ids;
    for (const char* name : names) {
      int32_t id = -1;
      for (ZnxPropertyHandle child = page.GetChild(); child.IsValid() && id < 0;
           child = child.GetSibling()) {
        if (std::strcmp(child.GetName(), name) == 0) id = child.GetId();
      }
      ids.push_back(id);
    }
    return ids;
  };
  auto indexed = [&](ZnxPropertyHandle page) {
    std::vector<int32_t> ids;
    for (const char* name : names) ids.push_back(page.Find(name, true).GetId());
    return ids;
  };

  first.BeginNameIndex();
  EXPECT_EQ(indexed(first), walked(first));
  EXPECT_EQ(first.Find("B", true).GetId(), templ.Find("B", true).GetId());
  EXPECT_FALSE(first.Find("b", false).IsValid());  // the index answers exactly

  // The class gains a property while an instance is being built, then renames and removes.
  ZnxPropertyHandle c = templ.Add("C", mDouble);
  EXPECT_EQ(first.Find("C", true).GetId(), c.GetId());
  EXPECT_TRUE(templPage->SetName(templ.Find("B", true).GetId(), "Bee"));
  EXPECT_FALSE(first.Find("B", true).IsValid());
  EXPECT_TRUE(first.Find("Bee", true).IsValid());
  EXPECT_TRUE(c.Destroy());
  EXPECT_FALSE(first.Find("C", true).IsValid());
  EXPECT_EQ(indexed(first), walked(first));

  // A property of the instance's own is found on it, and not on the template or a sibling.
  ZnxPropertyHandle own = first.Add("D", mDouble);
  EXPECT_EQ(first.Find("D", true), own);
  EXPECT_FALSE(templ.Find("D", true).IsValid());
  second.BeginNameIndex();
  EXPECT_FALSE(second.Find("D", true).IsValid());
  EXPECT_EQ(indexed(second), walked(second));
  second.EndNameIndex();
  EXPECT_EQ(indexed(first), walked(first));
  first.EndNameIndex();
  EXPECT_EQ(first.Find("D", true), own);

  // A later instance sees the template as it is now; its index outlives the template.
  ZnxPropertyHandle third = ZnxPropertyHandle::CreatePage(templ);
  third.BeginNameIndex();
  EXPECT_EQ(indexed(third), walked(third));
  ZnxPropertyHandle lowerA = templ.Add("a", mInt);
  EXPECT_EQ(third.Find("a", true).GetId(), lowerA.GetId());
  EXPECT_EQ(third.Find("A", true).GetId(), first.Find("A", true).GetId());
  // A definition dropped from the template takes its name out of the index.
  EXPECT_TRUE(templPage->SetAspect(lowerA.GetId(), ZnxPropertyPage::eDefinition,
                                   ZnxPropertyPage::eRevert));
  EXPECT_FALSE(third.Find("a", true).IsValid());
  EXPECT_EQ(indexed(third), walked(third));
  const std::vector<int32_t> before = indexed(third);
  templ.Destroy();
  EXPECT_EQ(indexed(third), before);
  EXPECT_EQ(indexed(third), walked(third));
  third.EndNameIndex();
  for (ZnxPropertyHandle page : {first, second, third}) page.Destroy();
}

TEST_F(PageTest, LookupByNameAndPath) {
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage("Options", 0);
  ZnxProperty import = root.Add("Import", mCompound);
  ZnxProperty adv = import.Add("AdvOptGrp", mCompound);
  ZnxProperty units = adv.Add("UnitsGrp", mCompound);
  root.Add("import", mDouble);  // differs only in case, created later

  EXPECT_EQ(units.GetHierarchicalName(), "Import|AdvOptGrp|UnitsGrp");
  EXPECT_EQ(import.GetHierarchicalName(), "Import");
  EXPECT_EQ(ZnxProperty(root).FindHierarchical("Import|AdvOptGrp|UnitsGrp"), units);
  EXPECT_FALSE(ZnxProperty(root).FindHierarchical("Import|Missing|UnitsGrp").IsValid());
  EXPECT_FALSE(ZnxProperty(root).FindHierarchical("Import|").IsValid());

  // Exact match, then the first created of either case.
  EXPECT_EQ(root.Find("import", true).GetType(), 12);
  EXPECT_EQ(root.Find("IMPORT", false), import);
  EXPECT_FALSE(root.Find("IMPORT", true).IsValid());
  EXPECT_EQ(root.Find("Import", mCompound, true), import);
  EXPECT_FALSE(root.Find("Import", mDouble, true).IsValid());

  // While the name index is on it answers, exactly, whatever the case flag says.
  root.BeginNameIndex();
  EXPECT_FALSE(root.Find("IMPORT", false).IsValid());
  EXPECT_EQ(root.Find("Import", false), import);
  ZnxPropertyHandle late = root.Add("Late", mDouble);
  EXPECT_EQ(root.Find("Late", true), late);
  root.EndNameIndex();
  EXPECT_EQ(root.Find("IMPORT", false), import);

  for (ZnxPropertyHandle p : {ZnxPropertyHandle(import), ZnxPropertyHandle(units), late}) {
    EXPECT_TRUE(p.IsBelow(root));
  }
  EXPECT_TRUE(units.IsBelow(import));
  EXPECT_FALSE(import.IsBelow(units));
  EXPECT_TRUE(adv.IsChildOf(import));
  EXPECT_FALSE(units.IsChildOf(import));
  root.Destroy();
}

TEST_F(PageTest, WalkVisitsPropertiesInCreationOrder) {
  ZnxPropertyHandle tmpl = MakeTemplate();  // A, B
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle c = root.Add("C", mCompound);
  c.Add("C1", mDouble);
  tmpl.Add("D", mDouble);
  const char* expected[] = {"A", "B", "C", "C1", "D"};
  int i = 0;
  for (ZnxPropertyHandle p = root.FirstInSubtree(); p.IsValid(); p = root.NextInSubtree(p)) {
    ASSERT_LT(i, 5);
    EXPECT_STREQ(p.GetName(), expected[i++]);
  }
  EXPECT_EQ(i, 5);
  root.Destroy();
  tmpl.Destroy();
}

// The ids the page shows, the root first.
std::vector<int32_t> ShownIds(const ZnxPropertyPage* page) {
  std::vector<int32_t> ids;
  for (int32_t id = page->NextId(-1); id != -1; id = page->NextId(id)) ids.push_back(id);
  if (page->FindEntry(0)) ids.insert(ids.begin(), 0);
  return ids;
}

// The children of every property, in order, as the page's ids and parents give them: each
// visible id, and under each the ids after it whose parent it is.
std::vector<std::pair<int32_t, std::vector<int32_t>>> ChildrenByScan(const ZnxPropertyPage* page) {
  std::vector<std::pair<int32_t, std::vector<int32_t>>> all;
  const std::vector<int32_t> ids = ShownIds(page);
  for (int32_t id : ids) {
    std::vector<int32_t> children;
    for (int32_t next : ids) {
      if (next > id && page->GetParent(next) == id) children.push_back(next);
    }
    all.emplace_back(id, children);
  }
  return all;
}

std::vector<std::pair<int32_t, std::vector<int32_t>>> ChildrenByWalk(const ZnxPropertyPage* page) {
  std::vector<std::pair<int32_t, std::vector<int32_t>>> all;
  const std::vector<int32_t> ids = ShownIds(page);
  for (int32_t id : ids) {
    std::vector<int32_t> children;
    for (int32_t child = page->FirstChild(id); child != -1 && children.size() <= ids.size();
         child = page->NextSibling(child)) {
      children.push_back(child);
    }
    all.emplace_back(id, children);
  }
  return all;
}

// Large pages walk by an index of their children. Whatever happens to a chain of three pages
// (properties added on any of them, the heirs' values set, own properties destroyed, a page
// pushed into its template, the template destroyed under its heirs), every first child and
// next sibling stays what a scan over the ids and parents gives.
TEST_F(PageTest, ChildWalksOfLargePagesAnswerAsTheScanUnderChanges) {
  std::mt19937 random(138);
  ZnxPropertyHandle templ = ZnxPropertyHandle::CreatePage("Class", 0);
  for (int i = 0; i < 80; ++i) {
    ZnxPropertyHandle p = templ.Add(("t" + std::to_string(i)).c_str(), i % 7 ? mDouble : mCompound);
    if (i % 7 == 0) p.Add("x", mDouble);
  }
  ZnxPropertyHandle middle = ZnxPropertyHandle::CreatePage(templ);
  ZnxPropertyHandle lower = ZnxPropertyHandle::CreatePage(middle);
  ZnxPropertyHandle other = ZnxPropertyHandle::CreatePage(templ);
  std::vector<ZnxPropertyHandle> pages = {templ, middle, lower, other};
  auto randomProperty = [&](const ZnxPropertyHandle& page) {
    std::vector<int32_t> ids = {0};
    for (int32_t id = page.GetPage()->NextId(0); id != -1; id = page.GetPage()->NextId(id)) ids.push_back(id);
    return ZnxPropertyHandle(page.GetPage(), ids[random() % ids.size()]);
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    if (step == 200) lower.PushPropertiesToTemplate();
    if (step == 300) templ.Destroy();  // its heirs keep what they showed
    ZnxPropertyHandle& page = pages[random() % pages.size()];
    if (page.IsValid()) {
      switch (random() % 5) {
        case 0:
        case 1:
          randomProperty(page).Add(("p" + std::to_string(step)).c_str(), step % 3 ? mDouble : mCompound);
          break;
        case 2:
          SetD(randomProperty(page), step);
          break;
        default:
          randomProperty(page).Destroy();  // refused for the root and what a template defines
      }
    }
    // The walks run many steps between changes too; a full comparison every few steps.
    if (step % 4 != 0 && step != 200 && step != 300) continue;
    for (const ZnxPropertyHandle& each : pages) {
      if (!each.IsValid()) continue;
      ASSERT_EQ(ChildrenByWalk(each.GetPage()), ChildrenByScan(each.GetPage()));
    }
  }
  for (ZnxPropertyHandle each : {lower, other, middle, templ}) {
    if (each.IsValid()) each.Destroy();
  }
}

// A property its template removes stays with an heir that holds a value of it (its value
// without its definition): the heir's walk still meets it after the template's index is built
// again.
TEST_F(PageTest, AnHeirsWalkKeepsWhatItsTemplateRemovedUnderIt) {
  ZnxPropertyHandle templ = ZnxPropertyHandle::CreatePage("Class", 0);
  for (int i = 0; i < 80; ++i) templ.Add(("t" + std::to_string(i)).c_str(), mDouble);
  ZnxPropertyHandle heir = ZnxPropertyHandle::CreatePage(templ);
  ZnxPropertyHandle removed = templ.Find("t40", true);
  SetD(heir.Find("t40", true), 3.0);
  EXPECT_EQ(ChildrenByWalk(heir.GetPage()), ChildrenByScan(heir.GetPage()));
  EXPECT_TRUE(removed.Destroy());
  templ.Add("later", mDouble);  // the template's walk index is built again without t40
  EXPECT_EQ(ChildrenByWalk(templ.GetPage()), ChildrenByScan(templ.GetPage()));
  const auto heirs = ChildrenByScan(heir.GetPage());
  EXPECT_EQ(ChildrenByWalk(heir.GetPage()), heirs);
  EXPECT_EQ(heirs.front().second.size(), 81u) << "t40 stays the heir's";
  heir.Destroy();
  templ.Destroy();
}

TEST_F(PageTest, DataTypeChildrenAreCopiedUnderANewProperty) {
  ZnxDataType triple = ZnxDataType::Create("Triple", 0);
  ZnxPropertyHandle typeRoot(triple.GetPage(), 0);
  for (const char* name : {"X", "Y", "Z"}) SetD(typeRoot.Add(name, mDouble), 4.0);
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage("Root", 0);
  ZnxPropertyHandle p = root.Add("P", triple);
  EXPECT_EQ(p.GetDataType(), triple);
  ZnxPropertyHandle y = p.Find("Y", true);
  ASSERT_TRUE(y.IsValid());
  EXPECT_DOUBLE_EQ(GetD(y), 4.0);
  SetD(y, 5.0);
  EXPECT_DOUBLE_EQ(GetD(typeRoot.Find("Y", true)), 4.0);
  root.Destroy();
  triple.Destroy();
}

TEST_F(PageTest, DestroyingATemplateDefinedPropertyThroughAnHeirIsRefused) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle first = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle second = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxProperty a = first.Find("A", true);
  SetD(a, 9.0);
  EXPECT_FALSE(a.Destroy());
  ZnxPropertyHandle low = a;
  EXPECT_FALSE(low.Destroy());
  EXPECT_TRUE(tmpl.Find("A", true).IsValid());
  EXPECT_TRUE(second.Find("A", true).IsValid());
  EXPECT_DOUBLE_EQ(GetD(first.Find("A", true)), 9.0);

  ZnxProperty own = first.Add("Own", mCompound);
  EXPECT_TRUE(own.Add("Child", mDouble).IsValid());
  EXPECT_TRUE(own.Destroy());
  EXPECT_FALSE(first.Find("Own", true).IsValid());
  first.Destroy();
  second.Destroy();
  tmpl.Destroy();
}

TEST_F(PageTest, HeirsKeepWhatTheySawWhenTheirTemplateIsDestroyed) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle tA = tmpl.Find("A", true);
  tA.SetLabel("Label A");
  tA.SetFlag(kAnimatable, true);
  double low = -2.0;
  tA.SetLimit(0, &low, 12);
  ZnxPropertyHandle heir = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle a = heir.Find("A", true);
  a.SetFlag(kHidden, true);
  SetD(heir.Find("B", true), 8.0);

  tmpl.Destroy();
  EXPECT_EQ(heir.GetPage()->GetTemplate(), nullptr);
  a = heir.Find("A", true);
  ASSERT_TRUE(a.IsValid());
  EXPECT_DOUBLE_EQ(GetD(a), 1.0);
  EXPECT_DOUBLE_EQ(GetD(heir.Find("B", true)), 8.0);
  EXPECT_EQ(a.GetFlags() & (kHidden | kAnimatable), kHidden | kAnimatable);
  EXPECT_STREQ(a.GetLabel(), "Label A");
  double limit = 0;
  EXPECT_TRUE(a.GetLimit(0, &limit, 12));
  EXPECT_DOUBLE_EQ(limit, -2.0);
  heir.Destroy();
}

TEST_F(PageTest, PushToTemplateLeavesThePageEmpty) {
  ZnxPropertyHandle classRoot = ZnxPropertyHandle::CreatePage("Class", 0);
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(classRoot);
  ZnxPropertyHandle a = root.Add("A", mDouble);
  SetD(a, 6.0);
  a.SetFlag(kAnimatable, true);
  EXPECT_FALSE(a.PushPropertiesToTemplate());
  EXPECT_TRUE(root.PushPropertiesToTemplate());
  EXPECT_EQ(root.GetPage()->GetLocalCount(), 0);
  ZnxPropertyHandle inTemplate = classRoot.Find("A", true);
  ASSERT_TRUE(inTemplate.IsValid());
  EXPECT_DOUBLE_EQ(GetD(inTemplate), 6.0);
  EXPECT_TRUE(inTemplate.GetFlags() & kAnimatable);
  EXPECT_DOUBLE_EQ(GetD(root.Find("A", true)), 6.0);
  root.Destroy();
  classRoot.Destroy();
}

// A property that an heir adds itself is its own: the template holds nothing under its id, so
// the inherit check never finds a value to fall back to and every value set is kept.
TEST_F(PageTest, AnHeirsOwnPropertyKeepsEveryValueSet) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyHandle own = root.Add("Own", mDouble);
  ASSERT_TRUE(own.IsValid());
  EXPECT_FALSE(tmpl.GetPage()->FindEntry(own.GetId()));
  EXPECT_TRUE(SetD(own, 1.0));  // the template's "A" holds 1.0 under another id
  for (double value : {2.0, 1.0, 0.0, 1.0}) {
    EXPECT_TRUE(SetD(own, value)) << value;
    EXPECT_DOUBLE_EQ(GetD(own), value);
    EXPECT_EQ(own.GetValueOrigin(false), 0);
  }
  EXPECT_DOUBLE_EQ(GetD(root.Find("A", true)), 1.0);
  root.Destroy();
  tmpl.Destroy();
}

TEST_F(PageTest, ChangeCountMovesWithEveryChangeAPageShows) {
  ZnxPropertyHandle tmpl = MakeTemplate();
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(tmpl);
  ZnxPropertyPage* page = root.GetPage();
  ZnxPropertyHandle a = root.Find("A", true);
  ZnxPropertyHandle templateA = tmpl.Find("A", true);
  struct Change {
    const char* what;
    std::function<void()> apply;
  } const changes[] = {
      {"own value", [&] { SetD(a, 2.0); }},
      {"value set back to the inherited one", [&] { SetD(a, 1.0); }},
      {"own flag", [&] { a.SetFlag(kHidden, true); }},
      {"template value", [&] { SetD(templateA, 5.0); }},
      {"template flag", [&] { templateA.SetFlag(kAnimatable, true); }},
      {"label of a shared definition", [&] { a.SetLabel("shown"); }},
      {"name", [&] { page->SetName(a.GetId(), "Renamed"); }},
      {"new property", [&] { root.Add("C", mDouble); }},
  };
  for (const Change& change : changes) {
    const uint64_t before = page->GetChangeCount();
    change.apply();
    EXPECT_NE(page->GetChangeCount(), before) << change.what;
  }
  // Reading changes nothing.
  const uint64_t before = page->GetChangeCount();
  GetD(a);
  root.Find("B", true);
  EXPECT_EQ(page->GetChangeCount(), before);
  root.Destroy();
  tmpl.Destroy();
}

}  // namespace
