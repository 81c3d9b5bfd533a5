/*
 * Tests of ZnxObject and its manager: class ids and registration, the class template of
 * properties, copy-on-write values with owner notifications, copying, cloning and restoring
 * defaults, names, user data, implementations, messages, and unique ids across threads. The
 * ObjectTest fixture makes a manager and two data types for each test, registers Gadget and then
 * Widget under it, and resets the global counters; TearDown destroys them again. Gadget records
 * every notify kind it receives and can refuse writes, so tests read the order of notifications
 * from mHeard. The name tests and the thread test run without the fixture, and the defaults test
 * makes a manager per case.
 */
#include "sdk/object/znx_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property_page.h"

namespace {

// Globals so Gadget::ConstructProperties can reach the types without a fixture pointer; SetUp
// re-creates them, and the 12 and 18 passed to Set and Get below are the numbers these types are
// created with.
ZnxDataType gNumber;
ZnxDataType gText;
// Counts every ConstructProperties call; gFirstInstanceCalls counts only those with firstInstance
// set, that is, each time the class template is built.
int gConstructCalls = 0;
int gFirstInstanceCalls = 0;
// When true, every construction writes Url, not only the first; SetUp resets it so only the test
// that sets it sees the extra writes.
bool gWriteEveryTime = false;

// A class with two properties and an owner that records what it hears and can refuse.
class Gadget : public ZnxObject {
  ZNX_OBJECT_DECLARE(Gadget);

 public:
  // Runs for each new instance: the Size and Url handles are created every time, while defaults
  // are written once, when firstInstance is true.
  void ConstructProperties(bool firstInstance) override {
    ++gConstructCalls;
    if (firstInstance) ++gFirstInstanceCalls;
    Size = ZnxProperty::Create(this, gNumber, "Size");
    // Defaults go into the class template once; later instances inherit them.
    if (firstInstance) {
      double size = 1.5;
      Size.Set(&size, 12, false);
      Size.SetFlag(ZnxPropertyFlags::eStatic | ZnxPropertyFlags::eAnimatable, true);
    }
    Url = ZnxProperty::Create(this, gText, "Url");
    // Writing here on every construction lets a test check that such writes reach neither mHeard
    // nor the final value wrongly.
    if (gWriteEveryTime) {
      ZnxString url("default.png");
      Url.Set(&url, 18, false);
    }
  }
  // Records the kind before deciding, so a refused write still shows up in mHeard; a refused set
  // request returns false without reaching the base, and other kinds go to ZnxObject's handling.
  bool PropertyNotify(int32_t kind, const ZnxProperty& property) override {
    mHeard.push_back(kind);
    if (kind == eZnxPropertySetRequest && mRefuseWrites) return false;
    return ZnxObject::PropertyNotify(kind, property);
  }

  ZnxProperty Size;
  ZnxProperty Url;
  std::vector<int32_t> mHeard;
  bool mRefuseWrites = false;

 protected:
  // Protected: instances come from the Create and Allocate functions the macros supply, not from
  // direct construction.
  Gadget(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(Gadget)

class Widget : public Gadget {
  ZNX_OBJECT_DECLARE(Widget);

 protected:
  Widget(ZnxManager* manager, const char* name) : Gadget(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(Widget)

class NamedCriteria : public ZnxObjectCriteria {
 public:
  // Accepts only objects named exactly "wanted" and rejects null; the implementation tests use it
  // to narrow counts and lookups.
  bool Accepts(const ZnxObject* object) const override {
    return object && strcmp(object->GetName(), "wanted") == 0;
  }
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Order matters: Widget is registered with Gadget::ClassId as its parent, which RegisterClass
    // fills in through its last argument, so Gadget must come first. Gadget carries the file type
    // "Model", Widget only the subtype "Mesh".
    mManager = ZnxManager::Create();
    gNumber = ZnxDataType::Create("Number", 12);
    gText = ZnxDataType::Create("WqString", 18);
    mManager->RegisterClass("Gadget", ZnxObject::ClassId, &Gadget::Allocate, "Model", nullptr,
                            &Gadget::ClassId);
    mManager->RegisterClass("Widget", Gadget::ClassId, &Widget::Allocate, nullptr, "Mesh",
                            &Widget::ClassId);
    // The counters and the flag are globals and keep their values from the previous test unless
    // reset here.
    gConstructCalls = gFirstInstanceCalls = 0;
    gWriteEveryTime = false;
  }
  // The manager and its objects go before the data types their properties were created with.
  void TearDown() override {
    mManager->Destroy();
    gNumber.Destroy();
    gText.Destroy();
  }
  // The -1 start makes a Get that writes nothing show as -1 rather than an uninitialised value.
  static double GetD(const ZnxProperty& p) {
    double v = -1;
    p.Get(&v, 12);
    return v;
  }
  ZnxManager* mManager = nullptr;
};

TEST_F(ObjectTest, ClassIds) {
  // Is holds for the class itself and its ancestors only; a default ClassId is related to nothing
  // in either direction.
  EXPECT_TRUE(Widget::ClassId.Is(Gadget::ClassId));
  EXPECT_TRUE(Widget::ClassId.Is(Widget::ClassId));
  EXPECT_FALSE(Gadget::ClassId.Is(Widget::ClassId));
  EXPECT_FALSE(Gadget::ClassId.Is(ZnxClassId()));
  EXPECT_FALSE(ZnxClassId().Is(Gadget::ClassId));
  // With true Widget reports its parent's "Model"; with false it reports its own empty file type.
  EXPECT_STREQ(Widget::ClassId.GetFileType(true), "Model");
  EXPECT_STREQ(Widget::ClassId.GetFileType(false), "");
  EXPECT_STREQ(Widget::ClassId.GetFileSubType(), "Mesh");
  EXPECT_STREQ(ZnxClassId().GetName(), "");
  EXPECT_EQ(mManager->FindClass("Widget"), Widget::ClassId);
  EXPECT_FALSE(mManager->FindClass("Nothing").IsValid());

  // A class id with no allocator: allocating or creating through it gives null, and Destroy leaves
  // it invalid.
  ZnxClassId abstract("Abstract", ZnxObject::ClassId, nullptr, nullptr, nullptr);
  EXPECT_EQ(abstract.Allocate(mManager, "x", nullptr), nullptr);
  EXPECT_EQ(mManager->CreateObjectOfClass(abstract, "x", nullptr, nullptr), nullptr);
  abstract.Destroy();
  EXPECT_FALSE(abstract.IsValid());
}

TEST_F(ObjectTest, NamePrefixComesFromTheNearestAncestor) {
  // The prefix is set on Gadget only; Widget takes it from that nearest ancestor, while a plain
  // ZnxObject gets none.
  Gadget::ClassId.SetNamePrefix("Model::");
  Widget* widget = Widget::Create(mManager, "Cube");
  EXPECT_EQ(widget->GetNameWithNameSpacePrefix(), "Model::Cube");
  ZnxObject* plain = ZnxObject::Create(mManager, "Cube");
  EXPECT_EQ(plain->GetNameWithNameSpacePrefix(), "Cube");
  // Created in a container: connected as its source.
  Gadget* part = Gadget::Create(widget, "part");
  Widget* sub = Widget::Create(part, "sub");
  // Creating in a container connects both ways: part is the widget's first source, and the widget
  // is the part's destination; likewise for sub under part.
  EXPECT_EQ(widget->GetSourceObject<Gadget>(0), part);
  EXPECT_EQ(part->GetSourceObjectCount<Widget>(), 1);
  EXPECT_EQ(sub->GetDestinationObject<Gadget>(0), part);
  // A null container gives no object rather than one created in no manager.
  EXPECT_EQ(Gadget::Create(static_cast<ZnxObject*>(nullptr), "none"), nullptr);
  // Widget's kind name is the subtype "Mesh" it was registered with.
  EXPECT_STREQ(widget->GetKindName(), "Mesh");
}

TEST_F(ObjectTest, TemplateIsBuiltByTheFirstInstanceAndGoesWithTheLast) {
  // Before any instance exists the class has no root property.
  EXPECT_FALSE(mManager->GetClassRootProperty(Gadget::ClassId)->IsValid());
  Gadget* first = Gadget::Create(mManager, "first");
  Gadget* second = Gadget::Create(mManager, "second");
  EXPECT_EQ(mManager->GetClassInstanceCount(Gadget::ClassId), 2);
  EXPECT_EQ(gFirstInstanceCalls, 1);
  // Unique ids come from one counter, so two objects made in a row differ by exactly one.
  EXPECT_EQ(second->GetUniqueId(), first->GetUniqueId() + 1);
  ASSERT_TRUE(mManager->GetClassRootProperty(Gadget::ClassId)->IsValid());
  // Both hold nothing of their own: everything comes from the class template.
  EXPECT_EQ(first->GetRootProperty().GetPage()->GetLocalCount(), 0);
  EXPECT_EQ(second->GetRootProperty().GetPage()->GetLocalCount(), 0);
  // Read from the template: the first instance set 1.5 and the static flag while building it.
  EXPECT_DOUBLE_EQ(GetD(second->Size), 1.5);
  EXPECT_TRUE(second->Size.HasFlag(ZnxPropertyFlags::eStatic));

  // Destroying the last instance removes the template, so the next Create builds it again and the
  // first-instance count rises from 1 to 2.
  first->Destroy();
  EXPECT_EQ(mManager->GetClassInstanceCount(Gadget::ClassId), 1);
  second->Destroy();
  EXPECT_EQ(mManager->GetClassInstanceCount(Gadget::ClassId), 0);
  EXPECT_FALSE(mManager->GetClassRootProperty(Gadget::ClassId)->IsValid());
  Gadget::Create(mManager, "again");
  EXPECT_EQ(gFirstInstanceCalls, 2);
}

// Restoring class defaults finds each template property by name, as copying a
// fresh instance does; objects that show the template by ids restore only the
// values they hold themselves. Both ways must end alike whatever the template
// and the object look like.
TEST_F(ObjectTest, RestoringClassDefaultsEndsAsCopyingAFreshInstance) {
  // The "Reference" type is used for the Link property in the third case, whose value must survive
  // a restore.
  ZnxDataType reference = ZnxDataType::Create("Reference", 20);
  const auto setNumber = [](ZnxPropertyHandle property, double value) {
    ZnxProperty(property).Set(&value, 12, false);
  };
  // shapeTemplate edits the class root after the first instance built it; edit is applied
  // identically to two later instances.
  struct Case {
    const char* what;
    std::function<void(ZnxPropertyHandle& classRoot)> shapeTemplate;
    std::function<void(Gadget& object)> edit;
  };
  const Case cases[] = {
      {"values of its own", [](ZnxPropertyHandle&) {},
       [&](Gadget& g) {
         setNumber(g.Size, 3.0);
         ZnxString url("x.png");
         g.Url.Set(&url, 18, false);
       }},
      {"a value below another property",
       [&](ZnxPropertyHandle& root) {
         setNumber(root.Find("Size", true).Add("Inner", gNumber), 4.0);
       },
       [&](Gadget& g) {
         setNumber(g.Size.Find("Inner", true), 8.0);
         setNumber(g.Size, 3.0);
       }},
      {"a value below a reference, which stays",
       [&](ZnxPropertyHandle& root) {
         setNumber(root.Add("Link", reference).Add("Deep", gNumber), 5.0);
       },
       [&](Gadget& g) {
         setNumber(g.GetRootProperty().Find("Link", true).Find("Deep", true), 6.0);
       }},
      {"a property of its own", [](ZnxPropertyHandle&) {},
       [&](Gadget& g) {
         setNumber(ZnxPropertyHandle(g.GetRootProperty()).Add("Extra", gNumber), 7.0);
         setNumber(g.Size, 3.0);
       }},
      {"two template siblings of one name",
       [&](ZnxPropertyHandle& root) { setNumber(root.Add("Size", gNumber), 9.0); },
       [&](Gadget& g) { setNumber(g.Size, 3.0); }},
  };
  // Each case gets a manager of its own with Gadget registered anew, so template changes from one
  // case never reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZnxManager* manager = ZnxManager::Create();
    manager->RegisterClass("Gadget", ZnxObject::ClassId, &Gadget::Allocate, "Model", nullptr,
                           &Gadget::ClassId);
    // fresh is the first instance, so it builds the template that shapeTemplate then changes; it
    // is never edited and stands for the class defaults.
    Gadget* fresh = Gadget::Create(manager, "fresh");
    ZnxPropertyHandle* classRoot = manager->GetClassRootProperty(Gadget::ClassId);
    ASSERT_TRUE(classRoot && classRoot->IsValid());
    c.shapeTemplate(*classRoot);
    Gadget* restored = Gadget::Create(manager, "restored");
    Gadget* copied = Gadget::Create(manager, "copied");
    c.edit(*restored);
    c.edit(*copied);
    // Checks the setup: both edited objects agree and differ from fresh, so the comparison after
    // restoring cannot pass trivially.
    ASSERT_TRUE(restored->SameValuesAs(*copied));
    ASSERT_FALSE(restored->SameValuesAs(*fresh));
    // The two routes to defaults: restore in place versus copy from the unedited instance; each
    // case needs them to give equal values, Size included.
    restored->RestoreClassDefaults();
    copied->Copy(*fresh);
    EXPECT_TRUE(restored->SameValuesAs(*copied));
    EXPECT_DOUBLE_EQ(GetD(restored->Size), GetD(copied->Size));
    manager->Destroy();
  }
  // Destroyed after the loop, once every manager whose template used it has gone.
  reference.Destroy();
}

TEST_F(ObjectTest, ValuesAreCopiedOnWriteWithNotifications) {
  // This first instance builds the template, so g's values all come from it and g starts with no
  // local entries.
  Gadget::Create(mManager, "first");
  Gadget* g = Gadget::Create(mManager, "g");
  // Construction sets values while the owner is not listening yet.
  EXPECT_TRUE(g->mHeard.empty());
  ZnxPropertyPage* page = g->GetRootProperty().GetPage();

  double same = 1.5;
  EXPECT_FALSE(g->Size.Set(&same, 12));  // already the inherited value: false, not an error
  EXPECT_EQ(page->GetLocalCount(), 0);
  double other = 4.0;
  // A different value creates the one local entry, and writing the inherited 1.5 back removes it,
  // taking the count from 1 to 0.
  EXPECT_TRUE(g->Size.Set(&other, 12));
  EXPECT_EQ(page->GetLocalCount(), 1);
  EXPECT_TRUE(g->Size.Set(&same, 12));
  EXPECT_EQ(page->GetLocalCount(), 0);

  g->mHeard.clear();
  g->mRefuseWrites = true;
  // The refusal leaves 1.5 in place; the owner hears the set request and then a get request, and
  // nothing else.
  EXPECT_FALSE(g->Size.Set(&other, 12));
  EXPECT_DOUBLE_EQ(GetD(g->Size), 1.5);
  EXPECT_EQ(g->mHeard, (std::vector<int32_t>{eZnxPropertySetRequest, eZnxPropertyGetRequest}));
}

TEST_F(ObjectTest, AnObjectBuiltFromASourceDoesNotHearItsOwnConstruction) {
  // Makes the heir's construction write Url, which must not be heard as a change.
  gWriteEveryTime = true;
  Gadget* source = Gadget::Create(mManager, "source");
  source->SetSelected(true);
  // CreateObjectOfClass with source as its last argument builds the heir from it: the heir hears
  // nothing, takes over the selection, is marked constructed and holds the default Url.
  auto* heir = static_cast<Gadget*>(
      mManager->CreateObjectOfClass(Gadget::ClassId, "heir", nullptr, source));
  ASSERT_NE(heir, nullptr);
  EXPECT_TRUE(heir->mHeard.empty());
  EXPECT_TRUE(heir->GetSelected());
  EXPECT_TRUE(heir->GetObjectFlag(ZnxObject::eConstructed));
  EXPECT_EQ(heir->GetUrl(), "default.png");
}

TEST_F(ObjectTest, PropertyChangedReachesTheEmitter) {
  struct Listener {
    void OnChanged(const ZnxObjectPropertyChanged* event) { mSeen.push_back(event->mProperty); }
    std::vector<ZnxProperty> mSeen;
  } listener;
  Gadget* g = Gadget::Create(mManager, "g");
  // The handler is built with placement new into ZnxMalloc memory before being handed to the
  // emitter.
  auto* handler =
      new (ZnxMalloc(sizeof(ZnxMemberEventHandler<ZnxObjectPropertyChanged, Listener>)))
          ZnxMemberEventHandler<ZnxObjectPropertyChanged, Listener>(&listener,
                                                                   &Listener::OnChanged);
  g->GetEmitter().AddHandler(handler);
  double v = 3.0;
  // One write to Size must produce exactly one change event, naming Size.
  g->Size.Set(&v, 12);
  ASSERT_EQ(listener.mSeen.size(), 1u);
  EXPECT_EQ(listener.mSeen[0], g->Size);
}

TEST_F(ObjectTest, DestroyingATemplatePropertyFromAnObjectIsRefused) {
  Gadget* a = Gadget::Create(mManager, "a");
  Gadget* b = Gadget::Create(mManager, "b");
  // Size lives in the class template shared with b, so destroying it through a is refused and b
  // still finds it; a property a made itself can be destroyed.
  EXPECT_FALSE(a->Size.Destroy());
  EXPECT_TRUE(b->FindProperty("Size").IsValid());
  ZnxProperty extra = ZnxProperty::Create(a, gNumber, "Extra");
  EXPECT_TRUE(extra.Destroy());
  EXPECT_FALSE(a->FindProperty("Extra").IsValid());
  EXPECT_TRUE(a->FindProperty("Size").IsValid());
}

TEST_F(ObjectTest, CreateChecksExistingCaseSensitively) {
  Gadget* g = Gadget::Create(mManager, "g");
  bool existed = true;
  // With the fifth argument true, Create looks for an existing property first and reports through
  // existed whether it found one; the lookup is case-sensitive, so "weight" gives a second
  // property.
  ZnxProperty once = ZnxProperty::Create(g, gNumber, "Weight", nullptr, true, &existed);
  EXPECT_FALSE(existed);
  ZnxProperty twice = ZnxProperty::Create(g, gNumber, "Weight", nullptr, true, &existed);
  EXPECT_TRUE(existed);
  EXPECT_EQ(once, twice);
  ZnxProperty other = ZnxProperty::Create(g, gNumber, "weight", nullptr, true, &existed);
  EXPECT_FALSE(existed);
  EXPECT_NE(other, once);
  // The root property carries the object's name.
  EXPECT_STREQ(g->GetRootProperty().GetName(), "g");
  ZnxProperty inner = ZnxProperty::CreateUnder(once, gNumber, "Inner");
  // "|" separates levels in a child path; a data type given to the lookup must match, and an
  // invalid type finds nothing.
  EXPECT_EQ(g->FindChildProperty("Weight|Inner"), inner);
  EXPECT_EQ(g->FindChildProperty("Weight", gNumber), once);
  EXPECT_FALSE(g->FindChildProperty("Weight", gText).IsValid());
  EXPECT_FALSE(g->FindChildProperty("Weight|Inner", ZnxDataType()).IsValid());
}

TEST_F(ObjectTest, CreateFromTemplateCopiesDefinitionButNotValueOrUiFlags) {
  Gadget* g = Gadget::Create(mManager, "g");
  ZnxProperty templ = ZnxProperty::Create(g, gNumber, "T", "Label T");
  double low = -1, high = 9, value = 5;
  templ.SetLimit(0, &low, 12);
  templ.SetLimit(2, &high, 12);
  templ.Set(&value, 12);
  templ.SetFlag(ZnxPropertyFlags::eHidden | ZnxPropertyFlags::eUIGroup, true);
  Gadget* h = Gadget::Create(mManager, "h");
  // The copy takes the label, the hidden flag and the limits, but neither the value, which reads
  // 0, nor the UI group flag.
  ZnxProperty copy = ZnxProperty::CreateFromTemplate(h, templ);
  ASSERT_TRUE(copy.IsValid());
  EXPECT_EQ(copy.GetLabel(), "Label T");
  EXPECT_TRUE(copy.HasFlag(ZnxPropertyFlags::eHidden));
  EXPECT_FALSE(copy.HasFlag(ZnxPropertyFlags::eUIGroup));
  EXPECT_DOUBLE_EQ(GetD(copy), 0.0);
  double limit = 0;
  EXPECT_TRUE(copy.GetLimit(2, &limit, 12));
  EXPECT_DOUBLE_EQ(limit, 9.0);
}

TEST_F(ObjectTest, CopyCloneAndCompare) {
  Gadget* a = Gadget::Create(mManager, "a");
  double v = 7.0;
  a->Size.Set(&v, 12);
  a->SetNameSpace("ns");
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  // Copy between different classes does nothing, so the name stays "plain".
  plain->Copy(*a);  // another class: nothing happens
  EXPECT_STREQ(plain->GetName(), "plain");

  // Clone(2) gives null; Clone(0) gives an independent copy with the same name, name space and
  // values, and Clone(1) gives an heir that inherits a's page.
  EXPECT_EQ(a->Clone(2), nullptr);
  auto* fresh = static_cast<Gadget*>(a->Clone(0));
  ASSERT_NE(fresh, nullptr);
  EXPECT_STREQ(fresh->GetName(), "a");
  EXPECT_STREQ(fresh->GetNameSpace(), "ns");
  EXPECT_DOUBLE_EQ(GetD(fresh->FindProperty("Size")), 7.0);
  EXPECT_FALSE(fresh->InheritsPage());
  EXPECT_TRUE(fresh->SameValuesAs(*a));

  auto* heir = static_cast<Gadget*>(a->Clone(1));
  ASSERT_NE(heir, nullptr);
  EXPECT_TRUE(heir->InheritsPage());
  EXPECT_EQ(heir->GetPageSource(), a);
  EXPECT_EQ(a->CountPageHeirs(), 1);
  EXPECT_EQ(a->GetPageHeir(0), heir);
  EXPECT_EQ(heir->GetCreationClass(), Gadget::ClassId);

  double w = 8.0;
  fresh->FindProperty("Size").Set(&w, 12);
  // Changing the independent copy afterwards makes it differ from a.
  EXPECT_TRUE(fresh->DiffersFrom(*a));

  // Dropping the heir's connections leaves the connections of its page source alone.
  ZnxObject* user = ZnxObject::Create(mManager, "user");
  // user becomes a source of a's root; the heir's drop below must leave that connection on a.
  a->GetRootProperty().ConnectSource(user);
  heir->GetRootProperty().SetFlag(ZnxPropertyFlags::eHidden, true);  // a local root entry
  heir->DropAllConnections();
  EXPECT_EQ(a->GetRootProperty().CountSources(), 1);

  // The source goes; the heir keeps what it saw.
  a->Destroy();
  // Destroying the page source ends the inheritance, but the heir keeps the 7.0 it inherited.
  EXPECT_FALSE(heir->InheritsPage());
  EXPECT_DOUBLE_EQ(GetD(heir->FindProperty("Size")), 7.0);
}

TEST_F(ObjectTest, Names) {
  const struct {
    const char* text;
    const char* withoutPrefix;
    const char* lastPart;
  } cases[] = {
      {"Model::Cube", "Cube", "Cube"},
      {"Cube", "Cube", "Cube"},
      {"a::b::c", "b::c", "c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // RemoveTypePrefix strips only up to the first "::", LastNamePart keeps what follows the last:
    // "a::b::c" gives "b::c" and "c".
    EXPECT_STREQ(ZnxObject::RemoveTypePrefix(c.text), c.withoutPrefix) << c.text;
    EXPECT_EQ(ZnxObject::LastNamePart(ZnxString(c.text)), c.lastPart) << c.text;
  }
  // An object with this name counts as a root node; null does not.
  ZnxObject* root = ZnxObject::Create(mManager, "Scene_Znx_Root_1");
  EXPECT_TRUE(ZnxObject::IsRootNodeName(root));
  EXPECT_FALSE(ZnxObject::IsRootNodeName(nullptr));

  ZnxObject* o = ZnxObject::Create(mManager, "ns:Leg");
  o->SetNameSpace("ns");
  // With the name space "ns", the name "ns:Leg" reads as "Leg" without it.
  EXPECT_EQ(o->GetNameWithoutNameSpace(), "Leg");
  o->SetNameSpace("a:b:c");
  // The pieces come last part first: "a:b:c" gives "c" at index 0 and "a" at index 2.
  ZnxArray<ZnxString*> pieces = o->SplitNameSpace(':');
  ASSERT_EQ(pieces.GetCount(), 3);
  EXPECT_EQ(*pieces[0], "c");
  EXPECT_EQ(*pieces[2], "a");
  pieces.Clear();
  // Renaming keeps the initial name "ns:Leg" and marks the name as renamed.
  o->SetName("Renamed");
  EXPECT_STREQ(o->GetInitialName(), "ns:Leg");
  EXPECT_TRUE(o->GetObjectName().IsRenamed());
}

// The initial name has no block of its own until the first rename: every sequence of renames
// must still answer as two separate strings did, and a text read from the initial name stays
// readable across renames.
TEST(ZnxObjectNameTest, RenamesAnswerAsTwoSeparateNames) {
  struct Step {
    bool initial;  // SetInitialName, else SetCurrentName
    const char* text;
  };
  struct Case {
    const char* name;
    const char* made;
    std::vector<Step> steps;
    const char* initial;
    const char* current;
    bool renamed;
  };
  // Renamed is true only while the current name differs from the initial one; setting the initial
  // name also sets the current one, so "b" then initial "c" ends with both "c" and not renamed,
  // and a null name reads as "".
  const Case cases[] = {
      {"never renamed", "a", {}, "a", "a", false},
      {"renamed to the same text", "a", {{false, "a"}}, "a", "a", false},
      {"renamed", "a", {{false, "b"}}, "a", "b", true},
      {"renamed and back", "a", {{false, "b"}, {false, "a"}}, "a", "a", false},
      {"renamed twice", "a", {{false, "b"}, {false, "c"}}, "a", "c", true},
      {"from empty", "", {{false, "x"}}, "", "x", true},
      {"to empty by null", "a", {{false, nullptr}}, "a", "", true},
      {"made without a name", nullptr, {}, "", "", false},
      {"initial set after a rename", "a", {{false, "b"}, {true, "c"}}, "c", "c", false},
      {"initial set, then renamed", "a", {{true, "c"}, {false, "d"}}, "c", "d", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZnxObjectName name(c.made);
    for (const Step& step : c.steps) {
      if (step.initial) {
        name.SetInitialName(step.text);
      } else {
        name.SetCurrentName(step.text);
      }
    }
    EXPECT_STREQ(name.GetInitialName(), c.initial);
    EXPECT_STREQ(name.GetCurrentName(), c.current);
    EXPECT_EQ(name.IsRenamed(), c.renamed);
    // A copy must give the same answers as the original in every case.
    const ZnxObjectName copy(name);
    EXPECT_STREQ(copy.GetInitialName(), c.initial);
    EXPECT_STREQ(copy.GetCurrentName(), c.current);
    EXPECT_EQ(copy.IsRenamed(), c.renamed);
  }

  ZnxObjectName name("first");
  // The pointer is taken before two renames and must still read "first" afterwards.
  const char* initial = name.GetInitialName();
  name.SetCurrentName("second");
  name.SetCurrentName("third");
  EXPECT_STREQ(initial, "first");
  // Names given from the object's own texts.
  name.SetCurrentName(name.GetInitialName());
  EXPECT_STREQ(name.GetCurrentName(), "first");
  name.SetCurrentName("other");
  name.SetInitialName(name.GetCurrentName());
  EXPECT_STREQ(name.GetInitialName(), "other");
  EXPECT_FALSE(name.IsRenamed());
  // A pointer into the name's own text, one character in, gives "ther" for both names, since
  // setting the initial name sets the current one too.
  name.SetInitialName(name.GetInitialName() + 1);
  EXPECT_STREQ(name.GetInitialName(), "ther");
  EXPECT_STREQ(name.GetCurrentName(), "ther");
}

// The spare text and the name space share a block made on demand: a copy takes only the two
// names, an assignment takes all four, also when it empties them.
TEST(ZnxObjectNameTest, SpareAndNameSpaceFollowCopiesAndAssignments) {
  ZnxObjectName full("Leg");
  full.SetNameSpace("rig");
  full.SetSpare("note");
  full.SetCurrentName("Arm");

  // A copy keeps both names but starts with an empty name space and spare text.
  const ZnxObjectName copied(full);
  EXPECT_STREQ(copied.GetNameSpace(), "");
  EXPECT_STREQ(copied.GetSpare(), "");
  EXPECT_STREQ(copied.GetInitialName(), "Leg");

  ZnxObjectName assigned("x");
  // Assignment takes all four texts, the rename included.
  assigned = full;
  EXPECT_STREQ(assigned.GetNameSpace(), "rig");
  EXPECT_STREQ(assigned.GetSpare(), "note");
  EXPECT_STREQ(assigned.GetInitialName(), "Leg");
  EXPECT_STREQ(assigned.GetCurrentName(), "Arm");
  EXPECT_TRUE(assigned.IsRenamed());

  // A null name space reads as "" and leaves the spare text as it was.
  assigned.SetNameSpace(nullptr);
  EXPECT_STREQ(assigned.GetNameSpace(), "");
  EXPECT_STREQ(assigned.GetSpare(), "note");
  assigned.SetNameSpace("again");
  EXPECT_STREQ(assigned.GetNameSpace(), "again");
  // Assigning from the copy empties name space and spare again, and the current name becomes the
  // copy's "Arm".
  assigned = copied;
  EXPECT_STREQ(assigned.GetNameSpace(), "");
  EXPECT_STREQ(assigned.GetSpare(), "");
  EXPECT_STREQ(assigned.GetCurrentName(), "Arm");
}

TEST_F(ObjectTest, UserDataAndFlags) {
  ZnxObject* o = ZnxObject::Create(mManager, "o");
  int key1 = 0, key2 = 0, value = 0;
  EXPECT_EQ(o->GetUserValue(&key1), nullptr);
  // Keys are pointers; a second value for key1 replaces the first, and key2 keeps its own.
  o->SetUserValue(&key1, &value);
  o->SetUserValue(&key2, &key1);
  o->SetUserValue(&key1, &key2);
  EXPECT_EQ(o->GetUserValue(&key1), &key2);
  EXPECT_EQ(o->GetUserValue(&key2), &key1);
  // The flag word of a fresh plain object: the constructed flag plus the bits the test expects.
  EXPECT_EQ(o->GetFlagWord(), ZnxObject::eConstructed | 0x24u);
  o->SetSelected(true);
  EXPECT_TRUE(o->GetSelected());
  // Clearing eSelected through SetObjectFlag is seen by GetSelected.
  o->SetObjectFlag(ZnxObject::eSelected, false);
  EXPECT_FALSE(o->GetSelected());
}

TEST_F(ObjectTest, ACycleOfOwnershipIsDestroyedOnce) {
  ZnxObject* a = ZnxObject::Create(mManager, "a");
  // b lives in a and also has a as the source of its root, so ownership loops back; Destroy(true)
  // must still destroy each once and leave no objects.
  ZnxObject* b = ZnxObject::Create(a, "b");
  b->GetRootProperty().ConnectSource(a);
  a->Destroy(true);
  EXPECT_EQ(mManager->GetObjectCount(), 0);
}

TEST_F(ObjectTest, Implementations) {
  ZnxObject* material = ZnxObject::Create(mManager, "material");
  ZnxObject* loose = ZnxObject::Create(mManager, "loose");
  EXPECT_EQ(material->CountImplementations(), 0);
  // The shading layer registers the class; objects find it by its name.
  const ZnxClassId implementation = mManager->FindClass("ZnxImplementation");
  ASSERT_TRUE(implementation.IsValid());
  ZnxObject* first = ZnxCreateObject(implementation, mManager, nullptr, "first");
  ZnxObject* wanted = ZnxCreateObject(implementation, mManager, nullptr, "wanted");
  // A preferred implementation must be attached first, so the early call fails.
  EXPECT_FALSE(material->SetPreferredImplementation(wanted));
  EXPECT_FALSE(material->HasPreferredImplementation());
  // All three attachments return true, yet only the two implementation objects are counted; loose
  // is not.
  for (ZnxObject* o : {first, loose, wanted}) {
    EXPECT_TRUE(material->AttachImplementation(o));
  }
  EXPECT_EQ(material->CountImplementations(), 2);
  NamedCriteria criteria;
  // With the criteria only wanted counts, so index 0 among matches and index 1 overall both give
  // wanted, and index 2 gives null.
  EXPECT_EQ(material->CountImplementations(&criteria), 1);
  EXPECT_EQ(material->ImplementationAt(0, &criteria), wanted);
  EXPECT_EQ(material->ImplementationAt(1), wanted);
  EXPECT_EQ(material->ImplementationAt(2), nullptr);
  EXPECT_TRUE(material->SetPreferredImplementation(wanted));
  // Detaching the preferred implementation clears the preference.
  EXPECT_TRUE(material->DetachImplementation(wanted));
  EXPECT_EQ(material->GetPreferredImplementation(), nullptr);
}

// User data and the preferred implementation share one block made on demand: dropping the
// one keeps the other.
TEST_F(ObjectTest, UserDataAndPreferredImplementationOutliveEachOther) {
  const ZnxClassId implementation = mManager->FindClass("ZnxImplementation");
  ASSERT_TRUE(implementation.IsValid());
  ZnxObject* material = ZnxObject::Create(mManager, "material");
  ZnxObject* wanted = ZnxCreateObject(implementation, mManager, nullptr, "wanted");
  ASSERT_TRUE(material->AttachImplementation(wanted));
  ASSERT_TRUE(material->SetPreferredImplementation(wanted));
  int key = 0, value = 0;
  // The user value goes into the block already holding the preference; detaching then clears the
  // preference but keeps the value, and re-attaching restores it while the value stays.
  EXPECT_TRUE(material->SetUserValue(&key, &value));
  EXPECT_EQ(material->GetPreferredImplementation(), wanted);
  EXPECT_TRUE(material->DetachImplementation(wanted));
  EXPECT_EQ(material->GetPreferredImplementation(), nullptr);
  EXPECT_EQ(material->GetUserValue(&key), &value);
  ASSERT_TRUE(material->AttachImplementation(wanted));
  ASSERT_TRUE(material->SetPreferredImplementation(wanted));
  EXPECT_EQ(material->GetUserValue(&key), &value);
  EXPECT_EQ(material->GetPreferredImplementation(), wanted);
}

TEST_F(ObjectTest, MessagesGoThroughTheManagersEmitter) {
  class Collector : public ZnxMessageListener {
   public:
    void HandleMessage(ZnxMessage* message) override { mTypes.push_back(message->GetTypeName()); }
    std::vector<ZnxString> mTypes;
  } collector;
  ZnxObject* o = ZnxObject::Create(mManager, "o");
  ZnxMessageEmitter* first = mManager->GetMessageEmitter();
  ASSERT_NE(first, nullptr);
  // The emitter is made once and handed out again on later calls.
  EXPECT_EQ(mManager->GetMessageEmitter(), first);
  first->AddListener(&collector);
  o->EmitMessage(ZnxMessage::Create("Test"));
  ASSERT_EQ(collector.mTypes.size(), 1u);
  // A new empty emitter takes over the listeners.
  EXPECT_TRUE(mManager->SetMessageEmitter(nullptr));
  ASSERT_EQ(mManager->GetMessageEmitter()->GetListenerCount(), 1);
  o->EmitMessage(ZnxMessage::Create("Test"));
  EXPECT_EQ(collector.mTypes.size(), 2u);
  // The collector lives on the stack and must be removed before it goes.
  mManager->GetMessageEmitter()->RemoveListener(&collector);
}

TEST_F(ObjectTest, UrlProperty) {
  Gadget* g = Gadget::Create(mManager, "g");
  // Url works only for classes with a Url property; a plain object refuses the write and reads "".
  EXPECT_TRUE(g->SetUrl("maps/wood.png"));
  EXPECT_EQ(g->GetUrl(), "maps/wood.png");
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  EXPECT_FALSE(plain->SetUrl("x"));
  EXPECT_EQ(plain->GetUrl(), "");
}

TEST_F(ObjectTest, ManagerListsAndBatches) {
  // The first manager made stays the default when another is created.
  EXPECT_EQ(ZnxManager::GetDefaultManager(), mManager);
  ZnxManager* second = ZnxManager::Create();
  EXPECT_EQ(ZnxManager::GetDefaultManager(), mManager);
  // The second manager finds Gadget under the same id, and destroying it leaves that id valid.
  EXPECT_EQ(second->FindClass("Gadget"), Gadget::ClassId);
  second->Destroy();
  EXPECT_TRUE(Gadget::ClassId.IsValid());
}

// The importer builds objects on worker threads, and file ids rely on unique numbers: objects
// made at the same time on several threads never share an id.
TEST(ZnxObjectIds, ObjectsMadeOnSeveralThreadsGetDistinctIds) {
  // Only the base part of an object: no class, no manager, nothing else shared.
  class Bare : public ZnxObject {
   public:
    // A null manager: only the base part runs, so the threads share nothing but the id counter.
    Bare() : ZnxObject(nullptr, "bare") {}
  };
  // Four threads of 20000 objects each: 80000 ids that must all differ.
  constexpr int kThreads = 4;
  constexpr int kEach = 20000;
  std::vector<std::vector<int64_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&ids, t] {
      ids[t].reserve(kEach);
      // Each temporary is made, read and destroyed within the statement, so many objects are built
      // at the same time across threads.
      for (int i = 0; i < kEach; ++i) ids[t].push_back(Bare().GetUniqueId());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int64_t> all;
  for (const auto& list : ids) all.insert(all.end(), list.begin(), list.end());
  // After sorting, equal ids sit next to each other, so adjacent_find reaching the end means no id
  // was given twice.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "an id was given twice";
}

}  // namespace
